// Fixture designs of the packager tests: a design file with plan netlists
// and part name lists, a library file with entries compiled by the logical
// library compiler and physical pin lists, one packing run over them, and
// the questions the tests ask of the result.
#ifndef PACKAGER_TESTS_PACKFIX_H
#define PACKAGER_TESTS_PACKFIX_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/testdir.h"
#include "compilers/symlet.h"
#include "layout/tests/loglvals.h"
#include "packager/pack.h"

using namespace packager;

using Pins = std::vector<std::pair<std::string, int>>;

inline Vals operator+(Vals a, const Vals &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Records of a plan netlist.
inline Vals pnet(const char *name, int num)
{
    return {1, name, num, 0};
}

inline Vals ppart(const char *name, const char *lib, const Pins &pins, const Vals &attrs = {})
{
    Vals v{2, name, lib, static_cast<int>(pins.size())};
    v = v + attrs;
    v.push_back(0);
    for (const auto &p : pins)
        v = v + Vals{p.first, p.second, 0};
    return v;
}

// The values of an element as one line: integers as numbers, reals with
// a point, strings quoted.
inline std::string loadvals(const std::string &file, int eclass, const char *name)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return "no file";
    if (f_search(h, eclass, name) != 0) {
        f_close(h);
        return "none";
    }
    std::string v;
    for (;;) {
        int t = f_gettype(h);
        if (!v.empty() && (t == F_TYPEINT || t == F_TYPESTR || t == F_TYPEREAL))
            v += ' ';
        if (t == F_TYPEINT) {
            int x;
            f_loadint(h, &x);
            v += std::to_string(x);
        } else if (t == F_TYPEREAL) {
            double x;
            f_loaddbl(h, &x);
            char b[32];
            snprintf(b, sizeof b, "%.1f", x);
            v += b;
        } else if (t == F_TYPESTR) {
            char s[64];
            f_loadstr(h, s, 63);
            v += std::string("\"") + s + "\"";
        } else {
            break;
        }
    }
    f_end(h);
    f_close(h);
    return v;
}

inline std::string slurp(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "no file";
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        s.append(b, n);
    fclose(f);
    return s;
}

// A layout netlist as the layout editor saves it: nets, then parts with
// their packager indices (the package: "dil" for part 0, else "r2").
struct LayPin {
    const char *name;
    int net, part, pin;
};
inline void laynet(const std::string &file, const char *name,
            const std::vector<std::pair<std::string, int>> &nets,
            const std::vector<std::pair<std::pair<std::string, int>, std::vector<LayPin>>> &parts,
            const char *netattr = nullptr)
{
    ddb_handle h = f_open(file.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, 200, name, 1), 0);
    f_storeint(h, 3);
    for (const auto &n : nets) {
        f_storeint(h, 1);
        f_storestr(h, n.first.c_str(), 40);
        f_storeint(h, n.second);
        if (netattr) {
            f_storeint(h, 4);
            f_storeopsect(h);
            f_storestr(h, "rw", 40);
            f_storestr(h, netattr, 40);
            f_storeclsect(h);
        }
        f_storeint(h, 0);
    }
    for (const auto &p : parts) {
        f_storeint(h, 2);
        f_storestr(h, p.first.first.c_str(), 40);
        f_storestr(h, p.first.second == 0 ? "dil" : "r2", 40);
        f_storeint(h, static_cast<int>(p.second.size()));
        f_storeint(h, 2);
        f_storeopsect(h);
        f_storeint(h, p.first.second);
        f_storeclsect(h);
        f_storeint(h, 0);
        for (const auto &pin : p.second) {
            f_storestr(h, pin.name, 40);
            f_storeint(h, pin.net);
            f_storeint(h, 3);
            f_storeopsect(h);
            f_storeint(h, pin.part);
            f_storeint(h, pin.pin);
            f_storeclsect(h);
            f_storeint(h, 0);
        }
    }
    f_storeint(h, 0);
    ASSERT_EQ(f_end(h), 0);
    f_close(h);
}

struct PackFix : ::testing::Test {
    TestDir dir;
    std::string des = dir.file("des.ddb"), lib = dir.file("lib.ddb");
    std::vector<std::string> lines;
    std::set<std::string> named;       // parts with a part name list of their own

