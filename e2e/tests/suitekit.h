// The part kit of the suite run and its circuit. The kit's sources live in
// kit/ beside this file and are built by the suite's own programs in a
// scratch program directory, as a user builds a library:
//   - "kitlib.cdi", ASCII layout data: pads, pad stacks and the packages
//     rll1 (DIL14), rll2 (a resistor) and rll3 (a four-pin connector),
//     converted by tolmex into "kitlib.ddb";
//   - "kitlog.def", the logical library (a quad NAND with swappable gates
//     and inputs and its power pins, a resistor, a connector), compiled by
//     symlet into the same "kitlib.ddb";
//   - "kitsetup.def", the setup, compiled by kprefs into the program
//     directory's "kprefs.dat": side menus, "kitlib" as the library of the
//     schematic editor, the layout editor and the packager;
//   - "kitsym.ul", the User Language program that draws the schematic
//     symbols, markers and labels in the schematic editor.
// The circuit is a table: for every part its logical library entry (also
// the name of its schematic symbol) and the net of each pin; the schematic
// stage of the suite run draws it (suiteplan.h).
#ifndef E2E_TESTS_SUITEKIT_H
#define E2E_TESTS_SUITEKIT_H

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "testsupport/progtest.h"
#include "testsupport/scratchprog.h"

struct KitPart {
    const char *name, *entry;
    std::vector<std::pair<const char *, const char *>> pins;   // pin, net
};

// Power, an input with its pull-up, a bus of two lines d0 and d1 and a
// chain of NAND gates to the output, the connector carrying power, input
// and output.
inline const std::vector<KitPart> &kit_parts()
{
    static const std::vector<KitPart> parts = {
        {"a1", "nand", {{"a", "in"}, {"b", "in"}, {"y", "d0"}}},
        {"a2", "nand", {{"a", "d0"}, {"b", "d0"}, {"y", "d1"}}},
        {"a3", "nand", {{"a", "d1"}, {"b", "in"}, {"y", "n1"}}},
        {"a4", "nand", {{"a", "n1"}, {"b", "n1"}, {"y", "n2"}}},
        {"a5", "nand", {{"a", "n2"}, {"b", "d0"}, {"y", "n3"}}},
        {"a6", "nand", {{"a", "n3"}, {"b", "n3"}, {"y", "out"}}},
        {"r1", "res", {{"1", "vcc"}, {"2", "in"}}},
        {"r2", "res", {{"1", "vcc"}, {"2", "d0"}}},
        {"r3", "res", {{"1", "n3"}, {"2", "gnd"}}},
        {"r4", "res", {{"1", "out"}, {"2", "gnd"}}},
        {"j1", "con4", {{"1", "vcc"}, {"2", "gnd"}, {"3", "in"}, {"4", "out"}}},
    };
    return parts;
}

// The number of nets of the circuit.
inline size_t kit_netcount()
{
    std::set<std::string> nets;
    for (const KitPart &p : kit_parts())
        for (const auto &pin : p.pins)
            nets.insert(pin.second);
    return nets.size();
}

// Runs a command-line program of the program directory there; its output
// must end with the compiler's closing line.
inline void kit_run(ScratchProgDir &pd, const std::string &cmdline)
{
    std::string out;
    int st = ultest::shell(pd.dir.path, "./" + cmdline, &out);
    ASSERT_EQ(st, 0) << cmdline << ":\n" << out;
    ASSERT_NE(out.find("Es wurden keine Fehler festgestellt."), std::string::npos)
        << cmdline << ":\n"
        << out;
}

// Builds the kit in the program directory: the library file "kitlib.ddb"
// and the setup in "kprefs.dat".
inline void kit_build(ScratchProgDir &pd)
{
    for (const char *f : {"kitlib.cdi", "kitlog.def", "kitsetup.def"})
        ultest::writefile(pd.file(f), ultest::readfile(std::string(KVB_TEST_SOURCE_DIR) + "/kit/" + f));
    kit_run(pd, "tolmex kitlib");
    kit_run(pd, "symlet kitlog kitlib");
    kit_run(pd, "kprefs kitsetup");
}

// The strings of element (eclass, name) of a database file in stream
// order; empty when it is missing.
inline std::vector<std::string> kit_strings(const std::string &file, int eclass, const char *name)
{
    std::vector<std::string> v;
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return v;
    if (f_search(h, eclass, name) == 0) {
        for (;;) {
            int t = f_gettype(h);
            if (t == F_TYPEINT) {
                int x;
                f_loadint(h, &x);
            } else if (t == F_TYPEREAL) {
                double x;
                f_loaddbl(h, &x);
            } else if (t == F_TYPESTR) {
                char s[256];
                f_loadstr(h, s, 255);
                v.push_back(s);
            } else if (t == F_TYPEREF) {
                int32_t ec;
                char rn[64];
                f_loadref(h, &ec, rn);
            } else {
                break;
            }
        }
        f_end(h);
    }
    f_close(h);
    return v;
}

// The references of element (eclass, name) as "class name" texts.
inline std::vector<std::string> kit_refs(const std::string &file, int eclass, const char *name)
{
    std::vector<std::string> v;
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return v;
    if (f_search(h, eclass, name) == 0) {
        int n = f_getrefcount(h);
        for (int i = 0; i < n; i++) {
            int32_t ec;
            char rn[64] = "";
            if (f_getrefentry(h, i, &ec, rn) == 0)
                v.push_back(std::to_string(ec) + " " + rn);
        }
        f_end(h);
    }
    f_close(h);
    return v;
}

inline bool kit_has(const std::string &file, int eclass, const char *name)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return false;
    bool found = f_search(h, eclass, name) == 0;
    if (found)
        f_end(h);
    f_close(h);
    return found;
}

// The setup compiled again with the interactive router as the layout
// editor's router: "Auto&router" then starts kolbrin instead of writing a
// job for the batch router.
inline void kit_interactiverouter(ScratchProgDir &pd)
{
    std::string def = ultest::readfile(pd.file("kitsetup.def"));
    size_t at = def.find("LAYROUTERMODE (STANDARD)");
    ASSERT_NE(at, std::string::npos);
    def.replace(at, 24, "LAYROUTERMODE (ADVANCED)");
    ultest::writefile(pd.file("kitsetup.def"), def);
    kit_run(pd, "kprefs kitsetup");
}

#endif
