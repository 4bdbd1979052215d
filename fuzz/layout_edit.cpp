// A design file and an edit script: the first input byte is the script's
// length L, the next L bytes the script, the rest the design file. The
// first layout, part, padstack or pad of the file (the script's first byte
// picks the class it starts with) is loaded, checked in full (design rules,
// airlines), and then edited step by step as the layout editor does: every
// step opens an undo step, changes the figure list or the netlist, runs the
// connectivity update, the incremental design rule check and the airlines.
// Steps, three bytes each (op, a, b):
//   0 a trace    1 a via         2 delete a node    3 undo     4 redo
//   5 pin swap   6 part rename   7 macro change     8 a macro load
//   9 group save 10 full check   11 full update     12 airline mode
// The model check follows every step. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "fuzz/fuzzfile.h"
#include "fuzz/fuzzmodel.h"
#include "layout/layair.h"
#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/geometry/polybuf.h"

namespace {

const int kMaxSteps = 40;

struct Script {
    const uint8_t *p;
    size_t n, at;
    int byte() { return at < n ? p[at++] : 0; }
    bool done() const { return at >= n; }
};

// The state an edit works on: the file and the library names it holds.
struct EditCtx {
    const char *file;
    std::string copy;
    std::vector<std::pair<int, std::string>> lib;
};

lay_figure_node *nthnode(int k)
{
    int count = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        count++;
    if (count == 0)
        return nullptr;
    k %= count;
    lay_figure_node *n = figlist;
    while (k-- > 0)
        n = n->next;
    return n;
}

// A point of the workspace from one script byte each.
float wx(int v)
{
    return static_cast<float>(cp.wslx + (cp.wsux - cp.wslx) * v / 255.0);
}

float wy(int v)
{
    return static_cast<float>(cp.wsly + (cp.wsuy - cp.wsly) * v / 255.0);
}

int anynet(int v)
{
    return ctreen > 0 ? v % (ctreen + 1) - 1 : -1;
}

// The first padstack macro of the pool, else -1.
int padstackmac()
{
    for (int i = 0; i < pooln; i++)
        if (pooll[i]->type == LAY_PT_MACRO && pooll[i]->data &&
            static_cast<lay_macro_header *>(pooll[i]->data)->ddbclass == 102)
            return i;
    return -1;
}

// Places a new item (the node takes the creation count); false when it has
// no place.
bool place(int idx)
{
    if (idx < 0)
        return false;
    if (!l_creafiglist(l_flinsptr(idx), idx)) {
        l_poolrel(idx);
        return false;
    }
    return true;
}

int newchange(int parta, int partb, int itema, int itemb, int kind)
{
    lay_conchange *c = static_cast<lay_conchange *>(m_malloc(sizeof(lay_conchange)));
    if (!c)
        return -1;
    *c = lay_conchange{parta, partb, itema, itemb, kind};
    int idx = l_creapool(c, LAY_PT_CONCHG);
    if (idx < 0)
        m_free(c);
    return idx;
}

// A rename records the old and the new name as named references; the change
// owns both through its sub chain.
int renamechange(int part, const char *newname)
{
    int mac = cpartl[part]->macro;
    if (mac < 0 || mac >= pooln || !pooll[mac]->data)
        return -1;
    int a = li_newnref(mac, cpartl[part]->name, 0, 0, 0, 0, 0);
    int b = a < 0 ? -1 : li_newnref(mac, newname, 0, 0, 0, 0, 0);
    int chg = b < 0 ? -1 : newchange(part, -1, a, b, LAY_CHG_RENAME);
    if (chg < 0) {
        if (a >= 0)
            l_poolrel(a);
        if (b >= 0)
            l_poolrel(b);
        return -1;
    }
    pooll[chg]->sub = a;
    pooll[a]->next = b;
    return chg;
}

// A macro change as the editor records it: the entry holds the old macro.
int macrochange(EditCtx &c, int part, int which)
{
    std::vector<std::string> parts;
    for (auto &e : c.lib)
        if (e.first == 101)
            parts.push_back(e.second);
    int old = cpartl[part]->macro;
    if (parts.empty() || old < 0 || old >= pooln || !pooll[old]->data)
        return -1;
    int mac = l_loadmacro(c.file, 101, parts[which % parts.size()].c_str(), -1);
    fuzzcheckmodel();
    if (mac < 0)
        return -1;
    int chg = newchange(part, -1, old, mac, LAY_CHG_MACRO);
    if (chg < 0)
        return -1;
    pooll[chg]->sub = old;
    l_poolref(old);
    return chg;
}

// After a step: the update, the incremental check and the airlines, as the
// editor runs them.
void afterstep()
{
    l_setupflist();
    fuzzcheckmodel();
    lr_updatedrc(nullptr);
    fuzzcheckmodel();
    mc_minallcon(nullptr);
    fuzzcheckmodel();
}

void groupsave(EditCtx &c, int a, int b)
{
    int i = 0;
    for (lay_figure_node *n = figlist; n; n = n->next, i++)
        if ((i + a) % (b % 4 + 2) == 0)
            n->flags |= LAY_FL_GROUP;
    l_saveelem(c.copy.c_str(), "group", 1, wx(a), wy(b));
    for (lay_figure_node *n = figlist; n; n = n->next)
        n->flags &= ~LAY_FL_GROUP;
    fuzzcheckmodel();
}

void step(EditCtx &c, int op, int a, int b)
{
    switch (op % 13) {
    case 0: {
        l_savestate();
        lay_poly_point pts[2] = {{wx(a), wy(b), 0}, {wx(b), wy(a), 0}};
        place(li_newpath(static_cast<float>(1 + a % 40), b % 3 == 2 ? LAY_POWLAY0 : b % 2, anynet(a),
                         pts, 2));
        break;
    }
    case 1: {
        int mac = padstackmac();
        if (mac < 0)
            return;
        l_savestate();
        place(li_newuref(mac, wx(a), wy(b), 0, 0, 0, anynet(b)));
        break;
    }
    case 2: {
        lay_figure_node *n = nthnode(a * 256 + b);
        if (!n)
            return;
        l_savestate();
        l_delfiglist(n);
        break;
    }
    case 3:
        l_reststate();
        break;
    case 4:
        l_redostate();
        break;
    case 5: {
        if (cpartn == 0)
            return;
        int pa = a % cpartn, pb = b % cpartn;
        int na = cpartl[pa]->pinn, nb = cpartl[pb]->pinn;
        if (na == 0 || nb == 0)
            return;
        l_savestate();
        place(newchange(pa, pb, (a / 16) % na, (b / 16) % nb, LAY_CHG_SWAP));
        break;
    }
    case 6: {
        if (cpartn == 0)
            return;
        // Half the new names are another part's, which the update refuses.
        char name[LAY_MAXNAME + 1];
        if (b & 1)
            snprintf(name, sizeof name, "%s", cpartl[b / 2 % cpartn]->name);
        else
            snprintf(name, sizeof name, "Z%d", b);
        l_savestate();
        place(renamechange(a % cpartn, name));
        break;
    }
    case 7:
        if (cpartn == 0)
            return;
        l_savestate();
        place(macrochange(c, a % cpartn, b));
        break;
    case 8:
        if (!c.lib.empty()) {
            auto &e = c.lib[a % c.lib.size()];
            l_loadmacro(c.file, e.first, e.second.c_str(), b % 3 == 0 ? b % 4 - 1 : -1);
            fuzzcheckmodel();
        }
        return;
    case 9:
        groupsave(c, a, b);
        return;
    case 10:
        lr_newdrc(nullptr, nullptr);
        fuzzcheckmodel();
        lr_getunrcnt();
        lr_getshortcnt();
        lr_getpowlayerrcnt();
        lr_getunplccnt();
        lr_getwrongmaccnt();
        return;
    case 11:
        figlchanged = 1;
        selsetup(1, 1, nullptr);
        fuzzcheckmodel();
        lr_updatedrc(nullptr);
        fuzzcheckmodel();
        return;
    case 12:
        mc_mcclass = a % (MC_MODES + 1);
        for (int i = 0; i < ctreen; i++)
            ctreel[i]->aldirty = 1;
        mc_minallcon(nullptr);
        fuzzcheckmodel();
        mc_opencount();
        return;
    }
    fuzzcheckmodel();
    afterstep();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzhooklayout();
    if (size < 1 || size < 1u + data[0])
        return 0;
    Script s{data + 1, data[0], 0};
    FuzzFile f(data + 1 + data[0], size - 1 - data[0]);
    EditCtx c{f.path.c_str(), f.path + ".out", {}};
    l_initlay();
    lr_initdrc();
    mc_initmincon();

    for (int cls : {101, 102, 103})
        for (const std::string &n : fuzzkeynames(c.file, cls, 3))
            c.lib.push_back({cls, n});
    int first = s.byte() % 4;
    int loaded = -1;
    for (int k = 0; k < 4 && loaded < 0; k++) {
        int cls = 100 + (first + k) % 4;
        std::vector<std::string> names = fuzzkeynames(c.file, cls, 1);
        if (names.empty())
            continue;
        loaded = l_loadelem(c.file, cls, names[0].c_str(), nullptr, 0, 0.0, 0.0);
        if (loaded < 0 && (planclass != -1 || figlist))
            abort();
        fuzzcheckmodel();
    }
    if (loaded >= 0) {
        lr_newdrc(nullptr, nullptr);
        fuzzcheckmodel();
        mc_minallcon(nullptr);
        fuzzcheckmodel();
        for (int i = 0; i < kMaxSteps && !s.done(); i++) {
            int op = s.byte();
            int a = s.byte();
            int b = s.byte();
            step(c, op, a, b);
        }
    }
    unlink(c.copy.c_str());
    lr_delallerrmarks();
    delplanbuf();
    p_clearpoly();
    l_initlay();
    f_reset();
    d_reset();
    return 0;
}
