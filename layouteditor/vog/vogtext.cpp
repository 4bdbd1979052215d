// Free texts of the element being edited (placed, moved, copied, edited,
// deleted), the choice of the vector font, and drill holes in padstacks.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layfont.h"
#include "layout/layrec.h"
#include "layout/laysetup.h"
#include "layout/laysize.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogarea.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"
#include "layouteditor/vogwait.h"

namespace vog {

namespace {

// Runs the interactive commands for texts, the font and drill holes. The e-functions test the
// element class, ask for input or a pick, save the state and then change the element. A new text
// or drill hole first exists in the pool alone, where the placement loops alter its record; it
// enters the figure list when it is dropped, and a cancel releases it from the pool. Replacing or
// deleting takes the old figure off the screen before it leaves the list.
#define SIZEUNIT 96.0       // a stored text size is the height / 96
#define DRILLTOL 0.01       // diameters within the workspace up to this much

// A range test, so it relies on the class codes between DDB_CL_LAYOUT and DDB_CL_PAD all being
// element classes that can hold texts.
int anyclass()
{
    return planclass >= DDB_CL_LAYOUT && planclass <= DDB_CL_PAD;
}

// Returns a pointer into the pool record, not a copy, and null for a null node, a node without a
// pool entry or one that is not a text.
lay_text_rec *textof(const lay_figure_node *n)
{
    if (!n || n->poolidx < 0 || pooll[n->poolidx]->type != LAY_PT_TEXT)
        return nullptr;
    return static_cast<lay_text_rec *>(pooll[n->poolidx]->data);
}

double wswidth()
{
    return cp.wsux - cp.wslx;
}

double wsheight()
{
    return cp.wsuy - cp.wsly;
}

// Returns -1 so that callers can report and leave in one statement.
int memfail()
{
    vi_sizeerr();
    return -1;
}

} // namespace

int textmodeof(int layer)
{
    if (layer == VOG_NAMELAY)
        return 1;
    // A documentary layer spans 16 layer codes, so LAY_DOCLAY0 + 35 belongs to entry 35 / 16 = 2.
    // Layers outside that range, other than VOG_NAMELAY, get mode 0.
    if (layer >= LAY_DOCLAY0 && layer < LAY_DOCLAY0 + 16 * LS_NDOCLAY)
        return doclaytext[(layer - LAY_DOCLAY0) / 16];
    return 0;
}

// The tolerance widens the upper limits but is itself the lower one: in a workspace 5 wide and 5
// high, diameters above 0.01 and up to 5.01 pass.
int drilldiaok(double d)
{
    return DRILLTOL < d && d <= wswidth() + DRILLTOL && d <= wsheight() + DRILLTOL;
}

// ---- Texts ---------------------------------------------------------------------------

lay_figure_node *newtextelem(const char *text, int layer, double angle, double size, int mirror)
{
    int n = getnangnum(angle);
    int idx = li_newtext(text, 0, 0, static_cast<float>(angle), static_cast<float>(size), layer,
                         mirror, textmodeof(layer));
    if (idx < 0) {
        memfail();
        return nullptr;
    }
    // The menu branches write through t into the pool record, so the next graphin call on idx
    // works with the changed text.
    lay_text_rec *t = static_cast<lay_text_rec *>(pooll[idx]->data);
    prtangnum(n);
    double x, y;
    for (;;) {
        if (graphin(idx, 0, 0, LAY_NOTSET, 0, 0, LAY_NOTSET) != VF_INPOINT) {
            // The menu has its own mouse handling, so the position is kept here and restored for
            // code 0, which drops the text where the cursor was before the menu opened.
            double cx = hg_mswsx, cy = hg_mswsy;
            int code = stdmenumouse(VOG_MTEXTPLC, 0, 1);
            int drop = 0;
            switch (code) {
            case 0:
                hg_mswsx = cx;
                hg_mswsy = cy;
                drop = 1;
                break;
            case 2:
                drop = jumpabs() == 0;
                break;
            case 3:
            case 4:
                // n counts quarter turns. Adding 3 modulo 4 steps back without going negative: 0
                // becomes 3, which is 270 degrees.
                n = code == 3 ? (n + 1) % 4 : (n + 3) % 4;
                t->angle = static_cast<float>(n * M_PI / 2);
                prtangnum(n);
                break;
            case 5: {
                double a;
                if (getangle(&a, vogmsg("MSGROTANG")) == 0) {
                    t->angle = static_cast<float>(a);
                    n = getnangnum(a);
                    prtangnum(n);
                }
                break;
            }
            case 6: {
                // The user enters a height while the record holds height / 96, so the value is
                // converted both ways. An accepted size also becomes the default for the next new
                // text.
                double h = t->size * SIZEUNIT;
                if (getdist(&h, vogmsg("MSGTEXTSIZE"), 0) != 0)
                    break;
                if (h > 1e-20 && h < wswidth() && h < wsheight()) {
                    t->size = static_cast<float>(h / SIZEUNIT);
                    deftextsize = t->size;
                } else {
                    vi_badvalue();
                }
                break;
            }
            case 7:
            case 8:
                t->mirror = static_cast<unsigned char>(code - 7);
                break;
            case 9:
            case VF_CANCEL:
                // The text is not in the figure list yet, so releasing the pool entry is all that
                // is needed to drop it.
                l_poolrel(idx);
                abortfunc();
                return nullptr;
            default:
                break;
            }
            if (!drop)
                continue;
        }
        x = hg_mswsx, y = hg_mswsy;
        // A position where the text does not pass the bounds check is refused and the loop goes
        // on. The angle is negated for a mirrored text.
        if (l_chktextbound(x, y, t->mirror ? -t->angle : t->angle, t->mirror, t->size, t->text))
            break;
    }
    t->x = static_cast<float>(x);
    t->y = static_cast<float>(y);
    lay_figure_node *node = l_creafiglist(l_flinsptr(idx), idx);
    if (!node) {
        l_poolrel(idx);
        memfail();
        return nullptr;
    }
    dispfix(idx, 2);
    return node;
}

int edittextelem(lay_figure_node *node, const char *text)
{
    const lay_text_rec *t = textof(node);
    if (!t)
        return -1;
    // The new text is built and linked before the old one is removed, so a failure on the way
    // leaves the old text in place. Everything but the string is taken over from it.
    int idx = li_newtext(text, t->x, t->y, t->angle, t->size, t->layer, t->mirror, t->mode);
    if (idx < 0)
        return -1;
    lay_figure_node *n = l_creafiglist(l_flinsptr(idx), idx);
    if (!n) {
        l_poolrel(idx);
        return -1;
    }
    remfigscr(node);
    l_delfiglist(node);
    dispflist(n, 2);
    return 0;
}

int chgtextpos(int move)
{
    if (!anyclass())
        return illcall();
    l_savestate();
    lay_figure_node *old;
    if (picktext(&old) != 0)
        return 0;
    const lay_text_rec *t = textof(old);
    if (!t)
        return 0;
    // Copied out of the record because a move deletes the old text before the new one is created.
    char text[LAY_MAXNAME + 1];
    snprintf(text, sizeof text, "%s", t->text);
    int layer = t->layer, mirror = t->mirror;
    double angle = t->angle, size = t->size;
    if (move) {
        remfigscr(old);
        l_delfiglist(old);
    }
    lay_figure_node *n = newtextelem(text, layer, angle, size, mirror);
    if (!n)
        return 0;
    return transfattr(n, old) == -2 ? -1 : 0;
}

int enewtext()
{
    if (!anyclass())
        return illcall();
    int layer;
    if (asktlayer(0, &layer) != 0)
        return 0;
    char text[LAY_MAXNAME + 1] = "";
    if (asktextstr(text) != 0)
        return 0;
    // Saved after both questions, so a cancelled input leaves the saved state untouched.
    l_savestate();
    return newtextelem(text, layer, 0, deftextsize, 0) ? 0 : -1;
}

int emovetext()
{
    return chgtextpos(1);
}

int ecopytext()
{
    return chgtextpos(0);
}

int eedittext()
{
    if (!anyclass())
        return illcall();
    lay_figure_node *node;
    if (picktext(&node) != 0)
        return 0;
    const lay_text_rec *t = textof(node);
    if (!t)
        return 0;
    char text[LAY_MAXNAME + 1];
    snprintf(text, sizeof text, "%s", t->text);
    if (asktextstr(text) != 0)
        return 0;
    // Comes after the pick and the input, so that a cancel in either does not save a state.
    l_savestate();
    if (edittextelem(node, text) != 0)
        return memfail();
    return 0;
}

int edeltext()
{
    if (!anyclass())
        return illcall();
    l_savestate();
    lay_figure_node *node;
    if (picktext(&node) != 0)
        return 0;
    remfigscr(node);
    l_delfiglist(node);
    return 0;
}

int eselfont()
{
    if (!anyclass())
        return illcall();
    char name[LAY_MAXNAME + 1];
    snprintf(name, sizeof name, "%s", fontname);
    hg_readedittext(vogmsg("MSGFONTNAME"), name, LAY_MAXNAME);
    // A lone cancel character means the input was broken off. This is tested before vi_formname
    // works on the name.
    if (name[0] == VF_CANCELCHAR && !name[1])
        return 0;
    vi_formname(name);
    if (!name[0]) {
        vi_badname();
        return -1;
    }
    if (l_readfont(name) != 0) {
        vi_fileerr();
        return -1;
    }
    // Other texts use the font as well, so the whole screen is redrawn instead of one element.
    updatescreen();
    return 0;
}

// ---- Drill holes ---------------------------------------------------------------------

int newdrillelem(double radius)
{
    int idx = li_newdrill(0, 0, static_cast<float>(radius), 0);
    if (idx < 0)
        return memfail();
    lay_drill_rec *d = static_cast<lay_drill_rec *>(pooll[idx]->data);
    double x = cp.wsox, y = cp.wsoy;
    for (int done = 0; !done;) {
        // The same call stands before and after the menu. Position, radius and class are therefore
        // changed only in the switch, after the second call; a change in between would make the
        // two differ.
        disppool(idx, 3, x, y);
        int code = stdmenumouse(VOG_MDRILLPLC, 0, 1);
        disppool(idx, 3, x, y);
        switch (code) {
        case 0:
            done = 1;
            break;
        case 1:
            x = cp.wsox, y = cp.wsoy;
            break;
        case 2:
            if (jumpabs() == 0)
                x = hg_mswsx, y = hg_mswsy;
            break;
        case 3:
            if (graphin(idx, 0, 0, LAY_NOTSET, 0, 0, LAY_NOTSET) == VF_INPOINT)
                x = hg_mswsx, y = hg_mswsy;
            break;
        case 4: {
            // The user works with the diameter, the record with the radius. A rejected or
            // cancelled value leaves the radius as it was.
            double dia = 2 * d->radius;
            if (getdist(&dia, vogmsg("MSGDRILLDIA"), 0) != 0)
                break;
            if (dia > 1e-20 && dia <= wswidth() + DRILLTOL && dia <= wsheight() + DRILLTOL)
                d->radius = static_cast<float>(dia / 2);
            else
                vi_badvalue();
            break;
        }
        case 5: {
            int c = d->dclass;
            if (askdrclass(&c) == 0)
                d->dclass = c;
            break;
        }
        case 6:
        case VF_CANCEL:
            // A cancel is not an error, so 0 is returned after the unlinked pool entry is
            // released.
            l_poolrel(idx);
            abortfunc();
            return 0;
        default:
            break;
        }
    }
    d->x = static_cast<float>(x);
    d->y = static_cast<float>(y);
    lay_figure_node *node = l_creafiglist(l_flinsptr(idx), idx);
    if (!node) {
        l_poolrel(idx);
        return memfail();
    }
    dispflist(node, 2);
    return 0;
}

int esetdrill()
{
    if (planclass != DDB_CL_PADSTACK)
        return illcall();
    double dia = 0;
    if (getdist(&dia, vogmsg("MSGDRILLDIA"), 0) != 0)
        return 0;
    // Checked before the state is saved, so a bad diameter changes nothing. newdrillelem takes a
    // radius, hence the halving below.
    if (!drilldiaok(dia)) {
        vi_badvalue();
        return 0;
    }
    l_savestate();
    return newdrillelem(dia / 2);
}

int edeldrill()
{
    if (planclass != DDB_CL_PADSTACK)
        return illcall();
    l_savestate();
    lay_figure_node *node;
    if (pickdrill(&node) != 0)
        return 0;
    remfigscr(node);
    l_delfiglist(node);
    return 0;
}

} // namespace vog
