// Undo and redo of the layout programs, and the cancel of an editing
// function.
#include "layouteditor/vogundo.h"

#include <unordered_set>

#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogwait.h"

// Moves the layout between saved states and brings the screen into line. Undo and redo steps run
// the post-processing before the redraw, so that its results are shown, whereas abortfunc repaints
// just the nodes that differ between the abandoned and the restored state.
static int postproc()
{
    return vf_prog.postproc ? vf_prog.postproc(vf_prog.ctx) : 0;
}

// One step back (redo 0) or forward, the post-processing and a redraw.
static int step(int redo)
{
    if (redo)
        l_redostate();
    else
        l_reststate();
    int st = postproc();
    updatescreen();
    return st;
}

int eundostep()
{
    return step(0);
}

int eredostep()
{
    return step(1);
}

int eundo()
{
    int line = 0;
    for (;;) {
        int code = vf_menuline(vf_prog.mundo, line);
        if (code == 0 || code == 1) {
            line = code;
            int st = step(code);
            if (st)
                return st;
        } else if (code == 2 || code == VF_CANCEL) {
            return 0;
        }
    }
}

int abortfunc()
{
    // The set is filled before l_reststate, while the state to be left still tells which nodes are
    // valid. Afterwards its members are only compared by address, and a node found in it needs no
    // drawing.
    std::unordered_set<const lay_figure_node *> abandoned;
    for (lay_figure_node *n = figlold; n; n = n->hnext) {
        if (l_cvalfelem(n)) {
            abandoned.insert(n);
            if (!l_pvalfelem(n))
                dispflist(n, 1);
        }
    }
    int st = postproc();
    l_reststate();
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (!abandoned.count(n))
            dispflist(n, 2);
    int st2 = postproc();
    l_savestate();
    return st ? st : st2;
}

void drawflisttail(lay_figure_node *node, int mode)
{
    for (; node; node = node->next)
        dispfix(node->poolidx, mode);
}

void delflisttail(lay_figure_node *node)
{
    while (node) {
        // The link is read first, as node must not be used after its deletion.
        lay_figure_node *next = node->next;
        l_delfiglist(node);
        node = next;
    }
}

void remfigscr(lay_figure_node *node)
{
    dispflist(node, 1);
}
