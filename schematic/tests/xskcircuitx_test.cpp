// A circuit drawn in the schematic editor as a user draws it: the editor on
// its own X server in side-menu mode, a new plan in a new design file, the
// generator's library chosen by its typed name, gate and connector symbols
// placed with automatic names, the junction marker chosen, wires clicked
// between their pins (with a T that makes a junction), labels and a module
// port naming nets, a bus defined and tapped with a numbered series, the
// tags of a tag symbol assigned by picks, attribute values typed in; saved,
// loaded again through the file menu, a symbol moved with and without its
// wires and the moves taken back. What is stored is checked against an
// independent reference: the pins' nets of the plan netlist against a
// union-find over the wires that the test itself clicked and the names it
// placed, the part name lists against the values typed and the tags picked,
// the element's items against the expected dump.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <unistd.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "schematic/caprec.h"
#include "schematic/tests/xskcircuit.h"
#include "schematic/tests/xskxfix.h"
#include "schematic/xsk/xskedit.h"
#include "schematic/xsk/xskview.h"
#include "testsupport/plangen/plangen.h"

namespace {

using schematic::cap_figure_node;
using schematic::pooll;

const double U = CAP_DSU01;     // database units per 0.1 mm

struct Pt {
    int x, y;                   // 0.1 mm
    bool operator<(const Pt &o) const { return x != o.x ? x < o.x : y < o.y; }
    bool operator==(const Pt &o) const { return x == o.x && y == o.y; }
};

// ---- The circuit ------------------------------------------------------------------------

// Pin offsets of the generator's library symbols (testsupport/plangen).
const std::map<std::string, std::vector<std::pair<std::string, Pt>>> LIBPINS = {
    {"gate", {{"1", {0, 0}}, {"2", {0, 40}}, {"3", {100, 20}}}},
    {"conn", {{"1", {0, 0}}, {"2", {0, 40}}, {"3", {0, 80}}, {"4", {0, 120}}}},
};

struct PartSpec {
    const char *name;           // the name the symbol's pattern gives
    const char *symbol;
    Pt at;
    const char *type;           // value of "$type", null: none asked
};

const PartSpec PARTS[] = {
    {"u1000", "gate", {400, 1000}, "74HC00"},
    {"u1001", "gate", {1000, 1000}, "74HC02"},
    {"x1000", "conn", {1600, 900}, nullptr},
    {"x1001", "conn", {2100, 900}, nullptr},
};

// The tag symbol (no name pattern of its own: the default one) and the
// destinations its tags are given by picks.
const PartSpec TAGPART = {"n1000", "vtag", {400, 1300}, nullptr};

// Wire paths as clicked, corner by corner, on the input grid of 2 mm. The
// second ends on the middle of the first one's first segment: a T.
const std::vector<std::vector<Pt>> PATHS = {
    {{500, 1020}, {700, 1020}, {700, 1000}, {1000, 1000}},
    {{1000, 1040}, {600, 1040}, {600, 1020}},
    {{1100, 1020}, {1300, 1020}, {1300, 980}, {1600, 980}},
    {{400, 1000}, {300, 1000}, {300, 800}, {1600, 800}, {1600, 900}},
};

// The bus "data", its taps d0..d3 (the marker of the library's tap lies
// PG_STUB to the right of a vertical bus), and a wire from each tap to a
// pin of the second connector.
const std::vector<Pt> BUS = {{1900, 800}, {1900, 1200}};
const int TAPY[4] = {900, 940, 980, 1020};
const std::vector<std::vector<Pt>> TAPWIRES = {
    {{1900 + PG_STUB, 900}, {2100, 900}},
    {{1900 + PG_STUB, 940}, {2100, 940}},
    {{1900 + PG_STUB, 980}, {2100, 980}},
    {{1900 + PG_STUB, 1020}, {2100, 1020}},
};

// Labels and the module port. Two sit at the ends of stubs that leave
// wires in a T, away from the wires that a moved gate re-routes: a label
// names a net only where a wire ends in it.
const std::vector<std::vector<Pt>> STUBS = {
    {{640, 1020}, {640, 1080}},
    {{1440, 980}, {1440, 920}},
};
struct LabelSpec {
    const char *net;
    Pt at;
    int port;
};
const LabelSpec LABELS[] = {
    {"clk", {300, 800}, 0},
    {"rst", {1440, 920}, 0},
    {"io", {640, 1080}, 1},
    {"data", {1900, 1200}, 0},
};

// Every wire of the plan.
std::vector<std::vector<Pt>> allwires()
{
    std::vector<std::vector<Pt>> w = PATHS;
    w.insert(w.end(), STUBS.begin(), STUBS.end());
    w.push_back(BUS);
    w.insert(w.end(), TAPWIRES.begin(), TAPWIRES.end());
    return w;
}

// What names nets: the labels (a port by "?" and its net name) and the bus
// taps' markers (bus name, full stop, tap name: a member of the bus).
struct Named {
    std::string name;
    Pt at;
    bool member;
};
std::vector<Named> namedpoints()
{
    std::vector<Named> v;
    for (const LabelSpec &l : LABELS)
        v.push_back({std::string(l.port ? "?" : "") + l.net, l.at, false});
    for (int i = 0; i < 4; i++)
        v.push_back({"data.d" + std::to_string(i), {1900 + PG_STUB, TAPY[i]}, true});
    return v;
}

// ---- Independent reference: union-find over the drawn geometry ---------------------------

struct Uf {
    std::vector<int> p;
    int add()
    {
        p.push_back((int)p.size());
        return (int)p.size() - 1;
    }
    int find(int x) { return p[x] == x ? x : p[x] = find(p[x]); }
    void join(int a, int b) { p[find(a)] = find(b); }
};

struct Seg {
    Pt a, b;
    bool holds(Pt q) const
    {
        return std::min(a.x, b.x) <= q.x && q.x <= std::max(a.x, b.x) &&
               std::min(a.y, b.y) <= q.y && q.y <= std::max(a.y, b.y) &&
               (a.x == b.x ? q.x == a.x : q.y == a.y);
    }
};

// The electrical nets that the drawn geometry makes: the pins of each
// class of a union-find over the wires of paths (segments join where an end
// of one lies on the other -- a corner, a continuation or a T; crossings do
// not join -- and a pin or a named point joins the segments that end on
// it), each with the names of the named points in it, and "@" (an
// automatic name) where no label names it: a bus member is no name of the
// plan's own.
std::map<std::set<std::string>, std::set<std::string>>
drawnnets(const std::vector<std::vector<Pt>> &paths, const std::map<std::string, Pt> &pins,
          const std::vector<Named> &named)
{
    std::vector<Seg> segs;
    for (auto &p : paths)
        for (size_t i = 1; i < p.size(); i++)
            segs.push_back({p[i - 1], p[i]});
    Uf uf;
    for (size_t i = 0; i < segs.size(); i++)
        uf.add();
    for (size_t i = 0; i < segs.size(); i++)
        for (size_t j = 0; j < segs.size(); j++)
            if (i != j && (segs[j].holds(segs[i].a) || segs[j].holds(segs[i].b)))
                uf.join((int)i, (int)j);
    auto point = [&](Pt q) {
        int id = uf.add();
        for (size_t i = 0; i < segs.size(); i++)
            if (segs[i].a == q || segs[i].b == q)
                uf.join(id, (int)i);
        return id;
    };
    std::map<std::string, int> pinid;
    for (auto &pin : pins)
        pinid[pin.first] = point(pin.second);
    std::map<int, std::set<std::string>> names;
    std::set<int> labelled;
    for (auto &n : named) {
        int c = uf.find(point(n.at));
        names[c].insert(n.name);
        if (!n.member)
            labelled.insert(c);
    }
    std::map<int, std::set<std::string>> classes;
    for (auto &p : pinid)
        classes[uf.find(p.second)].insert(p.first);
    std::map<std::set<std::string>, std::set<std::string>> out;
    for (auto &c : classes) {
        out[c.second] = names[c.first];
        if (!labelled.count(c.first))
            out[c.second].insert("@");
    }
    return out;
}

// Every pin of the placed parts at its place.
std::map<std::string, Pt> pinplaces()
{
    std::map<std::string, Pt> pins;
    for (const PartSpec &p : PARTS) {
        Pt o = p.at;
        for (auto &lp : LIBPINS.at(p.symbol))
            pins[std::string(p.name) + "." + lp.first] = {o.x + lp.second.x, o.y + lp.second.y};
    }
    return pins;
}

// ---- What the design file holds -----------------------------------------------------------

// The values of element (class, name) of file in stream order, strings
// quoted (xskcircuit.h).
std::vector<std::string> values(const char *file, int cls, const char *name)
{
    return elemvalues(file, cls, name);
}

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (auto &x : v)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

// A plan netlist read back: net numbers by name, pins' numbers by
// "part.pin", symbols by part. ok is false when the records do not parse.
struct Netlist {
    bool ok = false;
    std::map<std::string, int> nets;
    std::map<std::string, int> pins;
    std::map<std::string, std::string> symbols;
    std::set<std::string> virtuals;     // virtual tag symbols
};

Netlist readnetlist(const char *file, const char *plan)
{
    Netlist n;
    std::vector<std::string> v = values(file, 901, plan);
    size_t i = 0;
    auto num = [&](int *out) {
        if (i >= v.size() || v[i][0] == '\'')
            return false;
        *out = atoi(v[i++].c_str());
        return true;
    };
    auto str = [&](std::string *out) {
        if (i >= v.size() || v[i][0] != '\'')
            return false;
        *out = v[i].substr(1, v[i].size() - 2);
        i++;
        return true;
    };
    int code, x, y;
    std::string s, t;
    if (!num(&code) || code != 3)
        return n;
    while (num(&code) && code != 0) {
        if (code == 1) {
            if (!str(&s) || !num(&x) || !num(&y) || n.nets.count(s))
                return n;
            n.nets[s] = x;
        } else if (code == 2) {
            int pins;
            if (!str(&s) || !str(&t) || !num(&pins))
                return n;
            n.symbols[s] = t;
            while (num(&x) && x == 3)
                if (!str(&t) || !str(&t))
                    return n;
            for (int k = 0; k < pins; k++) {
                if (!str(&t) || !num(&x) || !num(&y))
                    return n;
                n.pins[s + "." + t] = x;
            }
        } else if (code == 4 || code == 5) {
            if (!str(&s) || (code == 4 && !num(&x)))
                return n;
            if (code == 5)
                n.virtuals.insert(s);
        } else {
            return n;
        }
    }
    n.ok = code == 0 && i == v.size();
    return n;
}

// The electrical nets of a netlist as the pins on each number, with the
// names given to it (automatic names, whose numbering follows the order of
// the edits, as "@").
std::map<std::set<std::string>, std::set<std::string>> nets(const Netlist &n)
{
    std::map<int, std::set<std::string>> pins, names;
    for (auto &p : n.pins)
        pins[p.second].insert(p.first);
    for (auto &e : n.nets)
        names[e.second].insert(e.first[0] == '@' ? "@" : e.first);
    std::map<std::set<std::string>, std::set<std::string>> out;
    for (auto &p : pins)
        out[p.second] = names[p.first];
    return out;
}

// The items of the loaded element (xskcircuit.h).
std::string items()
{
    return circuititems();
}

// The wire lines of an item dump.
std::string wiresof(const std::string &items)
{
    std::string out;
    size_t p = 0;
    while (p < items.size()) {
        size_t e = items.find('\n', p);
        std::string line = items.substr(p, e - p);
        if (line[0] == 'H' || line[0] == 'V')
            out += line + "\n";
        p = e + 1;
    }
    return out;
}

std::string readgolden(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return "<none>";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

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

cap_figure_node *partnode(const char *name)
{
    cap_figure_node *n = nullptr;
    return schematic::c_nrefsearch(name, &n) == 1 ? n : nullptr;
}

bool anyref(const char *name)
{
    for (cap_figure_node *n = schematic::figlist; n; n = n->next)
        if (n->poolidx >= 0 && pooll[n->poolidx]->type == schematic::CAP_PT_NREF &&
            strcmp(static_cast<schematic::cap_nref *>(pooll[n->poolidx]->data)->name, name) == 0)
            return true;
    return false;
}

// The line at x (vertical) or y: whether a segment is a bus, and its taps.
bool busline(int vertical, int coord, int *taps)
{
    *taps = 0;
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        if (n->poolidx < 0 || pooll[n->poolidx]->type != schematic::CAP_PT_CON)
            continue;
        auto *c = static_cast<const schematic::cap_connection *>(pooll[n->poolidx]->data);
        if (c->vertical != vertical || c->coord != coord)
            continue;
        for (int t = pooll[n->poolidx]->ref; t >= 0 && pooll[t]->type == schematic::CAP_PT_BUSTAP;
             t = pooll[t]->next)
            ++*taps;
        for (int i = 0; i < c->sn; i++)
            if (c->seg[i].busflag)
                return true;
    }
    return false;
}

int symbolcount()
{
    int k = 0;
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        if (n->poolidx < 0 || pooll[n->poolidx]->type != schematic::CAP_PT_NREF)
            continue;
        int m = schematic::c_getrefmac(n->poolidx);
        k += m >= 0 && static_cast<schematic::cap_macro *>(pooll[m]->data)->elclass == 801;
    }
    return k;
}

