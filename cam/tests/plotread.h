// Independent readers of our pen and Postscript plots in the tests: the
// board outline's box as the plot places it, the coordinate range hp2xx
// finds in an HP-GL file and the bounding box ghostscript finds in a
// Postscript file.
#ifndef CAM_TESTS_PLOTREAD_H
#define CAM_TESTS_PLOTREAD_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cam/camplot.h"
#include "layout/laykern.h"
#include "layout/layscan.h"

// Box of the board outline polygons, relative to the plot origin, turned
// and mirrored as the plot does it.
inline double olx, oly, oux, ouy;

inline int cam_outlinebox(lay_poly_rec *rec, lay_poly_point *pts, int, int, int, int *)
{
    if (rec->ptype != LAY_POLY_OUTLINE)
        return 0;
    for (int i = 0; i < rec->npoints; i++) {
        double x = pts[i].x, y = pts[i].y;
        trpltcoord(&x, &y);
        olx = fmin(olx, x);
        oux = fmax(oux, x);
        oly = fmin(oly, y);
        ouy = fmax(ouy, y);
    }
    return 0;
}

// 0, or -1 when a scan fails.
inline int boardbox()
{
    olx = oly = 1e300;
    oux = ouy = -1e300;
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (l_scanflist(n, -pltxorg, -pltyorg, 0, 0, 1, nullptr, cam_outlinebox, nullptr, nullptr,
                        nullptr, nullptr, nullptr) != 0)
            return -1;
    return 0;
}

inline bool have(const char *cmd)
{
    return system((std::string(cmd) + " >/dev/null 2>&1 </dev/null").c_str()) == 0;
}

inline std::string cam_readlog(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The coordinate range hp2xx reports for an HP-GL file (b: x0 y0 x1 y1):
// 0, else -1 with hp2xx's log.
inline int hp2xxrange(const std::string &plt, double b[4], std::string *log)
{
    std::string logf = plt + ".log", eps = plt + ".eps";
    std::string cmd = "hp2xx -m eps -f '" + eps + "' '" + plt + "' >'" + logf + "' 2>&1";
    int r = system(cmd.c_str());
    *log = cam_readlog(logf);
    size_t p = log->find("Coordinate range: (");
    if (r != 0 || p == std::string::npos ||
        sscanf(log->c_str() + p, "Coordinate range: (%lf, %lf) ... (%lf, %lf)", &b[0], &b[1], &b[2],
               &b[3]) != 4)
        return -1;
    return 0;
}

// The bounding box (points) ghostscript finds for a Postscript file: 0, else
// -1 with its log.
inline int gsbbox(const std::string &ps, double b[4], std::string *log)
{
    std::string logf = ps + ".log";
    std::string cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox "
                      "-dDEVICEWIDTHPOINTS=4000 -dDEVICEHEIGHTPOINTS=4000 '" +
                      ps + "' >'" + logf + "' 2>&1";
    int r = system(cmd.c_str());
    *log = cam_readlog(logf);
    size_t p = log->find("%%HiResBoundingBox: ");
    if (r != 0 || p == std::string::npos ||
        sscanf(log->c_str() + p, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &b[0], &b[1], &b[2],
               &b[3]) != 4)
        return -1;
    return 0;
}

// The extents of an HP-GL file of ours (b: x0 y0 x1 y1, plotter units): the
// pen-down points and the pen-up points a stroke starts from. 0, or -1 when
// nothing is drawn.
inline int hpglextents(const std::string &text, double b[4])
{
    b[0] = b[1] = 1e300;
    b[2] = b[3] = -1e300;
    long px = 0, py = 0;
    bool up = false, any = false;
    auto take = [&](long x, long y) {
        b[0] = fmin(b[0], x);
        b[1] = fmin(b[1], y);
        b[2] = fmax(b[2], x);
        b[3] = fmax(b[3], y);
        any = true;
    };
    std::istringstream in(text);
    std::string cmd;
    while (std::getline(in, cmd, ';')) {
        size_t s = cmd.find_first_not_of(" \n");
        if (s == std::string::npos)
            continue;
        cmd = cmd.substr(s);
        long x, y;
        if (sscanf(cmd.c_str(), "PU%ld,%ld", &x, &y) == 2) {
            px = x, py = y, up = true;
        } else if (sscanf(cmd.c_str(), "PD%ld,%ld", &x, &y) == 2) {
            if (up)
                take(px, py);
            take(x, y);
            up = false;
        }
    }
    return any ? 0 : -1;
}

// The extents of a Postscript file of ours (b: x0 y0 x1 y1, in its own
// units before the scale) from its moveto and lineto coordinates and arc
// boxes, and half the widest line width (*hw). 0, or -1 when nothing.
inline int psextents(const std::string &text, double b[4], double *hw)
{
    b[0] = b[1] = 1e300;
    b[2] = b[3] = -1e300;
    *hw = 0;
    bool any = false;
    auto take = [&](double x, double y) {
        b[0] = fmin(b[0], x);
        b[1] = fmin(b[1], y);
        b[2] = fmax(b[2], x);
        b[3] = fmax(b[3], y);
        any = true;
    };
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        long x, y, r, w;
        char op[16];
        int n = 0;
        if (sscanf(line.c_str(), " %ld setlinewidth%n", &w, &n) == 1 && n > 0)
            *hw = fmax(*hw, w / 2.0);
        else if (sscanf(line.c_str(), " %ld %ld %15s", &x, &y, op) == 3 &&
                 (strcmp(op, "moveto") == 0 || strcmp(op, "lineto") == 0))
            take(x, y);
        else if (sscanf(line.c_str(), " %ld %ld %ld %*f %*f %15s", &x, &y, &r, op) == 4 &&
                 strncmp(op, "arc", 3) == 0) {
            // The arc lies inside its circle's box; the check's tolerance
            // covers the rest.
            take(x - r, y - r);
            take(x + r, y + r);
        }
    }
    return any ? 0 : -1;
}

#endif
