// Input waits on the memory raster: the interaction queue, cancel chains,
// the dialog line text request, the edge band of point input and the
// crosshair.
#include "graphics/tests/hgintest.h"

#include <string>

namespace {

struct Input : ::testing::Test {
    MemLayer layer;
    void SetUp() override
    {
        layer.start();
        Script::at(wareax1 + wsxrange / 2, wareay1 + wsyrange / 2);
        grs.keybuf = 0;
        grs.msbstat = 0;
    }
    void TearDown() override
    {
        hg_clriactqueue();
        mcancelreqcnt = 0;
    }
};

TEST_F(Input, QueueIsConsumedInOrderAndAWrongKindDiscardsIt)
{
    Script s;
    char buf[40];
    // First stored, first consumed.
    ASSERT_EQ(hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, "eins", 0, 0, 0), 0);
    ASSERT_EQ(hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(hg_qrytextiact(buf, 39), 1);
    EXPECT_STREQ(buf, "eins");
    EXPECT_EQ(hg_qrytextiact(buf, 39), 1);
    EXPECT_STREQ(buf, "");                      // an item without text
    EXPECT_EQ(iactl, nullptr);                  // the array leaves with its last item

    // A text item before a point wait: the wait discards the queue and
    // takes real input; the later text wait finds nothing.
    ASSERT_EQ(hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, "x", 0, 0, 0), 0);
    ASSERT_EQ(hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, "y", 0, 0, 0), 0);
    s.idle();
    EXPECT_EQ(hg_wsmouse() & ~15, 0);
    EXPECT_EQ(s.idles, 1);
    EXPECT_EQ(iactn, 0);
    EXPECT_EQ(hg_qrytextiact(buf, 39), 0);

    // A point item with valid 0 only uses up the turn.
    ASSERT_EQ(hg_storeiactitem(HG_IACTPOINT, 0, 5, 6, nullptr, 0, 0, 16), 0);
    s.idle();
    EXPECT_EQ(hg_wsmouse() & 16, 0);
    EXPECT_EQ(s.idles, 2);
    EXPECT_EQ(iactn, 0);

    // A valid point item: its code, position and key.
    ASSERT_EQ(hg_storeiactitem(HG_IACTPOINT, 1, 5, 6, nullptr, 0, 'q', 16 | 128), 0);
    EXPECT_EQ(hg_wsmouse(), 16 | 128);
    EXPECT_EQ(hg_mswsx, 5);
    EXPECT_EQ(hg_mswsy, 6);
    EXPECT_EQ(hg_msmenuchar, 'q');
    // Selection set: the position stays.
    ASSERT_EQ(hg_storeiactitem(HG_IACTPOINT, 1, 50, 60, nullptr, 1, 0, 16), 0);
    EXPECT_EQ(hg_wsmouse(), 16);
    EXPECT_EQ(hg_mswsx, 5);

    // The text answer is cut to maxlen.
    ASSERT_EQ(hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, "abcdef", 0, 0, 0), 0);
    hg_readtext("Name: ", buf, 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(s.idles, 2);

    // Key items answer key waits as signed characters.
    ASSERT_EQ(hg_storeiactitem(HG_IACTKEY, 1, 0, 0, nullptr, 0, 0xe4, 0), 0);
    EXPECT_EQ(hg_waitkey(), (signed char)0xe4);
}

TEST_F(Input, StoringWithoutMemoryQueuesNothing)
{
    ASSERT_EQ(hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, "a", 0, 0, 0), 0);
    for (long n = 0; n < 2; n++) {
        m_setfaillimit(n);
        EXPECT_EQ(hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, "text", 0, 0, 0), -1);
        m_setfaillimit(-1);
        EXPECT_EQ(iactn, 1);
    }
    // The array is full at 20: growing it fails, the queue stays whole.
    for (int i = 1; i < 20; i++)
        ASSERT_EQ(hg_storeiactitem(HG_IACTKEY, 1, 0, 0, nullptr, 0, i, 0), 0);
    m_setfaillimit(1);
    EXPECT_EQ(hg_storeiactitem(HG_IACTKEY, 1, 0, 0, nullptr, 0, 0, 0), -1);
    m_setfaillimit(-1);
    EXPECT_EQ(iactn, 20);
}

