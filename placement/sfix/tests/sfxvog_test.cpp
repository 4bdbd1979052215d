// The autoplacement started from the layout editor, as a user runs it: the
// editor is started as the main menu starts it, on a generated layout whose
// netlist parts are unplaced but for three (one fixed, one with a rule and a
// name-text placement, one replaced by a part outside the netlist) and with
// a keep-out area. Real clicks in the menu column choose "Auto&place" in the
// editor, "&Voll-Autoplace", "&Speichern", "&Multi-Optimierung" and
// "&Grafikeditor" in sitefix, and "Programm&ende" in the editor again; each
// program is a process of its own (a switch replaces the process). The load
// programs of both note how many parts each finds placed. The layouts stored
// after the placement and after the swap passes are checked on their own
// with GEOS: part boxes apart, inside the outline, off the keep-out; the
// summed net box size not grown by the swaps; the parts' rules, name-text
// placement and flags kept, the fixed part and the part outside the netlist
// where they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <geos_c.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/memalloc.h"
#include "graphics/xtest/xvfbfix.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/rules/rulesys.h"
#include "layouteditor/vogplace.h"
#include "placement/tests/cfgeos.h"
#include "testsupport/scratchprog.h"
#include "testsupport/unplcwrite.h"

namespace {

void sleepms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

lay_figure_node *nref(const char *name)
{
    lay_figure_node *at;
    return l_nrefsearch(name, &at) ? at : nullptr;
}

const lay_named_ref *refof(const lay_figure_node *n)
{
    return static_cast<const lay_named_ref *>(pooll[n->poolidx]->data);
}

// ---- The program under test, seen from outside ------------------------------------------

struct Outside {
    XvfbFixture &x;
    pid_t pid = -1;
    explicit Outside(XvfbFixture &fix) : x(fix) {}
    ~Outside()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Processor time of the process so far (clock ticks), -1 when it is
    // gone; *sleeping tells whether it waits (a process that only lacks a
    // processor is running).
    long cputime(bool *sleeping) const
    {
        std::string s = ultest::readfile("/proc/" + std::to_string(pid) + "/stat");
        size_t p = s.rfind(')');
        if (p == std::string::npos)
            return -1;
        long v[13] = {};
        char state;
        if (sscanf(s.c_str() + p + 2, "%c %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", &state,
                   &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                   &v[11]) != 13)
            return -1;
        *sleeping = state == 'S';
        return v[10] + v[11];
    }
    // Waits until the program has slept without using processor time for a
    // second (it waits for input then); false after limit seconds.
    bool idle(int limit = 300)
    {
        long last = -2;
        int still = 0;
        for (int i = 0; i < limit * 10; i++) {
            bool sleeping = false;
            long t = cputime(&sleeping);
            if (t < 0)
                return false;
            still = t == last && sleeping ? still + 1 : 0;
            last = t;
            if (still >= 10)
                return true;
            sleepms(100);
        }
        return false;
    }
    // The program's top-level window (the one viewable with a name).
    Window top()
    {
        Display *d = x.display();
        Window root, parent, *kids = nullptr, found = None;
        unsigned n = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n))
            return None;
        for (unsigned i = 0; i < n; i++) {
            XWindowAttributes a;
            char *name = nullptr;
            if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
                XFetchName(d, kids[i], &name) && name)
                found = kids[i];
            if (name)
                XFree(name);
        }
        if (kids)
            XFree(kids);
        return found;
    }
    // The largest viewable window under w: the drawing area.
    Window largest(Window w, int *area)
    {
        Display *d = x.display();
        Window root, parent, *kids = nullptr, best = None;
        unsigned n = 0;
        *area = 0;
        if (!XQueryTree(d, w, &root, &parent, &kids, &n))
            return None;
        for (unsigned i = 0; i < n; i++) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable)
                continue;
            int sub = 0;
            Window inner = largest(kids[i], &sub);
            if (a.width * a.height > *area) {
                *area = a.width * a.height;
                best = kids[i];
            }
            if (sub > *area) {
                *area = sub;
                best = inner;
            }
        }
        if (kids)
            XFree(kids);
        return best;
    }
    // A click on row `row` of the menu column in side-menu mode, placed as
    // the frame lays the column out: 18 character cells wide at the right
    // edge, rows from the top of the drawing area.
    bool menurow(int row)
    {
        Window t = top();
        int area = 0;
        Window w = t ? largest(t, &area) : None;
        if (!w)
            return false;
        XWindowAttributes a;
        XGetWindowAttributes(x.display(), w, &a);
        XFontStruct *f = XLoadQueryFont(x.display(), "*-COURIER-*-14-*-M-*");
        if (!f)
            f = XLoadQueryFont(x.display(), "system19");
        if (!f)
            return false;
        int cx = f->max_bounds.width, cy = f->max_bounds.ascent + f->max_bounds.descent - 1;
        XFreeFont(x.display(), f);
        int W = a.width, H = a.height;
        int mx2 = W - 5, mx1 = mx2 - 18 * cx + 1, rows = (H - 8) / cy;
        int px = (mx1 + mx2) / 2, py = H - 1 - (4 + (rows - row - 1) * cy + cy / 2);
        x.move(w, px, py);
        sleepms(100);
        x.press(1);
        sleepms(100);
        x.release(1);
        x.sync();
        return true;
    }
    // A pull-down line: the main menu row, then the line's row.
    bool choose(int mainrow, int pullrow)
    {
        if (!idle() || !menurow(mainrow) || !idle())
            return false;
        return menurow(pullrow);
    }
    // Waits until the file's text contains what.
    static bool await(const std::string &file, const std::string &what, int limit = 300)
    {
        for (int i = 0; i < limit * 10; i++) {
            if (ultest::readfile(file).find(what) != std::string::npos)
                return true;
            sleepms(100);
        }
        return false;
    }
    int finish(int limit = 60)
    {
        for (int i = 0; i < limit * 10; i++) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1000;
            }
            sleepms(100);
        }
        return -1;
    }
};

