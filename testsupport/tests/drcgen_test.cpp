// Design rule check on generated boards with their connectivity levels: the
// defects the generator places give exactly their marks and counters and a
// clean board none; the marks agree with Boost.Geometry on 20 boards; after
// random edits, undos and redos the incremental check leaves the marks of a
// full check.
#include "layout/tests/drcgeo.h"
#include "testsupport/tests/bgfix.h"

#include <map>
#include <random>

#include "layout/laycheck.h"
#include "layout/laydrc.h"
#include "layout/laylevel.h"
#include "layout/layrec.h"
#include "layout/tests/scanfix.h"

namespace {

const double TOL = 0.02;        // chords, floats and the geometry's 0.01

// Adds the state of the design rule check to the board fixture. Its marks live in the model's
// pool, so it is set up after the model and cleared before the model is emptied.
class DrcGen : public BoardGen {
protected:
    void SetUp() override
    {
        BoardGen::SetUp();
        lr_initdrc();
    }
    void TearDown() override
    {
        lr_initdrc();
        BoardGen::TearDown();
    }
    // The base function is not virtual; this one hides it, so a plain reset() in these tests
    // clears both.
    void reset()
    {
        lr_initdrc();
        BoardGen::reset();
    }
};

// Builds the board; the generator leaves it with its levels.
void buildboard(const bg_params &p, bg_report *r)
{
    ASSERT_EQ(bg_build(&p, r), 0) << bg_errstat;
    // The counters for shorts and opens, and the joining and splitting in the edit test, depend on
    // these levels.
    ASSERT_GT(levin, 0);
}

// The first point of a trace, or the place of a via.
void endpoint(lay_figure_node *n, double *x, double *y)
{
    if (pooll[n->poolidx]->type == LAY_PT_PATH) {
        const lay_path_rec *t = static_cast<const lay_path_rec *>(pooll[n->poolidx]->data);
        *x = t->points[0].x;
        *y = t->points[0].y;
    } else {
        const lay_unnamed_ref *u = static_cast<const lay_unnamed_ref *>(pooll[n->poolidx]->data);
        *x = u->x;
        *y = u->y;
    }
}

}  // namespace

TEST_F(DrcGen, DefectsGiveTheirMarksAndCounters)
{
    const struct {
        const char *name;
        int kind;                   // -1 a clean board
        int marks, shorts, open, powerr;    // -1 not looked at
    } rows[] = {
        {"clean", -1, 0, 0, 0, 0},
        {"trace to trace", BG_CLRTT, 1, 0, 0, 0},
        {"trace to pad", BG_CLRTP, 1, 0, 0, 0},
        {"pad to polygon", BG_CLRPP, 1, 0, 0, 0},
        {"text to copper", BG_CLRTEXT, 1, 0, 0, 0},
        {"short by a trace", BG_SHORT, 0, 1, 0, 0},
        {"short through a via", BG_VIASHORT, 0, 1, 0, 0},
        {"open net", BG_OPEN, 0, 0, 1, 0},
        {"split plane crossing", BG_SPLITCROSS, 0, -1, -1, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        bg_params p;
        bg_defaults(&p);
        p.nodes = 600;
        // Size and seed are the same in all rows, so the rows differ only in the requested defect.
        p.seed = 3;
        if (row.kind >= 0)
            p.ndef[row.kind] = 1;
        bg_report r;
        buildboard(p, &r);
        ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
        EXPECT_EQ(lr_getdviolcnt(), row.marks);
        // The split plane row has -1 here and for the opens, which leaves both counters unchecked.
        if (row.shorts >= 0) {
            EXPECT_EQ(lr_getshortcnt(), row.shorts);
        }
        if (row.open >= 0) {
            EXPECT_EQ(lr_getunrcnt(), row.open);
        }
        EXPECT_EQ(lr_getpowlayerrcnt(), row.powerr);
        EXPECT_EQ(lr_getunplccnt(), 0);
        EXPECT_EQ(lr_getwrongmaccnt(), 0);
        // every mark covers the place of its defect
        for (int m = lr_chkerrlist; m != -1; m = pooll[m]->next) {
            const lay_drc_mark *mk = static_cast<const lay_drc_mark *>(pooll[m]->data);
            ASSERT_EQ(r.ndefects, 1);
            const bg_defect &d = r.defects[0];
            EXPECT_TRUE(mk->lx <= d.x && d.x <= mk->ux && mk->ly <= d.y && d.y <= mk->uy)
                << "mark " << mk->lx << "," << mk->ly << " - " << mk->ux << "," << mk->uy
                << " defect at " << d.x << "," << d.y;
        }
        bg_freereport(&r);
    }
}

TEST_F(DrcGen, MarksAgreeWithBoostGeometry)
{
    int must = 0;
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE(seed);
        reset();
        bg_params p;
        bg_defaults(&p);
        p.seed = seed;
        // The boards vary with the seed: seed 1 gives 320 nodes, 3 signal layers, clearance 7 and
        // one defect of each listed kind; seed 20 gives 700 nodes, 4 layers, clearance 6 and no
        // defects.
        p.nodes = 300 + 20 * seed;
        p.siglayers = 2 + seed % 3;
        p.clearance = 6 + seed % 5;
        for (int k : {BG_CLRTT, BG_CLRTP, BG_CLRPP, BG_CLRTEXT})
            p.ndef[k] = seed % 2;
        buildboard(p, nullptr);
        ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
        dg::verdict v = dg::judge(TOL);
        EXPECT_TRUE(v.missing.empty()) << v.missing.size() << " pairs not marked";
        EXPECT_TRUE(v.unfounded.empty()) << v.unfounded.size() << " marks without cause";
        must += v.must;
    }
    // Guards against an empty agreement, in which hardly any pair needed a mark in the first
    // place.
    EXPECT_GT(must, 10);
}

