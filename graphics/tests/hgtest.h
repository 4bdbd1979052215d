// Helpers of the graphics layer tests: the layer started on the memory
// raster (or the window system), a frame setup element written into the
// program directory, and a recorder of the polygons handed to the device.
#ifndef GRAPHICS_TESTS_HGTEST_H
#define GRAPHICS_TESTS_HGTEST_H

#include "graphics/tests/grtest.h"
#include "graphics/hgrafmot.h"

#include "base/fileacc.h"
#include "testsupport/scratchprog.h"

#include <initializer_list>
#include <string>
#include <string.h>
#include <vector>

// Writes "frmsetup" into kprefs.dat of the program directory (the suite's
// writeframe, testsupport/scratchprog.h).
inline void writeframe(const ProgDir &pd, std::initializer_list<int> vals, const char *root = "")
{
    writeframe(pd.file("kprefs.dat"), vals, root);
}

// Opens a memory window of w x h pixels whose physical size in millimetres
// equals its pixel size, so that with one world unit per millimetre a world
// unit is one pixel at zoom 1.
struct MemWin {
    int w, h;
    int waitkeys = 0, crosserased = 0, menuredraws = 0;
};

inline void memopen(void *ctx)
{
    MemWin *m = static_cast<MemWin *>(ctx);
    ASSERT_EQ(gr_initrecord(m->w, m->h, 24), 0);
    grs.winxdim = m->w;
    grs.winydim = m->h;
}

// A started layer on the memory raster (side-menu mode unless the setup
// element in the program directory says otherwise).
struct MemLayer {
    ProgDir pd;
    MemWin win;
    explicit MemLayer(int w = 800, int h = 600) : win{w, h} {}
    void start()
    {
        hg_seams s = {};
        s.ctx = &win;
        s.openwin = memopen;
        s.waitkey = [](void *c) -> int {
            static_cast<MemWin *>(c)->waitkeys++;
            return 'x';
        };
        s.crosserased = [](void *c) { static_cast<MemWin *>(c)->crosserased++; };
        s.menuredraw = [](void *c) { static_cast<MemWin *>(c)->menuredraws++; };
        hg_defseams(&s);
        hg_defunits(1);
        hg_init();
    }
    ~MemLayer()
    {
        hg_droppop();
        hg_clrselitems();
        hg_clrtselitems();
        hg_endwstext();
        gr_termrecord();
        hg_defseams(nullptr);
        hg_defunits(37.795275590551185);
        hg_defdashlen(37.795275590551185);
        hg_winmenu = 0;
    }
};

// The texts printed since the log was last cleared, each as "x y text" in
// window pixels (y down, the baseline); copies into pixmaps are left out.
inline std::vector<std::string> printed(int clear = 1)
{
    std::vector<std::string> out;
    const char *log = gr_reclog(0);
    for (const char *p = log; (p = strstr(p, "imagetext ")) != nullptr;) {
        const char *e = strchr(p, '\n');
        std::string line(p + 10, e ? e : p + strlen(p));
        if (strtoul(line.c_str(), nullptr, 10) == gr_devwindow)   // not the backing copy
            out.push_back(line.substr(line.find(' ') + 1));
        p = e ? e : p + strlen(p);
    }
    if (clear)
        gr_reclog(1);
    return out;
}

// Polygons handed to the device while a PolyLog lives.
struct PolyLog {
    struct poly {
        std::vector<gr_polypt> pts;
        int mode, col, func;
    };
    static std::vector<poly> &log()
    {
        static std::vector<poly> l;
        return l;
    }
    void (*old)(const gr_polypt *, int, int, long, long, int, int);
    PolyLog() : old(hg_polysink)
    {
        log().clear();
        hg_polysink = [](const gr_polypt *p, int n, int mode, long wx, long wy, int col,
                         int func) {
            log().push_back({std::vector<gr_polypt>(p, p + n), mode, col, func});
            gr_drawpoly(p, n, mode, wx, wy, col, func);
        };
    }
    ~PolyLog() { hg_polysink = old; }
    std::vector<poly> &polys() { return log(); }
};

#endif
