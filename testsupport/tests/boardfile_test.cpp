// Generated boards written into design files: each library element is an
// element of its own, the layout loads as the generator built it, and load,
// save and load again give the same bytes.
#include "testsupport/tests/bgfix.h"

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "base/tests/testdir.h"
#include "layout/layelem.h"
#include "layout/layfont.h"
#include "layout/layrule.h"

namespace {

// Pins the clock and uses a temporary program directory with a small font file of its own. Every
// file of a test is written at the same clock value, so no time of writing can make two of them
// differ.
class BoardFile : public ::testing::Test {
protected:
    TestDir dir;

    void SetUp() override
    {
        m_setfaillimit(-1);
        f_setclock(1700000000);
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
        int h = f_open(dir.file(LAY_FONTFILE).c_str(), 2);
        ASSERT_GE(h, 0);
        ASSERT_EQ(f_storestart(h, LAY_FONTCLASS, "standard", 1), 0);
        ASSERT_EQ(f_storeint(h, 1), 0);
        ASSERT_EQ(f_storeint(h, 0), 0);
        ASSERT_EQ(f_end(h), 0);
        ASSERT_EQ(f_close(h), 0);
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        // Comes last because vs_progdir must already point to the directory and the font file must
        // be complete and closed there.
        li_initfont();
    }
    // The program directory, clock and hooks are globals that outlive the fixture, so each is put
    // back before the directory is gone.
    void TearDown() override
    {
        m_setfaillimit(-1);
        delplanbuf();
        l_initlay();
        l_hooks = lay_kern_hooks{};
        li_initfont();
        f_reset();
        f_setclock(-1);
        vs_progdir[0] = '\0';
    }
};

} // namespace

TEST_F(BoardFile, GeneratedBoardsLoadSaveAndLoadAgainToTheSameBytes)
{
    for (int nodes : {1000, 5000}) {
        SCOPED_TRACE(nodes);
        bg_params p;
        bg_defaults(&p);
        p.nodes = nodes;
        p.siglayers = nodes == 1000 ? 2 : 4;
        // One defect of every kind, so the round trip covers faulty boards as well.
        for (int k = 0; k < BG_NDEFKINDS; k++)
            p.ndef[k] = 1;
        std::string n = std::to_string(nodes);
        std::string gen = dir.file(("g" + n + ".ddb").c_str());
        std::string one = dir.file(("one" + n + ".ddb").c_str());
        std::string two = dir.file(("two" + n + ".ddb").c_str());
        // Saves do not copy the library: the targets start with it.
        ASSERT_EQ(bg_writelib(&p, one.c_str()), 0) << bg_errstat;
        ASSERT_EQ(bg_writelib(&p, two.c_str()), 0);

        ASSERT_EQ(bg_writefile(&p, gen.c_str(), nullptr), 0) << bg_errstat << " " << d_errstat;
        EXPECT_EQ(unsavedplan, 0);
        // Taken while the generator's board is still in memory; the delplanbuf below discards it,
        // so the later load cannot lean on it.
        std::vector<std::string> built = bf_digest();
        delplanbuf();
        for (const char *lib : {"BGPAD", "BGVPAD"})
            EXPECT_EQ(l_existselem(gen.c_str(), 103, lib), 1) << lib;
        for (const char *lib : {"BGTH", "BGVIA"})
            EXPECT_EQ(l_existselem(gen.c_str(), 102, lib), 1) << lib;
        for (const char *lib : {"BGR2", "BGQ4"})
            EXPECT_EQ(l_existselem(gen.c_str(), 101, lib), 1) << lib;

        ASSERT_EQ(l_loadelem(gen.c_str(), 100, "board", nullptr, 0, 0, 0), 0) << d_errstat;
        std::vector<std::string> loaded = bf_digest();
        // Equal sizes first, since the loop indexes both vectors by the same i.
        ASSERT_EQ(loaded.size(), built.size());
        // Entry 0 of a digest is the empty string pushed before the first node, so entry i
        // describes node i - 1. With 1000 nodes there are 1002 entries, and a difference in the
        // last one, the element header, is reported as node 1000.
        for (size_t i = 0; i < built.size(); i++)
            ASSERT_TRUE(loaded[i] == built[i]) << "node " << i - 1;
        ASSERT_EQ(l_saveelem(one.c_str(), "board", 0, 0, 0), 0) << d_errstat;
        ASSERT_EQ(l_loadelem(one.c_str(), 100, "board", nullptr, 0, 0, 0), 0) << d_errstat;
        // This save comes from a reload of the first saved file, so a loss that shows only on the
        // second pass is caught too.
        ASSERT_EQ(l_saveelem(two.c_str(), "board", 0, 0, 0), 0) << d_errstat;
        delplanbuf();
        std::vector<unsigned char> g = readbytes(gen);
        // Three empty reads would compare equal and prove nothing.
        ASSERT_FALSE(g.empty());
        EXPECT_TRUE(g == readbytes(one));
        EXPECT_TRUE(g == readbytes(two));
    }
}

