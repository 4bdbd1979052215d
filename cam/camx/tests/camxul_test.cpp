// The cam_ functions of the User Language: every program of the corpus
// (tests/corpus/*.ul) runs as the start-up program "cam_st" with a board
// loaded and writes its results into "out.txt", compared with its ".out".
#include "cam/camx/tests/camxfix.h"

#include <unistd.h>

#include "layouteditor/voguser.h"
#include "testsupport/progtest.h"

namespace {

using CamUl = CamHeadless;

TEST_F(CamUl, CorpusProgramsWriteTheirExpectedResults)
{
    std::string corpus = std::string(KVB_TEST_SOURCE_DIR) + "/corpus";
    std::vector<std::string> names = ultest::corpusnames(corpus);
    ASSERT_GE(names.size(), 3u);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
    loadboard();
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        pd.compile("cam_st", ultest::readfile(corpus + "/" + n + ".ul"));
        unlink(pd.file("out.txt").c_str());
        initplotstat();
        initplotlaytab();
        runulstartup();
        EXPECT_EQ(ultest::readfile(pd.file("out.txt")), ultest::readfile(corpus + "/" + n + ".out"))
            << dialtext;
    }
    EXPECT_EQ(chdir(here), 0);
}

TEST_F(CamUl, OnlyTheProgramsOwnAndTheSharedFunctionsAreOffered)
{
    int own = 0;
    for (int f = 0; f < UL_FCTMAX; f++) {
        const char *n = ul_sysfct[f].name;
        if (!n || !*n)
            continue;
        ul_sysfct_fn fn = uli_getfct(f);
        if (!(ul_sysfct[f].callermask & UL_CALLER_CAM)) {
            EXPECT_EQ(fn, ul_0) << n;
        }
        if (strncmp(n, "cam_", 4) == 0) {
            EXPECT_NE(fn, ul_0) << n;
            own++;
        }
    }
    EXPECT_EQ(own, 15);
}

} // namespace
