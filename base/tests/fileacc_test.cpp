// Element streams: store, load, list and delete elements of every value
// kind, spill files, the old format, damaged streams and the checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/chksum.h"
#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/tests/dbcheck.h"
#include "base/tests/elemtest.h"
#include "base/tests/testdir.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Runs the element calls on a fresh file in a temporary directory and checks results both through
// the loading calls and in the raw bytes. SetUp clears the library's state, fixes the clock that
// header() relies on and opens the file as h. TearDown checks the file behind h, if it is still
// open, so a test that closes h either reopens it or leaves it closed to skip that check. The
// member order matters: tmp needs dir.path when it is built, and it puts KVBTMP back before dir is
// destroyed.
struct ElementStream : ::testing::Test {
    TestDir dir;
    KvbtmpScope tmp{dir.path};
    std::string path = dir.file("e.ddb");
    int h = -1;
    void SetUp() override
    {
        f_reset();
        d_reset();
        // The store time goes into the header of each record, so without a fixed clock neither
        // header() nor a byte comparison of two files could match.
        f_setclock(kFixedTime);
        h = f_open(path.c_str(), 2);
        ASSERT_GE(h, 0);
    }
    void TearDown() override
    {
        // Whatever a test did, the file's blocks, keys and records agree.
        if (h >= 0 && d_isopen(h)) {
            EXPECT_TRUE(fileclean(h));
        }
        f_reset();
        d_reset();
    }
};

// The header bytes that a store at kFixedTime writes for (class, name)
// and its references.
Bytes header(int32_t cls, const char *name, const std::vector<std::pair<int32_t, std::string>> &refs = {})
{
    Bytes b;
    // -1 encodes as the single byte 0x7F. As the first byte of a record it marks a header with a
    // format number; an old-format record starts with its class instead.
    appendint(b, -1);
    appendint(b, F_FORMAT);
    appendint(b, cls);
    appendstr(b, name);
    struct tm tm;
    time_t t = kFixedTime;
    // The time is stored as local time, so the expected bytes are worked out in the time zone of
    // the machine that runs the test.
    localtime_r(&t, &tm);
    for (int v : {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900})
        appendint(b, v);
    for (const auto &r : refs) {
        appendint(b, r.first);
        appendstr(b, r.second.c_str());
    }
    // The same 0x7F, read as -1 in the place of a class, ends the reference table. The values
    // begin right after it.
    b.push_back(0x7F);
    return b;
}

} // namespace

TEST_F(ElementStream, StoredValuesHaveTheDocumentedBytes)
{
    ASSERT_EQ(f_storestart(h, 100, "bytes", 0), 0);
    // The values sit at the edges of the integer forms. One byte holds 63 as 3F and -63 as 41, but
    // -64 already takes two, BF C0. Two bytes reach 8191 as 9F FF, four bytes start at 8192 as C0
    // 00 20 00, and 1 << 28 needs the tag E0 and four more bytes.
    for (int v : {63, -63, 64, -64, 8191, 8192, 1 << 28, -1})
        ASSERT_EQ(f_storeint(h, v), 0);
    ASSERT_EQ(f_storedbl(h, 1.0), 0);
    ASSERT_EQ(f_storestr(h, "ab", 40), 0);
    ASSERT_EQ(f_storeref(h, 101, "pad"), 0);
    ASSERT_EQ(f_storeopsect(h), 0);
    ASSERT_EQ(f_storeref(h, 101, "pad"), 0);  // the same pair: index 0 again
    ASSERT_EQ(f_end(h), 0);                   // closes the section

    Bytes want = header(100, "bytes", {{101, "pad"}});
    // After the integers come E2 with a four-byte float, E4 with a zero-terminated string and E5
    // with a table index. E6 and E7 open and close a section. The second reference is again E5 00,
    // and the last E7 comes from f_end.
    Bytes values = {0x3F, 0x41, 0x80, 0x40, 0xBF, 0xC0, 0x9F, 0xFF, 0xC0, 0x00, 0x20, 0x00,
                    0xE0, 0x10, 0x00, 0x00, 0x00, 0x7F, 0xE2, 0x3F, 0x80, 0x00, 0x00,
                    0xE4, 0x61, 0x62, 0x00, 0xE5, 0x00, 0xE6, 0xE5, 0x00, 0xE7};
    want.insert(want.end(), values.begin(), values.end());
    EXPECT_EQ(rawrecord(h, 100, "bytes"), want);
}