    static void collect(void *ctx, const char *line)
    {
        static_cast<PackFix *>(ctx)->lines.push_back(line);
    }
    void SetUp() override
    {
        pk_reset();
        pk_setoutput(collect, this);
        compilers::cf_init(&compilers::sy_program);
    }
    void TearDown() override
    {
        pk_reset();
        compilers::sy_reset();
        compilers::cf_reset();
        s_reset();
        f_reset();
    }
    void store(const std::string &file, int eclass, const char *name, const Vals &v)
    {
        ddb_handle h = f_open(file.c_str(), 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(storevals(h, eclass, name, v), 0) << d_errstat;
        ASSERT_EQ(f_close(h), 0);
    }
    // Library entries from definition text.
    void symlet(const std::string &text)
    {
        testing::internal::CaptureStdout();
        int r = compilers::sy_compiletext(("symlet " + text + "\nend.").c_str(), lib.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(r, 0) << out;
    }
    // A physical pin list (class 902) in the library.
    void package(const char *name, const std::vector<std::string> &pins)
    {
        Vals v;
        for (const auto &p : pins)
            v = v + Vals{1, p};
        v.push_back(0);
        store(lib, PK_CLPHYSPINS, name, v);
    }
    void package(const char *name, int n)
    {
        std::vector<std::string> pins;
        for (int i = 1; i <= n; i++)
            pins.push_back(std::to_string(i));
        package(name, pins);
    }
    // The part name list of a part, with attribute and tag records.
    void partnames(const char *part, const Vals &records)
    {
        named.insert(part);
        store(des, PK_CLPARTNAMES, part, Vals{1, "plan"} + records + Vals{0});
    }
    // A plan netlist; parts without a part name list get an empty one.
    void plan(const char *name, const Vals &body, const char *block = nullptr, int flag = 1)
    {
        Vals v{3};
        if (block)
            v = v + Vals{4, block, flag};
        v = v + body + Vals{0};
        store(des, PK_CLPLAN, name, v);
        for (size_t i = 0; i + 1 < body.size(); i++)
            if (!body[i].isstr && (body[i].i == 2 || body[i].i == 5) && body[i + 1].isstr &&
                (i == 0 || !body[i - 1].isstr) && !named.count(body[i + 1].s))
                store(des, PK_CLPARTNAMES, body[i + 1].s.c_str(), Vals{1, name, 0});
    }
    // One reading phase: plans listed, the previous packager information
    // read, everything packed.
    int pack(const char *layout = "board")
    {
        lines.clear();
        initliststat();
        if (pk_setfiles(des.c_str(), lib.c_str()) != 0 || getdesnames() != 0 ||
            readcass(des.c_str(), layout) != 0)
            return -1;
        return packall();
    }
    std::string out() const
    {
        std::string s;
        for (const auto &l : lines)
            s += l + "\n";
        return s;
    }
    bool said(const std::string &line) const
    {
        for (const auto &l : lines)
            if (l == line)
                return true;
        return false;
    }
    const log_part *lpart(const char *name) const
    {
        int i = findlogpart(name);
        return i >= 0 ? lpartl[i] : nullptr;
    }
    // "physical part.physical pin" of a logical pin, "-" unassigned.
    std::string phys(const char *part, const char *pin) const
    {
        const log_part *lp = lpart(part);
        if (!lp)
            return "no part";
        int i = findlogpin(lp, pin);
        if (i < 0)
            return "no pin";
        int p = lp->pins[i].phys;
        return p < 0 ? "-" : std::string(lp->cpart->name) + "." + lp->cpart->pins[p].name;
    }
    // The net a logical pin ends on: the name written for its number.
    std::string netof(const char *part, const char *pin) const
    {
        const log_part *lp = lpart(part);
        if (!lp)
            return "no part";
        int i = findlogpin(lp, pin);
        if (i < 0 || lp->pins[i].phys < 0)
            return "-";
        int num = lp->cpart->pins[lp->pins[i].phys].treenum;
        return numname(num);
    }
    std::string numname(int num) const
    {
        if (num < 0)
            return "-";
        for (int k = 0; k < ctreen; k++)
            if (ctreel[k]->treenum == num && ctreel[k]->pincount != 0)
                return ctreel[k]->name;
        return "?";
    }
    const con_tree *net(const char *name) const
    {
        int i = findnet(name);
        return i >= 0 ? ctreel[i] : nullptr;
    }
    const con_part *cpart(const char *name, int virt = 0) const
    {
        int i = findconpart(name, virt);
        return i >= 0 ? cpartl[i] : nullptr;
    }
};

#endif
