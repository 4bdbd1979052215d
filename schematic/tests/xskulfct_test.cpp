// The schematic editor's own User Language functions, run in the editor on
// its own X server.
//
// Corpus (uledit/): each program is compiled by wuc as the start-up
// program of a real run on a generated project file "plan.ddb" (the plan
// "plan", the sub-block "sub", the plan "bare" without a junction marker,
// the library elements). It writes its results into "out.txt" and stores
// what it built as "out" (and "outsub"). The test appends the difference
// between each stored plan and the plan it came from, item by item in 0.1
// mm ("+" new, "-" gone; a new part with the plan its part name list names),
// and the whole must equal the program's ".out".
//
// The setup names the default library "lib" (the file "lib.ddb": the
// generator's elements, the symbol "libsym" and the label "vcc", which the
// project file lacks) and the logical library "logl".
//
// Key programs pick items with real clicks in the work area and change
// them; Ctrl-Z takes the program's changes back.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "schematic/capcon.h"
#include "schematic/capelem.h"
#include "schematic/cappname.h"
#include "schematic/tests/xskxfix.h"
#include "schematic/xsk/xskview.h"
#include "layout/geometry/polycalc.h"
#include "testsupport/plangen/plangen.h"
#include "testsupport/progtest.h"

namespace {

using namespace schematic;
using schematic::figlist;
using schematic::pooll;

const std::string corpusdir = std::string(KVB_TEST_SOURCE_DIR) + "/uledit";

long u01(double v)
{
    return lround(v / CAP_DSU01);
}

std::string macname(int idx)
{
    int m = c_getrefmac(idx);
    return m >= 0 ? static_cast<cap_macro *>(pooll[m]->data)->name : "?";
}

// One item of the figure list in words, lengths in 0.1 mm.
std::string describe(const cap_figure_node *n)
{
    const cap_pool_entry *e = pooll[n->poolidx];
    char b[200];
    std::string s;
    switch (e->type) {
    case CAP_PT_NREF:
    case CAP_PT_UREF: {
        const cap_uref *u = static_cast<cap_uref *>(e->data);
        snprintf(b, sizeof b, "%s %s %s %ld %ld a=%.3f m=%d",
                 e->type == CAP_PT_NREF ? "part" : "uref",
                 e->type == CAP_PT_NREF ? static_cast<cap_nref *>(e->data)->name : "-",
                 macname(n->poolidx).c_str(), u01(u->x), u01(u->y), u->angle,
                 e->type == CAP_PT_NREF ? static_cast<cap_nref *>(e->data)->mirror : u->mirror);
        s = b;
        for (int i = e->ref; ci_validslot(i) && pooll[i]->type != CAP_PT_MACRO; i = pooll[i]->next)
            if (pooll[i]->type == CAP_PT_ATTRVAL && ci_validslot(pooll[i]->ref) &&
                pooll[pooll[i]->ref]->type == CAP_PT_ATTRDEF)
                s += std::string(" ") + static_cast<char *>(pooll[pooll[i]->ref]->data) + "=" +
                     static_cast<char *>(pooll[i]->data);
        break;
    }
    case CAP_PT_TEXT: {
        const cap_text *t = static_cast<cap_text *>(e->data);
        snprintf(b, sizeof b, "text '%s' %ld %ld a=%.3f h=%ld m=%d mode=%d", t->str, u01(t->x),
                 u01(t->y), t->angle, u01(t->size * 96), t->mirror, t->mode);
        s = b;
        break;
    }
    case CAP_PT_POLY: {
        const cap_polygon *p = static_cast<cap_polygon *>(e->data);
        snprintf(b, sizeof b, "poly %d", p->ptype);
        s = b;
        for (int i = 0; i < p->pn; i++) {
            snprintf(b, sizeof b, " %ld,%ld%s", u01(p->pts[i].x), u01(p->pts[i].y),
                     p->pts[i].kind ? (p->pts[i].kind == 1 ? "c" : "w") : "");
            s += b;
        }
        break;
    }
    case CAP_PT_CON: {
        const cap_connection *c = static_cast<cap_connection *>(e->data);
        snprintf(b, sizeof b, "wire %s %d", c->vertical ? "x" : "y", c->coord);
        s = b;
        for (int i = 0; i < c->sn; i++) {
            snprintf(b, sizeof b, " %d-%d%s", c->seg[i].from, c->seg[i].to,
                     c->seg[i].busflag ? "b" : "");
            s += b;
        }
        for (int i = e->ref; ci_validslot(i); i = pooll[i]->next) {
            const cap_bustap *t = static_cast<cap_bustap *>(pooll[i]->data);
            snprintf(b, sizeof b, " tap %s %s %d s%d a=%.3f m=%d", t->name,
                     macname(i).c_str(), t->pos, t->segidx, t->angle, t->mirror);
            s += b;
        }
        break;
    }
    default:
        snprintf(b, sizeof b, "type %d", e->type);
        s = b;
    }
    return s;
}

// The items of element (file, class 800, name), sorted; "<none>" when it
// does not load.
std::vector<std::string> planitems(const char *file, const char *name)
{
    c_initcap();
    std::vector<std::string> v;
    if (c_loadelem(file, DDB_CL_PLAN, name, 0, 0, 0, 0, 0) < 0)
        return {"<none>"};
    for (cap_figure_node *n = figlist; n; n = n->next)
        v.push_back(describe(n));
    std::sort(v.begin(), v.end());
    c_initcap();
    return v;
}

// The plan a part name list of file names for the part.
std::string listplan(const char *file, const std::string &part)
{
    ddb_handle fh = f_open(file, 0);
    if (fh < 0)
        return "?";
    char plan[CAP_MAXNAME + 1] = "";
    int r = c_getpartplan(fh, part.c_str(), plan);
    f_close(fh);
    return r == 1 ? plan : "-";
}

// "- item" for what went, "+ item" for what came; a new part with the plan
// of its part name list.
std::string plandiff(const char *orig, const char *origname, const char *file, const char *name)
{
    std::vector<std::string> a = planitems(orig, origname), b = planitems(file, name), gone, came;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(came));
    std::string s;
    for (const auto &g : gone)
        s += "- " + g + "\n";
    for (const auto &c : came) {
        s += "+ " + c;
        if (c.compare(0, 5, "part ") == 0)
            s += " list=" + listplan(file, c.substr(5, c.find(' ', 5) - 5));
        s += "\n";
    }
    return s;
}

