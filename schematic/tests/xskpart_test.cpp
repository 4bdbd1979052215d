// The schematic editor's symbol and wire commands on a memory raster with
// queued answers: placing parts with their names and part name lists,
// rotation steps, renames and attribute values, drawing wires and the
// segment edits, each checked on the plan saved and loaded again.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "schematic/capattr.h"
#include "schematic/capcon.h"
#include "schematic/capelem.h"
#include "schematic/cappname.h"
#include "schematic/caprec.h"
#include "schematic/xsk/xskedit.h"
#include "schematic/tests/xskfix.h"

namespace {

using schematic::cap_figure_node;
using schematic::cap_nref;
using schematic::cp;
using schematic::figlist;
using schematic::pooll;

const double U = CAP_DSU01;     // database units per 0.1 mm

cap_nref *nref(cap_figure_node *n)
{
    return static_cast<cap_nref *>(pooll[n->poolidx]->data);
}

cap_figure_node *part(const char *name)
{
    return schematic::c_nreffind(name);
}

// The name of the plan's first symbol placement.
std::string firstpart()
{
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != schematic::CAP_PT_NREF)
            continue;
        int m = schematic::c_getrefmac(n->poolidx);
        if (m >= 0 && static_cast<schematic::cap_macro *>(pooll[m]->data)->elclass == 801)
            return nref(n)->name;
    }
    return "";
}

int count_if(cap_figure_node *n, int type)
{
    int k = 0;
    for (; n; n = n->next)
        k += pooll[n->poolidx]->type == type;
    return k;
}

// Any named placement of that name, labels included.
cap_figure_node *anyref(const char *name)
{
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == schematic::CAP_PT_NREF && strcmp(nref(n)->name, name) == 0)
            return n;
    return nullptr;
}

// Every wire segment, sorted: "V x a-b" or "H y a-b" (0.1 mm).
std::string wires()
{
    std::vector<std::string> v;
    char b[64];
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != schematic::CAP_PT_CON)
            continue;
        auto *c = static_cast<schematic::cap_connection *>(pooll[n->poolidx]->data);
        for (int i = 0; i < c->sn; i++) {
            snprintf(b, sizeof b, "%c %d %d-%d", c->vertical ? 'V' : 'H', c->coord,
                     c->seg[i].from, c->seg[i].to);
            v.push_back(b);
        }
    }
    std::sort(v.begin(), v.end());
    std::string s;
    for (auto &x : v)
        s += x + "\n";
    return s;
}

// The plan of the part name list of a part, "" none.
std::string listplan(const char *partname)
{
    ddb_handle fh = f_open(schematic::pfname, 0);
    char plan[CAP_MAXNAME + 1] = "";
    int r = fh >= 0 ? schematic::c_getpartplan(fh, partname, plan) : -1;
    if (fh >= 0)
        f_close(fh);
    return r == 1 ? plan : "";
}

struct XskPart : XskHeadless {
    std::string p1;
    void TearDown() override
    {
        anglockdis = 0;
        griddis = 0;
        xsk::defrotangle = 0;
        xsk::defmirrmode = 0;
        XskHeadless::TearDown();
    }
    // A plan of one part (its name in p1) at (1100, 1100), without labels, buses and
    // tags: the rest of its cell (to 1600, 1500) is free for wires.
    void oneplan()
    {
        loadoneplan();
        if (HasFatalFailure())
            return;
        p1 = firstpart();
        ASSERT_FALSE(p1.empty());
        ASSERT_TRUE(cp.xl <= 1000 * U && cp.xu >= 1600 * U && cp.yl <= 1000 * U &&
                    cp.yu >= 1500 * U);
    }
    static void menuat(double x, double y, int line)
    {
        hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 32);
        choose(line);
    }
    static void pt(int x, int y)
    {
        point(x * U, y * U);
    }
    static void ins(int x1, int y1, int x2, int y2)
    {
        cap_figure_node *n;
        ASSERT_EQ(schematic::c_insconseg(x1, y1, x2, y2, &n, nullptr, nullptr), 0);
    }
    std::string reloaded()
    {
        saveload();
        return wires();
    }
};

// ---- Placements -------------------------------------------------------------------------

