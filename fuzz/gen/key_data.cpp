// Writes the seed corpus of the key_data fuzz target into the directory
// given as the argument: valid files built with real insertions, deletions
// and records, files left behind by cut-off changes, and copies with one
// kind of damage each or with random bytes changed.
//   build-test/tests-bin/gen_key_data fuzz/corpus/key_data
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "base/filesys.h"
#include "base/tests/dbbytes.h"
#include "fuzz/gen/seedgen.h"

namespace {

using Bytes = std::vector<unsigned char>;
std::string outdir;

void save(const char *name, const Bytes &b)
{
    sg_put(outdir + "/" + name, b);
}

int32_t putrec(int h, int n, int seed)
{
    d_putstart(h);
    for (int i = 0; i < n; i++)
        d_putchar(h, (i * 7 + seed) & 255);
    return d_putend(h);
}

// The bytes of a new file that fill() has written into.
template <typename F>
Bytes made(F fill)
{
    const char *t = getenv("KVBTMP");
    std::string p = std::string(t && *t ? t : "/tmp") + "/gen_key_data_" + std::to_string(getpid());
    int h = d_creat(p.c_str());
    fill(h);
    d_close(h);
    Bytes b = readbytes(p);
    unlink(p.c_str());
    return b;
}

// A few keys in three classes with short records.
void small(int h)
{
    const int32_t classes[] = {-1, 0, 100};
    for (int c = 0; c < 3; c++) {
        d_setkeyclass(h, classes[c]);
        for (int i = 0; i < 4; i++) {
            char name[16];
            snprintf(name, sizeof name, "%c%d", 'a' + c, i);
            d_inskey(h, name, putrec(h, i * 5, i));
        }
    }
}

// 200 keys of 20 to 40 characters, three levels deep, naming records of 0
// to 100 bytes and a few of several blocks; some keys and records deleted
// again, so that free blocks and free sub-block lists exist.
void deep(int h)
{
    std::mt19937 rnd(5);
    d_setkeyclass(h, 100);
    std::vector<std::string> names;
    for (int i = 0; i < 200; i++) {
        std::string n = std::string("e").append(std::to_string(i));
        n += std::string(20 + rnd() % 21 - n.size(), static_cast<char>('a' + i % 26));
        int size = i % 50 == 0 ? 600 + 700 * (i / 50) : static_cast<int>(rnd() % 101);
        d_inskey(h, n.c_str(), putrec(h, size, i));
        names.push_back(n);
    }
    for (int i = 0; i < 200; i += 7) {
        d_erase(h, d_findkey(h, names[static_cast<size_t>(i)].c_str()));
        d_delkey(h, names[static_cast<size_t>(i)].c_str());
    }
}

// A file closed after an insertion was cut off by a failed write.
void keyop(int h)
{
    for (int i = 0; i < 12; i++) {
        std::string n = std::string("k").append(std::to_string(i)).append(36, 'x');
        d_inskey(h, n.c_str(), putrec(h, 10, i));
    }
    d_flush(h);
    d_setwritefail(3);
    d_inskey(h, "k99", 0);
    d_setwritefail(-1);
}

size_t blk(int32_t n)
{
    return 512 * static_cast<size_t>(n);
}

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, outdir))
        return 2;
    Bytes s = made(small), d = made(deep);
    save("small.ddb", s);
    save("deep.ddb", d);
    save("keyop.ddb", made(keyop));

    // Find the pieces of the deep file to damage.
    int32_t root = get32(d, 24), blocks = get32(d, 16);
    int32_t child = get32(d, blk(root) + 6);
    int32_t data = -1, sub = -1, run = -1;
    for (int32_t n = 1; n < blocks; n++) {
        if (d[blk(n) + 511] == 253 && d[blk(n) + 4] == 0 && data < 0)
            data = n;   // a later piece of a record
        if (d[blk(n) + 511] == 252 && sub < 0)
            sub = n;
    }
    for (int k = 0; k < 31 && run < 0; k++)
        run = get32(d, 28 + 4 * static_cast<size_t>(k));
    int32_t freeblock = get32(d, 20);
    // The length field of the record named by the child's first key.
    int32_t rec = get32(d, blk(child) + 6 + 4);
    size_t lenoff = d[blk(rec >> 5) + 511] == 253 ? blk(rec >> 5) + 5 : blk(rec >> 5) + 16 * static_cast<size_t>(rec & 31);
    if (data < 0 || sub < 0 || run < 0 || freeblock < 0) {
        fprintf(stderr, "the deep file lacks a kind of block\n");
        return 1;
    }
    struct Damage {
        const char *name;
        size_t off;
        int width;
        int32_t value;
    };
    const Damage damages[] = {
        {"root-type.ddb", blk(root) + 511, 1, 253},
        {"root-used.ddb", blk(root) + 4, 2, 505},
        {"root-link-past-end.ddb", blk(root) + 6, 4, blocks + 9},
        {"child-loop.ddb", blk(child) + 6, 4, root},
        {"child-lastchild-self.ddb", blk(child), 4, child},
        {"entry-size-odd.ddb", blk(root) + 6 + 12, 2, 33},
        {"data-link-self.ddb", blk(data), 4, data * 32},
        {"data-link-past-end.ddb", blk(data), 4, blocks * 32},
        {"slot-link-back.ddb", blk(sub) + 16 * 2 + 15, 1, 0x80},
        {"slot-link-40.ddb", blk(sub) + 15, 1, 0x80 | 40},
        {"slot-all-used.ddb", blk(sub) + 16 * 5 + 15, 1, 0xff},
        {"freerun-self.ddb", blk(run >> 5) + 16 * static_cast<size_t>(run & 31), 4, run},
        {"freerun-back.ddb", blk(run >> 5) + 16 * static_cast<size_t>(run & 31) + 4, 4, 5 * 32},
        {"freeblock-loop.ddb", blk(freeblock), 4, freeblock},
        {"freeblock-is-root.ddb", 20, 4, root},
        {"keyroot-is-data.ddb", 24, 4, data},
        {"dataopstate.ddb", 156, 2, -1},
        {"huge-length.ddb", lenoff, 4, 0x7fffffff},
    };
    for (const auto &dm : damages) {
        Bytes b = d;
        putn(b, dm.off, dm.width, dm.value);
        save(dm.name, b);
    }
    // Random bytes changed, in the small and the deep file.
    std::mt19937 rnd(11);
    for (int i = 0; i < 6; i++) {
        Bytes b = i < 2 ? s : d;
        for (int j = 0; j < 1 + i * 4; j++)
            b[512 + rnd() % (b.size() - 512)] = static_cast<unsigned char>(rnd());
        char name[32];
        snprintf(name, sizeof name, "mutated-%d.ddb", i);
        save(name, b);
    }
    d_reset();
    return 0;
}
