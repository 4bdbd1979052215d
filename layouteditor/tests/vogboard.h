// Generated boards for the layout editor tests: a design file written by
// the board generator into the scratch program directory, the colour table
// "standard" of that directory, and the screen position of a world point as
// the graphics layer computes it.
#ifndef LAYOUTEDITOR_TESTS_VOGBOARD_H
#define LAYOUTEDITOR_TESTS_VOGBOARD_H

#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogstate.h"
#include "testsupport/boardgen.h"

// Writes a generated board of `layers` signal layers with n defects of
// every kind (seeded) as layout "board" into file; the model is empty
// afterwards. The report is kept in *rep when given.
inline void writeboard(const std::string &file, int layers, int nodes, int ndef, unsigned seed,
                       bg_report *rep = nullptr)
{
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.seed = seed;
    p.nodes = nodes;
    p.siglayers = layers;
    for (int k = 0; k < BG_NDEFKINDS; k++)
        p.ndef[k] = ndef;
    bg_report r;
    ASSERT_EQ(bg_writefile(&p, file.c_str(), &r), 0) << bg_errstat << " " << d_errstat;
    if (rep)
        *rep = r;
    else
        bg_freereport(&r);
    l_initlay();
}

// The colour table "standard" of the data file: the built-in colours with
// the signal layers in colours of their own and, for clear probes, the
// documentary layers and the airlines hidden.
inline void writestdtable()
{
    initcoltabs();
    static const int sig[] = {4, 2, 1, 5, 3, 12, 10, 14};
    for (int i = 0; i < 8; i++)
        coltbstd[i] = sig[i];
    for (auto &d : coltbdoc)
        d[0] = d[1] = d[2] = 0;
    coltbspc[-VF_COLAIRL - 1] = 0;
    ASSERT_EQ(savecoltab(VF_STDCOLTAB), 0);
}

// A world point in the work area: the pixel of the viewport (y up) and of
// the window (y down), as the graphics layer rounds it.
struct vb_pix {
    int vx, vy;     // viewport pixel, y up
    int wx, wy;     // window pixel, y down
};

inline vb_pix worldpix(double x, double y)
{
    vb_pix p;
    p.vx = hg_roundpix((x - hg_wlx) * wxconv);
    p.vy = hg_roundpix((y - hg_wly) * wyconv);
    p.wx = wareax1 + p.vx;
    p.wy = grs.windysize - 1 - (wareay1 + p.vy);
    return p;
}

// Writes the pad "p12" (unless there) and the padstack `name` (the pad on
// layers 1 and 2) into file; the model is empty afterwards.
inline void writevia12(const std::string &file, const char *name = "via12")
{
    l_initlay();
    if (l_existselem(file.c_str(), 103, "p12") != 1) {
        ASSERT_GE(l_newelem(file.c_str(), 103, "p12", 200, 200), 0);
        const lay_poly_point sq[4] = {{-15, -15, 0}, {15, -15, 0}, {15, 15, 0}, {-15, 15, 0}};
        int poly = li_newpoly(0, -1, 1, 0, sq, 4);
        ASSERT_TRUE(l_creafiglist(l_flinsptr(poly), poly));
        ASSERT_EQ(l_saveelem(file.c_str(), "p12", 0, 0, 0), 0);
        l_initlay();
    }
    ASSERT_GE(l_newelem(file.c_str(), 102, name, 200, 200), 0);
    int pad = l_loadmacro(file.c_str(), 103, "p12", -1);
    ASSERT_GE(pad, 0);
    for (int l = 0; l < 2; l++) {
        int r = li_newuref(pad, 0, 0, 0, l, 0, -1);
        ASSERT_TRUE(l_creafiglist(l_flinsptr(r), r));
    }
    int d = li_newdrill(0, 0, 8, 0);
    ASSERT_TRUE(l_creafiglist(l_flinsptr(d), d));
    ASSERT_EQ(l_saveelem(file.c_str(), name, 0, 0, 0), 0);
    l_initlay();
}

#endif