TEST(XskQuarterTurns, NumbersKeepTheSignOfANegativeQuotient)
{
    const struct {
        double deg;
        int n;
    } tab[] = {{0, 0}, {44, 0}, {46, 1}, {180, 2}, {270, 3}, {350, 0}, {-90, -1}, {-44, 0}};
    for (auto &t : tab)
        EXPECT_EQ(xsk::getnangnum(t.deg * M_PI / 180), t.n) << t.deg;
}

// The rotation steps of the placement menu stay on the four quarter turns,
// also from a negative start angle.
TEST_F(XskPart, RotationStepsWrapAround)
{
    oneplan();
    int mac = schematic::c_getrefmac(part(p1.c_str())->poolidx);
    ASSERT_GE(mac, 0);
    const struct {
        const char *name;
        double start;
        std::vector<int> steps;     // 3 left, 4 right
        double want;
    } tab[] = {
        {"r1", 1.5 * M_PI, {3}, 0},
        {"r2", 0, {4}, 1.5 * M_PI},
        {"r3", -0.5 * M_PI, {4, 4}, 0.5 * M_PI},
        {"r4", -0.5 * M_PI, {3}, 0},
    };
    for (auto &t : tab) {
        for (int s : t.steps)
            menuat(1350 * U, 1300 * U, s);
        pt(1350, 1300);
        cap_figure_node *n =
            xsk::placeref(mac, 1, t.name, t.start, 0, 0, 0, 0, 0, nullptr);
        ASSERT_NE(n, nullptr) << t.name;
        EXPECT_NEAR(nref(n)->angle, t.want, 1e-6) << t.name;
    }
}

// Empty names take the symbol's pattern: the first free name of the part
// name lists, which then names this plan; the repeat places the same
// symbol with the next name.
TEST_F(XskPart, AutomaticNamesFromThePartNameLists)
{
    oneplan();
    text("");
    text("plan/gate");
    pt(1300, 1300);
    ASSERT_EQ(xsk::eplacepart(0), 0) << dialtext;
    pt(1300, 1400);
    ASSERT_EQ(xsk::enextpartlab(), 0) << dialtext;
    std::vector<std::string> names;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == schematic::CAP_PT_NREF && nref(n)->name[0] == 'u' &&
            p1 != nref(n)->name && nref(n)->name[0] != 'k')
            names.push_back(nref(n)->name);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    for (auto &s : names) {
        EXPECT_EQ(s.size(), 5u) << s;
        EXPECT_EQ(listplan(s.c_str()), "plan") << s;
    }
    reloaded();
    for (auto &s : names)
        EXPECT_NE(part(s.c_str()), nullptr) << s;
}

TEST_F(XskPart, SameNameAndNamesOfOtherPlansAsked)
{
    oneplan();
    cap_figure_node *u1 = part(p1.c_str());
    // on this plan: declined, the old part stays
    text(p1.c_str());
    text("n");
    EXPECT_EQ(xsk::eplacepart(0), 0);
    EXPECT_STREQ(dialtext, "Das alte Bauteil bleibt bestehen!");
    EXPECT_EQ(part(p1.c_str()), u1);
    EXPECT_EQ(iactn, 0);
    // recorded for another plan: asked
    std::string keep = schematic::planname;
    snprintf(schematic::planname, sizeof schematic::planname, "%s",
             "abcdefghijklmnopqrstuvwxyz");
    ASSERT_EQ(xsk::allocfreename("k1", 0), 0);
    snprintf(schematic::planname, sizeof schematic::planname, "%s", keep.c_str());
    text("k1");
    text("n");
    EXPECT_EQ(xsk::eplacepart(0), 0);
    EXPECT_EQ(iactn, 0) << "asked, before the symbol";
    EXPECT_EQ(part("k1"), nullptr);
    // confirmed: placed, and the list names this plan now
    text("k1");
    text("j");
    text("plan/gate");
    pt(1300, 1300);
    EXPECT_EQ(xsk::eplacepart(0), 0) << dialtext;
    EXPECT_NE(part("k1"), nullptr);
    EXPECT_EQ(listplan("k1"), "plan");
}

