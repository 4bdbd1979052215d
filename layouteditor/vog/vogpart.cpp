// Part editing: new and next netlist parts, move, delete, rename, pin and
// gate swaps, deleting updated parts, and the airline settings.
#include "layouteditor/vog/vogpart.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/rules/rulequery.h"
#include "layout/rules/rulesys.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogplcin.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"
#include "layouteditor/vogwait.h"

namespace vog {

namespace {

void prtmsg(const char *key, const char *a = nullptr, const char *b = nullptr)
{
    char msg[300];
    // The message text is itself the format and may hold up to two %s; arguments it doesn't use
    // are ignored. Null becomes an empty string, and text beyond 299 characters is cut. Messages
    // with numbers can't go through here, so edelupdate formats its own.
    snprintf(msg, sizeof msg, vogmsg(key), a ? a : "", b ? b : "");
    hg_prtdialog(msg);
}

const char *macname(int mac)
{
    // Netlist parts can lack a macro, so an index out of range, an empty slot or another pool type
    // gives "" instead of an error; eplacepart tests for that. The name returned is the pool's
    // own, not a copy.
    if (mac < 0 || mac >= pooln || !pooll[mac]->data || pooll[mac]->type != LAY_PT_MACRO)
        return "";
    return static_cast<lay_macro_header *>(pooll[mac]->data)->name;
}

// The figure node of the named reference of that name, null none.
lay_figure_node *findnref(const char *name)
{
    for (lay_figure_node *n = figlist; n; n = n->next) {
        const lay_pool_entry *e = pooll[n->poolidx];
        if (e->type == LAY_PT_NREF && strcmp(static_cast<lay_named_ref *>(e->data)->name, name) == 0)
            return n;
    }
    return nullptr;
}

void delnode(lay_figure_node *n)
{
    // The node is taken off the screen while it is still in the list, as remfigscr works from the
    // node.
    remfigscr(n);
    l_delfiglist(n);
}

// The rule defaults of a new placement of macro mac: "part_defangle" (an
// angle in degrees 0..360) and "part_defmirr" (0 or 1) of "pcb_rules".
void ruledefaults(int mac, double *angle, int *mirror)
{
    rl_query_item it = {RL_QASKDBL, 0, 0, nullptr};
    int hits = 0;
    // Without a hit, or with a value out of range, the caller's angle stays, so it must be set
    // beforehand. The margin of 0.0057 degrees lets rounded limits pass: -0.003 and 360.003 both
    // become 0, 90 becomes pi/2, and 450 is refused.
    if (rl_queryobjpred(RL_OBJPOOL, mac, "pcb_rules", "part_defangle", &it, 0, &hits) == 0 &&
        hits > 0 && it.dval >= -0.0057 && it.dval <= 360.0057) {
        double a = it.dval < 0 ? 0 : it.dval >= 360 ? 0 : it.dval;
        *angle = a * M_PI / 180;
    }
    rl_query_item im = {RL_QASKINT, 0, 0, nullptr};
    hits = 0;
    if (rl_queryobjpred(RL_OBJPOOL, mac, "pcb_rules", "part_defmirr", &im, 0, &hits) == 0 &&
        hits > 0 && (im.ival == 0 || im.ival == 1))
        *mirror = im.ival;
}

const short *pinswap(int part, int pin)
{
    // The five swap numbers of a pin, indexed by the SW_ constants below. The tests in swapkind
    // treat negative numbers as not set.
    return cpartl[part]->pins[pin]->swap;
}

enum { SW_GATE, SW_TYPE, SW_PINCLS, SW_GGROUP, SW_GPIN };

} // namespace

// ---- New and next part --------------------------------------------------------------------

int eplacepart(int next)
{
    if (planclass < DDB_CL_LAYOUT || planclass > DDB_CL_PADSTACK)
        return illcall();
    // The next unplaced part comes from the netlist, so this form needs a layout.
    if (next && planclass != DDB_CL_LAYOUT)
        return illcall();
    // Saved ahead of the removal of an equally named part, so that removal and placement are
    // undone together.
    l_savestate();
    // The element to place is of the class following the open one. In a padstack it goes in
    // without a name, through placepad.
    int eclass = planclass + 1;
    int named = planclass != DDB_CL_PADSTACK;
    char name[LAY_MAXNAME + 1] = "";
    if (named) {
        if (!next && askrefname(name) != 0)
            return 0;
        // An empty answer means the same as next: getunplcref picks a part that is not placed yet.
        // In a part there is no such list, so an empty name is refused.
        if (next || !name[0]) {
            if (planclass != DDB_CL_LAYOUT)
                return illcall();
            if (getunplcref(name) != 0) {
                prtmsg("MSGNOUNPLC");
                return 0;
            }
            prtmsg("MSGUNPLCNAME", name);
        }
        // A reference name stands once in the figure list, so a part already placed under it must
        // go first, and only after the user agrees.
        if (lay_figure_node *old = findnref(name)) {
            if (!vi_confmsg(vogmsg("MSGEXPARTWRN"))) {
                prtmsg("MSGOPARTREM");
                return 0;
            }
            delnode(old);
            genpostproc();
        }
    }
    // -1 for a name the netlist doesn't know, and for classes other than layout; the netlist steps
    // below are then skipped.
    int part = planclass == DDB_CL_LAYOUT ? l_findconpart(name) : -1;
    char elem[LAY_MAXNAME + 1];
    char lib[VOG_MAXPATH + 1];
    snprintf(lib, sizeof lib, "%s", libfname);
    // A netlist part with a known macro fixes the element, and the user is asked for a symbol just
    // when there is none. lib keeps the current library unless vi_asksym changes it.
    if (part >= 0 && macname(cpartl[part]->macro)[0]) {
        snprintf(elem, sizeof elem, "%s", macname(cpartl[part]->macro));
    } else if (vi_asksym(elem, lib, eclass, libpath, libfname, lastpartname, 0) != 0) {
        return 0;
    }
    int fromlib = 0;
    int mac = placemacro(eclass, elem, &fromlib, lib);
    if (mac < 0)
        return -1;
    snprintf(lastpartname, sizeof lastpartname, "%s", elem);
    // A nonzero result from matching the netlist part's pins leads to diffparts, but the placement
    // goes on.
    if (part >= 0 && l_setconpinpool(part) != 0)
        diffparts();
    // Later sources override earlier ones: first the editor's defaults, then the rules of the
    // macro where they give a usable value.
    double angle = defrotangle;
    int mirror = defmirrmode;
    ruledefaults(mac, &angle, &mirror);
    lay_figure_node *n = named ? placeref(mac, 1, name, angle, mirror, 0)
                               : placepad(mac, 0, "", angle, mirror, 0);
    if (!n)
        return 0;
    // Done after the placement, so a cancelled one copies nothing out of the library.
    if (fromlib)
        copypart(eclass, elem, lib);
    dispfix(n->poolidx, 2);
    return 0;
}

// ---- Move and delete ------------------------------------------------------------------------

int emovepart()
{
    if (planclass < DDB_CL_LAYOUT || planclass > DDB_CL_PADSTACK)
        return illcall();
    int named = planclass != DDB_CL_PADSTACK;
    lay_figure_node *old;
    // The pick comes before l_savestate, so a cancelled pick leaves no undo step.
    if (pickref(&old, named) != 0)
        return 0;
    l_savestate();
    int idx = old->poolidx;
    int mac = l_getrefmac(idx);
    // Name, angle, mirror and layer are copied out because the placement below needs them after
    // the old node has left the list.
    char name[LAY_MAXNAME + 1] = "";
    double angle;
    int mirror, layer;
    if (named) {
        auto *r = static_cast<lay_named_ref *>(pooll[idx]->data);
        snprintf(name, sizeof name, "%s", r->name);
        angle = r->angle, mirror = r->mirror, layer = r->layer;
        prtmsg("MSGPLANPART", name, macname(mac));
    } else {
        auto *r = static_cast<lay_unnamed_ref *>(pooll[idx]->data);
        angle = r->angle, mirror = r->mirror, layer = r->layer;
        prtmsg("MSGNPARTTYP", macname(mac));
    }
    delnode(old);
    genpostproc();
    // The placement starts from the old angle, mirror and layer, not from the defaults and rules
    // that eplacepart uses.
    lay_figure_node *n = named ? placeref(mac, 1, name, angle, mirror, layer)
                               : placepad(mac, 0, "", angle, mirror, layer);
    if (!n)
        return 0;
    transfattr(n, old);
    dispfix(n->poolidx, 2);
    return 0;
}

int edelpart()
{
    if (planclass < DDB_CL_LAYOUT || planclass > DDB_CL_PADSTACK)
        return illcall();
    lay_figure_node *old;
    // Pads in a padstack carry no name, so there the pick looks for unnamed references.
    if (pickref(&old, planclass != DDB_CL_PADSTACK) != 0)
        return 0;
    l_savestate();
    delnode(old);
    return 0;
}

int edelupdate()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    l_savestate();
    int cnt = 0, asked = 0;
    for (lay_figure_node *n = figlist; n;) {
        // Read before delnode can take n out of the list.
        lay_figure_node *next = n->next;
        const lay_pool_entry *e = pooll[n->poolidx];
        // The walk relies on the list order: references and the board outline stand in front, and
        // the first other element ends it. A named reference behind that point would not be seen.
        int lead = e->type == LAY_PT_INTREF || e->type == LAY_PT_NREF ||
                   (e->type == LAY_PT_POLY &&
                    static_cast<lay_poly_rec *>(e->data)->ptype == LAY_POLY_OUTLINE);
        if (!lead)
            break;
        if (e->type == LAY_PT_NREF) {
            int part = l_findconpart(static_cast<lay_named_ref *>(e->data)->name);
            // A part is outdated when the netlist now gives it another macro than the placed
            // reference uses. Parts unknown to the netlist are kept.
            if (part >= 0 && cpartl[part]->macro != l_getrefmac(n->poolidx)) {
                // Asked once, at the first outdated part, when nothing is deleted yet; a refusal
                // leaves the layout as it was. With no outdated part there is no question and the
                // message reports 0.
                if (!asked) {
                    if (!vi_confirm())
                        return 0;
                    asked = 1;
                }
                delnode(n);
                cnt++;
            }
        }
        n = next;
    }
    char msg[200];
    snprintf(msg, sizeof msg, vogmsg("MSGDELUPDATE"), cnt);
    hg_prtdialog(msg);
    return 0;
}

