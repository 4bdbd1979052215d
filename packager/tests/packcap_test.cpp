// Plans stored by the capture model packed: the plan netlists and part
// name lists that the schematic editor writes are what the packager reads.
#include "packager/tests/packfix.h"

#include <string.h>

#include <fstream>
#include <map>

#include "base/chainli.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "testsupport/plangen/plangen.h"

namespace {

const char *const kCapLib =
    "part gate : g3 { pin (1, 2, 3); }\n"
    "part conn : c4 { pin (1, 2, 3, 4); }\n"
    "part vtag : virtual { pin (S, P, N); }\n";

struct CapPack : PackFix {
    void SetUp() override
    {
        PackFix::SetUp();
        symlet(kCapLib);
        package("g3", 3);
        package("c4", 4);
        schematic::c_initcap();
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", KVB_BIN_DIR);
        f_setclock(1000000000);
    }
    void TearDown() override
    {
        schematic::delplanbuf();
        schematic::c_initcap();
        vs_progdir[0] = '\0';
        f_setclock(-1);
        PackFix::TearDown();
    }
};

TEST_F(CapPack, GeneratedPlansPackToTheirNetsAndParts)
{
    using namespace schematic;
    // Plan "a" with labels, buses and tags; plan "b" made elsewhere and
    // merged into the design, so that its parts get names of their own.
    pg_params p;
    pg_defaults(&p);
    p.symbols = 12;
    p.name = "a";
    pg_report ra;
    ASSERT_EQ(pg_writefile(&p, des.c_str(), &ra), 0) << pg_errstat;
    std::string other = dir.file("other.ddb");
    p.seed = 2;
    p.symbols = 6;
    p.name = "b";
    pg_report rb;
    ASSERT_EQ(pg_writefile(&p, other.c_str(), &rb), 0) << pg_errstat;
    ASSERT_GE(c_newelem(des.c_str(), DDB_CL_PLAN, "b", 20000, 20000), 0);
    ASSERT_GE(c_loadelem(other.c_str(), DDB_CL_PLAN, "b", 1, 0, 0, 0, 0), 0);
    ASSERT_EQ(c_saveelem(des.c_str(), "b", 0, 0, 0), 0);

    // The part names of both plans as the capture model holds them, and
    // the net each pin is on by the plan's own numbering.
    std::map<std::string, std::string> parts;   // part, symbol
    for (const char *plan : {"a", "b"}) {
        ASSERT_GE(c_loadelem(des.c_str(), DDB_CL_PLAN, plan, 0, 0, 0, 0, 0), 0);
        for (cap_figure_node *n = figlist; n; n = n->next) {
            if (pooll[n->poolidx]->type != CAP_PT_NREF)
                continue;
            int mac = c_getrefmac(n->poolidx);
            const cap_macro *m = static_cast<cap_macro *>(pooll[mac]->data);
            if (m->elclass != DDB_CL_SYMBOL)
                continue;
            // No name is in both plans.
            const char *name = static_cast<cap_nref *>(pooll[n->poolidx]->data)->name;
            EXPECT_EQ(parts.count(name), 0u) << name;
            parts[name] = m->name;
        }
    }
    EXPECT_GE(parts.size(), static_cast<size_t>(ra.parts + rb.parts));

    // The packager's reader takes every part name list whole.
    ddb_handle h = f_open(des.c_str(), 0);
    ASSERT_GE(h, 0);
    for (const auto &pt : parts)
        EXPECT_EQ(pk_chknamelist(h, pt.first.c_str()), 0) << pt.first << " " << d_errstat;
    ASSERT_EQ(f_close(h), 0);

    ASSERT_EQ(pack(), 0) << out();
    // Every non-virtual part of both plans is a logical part of the packed
    // design; the chain wires join a gate's output to the next gate's input.
    int logical = 0;
    for (const auto &pt : parts) {
        const log_part *lp = lpart(pt.first.c_str());
        if (pt.second == "vtag")
            continue;
        ASSERT_NE(lp, nullptr) << pt.first;
        logical++;
    }
    EXPECT_GT(logical, 0);
    EXPECT_EQ(netof("u1", "3"), netof("u2", "1"));
    EXPECT_NE(netof("u1", "3"), "-");
}

// The values of a dump line ("3 1 '@10000' 3 0 ...": integers, strings
// quoted) as the element they were read from.
Vals dumpvals(const std::string &dump)
{
    Vals v;
    for (size_t i = 0; i < dump.size();) {
        if (dump[i] == ' ') {
            i++;
        } else if (dump[i] == '\'') {
            size_t e = dump.find('\'', i + 1);
            v.push_back(dump.substr(i + 1, e - i - 1));
            i = e + 1;
        } else {
            size_t e = dump.find(' ', i);
            if (e == std::string::npos)
                e = dump.size();
            v.push_back(std::stoi(dump.substr(i, e - i)));
            i = e;
        }
    }
    return v;
}

// Every plan netlist and part name list the capture model's record tests
// and its golden dump expect is read by the packager whole: the lists by
// the list reader, the netlists by the plan listing and the packing of
// each plan. The dumps are those of the capture model's tests.
TEST_F(CapPack, CaptureRecordsAreReadWhole)
{
    // The compiler writes the library afresh: the fixture's parts again.
    symlet(std::string(kCapLib) +
           "part s1 : p1 { pin (1); }\n"
           "part s2 : p2 { pin (1, 2); }\n"
           "part sel : p2 { pin (1, 2); }\n"
           "part np : p1 { pin (1); }\n"
           "part vt : virtual { pin (S); }\n");
    package("p1", 1);
    package("p2", 2);
    std::vector<std::pair<int, std::string>> cases = {
        {901, "3 1 '@10000' 3 0 1 '@10001' 4 0 1 '@10002' 5 0 2 'u1' 's2' 2 0 '1' 5 0 '2' 3 0 2 "
              "'u2' 's2' 2 0 '1' 3 0 '2' 4 0 0"},
        {901, "3 1 '@10000' 3 0 1 'DATA' 2 0 1 'DATA.D0' 3 0 2 'x1' 's1' 1 0 '1' 3 0 0"},
        {901, "3 1 '@10000' 3 0 1 'DATA' 2 0 1 'DB' 2 0 1 'DATA.D0' 3 0 1 'DB.D0' 3 0 2 'x1' "
              "'s1' 1 0 '1' 3 0 0"},
        {901, "3 1 '@10000' 3 0 1 '" + std::string(37, 'L') + "' 2 0 1 '" + std::string(37, 'L') +
                  ".D0' 3 0 2 'x1' 's1' 1 0 '1' 3 0 0"},
        {901, "3 1 '@10000' 1 0 5 't1' 0"},
        {901, "3 2 'z1' 'np' 0 0 0"},
        {901, "3 4 'blk' 0 2 'z1' 'np' 0 0 0"},
        {901, "3 1 '@10000' 1 0 2 'w1' 'sel' 1 0 '1' 1 0 0"},
        {850, "1 'a' 0"},
        {850, "1 'a' 2 '$val' '10k' 3 '1' '$' 'A1' 0"},
        {850, "1 'a' 4 2 'P' 'u2' '1' 0"},
        {850, "1 'b' 2 '$v' 'kept' 0"},
    };
    // The golden dump: "901 plan: ..." and "850 part: ..." lines.
    std::ifstream golden(std::string(KVB_TEST_SOURCE_DIR) +
                         "/../../schematic/tests/golden/plannet.dump");
    ASSERT_TRUE(golden.good());
    int nlines = 0;
    for (std::string line; std::getline(golden, line); nlines++) {
        size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        cases.push_back({std::stoi(line), line.substr(colon + 2)});
    }
    EXPECT_GT(nlines, 10);

    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.second);
        std::string name = "e" + std::to_string(k++);
        if (c.first == 850) {
            store(des, PK_CLPARTNAMES, name.c_str(), dumpvals(c.second));
            ddb_handle h = f_open(des.c_str(), 0);
            ASSERT_GE(h, 0);
            EXPECT_EQ(pk_chknamelist(h, name.c_str()), 0) << d_errstat;
            ASSERT_EQ(f_close(h), 0);
            continue;
        }
        // One netlist alone in a design of its own; the library parts of
        // the golden plan are those of the fixture.
        des = dir.file((name + ".ddb").c_str());
        Vals v = dumpvals(c.second);
        store(des, PK_CLPLAN, name.c_str(), v);
        // Each part with a list of its own: record 2 (name, symbol) or 5
        // (name); a number 2 or 5 elsewhere is followed by a number.
        for (size_t i = 1; i + 2 < v.size(); i++)
            if (!v[i].isstr && v[i + 1].isstr &&
                ((v[i].i == 2 && v[i + 2].isstr) || v[i].i == 5))
                store(des, PK_CLPARTNAMES, v[i + 1].s.c_str(), Vals{1, name, 0});
        pk_reset();
        pk_setoutput(collect, this);
        lines.clear();
        initliststat();
        ASSERT_EQ(pk_setfiles(des.c_str(), lib.c_str()), 0);
        ASSERT_EQ(getdesnames(), 0) << out();
        ASSERT_EQ(desn, 1);
        const des_entry d = *desel[0];
        EXPECT_EQ(packdes(d.plan, d.block, d.toplevel, d.toplevel ? 0 : 1), 0) << out();
        EXPECT_EQ(out().find(pk_msg("MSGBADLOGNL")), std::string::npos) << out();
    }
}

} // namespace
