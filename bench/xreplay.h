// Benchmarks of drawing under Xvfb: the primitives a redraw sends to the
// graphics device, recorded once through the device seam, and their replay
// with plain Xlib calls on one graphics context (refgc, refcopygc, made by
// the benchmark), the reference of the editors' redraws.
#ifndef BENCH_XREPLAY_H
#define BENCH_XREPLAY_H

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/grdevice.h"
#include "base/fileacc.h"
#include "graphics/mwingraf_int.h"

namespace xreplay {

// ---- Recording through the device seam ----------------------------------------------

struct op {
    // Selects the union-like use of the fields below: each recorder fills only what its kind needs
    // and leaves the rest zero through op o = {}, and replay() switches on it.
    int kind;               // 0 gc, 1 clip, 2 points, 3 segments, 4 lines, 5 fillpoly,
                            // 6 fillrect, 7 fillarc, 8 text, 9 copyarea, 10 newpixmap,
                            // 11 freepixmap
    unsigned long drw, drw2;
    // As filled by the recorders, a holds the four gc values for kind 0 and the width and height
    // of a copyarea in a[0] and a[1]; the other kinds leave it zero.
    unsigned long a[4];     // gc: fg bg rop planes; rect/arc/clip: x y w h
    // Signed, so x and y may be negative. Clip, fillrect and fillarc keep x y w h here, text keeps
    // x y, newpixmap keeps w h in b[2] and b[3], and copyarea keeps sx sy dx dy.
    int b[4];               // copyarea: sx sy dx dy (w h in a)
    // Points, segments and text are copied out of the caller's buffers, so an op can be replayed
    // long after the drawing call has returned.
    std::vector<gr_xy> pts;
    std::vector<gr_seg> segs;
    std::string text;
};

// orig is the device table as record() found it, and rec is the same table with the recorders put
// in. The recorders forward through orig, never through gr_dev, which points to rec while
// recording and would make them call themselves.
inline gr_device orig, rec;
inline std::vector<op> ops;

inline void r_setgc(void *c, unsigned long fg, unsigned long bg, int rop, unsigned long planes)
{
    op o = {};
    o.kind = 0;
    // rop is widened to share the array with the pixel values; replay() casts it back to int for
    // XGCValues.function.
    o.a[0] = fg, o.a[1] = bg, o.a[2] = (unsigned long)rop, o.a[3] = planes;
    ops.push_back(o);
    orig.setgc(c, fg, bg, rop, planes);
}
inline void r_setclip(void *c, int x, int y, int w, int h)
{
    op o = {};
    o.kind = 1;
    o.b[0] = x, o.b[1] = y, o.b[2] = w, o.b[3] = h;
    ops.push_back(o);
    orig.setclip(c, x, y, w, h);
}
inline void r_points(void *c, unsigned long d, const gr_xy *p, int n)
{
    op o = {};
    o.kind = 2, o.drw = d, o.pts.assign(p, p + n);
    ops.push_back(std::move(o));
    orig.points(c, d, p, n);
}
inline void r_segments(void *c, unsigned long d, const gr_seg *s, int n)
{
    op o = {};
    o.kind = 3, o.drw = d, o.segs.assign(s, s + n);
    ops.push_back(std::move(o));
    orig.segments(c, d, s, n);
}
inline void r_lines(void *c, unsigned long d, const gr_xy *p, int n)
{
    op o = {};
    o.kind = 4, o.drw = d, o.pts.assign(p, p + n);
    ops.push_back(std::move(o));
    orig.lines(c, d, p, n);
}
inline void r_fillpoly(void *c, unsigned long d, const gr_xy *p, int n)
{
    op o = {};
    o.kind = 5, o.drw = d, o.pts.assign(p, p + n);
    ops.push_back(std::move(o));
    orig.fillpoly(c, d, p, n);
}
inline void r_fillrect(void *c, unsigned long d, int x, int y, int w, int h)
{
    op o = {};
    o.kind = 6, o.drw = d, o.b[0] = x, o.b[1] = y, o.b[2] = w, o.b[3] = h;
    ops.push_back(o);
    orig.fillrect(c, d, x, y, w, h);
}
inline void r_fillarc(void *c, unsigned long d, int x, int y, int w, int h)
{
    op o = {};
    o.kind = 7, o.drw = d, o.b[0] = x, o.b[1] = y, o.b[2] = w, o.b[3] = h;
    ops.push_back(o);
    orig.fillarc(c, d, x, y, w, h);
}
inline void r_imagetext(void *c, unsigned long d, int x, int y, const char *s, int len)
{
    op o = {};
    o.kind = 8, o.drw = d, o.b[0] = x, o.b[1] = y, o.text.assign(s, (size_t)len);
    ops.push_back(std::move(o));
    orig.imagetext(c, d, x, y, s, len);
}
inline unsigned long r_newpixmap(void *c, int w, int h)
{
    // The device is called before the op is stored, unlike in the other recorders, because the
    // handle it returns is the key by which later ops name this pixmap.
    unsigned long p = orig.newpixmap(c, w, h);
    op o = {};
    o.kind = 10, o.drw = p, o.b[2] = w, o.b[3] = h;
    ops.push_back(o);
    return p;
}
inline void r_freepixmap(void *c, unsigned long d)
{
    op o = {};
    o.kind = 11, o.drw = d;
    ops.push_back(o);
    orig.freepixmap(c, d);
}
inline void r_copyarea(void *c, unsigned long s, unsigned long d, int sx, int sy, int w, int h, int dx,
                int dy)
{
    op o = {};
    o.kind = 9, o.drw = s, o.drw2 = d;
    o.a[0] = (unsigned long)w, o.a[1] = (unsigned long)h;
    o.b[0] = sx, o.b[1] = sy, o.b[2] = dx, o.b[3] = dy;
    ops.push_back(o);
    orig.copyarea(c, s, d, sx, sy, w, h, dx, dy);
}

// The primitives that draw() sends to the device.
template <class F> std::vector<op> record(F draw)
{
    // Copied by value, so the entries stay reachable after gr_dev is redirected. Starting rec from
    // the same copy keeps every entry that is not replaced below working, though unrecorded.
    orig = *gr_dev;
    rec = orig;
    rec.setgc = r_setgc, rec.setclip = r_setclip, rec.points = r_points;
    rec.segments = r_segments, rec.lines = r_lines, rec.fillpoly = r_fillpoly;
    rec.fillrect = r_fillrect, rec.fillarc = r_fillarc, rec.imagetext = r_imagetext;
    rec.newpixmap = r_newpixmap, rec.freepixmap = r_freepixmap, rec.copyarea = r_copyarea;
    gr_device *keep = gr_dev;
    // A vector that has been moved from has unspecified contents, so the list is emptied before
    // each recording.
    ops.clear();
    gr_dev = &rec;
    draw();
    gr_dev = keep;
    // Waits until the server has finished the drawing done while recording, so that none of it
    // runs into a measurement started afterwards.
    XSync(gr_dispid, False);
    // ops is a namespace variable, so a plain return would copy the whole list; the move hands its
    // storage to the caller.
    return std::move(ops);
}

// ---- Plain Xlib replay ----------------------------------------------------------------

inline GC refgc, refcopygc;

inline void replay(const std::vector<op> &v)
{
    Display *d = gr_dispid;
    // Maps a recorded pixmap handle to the pixmap this replay made for it. A handle that is not
    // found, such as that of a window, is used as it stands by drw().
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
            // Only the fields named in the mask are read from g, so the rest of the structure may
            // stay uninitialised.
            XChangeGC(d, refgc, GCForeground | GCBackground | GCFunction | GCPlaneMask, &g);
            break;
        }
        case 1: {
            // Negative extents become 0, since a cast to unsigned short would turn -1 into 65535.
            // A rectangle of zero size clips away everything drawn with refgc until the next clip
            // op.
            XRectangle r = {(short)o.b[0], (short)o.b[1], (unsigned short)(o.b[2] > 0 ? o.b[2] : 0),
                            (unsigned short)(o.b[3] > 0 ? o.b[3] : 0)};
            XSetClipRectangles(d, refgc, 0, 0, &r, 1, Unsorted);
            break;
        }
        case 2:
            // The cast, like those for segments, lines and polygons below, relies on gr_xy and
            // gr_seg having the memory layout of XPoint and XSegment.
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
            // Empty rectangles are skipped; cast to unsigned, a width of -1 would become
            // 4294967295.
            if (o.b[2] > 0 && o.b[3] > 0)
                XFillRectangle(d, drw(o.drw), refgc, o.b[0], o.b[1], (unsigned)o.b[2],
                               (unsigned)o.b[3]);
            break;
        case 7:
            // X counts angles in 1/64 degree, so 360 * 64 = 23040 is the full ellipse.
            XFillArc(d, drw(o.drw), refgc, o.b[0], o.b[1], (unsigned)o.b[2], (unsigned)o.b[3], 0,
                     360 * 64);
            break;
        case 8:
            // The length comes from the string's size, so the text needs no terminator and may
            // hold zero bytes.
            XDrawImageString(d, drw(o.drw), refgc, o.b[0], o.b[1], o.text.data(),
                             (int)o.text.size());
            break;
        case 9:
            // Copies use refcopygc, which replay() never changes, so the clip, function and plane
            // mask set on refgc by earlier ops do not affect them.
            if (o.a[0] > 0 && o.a[1] > 0)
                XCopyArea(d, drw(o.drw), drw(o.drw2), refcopygc, o.b[0], o.b[1], (unsigned)o.a[0],
                          (unsigned)o.a[1], o.b[2], o.b[3]);
            break;
        case 10:
            // X answers a pixmap of zero width or height with an error, so none is requested.
            if (o.b[2] > 0 && o.b[3] > 0)
                pm[o.drw] = XCreatePixmap(d, grs.winid, (unsigned)o.b[2], (unsigned)o.b[3],
                                          (unsigned)DefaultDepth(d, DefaultScreen(d)));
            break;
        case 11: {
            // Only pixmaps made by this replay are freed; a recorded free of any other handle is
            // passed over. Erasing the entry lets a later newpixmap op with the same handle map it
            // anew.
            auto i = pm.find(o.drw);
            if (i != pm.end()) {
                XFreePixmap(d, i->second);
                pm.erase(i);
            }
            break;
        }
        }
    }
    // Pixmaps whose free was not recorded are released here, or repeated replays would pile them
    // up in the server.
    for (auto &p : pm)
        XFreePixmap(d, p.second);
}

