// Base runtime: growable arrays, heap sort, name helpers, directory listing.
#include <gtest/gtest.h>

#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fdirunix.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "base/qsort.h"
#include "base/sysutil.h"
#include "base/tests/testdir.h"

// Runs the helpers on fixed cases and, for sorting and wildcards, also against std::sort and
// fnmatch on random input with fixed seeds, so a failure can be repeated. List functions get
// array, count and capacity by address, because growing may move the block and change all three.
// The memory hook, the fail limit and the open directory live outside the test's own variables, so
// tests must reset them for those that follow. A directory is read with fd_dirfirst, then
// fd_dirnext until the name is null, then fd_dirclose.
TEST(GrowList, GrowsInStepsAndTrims)
{
    int *arr = nullptr;
    int count = 0, cap = 0;
    for (int i = 0; i < 16; i++) {
        // The return value is the index of the new element, which the caller then fills.
        ASSERT_EQ(m_alloclistelem(&arr, &count, &cap, sizeof(int), 16), i);
        arr[i] = i;
    }
    int *before = arr;
    EXPECT_EQ(cap, 16);
    EXPECT_EQ(arr, before);
    // The seventeenth element doesn't fit into 16 places, so the capacity grows by one step to 32.
    // Old elements must survive the move.
    ASSERT_EQ(m_alloclistelem(&arr, &count, &cap, sizeof(int), 16), 16);
    EXPECT_EQ(cap, 32);
    EXPECT_EQ(arr[15], 15);
    m_free(arr);

    arr = nullptr;
    count = cap = 0;
    for (int i = 0; i < 5; i++)
        m_alloclistelem(&arr, &count, &cap, sizeof(int), 16);
    // Trims the capacity from 16 to the 5 elements in use.
    EXPECT_EQ(m_termlist(&arr, &count, &cap, sizeof(int)), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(cap, 5);
    m_free(arr);
}

TEST(GrowList, FailedGrowthEmptiesTheList)
{
    char *arr = nullptr;
    int count = 0, cap = 0;
    ASSERT_EQ(m_alloclistelem(&arr, &count, &cap, 1, 2), 0);
    ASSERT_EQ(m_alloclistelem(&arr, &count, &cap, 1, 2), 1);
    m_setfaillimit(0);
    // The first step of two is full, so this call has to allocate and runs into the limit.
    EXPECT_EQ(m_alloclistelem(&arr, &count, &cap, 1, 2), -1);
    m_setfaillimit(-1);
    EXPECT_EQ(count, 0);
    // After a failed growth the caller holds no list any more: the earlier elements are gone too.
    EXPECT_EQ(arr, nullptr);
}

struct SortRec {
    int key;
    // Tells records with equal keys apart; cmprec ignores it.
    int serial;
    char pad[3];
};

// Compares instead of subtracting, which could overflow for keys far apart.
static int cmprec(const void *a, const void *b)
{
    int x = static_cast<const SortRec *>(a)->key, y = static_cast<const SortRec *>(b)->key;
    return x < y ? -1 : x > y;
}

// An installed hook takes every request; its blocks are system blocks, so a
// block taken before the hook may be released through it.
static int hookcalls;
static void *hookmalloc(size_t n)
{
    hookcalls++;
    // Refusing one size shows that the hook's own result reaches the caller.
    return n == 13 ? nullptr : m_sysmalloc(n);
}
static void *hookrealloc(void *p, size_t n)
{
    hookcalls++;
    return m_sysrealloc(p, n);
}
static void hookfree(void *p)
{
    hookcalls++;
    m_sysfree(p);
}

TEST(MemoryHook, TakesEveryRequestWhileInstalled)
{
    static const m_hooktab hooks = {hookmalloc, hookrealloc, hookfree};
    void *before = m_malloc(8);
    hookcalls = 0;
    m_sethook(&hooks);
    EXPECT_EQ(m_malloc(13), nullptr);
    void *p = m_realloc(m_malloc(4), 64);
    ASSERT_NE(p, nullptr);
    m_free(p);
    m_free(before);
    m_sethook(nullptr);
    // Two allocations in the hook besides the realloc, and two frees: 3 + 2 = 5.
    EXPECT_EQ(hookcalls, 5);
    // The size the hook refused works again, and the count below stays at 5.
    void *after = m_malloc(13);
    EXPECT_NE(after, nullptr);
    m_free(after);
    EXPECT_EQ(hookcalls, 5);
}

TEST(HeapSort, AgreesWithStdSortOnManyEqualKeys)
{
    std::mt19937 rng(7);
    std::vector<SortRec> v(100000);
    // The cast comes before the subtraction, as rng() is unsigned and could not go below zero.
    // Keys run from -500 to 499, about 100 records for each.
    for (int i = 0; i < (int)v.size(); i++)
        v[i] = SortRec{static_cast<int>(rng() % 1000) - 500, i, {1, 2, 3}};
    std::vector<SortRec> ref = v;
    qs_qsort(v.data(), v.size(), sizeof(SortRec), cmprec);
    std::sort(ref.begin(), ref.end(), [](const SortRec &a, const SortRec &b) { return a.key < b.key; });
    for (size_t i = 0; i < v.size(); i++)
        ASSERT_EQ(v[i].key, ref[i].key) << i;
    // Neither sort promises an order among equal keys, so serials can't be compared by position.
    // Equal multisets show that no record was lost, doubled or torn apart.
    std::multiset<std::pair<int, int>> a, b;
    for (size_t i = 0; i < v.size(); i++) {
        a.insert({v[i].key, v[i].serial});
        b.insert({ref[i].key, ref[i].serial});
    }
    EXPECT_EQ(a, b);
}

TEST(HeapSort, SmallInputs)
{
    // The empty case may pass a null pointer with count 0.
    const std::vector<std::vector<int>> cases = {{}, {1}, {2, 1}, {1, 2}, {3, 3, 3}, {5, 4, 3, 2, 1}};
    for (auto c : cases) {
        auto ref = c;
        std::sort(ref.begin(), ref.end());
        qs_qsort(c.data(), c.size(), sizeof(int), [](const void *a, const void *b) {
            int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
            return x < y ? -1 : x > y;
        });
        EXPECT_EQ(c, ref);
    }
}

TEST(Names, FormEnameDnameAndFname)
{
    // All three skip leading blanks and stop at the next one, and a wildcard or a tab makes the
    // result empty. The first two change to lower case, su_formfname keeps it. su_formename also
    // refuses a dot, but only after the last slash: dir.x/part is accepted, Board.DDB is not.
    const struct {
        const char *in, *ename, *dname, *fname;
    } cases[] = {
        {"  MixedCase second", "mixedcase", "mixedcase", "MixedCase"},
        {"Board.DDB", "", "board.ddb", "Board.DDB"},
        {"lib/dir/Part", "lib/dir/part", "lib/dir/part", "lib/dir/Part"},
        {"dir.x/part", "dir.x/part", "dir.x/part", "dir.x/part"},
        {"a?b", "", "", ""},
        {"a*", "", "", ""},
        {"tab\there", "", "", ""},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"x]y.z", "", "x]y.z", "x]y.z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        char a[64], b[64], f[64];
        // The functions work in place, so each needs its own copy.
        strcpy(a, c.in);
        strcpy(b, c.in);
        strcpy(f, c.in);
        su_formename(a);
        su_formdname(b);
        su_formfname(f);
        EXPECT_STREQ(a, c.ename);
        EXPECT_STREQ(b, c.dname);
        EXPECT_STREQ(f, c.fname);
    }
}

TEST(Names, PathAndExtension)
{
    char p[64];
    strcpy(p, "/one/two/file.ddb");
    EXPECT_EQ(su_getpathname(p), 0);
    EXPECT_STREQ(p, "/one/two/");
    strcpy(p, "file.ddb");
    // Without a directory part the buffer is emptied as well. A colon ends a directory part just
    // as a slash does.
    EXPECT_EQ(su_getpathname(p), -1);
    EXPECT_STREQ(p, "");
    strcpy(p, "c:file");
    EXPECT_EQ(su_getpathname(p), 0);
    EXPECT_STREQ(p, "c:");

    const struct {
        // Only the last dot after the last slash starts an extension, so a.b/file stays whole.
        const char *in, *out;
    } ext[] = {{"a/b.c/file.ddb", "a/b.c/file"}, {"a.b/file", "a.b/file"}, {"x.tar.gz", "x.tar"}, {"noext", "noext"}};
    for (const auto &c : ext) {
        strcpy(p, c.in);
        su_remext(p);
        EXPECT_STREQ(p, c.out);
    }
    strcpy(p, "AbC1");
    su_uppercase(p);
    EXPECT_STREQ(p, "ABC1");
    su_lowercase(p);
    EXPECT_STREQ(p, "abc1");
}

TEST(Names, WildcardMatch)
{
    // A '?' needs exactly one character, and an empty pattern matches only an empty name. For
    // abcbd and a*bd the star must pass over the first b and take bc, or the rest can't match.
    const struct {
        const char *name, *pat;
        int nocase, match;
    } cases[] = {
        {"abc", "a*", 0, 1},      {"abc", "*c", 0, 1},     {"abc", "a?c", 0, 1},
        {"ac", "a?c", 0, 0},      {"ab", "ab?", 0, 0},     {"abc", "*", 0, 1},
        {"", "*", 0, 1},          {"", "", 0, 1},          {"A", "", 0, 0},
        {"", "A", 0, 0},          {"aXbXc", "a*b*c", 0, 1}, {"abcbd", "a*bd", 0, 1},
        {"abcb", "a*bd", 0, 0},   {"ABC", "a*", 0, 0},     {"ABC", "a*", 1, 1},
        {"x*", "x*", 0, 1},       {"abc", "abc", 0, 1},    {"abcd", "abc", 0, 0},
        {"R00001", "r*", 1, 1},   {"R000012", "R0000?", 1, 0}, {"R00010", "*1", 1, 0},
        {"U00021", "U*2*", 1, 1}, {"BGQ4", "bgq4", 1, 1},  {"AxxB", "a**b", 1, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(su_wccomp(c.name, c.pat, c.nocase), c.match)
            << c.name << " / " << c.pat << " nocase " << c.nocase;
}

// The compiler's file and element patterns: a '?' also takes the end of
// the name, anywhere else they match as above.
TEST(Names, WildcardFileMatchTakesTheEndOfTheNameForAQuestionMark)
{
    // At the end of the name several '?' may match nothing, but a letter after them is still
    // required: a fails against a?b.
    const struct {
        const char *name, *pat;
        int match;
    } cases[] = {
        {"prog", "prog?", 1}, {"x.wu", "*.wu?", 1}, {"", "?", 1},      {"ab", "ab??*?", 1},
        {"a", "a*?", 1},      {"a", "a?b", 0},      {"ab", "a?c", 0},  {"abc", "a?", 0},
        {"ABC", "abc?", 0},   {"abc", "ab?", 1},    {"abcd", "ab?", 0}, {"x.ul", "*.u?", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(su_wcfilecomp(c.name, c.pat, 0), c.match) << c.name << " / " << c.pat;
    EXPECT_EQ(su_wcfilecomp("ABC", "abc?", 1), 1);
    // The same pair fails in su_wccomp, which keeps the two functions distinct.
    EXPECT_EQ(su_wccomp("prog", "prog?", 0), 0);
}

// Random names and patterns of a small alphabet (no brackets or
// backslashes, which fnmatch reads differently) against the C library.
TEST(Names, WildcardMatchAgreesWithFnmatch)
{
    std::mt19937 rng(5);
    // The capital A makes the two case modes give different answers.
    const char name_chars[] = "abA", pat_chars[] = "abA*?";
    for (int i = 0; i < 20000; i++) {
        std::string name, pat;
        for (int k = (int)(rng() % 8); k > 0; k--)
            name += name_chars[rng() % 3];
        for (int k = (int)(rng() % 7); k > 0; k--)
            pat += pat_chars[rng() % 5];
        for (int nocase = 0; nocase < 2; nocase++) {
            // fnmatch returns 0 for a match, hence the comparison.
            int want = fnmatch(pat.c_str(), name.c_str(), nocase ? FNM_CASEFOLD : 0) == 0;
            ASSERT_EQ(su_wccomp(name.c_str(), pat.c_str(), nocase), want)
                << name << " / " << pat << " nocase " << nocase;
        }
    }
}

// Patterns with many stars that a backtracking matcher takes exponential
// time over: each must answer at once.
TEST(Names, WildcardMatchStaysFastOnManyStars)
{
    std::string name(5000, 'a'), pat;
    for (int i = 0; i < 40; i++)
        pat += "*a";
    auto start = std::chrono::steady_clock::now();
    // The name has no b, so a matcher that tries every way to share 5000 letters among the stars
    // would not come to an end.
    EXPECT_EQ(su_wccomp(name.c_str(), (pat + "*b").c_str(), 0), 0);
    EXPECT_EQ(su_wccomp(name.c_str(), (pat + "*").c_str(), 1), 1);
    // The closing b matches the B only because case is ignored.
    EXPECT_EQ(su_wccomp((name + "B").c_str(), (pat + "?*b").c_str(), 1), 1);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(secs, 2.0);
}

TEST(DirList, FiltersBySuffix)
{
    TestDir d;
    for (const char *n : {"a.ddb", "b.ddb", "c.txt", "ddb"})
        d.touch(n);
    mkdir((d.path + "/sub").c_str(), 0700);

    auto list = [&](const char *suffix) {
        std::set<std::string> names;
        const char *n;
        EXPECT_EQ(fd_dirfirst(d.path.c_str(), suffix, &n), 0);
        while (n) {
            names.insert(n);
            EXPECT_EQ(fd_dirnext(&n), 0);
        }
        // These calls take no handle, so the open directory is state they share; close it before
        // starting another listing.
        fd_dirclose();
        return names;
    };
    // The dot belongs to the suffix, so the file named ddb is left out.
    EXPECT_EQ(list(".ddb"), (std::set<std::string>{"a.ddb", "b.ddb"}));
    EXPECT_EQ(list(".*"), (std::set<std::string>{".", "..", "a.ddb", "b.ddb", "c.txt", "ddb", "sub"}));

    const char *n;
    ASSERT_EQ(fd_dirfirst((d.path + "/").c_str(), "", &n), 0);
    int dirs = 0, files = 0;
    while (n) {
        int isdir = -1;
        long ino = 0;
        ASSERT_EQ(fd_dirinfo(&isdir, &ino), 0);
        EXPECT_GT(ino, 0);
        (isdir ? dirs : files)++;
        fd_dirnext(&n);
    }
    EXPECT_EQ(dirs, 1);    // "sub"; "." and ".." start with a dot
    // The four touched files plus "." and "..", which fd_dirinfo does not report as directories.
    EXPECT_EQ(files, 6);
    EXPECT_EQ(fd_dirinfo(nullptr, nullptr), -1);   // nothing returned last
    fd_dirclose();
    // Once closed, there is nothing to go on reading and the call fails.
    EXPECT_EQ(fd_dirnext(&n), -1);

    ASSERT_EQ(fd_dirfirst("/", ".*", &n), 0);
    EXPECT_NE(n, nullptr);
    fd_dirclose();
    EXPECT_EQ(fd_dirfirst((d.path + "/missing").c_str(), "", &n), -1);
    EXPECT_EQ(fd_dirfirst(std::string(200, 'x').c_str(), "", &n), -1);
}
