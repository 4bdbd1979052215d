// Test decoder of stored programs and libraries: reads one element field by
// field in stream order and lists every field as "name=value" separated by
// blanks, so that a test compares a whole element with one text. Any read
// failure ends the text with "ERR<status>".
#ifndef COMPILER_TESTS_WUCDECODE_H
#define COMPILER_TESTS_WUCDECODE_H

#include <stdio.h>
#include <string>

#include "base/fileacc.h"

namespace wucdecode {

// Turns one stored element into a line of text by walking its stream in a fixed order. decode()
// opens the file, finds the element and reads the counts at its head, which then set how often the
// later loops run. The reader holds the handle, the growing text and a failure flag that its read
// methods share: after the first failed read, they leave stream and text alone. The sequence of
// calls in decode() is therefore the record layout, and a call added, dropped or moved shifts the
// fields behind it.
struct reader {
    ddb_handle h;
    std::string out;
    bool bad = false;
    void fail()
    {
        // Later reads come here again because the flag is set, so the test keeps the text to one
        // ERR, with the status of the first failure.
        if (!bad)
            out += " ERR" + std::to_string(d_errstat);
        bad = true;
    }
    int i(const char *name)
    {
        int v = 0;
        if (bad || f_loadint(h, &v) < 0) {
            fail();
            // A count that could not be read becomes 0, so the loop it controls does not run.
            return 0;
        }
        out += std::string(" ") + name + "=" + std::to_string(v);
        return v;
    }
    void l(const char *name)
    {
        int32_t v = 0;
        if (bad || f_loadlong(h, &v) < 0)
            return fail();
        char b[32];
        snprintf(b, sizeof b, " %s=%08x", name, static_cast<unsigned>(v));
        out += b;
    }
    void r(const char *name)
    {
        double v = 0;
        if (bad || f_loaddbl(h, &v) < 0)
            return fail();
        char b[64];
        // %g keeps six significant digits: 0.1234567 is listed as 0.123457.
        snprintf(b, sizeof b, " %s=%g", name, v);
        out += b;
    }
    void s(const char *name)
    {
        char b[1025];
        if (bad || f_loadstr(h, b, 1024) < 0)
            return fail();
        out += std::string(" ") + name + "=\"";
        for (const char *p = b; *p; p++) {
            // Without the cast, bytes from 128 up would be negative where char is signed and would
            // be escaped too.
            if (static_cast<unsigned char>(*p) < 32) {
                char e[8];
                snprintf(e, sizeof e, "\\x%02x", static_cast<unsigned char>(*p));
                out += e;
            } else
                out += *p;
        }
        out += "\"";
    }
};

// The element (class, name) of the file as text, or "ERR<status>" when it
// cannot be found.
inline std::string decode(const char *fname, int eclass, const char *name)
{
    reader d;
    d.h = f_open(fname, 0);
    if (d.h < 0)
        return "ERR" + std::to_string(d_errstat);
    if (f_search(d.h, eclass, name) < 0) {
        // The text is built before the close, so it holds the status of the search.
        std::string e = "ERR" + std::to_string(d_errstat);
        f_close(d.h);
        return e;
    }
    bool lib = eclass == 1201;
    d.i("ver");
    d.i("res1");
    d.i("res2");
    // The sum starts after the three leading fields, which it therefore does not cover.
    if (lib)
        f_chksumstart(d.h);
    d.i("mask");
    int ncmd = d.i("cells");
    int ndbl = d.i("dbls");
    int nstr = d.i("strs");
    int ngvar = d.i("gvars");
    int nfct = d.i("fcts");
    int nstruct = lib ? d.i("structs") : 0;
    int nref = d.i("refs");
    for (int k = 0; k < nref && !d.bad; k++) {
        int32_t cl;
        char nm[41];
        if (f_loadref(d.h, &cl, nm) < 0)
            d.fail();
        d.s("lib");
        d.l("sum");
    }
    for (int k = 0; k < ncmd && !d.bad; k++) {
        int v = d.i("v");
        int kind = d.i("k");
        // A cell of kind 12 brings a second value and kind that the cell count leaves out: two
        // cells, one of them of kind 12, give three pairs.
        if (kind == 12) {
            (void)v;
            d.i("v");
            d.i("k");
        }
    }
    for (int k = 0; k < ndbl && !d.bad; k++)
        d.r("dbl");
    for (int k = 0; k < nstr && !d.bad; k++)
        d.s("str");
    for (int k = 0; k < nfct && !d.bad; k++) {
        d.i("type");
        d.i("pars");
        d.i("locs");
        d.i("start");
        d.i("end");
    }
    if (lib) {
        for (int k = 0; k < nstr && !d.bad; k++)
            d.s("src");
        for (int k = 0; k < nfct && !d.bad; k++) {
            d.i("type");
            int np = d.i("pars");
            int nl = d.i("locs");
            d.i("start");
            d.i("end");
            d.s("fct");
            d.i("static");
            d.i("tnum");
            d.i("dim");
            for (int p = 0; p < np && !d.bad; p++) {
                d.s("par");
                d.i("type");
                d.i("tnum");
                d.i("dim");
                d.i("ref");
            }
            for (int p = 0; p < nl && !d.bad; p++) {
                d.s("loc");
                d.i("type");
                d.i("tnum");
                d.i("slot");
                d.i("dim");
            }
        }
        for (int k = 0; k < ngvar && !d.bad; k++) {
            d.s("gvar");
            d.i("static");
            d.i("type");
            d.i("tnum");
            d.i("num");
            d.i("dim");
        }
        for (int k = 0; k < nstruct && !d.bad; k++) {
            d.s("struct");
            d.i("num");
            int nm = d.i("members");
            for (int m = 0; m < nm && !d.bad; m++) {
                d.s("mem");
                d.i("type");
                d.i("tnum");
                d.i("dim");
            }
        }
    }
    d.i("bnf");
    if (lib) {
        d.i("optim");
        int32_t sum = 0;
        if (!d.bad && f_chksumend(d.h, &sum) < 0)
            d.fail();
        // The stored sum is read after the summing has ended, so it is not part of the sum it is
        // compared with.
        int32_t stored = 0;
        if (!d.bad && f_loadlong(d.h, &stored) < 0)
            d.fail();
        if (!d.bad)
            d.out += sum == stored ? " sum=ok" : " sum=BAD";
    }
    d.i("end");
    int rest = 0;
    if (!d.bad && f_loadint(d.h, &rest) == 0)
        d.out += " TRAILING";
    f_end(d.h);
    f_close(d.h);
    // Each field puts a blank in front of itself and the first one is cut off here; substr(1) on
    // an empty text would throw.
    return d.out.empty() ? d.out : d.out.substr(1);
}

} // namespace wucdecode

#endif