// The library steps report a failure in the dialog line, or keep quiet for
// the User Language functions, with the same results either way.
TEST_F(XskPart, LibraryStepsReportUnlessQuiet)
{
    oneplan();
    for (int quiet = 0; quiet < 2; quiet++) {
        SCOPED_TRACE(quiet);
        int fromlib = 0;
        char lib[CAP_MAXPATH + 1] = "";
        hg_clrdialog();
        EXPECT_EQ(xsk::placemacro(801, "gibtsnicht", &fromlib, lib, quiet), -1);
        EXPECT_EQ(dialtext[0] != 0, !quiet) << dialtext;
        hg_clrdialog();
        EXPECT_EQ(xsk::copypart(801, "gate", "/nonexistent/lib.ddb", quiet), -1);
        EXPECT_EQ(dialtext[0] != 0, !quiet) << dialtext;
        hg_clrdialog();
        char name[CAP_MAXNAME + 1];
        EXPECT_EQ(xsk::findfreename(name, "k?", quiet), 0);
        EXPECT_STREQ(dialtext, "");
        EXPECT_EQ(name[0], 'k');
    }
}

// A label named like a part sorts after it; placing a part of that name
// again replaces the part and leaves the label.
TEST_F(XskPart, SameNameAsALabelReplacesThePartOnly)
{
    oneplan();
    cap_figure_node *u1 = part(p1.c_str());
    int fromlib = 0;
    char lib[CAP_MAXPATH + 1] = "";
    int mac = xsk::placemacro(803, "standard", &fromlib, lib, 0);
    ASSERT_GE(mac, 0);
    pt(1400, 1300);
    cap_figure_node *lab = xsk::placeref(mac, 1, p1.c_str(), 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(lab, nullptr);
    text(p1.c_str());
    text("j");
    text("plan/gate");
    pt(1300, 1300);
    EXPECT_EQ(xsk::eplacepart(0), 0) << dialtext;
    cap_figure_node *u2 = part(p1.c_str());
    ASSERT_NE(u2, nullptr);
    EXPECT_NE(u2, u1);
    int labels = 0, parts = 0;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == schematic::CAP_PT_NREF && nref(n)->name == p1) {
            int m = schematic::c_getrefmac(n->poolidx);
            (static_cast<schematic::cap_macro *>(pooll[m]->data)->elclass == 803 ? labels : parts)++;
        }
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(parts, 1);
}

// A value set through the menu of the symbol's attributes; a rename keeps
// the values and drops the name text position; a rename to its own name
// changes nothing.
TEST_F(XskPart, RenameKeepsValuesAndDropsTheNameTextPosition)
{
    oneplan();
    text("g1");
    text("plan/gate");
    pt(1300, 1300);
    ASSERT_EQ(xsk::eplacepart(0), 0) << dialtext;
    p1 = "g1";
    double x = nref(part(p1.c_str()))->x + 50 * U, y = nref(part(p1.c_str()))->y + 20 * U;
    point(x, y);
    choose(0);                      // "$type", the only attribute
    text("74HC00");
    ASSERT_EQ(xsk::eassvalue(), 0) << dialtext;
    const char *v = nullptr;
    ASSERT_EQ(schematic::c_findsymattr(part(p1.c_str())->poolidx, "$type", &v), 0);
    EXPECT_STREQ(v, "74HC00");
    int tr = schematic::ci_newtrans(1, 2, 0, 1, 0, 0);
    schematic::ci_linkmod(part(p1.c_str())->poolidx, tr);
    cap_figure_node *u1 = part(p1.c_str());
    point(x, y);
    text(p1.c_str());
    EXPECT_EQ(xsk::easspart(), 0);
    EXPECT_EQ(part(p1.c_str()), u1);
    point(x, y);
    text("q7");
    ASSERT_EQ(xsk::easspart(), 0) << dialtext;
    EXPECT_EQ(part(p1.c_str()), nullptr);
    cap_figure_node *q7 = part("q7");
    ASSERT_NE(q7, nullptr);
    EXPECT_EQ(listplan("q7"), "plan");
    int trans = 0;
    for (int i = pooll[q7->poolidx]->ref; i >= 0 && pooll[i]->type != schematic::CAP_PT_MACRO;
         i = pooll[i]->next)
        trans += pooll[i]->type == schematic::CAP_PT_TRANS;
    EXPECT_EQ(trans, 0);
    reloaded();
    ASSERT_NE(part("q7"), nullptr);
    ASSERT_EQ(schematic::c_findsymattr(part("q7")->poolidx, "$type", &v), 0);
    EXPECT_STREQ(v, "74HC00");
}

