// Window position file: stored and loaded through the element layer; any
// doubt about it deletes it.
#include "graphics/tests/grtest.h"

#include "base/fileacc.h"

#include <string.h>
#include <unistd.h>

namespace {

// Writes the values just as given, so a test can store lists that gr_storewinpos would not
// produce. The element and the file are closed before returning, ready for gr_loadwinpos to open.
// A failing ASSERT leaves only this helper, not the calling test.
void writeelement(const std::string &path, const char *name, const std::vector<int> &v)
{
    ddb_handle h = f_open(path.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, 550, name, 1), 0);
    for (int x : v)
        ASSERT_EQ(f_storeint(h, x), 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
}

bool exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

} // namespace

TEST(WindowPositionFile, StoredAndLoadedAgain)
{
    ProgDir pd;
    memset(&grs, 0, sizeof grs);
    grs.winxcoord = 120;
    grs.winycoord = 80;
    grs.winxsize = 640;
    grs.winysize = 470;
    grs.winysizeoff = -30;          // a menu bar above the drawing area
    ASSERT_EQ(gr_storewinpos(), 0);
    grs.winxcoord = 1;              // each store replaces the element
    ASSERT_EQ(gr_storewinpos(), 0);
    memset(&grs, 0, sizeof grs);
    ASSERT_EQ(gr_loadwinpos(), 0);
    EXPECT_EQ(grs.winxcoord, 1);
    EXPECT_EQ(grs.winycoord, 80);
    EXPECT_EQ(grs.winxsize, 640);
    // The stored height is the size less the offset: 470 - (-30) = 500. That it is still 500 after
    // two stores shows that storing does not write the corrected height back into grs.
    EXPECT_EQ(grs.winysize, 500);
    EXPECT_EQ(grs.windysize, 500);
}

TEST(WindowPositionFile, MissingFileLeavesTheDefaultsAndCreatesNothing)
{
    ProgDir pd;
    memset(&grs, 0, sizeof grs);
    EXPECT_EQ(gr_loadwinpos(), -1);
    EXPECT_EQ(grs.winxsize, 0);
    EXPECT_FALSE(exists(pd.file("kvbxwin.dat")));
}

TEST(WindowPositionFile, DoubtfulFilesAreDeleted)
{
    // Each list breaks one rule of the accepted form, which is mark 1, four window values and end
    // mark 0, under the name "$". The last case has good values and only a different name.
    const struct { const char *why, *name; std::vector<int> v; } cases[] = {
        {"format mark 2", "$", {2, 10, 20, 300, 200, 0}},
        {"end mark not 0", "$", {1, 10, 20, 300, 200, 5}},
        {"a value more", "$", {1, 10, 20, 300, 200, 0, 0}},
        {"a value less", "$", {1, 10, 20, 300, 200}},
        {"another window's element", "$3", {1, 10, 20, 300, 200, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case needs its own directory. This object empties vs_progdir when it goes, so the
        // one used after the loop must be created after it, not before.
        ProgDir pd;
        writeelement(pd.file("kvbxwin.dat"), c.name, c.v);
        memset(&grs, 0, sizeof grs);
        EXPECT_EQ(gr_loadwinpos(), -1);
        // A wrong end mark or count shows only after the sizes were read, so the loader must not
        // have put them into grs by then.
        EXPECT_EQ(grs.winxsize, 0);
        EXPECT_FALSE(exists(pd.file("kvbxwin.dat")));
    }
    // Not a database file at all.
    ProgDir pd;
    FILE *f = fopen(pd.file("kvbxwin.dat").c_str(), "w");
    fputs("x=10 y=20\n", f);
    fclose(f);
    EXPECT_EQ(gr_loadwinpos(), -1);
    EXPECT_FALSE(exists(pd.file("kvbxwin.dat")));
}

TEST(WindowPositionFile, UnwritableFileIsDeleted)
{
    ProgDir pd;
    // A file that is no database cannot be opened for the store.
    FILE *f = fopen(pd.file("kvbxwin.dat").c_str(), "w");
    fputs("not a database file, long enough to be taken for one with a bad header......", f);
    fclose(f);
    memset(&grs, 0, sizeof grs);
    // Storing fails here instead of overwriting the foreign file, yet the file is removed, so a
    // later store can start afresh.
    EXPECT_EQ(gr_storewinpos(), -1);
    EXPECT_FALSE(exists(pd.file("kvbxwin.dat")));
}
