// The router job of generated boards, decoded by a reader of its own that
// knows only the record table: pins, pads and nets against the layout, and
// the jobs that are refused or fail leaving no job behind.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layouteditor/tests/vogboard.h"
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/vog/vogjob.h"

namespace {

struct jpin {
    double x, y;
    int layoff, mirror, netp1, stack;
    double width;
};

struct job {
    int toplayer = -99;
    std::vector<int> pownets;
    int border = 0;
    std::map<int, std::string> stacks;            // stack -> name
    std::map<int, double> drill;
    std::map<int, std::vector<int>> padlayers;    // stack -> pad layers
    std::vector<jpin> pins;
    std::vector<std::string> partnames;
    std::map<std::string, int> nets;              // name -> net
    std::vector<int> viastacks;
    std::vector<std::pair<int, int>> powareas;    // index, net
    int jct = 0, copper = 0, farea = 0, paths = 0, vias = 0;
    std::vector<int> order;                       // tags in stream order
};

// Reads a job from the record table alone; "" or what broke.
std::string readjob(const std::string &file, const char *name, job *j)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return "open";
    if (f_search(h, DDB_CL_ROUTJOB, name) != 0) {
        f_close(h);
        return "no job";
    }
    std::string err, lastname;
    int polyn = -1;
    bool pending = false;
    auto gi = [&](int *v) { return err.empty() && f_loadint(h, v) == 0 ? true : (err = "int", false); };
    auto gd = [&](double *v) { return err.empty() && f_loaddbl(h, v) == 0 ? true : (err = "real", false); };
    auto needpoly = [&] {
        if (polyn < 3 && err.empty())
            err = "no polygon";
        polyn = -1;
    };
    for (;;) {
        int tag;
        if (!gi(&tag))
            break;
        j->order.push_back(tag);
        // A name before anything but a pad stack or a connection is a part's.
        if (pending && tag != 3 && tag != 6)
            j->partnames.push_back(lastname);
        pending = false;
        if (tag == 0)
            break;
        int a, b, c;
        double x, y, z;
        switch (tag) {
        case 1:
            gi(&a);
            for (int i = 0; i < a; i++)
                gi(&b), gd(&x), gd(&y);
            polyn = a;
            continue;
        case 2:
            needpoly();
            j->border++;
            break;
        case 3: {
            char nm[41];
            gi(&a);
            if (err.empty() && f_loadstr(h, nm, 40) != 0)
                err = "name";
            gd(&x), gd(&y), gd(&z);
            j->stacks[a] = nm;
            j->drill[a] = z;
            if (lastname != nm)
                err = "pad stack without its name record";
            break;
        }
        case 4:
            needpoly();
            gi(&a), gi(&b);
            j->padlayers[a].push_back(b);
            break;
        case 5: {
            jpin p;
            double ang;
            gd(&p.x), gd(&p.y), gi(&p.layoff), gd(&ang), gi(&p.mirror), gi(&p.netp1),
                gi(&p.stack), gd(&p.width);
            j->pins.push_back(p);
            break;
        }
        case 6:
            gi(&a), gi(&b), gd(&x), gi(&c);
            j->nets[lastname] = a;
            if (c != a + 1)
                err = "connection pin id";
            break;
        case 7:
            needpoly();
            gi(&a), gi(&b);
            j->jct++;
            break;
        case 8:
            needpoly();
            gi(&a), gi(&b);
            j->copper++;
            break;
        case 9:
            needpoly();
            gi(&a);
            j->farea++;
            break;
        case 10:
            gi(&a);
            j->viastacks.push_back(a);
            break;
        case 11:
            gi(&a);
            for (int i = 0; i < a; i++)
                gi(&b), j->pownets.push_back(b);
            break;
        case 12:
            gi(&j->toplayer);
            break;
        case 13: {
            char nm[41];
            if (f_loadstr(h, nm, 40) != 0)
                err = "name";
            lastname = nm;
            pending = true;
            continue;
        }
        case 14:
            needpoly();
            gi(&a), gi(&b);
            j->powareas.push_back({a, b});
            break;
        case 15:
            gi(&a), gi(&b), gd(&x), gi(&c);
            for (int i = 0; i < a; i++)
                gi(&b), gd(&x), gd(&y);
            j->paths++;
            break;
        case 16: {
            int32_t cls;
            char nm[41];
            gd(&x), gd(&y), gd(&z), gi(&a), gi(&b), gi(&c);
            if (err.empty() && (f_loadref(h, &cls, nm) != 0 || cls != DDB_CL_PADSTACK))
                err = "via reference";
            j->vias++;
            break;
        }
        default:
            err = "tag " + std::to_string(tag);
        }
        if (polyn >= 0 && err.empty())
            err = "polygon before tag " + std::to_string(tag);
        if (!err.empty())
            break;
    }
    int v;
    if (err.empty() && f_loadint(h, &v) == 0)
        err = "values after the end";
    f_end(h);
    f_close(h);
    return err;
}

