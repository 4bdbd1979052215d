// Conversion into layout elements: the data set checks, drill padstacks
// merged from the flashes at each hole, the via padstack of placement mode,
// what is left out, names that never replace another layout's elements,
// and a converted board that the layout model loads with its connectivity.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memlist.h"
#include "base/chainli.h"
#include "base/tests/testdir.h"
#include "camview/cvdrill.h"
#include "camview/cvlayconv.h"
#include "camview/cvmodel.h"
#include "camview/tests/cvfix.h"
#include "camview/tests/cvlayfix.h"
#include "layout/layelem.h"
#include "layout/layfont.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/tests/loglvals.h"

using namespace camview;

namespace {

const double MM = CV_MM;

struct LayConv : testing::Test {
    std::string file;
    void SetUp() override
    {
        cv_fresh();
        freetooltab();
        file = cv_scratch("out.ddb");
        remove(file.c_str());
        aper[10]->shape = CVS_ROUND, aper[10]->sizex = aper[10]->sizey = 1.6 * MM;
        aper[11]->shape = CVS_ROUND, aper[11]->sizex = aper[11]->sizey = 1.8 * MM;
        aper[12]->shape = CVS_ROUND, aper[12]->sizex = aper[12]->sizey = 0.3 * MM;
        pwslx = pwsly = -1000, pwsux = pwsuy = 10000;
    }
    void TearDown() override
    {
        freetooltab();
        cv_freeall();
        remove(file.c_str());
    }
    void gerber(int layer1, int layer2)
    {
        ASSERT_EQ(cv_addgbbounds(), 0);
        gbsetn = aper[0]->lsetbn;
        ASSERT_EQ(storedataset(layer1, layer2, gbsetn - 1, CV_GERBER, 0, 0, 0, "g"), 0);
    }
    void drillset()
    {
        ASSERT_EQ(storedataset(0, 0, drlsetn++, CV_DRILL, 0, 0, 0, "d"), 0);
    }
    void flash(int d, double x, double y)
    {
        dcode_record *r = aper[d];
        ASSERT_EQ(m_growlist(&r->flash, r->flashn, &r->flashcap, 8), 0);
        r->flash[r->flashn++] = cv_flash{static_cast<float>(x), static_cast<float>(y)};
    }
    void line(int d, std::vector<lay_poly_point> p)
    {
        dcode_record *r = aper[d];
        ASSERT_EQ(m_growlist(&r->lines, r->linen, &r->linecap, 8), 0);
        ASSERT_EQ(m_growlist(&r->pcnt, r->pcntn, &r->pcntcap, 8), 0);
        lay_poly_point *q = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * p.size()));
        memcpy(q, p.data(), sizeof(lay_poly_point) * p.size());
        r->lines[r->linen++] = q;
        r->pcnt[r->pcntn++] = static_cast<int>(p.size());
    }
    void hole(int tool, double d, double x, double y)
    {
        ASSERT_EQ(storetool(tool, d), 0);
        for (int t = 0; t < dtabn; t++)
            if (dtabl[t].number == tool) {
                drill_tool &dt = dtabl[t];
                ASSERT_EQ(m_growlist(&dt.holes, dt.holen, &dt.holecap, 8), 0);
                dt.holes[dt.holen++] = drill_hole{static_cast<float>(x), static_cast<float>(y), 0};
            }
    }
    // The pads a padstack places: "layer:pad" each; its drill radius in
    // *drill (0 none).
    std::vector<std::string> padsof(const char *name, double *drill = nullptr)
    {
        std::vector<std::string> out;
        ddb_handle h = f_open(file.c_str(), 0);
        if (h < 0 || f_search(h, 102, name) != 0) {
            f_close(h);
            return {"missing"};
        }
        double v;
        for (int k = 0; k < 6; k++)
            f_loaddbl(h, &v);
        if (drill)
            *drill = 0;
        for (int code; f_loadint(h, &code) == 0 && code != 0;) {
            double x, y, a;
            int layer, mirror;
            int32_t cls;
            char ref[DDB_MAXNAME + 1];
            if (code == 5) {
                f_loaddbl(h, &x), f_loaddbl(h, &y), f_loaddbl(h, &a);
                f_loadint(h, &layer), f_loadint(h, &mirror), f_loadref(h, &cls, ref);
                out.push_back(std::to_string(layer) + ":" + ref);
            } else if (code == 19) {
                f_loaddbl(h, &x), f_loaddbl(h, &y), f_loaddbl(h, &a), f_loadint(h, &layer);
                if (drill)
                    *drill = a;
            } else {
                break;
            }
        }
        f_end(h);
        f_close(h);
        return out;
    }
    // The items of the traces and vias element: "via <padstack>" and
    // "trace <layer>".
    std::vector<std::string> items(const char *layout = "board")
    {
        std::vector<std::string> out;
        ddb_handle h = f_open(file.c_str(), 0);
        if (h < 0 || f_search(h, 150, layout) != 0) {
            f_close(h);
            return {"missing"};
        }
        for (int code; f_loadint(h, &code) == 0 && code != 0;) {
            double x, y, a, wd;
            int n, layer, net, kind;
            int32_t cls;
            char ref[DDB_MAXNAME + 1];
            if (code == 2) {
                f_loaddbl(h, &x), f_loaddbl(h, &y), f_loaddbl(h, &a), f_loadint(h, &net);
                f_loadref(h, &cls, ref);
                out.push_back(std::string("via ") + ref);
            } else if (code == 17) {
                f_loadint(h, &n), f_loadint(h, &layer), f_loaddbl(h, &wd), f_loadint(h, &net);
                for (int k = 0; k < n; k++)
                    f_loadint(h, &kind), f_loaddbl(h, &x), f_loaddbl(h, &y);
                out.push_back("trace " + std::to_string(layer));
            } else {
                break;
            }
        }
        f_end(h);
        f_close(h);
        return out;
    }
};