TEST_F(DrcGen, IncrementalEqualsFullAfterRandomEdits)
{
    bg_params p;
    bg_defaults(&p);
    p.nodes = 400;
    p.seed = 11;
    p.ndef[BG_CLRTT] = 1;
    buildboard(p, nullptr);
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    // A fixed seed repeats the same edits in every run, so a failing step number can be
    // reproduced.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> off(-120, 120);
    // Picks a random part, or a random via or trace, and gives null when there is none.
    auto pick = [&](bool parts) {
        std::vector<lay_figure_node *> v;
        for (lay_figure_node *n = figlist; n; n = n->next) {
            int t = pooll[n->poolidx]->type;
            if (parts ? t == LAY_PT_NREF : (t == LAY_PT_PATH || t == LAY_PT_UNREF))
                v.push_back(n);
        }
        return v.empty() ? nullptr : v[rng() % v.size()];
    };
    for (int step = 0; step < 150; step++) {
        SCOPED_TRACE(step);
        // 0 undoes, 1 redoes, 2 moves a part, 3 deletes a via or trace, and 4 and 5 both add a
        // trace, which makes adding twice as likely as any other edit.
        int op = rng() % 6;
        if (op == 0) {
            l_reststate();
        } else if (op == 1) {
            l_redostate();
        } else {
            // Saved before the edit, so that a later undo has this state to return to.
            l_savestate();
            lay_figure_node *n = pick(op == 2);
            if (op == 2 && n) {
                // move a part
                lay_named_ref *r = static_cast<lay_named_ref *>(pooll[n->poolidx]->data);
                float dx = off(rng), dy = off(rng);
                int idx = li_newnref(-1, r->name, r->x + dx, r->y + dy, r->angle, r->layer,
                                     r->mirror);
                // The moved part shares sub with the old record, so its reference is taken before
                // the old node is deleted.
                pooll[idx]->sub = pooll[n->poolidx]->sub;
                l_poolref(pooll[idx]->sub);
                l_delfiglist(n);
                // The place in the list is looked up after the deletion, so it cannot be the node
                // just removed.
                l_creafiglist(l_flinsptr(idx), idx);
            } else if (op == 3 && n) {
                l_delfiglist(n);
            } else if (n) {
                // a trace from a trace end or via to one nearby, often of
                // another net: levels join, and split again on undo
                double x, y, x2, y2;
                endpoint(n, &x, &y);
                // Cannot be null, because n came from the same kind of pick and is still in the
                // list. It can be n itself, which gives a trace of no length.
                lay_figure_node *m = pick(false);
                endpoint(m, &x2, &y2);
                // Too far on either axis, the end is replaced by a point at most 120 away on each:
                // a distance of 450 in x becomes one between -120 and 120.
                if (fabs(x2 - x) > 300 || fabs(y2 - y) > 300) {
                    x2 = x + off(rng);
                    y2 = y + off(rng);
                }
                int idx = sf_path(rng() % 2, 10, {{static_cast<float>(x), static_cast<float>(y), 0},
                                                 {static_cast<float>(x2), static_cast<float>(y2), 0}});
                l_creafiglist(l_flinsptr(idx), idx);
            }
        }
        ASSERT_GE(l_setupflist(), 0);
        // Runs after every step, undo and redo included, so an error is caught at the edit that
        // caused it.
        ASSERT_EQ(lr_updatedrc(nullptr), 0);
        ASSERT_EQ(li_checkmodel(LI_CHK_ALL, nullptr, 0), 0) << li_checkmsg;
        // Boxes and count are taken now, because fullagrees replaces the incremental results with
        // those of a full check; the last line then compares the two counts.
        dg::boxmap inc = dg::boxes();
        int cnt = lr_getdviolcnt();
        ASSERT_TRUE(dg::fullagrees(inc));
        EXPECT_EQ(cnt, lr_getdviolcnt());
    }
}
