// Build tool: reads the system function and index type table file
// (compiler/sysfuncs.tab, format described at its head) and writes the header
// "compiler/ultabdata.h" with the rows as inline constants (see
// compiler/ultables.h). Every fault of the table file stops the build with
// "file:line: reason" on standard error and exit status 1; the header is
// replaced only when the whole file is sound.
//
// Usage: ultabgen <table file> <header to write>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/ultables.h"

namespace {

// The defaults describe a callback. For the word "f", parseparam changes only the mode, so a
// function parameter goes out with type UL_TINT, no index type and no range.
struct Param {
    int type = UL_TINT;
    int mode = UL_PASSVAL;
    int idxtype = -1;
    // A set of UL_RNG bits. lo and hi mean something only where the bit for their side is set;
    // otherwise they stay 0.
    int flags = 0;
    double lo = 0, hi = 0;
};

// residx is -1 unless the result is an index. A trailing "..." sets varargs and adds no entry to
// pars.
struct Fct {
    int number, mask, restype, residx, varargs = 0;
    std::string name;
    std::vector<Param> pars;
};

// An empty name marks an "of" member. idxtype stays -1 for i, d, c and s members.
struct Member {
    int type, idxtype;
    std::string name;
    std::string idxname;     // resolved after all types are read
};

// main accepts a type only if its number equals its position in idxs, so the number findidx
// returns also serves as a subscript.
struct Idx {
    int number, mask;
    std::string name;
    std::vector<Member> members;
};

// fail prints both of these, so main sets lineno before each row is parsed and puts it to 0 for
// faults that belong to no single line.
const char *tabname;
int lineno;
std::vector<Idx> idxs;

// Ends the process, so callers need no error path, and functions such as findidx may end without a
// return value. main opens its output only after the last check, so a fault found here leaves an
// existing header as it was.
[[noreturn]] void fail(const std::string &why)
{
    fprintf(stderr, "%s:%d: %s\n", tabname, lineno, why.c_str());
    exit(1);
}

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    // A blank string has no first character to keep, and substr would throw on npos, so that case
    // is answered first.
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Returns at least one piece and keeps empty ones: "a;;b" split at ";" gives "a", "" and "b". The
// callers thus see a doubled or trailing separator as an empty piece and refuse it.
std::vector<std::string> split(const std::string &s, const char *sep)
{
    std::vector<std::string> out;
    size_t at = 0, n = strlen(sep);
    for (;;) {
        size_t e = s.find(sep, at);
        out.push_back(trim(s.substr(at, e == std::string::npos ? e : e - at)));
        if (e == std::string::npos)
            return out;
        at = e + n;
    }
}

// Base 0 takes decimal, 0x hexadecimal and, after a leading 0, octal, so "010" is 8. The result
// fits 16 bits.
int parsenum(const std::string &s)
{
    char *end;
    long v = strtol(s.c_str(), &end, 0);
    // strtol reports no error for an empty string, hence the separate test; *end catches text left
    // behind the digits.
    if (s.empty() || *end || v < 0 || v > 0xFFFF)
        fail("bad number '" + s + "'");
    return static_cast<int>(v);
}

// Sees only the types read so far. Member types are therefore looked up after the whole file is
// read, and function rows are parsed later still.
int findidx(const std::string &name)
{
    for (const Idx &t : idxs)
        if (t.name == name)
            return t.number;
    fail("unknown index type '" + name + "'");
}

// A type word: i d c s v or x(T); the index type goes to *idx.
int parsetype(const std::string &w, int *idx)
{
    *idx = -1;
    if (w == "v") return UL_TVOID;
    if (w == "i") return UL_TINT;
    if (w == "d") return UL_TDBL;
    if (w == "c") return UL_TCHR;
    if (w == "s") return UL_TSTR;
    // The length test demands at least one character between the brackets. "x(L_CPIN)" has 9
    // characters, so substr(2, 6) yields L_CPIN.
    if (w.size() > 3 && w.compare(0, 2, "x(") == 0 && w.back() == ')') {
        *idx = findidx(w.substr(2, w.size() - 3));
        return UL_TIDX;
    }
    fail("bad type '" + w + "'");
}

double parsebound(const std::string &s, int type)
{
    char *end;
    double v = strtod(s.c_str(), &end);
    // isfinite turns away "inf", "nan" and values too large for a double, none of which could be
    // printed as a numeric constant.
    if (s.empty() || *end || !std::isfinite(v))
        fail("bad bound '" + s + "'");
    // An int bound travels as a double, which holds each 32-bit integer exactly. The limit works
    // on the magnitude, so the lowest bound accepted is -2147483647.
    if (type == UL_TINT && (v != std::floor(v) || std::fabs(v) > 2147483647.0))
        fail("int bound '" + s + "' is no integer");
    return v;
}

// "a..b" or bounds ">a", ">=a", "<a", "<=a" joined by ','.
void parserange(const std::string &r, Param &p)
{
    if (p.type != UL_TINT && p.type != UL_TDBL)
        fail("a range needs an int or double parameter");
    size_t dots = r.find("..");
    // Text that starts with a comparison sign goes to the other branch even if it holds "..", and
    // parsebound then refuses it.
    if (dots != std::string::npos && r[0] != '>' && r[0] != '<') {
        p.flags = UL_RNGGE | UL_RNGLE;
        p.lo = parsebound(r.substr(0, dots), p.type);
        p.hi = parsebound(r.substr(dots + 2), p.type);
    } else {
        for (const std::string &b : split(r, ",")) {
            int f;
            size_t n;
            // The two-character signs must be tried first: ">" also matches the start of ">=" and
            // would leave "=" in front of the number.
            if (b.compare(0, 2, ">=") == 0) f = UL_RNGGE, n = 2;
            else if (b.compare(0, 2, "<=") == 0) f = UL_RNGLE, n = 2;
            else if (b.compare(0, 1, ">") == 0) f = UL_RNGGT, n = 1;
            else if (b.compare(0, 1, "<") == 0) f = UL_RNGLT, n = 1;
            else fail("bad range '" + r + "'");
            bool lower = f == UL_RNGGE || f == UL_RNGGT;
            // flags gathers the bits of the earlier pieces, so in ">=-1,>0" the second piece finds
            // the lower side already taken. ">0,<=5" passes and gives UL_RNGGT | UL_RNGLE with lo
            // 0 and hi 5.
            if (p.flags & (lower ? UL_RNGGE | UL_RNGGT : UL_RNGLE | UL_RNGLT))
                fail("two bounds on one side in '" + r + "'");
            p.flags |= f;
            (lower ? p.lo : p.hi) = parsebound(b.substr(n), p.type);
        }
    }
    // Compared only when both sides are given, because an absent bound is still 0 and "<-1" would
    // look empty. Equal bounds such as 3..3 are accepted.
    if ((p.flags & (UL_RNGGE | UL_RNGGT)) && (p.flags & (UL_RNGLE | UL_RNGLT)) && p.lo > p.hi)
        fail("empty range '" + r + "'");
}

// Takes "f", or a type word with an optional "&" and, after a space, a range. "i& >=0" becomes an
// int passed by reference with the lower bound 0.
Param parseparam(const std::string &s)
{
    Param p;
    if (s == "f") {
        p.mode = UL_PASSFCT;
        return p;
    }
    size_t sp = s.find(' ');
    std::string t = s.substr(0, sp);
    if (!t.empty() && t.back() == '&') {
        p.mode = UL_PASSREF;
        t.pop_back();
    }
    p.type = parsetype(t, &p.idxtype);
    if (sp != std::string::npos) {
        // The header has one field for either the index type or the range flags, so a parameter
        // cannot carry both.
        if (p.type == UL_TIDX)
            fail("an index parameter has no range");
        parserange(trim(s.substr(sp + 1)), p);
    }
    return p;
}

Fct parsefct(const std::string &rest)
{
    // <number> <mask> <result> <name>(<parameters>)
    char num[32], mask[32], res[64];
    int used = 0;
    // %n stores where the signature starts and is not counted in the result, so 3 means that all
    // three columns were read.
    if (sscanf(rest.c_str(), "%31s %31s %63s %n", num, mask, res, &used) != 3)
        fail("function line needs number, mask, result and signature");
    Fct f;
    f.number = parsenum(num);
    f.mask = parsenum(mask);
    f.restype = parsetype(res, &f.residx);
    std::string sig = trim(rest.substr(used));
    size_t open = sig.find('(');
    // The test for "(" comes first and also covers an empty signature, on which back() must not be
    // called.
    if (open == std::string::npos || sig.back() != ')')
        fail("signature '" + sig + "' needs name(parameters)");
    f.name = sig.substr(0, open);
    // The name is written unescaped into a string literal and bare into UL_FCT_NAMES, so it is
    // held to these characters.
    if (f.name.empty() || f.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") !=
                              std::string::npos)
        fail("bad function name '" + f.name + "'");
    // For "acos(d -1..1)", open is 4 and the size 13, so 7 characters from position 5 are taken:
    // "d -1..1".
    std::string plist = sig.substr(open + 1, sig.size() - open - 2);
    // split would return one empty piece for "()", and parseparam would refuse it as a bad type.
    if (!trim(plist).empty()) {
        // The separator is a comma with a space. A comma without one stays inside the parameter,
        // which keeps "d >=-1,>0" in one piece.
        std::vector<std::string> ps = split(plist, ", ");
        for (size_t i = 0; i < ps.size(); i++) {
            if (ps[i] == "...") {
                if (i + 1 != ps.size())
                    fail("'...' must come last");
                f.varargs = 1;
            } else {
                f.pars.push_back(parseparam(ps[i]));
            }
        }
    }
    return f;
}

Idx parseidx(const std::string &rest)
{
    char num[32], name[64], mask[32];
    int used = 0;
    if (sscanf(rest.c_str(), "%31s %63s %31s %n", num, name, mask, &used) != 3)
        fail("index type line needs number, name, mask and members");
    Idx t;
    t.number = parsenum(num);
    t.name = name;
    t.mask = parsenum(mask);
    for (const std::string &m : split(rest.substr(used), ";")) {
        size_t sp = m.find(' ');
        if (sp == std::string::npos)
            fail("member '" + m + "' needs a name and a type");
        std::string a = m.substr(0, sp), b = trim(m.substr(sp + 1));
        // The type starts as an index. Any word other than i, d, c or s is kept as an index type
        // name, which main resolves once all types are known.
        Member mb{UL_TIDX, -1, a == "of" ? "" : a, ""};
        if (b == "i") mb.type = UL_TINT;
        else if (b == "d") mb.type = UL_TDBL;
        else if (b == "c") mb.type = UL_TCHR;
        else if (b == "s") mb.type = UL_TSTR;
        else mb.idxname = b;
        if (mb.name.empty() && mb.type != UL_TIDX)
            fail("an unnamed member must be an index");
        t.members.push_back(mb);
    }
    if (t.members.size() > UL_IVARMAX)
        fail(t.name + " has more than 25 members");
    // Checking neighbours is enough to prove the whole list ordered. Equal names fail too, so no
    // member can occur twice.
    for (size_t i = 1; i < t.members.size(); i++) {
        const std::string &p = t.members[i - 1].name, &c = t.members[i].name;
        if (!c.empty() && !p.empty() && strcmp(p.c_str(), c.c_str()) >= 0)
            fail(t.name + ": member " + c + " out of order");
        if (c.empty() && !p.empty())
            fail(t.name + ": unnamed members come first");
    }
    return t;
}

std::string cstr(const std::string &s)
{
    return "\"" + s + "\"";
}

// 17 significant digits bring back the same double when the header is compiled. A whole number
// prints as "1" and gets ".0", so that the constant stays a double.
std::string dbl(double v)
{
    char b[40];
    snprintf(b, sizeof b, "%.17g", v);
    std::string s = b;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: ultabgen <table file> <header>\n");
        return 1;
    }
    tabname = argv[1];
    FILE *in = fopen(tabname, "r");
    if (!in) {
        perror(tabname);
        return 1;
    }
    // Function lines wait here until the index types are complete, since they may name a type that
    // comes later in the file. The line number is kept for fail.
    std::vector<std::pair<int, std::string>> fctlines;
    char buf[2048];
    while (fgets(buf, sizeof buf, in)) {
        lineno++;
        std::string l = trim(buf);
        if (l.empty() || l[0] == '#')
            continue;
        if (l.compare(0, 4, "fct ") == 0) {
            fctlines.push_back({lineno, l.substr(4)});
        } else if (l.compare(0, 4, "idx ") == 0) {
            Idx t = parseidx(l.substr(4));
            // The number must equal the count so far, which allows no gap, repeat or change of
            // order.
            if (t.number != static_cast<int>(idxs.size()))
                fail("index type number " + std::to_string(t.number) + " out of sequence");
            for (const Idx &o : idxs)
                if (o.name == t.name)
                    fail("index type " + t.name + " twice");
            idxs.push_back(t);
        } else {
            fail("line starts with neither 'fct' nor 'idx'");
        }
    }
    fclose(in);
    lineno = 0;
    if (idxs.size() != UL_IDXMAX)
        fail("expected 55 index types, found " + std::to_string(idxs.size()));
    // With all types read, members may refer to later types, to each other or to their own type.
    for (Idx &t : idxs)
        for (Member &m : t.members)
            if (m.type == UL_TIDX)
                m.idxtype = findidx(m.idxname);

