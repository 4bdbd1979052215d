// The small interactive program on its own Xvfb with real events: its
// start-up program defines menu programs and a key program from
// "kprefs.dat", a queued choice runs a menu program whose waits are answered
// by queued items and whose printf output shows in the workspace, and a real
// key press runs the key program, which leaves the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/chainli.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/xtest/xsteps.h"
#include "graphics/xtest/xvfbfix.h"
#include "ulang/testhost/ulxhost.h"
#include "ulang/tests/ultesthost.h"

namespace {

struct XHost : ::testing::Test {
    XvfbFixture x{24};
    std::string dir;
    char here[4096] = {};
    xt_steps steps;
    int idles = 0;

    static void idle(void *ctx)
    {
        XHost *t = static_cast<XHost *>(ctx);
        xt_idlestep(t->x, t->steps, t->idles, 6000, "the program did not end");
        gr_syncevents();
        usleep(2000);
    }
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        dir = ultest::scratchdir("xhost");
        ASSERT_FALSE(dir.empty());
        for (const char *src : {"ulx_st", "mone", "keyprog"}) {
            std::string out;
            ASSERT_EQ(ultest::compile(dir,
                                      std::string(KVB_TEST_SOURCE_DIR) + "/xhost/" + src + ".ul",
                                      &out),
                      0)
                << out;
        }
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.c_str());
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        hg_idle = {};
        ulx_close();
        vs_progdir[0] = 0;
        if (here[0]) {
            EXPECT_EQ(chdir(here), 0);
        }
    }
    std::string out() { return ultest::readfile(dir + "/out.txt"); }
    // Pixels of the workspace text colour in the first text row.
    int textpixels()
    {
        XSync(gr_dispid, False);
        int cy = hg_charysize;
        int y2 = wareay2;
        auto px = x.grab(grs.winid, wareax1, grafyrange - 1 - y2, 20 * hg_charxsize, cy);
        int n = 0;
        for (uint32_t p : px) {
            int rgb[3];
            x.rgb(p, rgb);
            n += rgb[0] == gr_truepal[wstextcol][0] && rgb[1] == gr_truepal[wstextcol][1] &&
                 rgb[2] == gr_truepal[wstextcol][2];
        }
        return n;
    }
};

TEST_F(XHost, StartupKeyAndMenuProgramsRunOnRealEvents)
{
    ASSERT_EQ(ulx_open(), 0);
    gr_syncevents();
    EXPECT_EQ(textpixels(), 0);
    int shown = -1;
    // The menu program ran from the queued choice before the first wait.
    steps.push_back([&] {
        if (out().find("mone done") == std::string::npos)
            return false;
        shown = textpixels();
        x.screenshot(grs.winid, "printf");
        x.focus(grs.winid);
        return true;
    });
    steps.push_back([&] {
        x.key("k");
        return true;
    });
    hg_idle = {this, idle};
    ulx_mainloop();
    hg_idle = {};
    EXPECT_GT(shown, 20) << "printf output not in the workspace";
    EXPECT_EQ(out(), "st 0 0 0\n"
                     "key 0\n"
                     "mone menu 10001\n"
                     "mouse 0.010 0.020 16\n"
                     "point 0 0.030 0.040\n"
                     "text [hallo]\n"
                     "askint 31 0\n"
                     "confirm 0 1\n"
                     "nested -1\n"
                     "mone done\n"
                     "key ran\n");
    // The menu items carry the codes of their programs.
    for (int line = 3; line < 6; line++)
        EXPECT_EQ(finditem(findmenu(50), line)->selection, 10000 + line - 3);
}

} // namespace
