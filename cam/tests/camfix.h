// Helpers of the plot tests: scratch file names per test, whole-file reads,
// and the fresh layout kernel with default plot settings that every plot
// test starts from.
#ifndef CAM_TESTS_CAMFIX_H
#define CAM_TESTS_CAMFIX_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "cam/camaper.h"
#include "cam/camgbfill.h"
#include "cam/camplot.h"
#include "cam/camset.h"
#include "cam/camspool.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"

// A scratch file in KVBTMP named after the test group, the running test and
// what it holds, so parallel tests never share one.
inline std::string cam_scratch(const char *group, const std::string &what)
{
    const char *d = getenv("KVBTMP");
    return std::string(d ? d : "/tmp") + "/" + group + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + what;
}

// The whole file as text ("" when it cannot be read).
inline std::string cam_slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// How often `what` occurs in s.
inline size_t cam_count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        n++;
    return n;
}

// What a writer puts into a stream: run(fp) on a memory stream.
template <typename F> std::string cam_written(F run)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    EXPECT_EQ(run(fp), 0);
    fclose(fp);
    std::string s(buf, len);
    free(buf);
    return s;
}

// An empty layout kernel, the plot settings and layer table at their
// defaults, no setup loaded, an empty aperture table.
inline void cam_fixsetup()
{
    m_setfaillimit(-1);
    f_reset();
    sr_reset();
    l_hooks = lay_kern_hooks{};
    l_hooknet();
    l_hookscan();
    l_initlay();
    initplotstat();
    pltmarklay = LS_NOLAYER;
    initplotlaytab();
    initgbmasktab();
}

inline void cam_fixteardown()
{
    gbfreeblocks();
    delcon();
    l_initlay();
    l_hooks = lay_kern_hooks{};
}

// A generated board of `nodes` nodes on `layers` signal layers, the plot
// origin in the workspace's lower-left corner.
inline void cam_fixboard(int nodes, int layers = 2)
{
    bg_params p;
    bg_defaults(&p);
    p.nodes = nodes;
    p.siglayers = layers;
    ASSERT_EQ(bg_build(&p, nullptr), 0) << bg_errstat;
    pltxorg = cp.wslx;
    pltyorg = cp.wsly;
}

#endif
