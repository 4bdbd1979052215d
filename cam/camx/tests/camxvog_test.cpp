// The CAM processor started from the layout editor: the editor runs on its
// own X server with a generated board loaded, "&CAM-Prozessor" is clicked in
// its menu column, and the editor gives way to the real CAM processor of
// the program directory. The processor's load program notes the element it
// got and chooses "Haupt&menue", whose stand-in logs its arguments. The
// editor runs in a child process, since a program switch replaces the
// process.
#include "cam/camx/tests/camxfix.h"
#include "layouteditor/vog/vog.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(CamFromLayoutEditor, MenuChoiceHandsTheLayoutOver)
{
    ScratchProgDir pd;
    pd.frame(0);
    camwriteboard(pd.file("board.ddb"), 200, 5);
    unlink(pd.file("cam").c_str());
    ASSERT_EQ(symlink(CAM_PROGRAM, pd.file("cam").c_str()), 0);
    unlink(pd.file("shell").c_str());
    ultest::writefile(pd.file("shell"), ultest::readfile(STUB_PROGRAM));
    ASSERT_EQ(chmod(pd.file("shell").c_str(), 0755), 0);
    pd.compile("cam_load", R"(main()
{
    int fh;
    fh = fopen("cam.txt", 1);
    fprintf(fh, "%d|%s|%s\n", kvb_planddbclass(), kvb_planfname(), kvb_planename());
    fclose(fh);
    kvb_storemenuiact(1, 601, 1);
}
)");

    char here[4096] = {};
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child's own server outlives the switches: it ends with the
        // last program of the chain.
        XvfbFixture x(24);
        if (!x.ok())
            _exit(120);
        XProgRun r(x);
        // Side-menu mode: the two status lines and ten main menu lines,
        // then the pull-down; "&CAM-Prozessor" is line 4 of the other
        // functions.
        const int MAINROW = 2, PULLROW = 12;
        r.step([] { return planclass == DDB_CL_LAYOUT && menumainmcode == VOG_MAINMENU; });
        r.menurow(MAINROW + 9);
        r.step([] { return selsubmenu == 9 && menusubmcode == 9; });
        r.menurow(PULLROW + 4);
        std::vector<std::string> args = {"vog", "*runvog*", pd.path(), "board.ddb", "board"};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Only a failed switch comes back here.
        int st = vog::vogmain((int)args.size(), argv.data(),
                              [](void *c) { static_cast<XProgRun *>(c)->chain(); }, &r);
        _exit(100 + (st & 0x7f));
    }
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    EXPECT_EQ(chdir(here), 0);
    ASSERT_TRUE(WIFEXITED(ws)) << ws;
    EXPECT_EQ(WEXITSTATUS(ws), 0);
    EXPECT_EQ(ultest::readfile(pd.file("cam.txt")), "100|board.ddb|board\n");
    EXPECT_EQ(ultest::readfile(pd.file("calls.txt")),
              "shell|shell|*runsh*|" + pd.path() + "|board.ddb\n");
}

} // namespace