// ---- Rename ------------------------------------------------------------------------------

int echgpart(int netlist)
{
    // With netlist set, the part itself is renamed in the netlist, which takes a layout. Otherwise
    // just the placed reference gets another name, which also works in a part.
    if (netlist ? planclass != DDB_CL_LAYOUT
                : planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART)
        return illcall();
    lay_figure_node *old;
    if (pickref(&old, 1) != 0)
        return 0;
    char newname[LAY_MAXNAME + 1];
    if (askrefname(newname) != 0)
        return 0;
    if (!newname[0]) {
        vi_badname();
        return 0;
    }
    int idx = old->poolidx;
    int mac = l_getrefmac(idx);
    int np = planclass == DDB_CL_LAYOUT ? l_findconpart(newname) : -1;
    // Renaming in the netlist needs an unused name. Renaming the reference may take the name of a
    // netlist part, but then the macros must agree; a name the netlist doesn't know passes too.
    if (netlist && np >= 0) {
        prtmsg("MSGDBLPARTN");
        return 0;
    }
    if (!netlist && np >= 0 && cpartl[np]->macro != mac) {
        prtmsg("MSGDIFFPMAC");
        return 0;
    }
    l_savestate();
    if (lay_figure_node *ex = findnref(newname)) {
        // Same name as before: without this test the part would be deleted below as its own
        // duplicate.
        if (ex == old)
            return 0;
        if (!vi_confirm()) {
            prtmsg("MSGOPARTREM");
            return 0;
        }
        delnode(ex);
    }
    auto *r = static_cast<lay_named_ref *>(pooll[idx]->data);
    char oldname[LAY_MAXNAME + 1];
    snprintf(oldname, sizeof oldname, "%s", r->name);
    // The new reference takes over the old one's sub chain, so a name-text modifier in front of
    // the macro is kept along with the macro.
    int ni = li_newnref(pooll[idx]->sub, newname, r->x, r->y, r->angle, r->layer, r->mirror);
    lay_figure_node *n = ni < 0 ? nullptr : l_creafiglist(l_flinsptr(ni), ni);
    if (!n) {
        // The pool entry exists but no list node holds it, so it is released here.
        if (ni >= 0)
            l_poolrel(ni);
        vi_sizeerr();
        return -1;
    }
    transfattr(n, old);
    if (netlist) {
        // Looked up by the old name, since the netlist still lists the part under it. A failure is
        // reported, but the rename of the reference goes on.
        int op = l_findconpart(oldname);
        if (op >= 0 && chgcpname(op, idx, ni) != 0)
            vi_sizeerr();
    } else if (np >= 0 && l_setconpinpool(np) != 0) {
        diffparts();
    }
    // The old node goes last: its attributes are copied first, and it is still in the list if the
    // new one can't be created.
    delnode(old);
    // The running program's own post-processing applies the new name to
    // the netlist.
    if (netlist && vf_prog.postproc)
        vf_prog.postproc(vf_prog.ctx);
    dispfix(ni, 2);
    return 0;
}

