// Name prompts of the layout programs: part names (with the paged popup of
// the netlist's parts), library part names, alternative packages and nets.
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"

// Asks the user for names and returns them in a buffer or as an index into netlist data, with a
// negative result for a cancelled or refused answer. Typed names pass through vi_formname before
// they are compared or stored. For parts, askrefname can go through askrefnorest, which draws
// pages with popupcpartnl and reads answers until one is not a page request, and then restores the
// popup itself. The static paging variables carry the position between pages, so a new sequence
// has to begin with first set.
#define VF_POPCOL 18          // column width of the part popup
#define VF_MAXALTMENU 12      // alternatives shown as a menu

// Paging of the part popup: the first part of the next page, the parts of
// the page shown last, the largest page so far.
static int pagenext, pagelast, pagemax;

void vf_resetprompts()
{
    pagenext = pagelast = pagemax = 0;
}

// A typed name reduced: 0 with the name, or -1 after "Ungueltiger Name!".
static int takename(char *name, char *ans)
{
    // The reduction works in place and may leave nothing, so the empty test has to follow it. name
    // is written only on success and needs room for the whole reduced answer.
    vi_formname(ans);
    if (!ans[0]) {
        vi_badname();
        return -1;
    }
    strcpy(name, ans);
    return 0;
}

static int placed(const char *part)
{
    lay_figure_node *after;
    return l_nrefsearch(part, &after) == 1;
}

// Draws one page starting at pagenext and reads no input: each choice carries an answer string
// that askrefnorest evaluates. The result is 0, or -1 after a size error when a choice could not
// be placed.
int popupcpartnl(int first, int backwards, int unplaced)
{
    if (first) {
        pagenext = pagelast = pagemax = 0;
    } else if (backwards) {
        // pagenext lies behind the page on show, so going back takes off that page and one more of
        // the largest size so far. After pages of 40, 30 and 35 parts, 105 - (35 + 40) gives 30:
        // the new page may repeat parts but skips none.
        pagenext -= pagelast + pagemax;
        if (pagenext <= 0) {
            pagenext = 0;
            pagemax = 0;
        }
    } else if (pagenext >= cpartn) {
        pagenext = 0;
    }
    int start = pagenext;
    hg_showpop(0.1, 0.5, 0.9, 0.9);
    hg_prtpoptext(0, 0, vogmsg("MSGTLAY00"));
    int fail = 0, row = 2, col = 0, last = hg_tprows - 3, i = start;
    if (hg_tpcols >= VF_POPCOL) {
        for (; i < cpartn && row <= last; i++) {
            char up[VOG_MAXNAME + 1], text[VOG_MAXNAME + 8];
            snprintf(up, sizeof up, "%s", cpartl[i]->name);
            for (char *p = up; *p; p++)
                *p = (char)toupper((unsigned char)*p);
            const char *fmt = vf_prog.partentry
                                  ? vf_prog.partentry(vf_prog.ctx, i)
                                  : vogmsg(placed(cpartl[i]->name) ? "MSGTLAY01" : "MSGTLAY02");
            snprintf(text, sizeof text, fmt, up);
            int len = (int)strlen(text);
            if (col > 0 && col + len > hg_tpcols) {
                row++;
                col = 0;
                // Leaving before i advances makes this part the first one of the next page.
                if (row > last)
                    break;
            }
            fail |= hg_prtpopchoice(row, col, text, cpartl[i]->name);
            // An entry of 17 characters takes one column of 18, one of 18 characters takes two, so
            // at least one blank separates neighbours.
            col += VF_POPCOL * (len / VF_POPCOL) + VF_POPCOL;
            if (col + VF_POPCOL - 1 >= hg_tpcols) {
                row++;
                col = 0;
            }
        }
        if (i >= cpartn && row <= last)
            hg_prtpoptext(row, col, vogmsg("MSGTLAY03"));
    }
    int shown = i - start, bottom = hg_tprows - 1;
    int whole = start == 0 && i >= cpartn;
    hg_prtpoptext(bottom, 0, vogmsg("MSGBUTHEAD"));
    if (whole)
        hg_prtpoptext(bottom, 2, vogmsg("MSGNEXTBUT"));
    else
        fail |= hg_prtpopchoice(bottom, 2, vogmsg("MSGNEXTBUT"), "?");
    if (start == 0)
        hg_prtpoptext(bottom, 12, vogmsg("MSGPREVBUT"));
    else
        fail |= hg_prtpopchoice(bottom, 12, vogmsg("MSGPREVBUT"), "<");
    if (unplaced)
        fail |= hg_prtpopchoice(bottom, 22, vogmsg("MSGREPBUT"), "");
    else
        hg_prtpoptext(bottom, 22, vogmsg("MSGREPBUT"));
    static const char cancel[2] = {VF_CANCELCHAR, 0};
    fail |= hg_prtpopchoice(bottom, 32, vogmsg("MSGTLAY04"), cancel);
    if (fail) {
        vi_sizeerr();
        return -1;
    }
    // The paging state moves on only once the whole page has been drawn.
    pagelast = shown;
    if (shown > pagemax)
        pagemax = shown;
    pagenext = start + shown;
    return 0;
}