struct RouterJob : VogHeadless {
    std::string file;
    void load(int layers, int nodes = 300)
    {
        file = pd.file("board.ddb");
        writeboard(file, layers, nodes, 0, 5);
        ASSERT_GE(l_loadelem(file.c_str(), DDB_CL_LAYOUT, "board", nullptr, 0, 0.0, 0.0), 0);
    }
    int macro(int cls, const char *name) { return getmacidx(cls, name); }
    bool hasjob()
    {
        job j;
        return readjob(file, "board", &j) != "no job";
    }
};

TEST_F(RouterJob, GeneratedBoardDecodesWithTheLayoutsPinsAndNets)
{
    load(2);
    ASSERT_EQ(vog::writerouterjob(file.c_str(), "board"), 0);
    job j;
    ASSERT_EQ(readjob(file, "board", &j), "");
    EXPECT_EQ(j.order[0], 12);
    EXPECT_EQ(j.order[1], 11);
    EXPECT_EQ(j.toplayer, 1);
    EXPECT_EQ(j.border, 1);
    // GND and VCC on the two power layers, by their tree numbers.
    ASSERT_EQ(j.pownets.size(), 2u);
    EXPECT_EQ(j.pownets[0], ctreel[cp.powlaynet[0]]->treenum);
    EXPECT_EQ(j.pownets[1], ctreel[cp.powlaynet[1]]->treenum);
    // Every pad stack with its mirrored variant; both pad stacks drilled,
    // each pad on all layers.
    int th = macro(DDB_CL_PADSTACK, "BGTH"), via = macro(DDB_CL_PADSTACK, "BGVIA");
    EXPECT_EQ(j.stacks[th], "BGTH");
    EXPECT_EQ(j.stacks[pooll[th]->next], "*BGTH");
    EXPECT_EQ(j.stacks[via], "BGVIA");
    EXPECT_NEAR(j.drill[th], 37.795275590551185, 1e-4);
    EXPECT_EQ(j.padlayers[th], std::vector<int>{-1});
    EXPECT_EQ(j.viastacks, std::vector<int>{via});
    // One pin record per netlist pin, with the pin's net; mirrored parts'
    // pins use the mirrored variant.
    size_t npins = 0;
    std::multiset<int> want, got;
    for (int i = 0; i < cpartn; i++)
        for (int k = 0; k < cpartl[i]->pinn; k++) {
            npins++;
            want.insert(cpartl[i]->pins[k]->netnum + 1);
        }
    for (const jpin &p : j.pins) {
        got.insert(p.netp1);
        EXPECT_EQ(p.stack, p.mirror >= 0 ? pooll[th]->next : th);
        EXPECT_TRUE(p.mirror == -1 || p.mirror == 1);
    }
    EXPECT_EQ(j.pins.size(), npins);
    EXPECT_EQ(got, want);
    EXPECT_EQ(j.partnames.size(), (size_t)cpartn);
    ASSERT_EQ(j.nets.size(), (size_t)ctreen);
    for (int i = 0; i < ctreen; i++)
        EXPECT_EQ(j.nets[ctreel[i]->name], ctreel[i]->treenum);
    // The copper texts and the GND copper; the split plane on power layer 2.
    EXPECT_GT(j.farea, 0);
    EXPECT_GT(j.copper, 0);
    ASSERT_FALSE(j.powareas.empty());
    EXPECT_EQ(j.powareas[0].first, 1);
    // The board's own traces and vias are not the job's.
    EXPECT_EQ(j.paths, 0);
    EXPECT_EQ(j.vias, 0);
}

// The pad of the through-hole pad stack moved onto the inner layers code.
void padtoinner()
{
    int pad = getmacidx(DDB_CL_PAD, "BGPAD");
    ASSERT_GE(pad, 0);
    bool done = false;
    for (int k = pooll[pad]->next; k >= 0; k = pooll[k]->next)
        if (pooll[k]->type == LAY_PT_POLY) {
            static_cast<lay_poly_rec *>(pooll[k]->data)->layer = LAY_LAYINNER;
            done = true;
        }
    ASSERT_TRUE(done);
}