// Moving the name text keeps the values and stores the text's offset from
// the placement; moving the part keeps the values and drops that offset.
TEST_F(XskPart, NameTextMovedThenPartMoved)
{
    oneplan();
    text("g1");
    text("plan/gate");
    pt(1300, 1300);
    ASSERT_EQ(xsk::eplacepart(0), 0) << dialtext;
    double x = 1350 * U, y = 1320 * U;
    point(x, y);
    choose(0);
    text("7400");
    ASSERT_EQ(xsk::eassvalue(), 0) << dialtext;
    auto mods = [](cap_figure_node *n, int type) {
        std::vector<int> v;
        for (int i = pooll[n->poolidx]->ref;
             i >= 0 && pooll[i]->type != schematic::CAP_PT_MACRO; i = pooll[i]->next)
            if (pooll[i]->type == type)
                v.push_back(i);
        return v;
    };
    int texts = count_if(figlist, schematic::CAP_PT_TEXT);
    point(x, y);
    pt(1320, 1380);
    ASSERT_EQ(xsk::emovepname(), 0) << dialtext;
    cap_figure_node *g = part("g1");
    ASSERT_NE(g, nullptr);
    auto tr = mods(g, schematic::CAP_PT_TRANS);
    ASSERT_EQ(tr.size(), 1u);
    EXPECT_EQ(pooll[g->poolidx]->ref, tr[0]) << "the transform first";
    int mac = schematic::c_getrefmac(g->poolidx);
    auto *m = static_cast<schematic::cap_macro *>(pooll[mac]->data);
    auto *t = static_cast<schematic::cap_transform *>(pooll[tr[0]]->data);
    EXPECT_NEAR(t->x - m->mnx, 20 * U, 1);
    EXPECT_NEAR(t->y - m->mny, 80 * U, 1);
    EXPECT_EQ(mods(g, schematic::CAP_PT_ATTRVAL).size(), 1u);
    EXPECT_EQ(count_if(figlist, schematic::CAP_PT_TEXT), texts) << "no text left behind";
    point(x, y);
    pt(1300, 1200);
    ASSERT_EQ(xsk::emovepart(), 0) << dialtext;
    g = part("g1");
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(nref(g)->y, 1200 * U, 1);
    EXPECT_TRUE(mods(g, schematic::CAP_PT_TRANS).empty());
    reloaded();
    const char *v = nullptr;
    ASSERT_EQ(schematic::c_findsymattr(part("g1")->poolidx, "$type", &v), 0);
    EXPECT_STREQ(v, "7400");
}

// A module port keeps its "?" and its element; another label takes the
// element of its new net name, else "standard".
TEST_F(XskPart, LabelRenames)
{
    oneplan();
    int fromlib = 0;
    char lib[CAP_MAXPATH + 1] = "";
    auto label = [&](const char *elem, const char *name, int x, int y) {
        int mac = xsk::placemacro(803, elem, &fromlib, lib, 0);
        EXPECT_GE(mac, 0);
        pt(x, y);
        return xsk::placeref(mac, 1, name, 0, 0, 0, 0, 0, 0, nullptr);
    };
    auto macname = [](const char *name) {
        int m = schematic::c_getrefmac(anyref(name)->poolidx);
        return std::string(static_cast<schematic::cap_macro *>(pooll[m]->data)->name);
    };
    ASSERT_NE(label("port", "?A", 1300, 1300), nullptr);
    ASSERT_NE(label("port", "sig", 1400, 1300), nullptr);
    pt(1300, 1300);
    text("B");
    ASSERT_EQ(xsk::easspart(), 0) << dialtext;
    ASSERT_NE(anyref("?b"), nullptr);
    EXPECT_EQ(anyref("?A"), nullptr);
    EXPECT_EQ(macname("?b"), "port");
    pt(1400, 1300);
    text("clk");
    ASSERT_EQ(xsk::easspart(), 0) << dialtext;
    ASSERT_NE(anyref("clk"), nullptr);
    EXPECT_EQ(macname("clk"), "standard");
    EXPECT_EQ(listplan("clk"), "") << "labels have no part name list";
    reloaded();
    ASSERT_NE(anyref("?b"), nullptr);
    EXPECT_EQ(macname("clk"), "standard");
}

