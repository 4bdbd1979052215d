// Helpers of the plot tests: scratch file names per test and whole-file reads.
#ifndef CAM_TESTS_CAMFIX_H
#define CAM_TESTS_CAMFIX_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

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

#endif