TEST_F(Input, EscapeCancelsTheNextFiveWaitsOfTheCommand)
{
    Script s;
    char buf[40];
    // A point item queued: the text wait discards it and reads the Escape.
    ASSERT_EQ(hg_storeiactitem(HG_IACTPOINT, 1, 0, 0, nullptr, 0, 0, 16), 0);
    s.keys("ab").key(27);
    hg_readtext("Wert: ", buf, 39);
    EXPECT_STREQ(buf, "\x03");
    EXPECT_EQ(hg_mspopinp, 0);
    // Five more waits of any kind answer cancel without input.
    EXPECT_EQ(hg_wsmouse(), 32);
    EXPECT_EQ(hg_waitkey(), 0);
    hg_readtext("x", buf, 39);
    EXPECT_STREQ(buf, "\x03");
    hg_readtext("x", buf, 0);
    EXPECT_STREQ(buf, "");                      // no room even for the cancel text
    EXPECT_EQ(hg_wsmouse(), 32);
    EXPECT_EQ(s.idles, 3);
    // The sixth is a normal wait again.
    s.key('k');
    EXPECT_EQ(hg_waitkey(), 'k');

    // Escape in a point wait is counted down at once: five more follow.
    s.key(27);
    EXPECT_EQ(hg_wsmouse(), 32);
    EXPECT_EQ(mcancelreqcnt, 5);
    // A function key at a key wait reads as 0, like a cancel, but cancels nothing.
    mcancelreqcnt = 0;
    s.key(0x8000 + 3 * 256);
    EXPECT_EQ(hg_waitkey(), 0);
    EXPECT_EQ(mcancelreqcnt, 0);
}

TEST_F(Input, DialogLineEditing)
{
    Script s;
    char buf[40];
    struct Case {
        const char *what, *prompt, *typed;
        int maxlen;
        const char *answer;
    };
    std::string full(dcolrange, 'P');
    const Case cases[] = {
        {"backspace at column 0 is ignored", "> ", "\b\x7f" "ab\bc\r", 39, "ac"},
        {"typing past the limit is ignored", "> ", "abcdef\n", 3, "abc"},
        {"control characters are not taken", "> ", "a\x01\tb\r", 39, "ab"},
        {"a prompt filling the line still takes the answer", full.c_str(), "abc\b\r", 39, "ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s.keys(c.typed);
        hg_readtext(c.prompt, buf, c.maxlen);
        EXPECT_STREQ(buf, c.answer);
        EXPECT_TRUE(s.steps.empty());
    }
    // The dialog line keeps prompt and answer for redraws.
    s.keys("xyz\r");
    hg_readtext("Name: ", buf, 39);
    EXPECT_STREQ(dialtext, "Name: xyz");
    EXPECT_EQ(grs.cursshp, 1);
}

TEST_F(Input, EdgeBandIsReportedOnceAndNotFromOutside)
{
    Script s;
    int mx = wareax1 + wsxrange / 2, my = wareay1 + wsyrange / 2;
    struct Step {
        int x, y, bits;
    };
    // Into the left band from the inside, stay, leave inward, come back; then
    // from outside the work area straight into the bottom band.
    const Step steps[] = {
        {wareax1 + 5, my, 1}, {wareax1 + 3, my, 0}, {mx, my, 0},  {wareax1 + 9, my, 1},
        {mx, my, 0},          {wareax2 - 9, my, 2}, {mx, my, 0},  {mx, wareay1 - 20, 0},
        {mx, wareay1 + 2, 0}, {mx, my, 0},          {mx, wareay2 - 5, 8},
    };
    for (const Step &st : steps) {
        s.move(st.x, st.y);
        EXPECT_EQ(hg_wsmouse() & 15, st.bits) << st.x << "," << st.y;
    }
    // Pointer position in world units: one unit per pixel at zoom 1.
    s.move(wareax1 + 100, wareay1 + 50);
    EXPECT_EQ(hg_wsmouse(), 0);
    EXPECT_DOUBLE_EQ(hg_mswsx, 100 / wxconv + hg_wlx);
    EXPECT_DOUBLE_EQ(hg_mswsy, 50 / wyconv + hg_wly);
    // Buttons count once per press; the key bit carries the key.
    s.click(2);
    EXPECT_EQ(hg_wsmouse(), 32);
    EXPECT_EQ(mcancelreqcnt, 0);                // the third button is no cancel
    EXPECT_EQ(hg_wsmouse(), 0);
    s.key('z');
    EXPECT_EQ(hg_wsmouse(), 128);
    EXPECT_EQ(hg_msmenuchar, 'z');
}

TEST_F(Input, CrosshairFollowsThePointerAndLeavesNoTrace)
{
    Script s;
    auto before = windowpixels();
    hg_crosshair(1);
    EXPECT_EQ(chflag, 1);
    EXPECT_EQ(grs.cursshp, 0);
    EXPECT_NE(windowpixels(), before);
    s.move(wareax1 + 40, wareay1 + 30);
    hg_wsmouse();
    EXPECT_EQ(chlx, 40);
    EXPECT_EQ(chly, 30);
    // Clearing the work area under it: drawn anew at the next poll.
    mcrosserased();
    EXPECT_EQ(chflag, 2);
    s.idle();
    hg_wsmouse();
    EXPECT_EQ(chflag, 1);
    mcrosserased();
    hg_clearws();
    s.idle();
    hg_wsmouse();
    hg_crosshair(0);
    EXPECT_EQ(chflag, 0);
    EXPECT_EQ(grs.cursshp, 1);
    hg_clearws();
    auto clear = windowpixels();
    hg_crosshair(1);
    hg_crosshair(1);                            // already on: nothing drawn twice
    hg_crosshair(0);
    EXPECT_EQ(windowpixels(), clear);
}

} // namespace
