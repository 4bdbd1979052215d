// Temporary file names: where they are made and that each one is a new file.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fileacc.h"
#include "base/tests/testdir.h"

// Sets KVBTMP for the scope of a test and restores it after.
struct TmpEnv {
    std::string old;
    int had;
    explicit TmpEnv(const char *value)
    {
        const char *o = getenv("KVBTMP");
        had = o != nullptr;
        if (o)
            old = o;
        if (value)
            setenv("KVBTMP", value, 1);
        else
            unsetenv("KVBTMP");
    }
    ~TmpEnv()
    {
        if (had)
            setenv("KVBTMP", old.c_str(), 1);
        else
            unsetenv("KVBTMP");
    }
};

// "$", six digits, ".tmp" after the prefix.
static bool wellformed(const std::string &name, const std::string &prefix)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string rest = name.substr(prefix.size());
    if (rest.size() != 11 || rest[0] != '$' || rest.substr(7) != ".tmp")
        return false;
    for (int i = 1; i < 7; i++)
        if (rest[i] < '0' || rest[i] > '9')
            return false;
    return rest[1] != '0';
}

TEST(TempFiles, NamesAreNewPrivateFilesInTheKvbtmpDirectory)
{
    TestDir d;
    std::string prefix = d.path + "/";
    TmpEnv env(prefix.c_str());
    char *a = nullptr, *b = nullptr;
    ASSERT_EQ(f_tempfname(&a), 0);
    ASSERT_EQ(f_tempfname(&b), 0);
    EXPECT_TRUE(wellformed(a, prefix)) << a;
    EXPECT_TRUE(wellformed(b, prefix)) << b;
    EXPECT_STRNE(a, b);
    // The name is taken by creating the file: it exists, empty, owner only.
    struct stat st;
    ASSERT_EQ(lstat(a, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(f_unlink(a), 0);
    EXPECT_NE(access(a, F_OK), 0);
    EXPECT_EQ(f_unlink(a), -1);
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
    f_unlink(b);
    f_freefname(a);
    f_freefname(b);
}

TEST(TempFiles, WithoutKvbtmpNamesAreMadeInTheCurrentDirectory)
{
    TestDir d;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(d.path.c_str()), 0);
    TmpEnv env(nullptr);
    char *a = nullptr;
    int r = f_tempfname(&a);
    int ok = chdir(cwd);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(ok, 0);
    EXPECT_TRUE(wellformed(a, "")) << a;
    EXPECT_EQ(access((d.path + "/" + a).c_str(), F_OK), 0);
    f_freefname(a);
}

TEST(TempFiles, ADirectoryThatCannotTakeTheFileFallsBackToTheSystemOne)
{
    for (const char *bad : {"/nonexistent-kvb-dir/", "/proc/"}) {
        SCOPED_TRACE(bad);
        TmpEnv env(bad);
        char *a = nullptr;
        ASSERT_EQ(f_tempfname(&a), 0);
        EXPECT_TRUE(wellformed(a, P_tmpdir "/")) << a;
        f_unlink(a);
        f_freefname(a);
    }
}

// Files in a directory, "." and ".." aside.
static int filesin(const std::string &dir)
{
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            n += strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0;
        closedir(d);
    }
    return n;
}

// However a caller uses a name -- not at all, as a database it deletes when
// done, as the target of an element copy -- no file stays once the name is
// released, in the KVBTMP directory and in the fallback one; the spill file
// of a long element goes with its store.
TEST(TempFiles, ReleasedNamesLeaveNoFileBehind)
{
    TestDir d;
    std::string prefix = d.path + "/";
    enum Use { UNUSED, DATABASE, COPY };
    const struct {
        const char *kvbtmp;
        Use use;
    } cases[] = {
        {nullptr, UNUSED}, {nullptr, DATABASE}, {nullptr, COPY},
        {"/nonexistent-kvb-dir/", UNUSED}, {"/nonexistent-kvb-dir/", COPY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kvbtmp ? c.kvbtmp : "own dir") + " use " + std::to_string(c.use));
        TmpEnv env(c.kvbtmp ? c.kvbtmp : prefix.c_str());
        char *a = nullptr;
        ASSERT_EQ(f_tempfname(&a), 0);
        std::string name = a;
        if (c.use != UNUSED) {
            std::string src = d.file("src.ddb");
            ddb_handle s = f_open(src.c_str(), 1);
            ASSERT_GE(s, 0);
            std::string body(3 * F_BUFSIZE, 'x');       // spills
            ASSERT_EQ(f_storestart(s, 7, "e", 1), 0);
            ASSERT_EQ(f_storestr(s, body.c_str(), static_cast<int>(body.size())), 0);
            ASSERT_EQ(f_end(s), 0);
            ddb_handle t = f_open(a, 1);
            ASSERT_GE(t, 0);
            if (c.use == COPY) {
                EXPECT_EQ(f_refcopy(t, s, 7, "e", 1), 0);
            }
            EXPECT_EQ(f_close(t), 0);
            EXPECT_EQ(f_close(s), 0);
            EXPECT_EQ(unlink(src.c_str()), 0);
            EXPECT_EQ(f_unlink(a), 0);
        }
        f_freefname(a);
        EXPECT_NE(access(name.c_str(), F_OK), 0);
        EXPECT_EQ(filesin(d.path), 0);
    }
}

// Names are numbered by time, so once a caller has deleted its file another
// process may take the same name for an empty file of its own: releasing
// the first name must leave that file alone.
TEST(TempFiles, ReleasingANameLeavesAnotherFileOfThatNameAlone)
{
    TestDir d;
    std::string prefix = d.path + "/";
    TmpEnv env(prefix.c_str());
    char *a = nullptr;
    ASSERT_EQ(f_tempfname(&a), 0);
    std::string name = a;
    ASSERT_EQ(f_unlink(a), 0);
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);   // the other one's
    ASSERT_GE(fd, 0);
    close(fd);
    f_freefname(a);
    EXPECT_EQ(access(name.c_str(), F_OK), 0);
    // Its own empty file still goes.
    char *b = nullptr;
    ASSERT_EQ(f_tempfname(&b), 0);
    std::string bn = b;
    f_freefname(b);
    EXPECT_NE(access(bn.c_str(), F_OK), 0);
}