// A line of the plan with a segment end at q.
bool segendat(Pt q)
{
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        if (n->poolidx < 0 || pooll[n->poolidx]->type != schematic::CAP_PT_CON)
            continue;
        auto *c = static_cast<const schematic::cap_connection *>(pooll[n->poolidx]->data);
        int across = c->vertical ? q.x : q.y, along = c->vertical ? q.y : q.x;
        if (c->coord != across)
            continue;
        for (int i = 0; i < c->sn; i++)
            if (c->seg[i].from == along || c->seg[i].to == along)
                return true;
    }
    return false;
}

// ---- The test ---------------------------------------------------------------------------

struct XskCircuit : ::testing::Test {
    XskProcess xp{24};
    XProgRun &r = xp.run;
    char here[4096] = {};

    void SetUp() override
    {
        ASSERT_TRUE(xp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(xp.pd.dir.path.c_str()), 0);
        xp.pd.frame(0);
        ASSERT_EQ(pg_writelib("lib.ddb"), 0);
        schematic::c_initcap();
        r.limit = 30000;
    }
    void TearDown() override
    {
        if (HasFailure())
            printf("state: dialog '%s', menu %d/%d, function %d\n", dialtext, menumainmcode,
                   menusubmcode, menufctentnum);
        if (HasFailure())
            printf("%s mouse %.1f %.1f element %.1f %.1f %.1f %.1f view %.1f %.1f %.1f %.1f\n",
                   items().c_str(), hg_mswsx / U, hg_mswsy / U, schematic::cp.xl / U,
                   schematic::cp.yl / U, schematic::cp.xu / U, schematic::cp.yu / U, hg_wlx / U,
                   hg_wly / U, hg_wux / U, hg_wuy / U);
        anglockdis = 0;
        EXPECT_EQ(chdir(here), 0);
    }

