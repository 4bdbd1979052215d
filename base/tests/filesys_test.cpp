// Block layer of database files: header bytes, open failures, allocation and
// the free list, raw blocks, the shared cache and the file lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/filesys.h"
#include "base/tests/dbbytes.h"
#include "base/tests/testdir.h"

namespace {

// The header of a file that has just been created, written out field by field.
std::vector<unsigned char> newheader(int modflag)
{
    std::vector<unsigned char> b(512, 0);
    const char magic[] = "DTYPE001";
    memcpy(b.data(), magic, 8);
    b[8] = 3;
    b[9] = 1;
    b[10] = 0;
    put32(b, 16, 1);     // blockcount
    put32(b, 20, -1);    // freeblock
    put32(b, 24, -1);    // keyroot
    for (int k = 0; k < 31; k++)
        put32(b, 28 + 4 * k, -1);
    b[152] = static_cast<unsigned char>(modflag);
    return b;
}

class FileSys : public ::testing::Test {
protected:
    TestDir dir;
    std::string path = dir.file("t.ddb");
    void TearDown() override { d_reset(); }
};

TEST_F(FileSys, NewFileHeaderIsExact)
{
    int h = d_creat(path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(readbytes(path), newheader(1));   // modflag stays set until closed
    ASSERT_EQ(d_close(h), 0);
    EXPECT_EQ(readbytes(path), newheader(0));
}

TEST_F(FileSys, OpenRefusesBadFiles)
{
    ASSERT_EQ(d_close(d_creat(path.c_str())), 0);
    auto good = readbytes(path);

    for (int i = 0; i < 11; i++) {
        SCOPED_TRACE(i);
        auto bad = good;
        bad[i] ^= 0x40;
        writebytes(path, bad);
        EXPECT_EQ(d_open(path.c_str(), 0), -1);
        EXPECT_EQ(d_errstat, 5);
    }

    auto mod = good;
    mod[152] = 1;
    writebytes(path, mod);
    for (int mode = 0; mode < 2; mode++) {
        EXPECT_EQ(d_open(path.c_str(), mode), -1);
        EXPECT_EQ(d_errstat, 6);
    }

    writebytes(path, std::vector<unsigned char>(good.begin(), good.begin() + 300));
    EXPECT_EQ(d_open(path.c_str(), 0), -1);
    EXPECT_EQ(d_errstat, 3);

    EXPECT_EQ(d_open(dir.file("none.ddb").c_str(), 0), -1);
    EXPECT_EQ(d_errstat, 130);

    writebytes(path, good);
    EXPECT_EQ(d_open(path.c_str(), 2), -1);
    EXPECT_EQ(d_errstat, 7);
    std::string longpath = dir.path + "/" + std::string(201 - dir.path.size() - 1, 'p');
    ASSERT_EQ(longpath.size(), 201u);
    EXPECT_EQ(d_open(longpath.c_str(), 0), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_creat(longpath.c_str()), -1);
    EXPECT_EQ(d_errstat, 7);
}

TEST_F(FileSys, AUnclosedFileIsRefused)
{
    int h = d_creat(path.c_str());
    ASSERT_GE(d_alloc(h), 1);
    d_abandon(h);
    EXPECT_EQ(d_open(path.c_str(), 1), -1);
    EXPECT_EQ(d_errstat, 6);
}

TEST_F(FileSys, TwentyHandlesAtMost)
{
    ASSERT_EQ(d_close(d_creat(path.c_str())), 0);
    std::vector<int> hs;
    for (int i = 0; i < 20; i++) {
        int h = d_open(path.c_str(), 0);
        ASSERT_EQ(h, i);
        hs.push_back(h);
    }
    EXPECT_EQ(d_open(path.c_str(), 0), -1);
    EXPECT_EQ(d_errstat, 4);
    for (int h : hs)
        EXPECT_EQ(d_close(h), 0);
    EXPECT_EQ(d_close(3), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_close(20), -1);
    EXPECT_EQ(d_errstat, 7);
}

TEST_F(FileSys, FreeListIsAStack)
{
    int h = d_creat(path.c_str());
    int32_t b[5];
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(b[i] = d_alloc(h), i + 1);
    ASSERT_EQ(d_free(h, 2), 0);
    ASSERT_EQ(d_free(h, 4), 0);
    EXPECT_EQ(d_free(h, 4), -1);    // already free
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_free(h, 0), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_free(h, 6), -1);
    EXPECT_EQ(d_errstat, 7);
    ASSERT_EQ(d_close(h), 0);

    // Block 4 was freed last: it heads the list and links to 2, which ends it.
    auto bytes = readbytes(path);
    ASSERT_EQ(bytes.size(), 6u * 512);
    std::vector<unsigned char> free4(512, 0), free2(512, 0);
    put32(free4, 0, 2);
    free4[511] = 255;
    put32(free2, 0, -1);
    free2[511] = 255;
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 4 * 512, bytes.begin() + 5 * 512), free4);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 2 * 512, bytes.begin() + 3 * 512), free2);
    EXPECT_EQ(bytes[20], 4);   // freeblock in the header

    h = d_open(path.c_str(), 1);
    ASSERT_GE(h, 0);
    EXPECT_EQ(d_alloc(h), 4);
    EXPECT_EQ(d_alloc(h), 2);
    EXPECT_EQ(d_alloc(h), 6);
    unsigned char buf[512];
    ASSERT_EQ(d_read(h, 4, buf), 0);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 512), std::vector<unsigned char>(512, 0));
    ASSERT_EQ(d_close(h), 0);

    h = d_open(path.c_str(), 0);
    EXPECT_EQ(d_alloc(h), -1);
    EXPECT_EQ(d_errstat, 7);
}