using V = std::vector<std::string>;

TEST_F(LayConv, DataSetChecks)
{
    struct Case {
        const char *what;
        int layer1, layer2, drill, mode, via;
        const char *msg;
    } cases[] = {
        {"line layer between 100 and 1023", 100, 1024, 0, CV_PLACEMENT, 10,
         "Ungueltige Lage fuer liniengezogene Strukturen!"},
        {"placement with a drill set", 0, 1024, 1, CV_PLACEMENT, 10,
         "Ungueltige Lage fuer geblitzte Strukturen!"},
        {"placement with a signal flash layer", 0, 1, 0, CV_PLACEMENT, 10,
         "Ungueltige Lage fuer geblitzte Strukturen!"},
        {"connectivity with a flash layer of 100", 0, 100, 0, CV_CONNECTIVITY, 0,
         "Ungueltige Lage fuer geblitzte Strukturen!"},
        {"placement without a via D-code", 0, 1024, 0, CV_PLACEMENT, 0, "Via D-Kode nicht definiert!"},
        {"connectivity with drill sets", 0, 1, 1, CV_CONNECTIVITY, 0, ""},
        {"placement", 1024, 1025, 0, CV_PLACEMENT, 10, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cv_freeall();
        SetUp();
        gerber(c.layer1, c.layer2);
        if (c.drill)
            drillset();
        viadcode = c.via;
        cv_msg[0] = '\0';
        EXPECT_EQ(cv_convcheck(c.mode), *c.msg ? -1 : 0);
        EXPECT_STREQ(cv_msg, c.msg);
    }
}

// The flashes at each hole make its drill padstack; equal flash sets share
// one, holes without flashes of one tool share one; flashes elsewhere
// become vias of their aperture's padstack.
TEST_F(LayConv, DrillPadstacksFromTheFlashesAtEachHole)
{
    gerber(0, 1);
    flash(10, 1000, 1000), flash(10, 2000, 1000), flash(10, 3000, 1000), flash(10, 5000, 5000);
    gerber(0, 2);
    flash(11, 1000, 1000.3), flash(11, 2000, 1000);
    drillset();
    drillset();
    const double d = 0.8 * MM;
    hole(1, d, 1000, 1000);     // flashes of 1.6 and 1.8 mm
    hole(1, d, 2000, 1000);     // the same two
    hole(1, d, 3000, 1000);     // only the 1.6 mm one
    hole(1, d, 4000, 4000);     // none
    hole(1, d, 4500, 4000);     // none
    ASSERT_EQ(writelayout(file.c_str(), "board", CV_CONNECTIVITY), 0) << d_errstat;
    double drill;
    EXPECT_EQ(padsof("stk0", &drill), (V{"-1:stk0", "1:d010", "2:d011"}));
    EXPECT_NEAR(drill, d / 2, 1e-3);
    EXPECT_EQ(padsof("stk1"), (V{"-1:stk1", "1:d010"}));
    EXPECT_EQ(padsof("stk2", &drill), (V{"-1:stk2"}));
    EXPECT_NEAR(drill, d / 2, 1e-3);
    EXPECT_EQ(padsof("stk3"), V{"missing"});
    EXPECT_EQ(items(), (V{"via stk0", "via stk0", "via stk1", "via stk2", "via stk2", "via d010l1"}));
    // A padstack per flashed aperture and set layer, the drill sets' layer
    // 0 once.
    EXPECT_EQ(padsof("d010l1"), V{"1:d010l1"});
    EXPECT_EQ(padsof("d011l2"), V{"2:d011l2"});
    EXPECT_EQ(padsof("d010l0"), V{"0:d010l0"});
}

// Many flashed apertures: every aperture gets its pad and its padstack per
// flash layer under its own name, however far the list of given names grows
// while they are written.
TEST_F(LayConv, ManyFlashedAperturesKeepTheirNames)
{
    for (int n : {12, 40, 150}) {
        SCOPED_TRACE(n);
        cv_freeall();
        SetUp();
        gerber(0, 1);
        for (int d = 20; d < 20 + n; d++) {
            aper[d]->shape = CVS_ROUND, aper[d]->sizex = aper[d]->sizey = 1.0 * MM;
            flash(d, 100.0 * d, 500);
        }
        gerber(0, 2);
        for (int d = 20; d < 20 + n; d++)
            flash(d, 100.0 * d, 900);
        drillset();
        hole(1, 0.8 * MM, 2000, 500);
        ASSERT_EQ(writelayout(file.c_str(), "board", CV_CONNECTIVITY), 0) << d_errstat;
        for (int d = 20; d < 20 + n; d++) {
            char stk[16];
            for (int layer : {1, 2}) {
                snprintf(stk, sizeof stk, "d%03dl%x", d, layer);
                EXPECT_EQ(padsof(stk), V{std::to_string(layer) + ":" + stk});
            }
        }
        EXPECT_EQ(padsof("stk0"), (V{"-1:stk0", "1:d020"}));
        EXPECT_EQ(items().size(), static_cast<size_t>(2 * n));
    }
}

// Placement mode: the via padstack with a quarter of the pad as drill, the
// first set's via flashes as vias; a round trace on a power layer and one
// on a signal layer.
TEST_F(LayConv, PlacementViasAndWhatIsLeftOut)
{
    aper[13]->shape = CVS_ROUND, aper[13]->sizex = aper[13]->sizey = 1.2 * MM;
    viadcode = 13;
    gerber(770, 1030);
    flash(13, 100, 100), flash(13, 200, 100);
    line(12, {{0, 0, 0}, {500, 0, 0}});
    gerber(1, 1031);
    flash(13, 300, 300);
    line(12, {{0, 100, 0}, {500, 100, 0}});
    ASSERT_EQ(writelayout(file.c_str(), "board", CV_PLACEMENT), 0) << d_errstat;
    double drill;
    EXPECT_EQ(padsof("via", &drill), V{"-1:via"});
    EXPECT_NEAR(drill, 0.3 * MM, 1e-3);
    EXPECT_EQ(items(), (V{"trace 1", "via via", "via via"}));
}

// Padstacks and pads of another layout in the file are not replaced: the
// conversion names its own after them.
TEST_F(LayConv, ElementsOfAnotherLayoutStay)
{
    ddb_handle h = f_open(file.c_str(), 2);
    ASSERT_GE(h, 0);
    for (int cls : {102, 103}) {
        ASSERT_EQ(f_storestart(h, cls, "via", 1), 0);
        for (int k = 0; k < 6; k++)
            f_storedbl(h, 0);
        f_storeint(h, 0);
        ASSERT_EQ(f_end(h), 0);
    }
    ASSERT_EQ(f_close(h), 0);
    aper[13]->shape = CVS_ROUND, aper[13]->sizex = aper[13]->sizey = 1.2 * MM;
    viadcode = 13;
    gerber(0, 1024);
    flash(13, 100, 100);
    ASSERT_EQ(writelayout(file.c_str(), "board", CV_PLACEMENT), 0) << d_errstat;
    EXPECT_EQ(padsof("via"), V{});
    EXPECT_EQ(padsof("via_1"), V{"-1:via_1"});
    EXPECT_EQ(items(), V{"via via_1"});
}

// A converted board loads into the layout model: two holes with their
// flashes joined by a trace are one piece of copper, a third hole another.
TEST_F(LayConv, ConvertedBoardLoadsWithItsConnectivity)
{
    gerber(0, 0);
    flash(10, 1000, 1000), flash(10, 3000, 1000), flash(10, 6000, 1000);
    for (int k = 0; k < 4; k++)         // the trace in pieces, one drawn twice
        line(12, {{static_cast<float>(1000 + k * 500), 1000, 0},
                  {static_cast<float>(1500 + k * 500), 1000, 0}});
    line(12, {{1000, 1000, 0}, {1500, 1000, 0}});
    drillset();
    for (double x : {1000.0, 3000.0, 6000.0})
        hole(1, 0.8 * MM, x, 1000);
    ASSERT_EQ(writelayout(file.c_str(), "board", CV_CONNECTIVITY), 0) << d_errstat;
    EXPECT_EQ(items(), (V{"trace 0", "via stk0", "via stk0", "via stk0"}));

    f_setclock(1700000000);
    {
        cv_laymodel model;
        EXPECT_EQ(l_loadelem(file.c_str(), 100, "board", nullptr, 0, 0.0, 0.0), 0) << d_errstat;
        // A level per power layer, then the two pieces of copper.
        EXPECT_EQ(levin, LAY_NPOWLAY + 2);
    }
    f_setclock(-1);
}

} // namespace
