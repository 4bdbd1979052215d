// The suite driven as a board designer drives it: the part kit built by the
// suite's own command-line programs, then one run from the loader with no
// arguments through the main menu and the programs it starts, each seen
// only through the X server, the files it leaves and the loader's exit
// status, and driven by real clicks and keys:
//   main menu -> schematic editor (the kit's symbols drawn into the
//   library, the circuit's plan drawn and saved) -> main menu -> packager
//   (three answers in its terminal) -> main menu ->
//   layout editor (new layout, outline, via, parts, save) -> placement
//   program (full placement) -> layout editor -> batch router -> layout
//   editor (batch rule check, save) -> CAM processor (Gerber, Excellon) ->
//   main menu -> CAM view (the files loaded) -> main menu -> end.
// Every step waits for a state: the program running under the loader with
// its window up, a change of the dialog line, the menu column or the work
// area, the pointer put onto a point by a point input, a line of the
// packager's log or a written element. Screenshots of each program's main
// steps are kept as artefacts.
#include "e2e/tests/suitekit.h"
#include "e2e/tests/suiteplan.h"
#include "e2e/tests/suitexsk.h"
#include "graphics/xtest/xvfbfix.h"
#include "testsupport/plannet.h"
#include "testsupport/xsession.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The kit as the programs leave it: tolmex's pads, pad stacks and
// packages, symlet's logical entries beside them in the same file, the
// setup naming the kit as every program's library, and the schematic
// drawing program compiled by wuc.
TEST(SuiteKit, TheProgramsBuildTheLibraryAndTheSetup)
{
    ScratchProgDir pd;
    kit_build(pd);
    ASSERT_FALSE(HasFatalFailure());
    std::string lib = pd.file("kitlib.ddb");
    for (const char *pad : {"rp1", "rp2"}) {
        EXPECT_TRUE(kit_has(lib, 103, pad)) << pad;
        EXPECT_TRUE(kit_has(lib, 102, pad)) << pad;
    }
    for (const char *pkg : {"rll1", "rll2", "rll3"})
        EXPECT_TRUE(kit_has(lib, 101, pkg)) << pkg;
    for (const char *entry : {"nand", "res", "con4"})
        EXPECT_TRUE(kit_has(lib, 900, entry)) << entry;
    // Each setup element names the library.
    std::string setup = pd.file("kprefs.dat");
    for (const char *el : {"xsksetup", "laysetup", "packsetup"}) {
        auto s = kit_strings(setup, 401, el);
        int named = 0;
        for (const auto &v : s)
            named += v == "kitlib";
        EXPECT_GE(named, 1) << el;
    }
    // The program that draws the kit's schematic symbols and markers.
    pd.compile("kitsym", ultest::readfile(std::string(KVB_TEST_SOURCE_DIR) + "/kit/kitsym.ul"));
}

// Main menu rows of a program directory without the optional modules.
enum { SH_SCHEMATIC, SH_LAYOUT, SH_PACKAGER, SH_BACKANNO, SH_CAMVIEW, SH_END };
// Layout editor: ten main menu rows, then the pull-down.
const int VOG_PULLROW = 12;
enum { VOG_FILES = 2, VOG_PARTS = 3, VOG_AREAS = 5, VOG_OTHER = 9 };
// Placement program: nine main menu rows, then the pull-down.
const int SF_PULLROW = 11;
enum { SF_AUTO = 4, SF_SELECT = 5, SF_OTHER = 8 };
// CAM processor: six main menu rows, then the pull-down; the plot layer
// menu begins with the setup's layer lines.
const int CAM_PULLROW = 8, CAM_LAYLINES = 4;
enum { CAM_GERBER = 2, CAM_DRILL = 3, CAM_OTHER = 5 };
// CAM view: its main menu rows (the main menu program's modules line
// included), then the pull-down.
const int PV_PULLROW = 6;
enum { PV_VIEW = 0, PV_FILES = 1, PV_FORMAT = 2, PV_MAIN = 3 };
// Batch router: its main menu rows.
enum { PW_FULL = 3, PW_EDITOR = 6 };

