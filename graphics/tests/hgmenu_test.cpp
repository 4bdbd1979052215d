// Menus on the memory raster: definition and storage of items, classes,
// the sections of the menu column, the window title, and the menu choice of
// side-menu mode driven by scripted pointer, button and key input.
#include "graphics/tests/hgintest.h"

#include <string>

namespace {

struct Menus : ::testing::Test {
    MemLayer layer;
    void SetUp() override
    {
        layer.start();
        grs.keybuf = 0;
        grs.msbstat = 0;
    }
    void TearDown() override
    {
        initmenu();
        hg_clriactqueue();
        mcancelreqcnt = 0;
        hg_deftitle("KVB");
    }
    void define() { definemenus(); }
};

TEST(MenuText, MarksAreRemovedAndTheMnemonicFound)
{
    struct Case {
        const char *text, *shown;
        char mnem;
    };
    const Case cases[] = {
        {"&Datei", "Datei", 'D'},      {"A&&B", "A&B", 0},
        {"&&&X", "&X", 'X'},           {"Ende&", "Ende", 0},
        {"a&b&c", "abc", 'b'},         {"12345678901234567890", "123456789012345678", 0},
        {"", "", 0},
    };
    for (const Case &c : cases) {
        char out[HG_MENUTEXTMAX + 1], m = '?';
        extractmnemonic(c.text, out, &m);
        EXPECT_STREQ(out, c.shown) << c.text;
        EXPECT_EQ(m, c.mnem) << c.text;
    }
}

TEST_F(Menus, SelectionCodesStorageAndRedefinition)
{
    define();
    struct Case {
        int code, line, sel;
    };
    const Case cases[] = {{1, 4, 4}, {20, 5, 405}, {20, 0, 400}, {11, 2, 2}};
    for (const Case &c : cases) {
        menu_item *it = finditem(findmenu(c.code), c.line);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->selection, c.sel);
    }
    hg_startdef(0);
    hg_defselmenu(21, 119, 3);
    hg_dmenutext(3, "x");
    hg_defselmenu(22, 100, 4);
    hg_dmenutext(0, "y");
    EXPECT_EQ(hg_defselmenu(23, 120, 5), nullptr);
    EXPECT_EQ(hg_defmenu(24, 4), nullptr);
    EXPECT_EQ(hg_defmenu(-1, 2), nullptr);
    // Texts of 20 characters live in the item, longer ones are copied; an
    // insertion below keeps every inline text pointing at its own item.
    hg_defmenu(30, 2);
    hg_dmenutext(5, "12345678901234567890");
    hg_dmenutext(7, "123456789012345678901");
    hg_dmenutext(1, "eins");
    hg_dmenutext(3, "drei");
    EXPECT_EQ(hg_dmenudyn(4), nullptr);         // changing texts only in areas 0 and 3
    hg_dmenuend();
    ASSERT_EQ(hg_enddef(), 0);
    EXPECT_EQ(finditem(findmenu(21), 3)->selection, 2003);
    EXPECT_EQ(finditem(findmenu(22), 0)->selection, 100);
    menu_descriptor *m = findmenu(30);
    ASSERT_EQ(m->count, 4);
    for (int i = 0; i < m->count; i++) {
        if (!m->items[i].owned) {
            EXPECT_EQ(m->items[i].text, m->items[i].inltext);
        }
    }
    EXPECT_EQ(finditem(m, 5)->owned, 0);
    EXPECT_EQ(finditem(m, 7)->owned, 1);
    EXPECT_STREQ(hg_getmenutext(30, 7), "123456789012345678901");
    EXPECT_EQ(hg_getmenutext(30, 6), nullptr);
    EXPECT_EQ(m->lastline, 7);

    // Changing texts and their line count.
    EXPECT_EQ(hg_setdyntext(11, 2, "neu"), 0);
    EXPECT_STREQ(hg_getmenutext(11, 2), "neu");
    EXPECT_EQ(hg_setdyntext(10, 0, "nicht"), 0);
    EXPECT_STREQ(hg_getmenutext(10, 0), "Ja");
    hg_setdynlinecnt(11, 7);                    // more than defined: ignored
    EXPECT_EQ(findmenu(11)->lastline, 5);
    hg_setdynlinecnt(11, 3);
    EXPECT_EQ(findmenu(11)->lastline, 2);
    hg_setdynlinecnt(11, 6);
    EXPECT_EQ(findmenu(11)->lastline, 5);
}