TEST_F(RouterJob, InnerLayerPadOnSixLayersGoesToLayersOneToFour)
{
    load(6);
    padtoinner();
    ASSERT_EQ(vog::writerouterjob(file.c_str(), "board"), 0);
    job j;
    ASSERT_EQ(readjob(file, "board", &j), "");
    EXPECT_EQ(j.toplayer, 5);
    int th = macro(DDB_CL_PADSTACK, "BGTH");
    EXPECT_EQ(j.padlayers[th], (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(RouterJob, PowerLayersOneAndThreeGiveTwoNetsAndIndexOne)
{
    load(2);
    int vcc = cp.powlaynet[1];
    cp.powlaynet[1] = -1;
    cp.powlaynet[2] = vcc;
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (f->poolidx >= 0 && pooll[f->poolidx]->type == LAY_PT_POLY) {
            lay_poly_rec *p = static_cast<lay_poly_rec *>(pooll[f->poolidx]->data);
            if (p->ptype == 9)
                p->layer = LAY_POWLAY0 + 2;
        }
    ASSERT_EQ(vog::writerouterjob(file.c_str(), "board"), 0);
    job j;
    ASSERT_EQ(readjob(file, "board", &j), "");
    EXPECT_EQ(j.pownets.size(), 2u);
    ASSERT_FALSE(j.powareas.empty());
    for (auto &a : j.powareas)
        EXPECT_EQ(a.first, 1);
}

// Refusals: the message, and no job left -- not even an older one.
TEST_F(RouterJob, RefusedJobsLeaveNoJob)
{
    const struct {
        const char *what;
        void (*spoil)();
        const char *msg;
    } cases[] = {
        {"40-character pad stack name",
         [] {
             int th = getmacidx(DDB_CL_PADSTACK, "BGTH");
             std::string n(40, 'P');
             void *blk = l_redimdatablk(pooll[th]->data, 41, offsetof(lay_macro_header, name) + 1, 1);
             ASSERT_NE(blk, nullptr);
             pooll[th]->data = blk;
             memcpy(static_cast<lay_macro_header *>(blk)->name, n.c_str(), 41);
         },
         "Die Padstack-Definitionen sind ungeeignet!"},
        {"unplaced netlist part",
         [] {
             for (lay_figure_node *f = figlist; f; f = f->next)
                 if (f->poolidx >= 0 && pooll[f->poolidx]->type == LAY_PT_NREF) {
                     l_invrelfelem(f);
                     return;
                 }
         },
         "Bauteile fehlen oder sind vom falschen Typ!"},
        {"no outline", [] { l_invrelfelem(figlist); }, "Die Platinenumrandung fehlt!"},
        {"split area on a power layer without net", [] { cp.powlaynet[1] = -1; },
         "Die Bauteil-Definitionen sind ungeeignet!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        load(2);
        ASSERT_EQ(vog::writerouterjob(file.c_str(), "board"), 0);
        ASSERT_TRUE(hasjob());
        c.spoil();
        EXPECT_EQ(vog::writerouterjob(file.c_str(), "board"), -2);
        EXPECT_STREQ(dialtext, c.msg);
        EXPECT_FALSE(hasjob());
        l_initlay();
    }
}

// Block writes failing from the n-th on, for every n up to a full job,
// each time on a copy of the file with a job: the write reports the
// failure, and a job that can be read afterwards is the earlier one whole,
// never a part of the new one (a file left marked by the failed change
// does not open at all).
TEST_F(RouterJob, WriteFailureLeavesNoPartialJob)
{
    load(2);
    ASSERT_EQ(vog::writerouterjob(file.c_str(), "board"), 0);
    std::string good = ultest::readfile(file);
    for (int n = 0;; n++) {
        ultest::writefile(file, good);
        d_setwritefail(n);
        int r = vog::writerouterjob(file.c_str(), "board");
        d_setwritefail(-1);
        if (r == 0)
            break;
        EXPECT_EQ(r, -1) << n;
        job j;
        std::string e = readjob(file, "board", &j);
        EXPECT_TRUE(e == "" || e == "no job" || e == "open") << n << ": " << e;
        ASSERT_LT(n, 500);
    }
    job j;
    EXPECT_EQ(readjob(file, "board", &j), "");
}

} // namespace

namespace {

// Every hand-over saves unsaved work first; when that save fails the
// editor stays, the file error shown and the work still unsaved.
TEST_F(RouterJob, HandOverStaysWhenTheSaveFails)
{
    load(2);
    const struct {
        const char *what;
        int (*fn)();
    } cases[] = {
        {"eshell", vog::eshell},
        {"eautoplace", vog::eautoplace},
        {"eautorouter", vog::eautorouter},
        {"ecam", vog::ecam},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A design file in a directory that does not exist.
        snprintf(pfname, sizeof pfname, "%s", pd.file("nosuchdir/board.ddb").c_str());
        unsavedplan = 1;
        hg_clrdialog();
        EXPECT_EQ(c.fn(), -1);
        EXPECT_EQ(unsavedplan, 1);
        EXPECT_STREQ(dialtext, "Dateianlage fehlgeschlagen!");
    }
    unsavedplan = 0;
}

} // namespace

namespace {

// The records of a job as text, one line per record (reals with two
// decimals), the first `limit` records.
std::string dumpjob(const std::string &file, int limit)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0 || f_search(h, DDB_CL_ROUTJOB, "board") != 0)
        return "no job";
    std::string out;
    char b[64];
    auto I = [&] {
        int v = 0;
        f_loadint(h, &v);
        snprintf(b, sizeof b, " %d", v);
        out += b;
        return v;
    };
    auto D = [&] {
        double v = 0;
        f_loaddbl(h, &v);
        snprintf(b, sizeof b, " %.2f", v);
        out += b;
    };
    auto S = [&] {
        char t[41] = "";
        f_loadstr(h, t, 40);
        out += std::string(" \"") + t + "\"";
    };
    for (int k = 0; k < limit; k++) {
        int tag = I();
        switch (tag) {
        case 0: k = limit; break;
        case 1: for (int n = I(), i = 0; i < n; i++) I(), D(), D(); break;
        case 3: I(), S(), D(), D(), D(); break;
        case 4: case 7: case 8: case 14: I(), I(); break;
        case 5: D(), D(), I(), D(), I(), I(), I(), D(); break;
        case 6: I(), I(), D(), I(); break;
        case 9: case 10: case 12: I(); break;
        case 11: for (int n = I(), i = 0; i < n; i++) I(); break;
        case 13: S(); break;
        case 15: { int n = I(); I(), D(), I(); for (int i = 0; i < n; i++) I(), D(), D(); break; }
        case 16: {
            D(), D(), D(), I(), I(), I();
            int32_t cls;
            char nm[41];
            f_loadref(h, &cls, nm);
            out += std::string(" ") + nm;
            break;
        }
        }
        out += "\n";
    }
    f_end(h);
    f_close(h);
    return out;
}

// The head of the job of a small generated board: layers, outline, the pad
// stacks with their mirrored variants and pads, the via stack and the first
// part with its pins, record by record.
TEST_F(RouterJob, GoldenHeadOfAGeneratedBoardsJob)
{
    load(2, 60);
    ASSERT_EQ(vog::writerouterjob(file.c_str(), "board"), 0);
    std::string got = dumpjob(file, 26);
    const char *golden = R"( 12 1
 11 2 1 2
 1 4 0 -60.00 -60.00 0 1560.00 -60.00 0 1560.00 2460.00 0 -60.00 2460.00
 2
 13 "BGVIA"
 3 3 "BGVIA" 0.00 0.00 37.80
 1 4 0 -15.00 -15.00 0 15.00 -15.00 0 15.00 15.00 0 -15.00 15.00
 4 3 -1
 13 "*BGVIA"
 3 76 "*BGVIA" 0.00 0.00 37.80
 1 4 0 -15.00 -15.00 0 15.00 -15.00 0 15.00 15.00 0 -15.00 15.00
 4 76 -1
 13 "BGTH"
 3 63 "BGTH" 0.00 0.00 37.80
 1 4 0 -25.00 -25.00 0 25.00 -25.00 0 25.00 25.00 0 -25.00 25.00
 4 63 -1
 13 "*BGTH"
 3 79 "*BGTH" 0.00 0.00 37.80
 1 4 0 -25.00 -25.00 0 25.00 -25.00 0 25.00 25.00 0 -25.00 25.00
 4 79 -1
 10 3
 13 "R00001"
 5 350.00 240.00 0 3.14 -1 5 63 0.00
 5 150.00 240.00 0 3.14 -1 0 63 0.00
 13 "R00002"
 5 650.00 240.00 0 0.00 -1 5 63 0.00
)";
    EXPECT_EQ(got, golden) << got;
}

} // namespace
