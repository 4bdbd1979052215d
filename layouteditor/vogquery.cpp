// Element query of the display menu: what lies at the last input point, in
// the lines of its query menu.
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogstate.h"

// Finds the element at the last input point by asking pickfelem for one kind after another and
// stopping at the first hit. The hit's names, width, size and layer go as plain strings into
// elemquerybuf, where the meaning of a row depends on the kind, and the number of that kind's
// query menu is returned. fillqueryinfo later sets labels in front of the same rows, so it needs
// the menu number that the latest querycoord returned.
char elemquerybuf[VF_QRYLINES][VF_QRYLEN + 1];

namespace {

// 960 units per inch / 25.4 mm; a width of 11.3386 units prints as 0.300mm.
const double mmunits = 37.795275590551185;   // database units per mm

void setline(int i, const char *s)
{
    snprintf(elemquerybuf[i], sizeof elemquerybuf[i], "%s", s);
}

// The name of net number net, empty when there is none.
void setnet(int i, int net)
{
    // A negative number skips the lookup, and a number without a tree entry also ends as an empty
    // line.
    int t = net >= 0 ? l_gettreeidx(net) : -1;
    setline(i, t >= 0 ? ctreel[t]->name : "");
}

void setwidth(int i, double width)
{
    // A width of zero writes nothing, so the row stays empty as querycoord cleared it instead of
    // showing 0.000mm.
    if (width > 1e-20)
        snprintf(elemquerybuf[i], sizeof elemquerybuf[i], "%5.3fmm", width / mmunits);
}

void setlayer(int i, int layer)
{
    char t[16];
    fillquerylayer(layer, t);
    setline(i, t);
}

const char *areatype(int ptype)
{
    // Codes without a case, and the -1 that querycoord passes for an element that is no polygon,
    // show as dashes.
    switch (ptype) {
    case 1: return "Kupfer";
    case 2: return "Sperre";
    case 4: return "Potential";
    case 6: return "Dok. Fl.";
    case 7: return "Fuellber.";
    case 8: return "Hatch";
    case 9: return "Split P.";
    default: return "---";
    }
}

const char *macroname(int poolidx)
{
    // Two steps: the reference's pool entry leads to the macro's pool entry, and only a macro with
    // data there has a header to read the name from.
    int m = poolidx >= 0 ? l_getrefmac(poolidx) : -1;
    if (m < 0 || !pooll[m]->data)
        return "";
    return static_cast<const lay_macro_header *>(pooll[m]->data)->name;
}

} // namespace

int qrylevtridx(const lay_figure_node *node)
{
    // Only a node on exactly one level gives an answer; with none or several there is no single
    // net to name.
    if (!node || node->levcnt != 1 || !node->levels)
        return -1;
    int lev = node->levels[0];
    if (lev < 0 || lev >= levin || levil[lev] < 0)
        return -1;
    return l_gettreeidx(levil[lev]);
}

int querycoord()
{
    // Rows that a branch below leaves unset must not show the text of the previous query.
    memset(elemquerybuf, 0, sizeof elemquerybuf);
    double x = hg_mswsx, y = hg_mswsy, tol = picktolerance();
    lay_figure_node *n;
    // The search order is pin, area, trace, text, so a pin lying on a trace is reported as the
    // pin. A negative result ends the query, 1 is a hit, and anything else goes on to the next
    // kind.
    int r = pickfelem(x, y, -1, 6, tol, &n, nullptr, nullptr, nullptr);
    if (r < 0)
        return -1;
    if (r == 1) {
        const lay_pool_entry *e = pooll[n->poolidx];
        // Only a named reference on a layout has a part name and a macro; otherwise row 0 stays
        // empty and row 2 takes the element's own name.
        int layout = planclass == DDB_CL_LAYOUT && e->type == LAY_PT_NREF;
        if (layout)
            setline(0, static_cast<const lay_named_ref *>(e->data)->name);
        setline(1, pickminpin);
        setline(2, layout ? macroname(n->poolidx) : planname);
        setnet(3, pickmintree);
        setwidth(4, pickminwidth);
        return vf_prog.mquery + 1;
    }
    if ((r = pickfelem(x, y, -1, 2, tol, &n, nullptr, nullptr, nullptr)) < 0)
        return -1;
    if (r == 1) {
        const lay_pool_entry *e = pooll[n->poolidx];
        int ptype = e->type == LAY_PT_POLY ? static_cast<const lay_poly_rec *>(e->data)->ptype
                                            : -1;
        setline(0, areatype(ptype));
        setnet(1, pickmintree);
        // Row 1 holds the net found by the pick, row 2 the net of the node's own level; the two
        // can differ.
        int t = qrylevtridx(n);
        setline(2, t >= 0 ? ctreel[t]->name : "");
        setlayer(3, pickminlay);
        return vf_prog.mquery + 4;
    }
    if ((r = pickfelem(x, y, -1, 5, tol, &n, nullptr, nullptr, nullptr)) < 0)
        return -1;
    if (r == 1) {
        setnet(0, pickmintree);
        setwidth(1, pickminwidth);
        setlayer(2, pickminlay);
        return vf_prog.mquery + 2;
    }
    if ((r = pickfelem(x, y, -1, 4, tol, &n, nullptr, nullptr, nullptr)) < 0)
        return -1;
    if (r == 1) {
        setline(0, pickmintext);
        // Text sizes count in units of 2.54 mm, not in database units, so mmunits does not apply:
        // size 2.0 prints as 5.080mm.
        snprintf(elemquerybuf[1], sizeof elemquerybuf[1], "%5.3fmm", pickminsize * 2.54);
        setlayer(2, pickminlay);
        return vf_prog.mquery + 3;
    }
    return -1;
}

void fillqueryinfo(int menu)
{
    static const char *const pin[] = {"Bauteil: %s", "Pinname: %s", "Macro..: %s", "Netz...: %s",
                                      "Bahnbr.: %s"};
    static const char *const trace[] = {"Netz...: %s", "Bahnbr.: %s", "Lage...: %s"};
    static const char *const text[] = {"Text...: %s", "Hoehe..: %s", "Lage...: %s"};
    static const char *const area[] = {"Typ....: %s", "R.-Pot.: %s", "Netz...: %s",
                                       "Lage...: %s"};
    const char *const *fmt;
    int n;
    // The offsets are those querycoord adds to mquery; n is the number of rows that its branch for
    // the kind fills.
    switch (menu - vf_prog.mquery) {
    case 1: fmt = pin; n = 5; break;
    case 2: fmt = trace; n = 3; break;
    case 3: fmt = text; n = 3; break;
    case 4: fmt = area; n = 4; break;
    default: return;
    }
    // The labels take 9 characters, so the 16 spare bytes hold label and terminator and a full row
    // is not cut.
    char line[VF_QRYLEN + 16];
    for (int i = 0; i < n; i++) {
        snprintf(line, sizeof line, fmt[i], elemquerybuf[i]);
        hg_setdyntext(menu, i + 2, line);
    }
}