    std::vector<Fct> fcts;
    for (const auto &fl : fctlines) {
        lineno = fl.first;
        Fct f = parsefct(fl.second);
        if (f.number != static_cast<int>(fcts.size()))
            fail("function number " + std::to_string(f.number) + " out of sequence");
        for (const Fct &o : fcts)
            if (o.name == f.name)
                fail("function " + f.name + " twice");
        fcts.push_back(f);
    }
    lineno = 0;
    if (fcts.size() != UL_FCTMAX)
        fail("expected 457 functions, found " + std::to_string(fcts.size()));

    std::string out;
    out += "// Generated by ultabgen from compiler/sysfuncs.tab; edit the table file, not this.\n";
    out += "#ifndef COMPILER_ULTABDATA_H\n#define COMPILER_ULTABDATA_H\n\n";
    out += "#include \"compiler/ultables.h\"\n\n";

    // The parameters of all functions share one flat array, and first holds where each function
    // starts. With abs and acos taking one parameter each, they start at 0 and 1, and function 2
    // at 2.
    out += "inline constexpr ul_fctpar ul_sysfctpars[] = {\n";
    std::vector<size_t> first;
    size_t npar = 0;
    for (const Fct &f : fcts) {
        first.push_back(npar);
        for (const Param &p : f.pars) {
            int rng = p.type == UL_TIDX ? p.idxtype : p.flags;
            // The long pair is filled for int parameters only, the double pair for both kinds.
            // acos gets 0, 0, -1.0, 1.0.
            long ilo = p.type == UL_TINT ? static_cast<long>(p.lo) : 0;
            long ihi = p.type == UL_TINT ? static_cast<long>(p.hi) : 0;
            out += "    {" + std::to_string(p.type) + ", " + std::to_string(p.mode) + ", " +
                   std::to_string(rng) + ", {" + std::to_string(ilo) + ", " + std::to_string(ihi) +
                   ", " + dbl(p.lo) + ", " + dbl(p.hi) + ", \"\", \"\"}},   // " + f.name + "\n";
            npar++;
        }
    }
    // An array of unknown size needs at least one initializer, so an empty list gets a filler row.
    if (npar == 0)
        out += "    {0, 0, 0, {0, 0, 0.0, 0.0, \"\", \"\"}},\n";
    out += "};\n\n";

