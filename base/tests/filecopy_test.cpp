// Element copies with everything they reference, and new element names.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/dbcheck.h"
#include "base/tests/elemtest.h"
#include "base/tests/testdir.h"

namespace {

using Key = std::pair<int32_t, std::string>;

// A layout-like graph: a layout referencing parts, parts referencing
// padstacks, padstacks referencing pads; shared and cyclic references.
const std::map<Key, std::vector<Key>> kGraph = {
    {{100, "board"}, {{101, "dip14"}, {101, "so8"}, {103, "via"}, {100, "board"}}},
    {{101, "dip14"}, {{102, "ps60"}, {102, "ps60"}, {101, "so8"}}},
    {{101, "so8"}, {{102, "smd"}, {101, "dip14"}}},           // cycle dip14 <-> so8
    {{102, "ps60"}, {{103, "round60"}, {103, "via"}}},
    {{102, "smd"}, {{103, "rect"}, {102, "missing"}}},        // a missing element is skipped
    {{103, "round60"}, {}},
    {{103, "rect"}, {}},
    {{103, "via"}, {{102, "ps60"}}},                          // cycle ps60 <-> via
    {{100, "other"}, {{103, "rect"}}},                        // not referenced by board
};

// Stores an element whose values reference each of its references and
// carry its name, so that copies can be told apart from other versions.
void storeelem(int h, const Key &k, const std::vector<Key> &refs, int tag, int replace = 0)
{
    ASSERT_EQ(f_storestart(h, k.first, k.second.c_str(), replace), 0);
    f_storeint(h, tag);
    f_storestr(h, k.second.c_str(), 40);
    f_storeopsect(h);
    for (const auto &r : refs)
        f_storeref(h, r.first, r.second.c_str());
    f_storeclsect(h);
    ASSERT_EQ(f_end(h), 0);
}

int tagof(int h, const Key &k)
{
    if (f_search(h, k.first, k.second.c_str()) != 0)
        return -1;
    int v = -1;
    f_loadint(h, &v);
    f_end(h);
    return v;
}

std::set<Key> keysof(int h)
{
    std::set<Key> out;
    for (int32_t cls : {100, 101, 102, 103})
        for (int r = f_first(h, cls); r == 0; r = f_next(h)) {
            out.insert({cls, f_curkey});
            f_end(h);
        }
    return out;
}

struct ElementCopy : ::testing::Test {
    TestDir dir;
    KvbtmpScope tmp{dir.path};
    std::string srcpath = dir.file("lib.ddb"), dstpath = dir.file("design.ddb");
    int src = -1, dst = -1;
    void SetUp() override
    {
        f_reset();
        d_reset();
        f_setclock(kFixedTime);
        src = f_open(srcpath.c_str(), 2);
        ASSERT_GE(src, 0);
        for (const auto &[k, refs] : kGraph)
            storeelem(src, k, refs, 1);
        ASSERT_EQ(d_flush(src), 0);           // other handles may open it now
        dst = f_open(dstpath.c_str(), 2);
        ASSERT_GE(dst, 0);
    }
    void TearDown() override
    {
        for (int h : {src, dst})
            if (h >= 0 && d_isopen(h)) {
                EXPECT_TRUE(fileclean(h));
            }
        f_reset();
        d_reset();
    }
};

} // namespace