// ---- Pin and gate swap ------------------------------------------------------------------

int swapkind(int pa, int na, int pb, int nb)
{
    int c1 = cpartl[pa]->pkgval, c2 = cpartl[pb]->pkgval;
    const short *s1 = pinswap(pa, na), *s2 = pinswap(pb, nb);
    // Both parts need the same package value, not negative, and both pins a gate and the same
    // type.
    if (c1 < 0 || c1 != c2 || s1[SW_GATE] < 0 || s2[SW_GATE] < 0 || s1[SW_TYPE] != s2[SW_TYPE])
        return 0;
    // Pins without a number within their gate can't be paired between two parts, so they pass
    // within one part only.
    if (!((s1[SW_GPIN] >= 0 && s2[SW_GPIN] >= 0) || pa == pb))
        return 0;
    // Pin swap: two pins of one gate with the same pin class, such as two equal inputs.
    if (s1[SW_GATE] == s2[SW_GATE] && pa == pb && na != nb && s1[SW_PINCLS] >= 0 &&
        s1[SW_PINCLS] == s2[SW_PINCLS] && s1[SW_GGROUP] == s2[SW_GGROUP] &&
        s1[SW_GPIN] != s2[SW_GPIN])
        return 1;
    // Gate swap: different gates outside any group, or within one group of one part. Gates 0 and 1
    // of one part, both with group -1 and pin class 0, give 2.
    if ((s1[SW_GATE] != s2[SW_GATE] || pa != pb) &&
        ((s1[SW_GGROUP] == -1 && s2[SW_GGROUP] == -1) ||
         (s1[SW_GGROUP] == s2[SW_GGROUP] && pa == pb)) &&
        s1[SW_PINCLS] >= 0 && s2[SW_PINCLS] >= 0)
        return 2;
    // Group swap: two groups of one part, or groups of two parts even if their numbers match.
    // Group 0 of one part against group 0 of another fails the gate test above and gives 3.
    if (s1[SW_GGROUP] >= 0 && s2[SW_GGROUP] >= 0 && (s1[SW_GGROUP] != s2[SW_GGROUP] || pa != pb))
        return 3;
    return 0;
}