// The data files of the program directory src copied into dir (the
// programs stay where they are), and the window file "kvbxwin.dat" there
// for a drawing area of w x h pixels beside the menu column.
inline void progdata(const std::string &src, const std::string &dir, int w, int h)
{
    DIR *d = opendir(src.c_str());
    if (!d)
        abort();
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name, from = src + "/" + n;
        struct stat s;
        // Leaves out names with a leading dot (with them "." and ".."), anything that is not a
        // regular file, and files their owner may execute, which are the programs.
        if (n[0] == '.' || stat(from.c_str(), &s) != 0 || !S_ISREG(s.st_mode) ||
            (s.st_mode & S_IXUSR))
            continue;
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(dir + "/" + n, std::ios::binary);
        out << in.rdbuf();
    }
    closedir(d);
    // Written after the copying, so a file of this name from src cannot overwrite the entry stored
    // here.
    ddb_handle f = f_open((dir + "/kvbxwin.dat").c_str(), 1);
    f_storestart(f, 550, "$", 1);
    // For an area of 1000 x 1000 the stored values are 1, 0, 0, 1200, 1000, 0; the 200 added to w
    // is the room for the menu column.
    for (int v : {1, 0, 0, w + 200, h, 0})
        f_storeint(f, v);
    f_end(f);
    f_close(f);
}

} // namespace xreplay

#endif
