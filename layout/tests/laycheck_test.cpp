// The model check: a sound small model passes, and each kind of damage is
// found and named.
#include <gtest/gtest.h>

#include <functional>

#include "layout/laycheck.h"
#include "layout/laykern.h"
#include "layout/layrec.h"
#include "layout/tests/layfix.h"
#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"

namespace {

// Builds a small board, checks it with li_checkmodel, then breaks one rule at a time and expects
// -1 and a fitting li_checkmsg. SetUp leaves live figures, two nets and one deleted trace in the
// history, so both lists get checked. The test's own pad reference is passed in as held, because
// the check compares each count with the owners it can find.
class LayCheck : public NetModel {
protected:
    int pad = -1, part = -1, held[1] = {-1};
    lay_figure_node *placed = nullptr, *trace = nullptr;

    void SetUp() override
    {
        NetModel::SetUp();
        pad = sf_mac(103, "pad");
        sf_content(pad, {sf_square(1, 0, 0)});
        part = sf_mac(101, "dip");
        sf_content(part, {sf_nref("1", pad, 0, 0), sf_nref("2", pad, 10, 0)});
        l_poolref(pad);         // kept by the test
        held[0] = pad;
        nf_tree("A", 1);
        nf_tree("B", 2);
        nf_endtrees();
        lf_place(sf_poly(1, LAY_POLY_OUTLINE, {{0, 0, 0}, {99, 0, 0}, {99, 99, 0}}));
        placed = lf_place(sf_nref("IC1", part, 20, 20));
        trace = lf_place(sf_path(1, 2, {{0, 0, 0}, {5, 0, 0}}, 1));
        // Saving comes before the deletion, so that l_reststate has a state with the trace to go
        // back to.
        l_savestate();
        l_delfiglist(trace);    // kept in the history for undo
    }
};

TEST_F(LayCheck, ASoundModelPassesBeforeAndAfterUndo)
{
    ASSERT_EQ(li_checkmodel(LI_CHK_ALL, held, 1), 0) << li_checkmsg;
    l_reststate();
    ASSERT_EQ(li_checkmodel(LI_CHK_ALL, held, 1), 0) << li_checkmsg;
    l_savestate();
    ASSERT_EQ(li_checkmodel(LI_CHK_ALL, held, 1), 0) << li_checkmsg;
    // Without the caller's count the pad macro has one count too many.
    EXPECT_EQ(li_checkmodel(LI_CHK_ALL, nullptr, 0), -1);
}

TEST_F(LayCheck, EachDamageIsFoundAndNamed)
{
    // The lambdas capture the fixture, not copies of its pointers, so they act on the figures that
    // the latest SetUp placed. IC1's pool entry has one owner, its node, so one extra count reads
    // as 2 against 1.
    const struct {
        const char *what;
        std::function<void()> damage;
        const char *msg;
    } cases[] = {
        {"a count too many", [&] { pooll[placed->poolidx]->refs++; }, "has count 2 but 1 owners"},
        {"a count too few", [&] { pooll[part]->refs--; }, "has count 0 but 1 owners"},
        {"a sub that is not live", [&] { pooll[placed->poolidx]->sub = pooln + 3; },
         "not live"},
        {"a listed node that is deleted", [&] { placed->delage = 3; },
         "figure list and history"},
        {"an age out of range", [&] { trace->insage = 12; }, "ages"},
        {"a level beyond the table", [&] {
             // One level is stored in the node itself, so levels must point at inlevel before the
             // check reads the 7.
             placed->levcnt = 1;
             placed->levels = &placed->inlevel;
             placed->inlevel = 7;
         }, "level 7 outside"},
        {"nets out of order", [&] { std::swap(ctreel[0], ctreel[1]); }, "out of order"},
    };
    // Damage is never repaired, so every case gets a new model, shown sound first. Matching the
    // message proves that the intended rule failed, not another one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_EQ(li_checkmodel(LI_CHK_ALL, held, 1), 0) << li_checkmsg;
        c.damage();
        EXPECT_EQ(li_checkmodel(LI_CHK_ALL, held, 1), -1);
        EXPECT_NE(strstr(li_checkmsg, c.msg), nullptr) << li_checkmsg;
        TearDown();
    }
}

TEST_F(LayCheck, AModelAsReadSkipsTheOrderThatTheFileDecides)
{
    // A load appends in file order: an outline after the other items.
    int o = sf_poly(1, LAY_POLY_OUTLINE, {{0, 0, 0}, {9, 0, 0}, {9, 9, 0}});
    // Appending at figlend puts the outline behind IC1, which only the full check rejects.
    l_creafiglist(figlend, o);
    EXPECT_EQ(li_checkmodel(LI_CHK_ALL, held, 1), -1);
    EXPECT_NE(strstr(li_checkmsg, "kind order"), nullptr) << li_checkmsg;
    EXPECT_EQ(li_checkmodel(LI_CHK_ASREAD, held, 1), 0) << li_checkmsg;
}

} // namespace