int writeswap(int kind, int pa, int na, int pb, int nb)
{
    if (kind == 1)
        return swappins(pa, na, pb, nb);
    const short *s1 = pinswap(pa, na), *s2 = pinswap(pb, nb);
    int type = s1[SW_TYPE];
    // Goes through the pins of the first gate or group and swaps each with its counterpart, the
    // pin of the same type and the same number within the gate.
    for (int i = 0; i < cpartl[pa]->pinn; i++) {
        const short *p = pinswap(pa, i);
        if (p[SW_TYPE] != type)
            continue;
        if (kind == 2 ? p[SW_GATE] != s1[SW_GATE] || p[SW_GGROUP] != s1[SW_GGROUP]
                      : p[SW_GGROUP] != s1[SW_GGROUP])
            continue;
        for (int j = 0; j < cpartl[pb]->pinn; j++) {
            const short *q = pinswap(pb, j);
            if (q[SW_TYPE] != type || q[SW_GPIN] != p[SW_GPIN])
                continue;
            // Gates pair within the chosen two gates. For groups the gate number must match too,
            // so gate 1, pin 2 of the first group meets gate 1, pin 2 of the second.
            if (kind == 2 ? q[SW_GATE] != s2[SW_GATE] || q[SW_GGROUP] != s1[SW_GGROUP]
                          : q[SW_GGROUP] != s2[SW_GGROUP] || q[SW_GATE] != p[SW_GATE])
                continue;
            // A failure may come after some pairs are already swapped, so the caller must not take
            // -1 as nothing changed.
            if (swappins(pa, i, pb, j) != 0)
                return -1;
            // One partner per pin; a pin that finds none is left as it is.
            break;
        }
    }
    return 0;
}

