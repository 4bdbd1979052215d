// Boards of the batch router tests: a generated board with its own traces
// and vias taken out (only the fixed ones stay), saved into a design file,
// and its router job written by the layout editor's writer.
#ifndef CLASSICROUTER_TESTS_PWFIX_H
#define CLASSICROUTER_TESTS_PWFIX_H

#include <gtest/gtest.h>

#include <string>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "classicrouter/pwcore.h"
#include "layout/layair.h"
#include "layout/layelem.h"
#include "layout/laydrc.h"
#include "layout/laylevel.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogjob.h"
#include "routerprog/rparam/rparam.h"
#include "testsupport/boardgen.h"

// Traces and vias of the loaded layout: those not fixed (keepfixed) or all
// removed.
inline int stripcopper(int keepfixed)
{
    int n = 0;
    for (lay_figure_node *f = figlist; f;) {
        lay_figure_node *nx = f->next;
        if (f->poolidx >= 0) {
            int t = pooll[f->poolidx]->type;
            int trace = t == LAY_PT_PATH || t == LAY_PT_UNREF;
            if (trace && !(keepfixed && (f->flags & LAY_FL_FIXED))) {
                l_invrelfelem(f);
                n++;
            }
        }
        f = nx;
    }
    return n;
}

// A generated board of `cells` worth of nodes on `layers` layers in file,
// layout "board": unrouted (fixed copper kept unless bare), with its job.
// The model holds the layout afterwards.
inline void writejobboard(const std::string &file, int layers, int nodes, unsigned seed,
                          bool bare = false, int *removed = nullptr)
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
    p.clearance = 8;
    ASSERT_EQ(bg_writefile(&p, file.c_str(), nullptr), 0);
    l_initlay();
    ASSERT_GE(l_loadelem(file.c_str(), DDB_CL_LAYOUT, "board", nullptr, 0, 0.0, 0.0), 0);
    int n = stripcopper(!bare);
    if (removed)
        *removed = n;
    // The levels are stored with the layout: brought up to date first.
    ASSERT_GE(l_setupflist(), 0);
    ASSERT_EQ(l_saveelem(file.c_str(), "board", 0, 0.0, 0.0), 0);
    l_initlay();
    ASSERT_GE(l_loadelem(file.c_str(), DDB_CL_LAYOUT, "board", nullptr, 0, 0.0, 0.0), 0);
    vog::initmsgtab();
    ASSERT_EQ(vog::writerouterjob(file.c_str(), "board"), 0);
}

// The batch router's start for file/board without its frame: settings,
// the job's layer count, the parameter element, the kernel parameters, the
// host.
inline void pwstart(const std::string &file)
{
    pathwiz::pw_reset();
    initroutpar();
    rp_notrouted = -5;
    snprintf(pathwiz::dfilename, sizeof pathwiz::dfilename, "%s", file.c_str());
    snprintf(pathwiz::dboardname, sizeof pathwiz::dboardname, "board");
    ASSERT_EQ(initlaytab(2), 0);
    ASSERT_EQ(pathwiz::readlaypar(file.c_str(), "board"), 0);
    ASSERT_EQ(loadarpar(file.c_str(), "board"), 0);
    ASSERT_EQ(pathwiz::setintarpar(), 0);
    pathwiz::pw_sethost();
}

// The design rule check of the layout in file after a fresh load: open
// connections, short circuits and clearance violations (-1 each when the
// load failed).
struct pwcheck {
    int opens = -1, shorts = -1, violations = -1;
};

inline pwcheck checkboard(const std::string &file)
{
    pwcheck c;
    l_initlay();
    lr_initdrc();
    if (l_loadelem(file.c_str(), DDB_CL_LAYOUT, "board", nullptr, 0, 0.0, 0.0) < 0)
        return c;
    if (lr_newdrc(nullptr, nullptr) != 0)
        return c;
    c.opens = lr_getunrcnt();
    c.shorts = lr_getshortcnt();
    c.violations = lr_getdviolcnt();
    lr_delallerrmarks();
    return c;
}

#endif
