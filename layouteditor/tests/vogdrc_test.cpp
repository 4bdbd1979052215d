// The batch design rule check and the report on a generated board with one
// defect of every kind, each clearance defect at half the clearance: the
// report rows are the check's counters and the generator's defects, and a
// clearance changed through the parameter functions marks the layout
// unsaved and decides the next check's result. On the recorder, whose log
// holds the report's texts.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

#include "base/ddbclass.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "layout/laydrc.h"
#include "layouteditor/vogdrc.h"
#include "layouteditor/vogparam.h"

namespace {

struct VogDrc : VogHeadless {
    char here[4096] = {};
    bg_report rep = {};
    static void openrecord(void *)
    {
        if (gr_initrecord(800, 600, 24) == 0) {
            grs.winxdim = 800;
            grs.winydim = 600;
        }
    }
    void SetUp() override
    {
        VogHeadless::SetUp();
        gr_termraster();
        hg_seams s = {};
        s.openwin = openrecord;
        hg_defseams(&s);
        hg_init();
        ASSERT_TRUE(gr_rasterof(gr_devwindow));
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
        writeboard("a.ddb", 2, 600, 1, 11, &rep);
        ASSERT_EQ(vog::eload(1, "a.ddb", "board"), 0);
        ASSERT_EQ(planclass, DDB_CL_LAYOUT);
    }
    void TearDown() override
    {
        bg_freereport(&rep);
        EXPECT_EQ(chdir(here), 0);
        VogHeadless::TearDown();
    }
    // The three clearances set through their functions, in millimetres.
    static void clearances(double units)
    {
        char mm[40];
        snprintf(mm, sizeof mm, "%.6f", units / 37.795275590551185);
        int (*fns[])() = {etrtrdist, etrcodist, ecocodist};
        for (auto fn : fns) {
            unsavedplan = 0;
            text(mm);
            ASSERT_EQ(fn(), 0);
            EXPECT_EQ(unsavedplan, 1) << "a changed clearance leaves the layout unsaved";
        }
        EXPECT_NEAR(chkttdist, units, 1e-3);
        EXPECT_NEAR(chktcdist, units, 1e-3);
        EXPECT_NEAR(chkccdist, units, 1e-3);
    }
    // "&Batch DRC" confirmed, the report's key given: the report's rows
    // "<label>: <count>" by row label.
    static std::map<std::string, int> check()
    {
        text("j");
        hg_storeiactitem(HG_IACTKEY, 1, 0, 0, nullptr, 0, ' ', 0);
        gr_reclog(1);
        EXPECT_EQ(ecompdrc(), 0);
        std::istringstream log(gr_reclog(0));
        std::map<std::string, int> rows;
        std::string line;
        while (std::getline(log, line)) {
            size_t a = line.find("Anzahl "), c = line.rfind(": ");
            if (line.compare(0, 10, "imagetext ") == 0 && a != std::string::npos &&
                c != std::string::npos && c > a)
                rows[line.substr(a + 7, line.find(' ', a + 7) - a - 7)] = atoi(line.c_str() + c + 2);
        }
        return rows;
    }
};

TEST_F(VogDrc, ReportRowsAreTheCountersAndAClearanceDecidesTheNextCheck)
{
    int clr = 0, shorts = 0, splits = 0, opens = 0;
    for (int i = 0; i < rep.ndefects; i++) {
        int k = rep.defects[i].kind;
        clr += k == BG_CLRTT || k == BG_CLRTP || k == BG_CLRPP || k == BG_CLRTEXT;
        shorts += k == BG_SHORT || k == BG_VIASHORT;
        splits += k == BG_SPLITCROSS;
        opens += k == BG_OPEN;
    }
    ASSERT_GT(clr, 0);
    double c = 8 * rep.unit;        // the generator's clearance
    clearances(c);
    std::map<std::string, int> rows = check();
    ASSERT_EQ(rows.size(), 7u) << "seven counter rows";
    EXPECT_EQ(rows["Netze"], ctreen);
    EXPECT_EQ(rows["offene"], lr_getunrcnt());
    EXPECT_EQ(rows["Kurzschluesse"], lr_getshortcnt());
    EXPECT_EQ(rows["Abstandsfehler"], lr_getdviolcnt());
    EXPECT_EQ(rows["Versorgungsfehler"], lr_getpowlayerrcnt());
    EXPECT_EQ(rows["fehlender"], lr_getunplccnt());
    EXPECT_EQ(rows["Bauteiltypfehler"], lr_getwrongmaccnt());
    // The generator's defects: each clearance defect one violation, each
    // crossing split plane two power errors, the shorts (neighbours may
    // share a level) and the open net.
    EXPECT_EQ(rows["Abstandsfehler"], clr);
    EXPECT_EQ(rows["Versorgungsfehler"], 2 * splits);
    EXPECT_GE(rows["Kurzschluesse"], 1);
    EXPECT_LE(rows["Kurzschluesse"], shorts);
    EXPECT_GE(rows["offene"], opens);
    EXPECT_EQ(rows["fehlender"], 0);
    EXPECT_EQ(rows["Bauteiltypfehler"], 0);
    // Below the defects' distance (half the clearance) no clearance error
    // is left; just above it every one is back. The other counters stay.
    int shortcnt = lr_getshortcnt(), powcnt = lr_getpowlayerrcnt();
    clearances(0.45 * c);
    rows = check();
    EXPECT_EQ(rows["Abstandsfehler"], 0);
    EXPECT_EQ(rows["Kurzschluesse"], shortcnt);
    EXPECT_EQ(rows["Versorgungsfehler"], powcnt);
    clearances(0.55 * c);
    rows = check();
    EXPECT_EQ(rows["Abstandsfehler"], clr);
}

} // namespace