    // ---- Steps ----

    void mainmenu()
    {
        r.step([] {
            return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0 &&
                   xsk::menufctactive == 0 && menufctentnum == -1;
        });
    }
    // Line `line` of pull-down n, chosen in the menu column.
    void choose(int n, int line)
    {
        mainmenu();
        r.menurow(XSKX_MAINROW + n);
        r.step([n] { return xsk::selsubmenu == n && menusubmcode == n; });
        r.menurow(XSKX_PULLROW + line);
    }
    // A popup line once popup `menu` is shown.
    void popup(int menu, int line)
    {
        r.step([menu] { return menusubmcode == menu; });
        r.menurow(XSKX_PULLROW + line);
    }
    // The answer typed once the dialog line begins with the prompt.
    void answer(const std::string &prompt, const std::string &text)
    {
        r.step([prompt] { return strncmp(dialtext, prompt.c_str(), prompt.size()) == 0; });
        r.once([this] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
        for (char c : text) {
            std::string k(1, c);
            if (c == '(')
                k = "parenleft";
            else if (c == ')')
                k = "parenright";
            else if (c == '-')
                k = "minus";
            r.once([this, k] { xp.x.key(k.c_str()); });
        }
        r.key("Return");
    }
    // A click of button `button` at q (0.1 mm): the pointer moved there
    // until the editor's input has it there (an input that starts puts the
    // pointer where the last one ended), then pressed and released.
    void click(Pt q, int button = 1)
    {
        clickat([q] { return q; }, button);
    }
    // The same at the point that `at` gives when the step comes.
    void clickat(std::function<Pt()> at, int button = 1)
    {
        r.step([this, at] {
            Pt q = at();
            double wx = q.x * U, wy = q.y * U;
            if (fabs(hg_mswsx - wx) * wxconv < 1.5 && fabs(hg_mswsy - wy) * wyconv < 1.5)
                return true;
            xp.moveto(wx, wy);
            return false;
        });
        r.once([this, button] { xp.x.press(button); });
        r.pause(1);
        r.once([this, button] { xp.x.release(button); });
    }
    void shot(const char *name)
    {
        r.once([this, name] {
            XSync(gr_dispid, False);
            EXPECT_FALSE(xp.x.screenshot(grs.topwinid, name).empty());
        });
    }

    // "Neues &Symbol" with an automatic name: the symbol typed, the click
    // at the place.
    void placepart(const PartSpec &p)
    {
        auto before = std::make_shared<int>(0);
        choose(3, 0);
        r.once([before] { *before = symbolcount(); });
        answer("Bauteilname ? ", "");
        answer(vi_msg(VM_ASKSYM), p.symbol);
        click(p.at);
        r.step([before] { return symbolcount() == *before + 1; });
        mainmenu();
    }
    // "Wert &zuweisen" on the part: its one attribute from the menu, the
    // value typed.
    void setvalue(const PartSpec &p)
    {
        choose(3, 7);
        click({p.at.x + 50, p.at.y + 20});
        popup(117, 0);
        answer("Attribut Wert ? ", p.type);
        mainmenu();
    }
    // "Neue &Verbindung": the corners clicked, each (but the first) waited
    // for as a stored segment end, then the right button and "&Fertig".
    void drawpath(const std::vector<Pt> &path)
    {
        choose(4, 0);
        for (size_t i = 0; i < path.size(); i++) {
            click(path[i]);
            if (i > 0) {
                Pt q = path[i];
                r.step([q] { return segendat(q); });
            }
        }
        r.once([this] { xp.x.press(3); });
        r.pause(1);
        r.once([this] { xp.x.release(3); });
        popup(101, 0);
        mainmenu();
    }
    // "&Bewegen Sym./Lab." of the part at `from` to `to`; without routing
    // "Sig&nalrouting aus" is chosen from the right button's menu while it
    // is dragged.
    void movepart(Pt from, Pt to, bool routing)
    {
        choose(3, 4);
        click({from.x + 50, from.y + 20});
        r.step([] { return strncmp(dialtext, "Log. Name : ", 12) == 0; });
        if (!routing) {
            r.once([this] { xp.x.press(3); });
            r.pause(1);
            r.once([this] { xp.x.release(3); });
            popup(122, 8);
            r.step([] { return xsk::defsigruten == 0; });
        }
        click(to);
        mainmenu();
    }
    // The circuit's region zoomed to the work area, an input grid of 2 mm
    // (every pin of the library lies on it).
    void zoomcircuit()
    {
        choose(1, 4);
        r.step([] { return strcmp(dialtext, "Bitte erste Ecke plazieren!") == 0; });
        click({200, 700});
        r.step([] { return strcmp(dialtext, "Bitte zweite Ecke plazieren!") == 0; });
        click({2300, 1500});
        r.step([] { return hg_wux - hg_wlx < 2500 * U; });
        choose(1, 6);
        popup(106, 4);
        popup(107, 3);
        popup(106, 0);
        r.step([] { return fabs(xsk::gridxinp - 2 * XSK_DSUPERMM) < 1e-9 && anglockdis == 0; });
    }
    // "Name Punkt&symbol": the library's junction marker by its name.
    void junction()
    {
        choose(8, 5);
        answer("Verbindungspunkt Name (", "junction");
        r.step([] {
            return strcmp(dialtext, "Verbindungspunkt Marker Zuweisung durchgefuehrt.") == 0;
        });
        mainmenu();
    }
    // "Neuer &Label" or "Neuer Modul&port" with its net name, placed on a
    // wire end.
    void label(const LabelSpec &l)
    {
        std::string name = std::string(l.port ? "?" : "") + l.net;
        choose(3, l.port ? 2 : 1);
        answer("Netzname ? ", l.net);
        click(l.at);
        r.step([name] { return anyref(name.c_str()); });
        mainmenu();
    }
    // The bus drawn, "Bus &definieren" on it, then "&Bus anzapfen" with the
    // range d(0-3): the bus picked, each tap dragged to its place.
    void bus()
    {
        drawpath(BUS);
        choose(4, 1);
        click({1900, 1000});
        r.step([] {
            int taps;
            return busline(1, 1900, &taps);
        });
        mainmenu();
        choose(4, 2);
        answer("Netzname (Bereich) ? ", "d(0-3)");
        click({1900, 1100});
        for (int i = 0; i < 4; i++) {
            click({1900, TAPY[i]});
            r.step([i] {
                int taps;
                return busline(1, 1900, &taps) && taps == i + 1;
            });
        }
        mainmenu();
    }
    // The tag symbol placed: its tags asked one by one, each destination
    // picked -- a part's body, a pin, a wire of a named net.
    void tagpart()
    {
        auto before = std::make_shared<int>(0);
        choose(3, 0);
        r.once([before] { *before = symbolcount(); });
        answer("Bauteilname ? ", "");
        answer(vi_msg(VM_ASKSYM), TAGPART.symbol);
        click(TAGPART.at);
        // Each tag as asked (in the symbol's order): its destination.
        auto asked = std::make_shared<std::string>(), done = std::make_shared<std::string>();
        const std::map<std::string, Pt> dest = {
            {"Symbol Tag : S", {PARTS[0].at.x + 50, PARTS[0].at.y + 20}},
            {"Pin Tag : P", {PARTS[1].at.x, PARTS[1].at.y + 40}},
            {"Netz Tag : N", {1000, 800}},
        };
        for (int i = 0; i < 3; i++) {
            r.step([asked, done, dest] {
                for (auto &d : dest)
                    if (dialtext == d.first && done->find(d.first) == std::string::npos) {
                        *asked = d.first;
                        *done += d.first + ";";
                        return true;
                    }
                return false;
            });
            clickat([asked, dest] { return dest.at(*asked); });
        }
        r.step([before] { return symbolcount() == *before + 1; });
        mainmenu();
    }
    void save()
    {
        choose(2, 1);
        r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
        mainmenu();
    }
};

TEST_F(XskCircuit, DrawnSavedReloadedAndMoved)
{
    const char *file = "circ.ddb";
    auto shown = std::make_shared<std::string>();
    auto net = std::make_shared<Netlist>();

    // A new plan of sheet A4 in a new design file.
    mainmenu();
    choose(2, 3);
    popup(118, 0);
    answer("Dateiname ? ", "circ");
    answer("Elementname ? ", "plan");
    answer("Blatt (A0,A1,A2,A3,A4,(M)anuell) ? ", "a4");
    r.step([] { return schematic::planclass == 800; });
    zoomcircuit();
    // The generator's library by its typed name.
    choose(8, 0);
    answer("Bibliothek (", "lib");
    r.step([] { return strcmp(xsk::libfname, "lib.ddb") == 0; });
    junction();
    for (const PartSpec &p : PARTS)
        placepart(p);
    r.once([] {
        for (const PartSpec &p : PARTS)
            EXPECT_NE(partnode(p.name), nullptr) << p.name << " from the symbol's pattern";
    });
    for (auto &path : PATHS)
        drawpath(path);
    for (auto &path : STUBS)
        drawpath(path);
    bus();
    for (const LabelSpec &l : LABELS)
        label(l);
    for (auto &path : TAPWIRES)
        drawpath(path);
    tagpart();
    for (const PartSpec &p : PARTS)
        if (p.type)
            setvalue(p);
    shot("drawn");
    save();
    r.once([shown] { *shown = items(); });

    // Loaded again through "&Laden": the same items.
    choose(2, 0);
    popup(118, 0);
    answer("Dateiname ? ", "circ");
    answer("Elementname ? ", "plan");
    r.step([] { return strcmp(dialtext, "Plan geladen!") == 0; });
    mainmenu();
    zoomcircuit();
    r.once([shown, net, file] {
        EXPECT_EQ(items(), *shown) << "the plan loaded again";
        *net = readnetlist(file, "plan");
        EXPECT_TRUE(net->ok);
        EXPECT_EQ(nets(*net), drawnnets(allwires(), pinplaces(), namedpoints()))
            << "as first saved";
    });

    // Moved with its wires: re-routed, the netlist as before; undone.
    movepart(PARTS[1].at, {1100, 1000}, true);
    shot("moved");
    r.once([shown] {
        std::string now = items();
        EXPECT_NE(now.find("P u1001 gate 1100 1000 0"), std::string::npos) << now;
        EXPECT_NE(wiresof(now), wiresof(*shown)) << "the wires follow the pins";
    });
    save();
    r.once([net, file] {
        Netlist after = readnetlist(file, "plan");
        EXPECT_TRUE(after.ok);
        EXPECT_EQ(nets(after), nets(*net)) << "each pin on its net as before the move";
        EXPECT_EQ(after.nets.size(), net->nets.size());
    });
    r.once([this] { ctrlkey(xp.x, "z"); });
    r.step([shown] { return items() == *shown; });
    mainmenu();

    // Moved without its wires: they stay; undone.
    movepart(PARTS[1].at, {1000, 1200}, false);
    shot("moved_alone");
    r.once([shown] {
        std::string now = items();
        EXPECT_EQ(wiresof(now), wiresof(*shown)) << "the wires stay";
        EXPECT_NE(now.find("P u1001 gate 1000 1200 0"), std::string::npos) << now;
    });
    r.once([this] { ctrlkey(xp.x, "z"); });
    r.step([shown] { return items() == *shown; });
    save();
    shot("saved");
    choose(10, 0);
    EXPECT_EQ(xp.runmain({file}), 0);
    EXPECT_TRUE(r.steps.empty());

    // The plan of the file: the items shown, and the expected dump (with
    // KVB_GOLDEN_WRITE=1 the dump is written afresh).
    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem(file, 800, "plan", 0, 0, 0, 0, 0), 0);
    std::string got = items();
    EXPECT_EQ(got, *shown);
    Netlist nl = readnetlist(file, "plan");
    ASSERT_TRUE(nl.ok) << joined(values(file, 901, "plan"));
    got += "901 plan: " + joined(values(file, 901, "plan")) + "\n";
    for (const PartSpec &p : PARTS)
        got += std::string("850 ") + p.name + ": " + joined(values(file, 850, p.name)) + "\n";
    got += std::string("850 ") + TAGPART.name + ": " +
           joined(values(file, 850, TAGPART.name)) + "\n";
    std::string path = std::string(KVB_TEST_SOURCE_DIR) + "/golden/circuit.dump";
    const char *w = getenv("KVB_GOLDEN_WRITE");
    if (w && *w == '1') {
        FILE *f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(got.c_str(), f);
        fclose(f);
    }
    EXPECT_EQ(got, readgolden(path));