TEST_F(FileSys, RawBlocksOnly)
{
    int h = d_creat(path.c_str());
    int32_t n = d_alloc(h);
    int32_t f = d_alloc(h);
    ASSERT_EQ(d_free(h, f), 0);
    unsigned char buf[512];
    for (int i = 0; i < 512; i++)
        buf[i] = static_cast<unsigned char>(i % 200);
    buf[511] = 247;
    ASSERT_EQ(d_write(h, n, buf), 0);
    unsigned char back[512];
    ASSERT_EQ(d_read(h, n, back), 0);
    EXPECT_EQ(memcmp(buf, back, 512), 0);

    buf[511] = 248;
    EXPECT_EQ(d_write(h, n, buf), -1);
    EXPECT_EQ(d_errstat, 7);
    buf[511] = 0;
    EXPECT_EQ(d_write(h, f, buf), -1);   // a free block is not the caller's
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_read(h, f, back), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_read(h, 99, back), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_read(h, 0, back), -1);
    EXPECT_EQ(d_errstat, 7);
}

TEST_F(FileSys, WriteThroughOneHandleIsSeenThroughAnother)
{
    int h = d_creat(path.c_str());
    int32_t n = d_alloc(h);
    ASSERT_EQ(d_close(h), 0);

    // The same file under another spelling shares the lock and the cache.
    std::string other = dir.path + "/./t.ddb";
    std::string link = dir.file("link.ddb");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    int w = d_open(path.c_str(), 1);
    int r = d_open(other.c_str(), 0);
    int s = d_open(link.c_str(), 0);
    ASSERT_GE(w, 0);
    ASSERT_GE(r, 0);
    ASSERT_GE(s, 0);
    EXPECT_TRUE(d_samefile(w, r));
    EXPECT_TRUE(d_samefile(w, s));

    unsigned char buf[512], back[512];
    ASSERT_EQ(d_read(r, n, back), 0);   // cached for r
    ASSERT_EQ(d_read(s, n, back), 0);   // cached for s
    memset(buf, 0x5a, sizeof buf);
    buf[511] = 1;
    ASSERT_EQ(d_write(w, n, buf), 0);
    ASSERT_EQ(d_read(r, n, back), 0);
    EXPECT_EQ(memcmp(buf, back, 512), 0);
    ASSERT_EQ(d_read(s, n, back), 0);
    EXPECT_EQ(memcmp(buf, back, 512), 0);
}

