// The suite driven as a board designer drives it: the part kit built by the
// suite's own command-line programs, then one run from the loader with no
// arguments through the main menu and the programs it starts, each seen
// only through the X server, the files it leaves and the loader's exit
// status, and driven by real clicks and keys:
//   main menu -> schematic editor (the kit's symbols drawn into the
//   library, the circuit's plan drawn and saved) -> main menu -> packager
//   (three answers in its terminal) -> main menu -> layout editor (new
//   layout, outline, via, save) -> placement program (full placement) ->
//   layout editor -> batch router, or with the other setup the interactive
//   router (full routing, save) -> layout editor (batch rule check, save)
//   -> CAM processor (Gerber, Excellon) -> main menu -> CAM view (the files
//   loaded and reported) -> main menu -> end.
// Every step waits for a state: the program running under the loader with
// its window up, a change of the dialog line, the menu column or the work
// area, the program asking for its next command again, the pointer put
// onto a point by a point input, a line of the packager's log or a
// written element. Between the steps the design file is read back as the
// suite's programs read it, and the CAM files are checked by independent
// readers. Screenshots of each program's main steps are kept as artefacts.
#include "e2e/tests/suitecheck.h"
#include "e2e/tests/suitegerber.h"
#include "e2e/tests/suitekit.h"
#include "e2e/tests/suiteplan.h"
#include "e2e/tests/suiteview.h"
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
// Interactive router: ten main menu rows, then the pull-down.
const int KB_PULLROW = 12;
enum { KB_ROUTER = 3, KB_OTHER = 9 };