TEST_F(XskPart, DefaultAngleAndLibraryAnswers)
{
    oneplan();
    choose(6);                      // 90 degrees mirrored
    ASSERT_EQ(xsk::edefangle(), 0);
    EXPECT_NEAR(xsk::defrotangle, M_PI / 2, 1e-12);
    EXPECT_EQ(xsk::defmirrmode, 1);
    choose(0);                      // "Keine &Aenderung"
    ASSERT_EQ(xsk::edefangle(), 0);
    EXPECT_EQ(xsk::defmirrmode, 1);
    // the library: a name gets ".ddb", "-" switches it off, a file that
    // does not open is refused, an empty answer changes nothing
    text("plan");
    ASSERT_EQ(xsk::elibrary(), 0) << dialtext;
    EXPECT_STREQ(xsk::libfname, "plan.ddb");
    text("nosuch");
    EXPECT_EQ(xsk::elibrary(), -1);
    EXPECT_STREQ(xsk::libfname, "plan.ddb");
    text("");
    EXPECT_EQ(xsk::elibrary(), 0);
    EXPECT_STREQ(xsk::libfname, "plan.ddb");
    text("-");
    EXPECT_EQ(xsk::elibrary(), 0);
    EXPECT_STREQ(xsk::libfname, "");
    EXPECT_STREQ(dialtext, "Es wird keine Bibliothek benutzt.");
    // without a library a symbol missing in the project is not found
    text("z1");
    text("nolib");
    EXPECT_EQ(xsk::eplacepart(0), -1);
    EXPECT_EQ(part("z1"), nullptr);
}

// A wire on the output pin follows the moved gate with a corner; with the
// signal routing off it stays; undo brings the gate and the wire back.
TEST_F(XskPart, MovedSymbolTakesItsWiresAlong)
{
    oneplan();
    text("g1");
    text("plan/gate");
    pt(1300, 1300);
    ASSERT_EQ(xsk::eplacepart(0), 0) << dialtext;
    ins(1400, 1320, 1500, 1320);    // from pin "3"
    ASSERT_EQ(xsk::genpostproc(), 0);
    std::string before = wires();
    xsk::defsigruten = 1;
    pt(1350, 1320);
    pt(1300, 1350);
    ASSERT_EQ(xsk::emovepart(), 0) << dialtext;
    EXPECT_NEAR(nref(part("g1"))->y, 1350 * U, 1);
    std::string w = wires();
    EXPECT_EQ(w, "H 1370 1400-1500\nV 1500 1320-1370\n");
    EXPECT_EQ(xsk::eundostep(), 0);
    EXPECT_EQ(wires(), before);
    EXPECT_NEAR(nref(part("g1"))->y, 1300 * U, 1);
    EXPECT_EQ(xsk::eredostep(), 0);
    EXPECT_EQ(reloaded(), w);
    // "Sig&nalrouting aus": the wires stay where they are
    pt(1350, 1370);
    menuat(1350 * U, 1370 * U, 8);
    pt(1300, 1200);
    ASSERT_EQ(xsk::emovepart(), 0) << dialtext;
    EXPECT_EQ(xsk::defsigruten, 0);
    EXPECT_EQ(wires(), w);
    xsk::defsigruten = 1;
}

// Inside a symbol: the pin marker is placed under the name asked, an empty
// name is refused, and the name pattern is replaced.
TEST_F(XskPart, PinsAndNamePatternInASymbol)
{
    oneplan();
    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 801, "gate", 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(xsk::genpostproc(), 0);
    xsk::eoverview();
    text("");
    EXPECT_EQ(xsk::eplacepart(0), -1);
    EXPECT_EQ(anyref("9"), nullptr);
    text("9");
    point(cp.nx + 50 * U, cp.ny + 20 * U);
    ASSERT_EQ(xsk::eplacepart(0), 0) << dialtext;
    cap_figure_node *pin = anyref("9");
    ASSERT_NE(pin, nullptr);
    int m = schematic::c_getrefmac(pin->poolidx);
    EXPECT_STREQ(static_cast<schematic::cap_macro *>(pooll[m]->data)->name, "pin");
    text("ic??");
    ASSERT_EQ(xsk::enamepattern(), 0) << dialtext;
    int pats = 0;
    for (cap_figure_node *n = figlist; n; n = n->next)
        pats += pooll[n->poolidx]->type == schematic::CAP_PT_NPAT;
    EXPECT_EQ(pats, 1);
    ASSERT_NE(schematic::c_npatfirst(), nullptr);
    EXPECT_STREQ(static_cast<char *>(pooll[schematic::c_npatfirst()->poolidx]->data), "ic??");
}