TEST_F(BoardFile, AFileThatCannotBeWrittenIsAStatus)
{
    bg_params p;
    bg_defaults(&p);
    // The subdirectory is not created, so the file cannot be opened for writing.
    std::string bad = dir.file("missing/b.ddb");
    EXPECT_EQ(bg_writefile(&p, bad.c_str(), nullptr), -1);
    EXPECT_EQ(bg_errstat, BG_EFILE);
    EXPECT_EQ(planclass, -1);
}

// Without its stored levels the board loads the same, and its next save
// writes the levels the generator wrote.
TEST_F(BoardFile, ABoardWithoutStoredLevelsLoadsAsGenerated)
{
    bg_params p;
    bg_defaults(&p);
    p.ndef[BG_SHORT] = 1;
    p.ndef[BG_OPEN] = 1;
    std::string gen = dir.file("g.ddb"), one = dir.file("one.ddb");
    ASSERT_EQ(bg_writelib(&p, one.c_str()), 0);
    ASSERT_EQ(bg_writefile(&p, gen.c_str(), nullptr), 0);
    std::vector<std::string> built = bf_digest();
    // Read before the levels are deleted below; these bytes are what the later save has to
    // reproduce.
    std::vector<unsigned char> withlevels = readbytes(gen);
    delplanbuf();
    int h = f_open(gen.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(l_deledcon(h), 0);
    ASSERT_EQ(f_close(h), 0);
    // Proves that the levels are really gone, otherwise the load below would not test anything
    // new.
    ASSERT_EQ(l_existselem(gen.c_str(), 151, "board"), 0);

    ASSERT_EQ(l_loadelem(gen.c_str(), 100, "board", nullptr, 0, 0, 0), 0) << d_errstat;
    EXPECT_TRUE(bf_digest() == built);
    ASSERT_EQ(l_saveelem(one.c_str(), "board", 0, 0, 0), 0);
    EXPECT_TRUE(readbytes(one) == withlevels);
}

// Memory running out anywhere while the file is written is a status; the
// model can be discarded and the next write succeeds.
TEST_F(BoardFile, ExhaustedMemoryWhileWritingIsAStatus)
{
    bg_params p;
    bg_defaults(&p);
    // Each limit builds and writes the whole board again, so the board is kept small.
    p.nodes = 40;
    std::string gen = dir.file("g.ddb");
    int res = -1;
    long limit = 0;
    for (; res != 0; limit++) {
        // A failed pass can leave part of a board behind, and the generator refuses a model that
        // already holds an element.
        delplanbuf();
        m_setfaillimit(limit);
        res = bg_writefile(&p, gen.c_str(), nullptr);
        int st = bg_errstat;
        m_setfaillimit(-1);
        if (res != 0) {
            // Both statuses count, as memory can run out in the building or in the file writing.
            ASSERT_TRUE(st == BG_ENOMEM || st == BG_EFILE) << limit << " " << st;
        }
        // Ends the test if no limit is ever enough, instead of looping forever.
        ASSERT_LT(limit, 100000);
    }
    delplanbuf();
    // The limit was raised once more after the successful pass: a write that succeeded at 500
    // would print 501 here.
    ASSERT_EQ(l_loadelem(gen.c_str(), 100, "board", nullptr, 0, 0, 0), 0) << limit;
}