struct SuiteRun : ::testing::Test {
    XvfbFixture x{24};
    ScratchProgDir pd;
    SuiteLoader ld;
    XSession s{x, ld};
    std::string design = "board";
    std::string des;   // the design file
    bool kolbrin = false;   // the setup's router is the interactive one

    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        ASSERT_GT(s.cy, 0) << "no menu font";
        kit_build(pd);
        des = pd.file(design + ".ddb");
    }
    // The screen as the failure left it.
    void TearDown() override
    {
        if (HasFailure() && x.ok())
            x.screenshot(DefaultRootWindow(x.display()), "failed");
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
    // The dialogue line of the packager's terminal, its bottom text row
    // (empty while the window is not there).
    std::vector<uint32_t> termline()
    {
        Window w = x.titled("Zandrok Cirquamaster");
        XWindowAttributes a;
        if (w == None || !XGetWindowAttributes(x.display(), w, &a) || a.height < 40)
            return {};
        return x.grab(w, 2, a.height - 20, a.width - 4, 18);
    }
    // Types an answer into the question of the packager's terminal, once
    // the question shows: its dialogue line differs from `before` (the
    // previous question with its answer) and holds still. The terminal
    // drops keys typed before its question. Leaves in `before` the line
    // with the typed answer.
    void termtype(const std::string &text, std::vector<uint32_t> &before)
    {
        ASSERT_TRUE(xs_settles([&] { return termline(); }, before, 30))
            << "no question for " << text;
        Window w = x.titled("Zandrok Cirquamaster");
        ASSERT_NE(w, (Window)None);
        auto asked = termline();
        x.focus(w);
        for (char c : text)
            x.key(std::string(1, c).c_str());
        ASSERT_TRUE(xs_settles([&] { return termline(); }, asked, 30)) << "no echo of " << text;
        before = termline();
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
        vogchooserow(main, VOG_PULLROW + line);
    }
    void vogchooserow(int main, int row)
    {
        s.row(SUITE_MAINROW + main);
        s.row(row);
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
        // The first question shows in a blank dialogue line.
        std::vector<uint32_t> line = termline();
        std::fill(line.begin(), line.end(), line.empty() ? 0 : line[0]);
        ASSERT_NO_FATAL_FAILURE(termtype(design, line));
        ASSERT_TRUE(logged("Design Dateiname ........: '" + design + "'")) << file("kvb.log");
        ASSERT_NO_FATAL_FAILURE(termtype("kitlib", line));
        ASSERT_TRUE(logged("Bibliothek Dateiname ....: 'kitlib'")) << file("kvb.log");
        ASSERT_NO_FATAL_FAILURE(termtype(design, line));
        ASSERT_TRUE(logged("Es wurden keine Fehler festgestellt.", 120)) << file("kvb.log");
        x.screenshot(x.titled("Zandrok Cirquamaster"), "packager");
        // "Weiter mit <Return>." once it shows.
        ASSERT_TRUE(xs_settles([&] { return termline(); }, line, 30)) << "no end question";
        x.key("Return");
        ASSERT_TRUE(s.await("shell")) << "the main menu did not come back: " << why();
        ASSERT_NO_FATAL_FAILURE(packedcheck());
    }

    // The packager's result read back: the physical netlist through the
    // layout model, the packager information and the plan netlist. Every
    // plan part's pins went to a physical part of the package its logical
    // entry names, a NAND's gate onto one of the four gates of the
    // library's translation, each gate used once; every plan net is one
    // physical net and no two plan nets share one; the NAND packages carry
    // their power pins.
    void packedcheck()
    {
        std::string why;
        SuitePlan plan;
        SuitePack pack;
        SuitePhys phys;
        ASSERT_TRUE(sc_readplan(des, design.c_str(), &plan, &why)) << why;
        ASSERT_TRUE(sc_readpack(des, design.c_str(), &pack, &why)) << why;
        ASSERT_TRUE(sc_readphys(des, design.c_str(), &phys, &why)) << why;
        const std::map<std::string, const char *> packages = {
            {"nand", "rll1"}, {"res", "rll2"}, {"con4", "rll3"}};
        const std::vector<std::vector<std::string>> gates = {
            {"1", "2", "3"}, {"4", "5", "6"}, {"9", "10", "8"}, {"12", "13", "11"}};
        std::set<std::pair<std::string, std::string>> used;   // physical part, first pin
        std::map<int, std::string> netof;                      // plan net -> physical net
        std::map<std::string, int> planof;
        for (const KitPart &kp : kit_parts()) {
            SCOPED_TRACE(kp.name);
            auto pl = plan.parts.find(kp.name);
            ASSERT_NE(pl, plan.parts.end()) << "not in the plan netlist";
            auto as = pack.parts.find(kp.name);
            ASSERT_NE(as, pack.parts.end()) << "no assignment";
            const SuiteAssign &a = as->second;
            EXPECT_EQ(pack.packages[a.phys], packages.at(kp.entry)) << a.phys;
            auto ph = phys.parts.find(a.phys);
            ASSERT_NE(ph, phys.parts.end()) << a.phys << " not in the physical netlist";
            if (std::string(kp.entry) == "nand") {
                std::vector<std::string> got;
                for (const char *lp : {"a", "b", "y"})
                    got.push_back(a.pins.count(lp) ? a.pins.at(lp) : "?");
                EXPECT_NE(std::find(gates.begin(), gates.end(), got), gates.end())
                    << "pins " << got[0] << " " << got[1] << " " << got[2];
                EXPECT_TRUE(used.insert({a.phys, got[0]}).second) << "gate used twice";
                EXPECT_EQ(ph->second["14"], "vcc") << a.phys;
                EXPECT_EQ(ph->second["7"], "gnd") << a.phys;
            } else {
                for (const auto &pin : kp.pins)
                    EXPECT_EQ(a.pins.count(pin.first) ? a.pins.at(pin.first) : "?", pin.first);
            }
            for (const auto &pin : kp.pins) {
                int n = pl->second.count(pin.first) ? pl->second.at(pin.first) : -1;
                ASSERT_GE(n, 0) << pin.first << " on no plan net";
                std::string pn = a.pins.count(pin.first) ? ph->second[a.pins.at(pin.first)] : "";
                ASSERT_NE(pn, "") << pin.first << " on no physical net";
                auto [it, fresh] = netof.emplace(n, pn);
                EXPECT_EQ(it->second, pn) << "plan net " << n << " split";
                auto [jt, fresh2] = planof.emplace(pn, n);
                EXPECT_EQ(jt->second, n) << "plan nets joined in " << pn;
            }
        }
        EXPECT_EQ(netof.size(), kit_netcount());
    }

    // The layout read back by the layout model: it loads, the model check
    // finds nothing, it has its outline. Whole: every library element it
    // needs is in the design file (until a part is placed, the packages of
    // the fresh netlist are only in the library).
    SuiteBoard board(const char *when, bool whole = true)
    {
        SCOPED_TRACE(when);
        SuiteBoard b = sc_board(des, design.c_str());
        EXPECT_GE(b.load, 0) << "the layout does not load";
        if (whole) {
            EXPECT_EQ(b.load, 0) << "the layout does not load whole";
        }
        EXPECT_EQ(b.model, "");
        EXPECT_TRUE(b.outline);
        EXPECT_GT(b.parts.size(), 0u) << "no netlist";
        return b;
    }
    // ... with every netlist part placed inside the outline.
    SuiteBoard placedcheck(const char *when)
    {
        SuiteBoard b = board(when);
        SCOPED_TRACE(when);
        auto placed = b.placed, parts = b.parts;
        std::sort(placed.begin(), placed.end());
        std::sort(parts.begin(), parts.end());
        EXPECT_EQ(placed, parts);
        EXPECT_EQ(b.unplaced, 0);
        EXPECT_EQ(b.outside, std::vector<std::string>{});
        return b;
    }
    // ... placed and routed: no open connection, no short.
    SuiteBoard routedcheck(const char *when)
    {
        SuiteBoard b = placedcheck(when);
        SCOPED_TRACE(when);
        EXPECT_GT(b.traces, 0);
        EXPECT_EQ(b.opens, 0);
        EXPECT_EQ(b.shorts, 0);
        return b;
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
        // "&Speichern": the layout, still without parts, in the design file.
        vogchoose(VOG_FILES, 1);
        ASSERT_TRUE(xs_waitfor([&] { return kit_has(des, 100, design.c_str()); }, 30))
            << "the layout was not saved";
        auto refs = kit_refs(des, 100, design.c_str());
        EXPECT_NE(std::find(refs.begin(), refs.end(), "102 rp1"), refs.end())
            << "the layout does not refer to the via's pad stack";
        x.screenshot(s.top, "saved");
        SuiteBoard b = board("after the layout editor's save", false);
        EXPECT_TRUE(kit_has(des, 102, "rp1")) << "the via's pad stack is not in the design file";
        EXPECT_EQ(b.placed, std::vector<std::string>{});
        EXPECT_EQ(b.parts.size(), packedparts().size());
    }

    void placement()
    {
        // "Auto&place": the placement program with the layout. Every part
        // selected, "&Voll-Autoplace" until the program asks for the next
        // command, then "&Grafikeditor" back, which saves the placement.
        vogchoose(VOG_OTHER, 2);
        ASSERT_TRUE(s.await("sitefix")) << "the placement program did not open: " << why();
        x.screenshot(s.top, "placement_started");
        // "&Alles waehlen", "&Selektieren", confirmed.
        s.row(SUITE_MAINROW + SF_SELECT);
        s.row(SF_PULLROW + 0);
        ASSERT_TRUE(ask(SF_PULLROW + 0)) << "no confirmation asked";
        ASSERT_TRUE(s.reply("j")) << "no selection message";
        x.screenshot(s.top, "placement_selected");
        s.row(SUITE_MAINROW + SF_AUTO);
        ASSERT_TRUE(s.command(SF_PULLROW + 0, 240)) << "the placement did not end";
        x.screenshot(s.top, "placed");
        s.row(SUITE_MAINROW + SF_OTHER);
        s.row(SF_PULLROW + 2);
        ASSERT_TRUE(s.await("vog")) << "the layout editor did not come back: " << why();
        x.screenshot(s.top, "placed_in_editor");
        // Not routed yet: the connections of the netlist are open.
        EXPECT_GT(placedcheck("after the placement program").opens, 0);
    }

    // "Auto&router" with the setup's router.
    void routing()
    {
        if (kolbrin)
            routeinteractive();
        else
            routebatch();
    }

    void routebatch()
    {
        // "Auto&router": the job written, the batch router started with the
        // layout; "&Voll-Autorouter" until the traces are stored and the
        // router asks for the next command, then "&Grafikeditor" back.
        vogchoose(VOG_OTHER, 3);
        ASSERT_TRUE(s.await("pathwiz")) << "the batch router did not open: " << why();
        x.screenshot(s.top, "router_started");
        int traces = sc_values(des, 150, design.c_str());
        ASSERT_TRUE(s.command(SUITE_MAINROW + PW_FULL, 240)) << "the router did not end";
        EXPECT_NE(sc_values(des, 150, design.c_str()), traces) << "no traces stored";
        x.screenshot(s.top, "routed");
        s.row(SUITE_MAINROW + PW_EDITOR);
        ASSERT_TRUE(s.await("vog")) << "the layout editor did not come back: " << why();
        x.screenshot(s.top, "routed_in_editor");
        routedcheck("after the batch router");
    }

    void routeinteractive()
    {
        // "Auto&router": the interactive router with the layout;
        // "&Voll-Autorouter" until the result is in its backup file and it
        // asks for the next command, "&Speichern", "&Grafikeditor" back.
        std::string bak = pd.file(design + ".bak");
        unlink(bak.c_str());
        vogchoose(VOG_OTHER, 3);
        ASSERT_TRUE(s.await("kolbrin")) << "the interactive router did not open: " << why();
        x.screenshot(s.top, "router_started");
        s.row(SUITE_MAINROW + KB_ROUTER);
        ASSERT_TRUE(s.command(KB_PULLROW + 0, 240)) << "the router did not end";
        EXPECT_TRUE(kit_has(bak, 100, design.c_str())) << "no backup of the routed layout";
        x.screenshot(s.top, "routed");
        auto before = s.dialog();
        vogchooserow(KB_OTHER, KB_PULLROW + 4);
        ASSERT_TRUE(s.changed(before)) << "no report of the save";
        routedcheck("after the interactive router's save");
        s.row(KB_PULLROW + 2);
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
        EXPECT_EQ(routedcheck("after the rule check and save").violations, 0);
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
            // The dialog line may change before the plot ends: the file is
            // complete once it holds the program end.
            EXPECT_TRUE(xs_waitfor([&] { return file(p.file).find("M02*") != std::string::npos; }, 60))
                << p.file << " incomplete";
            x.screenshot(s.top, p.file);
            auto shown = s.workarea();
            x.focus(s.draw);
            x.key("space");
            ASSERT_TRUE(xs_waitfor([&] { return s.workarea() != shown; }, 30)) << "the report stays";
        }
        s.row(SUITE_MAINROW + CAM_DRILL);
        ASSERT_TRUE(ask(CAM_PULLROW + 5)) << "no drill class question";
        ASSERT_TRUE(s.reply("-")) << "no drill file question";
        ASSERT_TRUE(s.reply("drill.xln")) << "no report";
        EXPECT_TRUE(xs_waitfor([&] { return file("drill.xln").find("M30") != std::string::npos; }, 60))
            << "drill.xln incomplete";
        x.screenshot(s.top, "cam_done");
        // "Haupt&menue": the main menu, or first a question to confirm.
        auto before = s.dialog();
        s.row(SUITE_MAINROW + CAM_OTHER);
        s.row(CAM_PULLROW + 1);
        ASSERT_TRUE(xs_waitfor([&] { return ld.running() != "cam" || s.dialog() != before; }, 30))
            << "the CAM processor stays: " << why();
        if (ld.running() == "cam" && s.changed(before))
            s.type("j");
        ASSERT_TRUE(s.await("shell")) << "the main menu did not come back: " << why();
    }

    void gerbercheck()
    {
        // The CAM files read by gerbv and camv-rnd, gerbv's pictures held
        // against the saved layout's copper and the nets traced through them.
        suite_gerbercheck(pd.dir.path, {"top.gbr", "bot.gbr", "outline.gbr", "drill.xln"}, des,
                          design.c_str());
    }

    void camview()
    {
        // "&CAM-View": the Gerber files of both copper layers and of the
        // outline, then the Excellon file after "Gerber 2.&4 Format" (its
        // coordinates are in 1/10000 inch), each load ending with its report
        // in the dialog line. The program takes a click from the state of
        // the pointer when it looks, so every click waits until the program
        // shows what the one before brought (a question, a menu) or has
        // drawn the end of its work.
        s.row(SUITE_MAINROW + SH_CAMVIEW);
        ASSERT_TRUE(s.await("plotsee")) << "the CAM view did not open: " << why();
        x.screenshot(s.top, "camview_started");
        const std::string noerror = "Es wurden keine Fehler festgestellt.";
        // The layer menu: the setup's four layer lines ("Lage n" signal
        // layer n, the CAM processor plotted layer 2 as the top), then the
        // fixed ones, "&Umrandung" the eighth.
        const int laylines = 4;
        const struct {
            const char *file;
            int line;
        } gerber[] = {{"top.gbr", 1}, {"bot.gbr", 0}, {"outline.gbr", laylines + 7}};
        for (const auto &g : gerber) {
            SCOPED_TRACE(g.file);
            s.row(SUITE_MAINROW + PV_FILES);
            ASSERT_TRUE(sv_columnsays(s, "Blendendatei laden")) << "no data menu";
            s.row(PV_PULLROW + 0);
            ASSERT_TRUE(sv_dialogsays(s, "Lage fuer liniengezogene") && sv_columnsays(s, "Umrandung"))
                << "no layer question";
            s.row(PV_PULLROW + g.line);
            ASSERT_TRUE(sv_dialogsays(s, "Lage fuer geblitzte") && sv_columnsays(s, "Umrandung"))
                << "no flash layer question";
            s.row(PV_PULLROW + g.line);
            ASSERT_TRUE(sv_dialogsays(s, "Gerber Datei Name ?")) << "no file name question";
            ASSERT_TRUE(s.reply(g.file)) << "no answer to the file name";
            ASSERT_TRUE(sv_dialogsays(s, noerror)) << "the load did not report";
            ASSERT_TRUE(sv_settled(s)) << "the view is not drawn";
        }
        s.row(SUITE_MAINROW + PV_FORMAT);
        ASSERT_TRUE(sv_columnsays(s, "Gerber Format")) << "no parameter menu";
        s.row(PV_PULLROW + 2);
        ASSERT_TRUE(sv_columnsays(s, "Anderes Format")) << "no format menu";
        s.row(PV_PULLROW + 1);
        ASSERT_TRUE(sv_columnsays(s, "Gerber Format")) << "the format menu stays";
        s.row(SUITE_MAINROW + PV_FILES);
        ASSERT_TRUE(sv_columnsays(s, "Blendendatei laden")) << "no data menu";
        s.row(PV_PULLROW + 4);
        ASSERT_TRUE(sv_dialogsays(s, "Bohrdaten Datei Name ?")) << "no drill file question";
        ASSERT_TRUE(s.reply("drill.xln")) << "no drill class question";
        ASSERT_TRUE(s.reply("")) << "no drill format question";
        ASSERT_TRUE(sv_dialogsays(s, "Bohrdatenformat") && sv_columnsays(s, "Excellon"))
            << "no drill format menu";
        s.row(PV_PULLROW + 1);
        ASSERT_TRUE(sv_dialogsays(s, noerror)) << "the drill load did not report";
        ASSERT_TRUE(sv_settled(s)) << "the view is not drawn";

        // "&Zoom Uebersicht": the workspace, the files' coordinates with 5 mm
        // around, fills the work area; its border lies where that view puts
        // it.
        SvBox ws;
        auto take = [&](double px, double py) { ws.take(px, py); };
        for (const char *g : {"top.gbr", "bot.gbr", "outline.gbr"})
            sv_coords(file(g), '*', sv_gerberunit(file(g)), take);
        sv_coords(file("drill.xln"), '\n', SV_DSUPERINCH / 10000, take);
        SvView view = sv_overview(x.display(), s.w, s.h, s.cx, s.cy, ws);
        s.row(SUITE_MAINROW + PV_VIEW);
        ASSERT_TRUE(sv_columnsays(s, "Zoom Uebersicht")) << "no view menu";
        s.row(PV_PULLROW + 1);
        SvMask ours;
        ASSERT_TRUE(xs_waitfor(
            [&] {
                ours = sv_workink(s, view);
                return sv_bordershown(ours, view, ws) > 0.9;
            },
            30))
            << "the workspace border is not where the overview puts it: "
            << sv_bordershown(ours, view, ws);
        ASSERT_TRUE(sv_settled(s)) << "the view is not drawn";
        ours = sv_workink(s, view);
        x.screenshot(s.top, "camview_loaded");
        sv_keepmask("camview_workarea", ours);

        // gerbv's export of the same files over the same window agrees with
        // the work area as drawn or background. The copper is a few percent
        // of the pixels, so a picture without it would agree as well: nearly
        // all that either draws the other draws too, within a pixel.
        EXPECT_TRUE(havegerbv()) << "gerbv is not installed";
        if (havegerbv()) {
            SvMask pic = sv_dataonly(ours, view, ws);
            std::vector<std::string> files;
            for (const char *g : {"top.gbr", "bot.gbr", "outline.gbr"}) {
                ultest::writefile(pd.file(std::string("gv_") + g), renamed(file(g)));
                files.push_back(pd.file(std::string("gv_") + g));
            }
            files.push_back(pd.file("drill.xln"));
            std::string cmd;
            SvMask gv = sv_gerbvmask(view, files, pd.file("gerbv.png"), &cmd);
            ASSERT_EQ(gv.w, view.w) << cmd << "\n" << file("gerbv.png.log");
            ASSERT_EQ(gv.h, view.h) << cmd;
            sv_keepmask("camview_gerbv", gv);
            // Both pictures carry the data: two blank ones would agree.
            auto inked = [](const SvMask &m) {
                return static_cast<long>(std::count(m.ink.begin(), m.ink.end(), 1));
            };
            ASSERT_GT(inked(pic), 1000) << "the CAM view shows little data";
            ASSERT_GT(inked(gv), 1000) << "gerbv's picture shows little data: " << cmd;
            EXPECT_GE(sv_agree(pic, gv), 0.97) << cmd;
            EXPECT_GE(sv_inkcovered(pic, gv), 0.95) << "drawn where gerbv does not: " << cmd;
            EXPECT_GE(sv_inkcovered(gv, pic), 0.95) << "not drawn where gerbv does: " << cmd;
            ::testing::Test::RecordProperty("camview_agree", std::to_string(sv_agree(pic, gv)));
        }

        // "&Report": the aperture table's name, then per D-code used its
        // size, shape, flashes and line strings over the three Gerber files,
        // as they count in the files; a key back to the picture.
        std::map<int, SvAperture> apertures;
        for (const char *g : {"top.gbr", "bot.gbr", "outline.gbr"})
            sv_gerbercounts(file(g), &apertures);
        auto blocks = sv_reportblocks(apertures);
        ASSERT_GE(blocks.size(), 3u);
        s.row(SUITE_MAINROW + PV_MAIN);
        ASSERT_TRUE(sv_columnsays(s, "Hauptmenue")) << "no menu";
        s.row(PV_PULLROW + 2);
        SvMask first = sv_textmask(x.display(), blocks[0]);
        ASSERT_TRUE(xs_waitfor([&] { return sv_shows(sv_workink(s, view), first); }, 30))
            << "no report";
        ASSERT_TRUE(sv_settled(s));
        x.screenshot(s.top, "camview_report");
        SvMask report = sv_workink(s, view);
        EXPECT_TRUE(sv_shows(report, sv_textmask(x.display(), {"standard"}))) << "no aperture table name";
        for (const auto &b : blocks)
            EXPECT_TRUE(sv_shows(report, sv_textmask(x.display(), b))) << "not reported: " << b[0];
        x.focus(s.draw);
        x.key("space");
        ASSERT_TRUE(xs_waitfor([&] { return sv_bordershown(sv_workink(s, view), view, ws) > 0.9; }, 30))
            << "the picture did not come back";
        ASSERT_TRUE(sv_settled(s));

        // "Haupt&menue", confirmed.
        s.row(SUITE_MAINROW + PV_MAIN);
        ASSERT_TRUE(sv_columnsays(s, "Hauptmenue")) << "no menu";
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
        ASSERT_TRUE(ask(SUITE_MAINROW + SH_END)) << "no confirmation asked";
        s.type("j");
        ASSERT_TRUE(ld.ended(60)) << "the main menu did not end: " << why();
        EXPECT_EQ(ld.status, 0) << file("loader.log");
        EXPECT_EQ(file("loader.log").find("FEHLER"), std::string::npos) << file("loader.log");
    }

    // The stages in order, each stopping the run at its first fatal failure.
    void run()
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(schematic());
        ASSERT_NO_FATAL_FAILURE(packager());
        ASSERT_NO_FATAL_FAILURE(layout());
        ASSERT_NO_FATAL_FAILURE(placement());
        ASSERT_NO_FATAL_FAILURE(routing());
        ASSERT_NO_FATAL_FAILURE(drcsave());
        ASSERT_NO_FATAL_FAILURE(camout());
        ASSERT_NO_FATAL_FAILURE(gerbercheck());
        ASSERT_NO_FATAL_FAILURE(camview());
        ASSERT_NO_FATAL_FAILURE(ending());
    }
};

// One run from the loader through every program and back to its end, the
// layout routed by the batch router.
TEST_F(SuiteRun, FromTheLoaderThroughPackagerAndLayoutBackToTheEnd)
{
    ASSERT_FALSE(HasFatalFailure());
    run();
}

// The same run with the setup's interactive router: the layout editor's
// "Auto&router" starts kolbrin, which routes the board from its menu.
TEST_F(SuiteRun, TheInteractiveRouterRoutesTheBoard)
{
    ASSERT_FALSE(HasFatalFailure());
    kolbrin = true;
    ASSERT_NO_FATAL_FAILURE(kit_interactiverouter(pd));
    run();
}

} // namespace

