// Builders of macros and placed items for the scan, size and stream tests:
// every builder returns the pool index of a new entry.
#ifndef LAYOUT_TESTS_SCANFIX_H
#define LAYOUT_TESTS_SCANFIX_H

#include <string.h>

#include <initializer_list>
#include <vector>

#include "base/memalloc.h"
#include "layout/laykern.h"
#include "layout/tests/layfix.h"

struct sf_pt {
    float x, y;
    unsigned char kind;
};

// A macro header marked read, with its box and origin.
inline int sf_mac(int ddbclass, const char *name, float ox = 0, float oy = 0)
{
    int idx = getmacidx(ddbclass, name);
    lay_macro_header *h = static_cast<lay_macro_header *>(pooll[idx]->data);
    h->loadstate = LAY_MAC_READ;
    h->ox = ox;
    h->oy = oy;
    return idx;
}

inline lay_macro_header *sf_hdr(int idx)
{
    return static_cast<lay_macro_header *>(pooll[idx]->data);
}

// Makes `items` the content chain of the macro header `mac`.
inline void sf_content(int mac, std::initializer_list<int> items)
{
    int last = mac;
    for (int i : items)
        lf_chain(&last, i);
}

inline int sf_poly(int layer, int ptype, std::initializer_list<sf_pt> pts, int net = -1,
                   int mirvis = 0)
{
    int idx = li_newpoly(layer, net, ptype, mirvis, nullptr, static_cast<int>(pts.size()));
    lay_poly_rec *p = static_cast<lay_poly_rec *>(pooll[idx]->data);
    int i = 0;
    for (const sf_pt &q : pts)
        p->points[i++] = lay_poly_point{q.x, q.y, q.kind};
    return idx;
}

// A square of side 2 round (x, y).
inline int sf_square(int layer, float x, float y, int ptype = 1)
{
    return sf_poly(layer, ptype, {{x - 1, y - 1, 0}, {x + 1, y - 1, 0}, {x + 1, y + 1, 0},
                                  {x - 1, y + 1, 0}});
}

inline int sf_path(int layer, float width, std::initializer_list<sf_pt> pts, int net = -1)
{
    int idx = li_newpath(width, layer, net, nullptr, static_cast<int>(pts.size()));
    lay_path_rec *p = static_cast<lay_path_rec *>(pooll[idx]->data);
    int i = 0;
    for (const sf_pt &q : pts)
        p->points[i++] = lay_poly_point{q.x, q.y, q.kind};
    return idx;
}

inline int sf_text(const char *s, int layer, float x, float y, float angle = 0, float size = 1,
                   int mirror = 0, int mode = 0)
{
    return li_newtext(s, x, y, angle, size, layer, mirror, mode);
}

inline int sf_drill(float x, float y, float r, int dclass = 0)
{
    return li_newdrill(x, y, r, dclass);
}

// Unnamed reference (via, pad) to `mac`.
inline int sf_uref(int mac, float x, float y, float angle = 0, int layer = 0, int mirror = 0,
                   int net = -1)
{
    return li_newuref(mac, x, y, angle, layer, mirror, net);
}

// Named reference (part, pin) to `mac`.
inline int sf_nref(const char *name, int mac, float x, float y, float angle = 0,
                   int layer = 0, int mirror = 0)
{
    return li_newnref(mac, name, x, y, angle, layer, mirror);
}

// Name-text placement put before the macro in the reference's sub chain.
inline int sf_nameplc(int ref, float x, float y, float angle, float size, int mirror)
{
    int idx = li_newnplc(x, y, angle, size, mirror, 0);
    pooll[idx]->next = pooll[ref]->sub;
    pooll[ref]->sub = idx;
    return idx;
}

#endif