// A wire of another net on the corner's leg: the jog moves toward the pin
// one grid step; without an x input grid a horizontal wire gets no jog
// search and stays open.
TEST_F(XskPart, ReRouteJogsAroundAnotherNet)
{
    const struct {
        double grid;
        const char *want;
    } tab[] = {
        {10 * CAP_DSU01, "H 1320 1490-1500\nH 1370 1400-1490\nV 1490 1320-1370\n"
                         "V 1500 1340-1400\n"},
        {0.01, "V 1500 1340-1400\n"},
    };
    for (auto &t : tab) {
        oneplan();
        text("g1");
        text("plan/gate");
        pt(1300, 1300);
        ASSERT_EQ(xsk::eplacepart(0), 0) << dialtext;
        ins(1400, 1320, 1500, 1320);
        ins(1500, 1340, 1500, 1400);
        ASSERT_EQ(xsk::genpostproc(), 0);
        xsk::defsigruten = 1;
        double keep = xsk::gridxinp;
        xsk::gridxinp = t.grid;
        pt(1350, 1320);
        pt(1300, 1350);
        EXPECT_EQ(xsk::emovepart(), 0) << dialtext;
        xsk::gridxinp = keep;
        EXPECT_EQ(wires(), t.want) << t.grid;
        EXPECT_EQ(reloaded(), t.want);
    }
}

// More than 12 attribute names: no menu (-1); "$" is never listed; the
// names are sorted.
TEST_F(XskPart, AttributeNamesOfTheMenu)
{
    oneplan();
    for (int count : {12, 13}) {
        char nm[16];
        snprintf(nm, sizeof nm, "big%d", count);
        int mac = schematic::getmacidx(801, nm);
        ASSERT_GE(mac, 0);
        auto add = [&](const char *s) {
            int t = schematic::ci_newtext(s, 0, 0, 0, 1, 0, 0, 0, schematic::fcattrdef(s));
            pooll[t]->next = pooll[mac]->next;
            pooll[mac]->next = t;
        };
        add("$");
        for (int i = 0; i < count; i++) {
            snprintf(nm, sizeof nm, "$a%02d", (i * 7) % count);
            add(nm);
        }
        add("$a00");
        int r = xsk::fillmenuattrt(mac);
        if (count == 13) {
            EXPECT_EQ(r, -1);
            continue;
        }
        ASSERT_EQ(r, 12);
        for (int i = 0; i < 12; i++) {
            snprintf(nm, sizeof nm, "$a%02d", i);
            EXPECT_STREQ(xsk::menuattrnames[i], nm);
        }
    }
}

// ---- Wires ------------------------------------------------------------------------------

TEST_F(XskPart, DiagonalClickWithTheLockOffStartsTheNextSegment)
{
    oneplan();
    anglockdis = 1;
    pt(1300, 1200);
    pt(1350, 1250);                 // diagonal: no segment
    pt(1350, 1300);
    menuat(1350 * U, 1300 * U, 0);  // "&Fertig"
    ASSERT_EQ(xsk::enewcon(), 0) << dialtext;
    std::string w = wires();
    EXPECT_NE(w.find("V 1350 1250-1300\n"), std::string::npos) << w;
    EXPECT_EQ(w.find("1300-1350"), std::string::npos) << w;
    EXPECT_EQ(reloaded(), w);
    // with the lock on the diagonal click goes onto the longer axis
    anglockdis = 0;
    pt(1400, 1200);
    pt(1480, 1220);
    menuat(1480 * U, 1220 * U, 0);
    ASSERT_EQ(xsk::enewcon(), 0);
    EXPECT_NE(wires().find("H 1200 1400-1480\n"), std::string::npos) << wires();
}

