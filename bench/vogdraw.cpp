// The layout editor's drawing under a private Xvfb (24-bit, 1000 x 1000
// window): a full redraw of generated boards of 1,000, 20,000 and 50,000
// figure nodes at the overview and at zoom 4 (window on the board's
// centre), beside a replay of the very primitives that redraw sent to the
// device (recorded once through the device seam) with plain Xlib calls on
// one graphics context; a zoom step on the 50,000-node board (zoom 4 to 3
// and back, each with its redraw); and, measured once before the rest, the
// start of the editor in-process (its start-up, the menus, the load of the
// 20,000-node board with airlines and rule check) to the first picture on
// the server. Every timed run ends with a round trip, so the server's
// drawing is in the time. A summary with the ratios follows the table.
#include <benchmark/benchmark.h>

#include "graphics/xtest/xvfbfix.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "bench/benchdir.h"
#include "graphics/grdevice.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/hginput.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vogdisp.h"
#include "testsupport/boardgen.h"

namespace {

#define WIN 1000

// ---- Recording through the device seam ----------------------------------------------

struct op {
    int kind;               // 0 gc, 1 clip, 2 points, 3 segments, 4 lines, 5 fillpoly,
                            // 6 fillrect, 7 fillarc, 8 text, 9 copyarea, 10 newpixmap,
                            // 11 freepixmap
    unsigned long drw, drw2;
    unsigned long a[4];     // gc: fg bg rop planes; rect/arc/clip: x y w h
    int b[4];               // copyarea: sx sy dx dy (w h in a)
    std::vector<gr_xy> pts;
    std::vector<gr_seg> segs;
    std::string text;
};

gr_device orig, rec;
std::vector<op> ops;

void r_setgc(void *c, unsigned long fg, unsigned long bg, int rop, unsigned long planes)
{
    op o = {};
    o.kind = 0;
    o.a[0] = fg, o.a[1] = bg, o.a[2] = (unsigned long)rop, o.a[3] = planes;
    ops.push_back(o);
    orig.setgc(c, fg, bg, rop, planes);
}
void r_setclip(void *c, int x, int y, int w, int h)
{
    op o = {};
    o.kind = 1;
    o.b[0] = x, o.b[1] = y, o.b[2] = w, o.b[3] = h;
    ops.push_back(o);
    orig.setclip(c, x, y, w, h);
}
void r_points(void *c, unsigned long d, const gr_xy *p, int n)
{
    op o = {};
    o.kind = 2, o.drw = d, o.pts.assign(p, p + n);
    ops.push_back(std::move(o));
    orig.points(c, d, p, n);
}
void r_segments(void *c, unsigned long d, const gr_seg *s, int n)
{
    op o = {};
    o.kind = 3, o.drw = d, o.segs.assign(s, s + n);
    ops.push_back(std::move(o));
    orig.segments(c, d, s, n);
}
void r_lines(void *c, unsigned long d, const gr_xy *p, int n)
{
    op o = {};
    o.kind = 4, o.drw = d, o.pts.assign(p, p + n);
    ops.push_back(std::move(o));
    orig.lines(c, d, p, n);
}
void r_fillpoly(void *c, unsigned long d, const gr_xy *p, int n)
{
    op o = {};
    o.kind = 5, o.drw = d, o.pts.assign(p, p + n);
    ops.push_back(std::move(o));
    orig.fillpoly(c, d, p, n);
}
void r_fillrect(void *c, unsigned long d, int x, int y, int w, int h)
{
    op o = {};
    o.kind = 6, o.drw = d, o.b[0] = x, o.b[1] = y, o.b[2] = w, o.b[3] = h;
    ops.push_back(o);
    orig.fillrect(c, d, x, y, w, h);
}
void r_fillarc(void *c, unsigned long d, int x, int y, int w, int h)
{
    op o = {};
    o.kind = 7, o.drw = d, o.b[0] = x, o.b[1] = y, o.b[2] = w, o.b[3] = h;
    ops.push_back(o);
    orig.fillarc(c, d, x, y, w, h);
}
void r_imagetext(void *c, unsigned long d, int x, int y, const char *s, int len)
{
    op o = {};
    o.kind = 8, o.drw = d, o.b[0] = x, o.b[1] = y, o.text.assign(s, (size_t)len);
    ops.push_back(std::move(o));
    orig.imagetext(c, d, x, y, s, len);
}
unsigned long r_newpixmap(void *c, int w, int h)
{
    unsigned long p = orig.newpixmap(c, w, h);
    op o = {};
    o.kind = 10, o.drw = p, o.b[2] = w, o.b[3] = h;
    ops.push_back(o);
    return p;
}
void r_freepixmap(void *c, unsigned long d)
{
    op o = {};
    o.kind = 11, o.drw = d;
    ops.push_back(o);
    orig.freepixmap(c, d);
}
void r_copyarea(void *c, unsigned long s, unsigned long d, int sx, int sy, int w, int h, int dx,
                int dy)
{
    op o = {};
    o.kind = 9, o.drw = s, o.drw2 = d;
    o.a[0] = (unsigned long)w, o.a[1] = (unsigned long)h;
    o.b[0] = sx, o.b[1] = sy, o.b[2] = dx, o.b[3] = dy;
    ops.push_back(o);
    orig.copyarea(c, s, d, sx, sy, w, h, dx, dy);
}

// The primitives of one redraw.
std::vector<op> record()
{
    orig = *gr_dev;
    rec = orig;
    rec.setgc = r_setgc, rec.setclip = r_setclip, rec.points = r_points;
    rec.segments = r_segments, rec.lines = r_lines, rec.fillpoly = r_fillpoly;
    rec.fillrect = r_fillrect, rec.fillarc = r_fillarc, rec.imagetext = r_imagetext;
    rec.newpixmap = r_newpixmap, rec.freepixmap = r_freepixmap, rec.copyarea = r_copyarea;
    gr_device *keep = gr_dev;
    ops.clear();
    gr_dev = &rec;
    updatescreen();
    gr_dev = keep;
    XSync(gr_dispid, False);
    return std::move(ops);
}

// ---- Plain Xlib replay ----------------------------------------------------------------

GC refgc, refcopygc;

void replay(const std::vector<op> &v)
{
    Display *d = gr_dispid;
    std::map<unsigned long, Pixmap> pm;
    auto drw = [&](unsigned long h) -> Drawable {
        auto i = pm.find(h);
        return i == pm.end() ? (Drawable)h : i->second;
    };
    for (const op &o : v) {
        switch (o.kind) {
        case 0: {
            XGCValues g;
            g.foreground = o.a[0];
            g.background = o.a[1];
            g.function = (int)o.a[2];
            g.plane_mask = o.a[3];
            XChangeGC(d, refgc, GCForeground | GCBackground | GCFunction | GCPlaneMask, &g);
            break;
        }
        case 1: {
            XRectangle r = {(short)o.b[0], (short)o.b[1], (unsigned short)(o.b[2] > 0 ? o.b[2] : 0),
                            (unsigned short)(o.b[3] > 0 ? o.b[3] : 0)};
            XSetClipRectangles(d, refgc, 0, 0, &r, 1, Unsorted);
            break;
        }
        case 2:
            XDrawPoints(d, drw(o.drw), refgc, (XPoint *)o.pts.data(), (int)o.pts.size(),
                        CoordModeOrigin);
            break;
        case 3:
            // A single segment as a line, which Xlib appends to the
            // previous request of the same kind.
            if (o.segs.size() == 1)
                XDrawLine(d, drw(o.drw), refgc, o.segs[0].x1, o.segs[0].y1, o.segs[0].x2,
                          o.segs[0].y2);
            else
                XDrawSegments(d, drw(o.drw), refgc, (XSegment *)o.segs.data(),
                              (int)o.segs.size());
            break;
        case 4:
            XDrawLines(d, drw(o.drw), refgc, (XPoint *)o.pts.data(), (int)o.pts.size(),
                       CoordModeOrigin);
            break;
        case 5:
            XFillPolygon(d, drw(o.drw), refgc, (XPoint *)o.pts.data(), (int)o.pts.size(), Complex,
                         CoordModeOrigin);
            break;
        case 6:
            if (o.b[2] > 0 && o.b[3] > 0)
                XFillRectangle(d, drw(o.drw), refgc, o.b[0], o.b[1], (unsigned)o.b[2],
                               (unsigned)o.b[3]);
            break;
        case 7:
            XFillArc(d, drw(o.drw), refgc, o.b[0], o.b[1], (unsigned)o.b[2], (unsigned)o.b[3], 0,
                     360 * 64);
            break;
        case 8:
            XDrawImageString(d, drw(o.drw), refgc, o.b[0], o.b[1], o.text.data(),
                             (int)o.text.size());
            break;
        case 9:
            if (o.a[0] > 0 && o.a[1] > 0)
                XCopyArea(d, drw(o.drw), drw(o.drw2), refcopygc, o.b[0], o.b[1], (unsigned)o.a[0],
                          (unsigned)o.a[1], o.b[2], o.b[3]);
            break;
        case 10:
            if (o.b[2] > 0 && o.b[3] > 0)
                pm[o.drw] = XCreatePixmap(d, grs.winid, (unsigned)o.b[2], (unsigned)o.b[3],
                                          (unsigned)DefaultDepth(d, DefaultScreen(d)));
            break;
        case 11: {
            auto i = pm.find(o.drw);
            if (i != pm.end()) {
                XFreePixmap(d, i->second);
                pm.erase(i);
            }
            break;
        }
        }
    }
    for (auto &p : pm)
        XFreePixmap(d, p.second);
}

// ---- Boards and views -----------------------------------------------------------------

const int sizes[] = {1000, 20000, 50000};
std::map<int, std::string> files;
int loaded = -1;
std::map<std::string, size_t> opcount;

std::string boardfile(int nodes)
{
    char n[32];
    snprintf(n, sizeof n, "b%d.ddb", nodes);
    return n;
}

void makeboards()
{
    l_hooknet();
    l_hookscan();
    l_hookrules();
    for (int n : sizes) {
        l_initlay();
        bg_params p;
        bg_defaults(&p);
        p.seed = 7;
        p.nodes = n;
        p.siglayers = 4;
        if (bg_writefile(&p, boardfile(n).c_str(), nullptr) != 0) {
            fprintf(stderr, "board of %d nodes not written: %d %d\n", n, bg_errstat, d_errstat);
            abort();
        }
    }
    l_initlay();
}

void loadboard(int nodes)
{
    if (loaded == nodes)
        return;
    if (vog::startload(boardfile(nodes).c_str(), "board") < 0 || planclass != DDB_CL_LAYOUT)
        abort();
    unsavedplan = 0;
    loaded = nodes;
}

// view 0: the overview; view 4: zoom 4 on the workspace centre.
void setview(int view)
{
    eoverview();
    if (view == 4) {
        curzoom = 4;
        hg_defzoom(4);
        setwinmid((cp.wslx + cp.wsux) / 2, (cp.wsly + cp.wsuy) / 2);
    }
    XSync(gr_dispid, False);
}

std::string label(int nodes, int view)
{
    return std::to_string(nodes) + (view ? "/zoom4" : "/overview");
}

void BM_redraw(benchmark::State &st, int nodes, int view)
{
    loadboard(nodes);
    setview(view);
    for (auto _ : st) {
        updatescreen();
        XSync(gr_dispid, False);
    }
}

void BM_replay(benchmark::State &st, int nodes, int view)
{
    loadboard(nodes);
    setview(view);
    std::vector<op> v = record();
    opcount[label(nodes, view)] = v.size();
    for (auto _ : st) {
        replay(v);
        XSync(gr_dispid, False);
    }
}

void BM_zoomstep(benchmark::State &st)
{
    loadboard(50000);
    setview(4);
    int k = 0;
    for (auto _ : st) {
        setzoom(k++ % 2 ? 4.0 : 3.0);
        XSync(gr_dispid, False);
    }
}

class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                ms[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// The data files of the program directory (the programs stay where they
// are).
void copyprogdir(const std::string &dir)
{
    DIR *d = opendir(KVB_BIN_DIR);
    if (!d)
        abort();
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name, src = std::string(KVB_BIN_DIR) + "/" + n;
        struct stat s;
        if (n[0] == '.' || stat(src.c_str(), &s) != 0 || !S_ISREG(s.st_mode) || (s.st_mode & S_IXUSR))
            continue;
        std::ifstream in(src, std::ios::binary);
        std::ofstream out(dir + "/" + n, std::ios::binary);
        out << in.rdbuf();
    }
    closedir(d);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    XvfbFixture x(24, WIN + 300, WIN + 100);
    if (!x.ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::string dir = bench_dir();
    copyprogdir(dir);
    if (chdir(dir.c_str()) != 0)
        return 1;
    // The window: WIN x WIN plus the menu column at the screen's corner.
    ddb_handle h = f_open((dir + "/kvbxwin.dat").c_str(), 1);
    f_storestart(h, 550, "$", 1);
    for (int v : {1, 0, 0, WIN + 200, WIN, 0})
        f_storeint(h, v);
    f_end(h);
    f_close(h);
    makeboards();

    // Start to the first picture: start-up, menus, load of the board.
    std::string pdir = dir + "/";
    std::vector<std::string> args = {"vog", "*runvog*", pdir};
    std::vector<char *> av;
    for (auto &a : args)
        av.push_back(a.data());
    av.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    if (vog::vogstart((int)args.size(), av.data()) != 0) {
        fprintf(stderr, "the editor did not start\n");
        return 1;
    }
    vog::bldmainmenu();
    hg_showmenu(2);
    loadboard(20000);
    XSync(gr_dispid, False);
    double startms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    hg_idle = {};

    refgc = XCreateGC(gr_dispid, grs.winid, 0, nullptr);
    refcopygc = XCreateGC(gr_dispid, grs.winid, 0, nullptr);

    for (int n : sizes)
        for (int v : {0, 4}) {
            benchmark::RegisterBenchmark(("redraw/" + label(n, v)).c_str(), BM_redraw, n, v)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1);
            benchmark::RegisterBenchmark(("xlib_replay/" + label(n, v)).c_str(), BM_replay, n, v)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1);
        }
    benchmark::RegisterBenchmark("zoomstep/50000", BM_zoomstep)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);

    Collect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (ratio = editor redraw / Xlib replay of its primitives, server time "
           "included)\n");
    for (int n : sizes)
        for (int v : {0, 4}) {
            std::string l = label(n, v);
            auto o = rep.ms.find("redraw/" + l), b = rep.ms.find("xlib_replay/" + l);
            if (o == rep.ms.end() || b == rep.ms.end())
                continue;
            printf("%-16s %8zu primitives  redraw %9.2f ms  Xlib %9.2f ms  ratio %5.2f  "
                   "(target <= 2)\n",
                   l.c_str(), opcount[l], o->second, b->second, o->second / b->second);
        }
    auto z = rep.ms.find("zoomstep/50000");
    if (z != rep.ms.end())
        printf("zoom step, 50000 nodes: %.2f ms (target < 150 ms)\n", z->second);
    printf("start to first picture, 20000 nodes (in-process start-up, menus, load with "
           "airlines and rule check): %.0f ms (target < 1000 ms)\n",
           startms);
    XFreeGC(gr_dispid, refgc);
    XFreeGC(gr_dispid, refcopygc);
    vog::vogstop();
    bench_removedir();
    benchmark::Shutdown();
    return 0;
}