// The setup element naming the default symbol and logical libraries.
void writesetup(const std::string &path)
{
    ddb_handle f = f_open(path.c_str(), 1);
    ASSERT_GE(f, 0);
    ASSERT_EQ(f_storestart(f, 401, "xsksetup", 1), 0);
    ASSERT_EQ(f_storeint(f, 7), 0);
    ASSERT_EQ(f_storestr(f, "lib", 200), 0);
    ASSERT_EQ(f_storeint(f, 13), 0);
    ASSERT_EQ(f_storestr(f, "logl", 200), 0);
    ASSERT_EQ(f_storeint(f, 0), 0);
    ASSERT_EQ(f_end(f), 0);
    ASSERT_EQ(f_close(f), 0);
}

// Stores the element (class, name) of file again under newname.
void copyelem(const char *file, int cls, const char *name, const char *newname)
{
    c_initcap();
    ASSERT_GE(c_loadelem(file, cls, name, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(c_saveelem(file, newname, 0, 0, 0), 0);
    c_initcap();
}

struct XskUlFix {
    XskProcess xp{24};
    XProgRun &r = xp.run;
    char here[4096] = {};

    void setup()
    {
        ASSERT_TRUE(xp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(xp.pd.dir.path.c_str()), 0);
        xp.pd.frame(0);
        writesetup(xp.pd.file("kprefs.dat"));
        pg_params p;
        pg_defaults(&p);
        p.symbols = 4;
        p.tags = 0;
        ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
        p.name = "sub";
        p.subblock = 1;
        ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
        c_initcap();
        ASSERT_GE(c_newelem("plan.ddb", DDB_CL_PLAN, "bare", 4000, 3000), 0);
        ASSERT_EQ(pg_writelib("lib.ddb"), 0);
        copyelem("lib.ddb", DDB_CL_SYMBOL, "gate", "libsym");
        copyelem("lib.ddb", DDB_CL_LABEL, "standard", "vcc");
        ultest::writefile("orig.ddb", ultest::readfile("plan.ddb"));
    }
    void teardown() { EXPECT_EQ(chdir(here), 0); }

    void mainmenu()
    {
        r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    }
    // "Programm&ende" without unsaved changes.
    void end()
    {
        mainmenu();
        r.once([] { schematic::unsavedplan = 0; });
        r.menurow(XSKX_MAINROW + 10);
        r.step([] { return menusubmcode == 10; });
        r.menurow(XSKX_PULLROW + 0);
    }
};

struct XskUlCorpus : ::testing::TestWithParam<std::string>, XskUlFix {
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }
};

TEST_P(XskUlCorpus, ProgramWritesItsExpectedResults)
{
    xp.pd.compile("xsk_st", ultest::readfile(corpusdir + "/" + GetParam() + ".ul"));
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    std::string out = ultest::readfile("out.txt");
    out += "--- out\n" + plandiff("orig.ddb", "plan", "plan.ddb", "out");
    if (planitems("plan.ddb", "outsub") != std::vector<std::string>{"<none>"})
        out += "--- outsub\n" + plandiff("orig.ddb", "sub", "plan.ddb", "outsub");
    EXPECT_EQ(out, ultest::readfile(corpusdir + "/" + GetParam() + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Corpus, XskUlCorpus, ::testing::ValuesIn(ultest::corpusnames(corpusdir)),
                         [](const auto &info) { return info.param; });

// Ctrl and a key, pressed and released as a hand does.
void ctrlkey(XvfbFixture &x, const char *keysym)
{
    Display *d = x.display();
    KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    KeyCode k = XKeysymToKeycode(d, XStringToKeysym(keysym));
    XTestFakeKeyEvent(d, ctrl, True, 0);
    XTestFakeKeyEvent(d, k, True, 0);
    XTestFakeKeyEvent(d, k, False, 0);
    XTestFakeKeyEvent(d, ctrl, False, 0);
    XSync(d, False);
}

std::string curitems()
{
    std::vector<std::string> v;
    for (cap_figure_node *n = figlist; n; n = n->next)
        v.push_back(describe(n));
    std::sort(v.begin(), v.end());
    std::string s;
    for (const auto &i : v)
        s += i + "\n";
    return s;
}

struct XskUlKeys : ::testing::Test, XskUlFix {
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }

    // Key `key`, then a click at the world point (database units) that at()
    // gives; waits until the program's file has `lines` lines.
    void pickat(const char *key, std::function<std::pair<double, double>()> at,
                const std::string &file, size_t lines)
    {
        r.once([this] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
        r.pause(2);
        r.key(key);
        r.pause(10);
        r.once([this, at] {
            auto p = at();
            xp.moveto(p.first, p.second);
        });
        r.pause(2);
        r.once([this] { xp.x.press(1); });
        r.pause(2);
        r.once([this] { xp.x.release(1); });
        r.step([file, lines] {
            std::string t = access(file.c_str(), 0) == 0 ? ultest::readfile(file) : "";
            return (size_t)std::count(t.begin(), t.end(), '\n') == lines;
        });
        r.pause(5);
    }
};

// A text and a part picked by real clicks and changed through copies: the
// index follows the copy, a size change refuses a part and a zero height,
// a deleted part leaves the index empty; Ctrl-Z gives the old elements
// back.
TEST_F(XskUlKeys, PickedElementsChangedAndTakenBack)
{
    xp.pd.compile("xsk_st", R"(// Start-up: the plan and a text in a free corner of the first cell.
main()
{
    kvb_loadelem("plan.ddb", "plan", 800);
    xsk_storetext("T", 0.104, 0.128, 0.0, 0.004, 0, 0);
}
)");
    xp.pd.compile("xsk_t", R"(// Key t: the text picked and changed.
main()
{
    index C_FIGURE f;
    int fh, m;
    fh = fopen("t.txt", 1);
    fprintf(fh, "pick %d\n", xsk_pickelem(f, 5));
    fprintf(fh, "size0 %d\n", xsk_elemsizechg(f, 0.0));
    fprintf(fh, "pos %d\n", xsk_elemposchg(f, 0.106, 0.129));
    fprintf(fh, "pos again %d\n", xsk_elemposchg(f, 0.107, 0.13));
    fprintf(fh, "angle %d\n", xsk_elemangchg(f, 1.5707963267948966));
    m = 2;
    fprintf(fh, "mirror2 %d\n", xsk_elemmirrchg(f, m));
    fprintf(fh, "mirror %d\n", xsk_elemmirrchg(f, 1));
    fprintf(fh, "size %d\n", xsk_elemsizechg(f, 0.005));
    fprintf(fh, "group %d\n", xsk_elemgrpchg(f, 1));
    fclose(fh);
}
)");
    xp.pd.compile("xsk_p", R"(// Key p: a part picked, moved and deleted.
main()
{
    index C_FIGURE f;
    int fh;
    fh = fopen("p.txt", 1);
    fprintf(fh, "pick %d\n", xsk_pickelem(f, 3));
    fprintf(fh, "size %d\n", xsk_elemsizechg(f, 0.004));
    fprintf(fh, "angle %d\n", xsk_elemangchg(f, 3.141592653589793));
    fprintf(fh, "delete %d\n", xsk_delelem(f));
    fprintf(fh, "delete again %d\n", xsk_delelem(f));
    fprintf(fh, "pick nothing %d\n", xsk_pickelem(f, 6));
    fclose(fh);
}
)");
    auto before = std::make_shared<std::string>();
    auto part = std::make_shared<std::pair<double, double>>();
    auto partname = std::make_shared<std::string>();
    mainmenu();
    r.once([before, part, partname] {
        ASSERT_EQ(schematic::planclass, 800);
        *before = curitems();
        // A gate: its box lies right of and above its origin.
        for (cap_figure_node *n = figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == CAP_PT_NREF && macname(n->poolidx) == "gate") {
                auto *p = static_cast<cap_nref *>(pooll[n->poolidx]->data);
                *part = {p->x + 50 * CAP_DSU01, p->y + 20 * CAP_DSU01};
                *partname = p->name;
                break;
            }
        ASSERT_FALSE(partname->empty());
    });
    r.pause(20);
    pickat("t", [] { return std::make_pair(1045 * CAP_DSU01, 1290 * CAP_DSU01); }, "t.txt", 9);
    r.once([this] {
        EXPECT_EQ(ultest::readfile("t.txt"),
                  "pick 0\nsize0 -1\npos 0\npos again 0\nangle 0\nmirror2 -1\nmirror 0\n"
                  "size 0\ngroup 0\n");
        std::string s = curitems();
        EXPECT_NE(s.find("text 'T' 1070 1300 a=1.571 h=50 m=1 mode=0"), std::string::npos) << s;
        EXPECT_EQ(s.find("text 'T' 1040"), std::string::npos) << s;
        int grp = 0;
        for (cap_figure_node *n = figlist; n; n = n->next)
            grp += (n->flags & CAP_FL_GROUP) != 0;
        EXPECT_EQ(grp, 1);
        EXPECT_FALSE(xp.x.screenshot(grs.topwinid, "xsk_ulfct_changed").empty());
    });
    r.once([this] { ctrlkey(xp.x, "z"); });
    r.step([before] { return curitems() == *before; });
    pickat("p", [part] { return *part; }, "p.txt", 6);
    r.once([partname] {
        EXPECT_EQ(ultest::readfile("p.txt"),
                  "pick 0\nsize -2\nangle 0\ndelete 0\ndelete again -1\npick nothing -1\n");
        cap_figure_node *n = nullptr;
        EXPECT_EQ(c_nrefsearch(partname->c_str(), &n), 0) << "deleted";
    });
    r.once([this] { ctrlkey(xp.x, "z"); });
    r.step([before] { return curitems() == *before; });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
}

// A wire segment picked by a real click: its group mark set and cleared,
// its cluster made a bus, the segment deleted.
TEST_F(XskUlKeys, PickedSegmentGroupBusAndDeletion)
{
    xp.pd.compile("xsk_st", R"(// Start-up: the plan.
main()
{
    kvb_loadelem("plan.ddb", "plan", 800);
}
)");
    xp.pd.compile("xsk_w", R"(// Key w: a segment picked, marked, made a bus and deleted.
main()
{
    index C_CONSEG s;
    int fh;
    fh = fopen("w.txt", 1);
    fprintf(fh, "pick %d\n", xsk_pickconseg(s));
    fprintf(fh, "group %d\n", xsk_conseggrpchg(s, 1));
    fprintf(fh, "ungroup %d\n", xsk_conseggrpchg(s, 0));
    fprintf(fh, "bus %d\n", xsk_defsegbus(s));
    fprintf(fh, "delete %d\n", xsk_delconseg(s));
    fclose(fh);
}
)");
    auto mid = std::make_shared<std::pair<int, int>>();
    auto buses = std::make_shared<int>(0);
    auto count = [] {
        int n = 0;
        for (cap_figure_node *f = figlist; f; f = f->next)
            if (pooll[f->poolidx]->type == CAP_PT_CON) {
                auto *c = static_cast<cap_connection *>(pooll[f->poolidx]->data);
                for (int i = 0; i < c->sn; i++)
                    n += c->seg[i].busflag;
            }
        return n;
    };
    mainmenu();
    r.once([mid, buses, count] {
        ASSERT_EQ(schematic::planclass, 800);
        *buses = count();
        // The longest horizontal segment that is no bus.
        int best = 0;
        for (cap_figure_node *f = figlist; f; f = f->next) {
            if (pooll[f->poolidx]->type != CAP_PT_CON)
                continue;
            auto *c = static_cast<cap_connection *>(pooll[f->poolidx]->data);
            for (int i = 0; i < c->sn && !c->vertical; i++)
                if (!c->seg[i].busflag && c->seg[i].to - c->seg[i].from > best) {
                    best = c->seg[i].to - c->seg[i].from;
                    *mid = {(c->seg[i].from + c->seg[i].to) / 2, c->coord};
                }
        }
        ASSERT_GT(best, 50);
    });
    r.pause(20);
    pickat("w", [mid] { return std::make_pair(mid->first * CAP_DSU01, mid->second * CAP_DSU01); },
           "w.txt", 5);
    r.once([mid, buses, count] {
        EXPECT_EQ(ultest::readfile("w.txt"),
                  "pick 0\ngroup 0\nungroup 0\nbus 0\ndelete 0\n");
        cap_figure_node *n;
        int seg;
        EXPECT_EQ(c_searchconseg(mid->first, mid->second, &n, &seg), 0) << "deleted";
        EXPECT_GT(count(), *buses) << "the cluster a bus";
        for (cap_figure_node *f = figlist; f; f = f->next)
            EXPECT_FALSE(f->flags & CAP_FL_GROUP);
    });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
}

// A key program pressed while "Neue &Verbindung" waits for its first point:
// every function that would change the element or the point list refuses,
// the library names still answer, and the plan stays as it was.
TEST_F(XskUlKeys, KeyProgramDuringAWireInputChangesNothing)
{
    xp.pd.compile("xsk_st", R"(// Start-up: the plan and a point in the list.
main()
{
    kvb_loadelem("plan.ddb", "plan", 800);
    xsk_clearpoints();
    xsk_storepoint(0.23, 0.11, 0);
}
)");
    xp.pd.compile("xsk_r", R"(// Key r: changes while a wire input waits.
main()
{
    int fh;
    string n;
    fh = fopen("r.txt", 1);
    xsk_clearpoints();
    fprintf(fh, "storepoint %d\n", xsk_storepoint(0.24, 0.11, 0));
    fprintf(fh, "storepoly %d\n", xsk_storepoly(0));
    fprintf(fh, "storecon %d\n", xsk_storecon());
    fprintf(fh, "storetext %d\n", xsk_storetext("R", 0.23, 0.12, 0.0, 0.004, 0, 0));
    n = "";
    fprintf(fh, "storepart %d\n", xsk_storepart(n, "gate", 0.23, 0.13, 0.0, 0));
    fprintf(fh, "storelabel %d\n", xsk_storelabel("r", 0, 0.23, 0.14, 0.0, 0));
    fprintf(fh, "setpartattrib %d\n", xsk_setpartattrib("u1", "$type", "r"));
    fprintf(fh, "deflibname %s\n", xsk_deflibname());
    fclose(fh);
}
)");
    auto before = std::make_shared<std::string>();
    mainmenu();
    r.once([before] { *before = curitems(); });
    r.menurow(XSKX_MAINROW + 4);
    r.step([] { return menusubmcode == 4; });
    r.menurow(XSKX_PULLROW + 0);
    r.step([] { return xsk::menufctactive > 0; });
    r.pause(5);
    r.once([this] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.key("r");
    r.step([] { return access("r.txt", 0) == 0; });
    r.pause(5);
    r.key("Escape");
    r.step([] { return xsk::menufctactive == 0 && menumainmcode == XSK_MAINMENU; });
    r.once([before] {
        EXPECT_EQ(ultest::readfile("r.txt"),
                  "storepoint -1\nstorepoly -1\nstorecon -1\nstoretext -1\nstorepart -1\n"
                  "storelabel -1\nsetpartattrib -1\ndeflibname lib\n");
        EXPECT_EQ(curitems(), *before);
        EXPECT_EQ(p_polyn, 1) << "the point list kept";
    });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
}

// Deleting the wire that leaves a bus tap's contact takes the tap off its
// bus; the other taps stay.
TEST_F(XskUlKeys, DeletedTapWireRemovesTheTap)
{
    xp.pd.compile("xsk_st", R"(// Start-up: the plan.
main()
{
    kvb_loadelem("plan.ddb", "plan", 800);
}
)");
    xp.pd.compile("xsk_d", R"(// Key d: the picked segment deleted.
main()
{
    index C_CONSEG s;
    int fh;
    fh = fopen("d.txt", 1);
    fprintf(fh, "pick %d\n", xsk_pickconseg(s));
    fprintf(fh, "delete %d\n", xsk_delconseg(s));
    fclose(fh);
}
)");
    // The taps of the buses as "name@pos", and the middle of the wire that
    // leaves the first tap's contact.
    auto taps = [] {
        std::vector<std::string> v;
        for (cap_figure_node *f = figlist; f; f = f->next)
            if (pooll[f->poolidx]->type == CAP_PT_CON)
                for (int i = pooll[f->poolidx]->ref; ci_validslot(i); i = pooll[i]->next) {
                    auto *t = static_cast<cap_bustap *>(pooll[i]->data);
                    v.push_back(std::string(t->name) + "@" + std::to_string(t->pos));
                }
        std::sort(v.begin(), v.end());
        return v;
    };
    auto before = std::make_shared<std::vector<std::string>>();
    auto gone = std::make_shared<std::string>();
    auto mid = std::make_shared<std::pair<int, int>>();
    mainmenu();
    r.once([=] {
        *before = taps();
        // A vertical wire on a tap's position that ends next to the bus.
        for (cap_figure_node *f = figlist; f && gone->empty(); f = f->next) {
            if (pooll[f->poolidx]->type != CAP_PT_CON)
                continue;
            auto *bus = static_cast<cap_connection *>(pooll[f->poolidx]->data);
            for (int i = pooll[f->poolidx]->ref; ci_validslot(i) && gone->empty();
                 i = pooll[i]->next) {
                auto *t = static_cast<cap_bustap *>(pooll[i]->data);
                cap_figure_node *v = ci_findcone(1, t->pos);
                if (!v)
                    continue;
                auto *c = static_cast<cap_connection *>(pooll[v->poolidx]->data);
                for (int k = 0; k < c->sn; k++)
                    if (abs(c->seg[k].to - bus->coord) <= PG_STUB ||
                        abs(c->seg[k].from - bus->coord) <= PG_STUB) {
                        *gone = std::string(t->name) + "@" + std::to_string(t->pos);
                        *mid = {t->pos, (c->seg[k].from + c->seg[k].to) / 2};
                        break;
                    }
            }
        }
        ASSERT_FALSE(gone->empty());
    });
    r.pause(20);
    pickat("d", [mid] { return std::make_pair(mid->first * CAP_DSU01, mid->second * CAP_DSU01); },
           "d.txt", 2);
    r.once([=] {
        EXPECT_EQ(ultest::readfile("d.txt"), "pick 0\ndelete 0\n");
        std::vector<std::string> want = *before;
        want.erase(std::find(want.begin(), want.end(), *gone));
        EXPECT_EQ(taps(), want);
    });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
}

// A wire drawn by the program and picked by a click becomes a bus in the
// same run: the connectivity of new wires is brought up to date first.
TEST_F(XskUlKeys, NewWireMadeABusInTheSameProgram)
{
    xp.pd.compile("xsk_st", R"(// Start-up: the plan.
main()
{
    kvb_loadelem("plan.ddb", "plan", 800);
}
)");
    xp.pd.compile("xsk_b", R"(// Key b: a new wire picked and made a bus.
main()
{
    index C_CONSEG s;
    int fh;
    fh = fopen("b.txt", 1);
    xsk_clearpoints();
    xsk_storepoint(0.106, 0.131, 0);
    xsk_storepoint(0.115, 0.131, 0);
    fprintf(fh, "wire %d\n", xsk_storecon());
    fprintf(fh, "pick %d\n", xsk_pickconseg(s));
    fprintf(fh, "bus %d\n", xsk_defsegbus(s));
    fclose(fh);
}
)");
    mainmenu();
    r.once([] { EXPECT_EQ(ci_findcone(0, 1310), nullptr); });
    r.pause(20);
    pickat("b", [] { return std::make_pair(1105 * CAP_DSU01, 1310 * CAP_DSU01); }, "b.txt", 3);
    r.once([] {
        EXPECT_EQ(ultest::readfile("b.txt"), "wire 0\npick 0\nbus 0\n");
        cap_figure_node *n = ci_findcone(0, 1310);
        ASSERT_NE(n, nullptr);
        auto *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
        ASSERT_EQ(c->sn, 1);
        EXPECT_EQ(c->seg[0].from, 1060);
        EXPECT_EQ(c->seg[0].to, 1150);
        EXPECT_EQ(c->seg[0].busflag, 1);
    });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
}

// A graphic line picked and moved by its first point (angle and mirror are
// not for it); a picked wire line joins the group with every segment and
// cannot be moved or deleted as an element.
TEST_F(XskUlKeys, PolygonMovedAndWireLineGrouped)
{
    xp.pd.compile("xsk_st", R"(// Start-up: the plan and a graphic line.
main()
{
    kvb_loadelem("plan.ddb", "plan", 800);
    xsk_clearpoints();
    xsk_storepoint(0.104, 0.134, 0);
    xsk_storepoint(0.114, 0.134, 0);
    xsk_storepoly(0);
}
)");
    xp.pd.compile("xsk_g", R"(// Key g: the graphic line picked and moved.
main()
{
    index C_FIGURE f;
    int fh;
    fh = fopen("g.txt", 1);
    fprintf(fh, "pick %d\n", xsk_pickelem(f, 1));
    fprintf(fh, "angle %d\n", xsk_elemangchg(f, 1.0));
    fprintf(fh, "mirror %d\n", xsk_elemmirrchg(f, 1));
    fprintf(fh, "pos %d\n", xsk_elemposchg(f, 0.12, 0.135));
    fclose(fh);
}
)");
    xp.pd.compile("xsk_c", R"(// Key c: a wire line picked and put into the group.
main()
{
    index C_FIGURE f;
    int fh;
    fh = fopen("c.txt", 1);
    fprintf(fh, "pick %d\n", xsk_pickelem(f, 2));
    fprintf(fh, "group %d\n", xsk_elemgrpchg(f, 1));
    fprintf(fh, "pos %d\n", xsk_elemposchg(f, 0.12, 0.135));
    fprintf(fh, "delete %d\n", xsk_delelem(f));
    fclose(fh);
}
)");
    auto mid = std::make_shared<std::pair<int, int>>();
    mainmenu();
    r.once([mid] {
        // A horizontal line of more than one segment.
        for (cap_figure_node *f = figlist; f; f = f->next) {
            if (pooll[f->poolidx]->type != CAP_PT_CON)
                continue;
            auto *c = static_cast<cap_connection *>(pooll[f->poolidx]->data);
            if (!c->vertical && c->sn > 1 && !c->seg[0].busflag) {
                *mid = {(c->seg[0].from + c->seg[0].to) / 2, c->coord};
                break;
            }
        }
        ASSERT_NE(mid->second, 0);
    });
    r.pause(20);
    pickat("g", [] { return std::make_pair(1090 * CAP_DSU01, 1340 * CAP_DSU01); }, "g.txt", 4);
    r.once([] {
        EXPECT_EQ(ultest::readfile("g.txt"), "pick 0\nangle -2\nmirror -2\npos 0\n");
        std::string s = curitems();
        EXPECT_NE(s.find("poly 0 1200,1350 1300,1350\n"), std::string::npos) << s;
        EXPECT_EQ(s.find("poly 0 1040,1340"), std::string::npos) << s;
    });
    pickat("c", [mid] { return std::make_pair(mid->first * CAP_DSU01, mid->second * CAP_DSU01); },
           "c.txt", 4);
    r.once([mid] {
        EXPECT_EQ(ultest::readfile("c.txt"), "pick 0\ngroup 0\npos -2\ndelete -1\n");
        cap_figure_node *n = ci_findcone(0, mid->second);
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(n->flags & CAP_FL_GROUP);
        auto *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
        for (int i = 0; i < c->sn; i++)
            EXPECT_TRUE(c->seg[i].attrib & CAP_SEG_GROUP) << i;
    });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
}

} // namespace
