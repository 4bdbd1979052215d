// Generated plans: stored, loaded and stored again to the same bytes at
// every size, their library elements alike; the generator's lines are the
// connection store's; the damage the generator places is what the model
// reports.
#include "schematic/tests/capfile.h"

#include "schematic/capattr.h"
#include "schematic/capnet.h"
#include "schematic/capscan.h"
#include "testsupport/plangen/plangen.h"

namespace {

// Each test builds or loads a plan into the global model and compares what comes out: stored
// bytes, the sorted text of the lines, or the error flags and counts of the levels. Stored plans
// pass from pg_writefile through c_loadelem and c_saveelem into a second file, whose bytes must
// equal the first. The tests on built plans call pg_build twice with one changed setting. A build
// or load replaces the model in figlist, levlist and the counters, so values of an earlier one are
// copied before the next.
struct PlanTest : CapFileTest {
};

// Gives one text line per connection of the plan, sorted so that the order in figlist doesn't
// matter. A horizontal line at 100 with a bus segment from 0 to 50 and a tap at 20 gives
// "H100:0-50b tap20".
std::string lineset()
{
    std::vector<std::string> v;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != CAP_PT_CON)
            continue;
        const cap_connection *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
        std::string s = (c->vertical ? "V" : "H") + std::to_string(c->coord);
        for (int i = 0; i < c->sn; i++)
            s += ":" + std::to_string(c->seg[i].from) + "-" + std::to_string(c->seg[i].to) +
                 (c->seg[i].busflag ? "b" : "");
        for (int t = pooll[n->poolidx]->ref; t >= 0; t = pooll[t]->next)
            s += " tap" + std::to_string(static_cast<cap_bustap *>(pooll[t]->data)->pos);
        v.push_back(s);
    }
    std::sort(v.begin(), v.end());
    std::string out;
    for (const auto &s : v)
        out += s + "\n";
    return out;
}

TEST_F(PlanTest, GeneratedPlansStoreLoadAndStoreToTheSameBytes)
{
    const struct {
        int symbols, subblock, damage;
    } cases[] = {{1, 0, 0}, {7, 1, 0}, {30, 0, 1}, {121, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.symbols);
        pg_params p;
        pg_defaults(&p);
        p.seed = static_cast<unsigned>(c.symbols);
        p.symbols = c.symbols;
        p.subblock = c.subblock;
        std::string name = "plan" + std::to_string(c.symbols);
        // p.name points into name, which therefore has to live until the last use of p in this
        // round.
        p.name = name.c_str();
        for (int d = 0; d < PG_NDAMAGE; d++)
            p.ndamage[d] = c.damage;
        pg_report r;
        ASSERT_EQ(pg_writefile(&p, file.c_str(), &r), 0) << pg_errstat << " " << d_errstat;
        CF_CHECK();
        EXPECT_EQ(r.parts, c.symbols);
        std::vector<unsigned char> first = cf_elembytes(file, DDB_CL_PLAN, p.name);
        ASSERT_FALSE(first.empty());
        int res = c_loadelem(file.c_str(), DDB_CL_PLAN, p.name, 0, 0, 0, 0, 0);
        // A plan with damage still loads, with CAP_LDMISSMAC in place of 0, and must store to the
        // same bytes as well.
        EXPECT_EQ(res, c.damage ? CAP_LDMISSMAC : 0);
        ASSERT_EQ(ci_checkmodel(CAP_CHK_ASREAD, nullptr, 0), 0) << ci_checkmsg;
        EXPECT_EQ(cp.baseblock, !c.subblock);
        // The second store goes to another file, so the bytes compared can't be those left by the
        // generator.
        std::string other = dir.file("q.ddb");
        ASSERT_EQ(c_saveelem(other.c_str(), p.name, 0, 0, 0), 0);
        EXPECT_EQ(cf_elembytes(other, DDB_CL_PLAN, p.name), first);
    }
    // The library elements as well.
    const struct {
        int cls;
        const char *name;
    } libs[] = {{802, "pin"},      {802, "junction"}, {803, "standard"}, {803, "port"},
                {803, "bustap"},   {801, "gate"},     {801, "conn"},     {801, "vtag"}};
    for (const auto &l : libs) {
        SCOPED_TRACE(l.name);
        // c_saveelem is given no class and stores the element in memory, so the load has to come
        // first. The source is the file written by the last plan case.
        ASSERT_GE(c_loadelem(file.c_str(), l.cls, l.name, 0, 0, 0, 0, 0), 0);
        ASSERT_EQ(ci_checkmodel(CAP_CHK_ASREAD, nullptr, 0), 0) << ci_checkmsg;
        std::string other = dir.file("lib2.ddb");
        ASSERT_EQ(c_saveelem(other.c_str(), l.name, 0, 0, 0), 0);
        EXPECT_EQ(cf_elembytes(other, l.cls, l.name), cf_elembytes(file, l.cls, l.name));
    }
}

