// Writes the seed corpus of fuzz/netlist_load.cpp: the values of class 200
// elements after a first byte that picks the header (1: old format). Sound
// netlists in the tagged, the older untagged and the old element format,
// and damaged ones (unknown tags, a second alternatives tag, bad counts, an
// over-long name, a cut stream, an invalid lead byte, a wrong end value).
//   build-test/tests-bin/gen_netlist_load fuzz/corpus/netlist_load
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "base/filecode.h"
#include "fuzz/gen/seedgen.h"

using Bytes = std::vector<unsigned char>;

// Values in the tagged format.
struct Tagged {
    // Starts with the byte that picks the header, 0 here and 1 in Old, so a seed can't be built
    // without it.
    Bytes b{0};
    Tagged &i(int32_t v)
    {
        unsigned char t[F_MAXINTLEN];
        // f_encint() fills t and returns the length while the arguments are evaluated, so the
        // bytes are there before insert() copies them.
        b.insert(b.end(), t, t + f_encint(t, v));
        return *this;
    }
    Tagged &s(const char *v)
    {
        b.push_back(F_TAG_STR);
        b.insert(b.end(), v, v + strlen(v) + 1);
        return *this;
    }
    Tagged &d(float v)
    {
        uint32_t u;
        // Takes the bits of the float, which go out high byte first whatever the host: 8.5f is
        // 0x41080000 and gives 41 08 00 00 after the tag.
        memcpy(&u, &v, 4);
        b.insert(b.end(), {F_TAG_REAL, static_cast<unsigned char>(u >> 24),
                           static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 8),
                           static_cast<unsigned char>(u)});
        return *this;
    }
    // A section is its number, the opening mark, the values and the closing mark, so each op()
    // needs a cl() after its values.
    Tagged &op(int tag) { return i(tag).raw(F_TAG_OPSECT); }
    Tagged &cl() { return raw(F_TAG_CLSECT); }
    // Appends a byte as it is. Apart from the section marks, it lets badlead put 0xE8 where an
    // encoded value should begin.
    Tagged &raw(unsigned char c)
    {
        b.push_back(c);
        return *this;
    }
};

// Values in the old untagged format (small integers only).
struct Old {
    Bytes b{1};
    Old &i(int v)
    {
        // Seven bits hold -64 to 63 with the top bit clear, which marks the short form: -2 becomes
        // 0x7E.
        if (v >= -64 && v <= 63) {
            b.push_back(static_cast<unsigned char>(v & 0x7f));
        } else {
            // The top bit marks two bytes with 14 bits of value: 300 is 0x012C and gives 81 2C.
            // Beyond -8192 to 8191 the upper bits would be lost.
            b.push_back(static_cast<unsigned char>(0x80 | ((v >> 8) & 0x3f)));
            b.push_back(static_cast<unsigned char>(v));
        }
        return *this;
    }
    Old &s(const char *v)
    {
        // No tag is written, so the reader must know from the position that a string comes; the
        // same goes for d().
        b.insert(b.end(), v, v + strlen(v) + 1);
        return *this;
    }
    Old &d(float v)
    {
        uint32_t u;
        memcpy(&u, &v, 4);
        b.insert(b.end(), {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                           static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)});
        return *this;
    }
};

static std::string dir;

static void put(const char *name, const Bytes &b)
{
    sg_put(dir + "/" + name, b);
}

// The packager's netlist with every kind of tag.
static Tagged packaged()
{
    Tagged w;
    // This leading 3 opens the tagged seeds; "untagged" starts straight with its first record
    // instead.
    w.i(3);
    w.i(1).s("gnd").i(4).op(1).i(2).cl().op(2).d(8.5f).cl().op(4).s("strom").s("2a").cl().i(0);
    w.i(1).s("sig").i(0).op(4).s("a").s("1").cl().op(4).s("b").s("2").cl().i(0);
    // The 3 at the end is the pin count and must match the pins "1", "2" and "3" written below.
    // Their second value refers to a net number: 4 is "gnd", 0 is "sig", and -1 belongs to no net.
    w.i(2).s("ic1").s("dil8").i(3);
    w.op(1).i(7).cl().op(2).i(12).cl().op(4).i(2).s("so8").s("plcc8").cl();
    w.op(3).s("wert").s("lm358").cl().i(0);
    w.s("1").i(4).op(2).i(1).i(-1).i(3).i(-1).i(-1).cl().op(3).i(5).i(-1).cl();
    w.op(1).d(20.0f).cl().op(4).s("typ").s("in").cl().i(0);
    w.s("2").i(0).i(0);
    w.s("3").i(-1).i(0);
    w.i(2).s("r1").s("so8").i(0).op(4).i(1).s("so8").cl().i(0);
    w.i(0);
    return w;
}

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 1;
    put("packaged", packaged().b);
    put("empty", Tagged().i(3).i(0).b);
    put("partsonly", Tagged().i(3).i(2).s("c1").s("m").i(0).i(0).i(0).b);
    put("untagged", Tagged()
                        .i(1).s("gnd").i(-2).i(6).i(3).d(4.0f)
                        .i(1).s("vcc").i(1)
                        .i(2).s("ic1").s("dil8").i(2).s("1").i(-2).i(6).d(12.0f).s("2").i(1)
                        .i(0).b);
    // 300 is there to get a two-byte integer into the stream; the other integers fit into one
    // byte.
    put("oldformat", Old().i(1).s("gnd").i(-2).i(6).i(3).d(4.0f)
                          .i(2).s("ic1").s("dil8").i(2).s("1").i(-2).i(6).d(12.0f).s("2").i(300)
                          .i(0).b);
    // The nets of packaged() use sections 1, 2 and 4, so 5 here and 3 in the next seed are foreign
    // to a net.
    put("nettag5", Tagged().i(3).i(1).s("n").i(0).op(5).i(1).cl().i(0).i(0).b);
    put("nettag3", Tagged().i(3).i(1).s("n").i(0).op(3).i(1).s("x").cl().i(0).i(0).b);
    put("twoalts", Tagged().i(3).i(2).s("p").s("m").i(0).op(4).i(0).cl().op(4).i(1).s("x").cl()
                       .i(0).i(0).b);
    put("negpins", Tagged().i(3).i(2).s("p").s("m").i(-1).i(0).i(0).b);
    // Announces a hundred million pins and supplies one.
    put("hugepins", Tagged().i(3).i(2).s("p").s("m").i(100000000).i(0).s("1").i(0).i(0).b);
    put("hugealts", Tagged().i(3).i(2).s("p").s("m").i(0).op(4).i(2000000000).s("a").cl().b);
    put("longname", Tagged().i(3).i(1).s("nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn").i(0).i(0).i(0).b);
    Tagged cut = packaged();
    // Keeps the front half, header byte included, so the stream breaks off without its end value.
    cut.b.resize(cut.b.size() / 2);
    put("cut", cut.b);
    put("badlead", Tagged().i(3).i(1).s("n").raw(0xE8).i(0).i(0).b);
    put("badend", Tagged().i(3).i(1).s("n").i(0).i(0).i(7).b);
    // A real stands where the net number, an integer, belongs.
    put("realnumber", Tagged().i(3).i(1).s("n").d(1.0f).i(0).i(0).b);
    return 0;
}