// ---- Independent checks on a stored layout ----------------------------------------------

struct Stored {
    // Loads the layout of file with its netlist into the model.
    explicit Stored(const std::string &file)
    {
        l_initlay();
        EXPECT_GE(l_loadelem(file.c_str(), DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
        EXPECT_GE(l_setupflist(), 0);
    }
};

// The summed width and height of the boxes of the nets, from the pins of
// the placed parts.
double netboxsum()
{
    std::map<int, std::vector<double>> box;
    for (int k = 0; k < cpartn; k++) {
        lay_figure_node *n = nref(cpartl[k]->name);
        if (!n)
            continue;
        const lay_named_ref *r = refof(n);
        const lay_macro_header *h =
            static_cast<const lay_macro_header *>(pooll[l_getrefmac(n->poolidx)]->data);
        double c = cos(r->angle), s = sin(r->angle);
        for (int i = 0; i < cpartl[k]->pinn; i++) {
            const lay_con_pin *p = cpartl[k]->pins[i];
            if (p->netnum < 0 || p->pinref < 0 || pooll[p->pinref]->type != LAY_PT_NREF)
                continue;
            const lay_named_ref *pr = static_cast<const lay_named_ref *>(pooll[p->pinref]->data);
            double dx = pr->x - h->ox, dy = pr->y - h->oy;
            if (r->mirror)
                dx = -dx;
            double px = r->x + c * dx - s * dy, py = r->y + s * dx + c * dy;
            auto it = box.find(p->netnum);
            if (it == box.end()) {
                box[p->netnum] = {px, py, px, py};
            } else {
                std::vector<double> &b = it->second;
                b = {fmin(b[0], px), fmin(b[1], py), fmax(b[2], px), fmax(b[3], py)};
            }
        }
    }
    double sum = 0;
    for (const auto &kv : box)
        sum += kv.second[2] - kv.second[0] + kv.second[3] - kv.second[1];
    return sum;
}

// No two part boxes overlap; every box inside the outline and off the
// keep-out.
void checkboxes(const lay_poly_point *keepout)
{
    GEOSContextHandle_t h = GEOS_init_r();
    ASSERT_TRUE(figlist);
    const lay_poly_rec *o = static_cast<const lay_poly_rec *>(pooll[figlist->poolidx]->data);
    ASSERT_EQ(o->ptype, LAY_POLY_OUTLINE);
    GEOSGeometry *outline = cg_poly(h, o->points, o->npoints);
    GEOSGeometry *ko = cg_poly(h, keepout, 4);
    std::vector<GEOSGeometry *> boxes;
    std::vector<std::string> names;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != LAY_PT_NREF)
            continue;
        const lay_named_ref *r = refof(n);
        const lay_macro_header *m =
            static_cast<const lay_macro_header *>(pooll[l_getrefmac(n->poolidx)]->data);
        double b[4];
        ASSERT_EQ(l_tfrectbound(r->x, r->y, r->angle, r->mirror, 0, m->ox, m->oy, m->lx, m->ly,
                                m->ux, m->uy, &b[0], &b[1], &b[2], &b[3]),
                  0);
        const lay_poly_point p[4] = {{float(b[0]), float(b[1]), 0},
                                     {float(b[2]), float(b[1]), 0},
                                     {float(b[2]), float(b[3]), 0},
                                     {float(b[0]), float(b[3]), 0}};
        boxes.push_back(cg_poly(h, p, 4));
        names.push_back(r->name);
    }
    auto overlap = [h](const GEOSGeometry *a, const GEOSGeometry *b) {
        GEOSGeometry *i = GEOSIntersection_r(h, a, b);
        double area = 0;
        GEOSArea_r(h, i, &area);
        GEOSGeom_destroy_r(h, i);
        return area;
    };
    for (size_t i = 0; i < boxes.size(); i++) {
        EXPECT_EQ(GEOSCovers_r(h, outline, boxes[i]), 1) << names[i] << " outside the outline";
        EXPECT_LT(overlap(boxes[i], ko), 1e-6) << names[i] << " on the keep-out";
        for (size_t j = i + 1; j < boxes.size(); j++)
            EXPECT_LT(overlap(boxes[i], boxes[j]), 1e-6) << names[i] << " overlaps " << names[j];
    }
    for (GEOSGeometry *g : boxes)
        GEOSGeom_destroy_r(h, g);
    GEOSGeom_destroy_r(h, outline);
    GEOSGeom_destroy_r(h, ko);
    GEOS_finish_r(h);
}

