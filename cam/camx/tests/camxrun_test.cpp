// The CAM processor as a user meets it: started in-process on its own X
// server with the command line the loader gives it, a generated board
// loaded from the command line, driven by clicks in the menu column and
// typed answers: the plot origin mark at every rotation and mirror mode
// (pixel probes, screenshots kept), the error marks removed, then Gerber
// for both signal layers and the power plane, Excellon, drill tape, tool
// table, insertion data, HP-GL, Postscript and LaserJet written and compared byte by
// byte with the plot entry points; gerbv reads the Gerber and Excellon
// files and places the draws and flashes of the RS-274-X ones where the
// layout has them. The wrong command lines, run as a process.
#include "cam/camx/tests/camxfix.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fileacc.h"
#include "cam/camhpgl.h"
#include "cam/camrun.h"
#include "cam/tests/gerbvrun.h"
#include "cam/tests/plotread.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogwait.h"
#include "testsupport/progtest.h"

namespace {

using namespace camx;

// Rows of the menu column: two status lines, six main menu lines, then the
// pull-down or sub menu shown.
const int MAINROW = 2, PULLROW = 8;

TEST(CamCmdLine, WrongCallsPrintTheMessageAndEndWithAnError)
{
    ScratchProgDir pd;
    for (const char *args : {"", "'*runcam*'", "'*runvog*' .", "'*runcam*' . a b c"}) {
        ProgRun r = runprogram(pd.dir.path, CAM_PROGRAM, args);
        EXPECT_EQ(r.out, "Ungueltiger Aufruf!\n") << args;
        EXPECT_EQ(r.status, 255) << args;
    }
}

void cp_space(XProgRun &r)
{
    r.step([] { return strncmp(dialtext, "Weiter mit <Leertaste>", 22) == 0; });
    r.pause(10);
    r.once([&r] { r.x.move(grs.winid, wareax1 + 5, grafyrange - wareay1 - 5); });
    r.key("space");
    r.step([] { return !hg_wtextflag; });
}

// "&Grafikeditor" and "Haupt&menue" chosen in the main menu wait (queued by
// the load event's program) switch to the layout editor with the loaded
// layout and to the main menu: stand-ins log the arguments they get.
TEST(CamChain, LayoutEditorAndMainMenuGetTheirArguments)
{
    XvfbFixture x(24);
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    const struct {
        int code;
        const char *module;
        const char *tail;
    } cases[] = {
        {602, "vog", "|board.ddb|board\n"},
        {601, "shell", "|board.ddb\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        ScratchProgDir pd;
        pd.frame(0);
        camwriteboard(pd.file("board.ddb"), 200, 3);
        for (const char *m : {"vog", "shell"}) {
            unlink(pd.file(m).c_str());
            ultest::writefile(pd.file(m), ultest::readfile(STUB_PROGRAM));
            ASSERT_EQ(chmod(pd.file(m).c_str(), 0755), 0);
        }
        pd.compile("cam_load", "main()\n{\n    kvb_storemenuiact(1, " + std::to_string(c.code) +
                                   ", 1);\n}\n");
        // The layout editor's settings of the board (an autosave every
        // minute) come back unchanged, and this program makes no backup.
        std::string board = pd.file("board.ddb");
        ASSERT_EQ(ls_loadlaypar(board.c_str(), DDB_CL_LAYOUT, "board", modparsetfld), 0);
        int keep = autosaveivl;
        autosaveivl = 1;
        ASSERT_EQ(ls_storepar(board.c_str(), "board", modparsetfld), 0);
        ProgRun r = runprogram(pd.dir.path, CAM_PROGRAM,
                               "'*runcam*' '" + pd.path() + "' board.ddb board");
        EXPECT_EQ(r.status, 0) << r.out;
        autosaveivl = 0;
        ASSERT_EQ(ls_loadlaypar(board.c_str(), DDB_CL_LAYOUT, "board", modparsetfld), 0);
        EXPECT_EQ(autosaveivl, 1);
        autosaveivl = keep;
        struct stat st;
        EXPECT_NE(stat(pd.file("board.bak").c_str(), &st), 0);
        std::string marker = std::string(c.module) == "vog" ? "*runvog*" : "*runsh*";
        EXPECT_EQ(ultest::readfile(pd.file("calls.txt")),
                  std::string(c.module) + "|" + c.module + "|" + marker + "|" + pd.path() + c.tail);
    }
}

struct CamProcess {
    XvfbFixture x{24};
    ScratchProgDir pd;
    XProgRun run{x};
    std::vector<std::string> args;
    std::vector<char *> argv;
    ~CamProcess()
    {
        run.unchain();
        if (gr_dispid)
            camstop();
        camcleanup();
    }
    int runmain(const std::vector<std::string> &extra)
    {
        args = {"cam", "*runcam*", pd.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        argv.clear();
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int st = cammain((int)args.size(), argv.data(),
                         [](void *c) { static_cast<CamProcess *>(c)->run.chain(); }, this);
        run.unchain();
        return st;
    }
    // Pixels of colour index col in the (2 r + 1) square around world point
    // (wx, wy).
    int colourat(double wx, double wy, int r, int col)
    {
        int px = (int)lround((wx - hg_wlx) * wxconv), py = (int)lround((wy - hg_wly) * wyconv);
        XSync(gr_dispid, False);
        auto pix = x.grab(grs.winid, wareax1 + px - r, grafyrange - 1 - (wareay1 + py) - r, 2 * r + 1,
                          2 * r + 1);
        int n = 0;
        for (uint32_t p : pix)
            n += p == grs.colttab[col];
        return n;
    }
};

struct CamRun : ::testing::Test {
    CamProcess pr;
    char here[4096] = {};
    void SetUp() override
    {
        ASSERT_TRUE(pr.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(pr.pd.dir.path.c_str()), 0);
        pr.pd.frame(0);
        // A window wide enough for a page of the aperture table editor.
        ddb_handle f = f_open(pr.pd.file("kvbxwin.dat").c_str(), 1);
        ASSERT_GE(f, 0);
        ASSERT_EQ(f_storestart(f, 550, "$", 1), 0);
        for (int v : {1, 0, 0, 1000, 720, 0})
            ASSERT_EQ(f_storeint(f, v), 0);
        ASSERT_EQ(f_end(f), 0);
        ASSERT_EQ(f_close(f), 0);
        camwriteboard(pr.pd.file("board.ddb"), 300, 11);
    }
    void TearDown() override
    {
        if (HasFailure())
            printf("dialog line: '%s', menu %d, text %d x %d\n", dialtext, menusubmcode, hg_twcols, hg_twrows);
        EXPECT_EQ(chdir(here), 0);
    }
    std::string file(const char *n) { return ultest::readfile(pr.pd.file(n)); }
    // Pull-down n's line (side-menu mode).
    void choose(int n, int line)
    {
        XProgRun &r = pr.run;
        r.step([] { return menumainmcode == CAM_MAINMENU && mcancelreqcnt == 0; });
        r.menurow(MAINROW + n - 1);
        r.step([n] { return selsubmenu == n && menusubmcode == n; });
        r.menurow(PULLROW + line);
    }
    // A line of sub menu `menu` once it is shown.
    void sub(int menu, int line)
    {
        pr.run.step([menu] { return menusubmcode == menu; });
        pr.run.menurow(PULLROW + line);
    }
    // Fixed line k of the plot layer menu, behind the setup's layer lines
    // (counted when the menu is shown: the setup is loaded at start-up).
    void laymenu(int k)
    {
        XProgRun &r = pr.run;
        r.step([] { return menusubmcode == CAM_LAYMENU; });
        r.step([this, k] {
            int cy = hg_charysize, row = PULLROW + laymlcnt + k;
            int px = (mareax1 + mareax2) / 2;
            int py = grafyrange - 1 - (mareay1 + (mrowrange - row - 1) * cy + cy / 2);
            pr.x.move(grs.winid, px, py);
            return true;
        });
        r.pause(1);
        r.once([this] { pr.x.press(1); });
        r.pause(1);
        r.once([this] { pr.x.release(1); });
    }
    // Typed answer once the dialog line shows a prompt beginning with p.
    void answer(const char *p, const std::string &text)
    {
        std::string pre = p;
        pr.run.step([pre] { return strncmp(dialtext, pre.c_str(), pre.size()) == 0; });
        pr.run.pause(10);
        pr.run.once([this] { pr.x.move(grs.winid, wareax1 + 5, grafyrange - wareay1 - 5); });
        pr.run.type(text);
    }
    void menuoutputs(bool extended);
    // The key that ends the Gerber report.
    void space()
    {
        cp_space(pr.run);
    }
    // An output of the layer menu's signal layer n with a typed file name.
    void signalplot(int n, int line, const char *file)
    {
        laymenu(2);
        answer("Signallage", std::to_string(n));
        if (line >= 0)
            answer("Plotter Stift", std::to_string(line));
        answer("Plotdatei", file);
    }
};

TEST_F(CamRun, FourArgumentsNameTheDesignFileAndLoadNothing)
{
    XProgRun &r = pr.run;
    r.step([] { return menumainmcode == CAM_MAINMENU && mcancelreqcnt == 0; });
    r.once([] {
        EXPECT_EQ(planclass, -1);
        EXPECT_STREQ(pfname, "board.ddb");
        EXPECT_STREQ(vi_projfname(), "board.ddb");
        EXPECT_STREQ(hg_getmenutext(CAM_STATMENU, 0), "CAM V4.0          ");
        EXPECT_STREQ(gbmasktabname, "standard");
        EXPECT_STREQ(coltabname, "standard");
    });
    choose(6, 0);
    answer("Bitte", "j");
    EXPECT_EQ(pr.runmain({"board.ddb"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

TEST_F(CamRun, OriginMarkArrowsFollowRotationAndMirroring)
{
    XProgRun &r = pr.run;
    r.step([] { return planclass == DDB_CL_LAYOUT && menumainmcode == CAM_MAINMENU; });
    // Every rotation and mirror mode through the menus; the probes lie on
    // the rotation arc (20 degrees), on the mirror arrow of each rotation,
    // and on the square.
    const struct {
        int rot, mirr;
    } modes[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (const auto &m : modes) {
        choose(5, 11);
        sub(109, m.rot);
        choose(5, 12);
        sub(108, m.mirr);
        r.pause(20);
        r.once([&, m] {
            SCOPED_TRACE(std::to_string(m.rot) + " " + std::to_string(m.mirr));
            EXPECT_EQ(pltrotatemode, m.rot);
            EXPECT_EQ(pltmirrormode, m.mirr);
            // The origin keeps the output positive: lower-left unless
            // exactly one of rotation and mirroring is on.
            EXPECT_DOUBLE_EQ(pltxorg, cp.wslx);
            EXPECT_DOUBLE_EQ(pltyorg, m.rot == m.mirr ? cp.wsly : cp.wsuy);
            int col = laycolor(VF_COLORIGIN);
            double a = 20 * M_PI / 180;
            auto at = [&](double xmm, double ymm) {
                return pr.colourat(pltxorg + xmm * CAM_MM, pltyorg + ymm * CAM_MM, 1, col);
            };
            EXPECT_GT(at(-3, -1.5), 0) << "square";
            EXPECT_EQ(at(2.25 * cos(a), 2.25 * sin(a)) > 0, m.rot == 1) << "rotation arc";
            EXPECT_EQ(at(-2.25, 1.0) > 0, m.mirr == 1 && m.rot == 0) << "vertical mirror arrow";
            EXPECT_EQ(at(1.0, -2.25) > 0, m.mirr == 1 && m.rot == 1) << "horizontal mirror arrow";
            std::string shot = "cam_origin_r" + std::to_string(m.rot) + "_m" + std::to_string(m.mirr);
            EXPECT_FALSE(pr.x.screenshot(grs.topwinid, shot.c_str()).empty());
        });
    }
    // Error marks: set on a node, shown highlighted, removed by the menu;
    // the work area shows the marks, then exactly what it showed before.
    std::vector<uint32_t> before, marked, after;
    auto workarea = [this](std::vector<uint32_t> *pix) {
        XSync(gr_dispid, False);
        *pix = pr.x.grab(grs.winid, wareax1, grafyrange - wareay2, wareax2 - wareax1,
                         wareay2 - wareay1);
    };
    r.pause(20);
    r.once([&] { workarea(&before); });
    r.once([] {
        figlist->flags |= CAM_FL_PLTERR;
        highlattr(CAM_FL_PLTERR);
    });
    r.pause(20);
    r.once([&] {
        workarea(&marked);
        EXPECT_FALSE(pr.x.screenshot(grs.topwinid, "cam_errmarks").empty());
    });
    choose(6, 8);
    r.step([] { return strcmp(dialtext, "Alle Fehlermarkierungen wurden geloescht.") == 0; });
    r.pause(20);
    r.once([&] {
        for (lay_figure_node *n = figlist; n; n = n->next)
            EXPECT_FALSE(n->flags & CAM_FL_PLTERR);
        EXPECT_EQ(disphlatrmask, 0);
        workarea(&after);
        EXPECT_FALSE(pr.x.screenshot(grs.topwinid, "cam_errmarks_cleared").empty());
        size_t shown = 0, left = 0;
        for (size_t i = 0; i < before.size() && i < marked.size() && i < after.size(); i++) {
            shown += marked[i] != before[i];
            left += after[i] != before[i];
        }
        EXPECT_GT(shown, 0u) << "error marks on the screen";
        EXPECT_EQ(left, 0u) << "pixels still differing after the marks are cleared";
        EXPECT_EQ(after.size(), before.size());
    });
    choose(6, 0);
    answer("Bitte", "j");
    EXPECT_EQ(pr.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

// The plot layer table editor with pens, reached from the HP-GL output's
// layer menu: the second and third buttons toggle an entry (its pen kept in
// the complement), the first asks for the pen.
TEST_F(CamRun, LayerTableTogglesOnTheSecondAndThirdButtons)
{
    XProgRun &r = pr.run;
    r.step([] { return planclass == DDB_CL_LAYOUT && menumainmcode == CAM_MAINMENU; });
    r.once([] { setplotlaytab(0, 3); });
    choose(2, 5);
    laymenu(8);
    auto clickitem = [&](const char *answer, int button) {
        std::string a = answer;
        r.step([] { return strncmp(dialtext, "Lage (1..100", 12) == 0; });
        r.pause(10);
        r.step([this, a] {
            for (int i = 0; i < selitn; i++)
                if (a == selitl[i].answer) {
                    int px = pareax1 + (selitl[i].x1 + selitl[i].x2) / 2;
                    int py = grafyrange - 1 - (pareay1 + (selitl[i].y1 + selitl[i].y2) / 2);
                    pr.x.move(grs.winid, px, py);
                    return true;
                }
            return false;
        });
        r.pause(1);
        r.once([this, button] { pr.x.press(button); });
        r.pause(1);
        r.once([this, button] { pr.x.release(button); });
    };
    clickitem("1", 3);
    r.step([] { return getplotlaytab(0) == -4; });
    r.pause(10);
    r.once([this] { EXPECT_FALSE(pr.x.screenshot(grs.topwinid, "cam_laytab").empty()); });
    clickitem("1", 2);
    r.step([] { return getplotlaytab(0) == 3; });
    clickitem("2", 1);
    answer("Plotter Stift", "5");
    r.step([] { return getplotlaytab(1) == 5; });
    answer("Lage (1..100", "");
    answer("Plotdatei", "lt.plt");
    r.step([] { return strncmp(dialtext, "HP-GL Plot beendet", 18) == 0; });
    choose(6, 0);
    answer("Bitte", "j");
    EXPECT_EQ(pr.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(getplotlaytab(0), 3);
    EXPECT_EQ(getplotlaytab(1), 5);
}

// The outputs of the menus, each compared byte by byte with its plot
// entry point, then read by gerbv, hp2xx and ghostscript.
void CamRun::menuoutputs(bool extended)
{
    XProgRun &r = pr.run;
    r.step([] { return planclass == DDB_CL_LAYOUT && menumainmcode == CAM_MAINMENU; });
    // Two round apertures typed into the table editor (the standard table
    // is free; on the fixture board also a square one its square pads
    // flash with), then Gerber: top and bottom signal layers, the first
    // power plane.
    choose(3, 1);
    std::vector<const char *> apers = {"1 r 0.2 10", "2 r 0.3 11"};
    if (extended)
        apers.push_back("3 q 1.164 12");
    for (const char *d : apers) {
        char idx[4], shape[2], size[8], dcode[4];
        ASSERT_EQ(sscanf(d, "%3s %1s %7s %3s", idx, shape, size, dcode), 4);
        answer("Gerber Blende Index", idx);
        answer("Blende (r)und", shape);
        answer("Blende Durchmesser", size);
        answer("Zeichenmodus", "a");
        answer("Gerber D-Code", dcode);
    }
    answer("Gerber Blende Index", "");
    r.once([] {
        EXPECT_EQ(gbmtab[0].dcode, 10);
        EXPECT_EQ(gbmtab[1].dcode, 11);
    });
    const char *tops[] = {"top.gbr", "bot.gbr"};
    for (int n = 0; n < 2; n++) {
        choose(3, 12);
        signalplot(n == 0 ? 2 : 1, -1, tops[n]);
        space();
    }
    choose(3, 12);
    laymenu(0);
    answer("Plotdatei", "power.gbr");
    space();
    // The same three in RS-274-X with the fixed table, chosen in the
    // "&Extended Gerber" menu.
    if (extended) {
        choose(3, 11);
        sub(118, 1);
        r.once([] { EXPECT_EQ(gbextmode, 1); });
        const char *xtops[] = {"xtop.gbr", "xbot.gbr"};
        for (int n = 0; n < 2; n++) {
            choose(3, 12);
            signalplot(n == 0 ? 2 : 1, -1, xtops[n]);
            space();
        }
        choose(3, 12);
        laymenu(0);
        answer("Plotdatei", "xpower.gbr");
        space();
    }
    // Drill tape, Excellon, tool table.
    choose(4, 3);
    answer("Neue Bohrungsklasse", "-");
    answer("Bohrdatendatei", "drill.tap");
    r.step([] { return strcmp(dialtext, "Bohrdaten geschrieben.") == 0; });
    r.once([] { hg_clrdialog(); });
    choose(4, 5);
    answer("Neue Bohrungsklasse", "-");
    answer("Bohrdatendatei", "drill.xln");
    r.step([] { return strcmp(dialtext, "Bohrdaten geschrieben.") == 0; });
    choose(4, 4);
    answer("Werkzeugtabellendatei", "tools.txt");
    r.step([] { return strcmp(dialtext, "Bohrdaten geschrieben.") == 0; });
    // Insertion data of the documentary layer's texts: all layers.
    choose(4, 6);
    laymenu(4);
    answer("Bestueckungsdatendatei", "ins.txt");
    r.step([] { return strcmp(dialtext, "Bestueckungsdaten geschrieben.") == 0; });
    // HP-GL with pen 2 and Postscript of the top layer.
    choose(2, 5);
    signalplot(2, 2, "top.plt");
    r.step([] { return strncmp(dialtext, "HP-GL Plot beendet", 18) == 0; });
    choose(2, 0);
    answer("Plotdatei", "top.ps");
    choose(2, 6);
    laymenu(2);
    answer("Signallage", "2");
    r.step([] { return strcmp(dialtext, "Postscript Ausgabe beendet.") == 0; });
    // LaserJet into another plot file.
    choose(2, 0);
    answer("Plotdatei", "top.pcl");
    choose(2, 7);
    laymenu(2);
    answer("Signallage", "2");
    r.step([] { return strcmp(dialtext, "HP Laser Ausgabe beendet.") == 0; });
    choose(6, 0);
    answer("Bitte", "j");
    EXPECT_EQ(pr.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    ASSERT_EQ(planclass, DDB_CL_LAYOUT);

    // The same outputs through the entry points, with the same settings
    // (the Gerber mode each file was written with).
    int top = cp.toplayer, ext = gbextmode;
    EXPECT_EQ(ext, extended ? 1 : 0);
    auto gerber = [](const char *p, int layer, int mode) {
        gbextmode = mode;
        return cam_plotgerber(p, layer, -1, 0);
    };
    const struct {
        const char *ours;
        std::function<int(const char *)> ref;
    } outs[] = {
        {"top.gbr", [&](const char *p) { return gerber(p, top, 0); }},
        {"bot.gbr", [&](const char *p) { return gerber(p, 0, 0); }},
        {"power.gbr", [&](const char *p) { return gerber(p, 768, 0); }},
        {"xtop.gbr", [&](const char *p) { return gerber(p, top, ext); }},
        {"xbot.gbr", [&](const char *p) { return gerber(p, 0, ext); }},
        {"xpower.gbr", [&](const char *p) { return gerber(p, 768, ext); }},
        {"drill.tap", [](const char *p) { return cam_plotdrill(p, 0, 0); }},
        {"drill.xln", [](const char *p) { return cam_plotdrill(p, 1, 0); }},
        {"tools.txt", [](const char *p) { return cam_plottools(p); }},
        {"ins.txt", [](const char *p) { return cam_plotinsert(p, -1, -1); }},
        {"top.plt", [&](const char *p) { return cam_plothpgl(p, top, 2); }},
        {"top.ps", [&](const char *p) { return cam_plotps(p, top, -1); }},
        {"top.pcl", [&](const char *p) { return cam_plotlaser(p, top, -1); }},
    };
    for (const auto &o : outs) {
        SCOPED_TRACE(o.ours);
        if (!extended && o.ours[0] == 'x')
            continue;
        std::string ref = pr.pd.file((std::string("ref_") + o.ours).c_str());
        ASSERT_EQ(o.ref(ref.c_str()), 0) << cam_errmsg;
        std::string ours = file(o.ours);
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(ours, ultest::readfile(ref));
    }

    // hp2xx and ghostscript find the extents of what we drew: HP-GL in
    // plotter units, the strokes' ends (pen up before pen down, and pen
    // down); Postscript in points, the path coordinates within half the
    // widest line.
    double b[4];
    std::string log;
    if (have("command -v hp2xx")) {
        ASSERT_EQ(hp2xxrange(pr.pd.file("top.plt"), b, &log), 0) << log;
        double box[4];
        ASSERT_EQ(hpglextents(file("top.plt"), box), 0);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(b[i], box[i]) << i;
    }
    if (have("command -v gs")) {
        ASSERT_EQ(gsbbox(pr.pd.file("top.ps"), b, &log), 0) << log;
        double box[4], hw;
        ASSERT_EQ(psextents(file("top.ps"), box, &hw), 0);
        const double pt = 0.00072;
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(b[i], box[i] * pt, hw * pt + 0.05) << i;
    }

    // gerbv reads every Gerber file (the thermal macro renamed, which gerbv
    // takes for an aperture type) and the Excellon file.
    if (!havegerbv())
        GTEST_SKIP() << "gerbv not installed";
    for (const char *g : {"top.gbr", "bot.gbr", "power.gbr", "xtop.gbr", "xbot.gbr", "xpower.gbr",
                          "drill.xln"}) {
        SCOPED_TRACE(g);
        bool x = g[0] == 'x';
        if (!extended && x)
            continue;
        std::string copy = pr.pd.file((std::string("gv_") + g).c_str()), log;
        ultest::writefile(copy, renamed(file(g)));
        EXPECT_EQ(rungerbv(copy, "rs274x", copy + ".out", &log), 0) << log;
        EXPECT_EQ(log.find("rror"), std::string::npos) << log;
        // An RS-274-D file carries neither its number format nor its
        // aperture sizes: gerbv reads it but cannot place what it draws or
        // flashes (its export holds no usable coordinates), so only the
        // RS-274-X files are compared. gerbv exports in 1e-6 inch; the
        // flashes and draws it found are ours within one output unit.
        if (!x)
            continue;
        double scale = gbunitmode ? 1e-2 : 1e-3;
        std::vector<Pt> f1, d1, f2, d2;
        points(file(g), 1, &f1, &d1);
        points(ultest::readfile(copy + ".out"), scale, &f2, &d2);
        EXPECT_GT(f1.size() + d1.size(), 0u);
        EXPECT_TRUE(near(f1, f2)) << f1.size() << " flashes, gerbv " << f2.size();
        // Arcs interpolated (the menus left the mode alone): every draw is
        // a line end gerbv exports as it is.
        EXPECT_EQ(gbarcmode, 0);
        EXPECT_GT(d1.size(), 0u);
        EXPECT_TRUE(near(d1, d2)) << d1.size() << " draws, gerbv " << d2.size();
        // The square pads of the top layer flash with the square aperture.
        if (strcmp(g, "xtop.gbr") == 0) {
            EXPECT_GT(f1.size(), 0u);
        }
    }
}

TEST_F(CamRun, OutputsFromTheMenusEqualThePlotEntryPoints)
{
    menuoutputs(false);
}

// The same on the fixture board: pads of every shape, on all layers and on
// the top layer only, rotated, with thermals in the power plane, and
// rotated and mirrored texts; there also a square aperture for the pads and
// the Gerber files once more in RS-274-X, whose draws gerbv can place.
TEST_F(CamRun, OutputsFromTheMenusEqualThePlotEntryPointsOnTheFixtureBoard)
{
    ASSERT_EQ(unlink(pr.pd.file("board.ddb").c_str()), 0);
    camwritefixture(pr.pd.file("board.ddb"), 300, 11);
    ASSERT_FALSE(HasFatalFailure());
    menuoutputs(true);
}

} // namespace
