// The schematic editor's element files on a real X server in side-menu
// mode, with names typed for real into the dialog line and the class
// popups clicked in the menu column: a start-up program loads a generated
// plan; saving it under another name writes its parameter set under the
// new name only; a symbol that the plan places is not deleted, and the
// message names the plan; the listing of a class without elements ends at
// once and waits for the space key; the idle hook's autosave writes the
// ".bak" file.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>

#include "base/fileacc.h"
#include "schematic/tests/xskxfix.h"
#include "schematic/xsk/xskview.h"
#include "testsupport/plangen/plangen.h"

namespace {

// Whether element (class, name) is in file.
bool stored(const char *file, int cls, const char *name)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return false;
    bool found = f_search(h, cls, name) == 0;
    if (found)
        f_end(h);
    f_close(h);
    return found;
}

struct XskFilesX : XskDirTest<> {
    void SetUp() override
    {
        enterplan("a.ddb", [](pg_params *p) {
            p->symbols = 4;
            p->tags = 0;
        });
    }

    void mainmenu()
    {
        r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    }
    // Line `line` of pull-down n, chosen in the menu column.
    void choose(int n, int line)
    {
        mainmenu();
        r.menurow(XSKX_MAINROW + n);
        r.step([n] { return menusubmcode == n; });
        r.menurow(XSKX_PULLROW + line);
    }
    // A popup line once popup `menu` is shown.
    void popup(int menu, int line)
    {
        r.step([menu] { return menusubmcode == menu; });
        r.pause(3);
        r.menurow(XSKX_PULLROW + line);
    }
    // The answer typed once the dialog line shows the prompt.
    void answer(const char *prompt, const char *text)
    {
        std::string p = prompt;
        r.step([p] { return p == dialtext; });
        r.once([this] { xp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
        r.pause(3);
        r.type(text);
    }
};

TEST_F(XskFilesX, SaveUnderANameDeleteAndListingWithTypedNames)
{
    xp.pd.compile("xsk_st", R"(// Start-up: the plan of the project file.
main()
{
    int fh;
    fh = fopen("start.txt", 1);
    fprintf(fh, "%d\n", kvb_loadelem("a.ddb", "plan", 800));
    fclose(fh);
}
)");
    const char *file = "Dateiname ? ", *elem = "Elementname ? ";
    mainmenu();
    r.once([] {
        EXPECT_EQ(schematic::planclass, 800);
        EXPECT_STREQ(schematic::planname, "plan");
    });
    // "&Ablegen auf Namen": file b, element copy.
    choose(2, 2);
    answer(file, "b");
    answer(elem, "copy");
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    // "Element l&oeschen": symbol gate of file a, placed by the plan.
    choose(2, 5);
    popup(119, 2);
    answer(file, "a");
    answer(elem, "gate");
    r.step([] { return strcmp(dialtext, "Element wird von 'plan' referenziert!") == 0; });
    // "&Dateiinhalt" of the physical netlists of file a: there are none.
    choose(2, 7);
    popup(119, 5);
    answer(file, "a");
    r.step([] { return strcmp(dialtext, "Weiter mit <Leertaste>.") == 0; });
    r.pause(5);
    r.once([this] {
        EXPECT_TRUE(hg_wtextflag) << "the listing in the work area";
        EXPECT_FALSE(xp.x.screenshot(grs.topwinid, "xsk_emptylisting").empty());
    });
    r.key("space");
    r.step([] { return menufctentnum == -1 && !hg_wtextflag; });
    // The idle hook keeps the autosave clock: once the interval has passed,
    // the plan goes into "a.bak" under its own name.
    r.once([] {
        xsk::autosaveivl = 1;
        xsk::xsk_setclock(5000);
        xsk::startasaveclock();
        xsk::xsk_setclock(5059);
    });
    r.pause(10);
    r.once([] { EXPECT_FALSE(stored("a.bak", 800, "plan")) << "not due yet"; });
    r.once([] { xsk::xsk_setclock(5060); });
    r.step([] { return stored("a.bak", 800, "plan"); });
    // "Programm&ende": nothing unsaved.
    choose(10, 0);
    EXPECT_EQ(xp.runmain({"a.ddb"}), 0);
    EXPECT_TRUE(r.steps.empty());

    EXPECT_EQ(ultest::readfile(xp.pd.file("start.txt")), "0\n");
    EXPECT_TRUE(stored("b.ddb", 800, "copy"));
    EXPECT_TRUE(stored("b.ddb", 402, "copy")) << "the set under the new plan name";
    EXPECT_FALSE(stored("b.ddb", 402, "[plan]")) << "and under that name only";
    EXPECT_TRUE(stored("a.ddb", 801, "gate"));
}

} // namespace
