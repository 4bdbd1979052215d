// The colour table of the layout programs on the memory raster: the class
// 501 reader with the older and the oversized records, the bytes of a table
// written and read again, colour codes, table names of layers, the layer
// prompt of the palette, and the tables asked for by the preferred layer
// and the parameter set.
#include "layouteditor/tests/vogfix.h"

#include <string.h>

#include <algorithm>

#include "base/fileacc.h"
#include "layouteditor/vogcolor.h"

namespace {

using Colours = VogHeadless;

// Writes table `name` of the data file from the integers given.
void writetable(const char *name, const std::vector<int> &vals)
{
    ddb_handle h = f_open(voglibpath, 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, VF_COLCLASS, name, 1), 0);
    // The integers go in exactly as given, including the closing 0, which callers must supply
    // themselves. That is what lets the tests below write damaged or cut-off tables.
    for (int v : vals)
        ASSERT_EQ(f_storeint(h, v), 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
}

// Gives n colours counting up from `from` and wrapping at 16, so each stays in 0..15 and is stored
// unchanged: seq(20, 5) is 5..15 followed by 0..8.
std::vector<int> seq(int n, int from)
{
    std::vector<int> v;
    for (int i = 0; i < n; i++)
        v.push_back((from + i) % 16);
    return v;
}

std::vector<int> cat(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

TEST_F(Colours, OlderAndOversizedRecordsLoadAsTheyFit)
{
    // Ten special colours: the inner layers take the all-layers colour, the
    // rest move one code down.
    writetable("old", cat({{2, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0}}));
    ASSERT_EQ(vf_loadcoltab("old"), 0);
    // The stored sixth value, 6, lands at index 6 (code -7) and the tenth at index 10 (code -11).
    // Index 5 (code -6) has no stored value of its own and repeats the 1 of index 0.
    const int spc[] = {1, 2, 3, 4, 5, 1, 6, 7, 8, 9, 10};
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(coltbspc[i], spc[i]) << "code " << -1 - i;
    EXPECT_STREQ(coltabname, "old");
    EXPECT_STREQ(reqcoltname, "old");

    // More than 100 signal layers, 4 sides of 120 documentary layers, 20
    // power layers: what fits is kept, the rest read past, so that the
    // record after it still counts.
    initcoltabs();
    // The sides of one layer lie next to each other, so the reader has to drop the fourth side
    // after each layer, not once at the end. Layer index 1 is stored as 1, 4, 7, 10; if the 10
    // were not skipped, it would turn up as the first side of index 2, where 2 is expected.
    std::vector<int> doc;
    for (int n = 0; n < 120; n++)
        for (int s = 0; s < 4; s++)
            doc.push_back((n + 3 * s) % 16);
    // Each record is its kind, its count and then its values: 1 signal, 2 special, 3 documentary
    // (with the number of sides after the count), 4 power; a 0 ends the table. The special record
    // comes last, so a wrong number of values skipped in any earlier record shows up in it.
    writetable("wide", cat({{1, 130}, seq(130, 1), {3, 120, 4}, doc, {4, 20}, seq(20, 5),
                            {2, 11}, seq(11, 9), {0}}));
    ASSERT_EQ(vf_loadcoltab("wide"), 0);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(coltbstd[i], (1 + i) % 16) << i;
    for (int n = 0; n < 100; n++)
        for (int s = 0; s < 3; s++)
            ASSERT_EQ(coltbdoc[n][s], (n + 3 * s) % 16) << n << " " << s;
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(coltbpow[i], (5 + i) % 16);
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(coltbspc[i], (9 + i) % 16);

    // Entries without a record keep their values; stored colours outside
    // -16..15 are 0; hidden colours stay hidden.
    writetable("part", {1, 4, -3, 16, -17, -16, 0});
    // There is no initcoltabs() before this load, so the entries not covered by the record still
    // hold the values of "wide": coltbstd[4] is (1 + 4) % 16 = 5 and coltbpow[0] is 5.
    ASSERT_EQ(vf_loadcoltab("part"), 0);
    EXPECT_EQ(coltbstd[0], -3);
    EXPECT_EQ(coltbstd[1], 0);
    EXPECT_EQ(coltbstd[2], 0);
    EXPECT_EQ(coltbstd[3], -16);
    EXPECT_EQ(coltbstd[4], 5) << "not in the record";
    EXPECT_EQ(coltbpow[0], 5);
}

TEST_F(Colours, DamagedAndMissingTablesFailWithTheirStatus)
{
    // Each table starts with a sound power record, 4, 1, 7, so that the 7 in coltbpow[0] shows how
    // far the reader came. After it come an unknown kind 5, a count of -1, a side count of -2,
    // three colours announced with one stored, and a missing closing 0. Impossible values give
    // DDB_EDAMAGED, running out of data gives DDB_EEND.
    const struct {
        const char *name;
        std::vector<int> vals;
        int status;
    } cases[] = {
        {"badcode", {4, 1, 7, 5, 3}, DDB_EDAMAGED},
        {"negcount", {4, 1, 7, 1, -1}, DDB_EDAMAGED},
        {"negsides", {4, 1, 7, 3, 1, -2}, DDB_EDAMAGED},
        {"short", {4, 1, 7, 1, 3, 1}, DDB_EEND},
        {"noend", {4, 1, 7}, DDB_EEND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        initcoltabs();
        // A marker name: a load that fails part way may have changed colours, but must not claim
        // the table's name.
        snprintf(coltabname, sizeof coltabname, "before");
        writetable(c.name, c.vals);
        EXPECT_EQ(vf_loadcoltab(c.name), -1);
        EXPECT_EQ(d_errstat, c.status);
        EXPECT_EQ(coltbpow[0], 7) << "entries read before stay";
        EXPECT_STREQ(coltabname, "before");
    }
    EXPECT_EQ(vf_loadcoltab("gibtsnicht"), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    // From here on the path names a file that does not exist, so the status changes from "no such
    // table" to "no such file".
    snprintf(voglibpath, sizeof voglibpath, "%s", pd.file("fehlt.dat").c_str());
    EXPECT_EQ(vf_loadcoltab("standard"), -1);
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
    // Every handle was closed again.
    for (int i = 0; i < 25; i++)
        ASSERT_EQ(vf_loadcoltab("gibtsnicht"), -1);
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
}

TEST_F(Colours, TablesWrittenAndReadAgainGiveTheSameBytes)
{
    // Both files are written under the same fixed clock, so that their bytes can be compared; the
    // clock is set to -1 only after the second save.
    f_setclock(1700000000);
    // Steps of 7 modulo 32 pass through every value from -16 to 15 within the first 32 entries, so
    // visible and hidden colours are both saved: -16, -9, -2, 5 and so on.
    for (int i = 0; i < 100; i++)
        coltbstd[i] = (i * 7) % 32 - 16;
    for (int i = 0; i < 11; i++)
        coltbspc[i] = 15 - i;
    for (int n = 0; n < 100; n++)
        for (int s = 0; s < 3; s++)
            coltbdoc[n][s] = (n + s) % 16;
    for (int i = 0; i < 12; i++)
        coltbpow[i] = -1 - i;
    std::string a = pd.file("a.dat"), b = pd.file("b.dat");
    snprintf(voglibpath, sizeof voglibpath, "%s", a.c_str());
    ASSERT_EQ(savecoltab("mine"), 0);
    // Wipes the values set above, so the second file can only match the first if the load brought
    // them back.
    initcoltabs();
    ASSERT_EQ(vf_loadcoltab("mine"), 0);
    snprintf(voglibpath, sizeof voglibpath, "%s", b.c_str());
    ASSERT_EQ(savecoltab("mine"), 0);
    f_setclock(-1);
    std::string ab = ultest::readfile(a), bb = ultest::readfile(b);
    EXPECT_FALSE(ab.empty());
    EXPECT_TRUE(ab == bb) << "the table read back is written with the same bytes";
    // The build's data file holds the built-in colours as "standard".
    snprintf(voglibpath, sizeof voglibpath, "%svog.dat", vs_progdir);
    // Cleared first, so that the colours compared below come from the data file and not from the
    // earlier initcoltabs().
    memset(coltbstd, 0, sizeof coltbstd);
    ASSERT_EQ(vf_loadcoltab(VF_STDCOLTAB), 0);
    int std0[VOG_NSIGCOL], spc0[VOG_NSPCCOL];
    memcpy(std0, coltbstd, sizeof std0);
    memcpy(spc0, coltbspc, sizeof spc0);
    initcoltabs();
    EXPECT_EQ(memcmp(std0, coltbstd, sizeof std0), 0);
    EXPECT_EQ(memcmp(spc0, coltbspc, sizeof spc0), 0);
}

TEST_F(Colours, CodesReachTheirEntries)
{
    // Code -5 stands for the signal layer chosen by toplayer, so with 3 it must reach coltbstd[3]
    // and not an entry of coltbspc.
    cp.toplayer = 3;
    // Signal layers are 0..99, power layers 768..779, and special colours -1..-11 at index -1 -
    // code, except -5. Documentary layers are 1024 + 16 * layer + side with sides 0..2, so 1024 +
    // 3 is already invalid although the next layer only starts at 1024 + 16.
    const struct {
        int code;
        int *entry;
    } cases[] = {
        {0, &coltbstd[0]},        {99, &coltbstd[99]},       {-5, &coltbstd[3]},
        {768, &coltbpow[0]},      {779, &coltbpow[11]},      {1024, &coltbdoc[0][0]},
        {1024 + 1, &coltbdoc[0][1]}, {1024 + 16 * 99 + 2, &coltbdoc[99][2]},
        {-1, &coltbspc[0]},       {-11, &coltbspc[10]},      {-6, &coltbspc[5]},
        {100, nullptr},           {767, nullptr},            {780, nullptr},
        {1024 + 3, nullptr},      {1024 + 16 * 100, nullptr}, {-12, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        if (!c.entry) {
            EXPECT_EQ(setcolor(c.code, 5), -1);
            EXPECT_EQ(laypurecolcode(c.code), 0);
            continue;
        }
        EXPECT_EQ(setcolor(c.code, 9), 0);
        EXPECT_EQ(*c.entry, 9);
        EXPECT_EQ(setcolor(c.code, -10), 0);
        EXPECT_EQ(laypurecolcode(c.code), -10);
        EXPECT_EQ(laycolor(c.code), 0) << "a hidden colour draws nothing";
        // A colour outside -16..15 is no error: the call still returns 0 and the entry becomes 0.
        EXPECT_EQ(setcolor(c.code, 16), 0);
        EXPECT_EQ(*c.entry, 0);
        EXPECT_EQ(setcolor(c.code, -17), 0);
        EXPECT_EQ(*c.entry, 0);
        // The palette's visibility switch, twice, gives every colour back.
        for (int col = 0; col < 16; col++) {
            setcolor(c.code, col);
            // Hiding is the bitwise complement, not a change of sign: 5 becomes -6 and 0 becomes
            // -1, so colour 0 can be hidden too and the same step restores it.
            setcolor(c.code, ~laypurecolcode(c.code));
            EXPECT_EQ(laycolor(c.code), 0);
            setcolor(c.code, ~laypurecolcode(c.code));
            EXPECT_EQ(laycolor(c.code), col);
        }
    }
    cp.toplayer = 1;
}

TEST_F(Colours, LayersNameTheirTables)
{
    // Codes 0..1023 are named by code + 1, even where no colour entry exists. Documentary names
    // count layer and side from 1, with "a" for the third side: 1024 + 16 * 99 + 2 gives
    // layer_d100_a.
    const struct {
        int code;
        const char *name;
    } cases[] = {
        {0, "layer_s1"},        {99, "layer_s100"},      {768, "layer_s769"},
        {1023, "layer_s1024"},  {-1, "layer_all"},       {-5, "layer_def"},
        {-11, "layer_def"},     {1024, "layer_d1_1"},    {1024 + 16 + 1, "layer_d2_2"},
        {1024 + 16 * 99 + 2, "layer_d100_a"}, {1024 + 3, "layer_def"},
        {1024 + 16 * 100, "layer_def"},
    };
    for (const auto &c : cases) {
        char name[41];
        getlaycoltname(c.code, name);
        EXPECT_STREQ(name, c.name) << c.code;
    }
}

TEST_F(Colours, LayerPromptDecodesTheChoicesAnswers)
{
    // Typed layers count from 1 and codes from 0, so "P3" is 768 + 2 = 770 and "d2s1" is 1024 +
    // 16. A lone "d" or "s" only switches the view and the prompt goes on to the next answer. Bad
    // layers end with the error text, while an empty answer or \003 leaves the prompt itself
    // showing.
    const struct {
        std::vector<const char *> answers;
        int result, code;
        const char *shown;
    } cases[] = {
        {{"7"}, 0, 6, nullptr},         {{"100"}, 0, 99, nullptr},
        {{"P3"}, 0, 770, nullptr},      {{"p12"}, 0, 779, nullptr},
        {{"d2s1"}, 0, 1024 + 16, nullptr}, {{"D100SA"}, 0, 1024 + 16 * 99 + 2, nullptr},
        {{"d7s2"}, 0, 1024 + 16 * 6 + 1, nullptr},
        {{"dr"}, 0, -7, nullptr},       {{"hl"}, 0, -11, nullptr},
        {{"a"}, 0, -1, nullptr},        {{"m"}, 0, -6, nullptr},
        {{"ws"}, 0, -8, nullptr},
        {{"d", "5"}, 0, 4, nullptr},    {{"s", "s", "ws"}, 0, -8, nullptr},
        {{"101"}, -1, 0, "Ungueltiger numerischer Wert!"},
        {{"p13"}, -1, 0, "Ungueltiger numerischer Wert!"},
        {{"d2s3"}, -1, 0, "Ungueltiger numerischer Wert!"},
        {{"d101s1"}, -1, 0, "Ungueltiger numerischer Wert!"},
        {{"x"}, -1, 0, "Ungueltiger numerischer Wert!"},
        {{"?"}, -1, 0, "Ungueltiger numerischer Wert!"},
        {{""}, -1, 0, "Lage (1..100/P1..12) ? "},
        {{"\003"}, -1, 0, "Lage (1..100/P1..12) ? "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers[0]);
        // The prompt remembers its view between calls, so each case has to start from the first
        // one.
        vf_resetpalette();
        for (const char *a : c.answers)
            text(a);
        int code = 0;
        EXPECT_EQ(askclayer(&code), c.result);
        if (c.result == 0) {
            EXPECT_EQ(code, c.code);
        } else {
            EXPECT_STREQ(dialtext, c.shown);
        }
        EXPECT_EQ(iactn, 0);
    }
    // The popup's choices: the view chosen last is shown first at the next
    // call. (The wait notes them and cancels.)
    static std::vector<std::string> offered;
    hg_idle = {nullptr, [](void *) {
                   offered.clear();
                   for (int i = 0; i < selitn; i++)
                       offered.push_back(selitl[i].answer);
                   mcancelreqcnt = 1;
               }};
    auto has = [](const char *a) {
        return std::find(offered.begin(), offered.end(), a) != offered.end();
    };
    vf_resetpalette();
    int code;
    EXPECT_EQ(askclayer(&code), -1);
    EXPECT_TRUE(has("1") && has("P12") && has("dr") && has("hl") && has("d") && has(""));
    EXPECT_FALSE(has("s"));
    // This answer switches to the documentary view; with no further text waiting, the idle
    // function then notes that view's choices and cancels.
    text("d");
    EXPECT_EQ(askclayer(&code), -1);
    EXPECT_TRUE(has("s") && has("d1s1") && has("d1s2") && has("d1sa"));
    EXPECT_FALSE(has("1"));
    EXPECT_EQ(askclayer(&code), -1);
    EXPECT_TRUE(has("s")) << "the documentary view again";
}

TEST_F(Colours, PreferredLayerAndParameterSetLoadTheirTables)
{
    // No table named after the layer: nothing changes, nothing is shown.
    int before[VOG_NSIGCOL];
    memcpy(before, coltbstd, sizeof before);
    hg_clrdialog();
    choose(laymlcnt + 1);               // "A&lle Lagen"
    EXPECT_EQ(epreflayer(), 0);
    EXPECT_EQ(pickpreflay, -1);
    EXPECT_STREQ(dialtext, "");
    EXPECT_EQ(memcmp(before, coltbstd, sizeof before), 0);
    // With one: it is loaded and shown.
    writetable("layer_all", {1, 1, 12, 0});
    choose(laymlcnt + 1);
    EXPECT_EQ(epreflayer(), 0);
    EXPECT_STREQ(dialtext, "Farbpalette geladen!");
    EXPECT_EQ(coltbstd[0], 12);
    EXPECT_STREQ(coltabname, "layer_all");

    // The parameter set asks for another table: loaded once.
    writetable("req", {1, 1, 3, 0});
    snprintf(reqcoltname, sizeof reqcoltname, "req");
    pardepsetup();
    EXPECT_EQ(coltbstd[0], 3);
    EXPECT_STREQ(coltabname, "req");
    // A marker that differs from the stored 3: it would be overwritten if pardepsetup() read "req"
    // again although coltabname already matches the request.
    coltbstd[0] = 8;
    pardepsetup();
    EXPECT_EQ(coltbstd[0], 8) << "the loaded table is not loaded again";
    // A requested table that does not exist leaves both the colours and the name of the loaded
    // table as they were.
    snprintf(reqcoltname, sizeof reqcoltname, "gibtsnicht");
    pardepsetup();
    EXPECT_STREQ(coltabname, "req");
    EXPECT_EQ(coltbstd[0], 8);
}

} // namespace