TEST_F(Menus, SectionsFollowTheLargestSubMenu)
{
    define();
    int f, l;
    struct Sect {
        int n, first, last;
    };
    auto check = [&](std::initializer_list<Sect> want) {
        for (const Sect &s : want) {
            hg_qrymenusect(s.n, &f, &l);
            EXPECT_EQ(f, s.first) << "section " << s.n;
            EXPECT_EQ(l, s.last) << "section " << s.n;
        }
    };
    check({{0, 0, 1}, {1, 2, 6}, {2, 7, 12}});
    // Redefining a smaller sub menu leaves the sections alone.
    EXPECT_EQ(hg_startdef(1), 1);
    hg_defmenu(10, -1);
    hg_dmenutext(0, "Nur");
    hg_dmenuend();
    ASSERT_EQ(hg_enddef(), 0);
    check({{0, 0, 1}, {1, 2, 6}, {2, 7, 12}});
    EXPECT_EQ(findmenu(10)->area, 2);           // area kept by -1
    EXPECT_STREQ(hg_getmenutext(10, 1), "Nein");  // items kept in redefine mode
    // A new largest sub menu sets section 2 again.
    hg_startdef(1);
    hg_defmenu(12, 2);
    for (int i = 0; i < 8; i++)
        hg_dmenutext(i, "z");
    hg_dmenuend();
    ASSERT_EQ(hg_enddef(), 0);
    check({{0, 0, 1}, {1, 2, 6}, {2, 7, 14}});
    EXPECT_EQ(hg_defmenu(99, -1), nullptr);     // -1 needs an existing menu
}

TEST_F(Menus, OutOfMemoryDropsEveryMenu)
{
    define();
    hg_startdef(0);
    hg_defmenu(40, 2);
    m_setfaillimit(0);
    EXPECT_EQ(hg_dmenutext(0, "a text longer than twenty"), nullptr);
    m_setfaillimit(-1);
    EXPECT_EQ(hg_dmenutext(1, "b"), nullptr);   // the block has failed
    EXPECT_EQ(hg_enddef(), -1);
    EXPECT_EQ(menun, 0);
    EXPECT_EQ(hg_getmainmenusel(0), -1);        // no main menu
}

TEST_F(Menus, ClassRegistry)
{
    EXPECT_EQ(hg_registerclass(100), 1u);
    EXPECT_EQ(hg_registerclass(200), 2u);
    EXPECT_EQ(hg_registerclass(100), 1u);
    for (int c = 3; c <= 31; c++)
        EXPECT_EQ(hg_registerclass(300 + c), 1u << (c - 1));
    EXPECT_EQ(hg_registerclass(999), HG_ALLCLASSES);   // the 32nd: all classes
    EXPECT_EQ(hg_defelemclass(200), 2u);
    EXPECT_EQ(curclassena, HG_ALLCLASSES | 2u);
    EXPECT_EQ(hg_defelemclass(999), 999u);
    EXPECT_EQ(curclassena, HG_ALLCLASSES);
}

