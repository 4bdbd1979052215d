// Schematic editor: placing library elements (symbols on plans, markers in
// symbols and labels), their names in the project's part name lists, their
// rename, move and delete, attribute values, the name pattern of a symbol,
// the library file and the default placement angle.
#include "schematic/xsk/xskedit.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/loglib/loglutil.h"
#include "layout/rules/rulesys.h"
#include "schematic/capattr.h"
#include "schematic/capelem.h"
#include "schematic/cappname.h"
#include "schematic/caprec.h"
#include "schematic/capsetup.h"
#include "schematic/capsize.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskprompt.h"
#include "schematic/xsk/xskview.h"

namespace xsk {

using namespace schematic;
using schematic::cp;
using schematic::figlist;
using schematic::pfname;
using schematic::planclass;
using schematic::planname;
using schematic::pooll;

// Places library elements and changes existing placements: their name, position, attribute values
// and name text. A new placement goes through placemacro to load the element, placeref to drag it
// and copypart to bring a library element into the project file. Most changes build a second
// placement with replnref and delete the old one afterwards, so a failure there leaves the old one
// in place. The commands check the class with inclass and call c_savestate before they touch the
// figure list. The default angle and mirroring, the last part name and partlabplcstat carry over
// from one command to the next.
#define PLCMENU 104         // placement menu: 8 "&Abbruch"
#define PLCMENUSIG 122      // with the signal routing entries (moves on a plan)
#define PLCMENUTAG 123      // with the tag pin function (markers in a symbol)
#define DEFANGMENU 105
// Handed to findfreename when the element has no name pattern of its own.
#define DEFNAMEPAT "n????"

namespace {

// Gives -1 for a null node, a node without a slot and an emptied slot, so a caller that compares
// the type may cast the data afterwards.
int slottype(const cap_figure_node *n)
{
    return n && n->poolidx >= 0 && pooll[n->poolidx]->data ? pooll[n->poolidx]->type : -1;
}

// Null for unnamed placements and other figures. replnref and the commands use the result
// directly, so they need a node that is a named placement.
cap_nref *nrefof(const cap_figure_node *n)
{
    return slottype(n) == CAP_PT_NREF ? static_cast<cap_nref *>(pooll[n->poolidx]->data)
                                      : nullptr;
}

cap_macro *macof(int idx)
{
    int m = c_getrefmac(idx);
    return m >= 0 ? static_cast<cap_macro *>(pooll[m]->data) : nullptr;
}

// A command with fewer than three classes repeats one of them, as easspart does with 800, 801,
// 801. The message is given here, so callers just return -1.
int inclass(int a, int b, int c)
{
    if (planclass == a || planclass == b || planclass == c)
        return 1;
    illcall();
    return 0;
}

// The argument is cut before it is formatted, so the text behind it in the prompt keeps its place:
// with cut 20, a plan name of 35 characters shows its first 20.
void fillstrn(char *buf, size_t size, const char *format, const char *arg, int cut)
{
    char a[CAP_MAXPATH + 1];
    snprintf(a, sizeof a, "%.*s", cut, arg);
    snprintf(buf, size, format, a);
}

// The part name's list in the project file names another plan: the user
// confirms (1) or declines (0); -1 after a file error.
int otherplanok(const char *name)
{
    ddb_handle fh = f_open(pfname, 0);
    if (fh < 0) {
        // No project file yet: nothing recorded anywhere.
        return 1;
    }
    char plan[CAP_MAXNAME + 1] = "";
    int r = c_getpartplan(fh, name, plan);
    // Closed before the question, so that the project file is not held open while the user
    // decides.
    f_close(fh);
    if (r < 0) {
        vi_fileerr();
        return -1;
    }
    if (r == 0 || strcmp(plan, planname) == 0)
        return 1;
    char prompt[HG_MAXDIALTEXT + 1];
    fillstrn(prompt, sizeof prompt, xskmsg("MSGDBLPARTN"), plan, 20);
    return vi_confmsg(prompt) ? 1 : 0;
}

void showlogname(const cap_figure_node *n)
{
    const cap_nref *r = nrefof(n);
    const cap_macro *m = macof(n->poolidx);
    char b[HG_MAXDIALTEXT + 1];
    snprintf(b, sizeof b, xskmsg("MSGLOGNAME"), r ? r->name : "", m ? m->name : "");
    hg_prtdialog(b);
}

void drawnew(cap_figure_node *n)
{
    dispflist(n, 2);
}

// A named placement like the one of node, on macro mac with the name: the
// new figure node with the old modifiers (without transforms), the flags
// and the rule registration; null out of memory.
cap_figure_node *replnref(cap_figure_node *node, int mac, const char *name, int skipdef)
{
    // The old placement is only read here. On null it still stands in the list, and the caller
    // removes it after success.
    const cap_nref *r = nrefof(node);
    int idx = ci_newnref(mac, name, r->x, r->y, r->angle, r->selector, r->childsel, r->tagptyp,
                         r->mirror);
    if (idx < 0)
        return nullptr;
    cap_figure_node *n = c_creafiglist(c_flinsptr(idx), idx);
    if (!n) {
        // A slot without a figure node has no owner yet and is released by hand. Once the node
        // exists, c_delfiglist takes back both.
        ci_poolrel(idx);
        c_purgepool();
        return nullptr;
    }
    if (copyattr(n, node->poolidx, skipdef, -1, 0) != 0) {
        c_delfiglist(n);
        return nullptr;
    }
    // transfattr gives -2 when rl_errstat is 1. The new placement is kept in that case, and only
    // -1 takes it back.
    if (transfattr(n, node) == -1) {
        c_delfiglist(n);
        return nullptr;
    }
    return n;
}

} // namespace

// Rounds to the nearest quarter turn: 100 degrees give floor(145 / 90) = 1, and 350 degrees give
// 4, which wraps to 0. Negative angles can give negative numbers, -90 degrees for example -1, so
// callers that need 0..3 fold the result.
int getnangnum(double angle)
{
    return (int)floor((angle + M_PI / 4) / (M_PI / 2)) % 4;
}

// Makes the placement at the origin as a loose pool slot, lets the user drag and turn it, and puts
// it into the figure list once a point is accepted. Returns the new node, or null after a cancel
// or a lack of memory, both already reported. Drawing the node and copying the element into the
// project file are left to the caller. sigrout is written only for a completed move.
cap_figure_node *placeref(int mac, int named, const char *name, double angle, int mirror,
                          int selector, int childsel, int tagptyp, int move, int *sigrout)
{
    int idx = named ? ci_newnref(mac, name, 0, 0, (float)angle, selector, childsel, tagptyp,
                                 mirror)
                    : ci_newuref(mac, 0, 0, (float)angle, selector, childsel, mirror);
    if (idx < 0) {
        vi_sizeerr();
        return nullptr;
    }
    // Named and unnamed placements begin with the same fields.
    cap_uref *u = static_cast<cap_uref *>(pooll[idx]->data);
    cap_nref *nr = named ? static_cast<cap_nref *>(pooll[idx]->data) : nullptr;
    const cap_macro *m = static_cast<cap_macro *>(pooll[mac]->data);
    int sigmenu = move && planclass == 800;
    int tagmenu = !sigmenu && planclass == 801 && m->elclass == 802 && named &&
                  cp.tagsym != CAP_TAGSYM_STD;
    int menu = sigmenu ? PLCMENUSIG : tagmenu ? PLCMENUTAG : PLCMENU;
    // The cancel line is the last line of the menu shown, so it must agree with dispplacemenu: 8
    // in the plain menu, 9 behind the tag pin line, 10 behind the two signal routing lines.
    int abortline = sigmenu ? 10 : tagmenu ? 9 : 8;
    int n = getnangnum(angle);
    for (;;) {
        int r = graphin(idx, 0, 0, XSK_NOCOL, 0, 0, XSK_NOCOL);
        int place = r == XSK_INPOINT;
        if (!place) {
            double cx = hg_mswsx, cy = hg_mswsy;
            int c = stdmenumouse(menu, 0, 1);
            if (c == XSK_CODEREPEAT)
                continue;
            // Codes between the cancel line and XSK_CODECANCEL belong to no line of this menu.
            // With signal routing they are ignored, otherwise they cancel.
            if (c > abortline && c < XSK_CODECANCEL) {
                if (sigmenu)
                    continue;
                c = XSK_CODECANCEL;
            }
            if (c == abortline)
                c = XSK_CODECANCEL;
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
                // A negative quarter number (from a negative angle) is taken
                // into 0..3 first, so that the steps stay on the four turns.
                n = (n % 4 + 4) % 4;
                n = c == 3 ? (n + 1) % 4 : (n + 3) % 4;
                u->angle = (float)(n * M_PI / 2);
                prtangnum(n);
                break;
            case 5: {
                double a = u->angle;
                if (getangle(&a, xskmsg("MSGROTANG")) == 0) {
                    u->angle = (float)a;
                    n = getnangnum(a);
                }
                break;
            }
            case 6:
            case 7:
                // Bit 0 alone holds the mirroring; the other bits stay as they are.
                u->mirror = (unsigned char)((u->mirror & ~1) | (c == 7));
                break;
            case 8:
            case 9:
                if (sigmenu) {
                    defsigruten = c == 9;
                } else if (tagmenu && c == 8) {
                    int t = nr->tagptyp;
                    if (asktagpintyp(&t) == 0)
                        nr->tagptyp = t;
                }
                break;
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
        // A position refused by the bounds check goes back to dragging with the angle and
        // mirroring kept.
        if (!c_chkmacbound(x, y, u->angle, u->mirror & 1, mac))
            continue;
        u->x = (float)x;
        u->y = (float)y;
        cap_figure_node *node = c_creafiglist(c_flinsptr(idx), idx);
        if (!node) {
            ci_poolrel(idx);
            c_purgepool();
            vi_sizeerr();
            return nullptr;
        }
        if (move && sigrout)
            *sigrout = defsigruten;
        return node;
    }
}

// Looks for the element in the project file first, then in libfile if the caller filled it, else
// in libfname. Returns the macro's pool slot, -2 for lack of memory or -1 for other failures;
// quiet holds back the messages. If fromlib comes back as 1, the caller still has to copy the
// element with copypart.
int placemacro(int elclass, const char *name, int *fromlib, char *libfile, int quiet)
{
    *fromlib = 0;
    char libbuf[CAP_MAXPATH + 1];
    const char *file = pfname;
    int e = c_existselem(pfname, elclass, name);
    if (e < 0) {
        // Read before the message is shown, so that the result does not depend on what the message
        // call does to d_errstat.
        int mem = d_errstat == DDB_ENOMEM;
        if (!quiet)
            vi_fileerr();
        return mem ? -2 : -1;
    }
    if (e == 0) {
        // libfile is input and output at once. The copy in libbuf keeps the later write to libfile
        // from reading its own buffer.
        if (libfile && libfile[0])
            snprintf(libbuf, sizeof libbuf, "%s", libfile);
        else
            snprintf(libbuf, sizeof libbuf, "%s", libfname);
        if (!libbuf[0]) {
            if (!quiet)
                noliberr();
            return -1;
        }
        file = libbuf;
        *fromlib = 1;
    }
    // Reports the file that was used. For an element of the project file this is pfname, which
    // makes a later copypart return at once.
    if (libfile && file != libfile)
        snprintf(libfile, CAP_MAXPATH + 1, "%s", file);
    int mac = c_loadmacro(file, elclass, name, 0);
    if (mac >= 0)
        return mac;
    int mem = mac == -1 && d_errstat == DDB_ENOMEM;
    if (quiet)
        return mem ? -2 : -1;
    if (mac == CAP_MACMISSING)
        incompmacs();
    else if (d_errstat == 128)
        nopartfound();
    else
        vi_fileerr();
    return mem ? -2 : -1;
}

// Returns 0 at once if the element already lives in the project file. The library is opened only
// after the project file could be opened for writing.
int copypart(int elclass, const char *name, const char *libfile, int quiet)
{
    if (strcmp(libfile, pfname) == 0)
        return 0;
    ddb_handle dst = f_open(pfname, 1), src = dst >= 0 ? f_open(libfile, 0) : -1;
    int r = src >= 0 ? f_refcopy(dst, src, elclass, name, 0) : -1;
    if (src >= 0)
        f_close(src);
    // A failed close of the target counts as a failed copy, since written data may not have
    // reached the file.
    if (dst >= 0 && f_close(dst) != 0)
        r = -1;
    if (r != 0 && !quiet)
        vi_fileerr();
    return r;
}

// Enters a part name in the project's name lists. eplacepart and easspart call it after the
// placement exists, so a cancelled command records no name here.
int allocfreename(const char *name, int quiet)
{
    ddb_handle fh = f_open(pfname, 1);
    int r = fh >= 0 ? ci_alcpartname(fh, name) : -1;
    if (fh >= 0 && f_close(fh) != 0)
        r = -1;
    if (r != 0 && !quiet)
        vi_fileerr();
    return r;
}

int findfreename(char *name, const char *pattern, int quiet)
{
    ddb_handle fh = f_open(pfname, 1);
    if (fh < 0) {
        if (!quiet)
            vi_fileerr();
        return -1;
    }
    int r = f_newkey(fh, DDB_CL_PARTNAMES, pattern, name);
    f_close(fh);
    if (r != 0) {
        if (quiet)
            return -1;
        // These two states mean that the pattern yields no free name, which is a matter for the
        // user and not a file error.
        if (d_errstat == 128 || d_errstat == 0)
            hg_prtdialog(xskmsg("MSGNONAMEFREE"));
        else
            vi_fileerr();
        return -1;
    }
    return 0;
}

// Copies attribute values, tag links and, if asked, transforms from the chain of slot oldidx to
// the front of node's chain, in the same order. skipdef leaves out the value of one attribute
// definition and skippin the tag link of one pin; -1 leaves out nothing.
int copyattr(cap_figure_node *node, int oldidx, int skipdef, int skippin, int transforms)
{
    int idx = node->poolidx;
    int first = -1, lastcopy = -1;
    // The modifiers stand in front of the placed macro in the same chain. The walk must stop at
    // the macro, whose items belong to the element and not to this placement.
    for (int i = pooll[oldidx]->ref; ci_validslot(i) && pooll[i]->type != CAP_PT_MACRO;
         i = pooll[i]->next) {
        const cap_pool_entry *e = pooll[i];
        int c = -1;
        if (e->type == CAP_PT_TRANS && transforms) {
            const cap_transform *t = static_cast<cap_transform *>(e->data);
            c = ci_newtrans(t->x, t->y, t->angle, t->size, t->mirror, t->mode);
        } else if (e->type == CAP_PT_ATTRVAL && (skipdef < 0 || e->ref != skipdef)) {
            c = ci_newattrval(e->ref, static_cast<char *>(e->data));
        } else if (e->type == CAP_PT_TAGLINK) {
            const cap_tag_link *t = static_cast<cap_tag_link *>(e->data);
            if (skippin >= 0 && e->ref == skippin)
                continue;
            c = ci_newtaglink(t->mode, t->names, t->pinname, node);
            if (c >= 0) {
                // The copied link points to the same slot as the old one, so that slot gets one
                // more reference.
                pooll[c]->ref = e->ref;
                ci_poolref(e->ref);
            }
        } else {
            continue;
        }
        if (c < 0)
            return -1;
        if (first < 0)
            first = c;
        else
            pooll[lastcopy]->next = c;
        lastcopy = c;
    }
    // The copies go in front of what the new placement already has: copies A and B before macro M
    // give A, B, M. Without copies the chain stays as it is.
    if (first >= 0) {
        pooll[lastcopy]->next = pooll[idx]->ref;
        pooll[idx]->ref = first;
    }
    return 0;
}

// Takes over the flags and copies the rule registration; the source keeps its own. Returns 0, -2
// if rl_errstat is 1 after a failure, else -1. The rule error message is shown here, so callers
// need no message for it.
int transfattr(cap_figure_node *to, const cap_figure_node *from)
{
    to->flags = from->flags;
    if (to->ruleid >= 0) {
        if (rl_unregobject(RL_OBJFIGURE, to->ruleid) != 0)
            goto fail;
        to->ruleid = -1;
    }
    if (from->ruleid >= 0 &&
        rl_copyobjreg(RL_OBJFIGURE, -1, -1, from->ruleid, &to->ruleid) != 0) {
        // Keeps the node from naming a registration that was not made.
        to->ruleid = -1;
        goto fail;
    }
    return 0;
fail:
    ruleerr();
    return rl_errstat == 1 ? -2 : -1;
}

// Collects the attribute names shown by the texts of a macro, sorted, without duplicates and
// without "$". Returns their number, or -1 with an empty table if there are more than 12;
// eassvalue then asks for the name as text.
int fillmenuattrt(int mac)
{
    menuattrcnt = 0;
    for (int i = pooll[mac]->next; ci_validslot(i); i = pooll[i]->next) {
        int d = pooll[i]->type == CAP_PT_TEXT ? pooll[i]->ref : -1;
        if (!ci_validslot(d) || pooll[d]->type != CAP_PT_ATTRDEF)
            continue;
        const char *nm = static_cast<char *>(pooll[d]->data);
        if (strcmp(nm, "$") == 0)
            continue;
        // Finds the place by insertion: with C and R in the table, L gets index 1 and R moves to
        // 2. An equal name at that place is a duplicate.
        int k = 0;
        while (k < menuattrcnt && strcmp(menuattrnames[k], nm) < 0)
            k++;
        if (k < menuattrcnt && strcmp(menuattrnames[k], nm) == 0)
            continue;
        if (menuattrcnt == 12) {
            menuattrcnt = 0;
            return -1;
        }
        // At most 11 names are present here, so the shift ends at index 11, the twelfth entry.
        memmove(menuattrnames[k + 1], menuattrnames[k], (size_t)(menuattrcnt - k) * 41);
        snprintf(menuattrnames[k], 41, "%s", nm);
        menuattrcnt++;
    }
    return menuattrcnt;
}

// Follows the same chain as fillmenuattrt but returns the slot of the definition, which is what
// attribute values refer to. The comparison is case-sensitive, and -1 means that no text of the
// macro shows the attribute.
int findattrdef(int mac, const char *name)
{
    for (int i = pooll[mac]->next; ci_validslot(i); i = pooll[i]->next) {
        int d = pooll[i]->type == CAP_PT_TEXT ? pooll[i]->ref : -1;
        if (ci_validslot(d) && pooll[d]->type == CAP_PT_ATTRDEF &&
            strcmp(static_cast<char *>(pooll[d]->data), name) == 0)
            return d;
    }
    return -1;
}

// Returns 1 after the change, 0 if the node is no class 801 part or lacks the attribute, and -1 if
// memory runs out, with the old part still in place. After 1 the old node is deleted, so the
// caller must go on with *out.
int setplanpartattr(cap_figure_node *node, const char *name, const char *value,
                    cap_figure_node **out)
{
    int mac = c_getrefmac(node->poolidx);
    if (!nrefof(node) || mac < 0 || static_cast<cap_macro *>(pooll[mac]->data)->elclass != 801)
        return 0;
    int def = findattrdef(mac, name);
    if (def < 0)
        return 0;
    // Passing def leaves out the part's old value for this attribute, so the new value added below
    // does not stand beside it.
    cap_figure_node *n = replnref(node, mac, nrefof(node)->name, def);
    if (!n)
        return -1;
    int v = ci_newattrval(def, value);
    if (v < 0) {
        c_delfiglist(n);
        return -1;
    }
    pooll[v]->next = pooll[n->poolidx]->ref;
    pooll[n->poolidx]->ref = v;
    remfigscr(node);
    c_delfiglist(node);
    drawnew(n);
    *out = n;
    return 1;
}

// Asks for a name and an element, loads the element, lets the user place it and then updates the
// project file. On a plan it places class 801 symbols, elsewhere class 802 elements. With repeat
// no questions are asked for name or element, which on a plan means lastpartname under a free
// name. Declined questions and a cancelled drag return 0.
int eplacepart(int repeat)
{
    if (!inclass(800, 801, 803))
        return -1;
    c_savestate();
    int cls = planclass == 800 ? 801 : 802;
    char name[CAP_MAXNAME + 1] = "";
    // The marker in a class 803 element gets the fixed name "#", which is refused below when typed
    // for the other classes.
    if (planclass == 803) {
        strcpy(name, "#");
    } else if (!repeat) {
        if (askrefname(name) != 0)
            return -1;
        if (strcmp(name, "#") == 0) {
            vi_badname();
            return -1;
        }
    }
    // An empty name is allowed on a plan alone, where a free one is looked up once the symbol is
    // loaded.
    if (!name[0] && planclass != 800) {
        illcall();
        return -1;
    }
    if (name[0]) {
        cap_figure_node *old = c_nreffind(name);
        if (old) {
            if (!vi_confmsg(xskmsg("MSGPARTEXIST"))) {
                hg_prtdialog(xskmsg("MSGOPARTREM"));
                return 0;
            }
            remfigscr(old);
            c_delfiglist(old);
        } else if (planclass == 800) {
            int ok = otherplanok(name);
            if (ok <= 0)
                return ok < 0 ? -1 : 0;
        }
    }
    char elem[CAP_MAXNAME + 1] = "", lib[CAP_MAXPATH + 1] = "";
    if (planclass == 801) {
        snprintf(elem, sizeof elem, "%s", partmarkname);
    } else if (repeat) {
        if (!lastpartname[0]) {
            vi_badname();
            return -1;
        }
        snprintf(elem, sizeof elem, "%s", lastpartname);
    } else {
        if (vi_asksym(elem, lib, cls, libpath, libfname, lastpartname, 0) != 0)
            return -1;
        if (hg_wtextflag)
            updatescreen();
    }
    int fromlib = 0;
    int mac = placemacro(cls, elem, &fromlib, lib, 0);
    if (mac < 0)
        return -1;
    // This has to wait for the loaded macro, because the name pattern comes from the symbol. The
    // default pattern stands in if the symbol has none.
    if (!name[0]) {
        char pat[CAP_MAXNAME + 1];
        if (c_findnamepat(mac, pat) < 0 || !pat[0])
            snprintf(pat, sizeof pat, "%s", DEFNAMEPAT);
        if (findfreename(name, pat, 0) != 0) {
            c_purgepool();
            return -1;
        }
    }
    if (cls == 801)
        snprintf(lastpartname, sizeof lastpartname, "%s", elem);
    cap_figure_node *n =
        placeref(mac, 1, name, defrotangle, defmirrmode, 0, 0, 0, 0, nullptr);
    if (!n)
        return 0;
    // The file is updated after the placement, so a cancelled drag copies no element into the
    // project.
    if (fromlib && copypart(cls, elem, lib, 0) != 0)
        return -1;
    if (planclass == 800 && allocfreename(name, 0) != 0)
        return -1;
    drawnew(n);
    partlabplcstat = 0;
    // A new part's tags get their destinations at once.
    if (planclass == 800)
        return etagsymdest(n, 1);
    return 0;
}

// Repeats the last kind of placement: 0 a part, 1 a net label, 2 a module port. eplacepart and
// eplacelabel set the state once their element is placed.
int enextpartlab()
{
    switch (partlabplcstat) {
    case 0: return eplacepart(1);
    case 1: return eplacelabel(0, 1);
    case 2: return eplacelabel(1, 1);
    }
    illcall();
    return -1;
}

int edelpart()
{
    if (!inclass(800, 801, 803))
        return -1;
    cap_figure_node *n;
    if (pickref(&n, 1) != 0)
        return -1;
    // Saved after the pick, so an abandoned pick leaves the saved states alone.
    c_savestate();
    remfigscr(n);
    c_delfiglist(n);
    return 0;
}

int emovepart()
{
    if (!inclass(800, 801, 803))
        return -1;
    cap_figure_node *old;
    if (pickref(&old, 1) != 0)
        return -1;
    c_savestate();
    showlogname(old);
    // What the new placement needs is copied out here, as the old one is deleted before the drag
    // begins.
    cap_nref r = *nrefof(old);
    char name[CAP_MAXNAME + 1];
    snprintf(name, sizeof name, "%s", nrefof(old)->name);
    int mac = c_getrefmac(old->poolidx);
    int oldidx = old->poolidx;
    // The old chain stays readable while the new placement is dragged.
    ci_poolref(oldidx);
    remfigscr(old);
    c_delfiglist(old);
    // Brings the figure list and the screen up to date without the old part before the new one is
    // dragged.
    genpostproc();
    int sig = 0;
    cap_figure_node *n = placeref(mac, 1, name, r.angle, r.mirror, r.selector, r.childsel,
                                  r.tagptyp, planclass == 800, &sig);
    int res = 0;
    if (n) {
        if (copyattr(n, oldidx, -1, -1, 0) != 0) {
            vi_sizeerr();
            res = -1;
        } else if (transfattr(n, old) == -1) {
            res = -1;
        }
        drawnew(n);
        // partmoveseg needs both the new and the old slot, a further reason to hold oldidx until
        // the release below. sig can be set on plans only.
        if (res == 0 && planclass == 800 && sig && partmoveseg(n->poolidx, oldidx) != 0) {
            vi_sizeerr();
            res = -1;
        }
    }
    ci_poolrel(oldidx);
    c_purgepool();
    return res;
}

// Gives a placement a new name by replacing it. A part keeps its macro and takes the name from any
// other part that has it, after a confirmation. A net label may change its macro as well, since
// its element depends on the net name. A module port keeps its macro and the leading "?".
int easspart()
{
    if (!inclass(800, 801, 801))
        return -1;
    cap_figure_node *node;
    if (pickref(&node, 1) != 0)
        return -1;
    int mac = c_getrefmac(node->poolidx);
    const cap_nref *r = nrefof(node);
    int label = static_cast<cap_macro *>(pooll[mac]->data)->elclass == 803;
    char ans[CAP_MAXNAME + 1] = "", name[CAP_MAXNAME + 1];
    if ((label ? asknetname(ans) : askrefname(ans)) != 0)
        return -1;
    if (!ans[0]) {
        vi_badname();
        return -1;
    }
    c_savestate();
    int fromlib = 0;
    char lib[CAP_MAXPATH + 1] = "";
    if (label && r->name[0] == '?') {
        snprintf(name, sizeof name, "?%.39s", ans);
    } else if (label) {
        snprintf(name, sizeof name, "%s", ans);
        int e = c_existselem(pfname, 803, name);
        int l = libfname[0] ? c_existselem(libfname, 803, name) : 0;
        // Uses the label element named like the net if the project file or the library has one,
        // else "standard", the same choice as for a new label.
        int m = placemacro(803, e == 1 || l == 1 ? name : "standard", &fromlib, lib, 0);
        if (m < 0)
            return -1;
        mac = m;
    } else {
        snprintf(name, sizeof name, "%s", ans);
        cap_figure_node *other = c_nreffind(name);
        if (other) {
            // The part already has this name, so nothing is changed.
            if (other == node)
                return 0;
            if (!vi_confirm()) {
                hg_prtdialog(xskmsg("MSGOPARTREM"));
                return 0;
            }
            remfigscr(other);
            c_delfiglist(other);
        } else if (planclass == 800) {
            int ok = otherplanok(name);
            if (ok <= 0)
                return ok < 0 ? -1 : 0;
        }
    }
    cap_figure_node *n = replnref(node, mac, name, -1);
    if (!n) {
        vi_sizeerr();
        return -1;
    }
    remfigscr(node);
    c_delfiglist(node);
    if (fromlib && copypart(803, static_cast<cap_macro *>(pooll[mac]->data)->name, lib, 0) != 0)
        return -1;
    if (!label && planclass == 800 && allocfreename(name, 0) != 0)
        return -1;
    drawnew(n);
    return 0;
}

int eassvalue()
{
    if (!inclass(800, 800, 800))
        return -1;
    cap_figure_node *node;
    if (pickref(&node, 1) != 0)
        return -1;
    int mac = c_getrefmac(node->poolidx);
    if (static_cast<cap_macro *>(pooll[mac]->data)->elclass == 803) {
        hg_prtdialog(xskmsg("MSGLABNOATTR"));
        return -1;
    }
    // The state is saved once, before the first change, so that several values entered in one call
    // form one step.
    int saved = 0;
    for (;;) {
        showlogname(node);
        int cnt = fillmenuattrt(mac);
        char attr[CAP_MAXNAME + 1] = "", value[CAP_MAXNAME + 1] = "";
        if (cnt == 0) {
            hg_prtdialog(xskmsg("MSGNOATTR"));
            return 0;
        }
        // A negative count means too many names for the menu, and the name is typed instead.
        if ((cnt < 0 ? askattrname(attr) : askmenuattr(attr)) != 0)
            return 0;
        if (findattrdef(mac, attr) < 0) {
            hg_prtdialog(xskmsg("MSGATTNFND"));
            return 0;
        }
        if (askattrval(value) != 0)
            return 0;
        if (!saved) {
            c_savestate();
            saved = 1;
        }
        cap_figure_node *n = nullptr;
        int r = setplanpartattr(node, attr, value, &n);
        if (r == 0) {
            hg_prtdialog(xskmsg("MSGATTNFND"));
            return 0;
        }
        if (r < 0) {
            vi_sizeerr();
            return -1;
        }
        if (cnt == 1)
            return 0;
        // The old node was deleted by setplanpartattr, so the next round must work on its
        // replacement.
        node = n;
    }
}

int getrefnamedata(int idx, double *angle, int *mirror, double *size)
{
    *angle = 0;
    *mirror = 0;
    *size = 1;
    // The chain runs through the placement's own modifiers first and then through the items of its
    // macro. A transform of the placement therefore wins over the "$" text of the element; if
    // neither is found, angle 0, no mirroring and size 1 remain.
    int i = pooll[idx]->ref;
    while (ci_validslot(i)) {
        const cap_pool_entry *e = pooll[i];
        if (e->type == CAP_PT_TRANS) {
            const cap_transform *t = static_cast<cap_transform *>(e->data);
            *angle = t->angle;
            *mirror = t->mirror;
            *size = t->size;
            return 0;
        }
        if (e->type == CAP_PT_TEXT && strcmp(static_cast<cap_text *>(e->data)->str, "$") == 0) {
            const cap_text *t = static_cast<cap_text *>(e->data);
            *angle = t->angle;
            *mirror = t->mirror;
            *size = t->size;
            return 0;
        }
        // From the modifiers on through the placed element's own items.
        i = e->next;
    }
    return 0;
}

// Lets the user drag the name as a temporary text, then converts its position into the element's
// own coordinates and stores it as a transform of a replacement part. The text is deleted again at
// the end.
int emovepname()
{
    if (!inclass(800, 801, 803))
        return -1;
    cap_figure_node *node;
    if (pickref(&node, 1) != 0)
        return -1;
    const cap_nref r = *nrefof(node);
    int mac = c_getrefmac(node->poolidx);
    const cap_macro *m = static_cast<cap_macro *>(pooll[mac]->data);
    double nangle, nsize;
    int nmirror;
    getrefnamedata(node->poolidx, &nangle, &nmirror, &nsize);
    char upper[CAP_MAXNAME + 1];
    snprintf(upper, sizeof upper, "%s", nrefof(node)->name);
    for (char *p = upper; *p; p++)
        *p = (char)toupper((unsigned char)*p);
    int pm = r.mirror & 1;
    c_savestate();
    cap_figure_node *tn = newtextelem(upper, 0, pm ? nangle - r.angle : nangle + r.angle, nsize,
                                      nmirror ^ pm, 0);
    if (!tn)
        return -1;
    const cap_text *t = static_cast<cap_text *>(pooll[tn->poolidx]->data);
    double dx = t->x - r.x, dy = t->y - r.y, c = cos(-r.angle), s = sin(-r.angle);
    // Turns the offset back by the placement angle: a part at (10, 5) turned by 90 degrees with
    // the text at (10, 8) gives the offset (0, 3) and so (3, 0). For a mirrored part y changes its
    // sign, and the macro's lower bounds are added afterwards.
    double rx = dx * c - dy * s, ry = dx * s + dy * c;
    if (pm)
        ry = -ry;
    double ta = t->mirror ? t->angle + r.angle : t->angle - r.angle;
    int tr = ci_newtrans((float)(rx + m->mnx), (float)(ry + m->mny), (float)ta, t->size,
                         t->mirror ^ pm, 0);
    cap_figure_node *n = tr >= 0 ? replnref(node, mac, r.name, -1) : nullptr;
    if (!n) {
        if (tr >= 0)
            ci_poolrel(tr);
        vi_sizeerr();
        return -1;
    }
    // replnref leaves out the old transforms, so this is the one getrefnamedata finds next time.
    pooll[tr]->next = pooll[n->poolidx]->ref;
    pooll[n->poolidx]->ref = tr;
    remfigscr(tn);
    c_delfiglist(tn);
    remfigscr(node);
    c_delfiglist(node);
    drawnew(n);
    return 0;
}

int esymlogrep()
{
    if (!inclass(800, 800, 800))
        return -1;
    cap_figure_node *node;
    if (pickref(&node, 0) != 0)
        return -1;
    int mac = c_getrefmac(node->poolidx);
    const cap_macro *m = static_cast<cap_macro *>(pooll[mac]->data);
    if (m->elclass == 803) {
        hg_prtdialog(xskmsg("MSGLABNOLOG"));
        return -1;
    }
    char *dump = nullptr, lib[CAP_MAXPATH + 8];
    int fromlib = 0;
    int r = ll_symletdump(&dump, pfname, m->name, hg_twcols - 1);
    // A definition missing from the project file is looked up in the default logical library.
    // Other errors go straight to the message below.
    if (r != 0 && d_errstat == 128) {
        snprintf(lib, sizeof lib, "%s.ddb", schematic::defloglname);
        m_free(dump);
        dump = nullptr;
        r = ll_symletdump(&dump, lib, m->name, hg_twcols - 1);
        fromlib = 1;
    }
    if (r != 0) {
        m_free(dump);
        if (d_errstat == 128) {
            char b[HG_MAXDIALTEXT + 1];
            snprintf(b, sizeof b, xskmsg("MSGLOGNFND"), m->name);
            hg_prtdialog(b);
        } else {
            vi_fileerr();
        }
        return -1;
    }
    hg_clrwstext();
    char head[HG_MAXDIALTEXT + 1];
    snprintf(head, sizeof head, xskmsg(fromlib ? "MSGLOGSYMLIB" : "MSGLOGSYMPRJ"), m->name);
    int row = 0;
    // row is shared by the three calls, so heading, dump and end line follow each other on the
    // page. A line over 511 characters is cut.
    auto put = [&](const char *text) {
        // One row per line of the text; a full window waits for a key.
        const char *p = text;
        while (*p) {
            const char *e = strchr(p, '\n');
            size_t len = e ? (size_t)(e - p) : strlen(p);
            char line[512];
            snprintf(line, sizeof line, "%.*s", (int)(len < 511 ? len : 511), p);
            // The last row stays free: with 25 rows, lines fill rows 0 to 23 and the next one
            // waits for a key and starts a new page.
            if (row >= hg_twrows - 1) {
                waitkeypress();
                hg_clrwstext();
                row = 0;
            }
            hg_prtwstext(row++, 0, line);
            p = e ? e + 1 : p + len;
        }
    };
    put(head);
    put(dump ? dump : "");
    put("\nEnde.");
    waitkeypress();
    m_free(dump);
    hg_endwstext();
    updatescreen();
    return 0;
}

int edefangle()
{
    int cur = getnangnum(defrotangle);
    cur = (cur % 4 + 4) % 4 + 1 + (defmirrmode ? 4 : 0);
    for (;;) {
        int c = stdmenumouse(DEFANGMENU, cur, 0);
        if (c == XSK_CODEREPEAT)
            continue;
        if (c >= 1 && c <= 8) {
            defrotangle = ((c - 1) % 4) * M_PI / 2;
            defmirrmode = c > 4;
        }
        return 0;
    }
}

int enamepattern()
{
    if (!inclass(801, 801, 801))
        return -1;
    cap_figure_node *old = c_npatfirst();
    char cur[CAP_MAXNAME + 1] = "", pat[CAP_MAXNAME + 1];
    if (old)
        snprintf(cur, sizeof cur, "%s", static_cast<char *>(pooll[old->poolidx]->data));
    if (asknamepat(pat, cur) != 0)
        return -1;
    c_savestate();
    // The new pattern is in the list before the old one goes, so a lack of memory leaves the
    // symbol with its old pattern.
    int idx = ci_newnpat(pat);
    cap_figure_node *n = idx >= 0 ? c_creafiglist(c_flinsptr(idx), idx) : nullptr;
    if (!n) {
        if (idx >= 0)
            ci_poolrel(idx);
        vi_sizeerr();
        return -1;
    }
    if (old)
        c_delfiglist(old);
    return 0;
}

// An empty answer or the cancel character alone keeps the library, "." takes the default library
// and "-" works without one. A new name replaces libfname only after the file could be opened, so
// a wrong entry leaves the former library in use.
int elibrary()
{
    char prompt[HG_MAXDIALTEXT + 1], ans[197];
    fillstrn(prompt, sizeof prompt, xskmsg("MSGASKLIB"), libfname, 20);
    snprintf(ans, sizeof ans, "%.196s", libfname);
    if (hg_setmousetext(ans) != 0) {
        vi_sizeerr();
        return -1;
    }
    hg_readtext(prompt, ans, 196);
    if (!ans[0] || (ans[0] == XSK_CANCELCHAR && !ans[1]))
        return 0;
    if (strcmp(ans, ".") == 0)
        snprintf(ans, sizeof ans, "%.196s", schematic::deflibname);
    if (!ans[0] || strcmp(ans, "-") == 0) {
        hg_prtdialog(xskmsg("MSGNOLIBUSED"));
        libfname[0] = 0;
        return 0;
    }
    vi_formname(ans);
    if (!ans[0]) {
        vi_badname();
        return -1;
    }
    char file[CAP_MAXPATH + 1];
    const char *dot = strrchr(ans, '.'), *slash = strrchr(ans, '/');
    // The ending is added when the last path part has no dot: "lib.d/std" becomes "lib.d/std.ddb",
    // while "std.ddb" stays.
    snprintf(file, sizeof file, "%s%s", ans, dot && (!slash || dot > slash) ? "" : ".ddb");
    ddb_handle fh = f_open(file, 0);
    if (fh < 0) {
        vi_fileerr();
        return -1;
    }
    f_close(fh);
    snprintf(libfname, sizeof libfname, "%s", file);
    return 0;
}

} // namespace xsk
