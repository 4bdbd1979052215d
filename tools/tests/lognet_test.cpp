// Logical netlist writers: the part name lists with physical types and the
// default library entries, which only symbols whose parts all have a type
// get.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "base/memalloc.h"
#include "base/filecode.h"
#include "base/fileacc.h"
#include "base/tests/testdir.h"
#include "tools/lognet.h"
#include "tools/tests/dbfixture.h"

using namespace tools;
using namespace dbfix;

namespace {

void addpart(ln_model *m, const char *name, const char *symbol, const char *phys)
{
    strcpy(m->partname, name);
    strcpy(m->name, symbol);
    ASSERT_EQ(p_newpart(m, 0), 0);
    strcpy(m->parts[ln_findpart(m, name)].phys, phys);
}

TEST(Lognet, LibraryEntriesOnlyForFullyTypedSymbols)
{
    TestDir d;
    std::string db = d.file("p.ddb");
    ln_model m;
    ln_init(&m);
    addpart(&m, "u1", "nand", "dip14");
    addpart(&m, "u3", "nand", "");
    addpart(&m, "u2", "nand", "dip14");
    addpart(&m, "r1", "res", "0207");
    addpart(&m, "r2", "res", "0805");
    ASSERT_EQ(writeattr(&m, db.c_str(), "valid"), 0);
    ASSERT_EQ(writesymletdef(&m, db.c_str()), 0);
    ln_free(&m);
    EXPECT_EQ(names(db, 900), std::vector<std::string>{"res"});
    EXPECT_EQ(names(db, 850), (std::vector<std::string>{"r1", "r2", "u1", "u2", "u3"}));
    ddb_handle h = f_open(db.c_str(), 0);
    ASSERT_GE(h, 0);
    int code;
    char s[DDB_MAXNAME + 1];
    ASSERT_EQ(f_search(h, 850, "u2"), 0);
    ASSERT_EQ(f_loadint(h, &code), 0);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(f_loadstr(h, s, DDB_MAXNAME), 0);
    EXPECT_STREQ(s, "valid");
    ASSERT_EQ(f_loadint(h, &code), 0);
    EXPECT_EQ(code, 2);
    ASSERT_EQ(f_loadstr(h, s, DDB_MAXNAME), 0);
    EXPECT_STREQ(s, "$plname");
    ASSERT_EQ(f_loadstr(h, s, DDB_MAXNAME), 0);
    EXPECT_STREQ(s, "dip14");
    ASSERT_EQ(f_loadint(h, &code), 0);
    EXPECT_EQ(code, 0);
    f_end(h);
    ASSERT_EQ(f_search(h, 900, "res"), 0);
    int a, b, z;
    ASSERT_EQ(f_loadint(h, &a), 0);
    ASSERT_EQ(f_loadstr(h, s, DDB_MAXNAME), 0);
    ASSERT_EQ(f_loadint(h, &b), 0);
    ASSERT_EQ(f_loadint(h, &z), 0);
    EXPECT_EQ(std::vector<int>({a, b, z}), std::vector<int>({7, 6, 0}));
    EXPECT_STREQ(s, "*");
    f_end(h);
    f_close(h);
}

// The value bytes of element (cls, name): its data record after the
// header, which ends with the integer -1 after the reference table.
std::vector<unsigned char> values(const std::string &path, int32_t cls, const char *name)
{
    std::vector<unsigned char> rec;
    ddb_handle h = f_open(path.c_str(), 0);
    if (h < 0)
        return rec;
    int32_t addr = d_setkeyclass(h, cls) == 0 ? d_findkey(h, name) : -1;
    int32_t len = addr >= 0 ? d_getstart(h, addr) : -1;
    for (int32_t i = 0; i < len; i++)
        rec.push_back(static_cast<unsigned char>(d_getchar(h)));
    if (len >= 0)
        d_getend(h);
    f_close(h);
    // Header: -1, 6, class, name, six time integers, no references, -1.
    std::vector<unsigned char> head = {0x7F, 0x06};
    unsigned char enc[F_MAXINTLEN];
    head.insert(head.end(), enc, enc + f_encint(enc, cls));
    head.push_back(0xE4);
    head.insert(head.end(), name, name + strlen(name) + 1);
    if (rec.size() < head.size() || !std::equal(head.begin(), head.end(), rec.begin()))
        return {};
    size_t pos = head.size();
    for (int i = 0; i < 6 && pos < rec.size(); i++)
        pos += rec[pos] < 0x80 ? 1 : rec[pos] < 0xC0 ? 2 : 4;
    if (pos >= rec.size() || rec[pos] != 0x7F)
        return {};
    return std::vector<unsigned char>(rec.begin() + static_cast<long>(pos) + 1, rec.end());
}

// The element bytes of the three writers, as tables in the element
// layer's tagged encoding: small integers are one byte, a string is E4, its
// bytes and a zero. Each table must stand in the file as written, after
// the element's header.
TEST(Lognet, ElementBytes)
{
    TestDir d;
    std::string db = d.file("p.ddb");
    ln_model m;
    ln_init(&m);
    addpart(&m, "u1", "nand", "dip14");
    addpart(&m, "u2", "nand", "dip14");
    ln_part &u1 = m.parts[ln_findpart(&m, "u1")];
    u1.pins = static_cast<ln_pin *>(m_malloc(2 * sizeof(ln_pin)));
    u1.npins = 2;
    u1.pins[0] = ln_pin{0, "1"};
    u1.pins[1] = ln_pin{LN_NC, "2"};
    m.nets = static_cast<ln_net *>(m_malloc(2 * sizeof(ln_net)));
    m.nnets = m.capnets = 2;
    m.nets[0] = ln_net{0, -1, 1, "gnd"};
    m.nets[1] = ln_net{1, -1, 1, "nc"};
    ASSERT_EQ(writecon(&m, db.c_str(), "plan"), 0);
    ASSERT_EQ(writeattr(&m, db.c_str(), "plan"), 0);
    ASSERT_EQ(writesymletdef(&m, db.c_str()), 0);
    ln_free(&m);
    const std::vector<unsigned char> plan = {
        0x03,                                                   // tagged form
        0x01, 0xE4, 'g', 'n', 'd', 0, 0x00, 0x00,               // net gnd, number 0
        0x01, 0xE4, 'n', 'c', 0, 0x01, 0x00,                    // net nc, number 1
        0x02, 0xE4, 'u', '1', 0, 0xE4, 'n', 'a', 'n', 'd', 0,   // part u1 of nand,
        0x02, 0x00,                                             //   two pins
        0xE4, '1', 0, 0x00, 0x00,                               //   pin 1 on net 0
        0xE4, '2', 0, 0x7F, 0x00,                               //   pin 2 on nc: -1
        0x02, 0xE4, 'u', '2', 0, 0xE4, 'n', 'a', 'n', 'd', 0,   // part u2, no pins
        0x00, 0x00,
        0x00};                                                  // end
    const std::vector<unsigned char> names = {
        0x01, 0xE4, 'p', 'l', 'a', 'n', 0,                      // plan name
        0x02, 0xE4, '$', 'p', 'l', 'n', 'a', 'm', 'e', 0,       // physical type
        0xE4, 'd', 'i', 'p', '1', '4', 0,
        0x00};
    const std::vector<unsigned char> library = {
        0x07, 0xE4, '*', 0, 0x06, 0x00};                        // default package "*"
    EXPECT_EQ(values(db, 901, "plan"), plan);
    EXPECT_EQ(values(db, 850, "u1"), names);
    EXPECT_EQ(values(db, 900, "nand"), library);
}

} // namespace