TEST_F(ElementCopy, CopyReproducesTheReferencedGraphOnce)
{
    f_setclock(kFixedTime + 3600);            // copies keep the stored time
    ASSERT_EQ(f_refcopy(dst, src, 100, "board", 0), 0);
    std::set<Key> want = {{100, "board"}, {101, "dip14"}, {101, "so8"}, {102, "ps60"},
                          {102, "smd"}, {103, "round60"}, {103, "rect"}, {103, "via"}};
    EXPECT_EQ(keysof(dst), want);
    for (const auto &k : want)
        EXPECT_EQ(rawrecord(dst, k.first, k.second.c_str()), rawrecord(src, k.first, k.second.c_str()))
            << k.second;
    // Both handles are idle again and usable.
    EXPECT_EQ(tagof(dst, {101, "so8"}), 1);
    EXPECT_EQ(tagof(src, {100, "other"}), 1);

    EXPECT_EQ(f_refcopy(dst, src, 100, "nothing", 0), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    EXPECT_EQ(tagof(dst, {100, "board"}), 1);
    EXPECT_EQ(f_refcopy(dst, src, 100, "", 0), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
}

TEST_F(ElementCopy, WithoutReplaceElementsOfTheDestinationStayButAreFollowed)
{
    // The destination's so8 is another version; what the source's so8
    // references (smd, rect) is still copied.
    storeelem(dst, {101, "so8"}, {}, 2);
    ASSERT_EQ(f_refcopy(dst, src, 100, "board", 0), 0);
    EXPECT_EQ(tagof(dst, {101, "so8"}), 2);
    EXPECT_EQ(tagof(dst, {102, "smd"}), 1);
    EXPECT_EQ(tagof(dst, {103, "rect"}), 1);

    // With replace it becomes the source's version.
    ASSERT_EQ(f_refcopy(dst, src, 101, "so8", 1), 0);
    EXPECT_EQ(tagof(dst, {101, "so8"}), 1);
}

TEST_F(ElementCopy, UpdateCopiesWhatTheDestinationElementReferences)
{
    // The design's board references only so8 and rect; the library has newer versions.
    storeelem(dst, {100, "board"}, {{101, "so8"}, {103, "rect"}}, 5);
    storeelem(dst, {103, "rect"}, {}, 5);
    ASSERT_EQ(f_refupdate(dst, src, 100, "board", 1), 0);
    EXPECT_EQ(tagof(dst, {100, "board"}), 5);  // itself untouched
    EXPECT_EQ(tagof(dst, {103, "rect"}), 1);   // replaced
    EXPECT_EQ(tagof(dst, {101, "so8"}), 1);
    EXPECT_EQ(tagof(dst, {101, "dip14"}), 1);  // through so8
    EXPECT_EQ(tagof(dst, {103, "round60"}), 1);
    EXPECT_EQ(keysof(dst).count({100, "other"}), 0u);

    EXPECT_EQ(f_refupdate(dst, src, 100, "other", 1), -1);  // not in dst
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    EXPECT_EQ(tagof(dst, {100, "board"}), 5);
}

TEST_F(ElementCopy, CopyingOntoTheSameFileIsRefusedUnderAnySpelling)
{
    ASSERT_EQ(symlink(srcpath.c_str(), dir.file("link.ddb").c_str()), 0);
    ASSERT_EQ(link(srcpath.c_str(), dir.file("hard.ddb").c_str()), 0);
    const std::string spellings[] = {srcpath, dir.path + "/./lib.ddb", dir.path + "//lib.ddb",
                                     dir.file("link.ddb"), dir.file("hard.ddb")};
    ASSERT_EQ(f_close(dst), 0);
    for (const auto &p : spellings) {
        SCOPED_TRACE(p);
        int same = f_open(p.c_str(), 1);
        ASSERT_GE(same, 0);
        EXPECT_EQ(f_refcopy(same, src, 100, "board", 1), -1);
        EXPECT_EQ(d_errstat, DDB_EINVAL);
        EXPECT_EQ(f_refupdate(same, src, 100, "board", 1), -1);
        EXPECT_EQ(d_errstat, DDB_EINVAL);
        EXPECT_EQ(tagof(same, {100, "board"}), 1);  // refused before any change
        ASSERT_EQ(f_close(same), 0);
    }
    EXPECT_EQ(f_refcopy(src, src, 100, "board", 1), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    dst = -1;
}

TEST_F(ElementCopy, AFailedReplacingCopyKeepsTheOldElement)
{
    // A source element whose second data block is damaged: its header
    // reads, its record cannot be copied whole.
    std::vector<int> big(600, 5000);
    storeints(src, 104, "bad", big);
    storeelem(dst, {104, "bad"}, {}, 2);
    ASSERT_EQ(f_close(src), 0);
    std::vector<uint8_t> bytes = readfile(srcpath);
    int damaged = 0;
    for (size_t b = 512; b + 512 <= bytes.size(); b += 512)
        if (bytes[b + 511] == DDB_BT_DATA && bytes[b + 4] == 0) {
            bytes[b + 511] = 0;               // no longer a data block
            damaged++;
        }
    ASSERT_EQ(damaged, 1);
    FILE *f = fopen(srcpath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    src = f_open(srcpath.c_str(), 0);
    ASSERT_GE(src, 0);

    EXPECT_EQ(f_refcopy(dst, src, 104, "bad", 1), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    EXPECT_EQ(f_storestart(dst, 1, "x", 0), -1);   // broken until closed
    ASSERT_EQ(f_close(dst), 0);
    dst = f_open(dstpath.c_str(), 0);
    ASSERT_GE(dst, 0);
    EXPECT_EQ(tagof(dst, {104, "bad"}), 2);
    f_close(src);                             // damaged on purpose
    src = -1;
}

// From a file opened for salvage only elements whose streams decode are
// copied: a referenced one that does not is passed over and reported (and
// what only it references is not reached); the requested one fails with 6
// before anything is written.
TEST_F(ElementCopy, FromASalvageHandleOnlyElementsThatDecodeAreCopied)
{
    std::vector<uint8_t> rec = rawrecord(src, 102, "ps60");
    ASSERT_EQ(rec.back(), 0xE7);              // the section of its references
    rec.back() = 0xE3;                        // no lead byte
    writeraw(src, 102, "ps60", rec);
    ASSERT_EQ(f_close(src), 0);
    src = f_opensalvage(srcpath.c_str());
    ASSERT_GE(src, 0);
    std::vector<Key> reported;
    f_setsalvagereport(
        [](int32_t cls, const char *name, void *ctx) {
            static_cast<std::vector<Key> *>(ctx)->push_back({cls, name});
        },
        &reported);

    ASSERT_EQ(f_refcopy(dst, src, 100, "board", 0), 0);
    std::set<Key> want = {{100, "board"}, {101, "dip14"}, {101, "so8"}, {102, "smd"},
                          {103, "rect"}, {103, "via"}};
    EXPECT_EQ(keysof(dst), want);
    EXPECT_EQ(reported, (std::vector<Key>{{102, "ps60"}}));

    reported.clear();
    EXPECT_EQ(f_refcopy(dst, src, 102, "ps60", 0), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    EXPECT_TRUE(reported.empty());
    storeelem(dst, {103, "after"}, {}, 3);   // the destination is idle
    EXPECT_EQ(keysof(dst).count({102, "ps60"}), 0u);
    f_setsalvagereport(nullptr, nullptr);
}

TEST(NewKey, TakesTheNextNumberOfThePattern)
{
    TestDir dir;
    f_reset();
    d_reset();
    const struct {
        const char *what;
        std::vector<const char *> names;   // of class 850
        const char *pattern;
        const char *result;                // null: status 128
    } cases[] = {
        {"empty class", {}, "n??", "n10"},
        {"above the highest", {"n10", "n11", "n5"}, "n??", "n12"},
        {"only a number below the range", {"n05"}, "n??", "n10"},
        {"highest taken", {"n99"}, "n??", nullptr},
        {"carry", {"u19x"}, "u??x", "u20x"},
        {"other names between", {"n12", "n12a", "n1z", "n3", "nn"}, "n??", "n13"},
        {"run at the start", {"17ic"}, "??ic", "18ic"},
        {"single digit", {"r1", "r2", "r9a"}, "r?", "r3"},
        {"four digits", {"n1000", "n0999"}, "n????", "n1001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string p = dir.file("k.ddb");
        int h = f_open(p.c_str(), 2);
        ASSERT_GE(h, 0);
        for (const char *n : c.names)
            storeints(h, 850, n, {});
        storeints(h, 851, "n98", {});         // another class counts for nothing
        char result[DDB_MAXNAME + 1];
        d_errstat = 42;
        int r = f_newkey(h, 850, c.pattern, result);
        if (!c.result) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
        } else {
            ASSERT_EQ(r, 0) << d_errstat;
            EXPECT_STREQ(result, c.result);
            EXPECT_EQ(d_errstat, 42);         // left as it was
        }
        f_close(h);
    }
    int h = f_open(dir.file("k.ddb").c_str(), 2);
    char result[DDB_MAXNAME + 1];
    std::string p41 = std::string(39, 'p') + "??";
    for (const char *bad : {"nopattern", "a?b?", p41.c_str()}) {
        EXPECT_EQ(f_newkey(h, 850, bad, result), -1) << bad;
        EXPECT_EQ(d_errstat, DDB_EINVAL);
    }
    f_reset();
    d_reset();
}
