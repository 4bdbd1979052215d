// Plans stored by the capture model packed: the plan netlists and part
// name lists that the schematic editor writes are what the packager reads.
#include "packager/tests/packfix.h"

#include <string.h>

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

} // namespace