TEST_F(XskPart, NoWiresWithoutTheJunctionMarker)
{
    ASSERT_GE(schematic::c_newelem("e.ddb", 800, "p", 100 * XSK_DSUPERMM, 80 * XSK_DSUPERMM),
              0);
    ASSERT_EQ(xsk::genpostproc(), 0);
    EXPECT_EQ(xsk::enewcon(), -1);
    EXPECT_STREQ(dialtext, "Der Verbindungspunkt-Marker ist nicht definiert!");
}

// The end at a T is not followed: a connecting segment runs from the T to
// the moved segment; the plain continuation at the other end is followed.
TEST_F(XskPart, SegmentMoveDoesNotFollowATEnd)
{
    oneplan();
    ins(1300, 1400, 1500, 1400);
    ins(1400, 1300, 1400, 1400);    // ends on the middle of the line: a T
    ins(1350, 1300, 1400, 1300);    // continuation
    ASSERT_EQ(xsk::genpostproc(), 0);
    pt(1400, 1350);
    pt(1450, 1350);
    ASSERT_EQ(xsk::emoveseg(), 0) << dialtext;
    std::string w = wires();
    EXPECT_EQ(w.find("V 1400"), std::string::npos) << w;
    EXPECT_NE(w.find("V 1450 1300-1400\n"), std::string::npos) << w;
    EXPECT_NE(w.find("H 1300 1350-1450\n"), std::string::npos) << w;
    EXPECT_NE(w.find("H 1400 1300-1450\n"), std::string::npos) << w;
    EXPECT_EQ(xsk::eundostep(), 0);
    EXPECT_NE(wires().find("V 1400 1300-1400\n"), std::string::npos);
    EXPECT_EQ(xsk::eredostep(), 0);
    EXPECT_EQ(reloaded(), w);
}

// Picked near its left end, the bend goes toward that end.
TEST_F(XskPart, BendBuiltTowardTheNearerEnd)
{
    oneplan();
    ins(1300, 1450, 1500, 1450);
    ASSERT_EQ(xsk::genpostproc(), 0);
    pt(1320, 1450);
    pt(1400, 1480);
    ASSERT_EQ(xsk::ecutseg(), 0) << dialtext;
    std::string w = wires();
    EXPECT_EQ(w,
              "H 1450 1400-1500\nH 1480 1300-1400\nV 1300 1450-1480\nV 1400 1450-1480\n");
    EXPECT_EQ(reloaded(), w);
}

TEST_F(XskPart, PathDeleteStopsAtABranch)
{
    oneplan();
    ins(1300, 1200, 1350, 1200);
    ins(1350, 1200, 1350, 1280);
    ins(1350, 1250, 1400, 1250);    // the branch
    ins(1420, 1300, 1480, 1300);    // apart
    ASSERT_EQ(xsk::genpostproc(), 0);
    pt(1320, 1200);
    ASSERT_EQ(xsk::edelpath(), 0) << dialtext;
    std::string w = wires();
    EXPECT_EQ(w, "H 1250 1350-1400\nH 1300 1420-1480\nV 1350 1250-1280\n");
    EXPECT_EQ(reloaded(), w);
}

// The cluster goes with all its lines; an unconnected wire stays.
TEST_F(XskPart, NetDeleteTakesTheConnectedClusterOnly)
{
    oneplan();
    ins(1300, 1200, 1400, 1200);
    ins(1400, 1200, 1400, 1300);
    ins(1400, 1300, 1450, 1300);
    ins(1300, 1400, 1500, 1400);    // another net
    ASSERT_EQ(xsk::genpostproc(), 0);
    pt(1350, 1200);
    ASSERT_EQ(xsk::edelnet(), 0) << dialtext;
    std::string w = wires();
    EXPECT_EQ(w.find("1200"), std::string::npos) << w;
    EXPECT_EQ(w.find("V 1400"), std::string::npos) << w;
    EXPECT_NE(w.find("H 1400 1300-1500\n"), std::string::npos) << w;
    EXPECT_EQ(reloaded(), w);
    // the segment delete takes just the one picked
    pt(1350, 1400);
    ASSERT_EQ(xsk::edelseg(), 0);
    EXPECT_EQ(wires().find("H 1400"), std::string::npos) << wires();
}

} // namespace
