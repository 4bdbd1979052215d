// Netlist from the layout: every connectivity level that touches a pin
// becomes a net with a generated name ("@1".."@9", "@01".."@57", ...: an
// at sign and the net number + 1 with as many digits as the count of nets
// has), and every placed part with pins is written with the net of each
// pin (-1 for a pin in no level). The physical netlist writer of the layout
// library puts nets, parts and pins into name order.
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memlist.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laynet.h"
#include "layout/layphys.h"
#include "layout/layscan.h"
#include "layouteditor/vog/vogtrc.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogreport.h"

namespace vog {

namespace {

struct bnpin {
    char name[LAY_NLMAXNAME + 1];
    int level;
};

struct bnpart {
    char name[LAY_NLMAXNAME + 1];
    char macro[LAY_NLMAXNAME + 1];
    int first, count;           // range of its pins
};

// The work state of one netlist: per level -1 without pins, else its net;
// the parts and the pins in scan order.
struct bnwork {
    int *wclevnetl;
    int wclevnetn;
    bnpart *parts;
    int partn, partmax;
    bnpin *pins;
    int pinn, pinmax;
    int curpart;                // part being entered, -1
    int failed;
};

void copyname(char *dst, const char *src)
{
    snprintf(dst, LAY_NLMAXNAME + 1, "%s", src ? src : "");
}

int slotlevel(const bnwork *w, const int *slot)
{
    return slot && *slot >= 0 && *slot < w->wclevnetn ? *slot : -1;
}

int ispin(const lay_macro_header *mac, const char *refname)
{
    return mac->ddbclass == DDB_CL_PADSTACK && refname && refname[0];
}

// First scan: the levels that hold a pin.
int pwclevmac(void *ctx, lay_macro_header *mac, int, int, const char *refname, void *,
              int *slot)
{
    bnwork *w = static_cast<bnwork *>(ctx);
    if (!ispin(mac, refname))
        return 2;
    int l = slotlevel(w, slot);
    if (l >= 0)
        w->wclevnetl[l] = 0;
    return 0;
}

// Second scan: the parts and their pins.
int wcpinmac(void *ctx, lay_macro_header *mac, int, int, const char *refname, void *, int *slot)
{
    bnwork *w = static_cast<bnwork *>(ctx);
    if (mac->ddbclass == DDB_CL_PART && refname && refname[0]) {
        if (m_growlist(&w->parts, w->partn, &w->partmax, 50) != 0) {
            w->failed = 1;
            return -1;
        }
        bnpart &p = w->parts[w->partn];
        copyname(p.name, refname);
        copyname(p.macro, mac->name);
        p.first = w->pinn;
        p.count = 0;
        w->curpart = w->partn++;
        return 2;
    }
    if (!ispin(mac, refname))
        return 2;
    if (w->curpart < 0)
        return 0;
    if (m_growlist(&w->pins, w->pinn, &w->pinmax, 200) != 0) {
        w->failed = 1;
        return -1;
    }
    bnpin &q = w->pins[w->pinn++];
    copyname(q.name, refname);
    q.level = slotlevel(w, slot);
    w->parts[w->curpart].count++;
    return 0;
}

void freework(bnwork *w)
{
    m_free(w->wclevnetl);
    m_free(w->parts);
    m_free(w->pins);
    *w = bnwork{};
}

// Both scans over the figure list: 0, or -1 with d_errstat 1.
int collect(bnwork *w)
{
    w->wclevnetn = levin > 0 ? levin : 0;
    w->curpart = -1;
    if (w->wclevnetn) {
        w->wclevnetl = static_cast<int *>(m_malloc(sizeof(int) * w->wclevnetn));
        if (!w->wclevnetl)
            return d_errstat = 1, -1;
        for (int i = 0; i < w->wclevnetn; i++)
            w->wclevnetl[i] = -1;
    }
    lay_scancbs cbs = {};
    cbs.ctx = w;
    cbs.mac = pwclevmac;
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (li_scanflistc(n, 0, 0, 0, 0, 0, &cbs) != 0)
            return d_errstat = 1, -1;
    cbs.mac = wcpinmac;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        w->curpart = -1;
        if (li_scanflistc(n, 0, 0, 0, 0, 0, &cbs) != 0 || w->failed)
            return d_errstat = 1, -1;
    }
    return 0;
}

} // namespace

