// The editor's User Language functions run by start-up programs: each
// program of the corpus ulcorpus/ is compiled by wuc into the program
// directory as the start-up program of a real run of the editor on a
// generated board. It writes its results into "out.txt", stores what it
// changed under a new name and loads that again, so that the element facts
// it writes after the reload are those of the stored element. The file must
// equal the program's ".out" beside it.
//
// Names of the board that a program needs stand in its text as @PART@ (a
// placed netlist part), @PART2@ (another one) and @NET@ (a net carrying the
// attribute "ROUTE" with the value "a"). The file also holds the padstack
// "via12" of the pad "p12". @PART2@ has the alternative package "ALTPKG", a
// copy of its own package under that name.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "layout/layelem.h"
#include "layout/laynet.h"
#include "testsupport/progtest.h"

namespace {

const int MAINROW = 2, PULLROW = 12;
const std::string corpusdir = std::string(KVB_TEST_SOURCE_DIR) + "/ulcorpus";

struct Names {
    std::string part, part2, net;
};

void replaceall(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

struct VogUlFct : ::testing::TestWithParam<std::string> {
    VogProcess vp{24};
    char here[4096] = {};
    Names nm;

    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
        writeboard(vp.pd.file("board.ddb"), 2, 40, 0, 5);
        snprintf(voglibpath, sizeof voglibpath, "%s", vp.pd.file("vog.dat").c_str());
        writestdtable();
        writevia12(vp.pd.file("board.ddb"));
        prepare();
    }
    void TearDown() override
    {
        l_initlay();
        EXPECT_EQ(chdir(here), 0);
    }
    // The names the programs use; the first net gets the attribute.
    void prepare()
    {
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        ASSERT_EQ(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
        for (lay_figure_node *n = figlist; n; n = n->next) {
            const lay_pool_entry *e = pooll[n->poolidx];
            if (e->type != LAY_PT_NREF)
                continue;
            const char *name = static_cast<lay_named_ref *>(e->data)->name;
            if (l_findconpart(name) < 0)
                continue;
            if (nm.part.empty())
                nm.part = name;
            else if (nm.part2.empty())
                nm.part2 = name;
        }
        ASSERT_FALSE(nm.part2.empty());
        ASSERT_GT(ctreen, 0);
        nm.net = ctreel[0]->name;
        ASSERT_EQ(li_addtreeattr(ctreel[0], "ROUTE", "a"), 0);
        lay_con_part *p2 = cpartl[l_findconpart(nm.part2.c_str())];
        ASSERT_GE(p2->macro, 0);
        std::string pkg = static_cast<lay_macro_header *>(pooll[p2->macro]->data)->name;
        ASSERT_EQ(p2->altn, 0);
        p2->alts = static_cast<int *>(m_malloc(sizeof(int)));
        ASSERT_NE(p2->alts, nullptr);
        p2->alts[0] = addaltphname("ALTPKG");
        ASSERT_GE(p2->alts[0], 0);
        p2->altn = 1;
        ASSERT_EQ(l_saveelem("board.ddb", "board", 0, 0, 0), 0);
        l_initlay();
        ASSERT_EQ(l_loadelem("board.ddb", DDB_CL_PART, pkg.c_str(), nullptr, 0, 0, 0), 0);
        ASSERT_EQ(l_saveelem("board.ddb", "ALTPKG", 0, 0, 0), 0);
        l_initlay();
    }
};

TEST_P(VogUlFct, ProgramWritesItsExpectedResults)
{
    std::string prog = ultest::readfile(corpusdir + "/" + GetParam() + ".ul");
    replaceall(prog, "@PART@", nm.part);
    replaceall(prog, "@PART2@", nm.part2);
    replaceall(prog, "@NET@", nm.net);
    vp.pd.compile("vog_st", prog);
    XProgRun &r = vp.run;
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.once([] { unsavedplan = 0; });
    r.menurow(MAINROW + 9);
    r.step([] { return menusubmcode == 9; });
    r.menurow(PULLROW + 0);
    EXPECT_EQ(vp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    std::string out = ultest::readfile(vp.pd.file("out.txt"));
    replaceall(out, nm.part2, "@PART2@");
    replaceall(out, nm.part, "@PART@");
    replaceall(out, nm.net, "@NET@");
    EXPECT_EQ(out, ultest::readfile(corpusdir + "/" + GetParam() + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Corpus, VogUlFct, ::testing::ValuesIn(ultest::corpusnames(corpusdir)),
                         [](const auto &info) { return info.param; });

} // namespace

namespace {

// A key program pressed while "Neue &Leiterbahn" waits for its first point:
// every function that would change the element or the point buffer refuses,
// the readers still answer.
struct VogUlKey : ::testing::Test {
    VogProcess vp{24};
    char here[4096] = {};
    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
        writeboard(vp.pd.file("board.ddb"), 2, 40, 0, 5);
        snprintf(voglibpath, sizeof voglibpath, "%s", vp.pd.file("vog.dat").c_str());
        writestdtable();
    }
    void TearDown() override
    {
        l_initlay();
        EXPECT_EQ(chdir(here), 0);
    }
};

TEST_F(VogUlKey, KeyProgramDuringATraceInputIsRefusedItsChanges)
{
    vp.pd.compile("vog_k", R"(// Key k: changes while a trace input waits.
main()
{
    index L_FIGURE f;
    int fh;
    forall (f where f.TYP == 2)
        break;
    fh = fopen("k.txt", 1);
    fprintf(fh, "storepoint %d\n", vog_storepoint(0.001, 0.001, 0));
    fprintf(fh, "storetext %d\n", vog_storetext("K", 0.001, 0.001, 0.0, 0.002, 0, 0));
    fprintf(fh, "delelem %d\n", vog_delelem(f));
    fprintf(fh, "groupselect %d\n", vog_groupselect(0, 0, 1));
    fprintf(fh, "partnamechg %d\n", vog_partnamechg("A", "B"));
    fprintf(fh, "getmincon %d\n", vog_getmincon() >= 0);
    fclose(fh);
}
)");
    XProgRun &r = vp.run;
    r.step([] { return planclass == 100 && menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 4);
    r.step([] { return menusubmcode == 4; });
    r.menurow(PULLROW + 0);                 // "Neue &Leiterbahn" waits for a point
    r.step([] { return menufctactive > 0; });
    r.pause(5);
    r.once([this] { vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.key("k");
    r.step([this] { return access(vp.pd.file("k.txt").c_str(), 0) == 0; });
    r.pause(5);
    r.key("Escape");
    r.step([] { return menufctactive == 0 && menumainmcode == VOG_MAINMENU && mcancelreqcnt == 0; });
    r.once([] { unsavedplan = 0; });
    r.menurow(MAINROW + 9);
    r.step([] { return menusubmcode == 9; });
    r.menurow(PULLROW + 0);
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(ultest::readfile(vp.pd.file("k.txt")),
              "storepoint -1\nstoretext -1\ndelelem -1\ngroupselect -1\npartnamechg -1\n"
              "getmincon 1\n");
}

} // namespace

namespace {

// The place of pin `pin` of the placed part n, from its package's pin
// reference turned and mirrored as the part is.
bool pinat(lay_figure_node *n, const char *pin, double *x, double *y)
{
    auto *r = static_cast<lay_named_ref *>(pooll[n->poolidx]->data);
    int mac = l_getrefmac(n->poolidx);
    if (mac < 0)
        return false;
    auto *h = static_cast<lay_macro_header *>(pooll[mac]->data);
    for (int i = pooll[mac]->next; i >= 0 && pooll[i]->type == LAY_PT_NREF; i = pooll[i]->next) {
        auto *q = static_cast<lay_named_ref *>(pooll[i]->data);
        if (strcmp(q->name, pin) != 0)
            continue;
        double dx = q->x - h->ox, dy = q->y - h->oy;
        if (r->mirror)
            dy = -dy;
        *x = r->x + dx * cos(r->angle) - dy * sin(r->angle);
        *y = r->y + dx * sin(r->angle) + dy * cos(r->angle);
        return true;
    }
    return false;
}

// A key program picking a part by a real click, pressed twice: on empty
// board -1 with the message, on a pin of a placed part that part.
TEST_F(VogUlKey, PickByClicksFindsThePartAndMissesEmptySpace)
{
    ASSERT_EQ(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    std::string part;
    double px = 0, py = 0;
    for (lay_figure_node *n = figlist; n && part.empty(); n = n->next) {
        if (pooll[n->poolidx]->type != LAY_PT_NREF)
            continue;
        const char *name = static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name;
        int i = l_findconpart(name);
        for (int k = 0; i >= 0 && k < cpartl[i]->pinn && part.empty(); k++)
            if (cpartl[i]->pins[k]->netnum >= 0 && pinat(n, cpartl[i]->pins[k]->name, &px, &py))
                part = name;
    }
    ASSERT_FALSE(part.empty());
    l_initlay();
    vp.pd.compile("vog_k", R"(// Key k: a part pick.
main()
{
    index L_FIGURE f;
    int fh, r;
    r = vog_pickelem(f, 3);
    fh = fopen("k.txt", 2);
    if (r == 0)
        fprintf(fh, "pick %d %s\n", r, f.NAME);
    else
        fprintf(fh, "pick %d\n", r);
    fclose(fh);
}
)");
    XProgRun &r = vp.run;
    const std::string out = vp.pd.file("k.txt");
    auto settle = std::make_shared<int>(0);
    r.step([&r, settle] {
        return planclass == 100 && menumainmcode == VOG_MAINMENU && r.viewable(grs.winid) &&
               ++*settle > 40;
    });
    // Key k, then a click at the window pixel that at() gives.
    auto pickat = [&](std::function<std::pair<int, int>()> at, size_t lines) {
        r.once([this] { vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
        r.pause(2);
        r.key("k");
        r.pause(10);
        r.once([this, at] {
            auto p = at();
            vp.x.move(grs.winid, p.first, p.second);
        });
        r.pause(2);
        r.once([this] { vp.x.press(1); });
        r.pause(2);
        r.once([this] { vp.x.release(1); });
        r.step([out, lines] {
            std::string t = access(out.c_str(), 0) == 0 ? ultest::readfile(out) : "";
            return (size_t)std::count(t.begin(), t.end(), '\n') == lines;
        });
        r.pause(5);
    };
    // Empty board in the upper right quarter of the work area.
    pickat([] {
        return std::make_pair(wareax1 + 3 * (wareax2 - wareax1) / 4,
                              grs.windysize - 1 - (wareay1 + 3 * (wareay2 - wareay1) / 4));
    }, 1);
    r.once([] { EXPECT_STREQ(dialtext, "Kein Pick Element gefunden!"); });
    pickat([px, py] {
        vb_pix p = worldpix(px, py);
        return std::make_pair(p.wx, p.wy);
    }, 2);
    r.once([] { unsavedplan = 0; });
    r.menurow(MAINROW + 9);
    r.step([] { return menusubmcode == 9; });
    r.menurow(PULLROW + 0);
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(ultest::readfile(out), "pick -1\npick 0 " + part + "\n");
}

} // namespace

namespace {

// A key program placing a via whose padstack only the library holds: the
// padstack is copied into the design file, so the stored layout loaded
// again shows the via with it.
TEST_F(VogUlKey, ViaFromTheLibraryIsCopiedIntoTheDesignFile)
{
    writevia12(vp.pd.file("lib.ddb"), "LIBVIA");
    ASSERT_NE(l_existselem("board.ddb", DDB_CL_PADSTACK, "LIBVIA"), 1);
    vp.pd.compile("vog_k", R"(// Key k: a via of the library.
main()
{
    index L_FIGURE f;
    int fh, via, store, reload;
    via = vog_storeuref("LIBVIA", 0.007, 0.008, 0.0, 0, 0);
    store = kvb_storeelem("board.ddb", "t3");
    reload = kvb_loadelem("board.ddb", "t3", 100);
    fh = fopen("k.txt", 1);
    fprintf(fh, "via %d\nstore %d\nreload %d\n", via, store, reload);
    forall (f where f.TYP == 4 && f.UREF.MACRO.NAME == "LIBVIA")
        fprintf(fh, "placed %.4f %.4f\n", f.X / 0.001, f.Y / 0.001);
    fclose(fh);
}
)");
    const std::string lib = vp.pd.file("lib.ddb");
    XProgRun &r = vp.run;
    r.step([] { return planclass == 100 && menumainmcode == VOG_MAINMENU; });
    r.once([lib] { snprintf(libfname, sizeof libfname, "%s", lib.c_str()); });
    r.pause(5);
    r.once([this] { vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.key("k");
    r.step([this] { return access(vp.pd.file("k.txt").c_str(), 0) == 0; });
    r.pause(5);
    r.once([] { unsavedplan = 0; });
    r.menurow(MAINROW + 9);
    r.step([] { return menusubmcode == 9; });
    r.menurow(PULLROW + 0);
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(ultest::readfile(vp.pd.file("k.txt")),
              "via 0\nstore 0\nreload 0\nplaced 7.0000 8.0000\n");
    EXPECT_EQ(l_existselem("board.ddb", DDB_CL_PADSTACK, "LIBVIA"), 1);
}

} // namespace