TEST_F(PlanTest, TheGeneratorsLinesAreTheConnectionStores)
{
    ASSERT_EQ(pg_writelib(file.c_str()), 0);
    pg_params p;
    pg_defaults(&p);
    p.symbols = 40;
    p.seed = 5;
    ASSERT_EQ(pg_build(&p, file.c_str(), nullptr), 0);
    std::string direct = lineset();
    int levels = levcnt, nets = netcnt;
    // Seed and sizes stay as they were and viastore alone changes, so a difference in lines,
    // levels or nets comes from the way the lines are put in.
    p.viastore = 1;
    ASSERT_EQ(pg_build(&p, file.c_str(), nullptr), 0);
    CF_CHECK();
    EXPECT_EQ(lineset(), direct);
    EXPECT_EQ(levcnt, levels);
    EXPECT_EQ(netcnt, nets);
}

// What the pins of vtag placements report for their tags.
int tagnets(void *ctx, cap_macro *m, int, int, const char *name, int *, int *)
{
    // The answer 2 lets the scan enter a symbol and reach its pins, 0 keeps it out of the marker.
    // c_mactagdestnet takes no placement, so it is asked here, while the scan stands at the pin.
    if (m->elclass != DDB_CL_MARKER)
        return 2;
    int net;
    int r = c_mactagdestnet(&net);
    static_cast<std::vector<std::string> *>(ctx)->push_back(std::string(name) + " " +
                                                            std::to_string(r) + " " +
                                                            std::to_string(net));
    return 0;
}

TEST_F(PlanTest, TheDamageIsWhatTheModelReports)
{
    ASSERT_EQ(pg_writelib(file.c_str()), 0);
    pg_params p;
    pg_defaults(&p);
    p.symbols = 25;
    pg_report clean;
    ASSERT_EQ(pg_build(&p, file.c_str(), &clean), 0);
    // The undamaged build must have no error flag at all, so that the three counted later come
    // from the damage alone.
    int errs = 0;
    for (int l = 0; l < levcnt; l++)
        errs += levlist[l]->errflag;
    EXPECT_EQ(errs, 0);
    int levels = levcnt;
    for (int d = 0; d < PG_NDAMAGE; d++)
        p.ndamage[d] = 1;
    pg_report r;
    ASSERT_EQ(pg_build(&p, file.c_str(), &r), 0);
    CF_CHECK();
    errs = 0;
    for (int l = 0; l < levcnt; l++)
        errs += levlist[l]->errflag;
    // The open wire and the two wires of the T are open.
    EXPECT_EQ(errs, 3);
    // The open wire, the T (two levels, not one) and the lost tag's pin
    // (three tag pins of its own vtag are levels of their own).
    EXPECT_EQ(levcnt, levels + 1 + 2 + 3);
    // The cell number counts along the rows: with 5 columns, cell 7 is column 2 of row 1.
    int cx = PG_X0 + (r.damagecell[PG_TJOINT] % r.cols) * PG_CELLW;
    int cy = PG_Y0 + (r.damagecell[PG_TJOINT] / r.cols) * PG_CELLH;
    EXPECT_NE(cl_seglev(1, cx + 520, cy + 250), cl_seglev(0, cy + 300, cx + 500));
    std::string lost = "l" + std::to_string(r.damagecell[PG_LOSTTAG]);
    cap_figure_node *n = figlist;
    while (n && !(pooll[n->poolidx]->type == CAP_PT_NREF &&
                  lost == static_cast<cap_nref *>(pooll[n->poolidx]->data)->name))
        n = n->next;
    // The search ends with a null node when the name is absent, so this has to stop the test
    // before the scan.
    ASSERT_NE(n, nullptr);
    std::vector<std::string> out;
    ASSERT_EQ(c_scanflist(n, 0, 0, 0, 0, tagnets, nullptr, nullptr, nullptr, &out), 0);
    // Each entry is pin name, result and net: the three tag pins all answer 1 with net -1.
    EXPECT_EQ(out, std::vector<std::string>({"N 1 -1", "P 1 -1", "S 1 -1"}));
    ASSERT_EQ(c_saveelem(file.c_str(), "plan", 0, 0, 0), 0);
    EXPECT_EQ(c_loadelem(file.c_str(), DDB_CL_PLAN, "plan", 0, 0, 0, 0, 0), CAP_LDMISSMAC);
}

} // namespace