void backnetname(char *out, size_t size, int number, int count)
{
    int digits = 1;
    for (int v = count; v >= 10; v /= 10)
        digits++;
    char fmt[16];
    snprintf(fmt, sizeof fmt, "@%%%dd", digits);
    snprintf(out, size, fmt, number + 1);
    for (char *c = out; *c; c++)
        if (*c == ' ')
            *c = '0';
}

int wrbacknetl(const char *file, const char *name)
{
    bnwork w = {};
    if (collect(&w) != 0) {
        freework(&w);
        return -1;
    }
    // Net numbers in level order, names with the digits of the count.
    int nn = 0;
    for (int i = 0; i < w.wclevnetn; i++)
        if (w.wclevnetl[i] == 0)
            w.wclevnetl[i] = nn++;
    char(*names)[16] = static_cast<char(*)[16]>(m_malloc(16 * (nn ? nn : 1)));
    lay_nlnet *nets = static_cast<lay_nlnet *>(m_malloc(sizeof(lay_nlnet) * (nn ? nn : 1)));
    lay_nlpin *pins = static_cast<lay_nlpin *>(m_malloc(sizeof(lay_nlpin) * (w.pinn ? w.pinn : 1)));
    lay_nlpart *parts =
        static_cast<lay_nlpart *>(m_malloc(sizeof(lay_nlpart) * (w.partn ? w.partn : 1)));
    int st = 0;
    if (!names || !nets || !pins || !parts) {
        d_errstat = 1;
        st = -1;
    }
    int np = 0;
    if (st == 0) {
        for (int i = 0, k = 0; i < w.wclevnetn; i++) {
            if (w.wclevnetl[i] < 0)
                continue;
            backnetname(names[k], sizeof names[k], w.wclevnetl[i], nn);
            nets[k] = lay_nlnet{names[k], w.wclevnetl[i], 0, 0.0, nullptr, 0};
            k++;
        }
        for (int i = 0; i < w.pinn; i++)
            pins[i] = l_nlpin(w.pins[i].name,
                              w.pins[i].level >= 0 ? w.wclevnetl[w.pins[i].level] : -1);
        for (int i = 0; i < w.partn; i++) {
            if (w.parts[i].count == 0)
                continue;
            parts[np] = l_nlpart(w.parts[i].name, w.parts[i].macro);
            parts[np].pins = pins + w.parts[i].first;
            parts[np].pinn = w.parts[i].count;
            np++;
        }
    }
    if (st == 0) {
        ddb_handle h = f_open(file, 1);
        if (h < 0) {
            st = -1;
        } else if (l_deledcon(h) != 0 || l_storenetlist(h, name, nets, nn, parts, np) != 0) {
            // Closed without ending the element: the old one stays.
            int e = d_errstat;
            f_close(h);
            d_errstat = e;
            st = -1;
        } else if (f_close(h) != 0) {
            st = -1;
        }
    }
    m_free(names);
    m_free(nets);
    m_free(pins);
    m_free(parts);
    freework(&w);
    return st;
}

int ebacknetl()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    char file[LAY_MAXPATH + 1], name[LAY_MAXNAME + 1];
    snprintf(file, sizeof file, "%s", pfname);
    if (vi_askpfname(file, 0) != 0 || vi_askpname(name, file, DDB_CL_LAYOUT) != 0)
        return 0;
    if (wrbacknetl(file, name) != 0) {
        vi_fileerr();
        return -1;
    }
    hg_prtdialog(vogmsg("MSGSAVEDONE"));
    return 0;
}

} // namespace vog