    // Every part with its symbol, every pin on the net of its class in the
    // reference, each net under the names of its class.
    std::map<std::string, Pt> pins = pinplaces();
    for (const PartSpec &p : PARTS)
        EXPECT_EQ(nl.symbols[p.name], p.symbol) << p.name;
    EXPECT_EQ(nl.pins.size(), pins.size());
    EXPECT_EQ(nets(nl), drawnnets(allwires(), pins, namedpoints()));
    for (const char *n : {"clk", "rst", "?io", "data", "data.d0", "data.d1", "data.d2", "data.d3"})
        EXPECT_EQ(nl.nets.count(n), 1u) << n;
    EXPECT_EQ(nl.virtuals, std::set<std::string>{TAGPART.name}) << "the tag symbol";
    // Every part has its list with the plan and the values typed.
    for (const PartSpec &p : PARTS) {
        std::string want = "1 'plan' ";
        if (p.type)
            want += std::string("2 '$type' '") + p.type + "' ";
        EXPECT_EQ(joined(values(file, 850, p.name)), want + "0") << p.name;
    }
    // The tags, newest first (the symbol asks its net tag first): the part,
    // the pin, the net picked.
    EXPECT_EQ(joined(values(file, 850, TAGPART.name)),
              "1 'plan' 4 1 'S' 'u1000' '' 4 2 'P' 'u1001' '2' 4 3 'N' 'clk' '' 0");
}

} // namespace
