// Writes the seed corpus of fuzz/layitem.cpp: one file per seed, a selector
// byte (see the target) and the values of an element: a layout with every
// element code, a part, padstacks and pads, a class 150 element, merges and
// macro loads, and damaged streams (unknown codes, cut records, references
// past the table, bad counts, refused polygon points).
//   build-test/tests-bin/gen_layitem fuzz/corpus/layitem
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/filecode.h"
#include "fuzz/gen/seedgen.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Collects one seed in memory. The selector goes in first as a bare byte; the other methods append
// encoded values and return the object, so a chain of calls reads in stream order. Nothing checks
// that counts match what follows, which lets the damaged seeds be built the same way.
struct B {
    Bytes b;
    explicit B(unsigned sel) { b.push_back(static_cast<unsigned char>(sel)); }
    B &i(int32_t v)
    {
        unsigned char t[F_MAXINTLEN];
        int n = f_encint(t, v);
        b.insert(b.end(), t, t + n);
        return *this;
    }
    B &r(float v)
    {
        uint32_t u;
        // Copies the bit pattern of the float; the shifts below then write the high byte first on
        // any host. 1.0f is 0x3F800000 and gives the tag, then 3F 80 00 00.
        memcpy(&u, &v, 4);
        b.push_back(F_TAG_REAL);
        for (int k = 3; k >= 0; k--)
            b.push_back(static_cast<unsigned char>(u >> (8 * k)));
        return *this;
    }
    B &s(const char *str)
    {
        b.push_back(F_TAG_STR);
        // The + 1 takes the closing zero along, which ends the string in the stream; "" becomes
        // the tag and one zero byte.
        b.insert(b.end(), str, str + strlen(str) + 1);
        return *this;
    }
    B &ref(int32_t index)
    {
        b.push_back(F_TAG_REF);
        return i(index);
    }
    B &ws() { return r(0).r(0).r(1000).r(800).r(0).r(0); }
    // Four points, a 0 before each x and y, around a square of side 10: square(20, 0) gives
    // (20,0), (30,0), (30,10), (20,10). The caller writes the point count 4 itself.
    B &square(float x, float y)
    {
        return i(0).r(x).r(y).i(0).r(x + 10).r(y).i(0).r(x + 10).r(y + 10).i(0).r(x).r(y + 10);
    }
};

std::string dir;

void save(const char *name, const Bytes &b, size_t cut = 0)
{
    sg_put(dir + "/" + name, b, cut);
}

// Leaves out the closing 0, so the caller can still append elements and must add i(0) before
// saving.
B layout(unsigned sel)
{
    B b(sel);
    b.ws();
    b.i(31).i(1).s("fine");
    b.i(32).i(3);
    b.i(33).i(12);
    // Has to write as many strings as the 12 announced above, or the values after it would be read
    // as names.
    for (int k = 0; k < 12; k++)
        b.s(k == 1 ? "vcc" : "");
    b.i(34).i(3).r(8).r(9).r(10);
    b.i(35).s("std");
    b.i(46).i(7);
    b.i(4).i(0).ref(1);
    b.i(7).i(0).r(1).r(2).r(0.5f).r(3).i(1);
    b.i(6).s("ic1").r(100).r(200).r(1.5f).i(2).i(1).ref(2);
    b.i(31).i(2).s("a").s("b");
    b.i(3 | 64).s("ic2").r(10).r(20).r(0).ref(2);
    b.i(16).i(4).i(1).i(4).s("gnd").square(0, 0);
    b.i(21).i(2).i(1).r(0.5f).i(-1).i(0).r(0).r(1).i(0).r(10).r(1);
    // 8 | (2 << 8) is 520: 8 in the low byte and 2 in the next one.
    b.i(16).i(4).i(1).i(8 | (2 << 8)).square(20, 0);
    b.i(16).i(3).i(1030).i(5).i(0).r(0).r(0).i(0).r(5).r(5).i(0).r(0).r(5);
    b.i(16).i(4).i(768).i(9).s("").square(40, 0);
    b.i(16).i(3).i(-3).i(1).i(0).r(0).r(0).i(1).r(5).r(0).i(0).r(10).r(0);
    b.i(18).s("Mixed").r(1).r(2).r(0.25f).r(1.5f).i(1024).i(3 | 32);
    b.i(18).s("$").r(1).r(2).r(0).r(1).i(-3).i(0);
    b.i(19 | 64).r(5).r(6).r(0.8f).i(2);
    b.i(2).r(0).r(0).r(0).ref(1);
    b.i(17).i(2).i(1).r(2).i(-1).i(0).r(0).r(0).i(0).r(9).r(9);
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    B lay = layout(0x20);
    lay.i(0);
    save("layout", lay.b);
    B mrg = layout(0x28);
    mrg.i(0);
    save("layout_merge", mrg.b);
    B mac = layout(0x11);
    mac.i(0);
    save("part_macro", mac.b);
    save("layout_cut", lay.b, 7);

    B pad(3);
    pad.ws().i(16).i(4).i(1).i(1).square(-5, -5).i(19).r(0).r(0).r(2).i(0).i(0);
    save("pad", pad.b);
    B ps(2);
    ps.ws().i(2).r(0).r(0).r(0).ref(0).i(5).r(0).r(0).r(0).i(-6).i(0).ref(0).i(0);
    save("padstack", ps.b);

    B vias(4);
    vias.i(2).r(50).r(60).r(0).i(5).ref(1).i(31).i(1).s("via_rule");
    vias.i(5 | 64).r(70).r(80).r(1).i(-6).i(0).i(-1).ref(1);
    vias.i(17).i(3).i(2).r(12).i(7).i(0).r(0).r(0).i(1).r(5).r(5).i(0).r(10).r(0).i(0);
    save("class150", vias.b);

    // Damaged streams.
    B unk(1);
    // 45 is a code that layout() never writes.
    unk.ws().i(45).i(0);
    save("bad_unknown_code", unk.b);
    B badref(1);
    badref.ws().i(2).r(0).r(0).r(0).ref(9).i(0);
    save("bad_ref", badref.b);
    B cnt(1);
    // Two billion points are announced and one follows, so a reader that trusts the count runs out
    // of data.
    cnt.ws().i(17).i(2000000000).i(1).r(1).i(1).i(0).r(1).r(1);
    save("bad_count", cnt.b);
    B pow(0x20);
    // One more than the 12 names layout() writes after code 33, and no names follow.
    pow.ws().i(33).i(13).i(0);
    save("bad_powernets", pow.b);
    B refused(1);
    // Of the five points announced the fourth is led by 9, where the others have 0, 1 or 2. The
    // fifth point and a whole element with code 19 come after it, so there is still data to read
    // past the bad point.
    refused.ws().i(16).i(5).i(1).i(1).i(0).r(0).r(0).i(1).r(5).r(0).i(2).r(5).r(5).i(9).r(0)
        .r(5).i(0).r(9).r(9).i(19).r(1).r(1).r(1).i(0).i(0);
    save("refused_point", refused.b);
    B pre(1);
    pre.ws().i(7).i(0).r(0).r(0).r(0).r(1).i(0).i(16).i(3).i(1).i(1).i(0).r(0).r(0).i(0).r(1)
        .r(0).i(0).r(0).r(1).i(0);
    save("bad_prefix", pre.b);
    B p150(4);
    p150.i(16).i(3).i(1).i(1).i(0);
    save("bad_class150", p150.b);
    return 0;
}
