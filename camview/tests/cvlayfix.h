// The layout model ready to load a converted layout: a program directory
// with the standard font element, the netlist, scan and rule hooks, an
// empty model; all of it undone when the scope ends.
#ifndef CAMVIEW_TESTS_CVLAYFIX_H
#define CAMVIEW_TESTS_CVLAYFIX_H

#include <gtest/gtest.h>

#include <stdio.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/tests/testdir.h"
#include "layout/layelem.h"
#include "layout/layfont.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/tests/loglvals.h"

struct cv_laymodel {
    TestDir dir;
    cv_laymodel()
    {
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
        EXPECT_EQ(storefile(dir.file(LAY_FONTFILE), {{LAY_FONTCLASS, "standard", {1, 0}}}), 0);
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        li_initfont();
    }
    ~cv_laymodel()
    {
        delplanbuf();
        l_initlay();
        l_hooks = lay_kern_hooks{};
        li_initfont();
        f_reset();
        vs_progdir[0] = '\0';
    }
};

#endif