struct SuiteRun : ::testing::Test {
    XvfbFixture x{24};
    ScratchProgDir pd;
    SuiteLoader ld;
    XSession s{x, ld};
    std::string design = "board";
    std::string des;   // the design file

    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        ASSERT_GT(s.cy, 0) << "no menu font";
        kit_build(pd);
        des = pd.file(design + ".ddb");
    }
    std::string file(const std::string &name) { return ultest::readfile(pd.file(name)); }
    std::string why() { return "running: '" + ld.running() + "'\n" + file("loader.log"); }
    // Waits until the packager's log ends with `line` (and blank lines).
    bool logged(const std::string &line, double seconds = 60)
    {
        return xs_waitfor(
            [&] {
                std::string log = file("kvb.log");
                while (!log.empty() && log.back() == '\n')
                    log.pop_back();
                return log.size() >= line.size() &&
                       log.compare(log.size() - line.size(), line.size(), line) == 0;
            },
            seconds);
    }
    // Types an answer into the packager's terminal window.
    void termtype(const std::string &text)
    {
        Window w = x.titled("Zandrok Cirquamaster");
        ASSERT_NE(w, (Window)None);
        x.focus(w);
        for (char c : text) {
            x.key(std::string(1, c).c_str());
            xs_nap(20);
        }
        x.key("Return");
    }
    // Clicks menu row `r`, then the menu row `then` that it brings up,
    // and waits for the question in the dialog line.
    bool ask(int r, int then)
    {
        s.row(r);
        return ask(then);
    }
    bool ask(int r)
    {
        auto before = s.dialog();
        s.row(r);
        return s.changed(before);
    }
    // The part names of the packed netlist: the names followed by one of
    // the kit's packages.
    std::vector<std::string> packedparts()
    {
        std::vector<std::string> parts;
        auto v = kit_strings(des, 200, design.c_str());
        for (size_t i = 0; i + 1 < v.size(); i++)
            if (v[i + 1] == "rll1" || v[i + 1] == "rll2" || v[i + 1] == "rll3")
                parts.push_back(v[i]);
        return parts;
    }
    // Waits until the dialog line has held still for `seconds`.
    bool still(double seconds, double limit)
    {
        auto last = s.dialog();
        int same = 0;
        return xs_waitfor(
            [&] {
                auto now = s.dialog();
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= seconds * 50;
            },
            limit);
    }
    static std::string num(double v)
    {
        char b[32];
        snprintf(b, sizeof b, "%g", v);
        return b;
    }
    // A main menu choice of the layout editor's pull-down `line` under main
    // menu row `main`.
    void vogchoose(int main, int line)
    {
        s.row(SUITE_MAINROW + main);
        s.row(VOG_PULLROW + line);
    }

    // The schematic stage, in the schematic editor started from the main
    // menu: the kit's schematic elements made in the library, each drawn
    // by the kit's program and saved; then the circuit's plan in the new
    // design file: the parts placed, the wires drawn by a program, the
    // labels, the bus with its taps; saved, back to the main menu. The
    // saved plan netlist joins the circuit's pins net by net and names its
    // nets; every part has its part name list.
    void schematic()
    {
        PlanDrawing d = plan_drawing();
        std::string conflict;
        ASSERT_TRUE(plan_geometryok(d, &conflict)) << conflict;
        pd.compile("kitsym", ultest::readfile(std::string(KVB_TEST_SOURCE_DIR) + "/kit/kitsym.ul"));
        pd.compile("kitwires", plan_wireprogram(d));
        ASSERT_FALSE(HasFatalFailure());

        s.row(SUITE_MAINROW + SH_SCHEMATIC);
        XskDrive e(x, s);
        ASSERT_TRUE(e.started()) << "the schematic editor did not open: " << why();
        x.screenshot(s.top, "schematic_editor");
        // Markers (class popup line 3), labels (2) and symbols (1) in the
        // library, in the order they use each other.
        const struct {
            int cls;
            const char *name;
            std::vector<std::string> size;
        } kit[] = {
            {3, "pin", {"1", "1"}},          {3, "junction", {"1", "1"}},
            {2, "standard", {"s"}},          {2, "port", {"s"}},
            {2, "bustap", {"s"}},            {1, "nand", {"m", "14", "14"}},
            {1, "res", {"m", "14", "8"}},    {1, "con4", {"m", "10", "26"}},
        };
        for (const auto &k : kit) {
            SCOPED_TRACE(k.name);
            ASSERT_TRUE(e.newelem(k.cls, "kitlib", k.name, k.size)) << "no new element";
            unlink(pd.file("kitsym.txt").c_str());
            ASSERT_TRUE(e.run("kitsym")) << "the program did not end";
            ASSERT_TRUE(xs_waitfor([&] { return file("kitsym.txt") != "<none>"; }, 30));
            EXPECT_EQ(file("kitsym.txt"), std::string(k.name) + "|ok\n");
            ASSERT_TRUE(e.save()) << "not saved";
            x.screenshot(s.top, (std::string("kit_") + k.name).c_str());
        }
        // The plan: sheet A3, an input grid of 2 mm for the clicked points.
        ASSERT_TRUE(e.newelem(0, design, design, {"a3"})) << "no new plan";
        ASSERT_TRUE(e.grid2mm()) << "no grid";
        ASSERT_TRUE(e.zoomout()) << "not zoomed out";
        for (const PlanPart &p : d.parts)
            ASSERT_TRUE(e.placepart(p.name, p.symbol, p.at.x, p.at.y))
                << p.name << " not placed: " << e.failed;
        x.screenshot(s.top, "plan_parts");
        unlink(pd.file("kitwires.txt").c_str());
        ASSERT_TRUE(e.run("kitwires")) << "the wire program did not end";
        ASSERT_TRUE(xs_waitfor([&] { return file("kitwires.txt") != "<none>"; }, 30));
        EXPECT_EQ(file("kitwires.txt"), "wires|ok\n");
        for (const PlanLabel &l : d.labels)
            ASSERT_TRUE(e.placelabel(l.net, l.at.x, l.at.y))
                << l.net << " not placed: " << e.failed;
        x.screenshot(s.top, "plan_wires");
        // The bus where it is shown large enough to be clicked: its label
        // at its lower end, the line up from there, the taps.
        ASSERT_TRUE(e.zoomwindow(d.busx - 18, d.busy1 - 25, d.busx + 80, d.busy2 + 25))
            << "not zoomed";
        ASSERT_TRUE(e.placelabel(d.busname, d.busx, d.busy1)) << "the bus is not named";
        ASSERT_TRUE(e.wire(d.busx, d.busy2)) << "no bus line: " << e.failed;
        ASSERT_TRUE(e.defbus(d.busx, 106)) << "no bus";
        for (const PlanTap &t : d.taps)
            ASSERT_TRUE(e.tap(t.name, d.busx, t.y)) << t.name << " at " << t.y << " not tapped";
        x.screenshot(s.top, "plan_bus");
        ASSERT_TRUE(e.overview()) << "no overview";
        ASSERT_TRUE(e.save()) << "the plan was not saved";
        x.screenshot(s.top, "plan");
        e.choose(XSK_OTHER, 1);
        ASSERT_TRUE(s.await("shell")) << "the main menu did not come back: " << why();

        // Each net of the circuit is one net of the plan: its pins, its
        // label's name, a bus line's member name; the others are named
        // automatically.
        std::string form = netlistform(elemvalues(des.c_str(), 901, design.c_str()));
        ASSERT_EQ(form.find("<bad"), std::string::npos) << form;
        auto nets = plan_nets(form);
        std::set<std::set<std::string>> got, want;
        for (const auto &n : nets)
            got.insert(n.first);
        for (const auto &n : kit_netpins())
            want.insert(n.second);
        EXPECT_EQ(got, want) << form;
        for (const auto &n : kit_netpins()) {
            auto it = nets.find(n.second);
            if (it == nets.end())
                continue;
            if (n.first[0] == 'n')
                EXPECT_EQ(it->second, std::set<std::string>{"@"}) << n.first;
            else if (n.first[0] == 'd')
                EXPECT_EQ(it->second.count(d.busname + "." + n.first), 1u) << form;
            else
                EXPECT_EQ(it->second.count(n.first), 1u) << form;
        }
        for (const KitPart &p : kit_parts()) {
            std::string part = std::string("part ") + p.name + " " + p.entry + "\n";
            EXPECT_NE(form.find(part), std::string::npos) << p.name;
            EXPECT_EQ(elemvalues(des.c_str(), 850, p.name),
                      (std::vector<std::string>{"1", "'" + design + "'", "0"}))
                << p.name;
        }
    }

    void start()
    {
        // The loader without arguments: the main menu.
        ld.start(pd.dir.path);
        ASSERT_GT(ld.pid, 0);
        ASSERT_TRUE(s.await("shell")) << "the main menu did not open: " << why();
        x.screenshot(s.top, "main_menu");
    }

    void packager()
    {
        // "&Packager": the packager's three questions answered in its terminal.
        s.row(SUITE_MAINROW + SH_PACKAGER);
        ASSERT_TRUE(logged("Schaltplan-Netzlisten werden auf Bauteile gepackt.")) << why() << file("kvb.log");
        ASSERT_TRUE(xs_waitfor([&] { return x.titled("Zandrok Cirquamaster") != None; }, 30));
        xs_nap(300);
        termtype(design);
        ASSERT_TRUE(logged("Design Dateiname ........: '" + design + "'")) << file("kvb.log");
        xs_nap(300);
        termtype("kitlib");
        ASSERT_TRUE(logged("Bibliothek Dateiname ....: 'kitlib'")) << file("kvb.log");
        xs_nap(300);
        termtype(design);
        ASSERT_TRUE(logged("Es wurden keine Fehler festgestellt.", 120)) << file("kvb.log");
        x.screenshot(x.titled("Zandrok Cirquamaster"), "packager");
        x.key("Return");
        ASSERT_TRUE(s.await("shell")) << "the main menu did not come back: " << why();
        EXPECT_TRUE(kit_has(des, 200, design.c_str())) << "no physical netlist";
        EXPECT_TRUE(kit_has(des, 201, design.c_str())) << "no packager information";
    }

    void layout()
    {
        // "&Layout": the layout editor. "Neues &Element": a layout of the packed
        // name in the design file, 100 x 80 mm.
        s.row(SUITE_MAINROW + SH_LAYOUT);
        ASSERT_TRUE(s.await("vog")) << "the layout editor did not open: " << why();
        x.screenshot(s.top, "layout_editor");
        s.row(SUITE_MAINROW + VOG_FILES);
        ASSERT_TRUE(ask(VOG_PULLROW + 3, VOG_PULLROW + 0)) << "no file name question";
        for (const char *a : {"board", "board", "100", "80"}) {
            x.screenshot(s.top, (std::string("new_layout_") + a).c_str());
            ASSERT_TRUE(s.reply(a)) << "no answer to " << a;
        }
        x.screenshot(s.top, "new_layout");
        // "Neue U&mrandung" inside the workspace: the corners given by
        // "&Sprung absolut" of the point menu, "&Fertig".
        s.row(SUITE_MAINROW + VOG_AREAS);
        s.row(VOG_PULLROW + 3);
        const double corners[][2] = {{5, 5}, {95, 5}, {95, 75}, {5, 75}};
        for (const auto &c : corners) {
            ASSERT_TRUE(s.workclick(3)) << "no point menu";
            ASSERT_TRUE(ask(VOG_PULLROW + 4)) << "no X coordinate question";
            ASSERT_TRUE(s.reply(num(c[0])));
            s.type(num(c[1]));
        }
        ASSERT_TRUE(s.workclick(3)) << "no point menu";
        x.screenshot(s.top, "outline_drawn");
        s.row(VOG_PULLROW + 0);
        x.screenshot(s.top, "outline");
        // "Definieren &Via": the kit's pad stack "rp1", then an empty answer.
        ASSERT_TRUE(ask(SUITE_MAINROW + VOG_PARTS, VOG_PULLROW + 8)) << "no via question";
        // The question comes again, the menu column lists the via.
        auto vias = s.column();
        s.type("rp1");
        ASSERT_TRUE(xs_waitfor([&] { return s.column() != vias; }, 30)) << "the via is not listed";
        x.screenshot(s.top, "via");
        ASSERT_TRUE(s.reply(""));
        // "Nae&chstes Bauteil" for every part of the packed netlist, each
        // dropped with a click inside the outline.
        const int nparts = static_cast<int>(packedparts().size());
        ASSERT_GT(nparts, 0);
        for (int i = 0; i < nparts; i++) {
            ASSERT_TRUE(ask(SUITE_MAINROW + VOG_PARTS, VOG_PULLROW + 3)) << "no part to place";
            s.workat(0.2 + 0.2 * (i % 4), i < 4 ? 0.45 : 0.72);
        }
        x.screenshot(s.top, "parts");
        // "&Speichern".
        vogchoose(VOG_FILES, 1);
        ASSERT_TRUE(xs_waitfor([&] { return kit_has(des, 100, design.c_str()); }, 30))
            << "the layout was not saved";
        auto refs = kit_refs(des, 100, design.c_str());
        EXPECT_NE(std::find(refs.begin(), refs.end(), "102 rp1"), refs.end())
            << "the layout does not refer to the via's pad stack";
        x.screenshot(s.top, "saved");
    }

    void placement()
    {
        // "Auto&place": the placement program with the layout. Every part
        // selected, "&Voll-Autoplace", then "&Grafikeditor" back.
        vogchoose(VOG_OTHER, 2);
        ASSERT_TRUE(s.await("sitefix")) << "the placement program did not open: " << why();
        x.screenshot(s.top, "placement_started");
        // "&Alles waehlen", "&Selektieren", confirmed.
        s.row(SUITE_MAINROW + SF_SELECT);
        s.row(SF_PULLROW + 0);
        ASSERT_TRUE(ask(SF_PULLROW + 0)) << "no confirmation asked";
        ASSERT_TRUE(s.reply("j")) << "no selection message";
        x.screenshot(s.top, "placement_selected");
        ASSERT_TRUE(ask(SUITE_MAINROW + SF_AUTO, SF_PULLROW + 0)) << "the placement did not report";
        x.screenshot(s.top, "placed");
        s.row(SUITE_MAINROW + SF_OTHER);
        s.row(SF_PULLROW + 2);
        ASSERT_TRUE(s.await("vog")) << "the layout editor did not come back: " << why();
        x.screenshot(s.top, "placed_in_editor");
        auto placed = kit_strings(des, 100, design.c_str());
        for (const auto &p : packedparts())
            EXPECT_NE(std::find(placed.begin(), placed.end(), p), placed.end()) << p << " not placed";
    }

    void routebatch()
    {
        // "Auto&router": the job written, the batch router started with the
        // layout; "&Voll-Autorouter" until its report holds still, then
        // "&Grafikeditor" back.
        vogchoose(VOG_OTHER, 3);
        ASSERT_TRUE(s.await("pathwiz")) << "the batch router did not open: " << why();
        x.screenshot(s.top, "router_started");
        auto report = s.dialog();
        s.row(SUITE_MAINROW + PW_FULL);
        ASSERT_TRUE(s.changed(report)) << "the router did not start";
        ASSERT_TRUE(still(3, 240)) << "the router did not end";
        x.screenshot(s.top, "routed");
        s.row(SUITE_MAINROW + PW_EDITOR);
        ASSERT_TRUE(s.await("vog")) << "the layout editor did not come back: " << why();
        x.screenshot(s.top, "routed_in_editor");
    }

    void drcsave()
    {
        // "&Batch DRC", then "&Speichern": the stored layout is routed
        // completely and passes the rule check of the layout model.
        auto report = s.dialog();
        vogchoose(VOG_OTHER, 6);
        ASSERT_TRUE(s.changed(report)) << "no confirmation asked";
        ASSERT_TRUE(s.reply("j")) << "no report of the rule check";
        x.screenshot(s.top, "drc");
        auto shown = s.workarea();
        x.focus(s.draw);
        x.key("space");
        ASSERT_TRUE(xs_waitfor([&] { return s.workarea() != shown; }, 30)) << "the report stays";
        report = s.dialog();
        vogchoose(VOG_FILES, 1);
        ASSERT_TRUE(s.changed(report)) << "no report of the save";
        KitCheck c = kit_check(des, design.c_str());
        EXPECT_EQ(c.opens, 0);
        EXPECT_EQ(c.shorts, 0);
        EXPECT_EQ(c.violations, 0);
    }

    void camout()
    {
        // "&CAM-Prozessor": RS-274-X with apertures made as needed, both
        // signal layers and the outline as Gerber, the Excellon drill file;
        // "Haupt&menue" to the main menu.
        vogchoose(VOG_OTHER, 4);
        ASSERT_TRUE(s.await("cam")) << "the CAM processor did not open: " << why();
        x.screenshot(s.top, "cam_started");
        s.row(SUITE_MAINROW + CAM_GERBER);
        s.row(CAM_PULLROW + 11);
        s.row(CAM_PULLROW + 2);
        // "Blenden &aendern": two round apertures for lines and fill typed
        // into the table.
        s.row(SUITE_MAINROW + CAM_GERBER);
        ASSERT_TRUE(ask(CAM_PULLROW + 1)) << "no aperture question";
        for (const char *a : {"1", "r", "0.2", "a", "10", "2", "r", "0.3", "a", "11"})
            ASSERT_TRUE(s.reply(a)) << "no question after " << a;
        s.type("");
        x.screenshot(s.top, "cam_apertures");
        const struct {
            int layer;
            const char *file;
        } plots[] = {{2, "top.gbr"}, {1, "bot.gbr"}, {0, "outline.gbr"}};
        for (const auto &p : plots) {
            SCOPED_TRACE(p.file);
            s.row(SUITE_MAINROW + CAM_GERBER);
            s.row(CAM_PULLROW + 12);
            x.screenshot(s.top, "cam_layers");
            // The setup's line "Lage n" plots signal layer n.
            int line = p.layer ? p.layer - 1 : CAM_LAYLINES + 7;
            ASSERT_TRUE(ask(CAM_PULLROW + line)) << "no file question";
            ASSERT_TRUE(s.reply(p.file)) << "no report";
            x.screenshot(s.top, p.file);
            auto shown = s.workarea();
            x.focus(s.draw);
            x.key("space");
            ASSERT_TRUE(xs_waitfor([&] { return s.workarea() != shown; }, 30)) << "the report stays";
            EXPECT_NE(file(p.file).find("M02*"), std::string::npos) << p.file << " incomplete";
        }
        s.row(SUITE_MAINROW + CAM_DRILL);
        ASSERT_TRUE(ask(CAM_PULLROW + 5)) << "no drill class question";
        ASSERT_TRUE(s.reply("-")) << "no drill file question";
        ASSERT_TRUE(s.reply("drill.xln")) << "no report";
        EXPECT_NE(file("drill.xln").find("M30"), std::string::npos) << "drill.xln incomplete";
        x.screenshot(s.top, "cam_done");
        s.row(SUITE_MAINROW + CAM_OTHER);
        s.row(CAM_PULLROW + 1);
        xs_waitfor([&] { return ld.running() != "cam"; }, 5);
        if (ld.running() == "cam") {
            x.focus(s.draw);
            x.key("j");
            x.key("Return");
        }
        ASSERT_TRUE(s.await("shell")) << "the main menu did not come back: " << why();
    }

    void camview()
    {
        // "&CAM-View": both copper layers' Gerber files and the Excellon file
        // (format 2.4 chosen first) loaded through the menus, "&Zoom
        // Uebersicht", then "Haupt&menue", confirmed.
        s.row(SUITE_MAINROW + SH_CAMVIEW);
        ASSERT_TRUE(s.await("plotsee")) << "the CAM view did not open: " << why();
        x.screenshot(s.top, "camview_started");
        const struct {
            const char *file;
            int line;
        } gerber[] = {{"top.gbr", 0}, {"bot.gbr", 1}};
        for (const auto &g : gerber) {
            SCOPED_TRACE(g.file);
            s.row(SUITE_MAINROW + PV_FILES);
            s.row(PV_PULLROW + 0);
            s.row(PV_PULLROW + g.line);
            ASSERT_TRUE(ask(PV_PULLROW + g.line)) << "no file name question";
            ASSERT_TRUE(s.reply(g.file)) << "no answer to the file name";
            ASSERT_TRUE(still(1, 60)) << "the load did not end";
        }
        s.row(SUITE_MAINROW + PV_FORMAT);
        s.row(PV_PULLROW + 2);
        s.row(PV_PULLROW + 1);
        s.row(SUITE_MAINROW + PV_FILES);
        ASSERT_TRUE(ask(PV_PULLROW + 4)) << "no drill file question";
        ASSERT_TRUE(s.reply("drill.xln")) << "no drill class question";
        ASSERT_TRUE(s.reply("")) << "no drill format question";
        s.row(PV_PULLROW + 1);
        ASSERT_TRUE(still(1, 60)) << "the load did not end";
        s.row(SUITE_MAINROW + PV_VIEW);
        s.row(PV_PULLROW + 1);
        ASSERT_TRUE(still(1, 60));
        x.screenshot(s.top, "camview_loaded");
        // The work area shows the copper: a good share of pixels besides the
        // background.
        {
            auto pix = s.workarea();
            std::map<uint32_t, long> colours;
            for (uint32_t p : pix)
                colours[p]++;
            long bg = 0;
            for (auto &kv : colours)
                bg = std::max(bg, kv.second);
            EXPECT_GT(static_cast<long>(pix.size()) - bg, static_cast<long>(pix.size()) / 200)
                << "little drawn";
        }
        s.row(SUITE_MAINROW + PV_MAIN);
        auto before = s.dialog();
        s.row(PV_PULLROW + 1);
        bool asked = s.changed(before);
        x.screenshot(s.top, "camview_end");
        ASSERT_TRUE(asked) << "no confirmation";
        s.type("j");
        ASSERT_TRUE(s.await("shell")) << "the main menu did not come back: " << why();
    }

    void ending()
    {
        // "Programm&ende", the question answered: the loader ends.
        auto before = s.dialog();
        s.row(SUITE_MAINROW + SH_END);
        xs_waitfor([&] { return x.titled("Befehl freigeben ?") != None || s.dialog() != before; }, 30);
        xs_nap(300);
        x.focus(s.draw);
        x.key("j");
        xs_nap(100);
        x.key("Return");
        ASSERT_TRUE(ld.ended(60)) << "the main menu did not end: " << why();
        EXPECT_EQ(ld.status, 0) << file("loader.log");
        EXPECT_EQ(file("loader.log").find("FEHLER"), std::string::npos) << file("loader.log");
    }
};

// One run from the loader through every program and back to its end.
TEST_F(SuiteRun, FromTheLoaderThroughPackagerAndLayoutBackToTheEnd)
{
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(schematic());
    ASSERT_NO_FATAL_FAILURE(packager());
    ASSERT_NO_FATAL_FAILURE(layout());
    ASSERT_NO_FATAL_FAILURE(placement());
    ASSERT_NO_FATAL_FAILURE(routebatch());
    ASSERT_NO_FATAL_FAILURE(drcsave());
    ASSERT_NO_FATAL_FAILURE(camout());
    ASSERT_NO_FATAL_FAILURE(camview());
    ASSERT_NO_FATAL_FAILURE(ending());
}

} // namespace