TEST_F(ElementStream, EveryValueKindLoadsAsStored)
{
    const int32_t ints[] = {0, 1, -1, 63, -64, 8191, -8192, 8192, (1 << 28) - 1, 1 << 28, INT32_MAX, INT32_MIN};
    std::string longstr(1000, 'x');
    ASSERT_EQ(f_storestart(h, 100, "all", 0), 0);
    for (int32_t v : ints)
        ASSERT_EQ(f_storelong(h, v), 0);
    ASSERT_EQ(f_storedbl(h, -2.5), 0);
    ASSERT_EQ(f_storedbl(h, 0.1), 0);
    ASSERT_EQ(f_storestr(h, "", 0), 0);
    ASSERT_EQ(f_storestr(h, longstr.c_str(), 1000), 0);
    // f_storenid only enters the pair in the reference table and returns its index; it puts no
    // value in the stream. That is why the first reference loaded below is "sym" and not "pad1".
    int pad = f_storenid(h, 101, "pad1");
    ASSERT_EQ(pad, 0);
    ASSERT_EQ(f_storeref(h, 102, "sym"), 0);
    ASSERT_EQ(f_storetid(h, pad), 0);
    // The pair is already in the table from f_storeref, so its index 1 comes back and the table
    // stays at two entries.
    ASSERT_EQ(f_storenid(h, 102, "sym"), 1);
    // Only indexes 0 and 1 exist. The refused call writes nothing, so the integer 0 stored next
    // directly follows the reference to "pad1".
    ASSERT_EQ(f_storetid(h, 2), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    ASSERT_EQ(f_storeint(h, 0), 0);
    ASSERT_EQ(f_end(h), 0);

    ASSERT_EQ(f_search(h, 100, "all"), 0);
    EXPECT_EQ(f_getformat(h), 1);
    int s, mi, ho, da, mo, ye;
    ASSERT_EQ(f_getupdtime(h, &s, &mi, &ho, &da, &mo, &ye), 0);
    struct tm tm;
    time_t t = kFixedTime;
    localtime_r(&t, &tm);
    EXPECT_EQ(ye, tm.tm_year + 1900);
    EXPECT_EQ(mo, tm.tm_mon + 1);
    EXPECT_EQ(da, tm.tm_mday);
    EXPECT_EQ(s, tm.tm_sec);
    ASSERT_EQ(f_getrefcount(h), 2);
    int32_t cls;
    char name[DDB_MAXNAME + 1];
    ASSERT_EQ(f_getrefentry(h, 1, &cls, name), 0);
    EXPECT_EQ(cls, 102);
    EXPECT_STREQ(name, "sym");
    EXPECT_EQ(f_getrefentry(h, 2, &cls, name), -1);

    for (int32_t v : ints) {
        EXPECT_EQ(f_gettype(h), F_TYPEINT);
        int32_t got;
        ASSERT_EQ(f_loadlong(h, &got), 0);
        EXPECT_EQ(got, v);
    }
    double x;
    EXPECT_EQ(f_gettype(h), F_TYPEREAL);
    ASSERT_EQ(f_loaddbl(h, &x), 0);
    EXPECT_EQ(x, -2.5);
    ASSERT_EQ(f_loaddbl(h, &x), 0);
    // Reals are stored in four bytes. -2.5 survives that exactly, while 0.1 comes back as the
    // nearest float widened to double.
    EXPECT_EQ(x, static_cast<double>(0.1f));
    char buf[1001];
    EXPECT_EQ(f_gettype(h), F_TYPESTR);
    ASSERT_EQ(f_loadstr(h, buf, 0), 0);
    EXPECT_STREQ(buf, "");
    ASSERT_EQ(f_loadstr(h, buf, 1000), 0);
    EXPECT_EQ(std::string(buf), longstr);
    EXPECT_EQ(f_gettype(h), F_TYPEREF);
    ASSERT_EQ(f_loadref(h, &cls, name), 0);
    EXPECT_EQ(cls, 102);
    EXPECT_STREQ(name, "sym");
    // Ids set for an entry come back with every later reference to it.
    ddb_ref_entry *entry;
    int32_t id;
    // An id of -1 means that none has been set for this entry yet. f_setlastid then sets it on the
    // entry of the reference just loaded.
    ASSERT_EQ(f_loadrid(h, &cls, &entry, &id), 0);
    EXPECT_STREQ(entry->name, "pad1");
    EXPECT_EQ(id, -1);
    ASSERT_EQ(f_setlastid(h, 77), 0);
    int v;
    ASSERT_EQ(f_loadint(h, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(f_loadint(h, &v), -1);
    EXPECT_EQ(d_errstat, DDB_EEND);
    EXPECT_EQ(f_gettype(h), -1);
    EXPECT_EQ(d_errstat, DDB_EEND);
    // The entry belongs to the open element, so its id is read before f_end.
    EXPECT_EQ(entry->id, 77);
    ASSERT_EQ(f_end(h), 0);
}

TEST_F(ElementStream, AValueOfAnotherKindStaysUnread)
{
    ASSERT_EQ(f_storestart(h, 1, "kinds", 0), 0);
    f_storedbl(h, 1.5);
    f_storestr(h, "abcdef", 6);
    f_storeint(h, 5);
    f_storeref(h, 2, "other");
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_search(h, 1, "kinds"), 0);
    int v;
    int32_t cls;
    char name[DDB_MAXNAME + 1], buf[8];
    double x;
    // A load of the wrong kind fails with DDB_ETYPE and does not move, so the real 1.5 can still
    // be loaded by the call after it.
    EXPECT_EQ(f_loadint(h, &v), -1);
    EXPECT_EQ(d_errstat, DDB_ETYPE);
    ASSERT_EQ(f_loaddbl(h, &x), 0);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(f_loadref(h, &cls, name), -1);
    EXPECT_EQ(d_errstat, DDB_ETYPE);
    // Unlike a wrong kind, a string over the limit is consumed. "abcdef" has 6 characters against
    // a limit of 5, and the next call already meets the integer 5, which is why f_loaddbl gives
    // DDB_ETYPE.
    EXPECT_EQ(f_loadstr(h, buf, 5), -1);      // longer than the limit: passed
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    EXPECT_NE(strstr(d_damwhere, "base/fileacc.cpp:"), nullptr);   // the place is kept
    EXPECT_EQ(f_loaddbl(h, &x), -1);
    EXPECT_EQ(d_errstat, DDB_ETYPE);
    ASSERT_EQ(f_loadint(h, &v), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(f_loadstr(h, buf, 7), -1);
    EXPECT_EQ(d_errstat, DDB_ETYPE);
    ASSERT_EQ(f_loadref(h, &cls, name), 0);
    EXPECT_STREQ(name, "other");
    EXPECT_EQ(f_end(h), 0);
}

TEST_F(ElementStream, StoreRefusesBadArgumentsWithoutAppending)
{
    std::string n41(41, 'n');
    EXPECT_EQ(f_storestart(h, 1, n41.c_str(), 0), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    EXPECT_EQ(f_storestart(h, 1, "", 0), -1);
    EXPECT_EQ(f_storeint(h, 1), -1);          // idle: no element under way
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    ASSERT_EQ(f_storestart(h, 1, "e", 0), 0);
    EXPECT_EQ(f_storestr(h, "abc", 2), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    // The refused name must not enter the reference table either; the record compared at the end
    // has a header without references.
    EXPECT_EQ(f_storeref(h, 2, n41.c_str()), -1);
    EXPECT_EQ(f_storeclsect(h), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    // Fills the nesting up to its limit. The one open beyond it is refused without writing a mark,
    // and f_end then closes all F_MAXSECT sections by itself, which gives equal runs of E6 and E7.
    for (int i = 0; i < F_MAXSECT; i++)
        ASSERT_EQ(f_storeopsect(h), 0);
    EXPECT_EQ(f_storeopsect(h), -1);
    EXPECT_EQ(d_errstat, DDB_ELIMIT);
    EXPECT_EQ(f_search(h, 1, "e"), -1);       // storing, not idle
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    ASSERT_EQ(f_end(h), 0);
    Bytes want = header(1, "e");
    want.insert(want.end(), F_MAXSECT, 0xE6);
    want.insert(want.end(), F_MAXSECT, 0xE7);
    EXPECT_EQ(rawrecord(h, 1, "e"), want);
}

TEST_F(ElementStream, SectionsAreSkippedWholeAndPassedByPlainReads)
{
    ASSERT_EQ(f_storestart(h, 7, "sect", 0), 0);
    f_storeint(h, 1);
    f_storeopsect(h);                         // skipped whole
    f_storeint(h, 1000);
    f_storeopsect(h);
    f_storedbl(h, 2.0);
    f_storestr(h, "inner", 10);
    f_storeref(h, 8, "r");
    f_storeclsect(h);
    f_storestr(h, "", 10);
    f_storeclsect(h);
    f_storeopsect(h);                         // read through
    f_storeint(h, 2);
    f_storeclsect(h);
    f_storeint(h, 3);
    ASSERT_EQ(f_end(h), 0);

    ASSERT_EQ(f_search(h, 7, "sect"), 0);
    int v;
    EXPECT_EQ(f_loadskipsect(h), -1);         // a value comes first
    EXPECT_EQ(d_errstat, DDB_ETYPE);
    ASSERT_EQ(f_loadint(h, &v), 0);
    EXPECT_EQ(v, 1);
    // The reader stands at the first open mark. The skip counts nested marks, so it ends after the
    // outer close and not after the inner one, and the next integer is 2 instead of a value from
    // inside.
    ASSERT_EQ(f_loadskipsect(h), 0);
    ASSERT_EQ(f_loadint(h, &v), 0);
    EXPECT_EQ(v, 2);
    // To reach 3 the load passes the close mark of the section it has just read; plain loads step
    // over open and close marks alike.
    ASSERT_EQ(f_loadint(h, &v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(f_loadskipsect(h), -1);         // the end of the values: no section
    EXPECT_EQ(d_errstat, DDB_ETYPE);
    ASSERT_EQ(f_end(h), 0);
}

TEST_F(ElementStream, ReplaceKeepsTheOldElementUntilTheNewOneIsStored)
{
    storeints(h, 5, "el", {1, 2, 3});
    EXPECT_EQ(f_storestart(h, 5, "el", 0), -1);
    EXPECT_EQ(d_errstat, DDB_EEXISTS);
    // The refused start leaves the handle usable.
    storeints(h, 5, "el", {9}, 1);
    EXPECT_EQ(loadints(h, 5, "el"), std::vector<int>{9});

    // A store that fails while its record is written leaves the old element
    // and breaks the handle.
    ASSERT_EQ(d_flush(h), 0);
    int h2 = f_open(path.c_str(), 0);
    ASSERT_GE(h2, 0);
    ASSERT_EQ(f_storestart(h, 5, "el", 1), 0);
    // 7 takes one byte, so the record is over 2000 bytes long and spans several 512-byte blocks.
    // The write failure then strikes in the middle of the record.
    for (int i = 0; i < 2000; i++)
        f_storeint(h, 7);
    d_setwritefail(2);
    EXPECT_EQ(f_end(h), -1);
    EXPECT_EQ(d_errstat, DDB_EIO);
    d_setwritefail(-1);
    // After the failed write h refuses further work with DDB_EINVAL, even a search. The old value
    // can therefore only be checked through h2.
    EXPECT_EQ(f_search(h, 5, "el"), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    EXPECT_EQ(loadints(h2, 5, "el"), std::vector<int>{9});
    ASSERT_EQ(f_close(h2), 0);
    f_close(h);
    std::string p2 = dir.file("e2.ddb");
    // h moves to a new file, so the check in TearDown runs on this one and not on the file whose
    // write was made to fail.
    h = f_open(p2.c_str(), 2);
    ASSERT_GE(h, 0);

    // Replacing many times reuses the space of the old records.
    std::vector<int> big(3000, 1000);
    storeints(h, 5, "el", big, 1);
    // The old record stays until the new one is stored, so the file needs room for two records of
    // some 6000 bytes at once. The size is taken after this first replacement, and the 50 that
    // follow must fit into the same space.
    storeints(h, 5, "el", big, 1);
    long size = filesize(p2);
    for (int i = 0; i < 50; i++)
        storeints(h, 5, "el", big, 1);
    EXPECT_LE(filesize(p2), size);
}

TEST_F(ElementStream, ElementsAreListedByClassAndDeleted)
{
    for (const char *n : {"b", "a", "c", "B"})
        storeints(h, 10, n, {1});
    // Classes 9 and 11 lie on both sides of class 10, so a listing that started too early or ran
    // on too far would show "z" or "0".
    storeints(h, 9, "z", {1});
    storeints(h, 11, "0", {1});
    EXPECT_EQ(f_next(h), -1);                 // nothing found yet
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    std::vector<std::string> names;
    // Each found element is open for loading and has to be ended before the next step; f_next
    // still knows its place after f_end.
    for (int r = f_first(h, 10); r == 0; r = f_next(h)) {
        names.push_back(f_curkey);
        ASSERT_EQ(f_end(h), 0);
    }
    // Tells a listing that ran out of elements from one that stopped on some other error.
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    // Names come in byte order and not in the order they were stored: "B" is 0x42 and sorts before
    // "a", 0x61.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b", "c"}));
    EXPECT_EQ(f_first(h, 12), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);

    ASSERT_EQ(f_delete(h, 10, "a"), 0);
    EXPECT_EQ(f_search(h, 10, "a"), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    EXPECT_EQ(f_delete(h, 10, "a"), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    EXPECT_EQ(loadints(h, 10, "b"), std::vector<int>{1});
}

TEST_F(ElementStream, LargeElementsGoThroughASpillFileThatIsRemoved)
{
    // 5 MB of values in strings of 1000 bytes and integers.
    std::string chunk(1000, 'q');
    ASSERT_EQ(f_storestart(h, 3, "big", 0), 0);
    for (int i = 0; i < 5000; i++) {
        // The first letter changes from string to string, so a piece read back from the wrong
        // place shows up as a difference.
        chunk[0] = static_cast<char>('a' + i % 26);
        ASSERT_EQ(f_storestr(h, chunk.c_str(), 1000), 0);
        ASSERT_EQ(f_storeint(h, i), 0);
        // By now 21 strings of 1002 stored bytes and 21 one-byte integers are in, about 21 KB,
        // which is more than is kept in memory. KVBTMP points into the test's own directory, so
        // files of other programs are not counted.
        if (i == 20) {
            EXPECT_EQ(spillfiles(), 1);
        }
    }
    ASSERT_EQ(f_end(h), 0);
    EXPECT_EQ(spillfiles(), 0);

    // Both buffer modes must give the same values. The mode is set after f_search and before the
    // first load.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(f_search(h, 3, "big"), 0);
        ASSERT_EQ(f_loadbufmode(h, mode), 0);
        char buf[1001];
        for (int i = 0; i < 5000; i++) {
            chunk[0] = static_cast<char>('a' + i % 26);
            ASSERT_EQ(f_loadstr(h, buf, 1000), 0);
            ASSERT_EQ(chunk, buf);
            int v;
            ASSERT_EQ(f_loadint(h, &v), 0);
            ASSERT_EQ(v, i);
        }
        ASSERT_EQ(f_end(h), 0);
    }

    // A store discarded by f_close takes its spill file along.
    ASSERT_EQ(f_storestart(h, 3, "gone", 0), 0);
    for (int i = 0; i < 20; i++)
        f_storestr(h, chunk.c_str(), 1000);
    EXPECT_EQ(spillfiles(), 1);
    ASSERT_EQ(f_close(h), 0);
    EXPECT_EQ(spillfiles(), 0);
}

TEST_F(ElementStream, OldFormatElementsLoad)
{
    // class 33, name "old", one reference (34, "sub"), then the values:
    // 5, -2 (two-byte), 2^29 - 1 (four-byte, 30 bits), -3 (four-byte),
    // 1.0 (bare real), "hi" (bare string), reference index 0.
    Bytes rec = {0x21, 'o', 'l', 'd', 0, 0x22, 's', 'u', 'b', 0, 0x7F,
                 0x05, 0xBF, 0xFE, 0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD,
                 0x3F, 0x80, 0x00, 0x00, 'h', 'i', 0, 0x00};
    // The element is written as raw bytes because the store calls write the tagged format. Its
    // first byte is the class 33 and not 0x7F, and that is how the loader knows it as old.
    writeraw(h, 33, "old", rec);
    ASSERT_EQ(f_search(h, 33, "old"), 0);
    EXPECT_EQ(f_getformat(h), 0);
    int s, mi, ho, da, mo, ye;
    EXPECT_EQ(f_getupdtime(h, &s, &mi, &ho, &da, &mo, &ye), -1);
    EXPECT_EQ(d_errstat, DDB_EOLDFMT);
    // Old values carry no kind tags, so the stream cannot tell what comes next and the caller has
    // to know the order. The refused calls leave the position alone, and 5 is still the first
    // value loaded.
    EXPECT_EQ(f_gettype(h), -1);
    EXPECT_EQ(d_errstat, DDB_EOLDFMT);
    EXPECT_EQ(f_loadskipsect(h), -1);
    EXPECT_EQ(d_errstat, DDB_EOLDFMT);
    int v;
    // In the two-byte form the low 14 bits count: BF FE gives 0x3FFE, which is -2. In the
    // four-byte form the low 30 bits count: DF FF FF FF gives 2^29 - 1, and FF FF FF FD gives -3.
    for (int want : {5, -2, (1 << 29) - 1, -3}) {
        ASSERT_EQ(f_loadint(h, &v), 0);
        EXPECT_EQ(v, want);
    }
    double x;
    ASSERT_EQ(f_loaddbl(h, &x), 0);
    EXPECT_EQ(x, 1.0);
    char buf[41];
    ASSERT_EQ(f_loadstr(h, buf, 40), 0);
    EXPECT_STREQ(buf, "hi");
    int32_t cls;
    ASSERT_EQ(f_loadref(h, &cls, buf), 0);
    EXPECT_EQ(cls, 34);
    EXPECT_STREQ(buf, "sub");
    EXPECT_EQ(f_loadint(h, &v), -1);
    EXPECT_EQ(d_errstat, DDB_EEND);
    EXPECT_EQ(f_end(h), 0);
}

TEST_F(ElementStream, DamagedStreamsGiveAStatusNotACrash)
{
    // The table holds one entry, so index 0 is good, and index 1 and -1 are the two ways to miss
    // it.
    Bytes hdr = header(50, "d", {{51, "r"}});
    auto with = [&](Bytes values) {
        Bytes b = hdr;
        b.insert(b.end(), values.begin(), values.end());
        return b;
    };
    // What each damaged element gives: at f_search (header) or at the
    // first f_loadint / f_loadstr / f_loadref / f_gettype, and the check of
    // the whole stream (f_loadverify).
    const struct {
        const char *what;
        Bytes rec;
        // A nonzero search status ends the case there, and the other columns are not looked at.
        // The limit on a string is the caller's, so "abcde" fails f_loadstr with limit 4 while the
        // check of the whole stream gives 0. With a section left open it is the other way round:
        // f_loadint gives 1, and only f_loadverify finds the missing close mark.
        int search, loadint, loadstr, loadref, gettype, verify = 0;
    } cases[] = {
        {"bad tag", with({0xE1}), 0, 6, 6, 6, 6, 6},
        {"bad tag 0xFF", with({0xFF}), 0, 6, 6, 6, 6, 6},
        {"string over the limit", with({0xE4, 'a', 'b', 'c', 'd', 'e', 0}), 0, 8, 6, 8, F_TYPESTR, 0},
        {"string without its zero", with({0xE4, 'a'}), 0, 8, 6, 8, F_TYPESTR, 6},
        {"reference past the table", with({0xE5, 0x01}), 0, 8, 8, 6, F_TYPEREF, 6},
        {"negative reference", with({0xE5, 0x7F}), 0, 8, 8, 6, F_TYPEREF, 6},
        {"reference without index", with({0xE5}), 0, 8, 8, 6, F_TYPEREF, 6},
        {"truncated integer", with({0xE0, 0x01}), 0, 6, 8, 8, F_TYPEINT, 6},
        {"truncated real", with({0xE2, 0x3F}), 0, 8, 8, 8, F_TYPEREAL, 6},
        {"close without open", with({0xE7, 0x01}), 0, 6, 6, 6, 6, 6},
        {"section left open", with({0xE6, 0x01}), 0, 0, 8, 8, F_TYPEINT, 6},
        {"bad tag after good values", with({0x01, 0xE6, 0xE4, 'x', 0, 0xE7, 0xE3}), 0, 0, 8, 8,
         F_TYPEINT, 6},
        {"every kind of value", with({0x01, 0xE2, 0x3F, 0x80, 0, 0, 0xE6, 0xE4, 'x', 0, 0xE7, 0xE5, 0x00}),
         0, 0, 8, 8, F_TYPEINT, 0},
        {"nothing after the header", with({}), 0, 131, 131, 131, 131, 0},
        {"format 7", {0x7F, 0x07, 0x32, 0xE4, 'd', 0}, 11, 0, 0, 0, 0},
        {"format 0 after the mark", {0x7F, 0x00}, 11, 0, 0, 0, 0},
        {"class differs from key", header(49, "d"), 6, 0, 0, 0, 0},
        {"name differs from key", header(50, "e"), 6, 0, 0, 0, 0},
        {"name over 40", {0x7F, 0x06, 0x32, 0xE4, 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd',
                          'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd',
                          'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 'd', 0}, 6, 0, 0, 0, 0},
        {"truncated header", Bytes(hdr.begin(), hdr.begin() + 6), 6, 0, 0, 0, 0},
        {"empty record", {}, 6, 0, 0, 0, 0},
        {"reference pair without name", {0x7F, 0x06, 0x32, 0xE4, 'd', 0, 0, 0, 0, 1, 1, 1, 0x33, 0x01}, 6, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeraw(h, 50, "d", c.rec);
        int r = f_search(h, 50, "d");
        if (c.search) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(d_errstat, c.search);
            EXPECT_EQ(f_end(h), 0);           // the failed load is ended normally
        } else {
            ASSERT_EQ(r, 0);
            int v;
            char buf[5];
            int32_t cls;
            char name[41];
            // Each call gets its own f_search and f_end, because a load may move past what it
            // reads and the next call would then start elsewhere in the stream.
            const int got[4] = {f_loadint(h, &v), 0, 0, 0};
            EXPECT_EQ(got[0] == 0 ? 0 : d_errstat, c.loadint);
            ASSERT_EQ(f_end(h), 0);
            ASSERT_EQ(f_search(h, 50, "d"), 0);
            EXPECT_EQ(f_loadstr(h, buf, 4) == 0 ? 0 : d_errstat, c.loadstr);
            ASSERT_EQ(f_end(h), 0);
            ASSERT_EQ(f_search(h, 50, "d"), 0);
            EXPECT_EQ(f_loadref(h, &cls, name) == 0 ? 0 : d_errstat, c.loadref);
            ASSERT_EQ(f_end(h), 0);
            ASSERT_EQ(f_search(h, 50, "d"), 0);
            int t = f_gettype(h);
            // f_gettype returns the kind itself, so this column holds either an F_TYPE value or,
            // when the call fails, the status.
            EXPECT_EQ(t >= 0 ? t : d_errstat, c.gettype);
            ASSERT_EQ(f_end(h), 0);
            ASSERT_EQ(f_search(h, 50, "d"), 0);
            EXPECT_EQ(f_loadverify(h) == 0 ? 0 : d_errstat, c.verify);
            ASSERT_EQ(f_end(h), 0);
        }
        // Deleting must work on a damaged record as well. It also clears the key for the next case
        // and keeps damaged records out of the file that TearDown checks.
        ASSERT_EQ(f_delete(h, 50, "d"), 0);
    }
}

TEST_F(ElementStream, ChecksumCoversTheSameStretchWrittenAndRead)
{
    ASSERT_EQ(f_storestart(h, 1201, "lib", 0), 0);
    f_storeint(h, 28);
    ASSERT_EQ(f_chksumstart(h), 0);
    // The refused second start must leave the running checksum as it was; the comparison with the
    // raw bytes below would fail otherwise.
    EXPECT_EQ(f_chksumstart(h), -1);          // already running
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    f_storeint(h, 0xffff);
    f_storeopsect(h);
    std::string body(20000, 'b');             // spills while the checksum runs
    f_storestr(h, body.c_str(), 20000);
    f_storeopsect(h);
    f_storedbl(h, 3.0);
    f_storeclsect(h);
    f_storeclsect(h);
    int32_t ck;
    ASSERT_EQ(f_chksumend(h, &ck), 0);
    EXPECT_EQ(f_chksumend(h, &ck), -1);
    // The sum is stored after f_chksumend, so it is not part of the stretch it covers.
    f_storelong(h, ck);
    ASSERT_EQ(f_end(h), 0);

    // The stretch is every byte from the mask to the last close mark.
    Bytes raw = rawrecord(h, 1201, "lib");
    // Skips the header and the integer 28, which takes one byte and was stored before the checksum
    // began.
    size_t start = header(1201, "lib").size() + 1;
    size_t end = raw.size() - (raw.back() == 0 ? 1 : 5);
    while (end > start && raw[end] != 0xE7)
        end--;
    // end is the index of the last close mark itself, and the + 1 takes that mark into the sum.
    EXPECT_EQ(static_cast<uint32_t>(ck), ck_crc32(0, raw.data() + start, end + 1 - start));

    ASSERT_EQ(f_search(h, 1201, "lib"), 0);
    int v;
    ASSERT_EQ(f_loadint(h, &v), 0);
    ASSERT_EQ(f_chksumstart(h), 0);
    ASSERT_EQ(f_loadint(h, &v), 0);
    // The skipped section has to be summed too, though none of its values are handed out;
    // otherwise the result would differ from the stored one.
    ASSERT_EQ(f_loadskipsect(h), 0);
    int32_t got, stored;
    ASSERT_EQ(f_chksumend(h, &got), 0);
    ASSERT_EQ(f_loadlong(h, &stored), 0);
    EXPECT_EQ(got, stored);
    ASSERT_EQ(f_end(h), 0);

    // Read value by value instead of skipping: the close marks that bring
    // the depth back are consumed by f_chksumend.
    ASSERT_EQ(f_search(h, 1201, "lib"), 0);
    ASSERT_EQ(f_loadbufmode(h, 1), 0);
    f_loadint(h, &v);
    f_chksumstart(h);
    f_loadint(h, &v);
    char *buf = new char[20001];
    ASSERT_EQ(f_loadstr(h, buf, 20000), 0);
    delete[] buf;
    double x;
    ASSERT_EQ(f_loaddbl(h, &x), 0);
    ASSERT_EQ(f_chksumend(h, &got), 0);
    // stored still holds the value loaded in the pass before, so this compares the two ways of
    // reading. The sum is then loaded again, which also shows that f_chksumend left the stream
    // right behind the close marks.
    EXPECT_EQ(got, stored);
    ASSERT_EQ(f_loadlong(h, &stored), 0);
    EXPECT_EQ(got, stored);
    ASSERT_EQ(f_end(h), 0);
}

TEST_F(ElementStream, IdenticalContentGivesIdenticalFiles)
{
    // ASSERT macros need a function that returns void, and a failure inside leaves only this
    // lambda, not the test.
    auto build = [&](const std::string &p, char fill) {
        int g = f_open(p.c_str(), 2);
        ASSERT_GE(g, 0);
        std::string s(700, fill);
        // A throwaway element first leaves other bytes in freed buffers.
        storeints(g, 1, "tmp", std::vector<int>(400, fill));
        ASSERT_EQ(f_delete(g, 1, "tmp"), 0);
        for (int i = 0; i < 30; i++) {
            char name[16];
            snprintf(name, sizeof name, "e%d", i);
            ASSERT_EQ(f_storestart(g, 100 + i % 3, name, 0), 0);
            // The first element refers to itself before it is stored, so a reference needs no
            // existing target.
            f_storeref(g, 100, "e0");
            for (int k = 0; k < i * 7; k++)
                f_storeint(g, k * 1000);
            f_storestr(g, "x", 10);
            ASSERT_EQ(f_end(g), 0);
        }
        ASSERT_EQ(f_close(g), 0);
    };
    std::string a = dir.file("a.ddb"), b = dir.file("b.ddb");
    build(a, 'a');
    build(b, 'b');
    EXPECT_EQ(readfile(a), readfile(b));
}

TEST_F(ElementStream, OpeningForReadingNeedsNoWritableDirectory)
{
    storeints(h, 1, "e", {1});
    ASSERT_EQ(f_close(h), 0);
    // The handle is closed, and -1 keeps TearDown from using the number, which a later open may
    // give out again.
    h = -1;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Copied before unsetenv, since the pointer from getenv need not stay valid after it.
    std::string kvbtmp = getenv("KVBTMP") ? getenv("KVBTMP") : "";
    unsetenv("KVBTMP");
    ASSERT_EQ(chdir("/proc"), 0);             // no file can be made here
    // Until the directory and KVBTMP are restored, results are only kept and not asserted. An
    // ASSERT that failed here would leave the test at once, with the whole process still in /proc.
    int r = f_open(path.c_str(), 0);
    int g = f_open(dir.file("w.ddb").c_str(), 2);
    int spilled = -1;
    if (g >= 0) {
        // A spill file, when one is needed, goes to the system directory.
        std::string s(1000, 's');
        f_storestart(g, 1, "big", 0);
        // 30 strings of 1002 stored bytes make about 30 KB, more than the 21 KB that already need
        // a spill file in the test of large elements.
        for (int i = 0; i < 30; i++)
            f_storestr(g, s.c_str(), 1000);
        spilled = f_end(g);
    }
    int back = chdir(cwd);
    if (!kvbtmp.empty())
        setenv("KVBTMP", kvbtmp.c_str(), 1);
    ASSERT_EQ(back, 0);
    ASSERT_GE(r, 0);
    EXPECT_EQ(loadints(r, 1, "e"), std::vector<int>{1});
    ASSERT_GE(g, 0);
    EXPECT_EQ(spilled, 0);
}

TEST_F(ElementStream, OpenModesAndTheEmptyFileOfATemporaryName)
{
    ASSERT_EQ(f_close(h), 0);
    std::string p = dir.file("new.ddb");
    // Mode 0 does not create a missing file, while mode 1 does so below and keeps the contents of
    // one that exists.
    EXPECT_EQ(f_open(p.c_str(), 0), -1);
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
    EXPECT_EQ(f_open(p.c_str(), 3), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    h = f_open(p.c_str(), 1);                 // created
    ASSERT_GE(h, 0);
    storeints(h, 1, "e", {4});
    ASSERT_EQ(f_close(h), 0);
    h = f_open(p.c_str(), 1);                 // opened, not truncated
    EXPECT_EQ(loadints(h, 1, "e"), std::vector<int>{4});
    EXPECT_EQ(f_delete(h, 1, "e"), 0);
    ASSERT_EQ(f_close(h), 0);

    char *tmp;
    ASSERT_EQ(f_tempfname(&tmp), 0);
    h = f_open(tmp, 1);
    ASSERT_GE(h, 0);
    storeints(h, 1, "e", {5});
    ASSERT_EQ(f_close(h), 0);
    h = f_open(tmp, 0);
    EXPECT_EQ(loadints(h, 1, "e"), std::vector<int>{5});
    f_close(h);
    h = -1;
    // The file is closed before it is removed, and the name is freed last because f_unlink still
    // needs it.
    EXPECT_EQ(f_unlink(tmp), 0);
    f_freefname(tmp);

    // A read-only handle stores and deletes nothing.
    h = f_open(p.c_str(), 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(f_storestart(h, 1, "x", 1), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    // "e" was deleted above, so DDB_EINVAL instead of DDB_ENOTFOUND shows that the read-only mode
    // is refused before the name is looked up.
    EXPECT_EQ(f_delete(h, 1, "e"), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
}

TEST_F(ElementStream, UnusedBytesOfRecordsAreZero)
{
    // Records of many lengths, some replaced and deleted, so that buffers
    // and slots have held other bytes before.
    for (int n = 0; n < 120; n++) {
        char name[16];
        snprintf(name, sizeof name, "r%d", n);
        // 200.. values of two bytes end many records in a part-filled data block.
        storeints(h, 1, name, std::vector<int>(n < 60 ? 200 + n : n * 13 % 700, 0x5A5A));
        if (n % 3 == 0)
            storeints(h, 1, name, std::vector<int>(n % 50, 77), 1);
        if (n % 7 == 0) {
            ASSERT_EQ(f_delete(h, 1, name), 0);
        }
    }
    // The blocks are read from the disk below, so the file has to be closed first to have
    // everything written.
    ASSERT_EQ(f_close(h), 0);
    h = -1;
    Bytes f = readfile(path);
    ASSERT_EQ(f.size() % 512, 0u);
    size_t nblocks = f.size() / 512;
    auto block = [&](int32_t n) { return f.data() + 512 * static_cast<size_t>(n); };
    auto get32 = [](const uint8_t *p) {
        // The top byte is made unsigned before the shift, because shifting a set high bit into the
        // sign of an int would overflow.
        return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    };
    // A block has 32 slots of 16 bytes, and the last byte of a slot holds its in-use bit and its
    // link. For slot 31 that place is byte 511, the block type, so its in-use bit is kept in bit 6
    // of slot 30's last byte.
    auto inuse = [](const uint8_t *b, int s) { return s == 31 ? (b[16 * 30 + 15] >> 6) & 1 : b[16 * s + 15] >> 7; };
    int datatails = 0, slottails = 0;
    std::vector<int32_t> tails;               // slot tails of records with data blocks
    // The last piece of a record holding `left` more bytes starts at addr.
    auto checktail = [&](int32_t addr, int32_t left) {
        // An address is the block number times 32 plus the slot, so addr >> 5 gives the block and
        // addr & 31 the slot.
        const uint8_t *b = block(addr >> 5);
        while (b[511] == DDB_BT_DATA && left > 506) {
            // A data block carries 506 bytes, from byte 5 to byte 510, behind the four-byte
            // address of the next piece and a flag byte. With 1200 bytes the walk leaves 694 and
            // then 188, which lie in a last data block or in slots.
            left -= 506;
            addr = get32(b);
            // Block 0 holds no records, so an address below 32 means that the chain broke off too
            // early.
            ASSERT_GE(addr, 32);
            b = block(addr >> 5);
            if (b[511] == DDB_BT_SUBBLOCK)
                tails.push_back(addr);
        }
        if (b[511] == DDB_BT_DATA) {
            for (int i = 5 + left; i < 511; i++)
                ASSERT_EQ(b[i], 0) << "data block byte " << i;
            datatails++;
            return;
        }
        ASSERT_EQ(b[511], DDB_BT_SUBBLOCK);
        int s = addr & 31;
        while (left > 15) {
            // Each slot carries 15 bytes and its last byte names the next one. With 40 bytes left
            // the walk goes to 25 and then 10, and bytes 10 to 14 of that third slot must be zero.
            left -= 15;
            s = b[16 * s + 15] & 63;
            ASSERT_LT(s, 32);
        }
        for (int i = left; i < 15; i++)
            ASSERT_EQ(b[16 * s + i], 0) << "slot byte " << i;
        slottails++;
    };
    for (size_t n = 1; n < nblocks; n++) {
        const uint8_t *b = block(static_cast<int32_t>(n));
        // Byte 4 is 1 in the first block of a record, so each record is walked once from its
        // start. The length stored there does not count its own four bytes, hence the + 4. This
        // loop has to come first, because it fills tails for the next one.
        if (b[511] == DDB_BT_DATA && b[4] == 1)
            checktail(static_cast<int32_t>(n * 32), get32(b + 5) + 4);
    }
    for (size_t n = 1; n < nblocks; n++) {
        const uint8_t *b = block(static_cast<int32_t>(n));
        if (b[511] != DDB_BT_SUBBLOCK)
            continue;
        for (int s = 0; s < 32; s++) {
            if (!inuse(b, s)) {
                for (int i = 8; i < 15; i++)
                    ASSERT_EQ(b[16 * s + i], 0) << "free slot " << s;
                continue;
            }
            bool linked = false;
            // A slot that an earlier slot links to is the middle or end of a chain and not the
            // start of a record. Slots listed in tails continue a data block. Neither begins with
            // a length, so checktail must not start there.
            for (int t = 0; t < s; t++)
                linked = linked || (inuse(b, t) && (b[16 * t + 15] & 63) == s);
            int32_t a = static_cast<int32_t>(n * 32 + s);
            if (!linked && std::find(tails.begin(), tails.end(), a) == tails.end())
                checktail(a, get32(b + 16 * s) + 4);
        }
    }
    // Without these counts the test would also pass if the scan had found no records to look at.
    EXPECT_GT(datatails, 5);
    EXPECT_GT(slottails, 10);
}
