// Golden matrix dumps of small boards fed through the entry points: a DIP
// with a net, a mirrored SMD part, and a split power layer.
#include <stdio.h>

#include <string>

#include <gtest/gtest.h>

#include "router/testhost/rdump.h"
#include "router/testhost/rjobgen.h"
#include "router/testhost/rechost.h"
#include "router/tests/rtestboard.h"

namespace {

class GoldenTest : public ::testing::Test {
protected:
    // The evaluation of existing paths reports to a host.
    r_rechost host;
    void SetUp() override
    {
        tb_reset();
        rh_register(&host);
    }
    void TearDown() override
    {
        if (callseq > 0)
            r_term();
        r_sethost(nullptr);
        tb_reset();
    }
};

// Feeds a script and returns the dump of every layer.
std::string feed(const char *script)
{
    int status;
    int line = rj_replay(script, &status);
    EXPECT_EQ(line, 0) << "status " << status;
    return rh_dumpall();
}

const char *const head = "init 6 40 60 2 1 9 0\n"
                         "clrpoly\npoly 0 0 0\npoly 2400 0 0\npoly 2400 1440 0\npoly 0 1440 0\n"
                         "border\n"
                         "padstack 4 0 0 100\nstdpad 4 -1 2 70\n";

TEST_F(GoldenTest, DipBoard)
{
    std::string s = std::string(head) +
                    "padstack 1 0 0 180\nstdpad 1 -1 2 130\nviastack 4\n"
                    "part 1 1 480 480 0 0 0 -1 0 0\n"
                    "pin 1 1 1 0 480 0 0 -1 1 60 0\npin 2 2 1 0 0 0 0 -1 1 60 0\n"
                    "pin 3 3 1 1440 0 0 0 -1 1 60 0\npin 4 4 1 1440 480 0 0 -1 1 60 0\n"
                    "clrpoly\npoly 840 600 0\npoly 1200 600 0\npoly 1200 840 0\npoly 840 840 0\n"
                    "farea 1\n"
                    "con 5 0 0 3 1 2 3\n"
                    "clrpath\npath 480 480 0\npath 1920 480 0\nconpath 5 1 0 60 1\n"
                    "evalpaths\n";
    std::string got = feed(s.c_str());
    const char *golden = R"(layer 0
#########################
#########################
#########################
#########################
####.................####
####.PPP.........PPP.####
####.PPP.........PPP.####
####.PPP.........PPP.####
####.................####
####.PPP.........PPP.####
####.PPPFFFFFFFFFPPP.####
####.PPP.........PPP.####
####.................####
#########################
#########################
#########################
#########################
layer 1
#########################
#########################
#########################
#########################
####.................####
####.PPP.........PPP.####
####.PPP.........PPP.####
####.PPP.XXXX....PPP.####
####.....XXXX........####
####.PPP.XXXX....PPP.####
####.PPP.........PPP.####
####.PPP.........PPP.####
####.................####
#########################
#########################
#########################
#########################
)";
    EXPECT_EQ(got, golden) << got;
}

TEST_F(GoldenTest, MirroredSmdPart)
{
    std::string s = std::string(head) +
                    "padstack 2 0 0 0\n"
                    "clrpoly\npoly -100 -40 0\npoly 100 -40 0\npoly 100 40 0\npoly -100 40 0\n"
                    "paddef 2 0\nviastack 4\n"
                    "part 1 1 720 720 0 0 0 1 0 0\n"
                    "pin 1 1 1 0 0 0 0 -1 2 60 0\npin 2 2 1 0 240 0 0 -1 2 60 0\n"
                    "pin 3 3 1 720 0 0 0 -1 2 60 0\n"
                    "evalpaths\n";
    std::string got = feed(s.c_str());
    const char *golden = R"(layer 0
#########################
#########################
#########################
#########################
####.................####
####.................####
####.................####
####.................####
####.................####
####.................####
####.................####
####.................####
####.................####
#########################
#########################
#########################
#########################
layer 1
#########################
#########################
#########################
#########################
####.................####
####.................####
####.................####
####.................####
####...PPP...PPP.....####
####.................####
####...PPP...........####
####.................####
####.................####
#########################
#########################
#########################
#########################
)";
    EXPECT_EQ(got, golden) << got;
}

TEST_F(GoldenTest, SplitPowerLayer)
{
    std::string s = std::string(head) +
                    "padstack 1 0 0 180\nstdpad 1 -1 2 130\nviastack 4\n"
                    "pin 1 -1 -1 480 480 0 0 -1 1 60 0\npin 2 -1 -1 1920 960 0 0 -1 1 60 0\n"
                    "pin 3 -1 -1 1440 960 0 0 -1 1 60 0\n"
                    "clrpoly\npoly 0 0 0\npoly 2400 0 0\npoly 2400 1440 0\npoly 0 1440 0\n"
                    "powarea 0 9\n"
                    "clrpoly\npoly 1200 720 0\npoly 2400 720 0\npoly 2400 1440 0\npoly 1200 1440 0\n"
                    "powarea 0 11\n"
                    "con 9 0 0 1 1\ncon 11 0 0 2 2 3\n"
                    "evalpaths\n";
    std::string got = feed(s.c_str());
    char buf[160];
    for (int i = 0; i < rv_spa.n; i++) {
        const rt_split_area *a = rv_spa[i];
        snprintf(buf, sizeof buf, "split %d net %d parent-first-child %d sibling %d\n", i,
                 a->net >= 0 ? rv_lec[a->net]->netnum : -1, a->child, a->sibling);
        got += buf;
    }
    for (int i = 0; i < rv_lcon.n; i++) {
        snprintf(buf, sizeof buf, "con pin %d to %d\n", rv_lcon[i]->pin1, rv_lcon[i]->pin2);
        got += buf;
    }
    const char *golden = R"(layer 0
#########################
#########################
#########################
#########################
####.................####
####.........PPP.PPP.####
####.........PPP.PPP.####
####.........PPP.PPP.####
####.................####
####.PPP.............####
####.PPP.............####
####.PPP.............####
####.................####
#########################
#########################
#########################
#########################
layer 1
#########################
#########################
#########################
#########################
####.................####
####.........PPP.PPP.####
####.........PPP.PPP.####
####.........PPP.PPP.####
####.................####
####.PPP.............####
####.PPP.............####
####.PPP.............####
####.................####
#########################
#########################
#########################
#########################
split 0 net 9 parent-first-child 1 sibling -1
split 1 net 11 parent-first-child -1 sibling -1
con pin 0 to -64
con pin 2 to 1
)";
    EXPECT_EQ(got, golden) << got;
}

} // namespace
