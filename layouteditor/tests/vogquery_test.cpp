// Picking of parts, pins, vias and texts, and the element query panels, on
// a small layout with a netlist.
#include "layouteditor/tests/vogmodel.h"

#include <math.h>

#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogstate.h"

namespace {

const double mm = 37.795275590551185;

// Part ic1 (macro "dip") at (1000, 1000) with pins 1 (net gnd, routing
// width 0.3 mm) 50 and 2 (no net) 150 right of its origin; each pin a
// copper square of side 40 on layer 0. A via of net vcc at (500, 500), a
// trace of vcc on layer 1 and a potential area of gnd on layer 2.
struct PickParts : VogModel {
    lay_figure_node *part = nullptr, *via = nullptr, *trace = nullptr, *area = nullptr;

    void SetUp() override
    {
        VogModel::SetUp();
        cp.toplayer = 3;
        for (int l = 0; l < 4; l++)
            setcolor(l, 2 + l);
        setcolor(VF_COLWS, 7);
        curzoom = 1;
    }
    void board()
    {
        nf_tree("gnd", 3);
        nf_tree("vcc", 4);
        nf_endtrees();
        int pad = sf_mac(103, "pad");
        sf_content(pad, {sf_poly(0, 1, {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}})});
        int ps = sf_mac(102, "ps");
        sf_content(ps, {sf_uref(pad, 0, 0)});
        lay_con_part *p = nf_part("ic1", "dip", {{"1", 3}, {"2", -1}});
        p->pins[0]->width = static_cast<float>(0.3 * mm);
        sf_content(p->macro, {sf_nref("1", ps, 50, 0), sf_nref("2", ps, 150, 0)});
        sf_hdr(p->macro)->loadstate = LAY_MAC_READ;
        ASSERT_EQ(l_setconpinpool(0), 0);
        part = place(sf_nref("ic1", p->macro, 1000, 1000));
        via = place(sf_uref(ps, 500, 500, 0, 0, 0, 4));
        trace = place(sf_path(1, static_cast<float>(0.5 * mm), {{0, 2000, 0}, {1000, 2000, 0}}, 4));
        area = place(sf_poly(2, 4, {{0, 3000, 0}, {500, 3000, 0}, {500, 3500, 0}, {0, 3500, 0}}, 3));
    }
    static std::vector<std::string> lines(int menu, int n)
    {
        std::vector<std::string> v;
        for (int i = 2; i < 2 + n; i++)
            v.push_back(hg_getmenutext(menu, i));
        return v;
    }
};