const char *const loadprog = R"(// Notes the program and how many parts it finds placed.
main()
{
    index L_FIGURE f;
    int fh, n;
    n = 0;
    forall (f where f.TYP == 3)
        n++;
    fh = fopen("loads.txt", 2);
    fprintf(fh, "%s %d\n", "@PROG@", n);
    fclose(fh);
}
)";

std::string loadsource(const char *prog)
{
    std::string s = loadprog;
    s.replace(s.find("@PROG@"), 6, prog);
    return s;
}

TEST(SitefixFromVog, PlacedInSitefixAndBackInTheEditor)
{
    XvfbFixture x(24);
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    ScratchProgDir pd;
    pd.frame(0);
    pd.compile("vog_load", loadsource("vog"));
    pd.compile("ap_load", loadsource("ap"));
    char here[4096] = {};
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);

    // The layout: the first part fixed, the second with a rule and a
    // name-text placement, the third replaced by "ZZ1" outside the netlist,
    // the rest unplaced; a keep-out in the middle.
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.nodes = 300;
    p.siglayers = 2;
    ASSERT_EQ(bg_writeunplaced(&p, "board.ddb", 3, 1, nullptr), 0) << bg_errstat;
    double mx = (cp.wslx + cp.wsux) / 2, my = (cp.wsly + cp.wsuy) / 2;
    const float s = 250;
    const lay_poly_point keepout[4] = {{float(mx - s), float(my - s), 0},
                                       {float(mx + s), float(my - s), 0},
                                       {float(mx + s), float(my + s), 0},
                                       {float(mx - s), float(my + s), 0}};
    int ko = li_newpoly(LAY_LAYALL, -1, 2, 0, keepout, 4);
    ASSERT_GE(ko, 0);
    ASSERT_TRUE(l_creafiglist(l_flinsptr(ko), ko));
    std::vector<lay_figure_node *> kept;
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (pooll[f->poolidx]->type == LAY_PT_NREF)
            kept.push_back(f);
    ASSERT_EQ(kept.size(), 3u);
    std::string fixedname, attrname;
    float fixedat[3] = {}, outsideat[2] = {};
    // The writer's first kept part is fixed; the other two are made free.
    lay_figure_node *fx = kept[0], *at = kept[1], *out = kept[2];
    ASSERT_TRUE(fx->flags & LAY_FL_FIXED);
    at->flags &= ~LAY_FL_FIXED;
    fixedname = refof(fx)->name;
    fixedat[0] = refof(fx)->x, fixedat[1] = refof(fx)->y, fixedat[2] = refof(fx)->angle;
    attrname = refof(at)->name;
    const char *rules[] = {"plcrule"};
    int obj = -1;
    ASSERT_EQ(rl_regobject(RL_OBJFIGURE, -1, rules, 1, nullptr, &obj), 0);
    at->ruleobj = obj;
    int m = li_newnplc(11, 22, 1.5f, 2.0f, 1, 0);
    ASSERT_GE(m, 0);
    pooll[m]->next = pooll[at->poolidx]->sub;
    pooll[at->poolidx]->sub = m;
    outsideat[0] = refof(out)->x, outsideat[1] = refof(out)->y;
    int idx = li_newnref(l_getrefmac(out->poolidx), "ZZ1", refof(out)->x, refof(out)->y, 0, 0, 0);
    ASSERT_GE(idx, 0);
    l_invrelfelem(out);
    ASSERT_TRUE(l_creafiglist(l_flinsptr(idx), idx));
    ASSERT_FALSE(fixedname.empty());
    ASSERT_FALSE(attrname.empty());
    li_resetstate();
    ASSERT_GE(l_setupflist(), 0);
    ASSERT_EQ(l_saveelem("board.ddb", "board", 0, 0, 0), 0);
    const int parts = cpartn;
    delcon();
    l_initlay();

    // The editor, started as the main menu starts it.
    Outside prog(x);
    fflush(nullptr);
    prog.pid = fork();
    ASSERT_GE(prog.pid, 0);
    if (prog.pid == 0) {
        int fd = open("run.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execl("./vog", "vog", "*runvog*", pd.path().c_str(), "board.ddb", "board", nullptr);
        _exit(99);
    }
    // Side-menu mode: two status lines, the main menu, then the pull-down.
    const int VOGMAIN = 2, VOGPULL = 12, SFMAIN = 2, SFPULL = 11;
    ASSERT_TRUE(Outside::await("loads.txt", "vog 3\n")) << ultest::readfile("run.log");
    ASSERT_TRUE(prog.choose(VOGMAIN + 9, VOGPULL + 2));          // "Di&verse", "Auto&place"
    ASSERT_TRUE(Outside::await("loads.txt", "ap 3\n")) << ultest::readfile("run.log");
    EXPECT_FALSE(x.screenshot(prog.top(), "sitefix_started").empty());

    ASSERT_TRUE(prog.choose(SFMAIN + 4, SFPULL + 0));            // "&Voll-Autoplace"
    ASSERT_TRUE(prog.idle());
    EXPECT_FALSE(x.screenshot(prog.top(), "placed").empty());
    ASSERT_TRUE(prog.choose(SFMAIN + 8, SFPULL + 4));            // "&Speichern"
    ASSERT_TRUE(prog.idle());
    ultest::writefile("placed.ddb", ultest::readfile("board.ddb"));
    ASSERT_TRUE(prog.choose(SFMAIN + 4, SFPULL + 4));            // "&Multi-Optimierung"
    ASSERT_TRUE(prog.idle());
    ASSERT_TRUE(prog.choose(SFMAIN + 8, SFPULL + 2));            // "&Grafikeditor"

    // The editor again, with the placed layout.
    ASSERT_TRUE(Outside::await("loads.txt", "\nvog ", 300)) << ultest::readfile("run.log");
    ASSERT_TRUE(prog.idle());
    Window t = prog.top();
    ASSERT_NE(t, (Window)None);
    EXPECT_FALSE(x.screenshot(t, "back_in_vog").empty());
    ASSERT_TRUE(prog.choose(VOGMAIN + 9, VOGPULL + 0));          // "Programm&ende"
    EXPECT_EQ(prog.finish(), 0) << ultest::readfile("run.log");
    EXPECT_EQ(chdir(here), 0);

    // What each program found placed at its load.
    int first = -1, inap = -1, back = -1;
    ASSERT_EQ(sscanf(ultest::readfile(pd.file("loads.txt")).c_str(), "vog %d\nap %d\nvog %d", &first,
                     &inap, &back),
              3)
        << ultest::readfile(pd.file("loads.txt"));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(inap, 3);

    // The placement alone, then after the swap passes.
    Stored before(pd.file("placed.ddb"));
    int unplaced = 0;
    for (int k = 0; k < cpartn; k++)
        unplaced += nref(cpartl[k]->name) == nullptr;
    EXPECT_EQ(cpartn, parts);
    EXPECT_LE(unplaced, parts / 10) << "parts left unplaced";
    EXPECT_TRUE(nref("ZZ1")) << "the part outside the netlist is gone after the placement";
    const double sumbefore = netboxsum();
    delcon();
    Stored after(pd.file("board.ddb"));
    EXPECT_EQ(back, cpartn - unplaced + 1) << "the editor found another layout";
    EXPECT_LE(netboxsum(), sumbefore + 1e-6);
    checkboxes(keepout);

    lay_figure_node *f = nref(fixedname.c_str());
    ASSERT_TRUE(f);
    EXPECT_EQ(refof(f)->x, fixedat[0]);
    EXPECT_EQ(refof(f)->y, fixedat[1]);
    EXPECT_EQ(refof(f)->angle, fixedat[2]);
    EXPECT_TRUE(f->flags & LAY_FL_FIXED);
    lay_figure_node *z = nref("ZZ1");
    ASSERT_TRUE(z);
    EXPECT_EQ(refof(z)->x, outsideat[0]);
    EXPECT_EQ(refof(z)->y, outsideat[1]);

    lay_figure_node *a = nref(attrname.c_str());
    ASSERT_TRUE(a);
    ASSERT_GE(a->ruleobj, 0);
    const char **names = nullptr;
    int cnt = 0;
    ASSERT_EQ(rl_getobjrules(RL_OBJFIGURE, a->ruleobj, &names, &cnt), 0);
    ASSERT_EQ(cnt, 1);
    EXPECT_STREQ(names[0], "plcrule");
    m_free(names);
    double ang, size;
    int mir;
    ASSERT_EQ(getrefnamedata(a->poolidx, &ang, &mir, &size), 0);
    EXPECT_FLOAT_EQ(ang, 1.5f);
    EXPECT_EQ(mir, 1);
    EXPECT_FLOAT_EQ(size, 2.0f);
    delcon();
    l_initlay();
}

} // namespace