int epingateswap()
{
    if (planclass != DDB_CL_LAYOUT)
        return illcall();
    int part[2], pin[2];
    for (int k = 0; k < 2; k++) {
        char pn[LAY_MAXNAME + 1], pi[LAY_MAXNAME + 1];
        if (pickpin(pn, pi) != 0)
            return 0;
        if (getpindes(pn, pi, &part[k], &pin[k]) != 0) {
            prtmsg("MSGPINNOTCL");
            return 0;
        }
        prtmsg(k ? "MSGSWAPPIN2" : "MSGSWAPPIN1", pn, pi);
    }
    // Decided before l_savestate, so a refused pair leaves no undo step.
    int kind = swapkind(part[0], pin[0], part[1], pin[1]);
    if (!kind) {
        prtmsg("MSGNOSWAP");
        return 0;
    }
    l_savestate();
    if (writeswap(kind, part[0], pin[0], part[1], pin[1]) != 0) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

// ---- Part name ---------------------------------------------------------------------------

namespace {

#define VOG_MTEXTPLC 108        // placement of a text

// The upper-cased name as a temporary text (layer code -9) following the
// cursor, through the text placement menu: 0 with the text's position,
// angle, size and mirror; -1 cancelled (the saved state restored).
int plcnametext(const char *name, double *x, double *y, double *angle, double *size,
                int *mirror)
{
    char up[LAY_MAXNAME + 1];
    snprintf(up, sizeof up, "%s", name);
    // toupper is defined for unsigned char values, so the cast keeps letters beyond ASCII from
    // arriving as negative numbers.
    for (char *c = up; *c; c++)
        *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    int t = li_newtext(up, 0, 0, static_cast<float>(*angle), static_cast<float>(*size), -9,
                       *mirror, 0);
    if (t < 0) {
        vi_sizeerr();
        return -1;
    }
    int quad = getnangnum(*angle);
    auto *rec = static_cast<lay_text_rec *>(pooll[t]->data);
    // In the switch below, break accepts the position and leaves through the end of the loop body,
    // while continue goes round again with the changed text.
    for (;;) {
        // Written back on each round, so that the text at the cursor shows what the menu changed.
        rec->angle = static_cast<float>(*angle);
        rec->size = static_cast<float>(*size);
        rec->mirror = static_cast<unsigned char>(*mirror);
        int r = grplcin(t);
        // Taken before the menu opens: code 0 places the text at this point.
        double px = hg_mswsx, py = hg_mswsy;
        if (r != 0) {
            int code = stdmenumouse(VOG_MTEXTPLC, 0, 1);
            switch (code) {
            case 0:
                break;
            case 2:
                if (jumpabs() != 0)
                    continue;
                px = hg_mswsx, py = hg_mswsy;
                break;
            case 3:
            case 4:
                // A quarter turn either way: from 3, code 3 gives 0, and from 0, code 4 gives 3.
                // Adding 3 instead of subtracting 1 keeps the remainder from going negative.
                quad = (quad + (code == 3 ? 1 : 3)) % 4;
                *angle = quad * M_PI / 2;
                prtangnum(quad);
                continue;
            case 5: {
                double a;
                if (getangle(&a, vogmsg("MSGROTANG")) == 0) {
                    *angle = a;
                    // The quarter count follows the typed angle, so the next quarter turn starts
                    // from there.
                    quad = getnangnum(a);
                }
                continue;
            }
            case 6: {
                // The size is shown and entered as a distance 96 times as large: size 2 is offered
                // as 192, and an entry of 48 gives 0.5. Zero or less keeps the old size.
                double h = *size * 96;
                if (getdist(&h, vogmsg("MSGTEXTSIZE"), 0) == 0 && h > 0)
                    *size = h / 96;
                continue;
            }
            case 7:
            case 8:
                *mirror = code == 8;
                continue;
            case 9:
            case VF_CANCEL:
                // The temporary text is released before abortfunc brings back the saved state.
                l_poolrel(t);
                abortfunc();
                return -1;
            default:
                continue;
            }
        }
        *x = px, *y = py;
        // The text served the placement alone; the caller gets its data through the pointers.
        l_poolrel(t);
        return 0;
    }
}

} // namespace

int emovepname()
{
    if (planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART)
        return illcall();
    lay_figure_node *old;
    if (pickref(&old, 1) != 0)
        return 0;
    int idx = old->poolidx;
    auto *r = static_cast<lay_named_ref *>(pooll[idx]->data);
    double na, ns;
    int nm;
    getrefnamedata(idx, &na, &nm, &ns);
    double pa = r->angle, px = r->x, py = r->y;
    int pm = r->mirror & 1;
    // The stored name angle is relative to the part, so the part's angle is added, or subtracted
    // if the part is mirrored. Name angle 0 on a mirrored part at pi/2 gives -pi/2, which the
    // steps below turn into 3 pi/2.
    double ta = na + (pm ? -pa : pa);
    int tm = (nm ^ pm) & 1;
    ta = fmod(ta, 2 * M_PI);
    if (ta < 0)
        ta += 2 * M_PI;
    l_savestate();
    double tx, ty;
    if (plcnametext(r->name, &tx, &ty, &ta, &ns, &tm) != 0)
        return 0;
    int mac = l_getrefmac(idx);
    if (mac < 0)
        return -1;
    const auto *h = static_cast<lay_macro_header *>(pooll[mac]->data);
    double dx = tx - px, dy = ty - py;
    // Turns the offset from the part back by the part's angle into macro coordinates. With the
    // part at pi/2 and the text 10 above it, dx = 0 and dy = 10 give x = 10 and y = 0, before the
    // macro's origin is added.
    double x = dx * cos(-pa) - dy * sin(-pa) + h->ox;
    double y = dy * cos(-pa) + dx * sin(-pa);
    // The mirror is undone about the part's own axis, so this must come before the origin oy is
    // added.
    if (pm)
        y = -y;
    y += h->oy;
    // The angle relative to the part, in [0, 2 pi) as stored: a full turn
    // left by rounding is no turn.
    double a = fmod(tm ? ta + pa : ta - pa, 2 * M_PI);
    // fmod keeps the sign of its first argument, so a negative angle is raised by one turn.
    if (a < 0)
        a += 2 * M_PI;
    // Compared as float because the angle is stored as float, where a value just below 2 pi can
    // round up to the full turn.
    if (static_cast<float>(a) >= static_cast<float>(2 * M_PI) - 1e-6f)
        a = 0;
    // The mirror is stored relative to the part: with both part and text mirrored, 1 ^ 1 gives 0.
    int m = li_newnplc(static_cast<float>(x), static_cast<float>(y), static_cast<float>(a),
                       static_cast<float>(ns), (pm ^ tm) & 1, 0);
    if (m < 0) {
        vi_sizeerr();
        return -1;
    }
    // The modifier goes between reference and macro and so holds the macro itself, which needs its
    // own count. An earlier modifier of the old reference is not carried over.
    pooll[m]->next = mac;
    l_poolref(mac);
    int ni = li_newnref(m, r->name, r->x, r->y, r->angle, r->layer, r->mirror);
    // The new reference now holds the modifier, so the count from its creation is given up. If
    // li_newnref failed, this releases the modifier.
    l_poolrel(m);
    lay_figure_node *n = ni < 0 ? nullptr : l_creafiglist(old, ni);
    if (!n) {
        if (ni >= 0)
            l_poolrel(ni);
        vi_sizeerr();
        return -1;
    }
    transfattr(n, old);
    remfigscr(old);
    l_delfiglist(old);
    dispfix(ni, 2);
    return 0;
}

// ---- Airlines -------------------------------------------------------------------------------

int epartairlines()
{
    int code = vf_menuline(vf_prog.mpartairl, partairlmode);
    // A result outside 0 to 2, such as a cancelled menu, leaves the mode unchanged.
    if (code >= 0 && code <= 2)
        partairlmode = code;
    return 0;
}

int emincon()
{
    int code = vf_menuline(vf_prog.mmincon, mc_mcclass + 1);
    if (code == 10 || code == 11) {
        // One net's airlines shown again or hidden.
        int i;
        if (asktreename(&i) != 0)
            return 0;
        // Hiding calls dispairline before the flag is set, and showing calls it after the flag is
        // cleared, so in both cases it runs while the net is not marked hidden.
        if (code == 11)
            dispairline(i, 1);
        if (vf_setairlhide(ctreel[i]->treenum, code == 11) != 0) {
            vi_sizeerr();
            return -1;
        }
        if (code == 10)
            dispairline(i, 2);
        return 0;
    }
    if (code < 1 || code > 9)
        return 0;
    mc_mcclass = code - 1;
    // The new class affects the airlines of the whole netlist, so every net is marked before
    // mc_minallcon works them out again.
    for (int i = 0; i < ctreen; i++)
        ctreel[i]->aldirty = 1;
    if (mc_minallcon(dispfix) != 0) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

void initpartfcts()
{
    // The table binds menu codes to functions with one int argument; the lambdas drop it where the
    // function takes none. Entries are stored by code, so their order here has no effect.
    const struct {
        vog_fct f;
        vog_menufct fn;
    } tab[] = {
        {F_EPLACEPART, [](int next) { return eplacepart(next); }},
        {F_EMOVEPART, [](int) { return emovepart(); }},
        {F_EDELPART, [](int) { return edelpart(); }},
        {F_ECHGPART, [](int netlist) { return echgpart(netlist); }},
        {F_EPINGATESWAP, [](int) { return epingateswap(); }},
        {F_EDELUPDATE, [](int) { return edelupdate(); }},
        {F_EPARTAIRLINES, [](int) { return epartairlines(); }},
        {F_EMINCON, [](int) { return emincon(); }},
        {F_EMOVEPNAME, [](int) { return emovepname(); }},
    };
    for (const auto &e : tab)
        menufcttab[e.f] = e.fn;
}

} // namespace vog
