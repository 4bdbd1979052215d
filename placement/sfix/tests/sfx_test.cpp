// sitefix under its own X server, started as the loader starts it with a
// design file whose netlist parts are unplaced: "&Voll-Autoplace" and
// "&Speichern" chosen with real clicks in the menu column; the saved layout
// is loaded back and every part is found placed, the fixed one where it was.
#include "placement/sfix/tests/sfxfix.h"

using namespace sitefix;
using namespace sfx;

namespace {

TEST_F(SfX, FullPlacementFromTheMenuStoresThePlacedBoard)
{
    ASSERT_FALSE(fixedname.empty());
    XProgRun &r = sp->run;
    int before = -1;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] { before = unplacedparts(); });
    sp->choose(4, 0);                  // Autoplacement / "&Voll-Autoplace"
    r.step([] {
        return menufctactive == 0 && (strcmp(dialtext, "Es wurden keine Fehler festgestellt.") == 0 ||
                                      strstr(dialtext, "konnten nicht plaziert") != nullptr);
    });
    r.once([&] { EXPECT_FALSE(sp->x.screenshot(grs.topwinid, "placed").empty()); });
    sp->choose(8, 4);                  // Diverse / "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    sp->choose(8, 0);                  // "Programm&ende"
    EXPECT_EQ(sp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_GT(before, 0);

    sfcleanup();
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    mc_initmincon();
    ASSERT_GE(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    ASSERT_GE(l_setupflist(), 0);
    EXPECT_EQ(unplacedparts(), 0);
    lay_figure_node *at;
    ASSERT_TRUE(l_nrefsearch(fixedname.c_str(), &at));
    auto *fr = static_cast<lay_named_ref *>(pooll[at->poolidx]->data);
    EXPECT_EQ(fr->x, fixedx);
    EXPECT_EQ(fr->y, fixedy);
    EXPECT_TRUE(at->flags & LAY_FL_FIXED);
}

TEST_F(SfX, WrongStartIsRefused)
{
    std::vector<std::string> a = {"sitefix", "*runvx*", sp->pd.path()};
    std::vector<char *> v;
    for (auto &s : a)
        v.push_back(s.data());
    v.push_back(nullptr);
    EXPECT_EXIT(sfmain(3, v.data()), ::testing::ExitedWithCode(255), "");
}

} // namespace

namespace {

TEST_F(SfX, OutOfMemoryStateTakesSaveAndEnd)
{
    XProgRun &r = sp->run;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([] {
        vi_outmemflag = 1;
        unsavedplan = 1;
    });
    // Pull-down 8 stays shown.
    r.step([] { return menufctactive == 0 && menusubmcode == 8; });
    r.menurow(PULLROW + 4);            // "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    r.once([] { unsavedplan = 1; });
    r.menurow(PULLROW + 0);            // "Programm&ende": asks while unsaved
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    EXPECT_EQ(sp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    vi_outmemflag = 0;
    unsavedplan = 0;
}

} // namespace