    out += "inline constexpr ul_fctrow ul_sysfct[UL_FCTMAX] = {\n";
    for (size_t i = 0; i < fcts.size(); i++) {
        const Fct &f = fcts[i];
        char mask[16];
        snprintf(mask, sizeof mask, "0x%X", f.mask);
        out += "    {" + std::string(mask) + ", " + std::to_string(f.restype) + ", " +
               std::to_string(f.pars.size()) + ", " + std::to_string(f.varargs) + ", " +
               std::to_string(f.residx) + ", " + cstr(f.name) + ", " +
               (f.pars.empty() ? std::string("nullptr") : "ul_sysfctpars + " + std::to_string(first[i])) +
               "},   // " + std::to_string(i) + "\n";
    }
    out += "};\n\n";

    // Function numbers sorted by name. The rows themselves stay in number order, because the
    // number is the subscript into ul_sysfct.
    std::vector<int> order(fcts.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return strcmp(fcts[a].name.c_str(), fcts[b].name.c_str()) < 0; });
    out += "inline constexpr short ul_sysfctbyname[UL_FCTMAX] = {\n";
    // Sixteen numbers a line: 457 functions make 28 full lines and a last one of 9.
    for (size_t i = 0; i < order.size(); i++)
        out += (i % 16 == 0 ? "    " : "") + std::to_string(order[i]) + "," +
               (i % 16 == 15 || i + 1 == order.size() ? "\n" : " ");
    out += "};\n\n";

    // Each type gets its own member array, named after the type. These must come before ul_sysidx,
    // whose rows point to them.
    for (const Idx &t : idxs) {
        out += "inline constexpr ul_idxmember ul_sysidxmem_" + t.name + "[] = {\n";
        for (const Member &m : t.members)
            out += "    {" + std::to_string(m.type) + ", " + std::to_string(m.idxtype) + ", " +
                   cstr(m.name) + "},\n";
        out += "};\n";
    }
    out += "\ninline constexpr ul_idxrow ul_sysidx[UL_IDXMAX] = {\n";
    for (const Idx &t : idxs) {
        char mask[16];
        snprintf(mask, sizeof mask, "0x%X", t.mask);
        out += "    {" + std::string(mask) + ", " + std::to_string(t.members.size()) + ", " +
               cstr(t.name) + ", ul_sysidxmem_" + t.name + "},   // " + std::to_string(t.number) +
               "\n";
    }
    out += "};\n\n";

    std::vector<int> iorder(idxs.size());
    for (size_t i = 0; i < iorder.size(); i++)
        iorder[i] = static_cast<int>(i);
    std::sort(iorder.begin(), iorder.end(),
              [&](int a, int b) { return strcmp(idxs[a].name.c_str(), idxs[b].name.c_str()) < 0; });
    out += "inline constexpr short ul_sysidxbyname[UL_IDXMAX] = {\n   ";
    for (int n : iorder)
        out += " " + std::to_string(n) + ",";
    out += "\n};\n\n";

    out += "#define UL_FCT_NAMES(X) \\\n";
    // A macro body ends at the first line without a backslash, so the last entry alone goes
    // without one.
    for (size_t i = 0; i < fcts.size(); i++)
        out += "    X(" + std::to_string(i) + ", " + fcts[i].name + ")" +
               (i + 1 < fcts.size() ? " \\\n" : "\n");
    out += "\n#endif\n";

    std::string tmp = std::string(argv[2]) + ".tmp";
    FILE *o = fopen(tmp.c_str(), "w");
    // The conditions run in order: write, close, then rename, which puts the finished text in
    // place in one step. fclose is checked because buffered output may fail only when it is
    // flushed.
    if (!o || fwrite(out.data(), 1, out.size(), o) != out.size() || fclose(o) != 0 ||
        rename(tmp.c_str(), argv[2]) != 0) {
        perror(argv[2]);
        return 1;
    }
    return 0;
}
