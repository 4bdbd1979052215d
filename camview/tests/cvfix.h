// Helpers of the CAM view tests: a fresh model with default settings, and
// scratch files named after the running test.
#ifndef CAMVIEW_TESTS_CVFIX_H
#define CAMVIEW_TESTS_CVFIX_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/memalloc.h"
#include "camview/cvdrill.h"
#include "camview/cvgerber.h"
#include "camview/cvmodel.h"

inline std::string cv_scratch(const std::string &what)
{
    const char *d = getenv("KVBTMP");
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(d ? d : "/tmp") + "/cv_" + t->test_suite_name() + "_" + t->name() + "_" +
           what;
}

inline std::string cv_put(const std::string &what, const std::string &text)
{
    std::string p = cv_scratch(what);
    std::ofstream(p) << text;
    return p;
}

inline std::string cv_slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Empty model, default settings, every aperture undefined.
inline void cv_fresh()
{
    m_setfaillimit(-1);
    camview::cv_freeall();
    camview::cv_initsettings();
    camview::cv_gbreset();
    ASSERT_EQ(camview::alcinigbdatatab(), 0);
    camview::initgbmasktab();
}

// Reads Gerber text as a new data set on layer 0; the reader's result.
inline int cv_readtext(const std::string &text, int layer = 0)
{
    return camview::readgbset(cv_put("in.gbr", text).c_str(), layer, layer);
}

#endif