TEST_F(FileSys, CacheReplacesTheOldestOfElevenBlocks)
{
    int h = d_creat(path.c_str());
    for (int i = 0; i < 11; i++)
        d_alloc(h);
    ASSERT_EQ(d_close(h), 0);
    h = d_open(path.c_str(), 0);
    unsigned char buf[512];
    for (int n = 1; n <= 11; n++)
        ASSERT_EQ(d_read(h, n, buf), 0);

    // Change block 1 behind the cache's back: if it was replaced, the read
    // sees the change; block 2 is still cached and does not.
    int fd = open(path.c_str(), O_RDWR);
    unsigned char x = 9;
    ASSERT_EQ(pwrite(fd, &x, 1, 1 * 512), 1);
    ASSERT_EQ(pwrite(fd, &x, 1, 2 * 512), 1);
    close(fd);
    ASSERT_EQ(d_read(h, 1, buf), 0);
    EXPECT_EQ(buf[0], 9);
    ASSERT_EQ(d_read(h, 2, buf), 0);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(FileSys, FlushKeepsTheHandleAndClearsTheMark)
{
    int h = d_creat(path.c_str());
    ASSERT_EQ(d_alloc(h), 1);
    ASSERT_EQ(d_flush(h), 0);
    EXPECT_EQ(readbytes(path)[152], 0);
    ASSERT_EQ(d_alloc(h), 2);
    EXPECT_EQ(readbytes(path)[152], 1);  // marked before the first changed block
    ASSERT_EQ(d_close(h), 0);
    auto b = readbytes(path);
    EXPECT_EQ(b[152], 0);
    EXPECT_EQ(b[16], 3);
}

TEST_F(FileSys, FailedWriteLeavesTheMark)
{
    int h = d_creat(path.c_str());
    ASSERT_EQ(d_flush(h), 0);
    d_setwritefail(1);   // the header write of the mark succeeds, the block fails
    EXPECT_EQ(d_alloc(h), -1);
    EXPECT_EQ(d_errstat, 3);
    d_setwritefail(-1);
    d_abandon(h);
    EXPECT_EQ(d_open(path.c_str(), 0), -1);
    EXPECT_EQ(d_errstat, 6);
}

// A block whose zero write failed was not taken: closing the file then
// writes a header that fits it (the block count does not run past its end,
// and a block of the free list stays in it).
TEST_F(FileSys, AFailedAllocationTakesNoBlock)
{
    int h = d_creat(path.c_str());
    int32_t a = d_alloc(h);
    ASSERT_EQ(d_flush(h), 0);
    d_setwritefail(1);
    EXPECT_EQ(d_alloc(h), -1);
    EXPECT_EQ(d_errstat, 3);
    d_setwritefail(-1);
    ASSERT_EQ(d_close(h), 0);
    h = d_open(path.c_str(), 1);
    ASSERT_GE(h, 0);
    EXPECT_EQ(d_alloc(h), a + 1);

    ASSERT_EQ(d_free(h, a), 0);
    ASSERT_EQ(d_flush(h), 0);
    d_setwritefail(1);
    EXPECT_EQ(d_alloc(h), -1);
    d_setwritefail(-1);
    ASSERT_EQ(d_close(h), 0);
    h = d_open(path.c_str(), 1);
    EXPECT_EQ(d_alloc(h), a);
}

// Waits up to ms for the child to end; its exit status, or -1 while it runs.
int waitchild(pid_t pid, int ms)
{
    for (int i = 0; i < ms / 10; i++) {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 100;
        usleep(10000);
    }
    return -1;
}

TEST_F(FileSys, AWriterKeepsOtherProgramsOut)
{
    int h = d_creat(path.c_str());
    ASSERT_EQ(d_flush(h), 0);

    // A second handle of this program on the same file does not block, and
    // closing it does not drop the lock; neither does a flush.
    int r = d_open(path.c_str(), 0);
    ASSERT_GE(r, 0);
    ASSERT_EQ(d_close(r), 0);
    ASSERT_EQ(d_flush(h), 0);

    for (int mode = 0; mode < 2; mode++) {
        pid_t pid = fork();
        if (pid == 0) {
            d_dropinherited();
            int o = d_open(path.c_str(), mode);
            _exit(o >= 0 ? 0 : 1);
        }
        EXPECT_EQ(waitchild(pid, 400), -1) << "mode " << mode;   // still waiting
        if (mode == 1) {
            ASSERT_EQ(d_close(h), 0);
            EXPECT_EQ(waitchild(pid, 5000), 0);
        } else {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

// A writer in another program waits while any handle of this one is open,
// also after the read-only handle that opened the file first has gone, and
// that handle keeps reading while a writer of this program comes and goes.
TEST_F(FileSys, TheFirstReaderLeavingKeepsTheLockForTheOthers)
{
    int c = d_creat(path.c_str());
    int32_t n = d_alloc(c);
    ASSERT_EQ(d_close(c), 0);
    auto writerwaits = [&](int stillopen) {
        pid_t pid = fork();
        if (pid == 0) {
            d_dropinherited();
            int o = d_open(path.c_str(), 1);
            _exit(o >= 0 ? 0 : 1);
        }
        EXPECT_EQ(waitchild(pid, 400), -1);
        ASSERT_EQ(d_close(stillopen), 0);
        EXPECT_EQ(waitchild(pid, 5000), 0);
    };
    unsigned char buf[512];

    int a = d_open(path.c_str(), 0);
    int b = d_open(path.c_str(), 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_EQ(d_close(a), 0);
    EXPECT_EQ(d_read(b, n, buf), 0);
    writerwaits(b);

    a = d_open(path.c_str(), 0);
    int w = d_open(path.c_str(), 1);
    ASSERT_GE(w, 0);
    memset(buf, 7, sizeof buf);
    buf[511] = 0;
    ASSERT_EQ(d_write(w, n, buf), 0);
    ASSERT_EQ(d_close(w), 0);
    memset(buf, 0, sizeof buf);
    ASSERT_EQ(d_read(a, n, buf), 0);
    EXPECT_EQ(buf[0], 7);
    writerwaits(a);
}

TEST_F(FileSys, ReadersShareTheFile)
{
    ASSERT_EQ(d_close(d_creat(path.c_str())), 0);
    int h = d_open(path.c_str(), 0);
    ASSERT_GE(h, 0);
    pid_t pid = fork();
    if (pid == 0) {
        d_reset();
        int o = d_open(path.c_str(), 0);
        _exit(o >= 0 ? 0 : 1);
    }
    EXPECT_EQ(waitchild(pid, 5000), 0);
}

}  // namespace
