// Netlist tables: lookups, pin binding, netlist changes and the release of
// what the netlist owns.
#include "layout/tests/netfix.h"

#include <string.h>

#include "layout/layattr.h"

using NetTables = NetModel;

TEST_F(NetTables, LookupsByNameNumberAndHint)
{
    // The net numbers 7, 2 and 0 run against the order of the names, so a number mistaken for an
    // index would show.
    nf_tree("gnd", 7);
    nf_tree("sig1", 2);
    nf_tree("vcc", 0);
    nf_endtrees();
    EXPECT_EQ(l_findcontree("gnd"), 0);
    EXPECT_EQ(l_findcontree("vcc"), 2);
    // The beginning of a name, here of sig1, is not a match.
    EXPECT_EQ(l_findcontree("sig"), -1);
    EXPECT_EQ(l_gettreeidx(7), 0);
    EXPECT_EQ(l_gettreeidx(2), 1);
    EXPECT_EQ(l_gettreeidx(0), 2);
    EXPECT_EQ(l_gettreeidx(3), -1);
    EXPECT_EQ(l_gettreeidx(-1), -1);

    const char *names[] = {"c1", "c2", "ic1", "ic2", "r1", "r2", "r3"};
    for (const char *n : names)
        nf_part(n, "m", {});
    li_endparts();
    // c1 has index 0 and r3 has 6. A miss leaves in inscpartidx the place where the name would
    // have to go: "d" sorts between c2 at 1 and ic1 at 2, which gives 2, and "z" gives 7, one past
    // the end. For hits the -1 in ins is not checked.
    const struct {
        const char *name;
        int hint;
        int want;
        int ins;                // inscpartidx after a miss
    } cases[] = {
        {"c1", -1, 0, -1},
        {"r3", -1, 6, -1},
        {"ic2", 1, 3, -1},      // two after the hint
        {"r1", 1, 4, -1},       // three after the hint
        {"r2", 1, 5, -1},       // beyond the three: binary search
        {"c2", 4, 1, -1},       // before the hint
        {"r3", 6, 6, -1},       // hint at the end
        {"a", -1, -1, 0},
        {"d", 1, -1, 2},
        {"z", 5, -1, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(l_findnextpart(c.name, c.hint), c.want);
        if (c.want < 0) {
            EXPECT_EQ(inscpartidx, c.ins);
        }
    }
}

TEST_F(NetTables, AlternativeNamesAreKeptOnce)
{
    // The result is the index of the name. A repeated name returns its old index, so three calls
    // leave two entries.
    EXPECT_EQ(addaltphname("so14"), 0);
    EXPECT_EQ(addaltphname("dil14"), 1);
    EXPECT_EQ(addaltphname("so14"), 0);
    EXPECT_EQ(caltphn, 2);
    EXPECT_STREQ(caltphl[1], "dil14");
}

TEST_F(NetTables, PinsBindToTheReferencesOfTheirNames)
{
    lay_con_part *p = nf_part("ic1", "dil8", {{"1", 0}, {"3", 1}, {"8", -1}});
    int mac = p->macro;
    // The macro has five pin references and the netlist names three of them, so binding has to
    // pass over 2 and 4. The drill behind them is content that is no pin.
    nf_content(mac, {"1", "2", "3", "4", "8"}, {lf_drill()});
    ASSERT_EQ(l_setconpinpool(0), 0);
    const char *want[] = {"1", "3", "8"};
    for (int i = 0; i < 3; i++) {
        int r = p->pins[i]->pinref;
        ASSERT_GE(r, 0);
        EXPECT_STREQ(static_cast<lay_named_ref *>(pooll[r]->data)->name, want[i]);
        EXPECT_EQ(pooll[r]->refs, 2);       // its predecessor and the pin
    }
    // Binding again moves each pin's count instead of adding one.
    ASSERT_EQ(l_setconpinpool(0), 0);
    EXPECT_EQ(pooll[p->pins[0]->pinref]->refs, 2);
    // References without a netlist pin stay unbound.
    int two = pooll[p->pins[0]->pinref]->next;
    EXPECT_EQ(pooll[two]->refs, 1);
}

TEST_F(NetTables, PinBindingReportsWhatDoesNotFit)
{
    // A netlist pin without a reference: the others are bound all the same.
    lay_con_part *a = nf_part("a", "m1", {{"1", 0}, {"5", 0}, {"7", 0}});
    nf_content(a->macro, {"1", "6", "7"});
    // Macro not loaded: no content.
    nf_part("b", "m2", {{"1", 0}});
    // Content that does not begin with the pin references.
    lay_con_part *c = nf_part("c", "m3", {{"1", 0}});
    // A reference named 1 does exist behind the polygon, but binding does not search past other
    // content to reach it.
    nf_content(c->macro, {}, {lf_poly(1), lf_nref("1")});
    // A pin name after the last reference: the chain ends.
    lay_con_part *d = nf_part("d", "m4", {{"1", 0}, {"9", 0}});
    nf_content(d->macro, {"1", "2"});
    // A part without pins needs no macro content.
    nf_part("e", "m5", {});
    li_endparts();

    // -1 means that at least one pin was left over, not that nothing was bound: pins 1 and 7 of
    // this part have their references.
    EXPECT_EQ(l_setconpinpool(0), -1);
    EXPECT_GE(a->pins[0]->pinref, 0);
    EXPECT_EQ(a->pins[1]->pinref, -1);
    EXPECT_GE(a->pins[2]->pinref, 0);
    EXPECT_EQ(l_setconpinpool(1), -1);
    EXPECT_EQ(l_setconpinpool(2), -1);
    EXPECT_EQ(c->pins[0]->pinref, -1);
    EXPECT_EQ(l_setconpinpool(3), -1);
    EXPECT_EQ(l_setconpinpool(4), 0);
    // The parts a to e have the indices 0 to 4, so 5 names no part.
    EXPECT_EQ(l_setconpinpool(5), -1);
}

// What a pin swap moves, as text, for comparing netlists.
static std::string netstate()
{
    // swap and pinref belong to the pin and do not move with the net. They are in the text so that
    // a swap that disturbs them is noticed too.
    std::string s;
    for (int i = 0; i < cpartn; i++)
        for (int j = 0; j < cpartl[i]->pinn; j++) {
            lay_con_pin *p = cpartl[i]->pins[j];
            // The result of the lookup is ignored, so v starts as an empty string for pins without
            // the attribute x.
            const char *v = "";
            l_findattr(p->attr, "x", &v);
            s += std::string(cpartl[i]->name) + "." + p->name + ":" + std::to_string(p->netnum)
                 + "," + std::to_string(p->ident[0]) + "," + std::to_string(p->ident[1]) + ","
                 + std::to_string(p->width) + "," + v + "," + std::to_string(p->swap[0]) + ","
                 + std::to_string(p->pinref) + ";";
        }
    return s;
}

TEST_F(NetTables, PinSwapMovesTheNetAndTwiceIsTheIdentity)
{
    nf_tree("a", 0);
    nf_tree("b", 1);
    nf_tree("c", 2);
    nf_endtrees();
    lay_con_part *p = nf_part("ic1", "m", {{"1", 0}, {"2", 1}, {"3", -1}});
    // Each pin gets something the other lacks: pin 0 the ident and width, pin 1 the attribute. A
    // swap that moves only one way would show.
    p->pins[0]->ident[0] = 4;
    p->pins[0]->width = 12.0f;
    p->pins[0]->swap[0] = 3;
    p->pins[1]->swap[0] = 5;
    ASSERT_EQ(li_addpinattr(p->pins[1], "x", "y"), 0);
    nf_content(p->macro, {"1", "2", "3"});
    ASSERT_EQ(l_setconpinpool(0), 0);
    li_endparts();
    // One level each for the nets 0, 1 and 2, plus the values -1 and -2. Swapping nets 0 and 1
    // turns their two entries and the -1 into -3, while 2 and -2 stay as they are.
    int lv[] = {0, 1, 2, -1, -2};
    levil = static_cast<int *>(m_malloc(sizeof lv));
    memcpy(levil, lv, sizeof lv);
    levin = maxlevi = 5;
    // Cleared here so that the sum further down counts only the marks made by the change, one for
    // each of the two nets involved.
    for (int i = 0; i < ctreen; i++)
        ctreel[i]->aldirty = 0;

    std::string before = netstate();
    // Both part indices are 0, so the swap is within one part; the next two arguments are the pin
    // indices.
    int chg = nf_change(0, 0, 0, 1, LAY_CHG_SWAP);
    ASSERT_EQ(conlchange(chg), 0);
    EXPECT_EQ(p->pins[0]->netnum, 1);
    EXPECT_EQ(p->pins[1]->netnum, 0);
    EXPECT_EQ(p->pins[1]->ident[0], 4);
    EXPECT_EQ(p->pins[1]->width, 12.0f);
    EXPECT_EQ(p->pins[0]->swap[0], 3);      // swap values stay with the pins
    const char *v;
    EXPECT_EQ(l_findattr(p->pins[0]->attr, "x", &v), 0);
    EXPECT_EQ(ctreel[0]->aldirty + ctreel[1]->aldirty + ctreel[2]->aldirty, 2);
    EXPECT_EQ(ctreel[2]->aldirty, 0);
    EXPECT_EQ(std::vector<int>(levil, levil + 5), (std::vector<int>{-3, -3, 2, -3, -2}));
    // Applying the same change again is the undo, which is why the whole netlist text can be
    // compared with the one from before.
    ASSERT_EQ(conlchange(chg), 0);
    EXPECT_EQ(netstate(), before);

    // A pin without a net swaps like any other; pins that do not exist
    // change nothing.
    int chg2 = nf_change(0, 0, 2, 0, LAY_CHG_SWAP);
    ASSERT_EQ(conlchange(chg2), 0);
    EXPECT_EQ(p->pins[0]->netnum, -1);
    ASSERT_EQ(conlchange(chg2), 0);
    EXPECT_EQ(netstate(), before);
    // Part 1 here and pin 3 below are each one past the end. The result is still 0, so only the
    // netlist text can tell that nothing was touched.
    EXPECT_EQ(conlchange(nf_change(0, 1, 0, 0, LAY_CHG_SWAP)), 0);
    EXPECT_EQ(conlchange(nf_change(0, 0, 0, 3, LAY_CHG_SWAP)), 0);
    EXPECT_EQ(netstate(), before);
}

// A named reference carrying a name, as the layout editor keeps them for
// renames.
static int nameref(const char *name)
{
    return lf_nref(name);
}

TEST_F(NetTables, RenameMovesThePartAndTheIndicesOfEveryChange)
{
    const char *names[] = {"c1", "ic1", "r1", "r2"};
    for (const char *n : names)
        nf_part(n, "m", {});
    li_endparts();
    int r1mac = cpartl[2]->macro;
    int swap_r1 = nf_change(2, 3, 0, 0, LAY_CHG_SWAP);  // r1, r2
    int swap_c1 = nf_change(0, 1, 0, 0, LAY_CHG_SWAP);  // c1, ic1
    int ren = nf_change(2, -1, nameref("r1"), nameref("a1"), LAY_CHG_RENAME);

    // r1 at 2 becomes a1 at 0, c1 and ic1 move up by one and r2 stays at 3. Changes refer to parts
    // by index, so each must follow: the swap of 2 and 3 becomes 0 and 3, and that of 0 and 1
    // becomes 1 and 2.
    ASSERT_EQ(conlchange(ren), 0);
    EXPECT_EQ(nf_partnames(), (std::vector<std::string>{"a1", "c1", "ic1", "r2"}));
    EXPECT_EQ(cpartl[0]->macro, r1mac);
    // The index moves from parta to partb. Whichever of the two is set gives the direction of the
    // next application.
    EXPECT_EQ(nf_chg(ren)->parta, -1);
    EXPECT_EQ(nf_chg(ren)->partb, 0);
    EXPECT_EQ(nf_chg(swap_r1)->parta, 0);
    EXPECT_EQ(nf_chg(swap_r1)->partb, 3);
    EXPECT_EQ(nf_chg(swap_c1)->parta, 1);
    EXPECT_EQ(nf_chg(swap_c1)->partb, 2);

    // The second application is the undo.
    ASSERT_EQ(conlchange(ren), 0);
    EXPECT_EQ(nf_partnames(), (std::vector<std::string>{"c1", "ic1", "r1", "r2"}));
    EXPECT_EQ(nf_chg(ren)->parta, 2);
    EXPECT_EQ(nf_chg(ren)->partb, -1);
    EXPECT_EQ(nf_chg(swap_r1)->parta, 2);
    EXPECT_EQ(nf_chg(swap_c1)->parta, 0);
    EXPECT_EQ(nf_chg(swap_c1)->partb, 1);

    // Renaming to the part's own name keeps it in place.
    int same = nf_change(1, -1, nameref("ic1"), nameref("ic1"), LAY_CHG_RENAME);
    ASSERT_EQ(conlchange(same), 0);
    EXPECT_EQ(nf_partnames(), (std::vector<std::string>{"c1", "ic1", "r1", "r2"}));
    EXPECT_EQ(nf_chg(same)->partb, 1);
}

TEST_F(NetTables, RenameThatCannotBeMadeLosesNothing)
{
    const char *names[] = {"c1", "ic1", "r1"};
    for (const char *n : names)
        nf_part(n, "m", {{"1", 0}});
    li_endparts();
    // A change that has nothing to do with the rename; its indices must survive each refusal.
    int other = nf_change(2, 0, 0, 0, LAY_CHG_SWAP);
    int unnamed = lf_ref(LAY_PT_UNREF, "", -1, -1);
    // Applied backwards, partb names the part and itema the new name: part 0, which is c1, would
    // become r1, a name that part 2 already has.
    const struct {
        const char *what;
        int parta, partb, itema, itemb;
    } cases[] = {
        {"name of another part", 2, -1, nameref("r1"), nameref("c1")},
        {"same, applied backwards", -1, 0, nameref("r1"), nameref("c1")},
        {"reference without a name", 0, -1, nameref("c1"), unnamed},
        {"no part", -1, -1, nameref("c1"), nameref("x")},
        {"part out of range", 3, -1, nameref("c1"), nameref("x")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int ren = nf_change(c.parta, c.partb, c.itema, c.itemb, LAY_CHG_RENAME);
        // The refusal has to come before anything is moved, so names, the indices of the rename
        // itself and those of the other change are all compared.
        EXPECT_EQ(conlchange(ren), -1);
        EXPECT_EQ(nf_partnames(), (std::vector<std::string>{"c1", "ic1", "r1"}));
        EXPECT_EQ(nf_chg(ren)->parta, c.parta);
        EXPECT_EQ(nf_chg(ren)->partb, c.partb);
        EXPECT_EQ(nf_chg(other)->parta, 2);
        EXPECT_EQ(nf_chg(other)->partb, 0);
    }
}

TEST_F(NetTables, MacroChangeSwapsTheMacroAndRebindsThePins)
{
    lay_con_part *p = nf_part("ic1", "dil8", {{"1", 0}, {"2", 1}});
    li_endparts();
    int dil = p->macro;
    // No part uses this macro yet, so its count starts at 0 and any reference seen later comes
    // from the change.
    int so = getmacidx(LAY_PARTCLASS, "so8");
    nf_content(dil, {"1", "2"});
    nf_content(so, {"1", "2"});
    ASSERT_EQ(l_setconpinpool(0), 0);
    int dilpin = p->pins[0]->pinref;
    // As the layout editor records it: the entry holds the old macro.
    int chg = nf_change(0, -1, dil, so, LAY_CHG_MACRO);
    // nf_change leaves sub at -1, so the held macro is entered and counted by hand. Its count of 2
    // is then one for the part and one for the change.
    pooll[chg]->sub = dil;
    l_poolref(dil);
    EXPECT_EQ(pooll[dil]->refs, 2);
    EXPECT_EQ(pooll[so]->refs, 0);

    ASSERT_EQ(conlchange(chg), 0);
    EXPECT_EQ(p->macro, so);
    EXPECT_EQ(pooll[so]->refs, 1);
    EXPECT_EQ(pooll[dil]->refs, 1);         // held by the change for the undo
    EXPECT_EQ(pooll[chg]->sub, dil);
    // The pins must follow the macro: pin 1 is bound to the first content entry of the new one,
    // and its old reference falls back to the count of its predecessor.
    EXPECT_EQ(p->pins[0]->pinref, pooll[so]->next);
    EXPECT_EQ(pooll[dilpin]->refs, 1);
    EXPECT_EQ(nf_chg(chg)->parta, -1);
    EXPECT_EQ(nf_chg(chg)->partb, 0);

    // The roles are exchanged: the part holds the old macro again and the change keeps the new
    // one, so each has a count of 1 and a further application remains possible.
    ASSERT_EQ(conlchange(chg), 0);
    EXPECT_EQ(p->macro, dil);
    EXPECT_EQ(pooll[dil]->refs, 1);
    EXPECT_EQ(pooll[so]->refs, 1);
    EXPECT_EQ(pooll[chg]->sub, so);
    EXPECT_EQ(p->pins[0]->pinref, dilpin);
    EXPECT_EQ(nf_chg(chg)->parta, 0);

    // No new macro, or no part: nothing happens.
    int none = nf_change(0, -1, dil, -1, LAY_CHG_MACRO);
    // A drill is a pool entry but not a macro, so it is refused like the index -1.
    int drill = nf_change(0, -1, dil, lf_drill(), LAY_CHG_MACRO);
    int nopart = nf_change(-1, -1, dil, so, LAY_CHG_MACRO);
    for (int c : {none, drill, nopart}) {
        EXPECT_EQ(conlchange(c), 0);
        EXPECT_EQ(p->macro, dil);
        EXPECT_EQ(pooll[c]->sub, -1);
    }
}

TEST_F(NetTables, DelconReleasesEverythingTheNetlistOwns)
{
    // Taken before anything is built, so that each pool entry made below has to be gone again at
    // the end.
    int base = lf_liveentries();
    lay_con_tree *t = nf_tree("gnd", 0);
    ASSERT_EQ(li_addtreeattr(t, "strom", "2a"), 0);
    nf_endtrees();
    lay_con_part *p = nf_part("ic1", "dil8", {{"1", 0}, {"2", -1}});
    ASSERT_EQ(li_addpartattr(p, "wert", "lm358"), 0);
    ASSERT_EQ(li_addpinattr(p->pins[1], "wert", "x"), 0);
    nf_content(p->macro, {"1", "2"});
    ASSERT_EQ(l_setconpinpool(0), 0);
    li_endparts();
    const char *v;
    EXPECT_EQ(l_findtreeattr(0, "strom", &v), 0);
    EXPECT_STREQ(v, "2a");
    EXPECT_EQ(l_findpartattr(0, "wert", &v), 0);
    EXPECT_STREQ(v, "lm358");
    // There is only one part, so index 1 is out of range, as is net -1 below; both lookups give
    // -1.
    EXPECT_EQ(l_findpartattr(1, "wert", &v), -1);
    EXPECT_EQ(l_findtreeattr(-1, "strom", &v), -1);
    // The tables of the power layers hang on neither a tree nor a part. delcon has to reset them
    // on its own, to -1 and 0.
    powsppidx[3] = lf_drill();
    li_powconchg[3] = 1;
    EXPECT_EQ(l_hascon(), 1);

    delcon();
    // The count is compared only after the purge, so an entry that is still referenced would
    // remain and raise it above base.
    l_purgepool();
    EXPECT_EQ(lf_liveentries(), base);
    EXPECT_EQ(ctreen + cpartn + caltphn + levin, 0);
    EXPECT_EQ(powsppidx[3], -1);
    EXPECT_EQ(li_powconchg[3], 0);
    EXPECT_EQ(l_hascon(), 0);
}
