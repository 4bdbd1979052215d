// Schematic editor: the text commands -- placing a text with its placement
// menu, editing, moving, copying and deleting texts, the vector font.
#include "schematic/xsk/xskedit.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/rules/rulesys.h"
#include "schematic/capfont.h"
#include "schematic/caprec.h"
#include "schematic/capsize.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"

namespace xsk {

using namespace schematic;
using schematic::figlend;
using schematic::figlist;
using schematic::figlold;
using schematic::pfname;
using schematic::planname;
using schematic::unsavedplan;
using schematic::figlchanged;
using schematic::cp;
using schematic::pooll;
using schematic::planclass;

#define TEXTPLCMENU 103
// A text's size is stored in this unit, so size 0.5 stands for a height of 48 database units; the
// size dialog below multiplies to show the height and divides to store it.
#define TEXTUNIT 96.0       // database units per unit of a text's size

// Rounds an angle in radians to the nearest quarter turn, 0 to 3. For -pi/2 the floor gives -1,
// the remainder stays -1 in C++, and adding 4 before the second remainder makes it 3.
static int quarterof(double angle)
{
    int n = (int)floor(angle / (M_PI / 2) + 0.5);
    return (n % 4 + 4) % 4;
}

static int loaded()
{
    if (planclass < 0) {
        illcall();
        return 0;
    }
    return 1;
}

// The text dragged by the cursor: a click or "&Fertig" places it where the
// box fits the workspace.
cap_figure_node *newtextelem(const char *text, int selector, double angle, double size,
                             int mirror, int mode)
{
    // The text gets a pool slot at the origin before it has a place. Until a list node takes the
    // slot over, this function holds it, so each failing or cancelled exit releases it and purges
    // the pool.
    int idx = ci_newtext(text, 0, 0, (float)angle, (float)size, selector, mirror, mode, -1);
    if (idx < 0) {
        vi_sizeerr();
        return nullptr;
    }
    cap_text *t = static_cast<cap_text *>(pooll[idx]->data);
    int n = quarterof(angle);
    for (;;) {
        int r = graphin(idx, 0, 0, XSK_NOCOL, 0, 0, XSK_NOCOL);
        int place = r == XSK_INPOINT;
        if (!place) {
            // The cursor position is kept because the menu is worked with the same mouse; choosing
            // entry 0 places the text where the cursor was before the menu opened.
            double cx = hg_mswsx, cy = hg_mswsy;
            int c = stdmenumouse(TEXTPLCMENU, 0, 1);
            switch (c) {
            case 0:
                hg_mswsx = cx;
                hg_mswsy = cy;
                place = 1;
                break;
            case 2:
                place = jumpabs() == 0;
                break;
            case 3:
            case 4:
                // Adding 3 modulo 4 is one quarter turn back. The new angle is built from n alone,
                // so a free angle snaps first: 100 degrees counts as n = 1, and one step forward
                // gives 180 degrees.
                n = c == 3 ? (n + 1) % 4 : (n + 3) % 4;
                t->angle = (float)(n * M_PI / 2);
                prtangnum(n);
                break;
            case 5: {
                double a = t->angle;
                if (getangle(&a, xskmsg("MSGROTANG")) == 0) {
                    t->angle = (float)a;
                    // Keeps n in step with the free angle, so that the next quarter turn starts
                    // from the nearest quarter.
                    n = quarterof(a);
                }
                break;
            }
            case 6: {
                double h = t->size * TEXTUNIT;
                if (getdist(&h, xskmsg("MSGTEXTSIZE"), 0) != 0)
                    break;
                // The height must be positive and smaller than the workspace in both directions.
                // An accepted value also becomes the default size that enewtext starts with.
                if (h > 1e-20 && h < cp.xu - cp.xl && h < cp.yu - cp.yl) {
                    t->size = (float)(h / TEXTUNIT);
                    deftextsize = h / TEXTUNIT;
                } else {
                    vi_badvalue();
                }
                break;
            }
            case 7:
            case 8:
                t->mirror = c == 8;
                break;
            case 9:
            case 10:
                t->mode = c == 10;
                break;
            case 11:
            case XSK_CODECANCEL:
                ci_poolrel(idx);
                c_purgepool();
                abortfunc();
                return nullptr;
            default:
                break;
            }
        }
        if (!place)
            continue;
        double x = hg_mswsx, y = hg_mswsy;
        // The bound check takes the angle negated for a mirrored text. When the box does not fit,
        // the loop goes on dragging with all settings kept.
        if (!c_chktextbound(x, y, t->mirror ? -t->angle : t->angle, t->mirror, t->size, t->str))
            continue;
        t->x = (float)x;
        t->y = (float)y;
        cap_figure_node *node = c_creafiglist(c_flinsptr(idx), idx);
        if (!node) {
            ci_poolrel(idx);
            c_purgepool();
            vi_sizeerr();
            return nullptr;
        }
        dispfix(idx, 2);
        return node;
    }
}

static cap_text *textof(const cap_figure_node *node)
{
    // Callers get null for a missing node, a node without a pool slot and any element that is not
    // a text.
    if (!node || node->poolidx < 0 || pooll[node->poolidx]->type != CAP_PT_TEXT)
        return nullptr;
    return static_cast<cap_text *>(pooll[node->poolidx]->data);
}

// Texts are not changed in place: a new record with the old one's position, look and reference
// goes into the list, then the old node is removed. A node that is no text is left alone and
// counts as success.
int edittextelem(cap_figure_node *node, const char *text)
{
    cap_text *t = textof(node);
    if (!t)
        return 0;
    int def = pooll[node->poolidx]->ref;
    int idx = ci_newtext(text, t->x, t->y, t->angle, t->size, t->selector, t->mirror, t->mode, def);
    if (idx < 0)
        return -1;
    // The new node is made before the old one goes, so running out of memory leaves the old text
    // in the plan.
    cap_figure_node *n = c_creafiglist(c_flinsptr(idx), idx);
    if (!n) {
        ci_poolrel(idx);
        c_purgepool();
        return -1;
    }
    remfigscr(node);
    c_delfiglist(node);
    dispflist(n, 2);
    return 0;
}

// Shared by move and copy: both pick a text and drag a new one with the same settings, and move
// removes the picked one first. The undo state is saved only when the caller asks for it.
int chgtextpos(int undo, int move)
{
    if (undo)
        c_savestate();
    cap_figure_node *node;
    if (picktext(&node) != 0)
        return -1;
    cap_text *t = textof(node);
    char str[CAP_MAXNAME + 1];
    // The string and settings are copied out of the record first, because with move the node is
    // deleted before the new text is made.
    snprintf(str, sizeof str, "%s", t->str);
    double angle = t->angle, size = t->size;
    int selector = t->selector, mirror = t->mirror, mode = t->mode;
    if (move) {
        remfigscr(node);
        c_delfiglist(node);
    }
    cap_figure_node *n = newtextelem(str, selector, angle, size, mirror, mode);
    if (!n)
        return -1;
    transfattr(n, node);
    return 0;
}

int enewtext()
{
    if (!loaded())
        return -1;
    char text[CAP_MAXNAME + 1] = "";
    if (asktextstr(text) != 0)
        return -1;
    // The undo state is saved after the prompt, so a cancelled prompt saves none.
    c_savestate();
    return newtextelem(text, 0, 0, deftextsize, 0, 0) ? 0 : -1;
}

int emovetext()
{
    return loaded() ? chgtextpos(1, 1) : -1;
}

int ecopytext()
{
    return loaded() ? chgtextpos(1, 0) : -1;
}

int eedittext()
{
    if (!loaded())
        return -1;
    cap_figure_node *node;
    if (picktext(&node) != 0)
        return -1;
    // The dialog edits a local copy, so the record keeps its string until edittextelem replaces
    // the element.
    char text[CAP_MAXNAME + 1];
    snprintf(text, sizeof text, "%s", textof(node)->str);
    if (asktextstr(text) != 0)
        return -1;
    c_savestate();
    if (edittextelem(node, text) != 0) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

int edeltext()
{
    if (!loaded())
        return -1;
    c_savestate();
    cap_figure_node *node;
    if (picktext(&node) != 0)
        return -1;
    // The text is taken off the screen while its node still exists; after the deletion there would
    // be nothing to erase from.
    remfigscr(node);
    c_delfiglist(node);
    return 0;
}

int eselfont()
{
    char name[CAP_MAXNAME + 1];
    // The current font name is offered for editing in a local buffer, so cancelling leaves the
    // font in use unchanged.
    snprintf(name, sizeof name, "%s", schematic::fontname);
    hg_readedittext(xskmsg("MSGFONTNAME"), name, CAP_MAXNAME);
    if (name[0] == XSK_CANCELCHAR)
        return -1;
    vi_formname(name);
    if (!name[0]) {
        vi_badname();
        return -1;
    }
    if (c_readfont(name) != 0) {
        vi_fileerr();
        return -1;
    }
    // Texts already in the plan are drawn with the vector font too, so the whole screen is
    // redrawn.
    updatescreen();
    return 0;
}

} // namespace xsk
