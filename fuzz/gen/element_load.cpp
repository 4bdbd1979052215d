// Writes the seed corpus of fuzz/element_load.cpp: small database files of
// real stored elements (every value kind, sections, shared and cyclic
// references, an old-format element, a multi-block element) and damaged
// ones (bad lead bytes, over-long strings, references past the table, cut
// records, bad headers, cut or broken files).
//   build-test/tests-bin/gen_element_load fuzz/corpus/element_load
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/filecode.h"
#include "fuzz/gen/seedgen.h"

using Bytes = std::vector<unsigned char>;

static std::string dir;

static void die(const char *what)
{
    sg_die("gen_element_load", what);
}

static std::string path(const char *name)
{
    return dir + "/" + name;
}

static void putraw(int h, int32_t cls, const char *name, const Bytes &b)
{
    if (d_putstart(h) != 0)
        die("d_putstart");
    for (unsigned char c : b)
        d_putchar(h, c);
    int32_t a = d_putend(h);
    if (a < 0 || d_setkeyclass(h, cls) != 0 || d_inskey(h, name, a) != 0)
        die("raw record");
}

static void headerbytes(Bytes &b, int32_t cls, const char *name, const std::vector<std::pair<int32_t, const char *>> &refs)
{
    unsigned char t[5];
    auto in = [&](int32_t v) { b.insert(b.end(), t, t + f_encint(t, v)); };
    auto str = [&](const char *s) {
        b.push_back(F_TAG_STR);
        b.insert(b.end(), s, s + strlen(s) + 1);
    };
    in(-1);
    in(6);
    in(cls);
    str(name);
    for (int v : {56, 34, 12, 5, 3, 2024})
        in(v);
    for (const auto &r : refs) {
        in(r.first);
        str(r.second);
    }
    in(-1);
}

static void element(int h, int32_t cls, const char *name, const std::vector<std::pair<int32_t, const char *>> &refs)
{
    if (f_storestart(h, cls, name, 1) != 0)
        die("f_storestart");
    f_storeint(h, 1);
    for (const auto &r : refs)
        f_storeref(h, r.first, r.second);
    f_storeopsect(h);
    f_storedbl(h, 3.25);
    f_storestr(h, name, 40);
    f_storeopsect(h);
    f_storeint(h, -70000);
    f_storeclsect(h);
    f_storeclsect(h);
    f_storelong(h, 1 << 30);
    f_storestr(h, "", 0);
    f_storeint(h, 0);
    if (f_end(h) != 0)
        die("f_end");
}

// One file holding one damaged element (class 50, "d") after a good one.
static void damaged(const char *file, const Bytes &values, bool withheader = true)
{
    int h = f_open(path(file).c_str(), 2);
    if (h < 0)
        die("f_open");
    element(h, 50, "good", {{50, "d"}});
    Bytes b;
    if (withheader)
        headerbytes(b, 50, "d", {{51, "r"}});
    b.insert(b.end(), values.begin(), values.end());
    putraw(h, 50, "d", b);
    f_close(h);
}

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    f_setclock(1709642096);

    // Real elements: a small graph with shared and cyclic references.
    int h = f_open(path("graph.ddb").c_str(), 2);
    if (h < 0)
        die("f_open");
    element(h, 100, "board", {{101, "dip14"}, {101, "so8"}, {100, "board"}});
    element(h, 101, "dip14", {{102, "ps60"}, {101, "so8"}});
    element(h, 101, "so8", {{102, "ps60"}, {101, "dip14"}, {102, "gone"}});
    element(h, 102, "ps60", {});
    // An old-format element: class, name, one reference, -1, values.
    putraw(h, 33, "old", {0x21, 'o', 'l', 'd', 0, 0x22, 's', 'u', 'b', 0, 0x7F, 0x05, 0xBF, 0xFE, 0xDF, 0xFF, 0xFF,
                          0xFF, 0x3F, 0x80, 0x00, 0x00, 'h', 'i', 0, 0x00});
    f_close(h);

    // A multi-block element (values through the spill file).
    h = f_open(path("big.ddb").c_str(), 2);
    if (h < 0)
        die("f_open");
    if (f_storestart(h, 1201, "lib", 0) != 0)
        die("f_storestart");
    f_storeint(h, 28);
    f_chksumstart(h);
    f_storeopsect(h);
    std::string s(900, 'x');
    for (int i = 0; i < 16; i++) {
        f_storestr(h, s.c_str(), 1024);
        f_storeint(h, i * 1000);
    }
    f_storeclsect(h);
    int32_t ck;
    f_chksumend(h, &ck);
    f_storelong(h, ck);
    if (f_end(h) != 0)
        die("f_end");
    f_close(h);

    // Damaged streams.
    damaged("badtag.ddb", {0x01, 0xE1, 0x02});
    damaged("badtag_ff.ddb", {0xE6, 0xFF});
    damaged("longstr.ddb", [] {
        Bytes b = {F_TAG_STR};
        b.insert(b.end(), 2000, 'l');
        b.push_back(0);
        return b;
    }());
    damaged("refpast.ddb", {0xE5, 0x05, 0xE5, 0x7F});
    damaged("cutint.ddb", {0x01, 0xE0, 0x01});
    damaged("cutstr.ddb", {F_TAG_STR, 'a', 'b'});
    damaged("cutsect.ddb", {0xE6, 0xE6, 0x01, 0xE7});
    damaged("closefirst.ddb", {0xE7, 0x01});
    damaged("format9.ddb", {0x7F, 0x09, 0x32}, false);
    damaged("wrongname.ddb", [] {
        Bytes b;
        headerbytes(b, 50, "e", {});
        return b;
    }(), false);
    damaged("cuthead.ddb", {0x7F, 0x06, 0x32, F_TAG_STR, 'd'}, false);

    // Damaged files: cut in the middle, and a broken data block link.
    Bytes g = readbytes(path("graph.ddb"));
    sg_put(path("cutfile.ddb"), Bytes(g.begin(), g.begin() + g.size() / 2));
    Bytes b = readbytes(path("big.ddb"));
    for (size_t off = 512; off + 512 <= b.size(); off += 512)
        if (b[off + 511] == 253 && b[off + 4] == 0) {
            b[off] ^= 0x5A;       // the link of a later piece
            break;
        }
    sg_put(path("badlink.ddb"), b);
    f_reset();
    d_reset();
    return 0;
}
