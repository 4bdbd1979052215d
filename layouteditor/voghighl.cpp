// Display of the layout programs: highlighting of nets (the list of
// highlighted nets and the redraw of the nets whose highlight changed) and
// of elements marked by attribute bits.
#include "layouteditor/vogdisp.h"

#include "base/memlist.h"
#include "graphics/visifmot.h"
#include "layout/laynet.h"

#define HLSTEP 5            // growth step of the list

vf_hlentry *highll;
int highln, highlmax;
int disphlatrmask;

// Index of the first entry whose net is not below net.
static int lowerbound(int net)
{
    int lo = 0, hi = highln;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (highll[mid].net < net)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int gethlidx(int net)
{
    int i = lowerbound(net);
    return i < highln && highll[i].net == net ? i : -1;
}

static void freelist()
{
    m_free(highll);
    highll = nullptr;
    highln = highlmax = 0;
}

void nethlins(int net)
{
    int i = lowerbound(net);
    if (i < highln && highll[i].net == net) {
        highll[i].count++;
        return;
    }
    if (m_growlist(&highll, highln, &highlmax, HLSTEP) != 0) {
        vi_sizeerr();
        freelist();
        return;
    }
    for (int k = highln; k > i; k--)
        highll[k] = highll[k - 1];
    highll[i] = {net, 1, 1};
    highln++;
}

void nethldel(int net)
{
    int i = gethlidx(net);
    if (i >= 0 && highll[i].count > 0)
        highll[i].count--;
}

void nethlpurge()
{
    int k = 0;
    for (int i = 0; i < highln; i++)
        if (highll[i].count >= 1)
            highll[k++] = highll[i];
    highln = k;
    if (highln == 0)
        freelist();
}

void dehlall()
{
    freelist();
    disphlatrmask = 0;
}

// 1 when the display of net's entry is to be brought up to date in the
// pass (1 the first, with copy; 2 the second, adding).
static int hlchanges(int net, int pass)
{
    int i = gethlidx(net);
    return i >= 0 && (highll[i].count < 1 || (pass == 2 && highll[i].changed));
}

void updhighlscr()
{
    short xl, xh, yl, yh;
    vf_wincells(&xl, &xh, &yl, &yh);
    for (int pass = 1; pass <= 2; pass++) {
        int mode = pass == 1 ? 0 : 2;
        for (lay_figure_node *n = figlist; n; n = n->next)
            if ((n->netnum == -2 || hlchanges(n->netnum, pass)) &&
                vf_nodevisible(n, xl, xh, yl, yh))
                disphlnetelem(n, mode);
        for (int i = 0; i < ctreen; i++)
            if (hlchanges(ctreel[i]->treenum, pass))
                dispairline(i, mode);
    }
    for (int i = 0; i < highln; i++)
        highll[i].changed = 0;
}

void highlnet(int net)
{
    nethlins(net);
    updhighlscr();
}

void dehlnet(int net)
{
    nethldel(net);
    updhighlscr();
    nethlpurge();
}

// Every net of the netlist part's pins through fn; 0 when the part is not
// in the netlist.
static int partnets(const char *part, void (*fn)(int))
{
    int p = l_findconpart(part);
    if (p < 0)
        return 0;
    for (int i = 0; i < cpartl[p]->pinn; i++)
        if (cpartl[p]->pins[i]->netnum >= 0)
            fn(cpartl[p]->pins[i]->netnum);
    return 1;
}

void highlpartnet(const char *part)
{
    if (partnets(part, nethlins))
        updhighlscr();
}

void dehlpartnet(const char *part)
{
    if (partnets(part, nethldel)) {
        updhighlscr();
        nethlpurge();
    }
}

// ---- Attribute-marked elements -----------------------------------------------------

void highlattr(int mask)
{
    disphlatrmask = mask;
    short xl, xh, yl, yh;
    vf_wincells(&xl, &xh, &yl, &yh);
    for (lay_figure_node *n = figlist; n; n = n->next)
        if ((n->flags & mask) && vf_nodevisible(n, xl, xh, yl, yh))
            dispflist(n, 2);
}

void dehlattr()
{
    int mask = disphlatrmask;
    short xl, xh, yl, yh;
    vf_wincells(&xl, &xh, &yl, &yh);
    // The highlighted colour's planes go, then the plain colour comes back.
    for (lay_figure_node *n = figlist; n; n = n->next)
        if ((n->flags & mask) && vf_nodevisible(n, xl, xh, yl, yh))
            dispflist(n, 1);
    disphlatrmask = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        if ((n->flags & mask) && vf_nodevisible(n, xl, xh, yl, yh))
            dispflist(n, 2);
}
