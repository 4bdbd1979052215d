// The CAM program's outputs of the CAM tests' fixture board (pads of every
// shape, rotated vias, thermals in the power plane, mirrored texts), made
// through the plot entry points that its menus call with the settings those
// menus leave: the aperture table of two round apertures and the square
// one of the square pads, RS-274-X, arcs interpolated. The CAM program's
// own tests show that its menus write these files byte for byte.
//
//   top.gbr, bot.gbr   the two signal layers (format 2.3, 1/1000 inch)
//   drill.xln          Excellon, every drill class (1/10000 inch)
//   gv_top.gbr, ...    gerbv's copies: the thermal macro renamed, which
//                      gerbv takes for an aperture type
#ifndef CAMVIEW_TESTS_PVCAMOUT_H
#define CAMVIEW_TESTS_PVCAMOUT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cam/camrun.h"
#include "cam/camx/tests/camxfix.h"
#include "cam/tests/camfix.h"
#include "cam/tests/gerbvrun.h"
#include "layout/layelem.h"

// Writes the fixture board into dir/board.ddb and its outputs beside it;
// `loaded` runs while the board is the loaded layout.
inline void pv_camoutputs(const std::string &dir, const std::function<void()> &loaded = {})
{
    cam_fixsetup();
    std::string ddb = dir + "/board.ddb";
    camwritefixture(ddb, 300, 11);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(l_loadelem(ddb.c_str(), DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0) << d_errstat;
    if (loaded)
        loaded();
    gbmtab[0] = aperture_entry{0.2 * CAM_MM, 0.2 * CAM_MM, 0, 0, 10, GBM_ROUND, GBM_ALL};
    gbmtab[1] = aperture_entry{0.3 * CAM_MM, 0.3 * CAM_MM, 0, 0, 11, GBM_ROUND, GBM_ALL};
    gbmtab[2] = aperture_entry{1.164 * CAM_MM, 1.164 * CAM_MM, 0, 0, 12, GBM_SQUARE, GBM_ALL};
    ::gbextmode = 1;
    ::gbunitmode = 0;
    const struct {
        const char *file;
        int layer;
    } outs[] = {{"top.gbr", cp.toplayer}, {"bot.gbr", 0}};
    for (const auto &o : outs) {
        std::string p = dir + "/" + o.file;
        ASSERT_EQ(cam_plotgerber(p.c_str(), o.layer, -1, 0), 0) << cam_errmsg;
        ultest::writefile(dir + "/gv_" + o.file, renamed(ultest::readfile(p)));
    }
    ASSERT_EQ(cam_plotdrill((dir + "/drill.xln").c_str(), 1, 0), 0) << cam_errmsg;
    cam_fixteardown();
}

#endif