TEST_F(Menus, DrawingShowsTextsWithoutMarks)
{
    printed();
    define();
    auto out = printed();
    auto has = [&](const char *t) {
        for (auto &s : out)
            if (s.size() >= strlen(t) && s.compare(s.size() - strlen(t), strlen(t), t) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has(" Datei"));
    EXPECT_TRUE(has(" Bearbeiten"));
    EXPECT_TRUE(has(" Status"));
    EXPECT_FALSE(has("&Datei"));
    // Explicitly shown sub menu; a changed dynamic line is reprinted alone.
    hg_showmenu(20);
    hg_showmenu(11);
    EXPECT_EQ(menusubmcode, 11);
    hg_setdyntext(11, 3, "Ein langer Wert 3");
    hg_showmenu(11);
    hg_setdyntext(11, 3, "Wert 3");
    printed();
    hg_showmenu(11);
    // The line is cleared over the menu's width before the shorter text, so
    // nothing of the longer one stays.
    std::string log = gr_reclog(0);
    size_t fill = log.find("fillrect "), text = log.find("imagetext ");
    EXPECT_NE(fill, std::string::npos);
    EXPECT_LT(fill, text);
    out = printed();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(has(" Wert 3"));
    hg_remmenu(11);
    EXPECT_EQ(menusubmcode, 20);                // the pull-down menu shown before
}

TEST_F(Menus, WindowTitle)
{
    define();
    hg_deftitle("Layout");
    struct Case {
        const char *what;
        int winmenu, last, waiting, key, ext;
        const char *title;
    };
    const Case cases[] = {
        {"side menus wait", 0, 4, 1, -1, -1, "Layout"},
        {"nothing to repeat", 1, HG_NOLASTCMD, 1, -1, -1, "Layout"},
        {"main menu command waiting", 1, 4, 1, -1, -1, "Layout - RM:Ende"},
        {"main menu command running", 0, 4, 0, -1, -1, "Layout - [Ende]"},
        {"pull-down command waiting", 1, 405, 1, -1, -1, "Layout - RM:Ansicht, Alles"},
        {"pull-down command running", 1, 405, 0, -1, -1, "Layout - [Ansicht, Alles]"},
        {"started by a key", 1, 405, 0, 'a', -1, "Layout - [WUC]"},
        {"started by an event", 1, 405, 0, -1, 2, "Layout"},
        {"unknown code", 1, 777, 1, -1, -1, "Layout"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hg_winmenu = c.winmenu;
        mmlastselcode = c.last;
        hg_msmenuchar = c.key;
        hg_msextevtnum = c.ext;
        showlastcmd(c.waiting);
        EXPECT_STREQ(hg_gettitle(), c.title);
    }
    hg_winmenu = 0;
    hg_deftitle("A prefix that is longer than forty characters in all");
    mmlastselcode = 4;
    showlastcmd(0);
    EXPECT_STREQ(hg_gettitle(), "A prefix that is longer than forty chara - [Ende]");
}

// Pointer on the middle of a menu row.
void atrow(Script &s, int row)
{
    s.move((mareax1 + mareax2) / 2, mareay1 + (mrowrange - row - 1) * hg_charysize + 2);
}

TEST_F(Menus, SideMenuChoice)
{
    define();
    Script s;
    // Main menu: row 4 is main line 2.
    atrow(s, 4);
    s.idle().click(1);
    EXPECT_EQ(hg_getmainmenusel(0), 2);
    EXPECT_EQ(hg_msmenustat, 1);
    EXPECT_EQ(mmlastselcode, HG_NOLASTCMD);     // a mouse choice is no repeatable command
    EXPECT_EQ(findmenu(1)->defsel, 2);
    EXPECT_EQ(msmarkrow, 4);
    // The pull-down menu shown in the sub rows extends the main rows.
    hg_showmenu(20);
    hg_remmenu(10);
    atrow(s, 7 + 5);
    s.idle().click(1);
    EXPECT_EQ(hg_getmainmenusel(0), 405);
    // A key ends the wait with flags bit 0 and makes the command repeatable.
    s.key('x');
    EXPECT_EQ(hg_getmainmenusel(1), 405);
    EXPECT_EQ(hg_msmenuchar, 'x');
    EXPECT_EQ(mmlastselcode, 405);
    s.steps.clear();

    // Sub menu: far above the menu column gives its first row, far below
    // its last; a row without an item gives -1.
    s.move((mareax1 + mareax2) / 2, grafyrange + 500);
    s.click(1);
    EXPECT_EQ(hg_getsubmenusel(10, 0), 0);
    s.move((mareax1 + mareax2) / 2, -500);
    s.click(4);
    EXPECT_EQ(hg_getsubmenusel(10, 0), 2);
    EXPECT_EQ(hg_msmenustat, 4);
    EXPECT_EQ(hg_getsubmenusel(99, 0), -1);

    // Escape at a sub menu: 9000 and a cancel chain that the main menu ends.
    s.key(27);
    EXPECT_EQ(hg_getsubmenusel(10, 0), HG_CANCELSEL);
    EXPECT_EQ(mcancelreqcnt, 5);
    EXPECT_EQ(hg_getsubmenusel(10, 0), HG_CANCELSEL);
    EXPECT_EQ(hg_waitkey(), 0);
    EXPECT_EQ(mcancelreqcnt, 3);
    s.key('q');
    hg_getmainmenusel(1);
    EXPECT_EQ(mcancelreqcnt, 0);
    EXPECT_TRUE(s.steps.empty());
}

TEST_F(Menus, QueuedMenuChoice)
{
    define();
    hg_setdefmenusel(10, 1);
    // A code the menu does not hold is returned unchanged; the marker goes
    // to the default row.
    ASSERT_EQ(hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, 77, 0, 0), 0);
    EXPECT_EQ(hg_getsubmenusel(10, 0), 77);
    EXPECT_EQ(msmarkrow, 7 + 1);
    EXPECT_EQ(hg_msmenustat, 1);                // no button bits: counts as the first
    // A known code puts the marker on its row; button bits come from the code.
    ASSERT_EQ(hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, 2, 0, 32 * 2), 0);
    EXPECT_EQ(hg_getsubmenusel(10, 0), 2);
    EXPECT_EQ(msmarkrow, 7 + 2);
    EXPECT_EQ(hg_msmenustat, 4);
    // With flags bit 0 and no buttons the key is taken; a main menu choice
    // without buttons becomes the command to repeat.
    ASSERT_EQ(hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, 3, 'k', 0), 0);
    EXPECT_EQ(hg_getmainmenusel(1), 3);
    EXPECT_EQ(hg_msmenustat, 0);
    EXPECT_EQ(hg_msmenuchar, 'k');
    EXPECT_EQ(findmenu(1)->defsel, 3);
    EXPECT_EQ(mmlastselcode, 3);
    // Own rows: the value is the row; outside the range the default row.
    ASSERT_EQ(hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, 9, 0, 16), 0);
    EXPECT_EQ(hg_menumskey(2, 6, 4, 0), 4);
    ASSERT_EQ(hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, 5, 0, 16), 0);
    EXPECT_EQ(hg_menumskey(2, 6, 4, 0), 5);
}

} // namespace
