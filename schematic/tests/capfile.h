// Design files of the element format tests: a library of markers, labels
// and symbols stored through the model itself, streams written value by
// value (also damaged ones), and the stored bytes of an element.
#ifndef SCHEMATIC_TESTS_CAPFILE_H
#define SCHEMATIC_TESTS_CAPFILE_H

#include <string.h>

#include <string>
#include <variant>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/tests/testdir.h"
#include "schematic/capelem.h"
#include "schematic/tests/caplib.h"

// One value of a stream: int, real, string, or a reference (class, name).
struct CfRef {
    int cls;
    std::string name;
};
using CfVal = std::variant<int, double, std::string, CfRef>;

// Writes element (class, name) of file from the values (replacing).
inline int cf_rawelem(const std::string &file, int cls, const char *name,
                      const std::vector<CfVal> &vals)
{
    ddb_handle h = f_open(file.c_str(), 1);
    if (h < 0)
        return -1;
    int r = f_storestart(h, cls, name, 1);
    for (const CfVal &v : vals) {
        if (r != 0)
            break;
        if (const int *i = std::get_if<int>(&v))
            r = f_storeint(h, *i);
        else if (const double *d = std::get_if<double>(&v))
            r = f_storedbl(h, *d);
        else if (const std::string *s = std::get_if<std::string>(&v))
            r = f_storestr(h, s->c_str(), 40);
        else
            r = f_storeref(h, std::get<CfRef>(v).cls, std::get<CfRef>(v).name.c_str());
    }
    if (r == 0)
        r = f_end(h);
    int c = f_close(h);
    return r != 0 ? r : c;
}

// The bytes of the stored record of element (class, name), empty when it
// is missing.
inline std::vector<unsigned char> cf_elembytes(const std::string &file, int cls, const char *name)
{
    std::vector<unsigned char> out;
    ddb_handle h = d_open(file.c_str(), 0);
    if (h < 0)
        return out;
    if (d_setkeyclass(h, cls) == 0) {
        int32_t addr = d_findkey(h, name);
        int32_t len = addr >= 0 ? d_getstart(h, addr) : -1;
        if (len > 0) {
            out.resize(len);
            for (int got = 0, n; got < len; got += n) {
                n = d_getbytes(h, out.data() + got, len - got);
                if (n <= 0) {
                    out.clear();
                    break;
                }
            }
            d_getend(h);
        }
    }
    d_close(h);
    return out;
}

// The library of the tests, stored through the model: the marker "pin"
// (contact area of 2 CL_AREA around its origin), the labels "lab" and
// "tap" (the marker "#" at the origin, and at the end of a stub of CL_STUB
// above it), and the symbol "s2" with pins "1" at (0, 0) and "2" at
// (100, 0) and its name pattern. The model holds "s2" afterwards.
inline void cf_writelib(const std::string &file)
{
    const float a = CL_AREA;
    const lay_poly_point sq[4] = {{0, 0, 0}, {2 * a, 0, 0}, {2 * a, 2 * a, 0}, {0, 2 * a, 0}};
    ASSERT_GE(c_newelem(file.c_str(), DDB_CL_MARKER, "pin", 2 * a, 2 * a), 0);
    cf_place(ci_newpoly(0, CAP_POLY_CONTACT, sq, 4));
    ASSERT_EQ(c_saveelem(file.c_str(), "pin", 0, 0, 0), 0);
    for (int stub : {0, CL_STUB}) {
        const char *name = stub ? "tap" : "lab";
        ASSERT_GE(c_newelem(file.c_str(), DDB_CL_LABEL, name, 200, 200), 0);
        int pin = c_loadmacro(file.c_str(), DDB_CL_MARKER, "pin", 0);
        ASSERT_GE(pin, 0);
        cf_place(ci_newnref(pin, "#", 0, static_cast<float>(stub * CL_D), 0, 0, 0, 0, 0));
        cf_place(ci_newtext("$", 10, 10, 0, 1, 0, 0, 0, -1));
        ASSERT_EQ(c_saveelem(file.c_str(), name, 0, 0, 0), 0);
    }
    ASSERT_GE(c_newelem(file.c_str(), DDB_CL_SYMBOL, "s2", 400, 100), 0);
    int pin = c_loadmacro(file.c_str(), DDB_CL_MARKER, "pin", 0);
    ASSERT_GE(pin, 0);
    cf_place(ci_newnref(pin, "1", 0, 0, 0, 0, 0, 0, 0));
    cf_place(ci_newnref(pin, "2", static_cast<float>(100 * CL_D), 0, 0, 0, 0, 0, 0));
    cf_place(ci_newtext("$", 20, 20, 0, 1, 0, 0, 0, -1));
    cf_place(ci_newnpat("u????"));
    ASSERT_EQ(c_saveelem(file.c_str(), "s2", 0, 0, 0), 0);
}

// The program directory of the built suite, for the standard font.
inline void cf_progdir()
{
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", KVB_BIN_DIR);
}

// A test on the scratch design file "p.ddb", with the standard font of the
// program directory and the file clock stopped, so that stored bytes repeat.
struct CapFileTest : CapTest {
    TestDir dir;
    std::string file = dir.file("p.ddb");

    void SetUp() override
    {
        CapTest::SetUp();
        cf_progdir();
        f_setclock(1000000000);
    }
    void TearDown() override
    {
        CapTest::TearDown();
        f_setclock(-1);
        vs_progdir[0] = '\0';
    }
};

#endif