// Leaves the popup open on every return, so the caller has to restore it. An empty answer gives 0
// with an empty name, whatever unplaced says; a cancel, a bad name or a failed popup gives -1.
int askrefnorest(char *name, int unplaced)
{
    if (hg_setmousetext("?") != 0) {
        vi_sizeerr();
        return -1;
    }
    int r = popupcpartnl(1, 0, unplaced);
    while (r == 0) {
        char ans[VOG_MAXNAME + 1];
        hg_readtext(vogmsg("MSGASKREF"), ans, VOG_MAXNAME);
        if (strcmp(ans, "?") == 0) {
            r = popupcpartnl(0, 0, unplaced);
        } else if (strcmp(ans, "<") == 0) {
            r = popupcpartnl(0, 1, unplaced);
        } else if (vf_iscancel(ans)) {
            r = -1;
        } else if (!ans[0]) {
            name[0] = 0;
            break;
        } else {
            r = takename(name, ans);
            break;
        }
    }
    return r;
}

int askrefname(char *name)
{
    if (planclass == 100 && cpartn > 0) {
        int r = askrefnorest(name, 0);
        hg_restpop();
        if (hg_wtextflag)
            updatescreen();
        return r < 0 ? -1 : r;
    }
    char ans[VOG_MAXNAME + 1];
    hg_readtext(vogmsg("MSGASKREF"), ans, VOG_MAXNAME);
    if (vf_iscancel(ans))
        return -1;
    if (!ans[0]) {
        name[0] = 0;
        return 0;
    }
    return takename(name, ans);
}

// An empty answer repeats the last part name; without one it is refused as a bad name. Only a
// typed, accepted name is remembered.
int askpart(char *name)
{
    char ans[VOG_MAXNAME + 1];
    hg_readtext(vogmsg("MSGASKPART"), ans, VOG_MAXNAME);
    if (vf_iscancel(ans))
        return -1;
    if (!ans[0] && lastpartname[0]) {
        strcpy(name, lastpartname);
        return 0;
    }
    if (takename(name, ans) != 0)
        return -1;
    snprintf(lastpartname, sizeof lastpartname, "%s", name);
    return 0;
}

int askaltphname(int *index, int part)
{
    if (part < 0 || part >= cpartn)
        return -1;
    const lay_con_part *p = cpartl[part];
    if (p->altn > VF_MAXALTMENU) {
        char ans[VOG_MAXNAME + 1];
        hg_readtext(vogmsg("MSGASKALTPH"), ans, VOG_MAXNAME);
        if (!ans[0] || vf_iscancel(ans))
            return -1;
        char name[VOG_MAXNAME + 1];
        if (takename(name, ans) != 0)
            return -1;
        // The result is the position in the part's own alts list, not the index into caltphl.
        for (int i = 0; i < p->altn; i++)
            if (strcmp(caltphl[p->alts[i]], name) == 0) {
                *index = i;
                return 0;
            }
        hg_prtdialog(vogmsg("MSGBADALTPHN"));
        return -1;
    }
    int menu = vf_prog.maltph;
    for (int i = 0; i < p->altn; i++)
        hg_setdyntext(menu, i, caltphl[p->alts[i]]);
    hg_setdyntext(menu, p->altn, vogmsg("MSGALPN00"));
    hg_setdynlinecnt(menu, p->altn + 1);
    int line = vf_menuline(menu, 0);
    if (line < 0 || line >= p->altn)
        return -1;
    *index = line;
    return 0;
}

// Gives 0 with the net index, 1 for the answer "-" (no net, *net untouched) and -1 for a cancel or
// an unknown or empty name.
int asktreename(int *net)
{
    char ans[VOG_MAXNAME + 1];
    hg_readtext(vogmsg("MSGASKNET"), ans, VOG_MAXNAME);
    if (vf_iscancel(ans))
        return -1;
    vi_formname(ans);
    if (strcmp(ans, "-") == 0)
        return 1;
    int i = ans[0] ? l_findcontree(ans) : -1;
    if (i < 0) {
        badtreename();
        return -1;
    }
    *net = i;
    return 0;
}
