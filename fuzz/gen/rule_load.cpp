// Writes the seed corpus of fuzz/rule_load.cpp: rule databases with sound
// rules (facts, conditional blocks, every logical operator, a rule that asks
// itself) and damaged ones (another version, unknown opcodes, operators
// without operands, overflowing stacks, over-long strings, values of the
// wrong kind, a missing end, an old-format element, a cut file).
//   build-test/tests-bin/gen_rule_load fuzz/corpus/rule_load
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/filecode.h"
#include "layout/tests/ruleprog.h"

// Builds rule programs with RuleProg and stores them as seed files in one folder. main sets dir
// first, because path() puts it in front of each file name. write() stores a set of named programs
// in one file and ends the run on failure, so later steps can rely on the files before them. The
// old-format element is put together byte by byte, and the cut file is a shortened copy of
// sound.ddb, which therefore has to be written earlier.
static std::string dir;

static std::string path(const char *name)
{
    return dir + "/" + name;
}

static void write(const char *name, const std::vector<std::pair<const char *, RuleProg>> &rules)
{
    if (writerules(path(name), rules) < 0) {
        fprintf(stderr, "gen_rule_load: %s failed, status %d\n", name, d_errstat);
        exit(1);
    }
}

// Returned by value, so main can damage one copy while the others stay sound.
static RuleProg sound()
{
    RuleProg p;
    // The first number given to vdef is the one var and pqset use later: n is 1, w is 2, k is 3.
    p.subj("net").vdef("n", 1, 2).vdef("w", 2, 1).vdef("k", 3, 0);
    p.prdef("width").prdat().s("gnd").sep().d(0.5).prdat().s("vcc").sep().d(0.25).prend();
    p.prdef("big").prdat().s("x").sep().d(9);
    p.prfor().pq("width").pqset(1).pqset(2).fncend();
    // Operands come before their operator. With the fact ("gnd", 0.5) the test 0.5 > 0.3 holds and
    // the block yields "gnd_w" and 1.0; ("vcc", 0.25) fails it.
    p.lexpr().var(2).d(0.3).op(RL_OP_CMPGT).fncend().op(RL_OP_LAND).prblk();
    p.prdat().var(1).s("_w").op(RL_OP_ADD).sep().var(2).d(2).op(RL_OP_MUL).prbend();
    p.prfor().pq("width").pqset(1).pqset(2).fncend().pq("width").var(1).pqexpr().pqset(2).fncend();
    p.op(RL_OP_LNOT).op(RL_OP_LOR).op(RL_OP_LCUT).op(RL_OP_LAND).prblk();
    p.prdat().var(1).sep().s("a").op(RL_OP_ATTR).num(1).prbend().prend();
    // loop(K) :- loop(K).
    p.prdef("loop").prfor().pq("loop").pqset(3).fncend().prblk().prdat().var(3).prbend().prend();
    return p.end();
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: gen_rule_load corpus-folder\n");
        return 2;
    }
    dir = argv[1];
    write("sound.ddb", {{"r", sound()}, {"s", sound()}});

    RuleProg v11 = sound();
    // Only the first value, the version, changes; everything after it stays sound.
    v11.v[0].i = 11;
    RuleProg deep;
    deep.subj("s");
    // No operator takes these values, so all 60 pile up.
    for (int i = 0; i < 60; i++)
        deep.i(i);
    RuleProg blocks;
    blocks.subj("s");
    // Opens 60 blocks and closes none.
    for (int i = 0; i < 60; i++)
        blocks.prblk();
    RuleProg noend = sound();
    // sound() has already called end(), so dropping the last value removes the end mark.
    noend.v.pop_back();
    write("damaged.ddb", {
        {"r", sound()},
        {"v11", v11},
        {"op9", RuleProg().subj("s").op(9).end()},
        {"nosubj", RuleProg().prdef("p").end()},
        {"pqset", RuleProg().subj("s").vdef("a", 1, 0).pqset(1).end()},
        {"add1", RuleProg().subj("s").i(1).op(RL_OP_ADD).end()},
        {"mixed", RuleProg().subj("s").i(1).d(1).op(RL_OP_ADD).end()},
        {"deep", deep.end()},
        {"blocks", blocks.end()},
        {"long", RuleProg().subj("s").s(std::string(300, 'x')).end()},
        {"tag", RuleProg().op(RL_OP_SUBJ).num(5).end()},
        {"noend", noend},
    });

    // An old-format element.
    {
        ddb_handle h = f_open(path("oldformat.ddb").c_str(), 2);
        if (h < 0)
            return 1;
        unsigned char t[8];
        if (d_putstart(h) != 0)
            return 1;
        // The old form starts directly with the class number, followed by the name as plain
        // characters up to a zero byte, without a string tag.
        std::vector<unsigned char> b;
        for (int v : {1400})
            b.insert(b.end(), t, t + f_encint(t, v));
        b.push_back('r');
        b.push_back(0);
        for (int v : {-1, 12, 1})
            b.insert(b.end(), t, t + f_encint(t, v));
        for (unsigned char c : b)
            d_putchar(h, c);
        // The record's address is known only once it is closed; the key then makes it findable as
        // "r" in class 1400.
        int32_t a = d_putend(h);
        if (a < 0 || d_setkeyclass(h, 1400) != 0 || d_inskey(h, "r", a) != 0)
            return 1;
        f_close(h);
    }

    // The sound file cut in the middle.
    FILE *in = fopen(path("sound.ddb").c_str(), "rb");
    std::vector<char> bytes(1 << 16);
    size_t n = in ? fread(bytes.data(), 1, bytes.size(), in) : 0;
    if (in)
        fclose(in);
    FILE *out = fopen(path("cut.ddb").c_str(), "wb");
    if (!out)
        return 1;
    // For example, 1000 bytes read give a file of 507.
    fwrite(bytes.data(), 1, n / 2 + 7, out);
    fclose(out);
    return 0;
}
