// Fixture of the fill and hatch tests: an empty layout model (layout class,
// two signal layers) with helpers that enter items directly.
#ifndef PLACEMENT_TESTS_CFFIX_H
#define PLACEMENT_TESTS_CFFIX_H

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "base/memalloc.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "placement/copfill.h"

// Resets the layout kernel's global state around each test and lets a test enter polygons and
// paths from plain coordinates. Records go into the pool, and the figure list refers to them by
// pool index. A test takes a node snapshot before a fill and afterwards picks out the polygon
// nodes that were added. The returned nodes and records are the live ones, not copies.
class CfModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_setfaillimit(-1);
        // Emptied before the two hook calls, since clearing it afterwards would wipe what they
        // stored in it.
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_initlay();
        li_initlevupd();
        planclass = 100;
        cp.toplayer = 1;
        cf_init();
        cf_islandmode = 0;
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        delcon();
        l_initlay();
        l_hooks = lay_kern_hooks{};
        cf_init();
    }
};

// Corners run from (xl, yl) through (xu, yl), so points 0 and 2 are opposite; kind 0 means no
// arcs.
inline std::vector<lay_poly_point> cf_rect(double xl, double yl, double xu, double yu)
{
    return {{(float)xl, (float)yl, 0}, {(float)xu, (float)yl, 0}, {(float)xu, (float)yu, 0},
            {(float)xl, (float)yu, 0}};
}

inline lay_figure_node *cf_addpoly(int type, int layer, int net,
                                   const std::vector<lay_poly_point> &pts)
{
    int n = (int)pts.size();
    lay_poly_rec *r =
        static_cast<lay_poly_rec *>(l_dimdatablk(n, sizeof(lay_poly_rec), sizeof(lay_poly_point)));
    r->layer = layer;
    r->net = net;
    r->ptype = (unsigned char)type;
    r->mirvis = 0;
    r->npoints = n;
    memcpy(r->points, pts.data(), (size_t)n * sizeof(lay_poly_point));
    // The node refers to the record by pool index, so the pool entry has to exist first.
    int idx = l_creapool(r, LAY_PT_POLY);
    return l_creafiglist(l_flinsptr(idx), idx);
}

// The width is the full trace width, not half of it.
inline lay_figure_node *cf_addpath(int layer, int net, double width,
                                   const std::vector<lay_poly_point> &pts)
{
    int n = (int)pts.size();
    lay_path_rec *r =
        static_cast<lay_path_rec *>(l_dimdatablk(n, sizeof(lay_path_rec), sizeof(lay_poly_point)));
    r->width = (float)width;
    r->layer = layer;
    r->net = net;
    r->npoints = n;
    memcpy(r->points, pts.data(), (size_t)n * sizeof(lay_poly_point));
    int idx = l_creapool(r, LAY_PT_PATH);
    return l_creafiglist(l_flinsptr(idx), idx);
}

// Gives null for a node that is not a polygon, which cf_newpolys uses as its filter.
inline lay_poly_rec *cf_rec(const lay_figure_node *f)
{
    lay_pool_entry *e = pooll[f->poolidx];
    return e->type == LAY_PT_POLY ? static_cast<lay_poly_rec *>(e->data) : nullptr;
}

// The polygon nodes of the figure list that are not in `before`.
inline std::vector<lay_figure_node *> cf_newpolys(const std::set<lay_figure_node *> &before)
{
    std::vector<lay_figure_node *> v;
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (!before.count(f) && cf_rec(f))
            v.push_back(f);
    return v;
}

// Nodes are told apart by address, so a new polygon with the same points as an old one still
// counts as new.
inline std::set<lay_figure_node *> cf_nodes(void)
{
    std::set<lay_figure_node *> s;
    for (lay_figure_node *f = figlist; f; f = f->next)
        s.insert(f);
    return s;
}

#endif