TEST_F(PickParts, PinsPartsAndViasByTheirCopperAndOrigins)
{
    board();
    lay_figure_node *n = nullptr;
    int lay, net, width;
    // Pins that belong to a net, with their routing width and name.
    ASSERT_EQ(pickfelem(1060, 1005, -1, 6, 50, &n, &lay, &net, &width), 1);
    EXPECT_EQ(n, part);
    EXPECT_EQ(net, 3);
    EXPECT_EQ(width, (int)lround(0.3 * mm));
    EXPECT_STREQ(pickminpin, "1");
    EXPECT_EQ(pickfelem(1150, 1000, -1, 6, 50, &n, &lay, &net, &width), 0);   // pin 2: no net
    EXPECT_EQ(pickfelem(500, 500, -1, 6, 50, &n, &lay, &net, &width), 0);     // a via is no pin
    // Parts by their origin (the origin mark visible) or their connected pins.
    EXPECT_EQ(pickfelem(1000, 1000, -1, 0, 20, &n, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(n, part);
    EXPECT_EQ(pickfelem(1000, 1100, -1, 0, 50, &n, nullptr, nullptr, nullptr), 0);
    setcolor(VF_COLWS, 0);
    EXPECT_EQ(pickfelem(1000, 1000, -1, 0, 20, &n, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(pickfelem(1000, 1000, -1, 0, 40, &n, nullptr, &net, nullptr), 1);
    EXPECT_EQ(net, 3);                  // pin 1's copper, 30 away
    EXPECT_EQ(pickfelem(1150, 1000, -1, 0, 40, &n, nullptr, nullptr, nullptr), 0);
    // Vias by their copper; parts are no vias.
    ASSERT_EQ(pickfelem(515, 500, -1, 1, 10, &n, nullptr, &net, nullptr), 1);
    EXPECT_EQ(n, via);
    EXPECT_EQ(net, 4);
    EXPECT_EQ(pickfelem(1050, 1000, -1, 1, 10, &n, nullptr, nullptr, nullptr), 0);
    // A hidden layer hides the copper.
    setcolor(0, 0);
    EXPECT_EQ(pickfelem(1060, 1005, -1, 6, 50, &n, &lay, &net, &width), 0);
}

// Texts are hit by their box (64 x 96 per character at size 1), in their
// own coordinates: rotated by quarter turns, by other angles and mirrored.
TEST_F(PickParts, TextsByTheirRotatedBox)
{
    struct Case {
        float angle;
        int mirror;
        double x, y;    // pick point relative to the text position
        int hit;
    };
    const double c = cos(M_PI / 4), s = sin(M_PI / 4);
    const Case cases[] = {
        {0, 0, 100, 50, 1},
        {0, 0, 100, -20, 0},
        {(float)M_PI_2, 0, -50, 100, 1},        // the box now lies left of the position
        {(float)M_PI_2, 0, 50, 100, 0},
        {(float)M_PI, 0, -100, -50, 1},
        {(float)(M_PI / 4), 0, 100 * c - 10 * s, 100 * s + 10 * c, 1},
        {(float)(M_PI / 4), 0, 120, 5, 0},      // inside the upright box only
        {0, 1, 100, -50, 1},                    // mirrored: below the baseline
        {0, 1, 100, 50, 0},
    };
    for (const Case &k : cases) {
        l_initlay();
        planclass = 100;
        lay_figure_node *t = place(sf_text("AB", 1, 3000, 3000, k.angle, 1, k.mirror));
        lay_figure_node *n = nullptr;
        int r = pickfelem(3000 + k.x, 3000 + k.y, -1, 4, 10, &n, nullptr, nullptr, nullptr);
        EXPECT_EQ(r, k.hit) << k.angle << " " << k.mirror << " " << k.x << " " << k.y;
        if (r == 1) {
            EXPECT_EQ(n, t);
            EXPECT_LT(pickmindist, 0);
            EXPECT_STREQ(pickmintext, "AB");
        }
    }
}

TEST_F(PickParts, QueryPanelsOfPinTraceAreaAndText)
{
    auto query = [](double x, double y) {
        hg_mswsx = x;
        hg_mswsy = y;
        int m = querycoord();
        if (m >= 0)
            fillqueryinfo(m);
        return m;
    };
    EXPECT_EQ(query(1000, 1000), -1);       // empty board: "Kein Element"
    EXPECT_STREQ(hg_getmenutext(200, 2), "Kein Element");
    board();
    place(sf_text("R12", 1025, 3000, 0, 0, 2));
    ASSERT_EQ(query(1055, 995), 201);
    EXPECT_EQ(lines(201, 5), (std::vector<std::string>{"Bauteil: ic1", "Pinname: 1",
                                                       "Macro..: dip", "Netz...: gnd",
                                                       "Bahnbr.: 0.300mm"}));
    ASSERT_EQ(query(500, 2010), 202);
    EXPECT_EQ(lines(202, 3),
              (std::vector<std::string>{"Netz...: vcc", "Bahnbr.: 0.500mm", "Lage...: 2"}));
    ASSERT_EQ(query(250, 3250), 204);
    EXPECT_EQ(lines(204, 4), (std::vector<std::string>{"Typ....: Potential", "R.-Pot.: gnd",
                                                       "Netz...: ", "Lage...: 3"}));
    setcolor(1025, 3);
    ASSERT_EQ(query(3100, 100), 203);
    EXPECT_EQ(lines(203, 3),
              (std::vector<std::string>{"Text...: R12", "Hoehe..: 5.080mm", "Lage...: D. 1/2"}));
    // After zooming in by two a point 1.2 tolerances from the trace's edge
    // misses and one at 0.8 hits.
    curzoom = 2;
    double edge = 2000 + 0.25 * mm;
    EXPECT_EQ(query(500, edge + 1.2 * picktolerance()), -1);
    EXPECT_EQ(query(500, edge + 0.8 * picktolerance()), 202);
}

} // namespace
