// The schematic editor's element files on a memory raster with typed
// answers: the command-line load, new elements, saving under another
// name with its parameter set, the reference check of a delete, the
// autosave with its ".bak" file, the listing of an empty class, and a
// save, reload and save again that stores the same bytes.
#include "schematic/tests/xskfix.h"

#include <sys/stat.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "schematic/capelem.h"

namespace {

// Lines of the class popups.
const int SYMBOLLINE = 1;     // menu 118
const int ESYMBOLLINE = 2, ELABELLINE = 3;  // menu 119

// The stored bytes of element (class, name), empty when it is missing.
std::vector<unsigned char> elembytes(const char *file, int cls, const char *name)
{
    std::vector<unsigned char> out;
    ddb_handle h = d_open(file, 0);
    if (h < 0)
        return out;
    if (d_setkeyclass(h, cls) == 0) {
        // A name that is not found gives a negative address and skips d_getstart. Length zero or
        // less counts as missing too, and then d_getend is not called.
        int32_t addr = d_findkey(h, name);
        int32_t len = addr >= 0 ? d_getstart(h, addr) : -1;
        if (len > 0) {
            out.resize(len);
            // d_getbytes may return fewer bytes than asked, so the loop goes on from got until len
            // is reached. A result of zero or less empties the vector, so a half-read element
            // looks missing instead of short.
            for (int got = 0, n; got < len; got += n) {
                n = d_getbytes(h, out.data() + got, len - got);
                if (n <= 0) {
                    out.clear();
                    break;
                }
            }
            d_getend(h);
        }
    }
    d_close(h);
    return out;
}

bool exists(const char *file, int cls, const char *name)
{
    // Only the result 1 counts as present; any other value reads as absent.
    return schematic::c_existselem(file, cls, name) == 1;
}

// Each test starts with the element "plan" of a.ddb loaded; the typed file name "a" stands for
// that same file.
struct XskFiles : XskHeadless {
    void SetUp() override
    {
        XskHeadless::SetUp();
        loadplan("a.ddb", 4);
    }
};

TEST_F(XskFiles, CommandLineLoadNeverAsksAndTakesAPlan)
{
    // Unsaved changes are the state in which enewelem asks its question, so the load is tried with
    // the flag set.
    schematic::unsavedplan = 1;
    // No answer is queued: a question would fail the test.
    EXPECT_EQ(xsk::eload(1, "a.ddb", "plan"), 0);
    EXPECT_EQ(schematic::planclass, 800);
    EXPECT_STREQ(dialtext, "Plan geladen!");
    EXPECT_EQ(iactn, 0);
}

// A plan stored without a parameter set leaves the editor's settings as
// they are, loaded from the menu's load or through the program-frame hook.
TEST_F(XskFiles, APlanWithoutParameterSetKeepsTheSettings)
{
    // Pass 0 loads through eload, pass 1 through uif_loadelem. The settings are set anew in each
    // pass, so the second does not lean on what the first left.
    for (int hook = 0; hook < 2; hook++) {
        xsk::gridxinp = xsk::gridyback = 2 * 37.795275590551185;
        xsk::deftextsize = 2.5;
        xsk::defsigruten = 0;
        if (hook)
            EXPECT_EQ(uif_loadelem("a.ddb", 800, "plan"), 0);
        else
            EXPECT_EQ(xsk::eload(1, "a.ddb", "plan"), 0);
        EXPECT_DOUBLE_EQ(xsk::gridxinp, 2 * 37.795275590551185) << hook;
        EXPECT_DOUBLE_EQ(xsk::gridyback, 2 * 37.795275590551185) << hook;
        EXPECT_DOUBLE_EQ(xsk::deftextsize, 2.5) << hook;
        EXPECT_EQ(xsk::defsigruten, 0) << hook;
    }
}

TEST_F(XskFiles, NewElementAsksBeforeDroppingChangesAndNeedsAnArea)
{
    // The answers are taken in the order queued: class, file, element name, then "n" to the
    // question about the changes. The refusal must leave both the plan and its unsaved flag as
    // they were.
    schematic::unsavedplan = 1;
    choose(SYMBOLLINE);
    text("a");
    text("neu");
    text("n");
    EXPECT_EQ(xsk::enewelem(), -1);
    EXPECT_STREQ(schematic::planname, "plan");
    EXPECT_EQ(schematic::unsavedplan, 1);
    EXPECT_EQ(iactn, 0);

    // One of the two sizes is zero in each round, so each must be refused by itself. A refused
    // creation keeps the old plan loaded and unsaved, which is why every round has to answer "j"
    // again.
    const char *sizes[][2] = {{"0", "5"}, {"5", "0"}};
    for (const auto &s : sizes) {
        choose(SYMBOLLINE);
        text("a");
        text("neu");
        text("j");
        text("m");
        text(s[0]);
        text(s[1]);
        EXPECT_EQ(xsk::enewelem(), -1);
        EXPECT_STREQ(dialtext, "Der definierte Arbeitsbereich ist ungueltig!");
        EXPECT_STREQ(schematic::planname, "plan");
        EXPECT_FALSE(exists("a.ddb", 801, "neu"));
        EXPECT_EQ(iactn, 0);
    }
    choose(SYMBOLLINE);
    text("a");
    text("neu");
    // Here "g" takes the place of "m", and no sizes are typed after it.
    text("j");
    text("g");
    EXPECT_EQ(xsk::enewelem(), 0);
    EXPECT_STREQ(schematic::planname, "neu");
    EXPECT_EQ(schematic::planclass, 801);
    EXPECT_NEAR(schematic::cp.xu - schematic::cp.xl, 15 * 37.795275590551185, 0.01);
    EXPECT_GT(xsk::curzoom, 1.0) << "the overview of the new element";
}

TEST_F(XskFiles, SaveUnderANameWritesTheParameterSetOfAPlanOnly)
{
    text("a");
    text("copy");
    ASSERT_EQ(xsk::esave(1), 0);
    EXPECT_STREQ(dialtext, "Plan gespeichert!");
    EXPECT_TRUE(exists("a.ddb", 800, "copy"));
    ddb_handle h = f_open("a.ddb", 0);
    ASSERT_GE(h, 0);
    // A search that succeeds is closed with f_end before the next one; the second search is
    // expected to find nothing and needs no f_end.
    EXPECT_EQ(f_search(h, 402, "copy"), 0) << "the plan's set under the new name";
    f_end(h);
    EXPECT_NE(f_search(h, 402, "[plan]"), 0) << "and only there";
    f_close(h);

    // A symbol: no parameter set at all.
    choose(SYMBOLLINE);
    // No "j" is queued between the name and "g": the plan has just been saved, so there are no
    // changes to ask about.
    text("a");
    text("sym");
    text("g");
    ASSERT_EQ(xsk::enewelem(), 0);
    text("b");
    text("sym2");
    ASSERT_EQ(xsk::esave(1), 0);
    h = f_open("b.ddb", 0);
    ASSERT_GE(h, 0);
    // f_first looks for any element of class 402, so a set stored under an unexpected name would
    // be noticed as well.
    EXPECT_NE(f_first(h, 402), 0) << "no parameter set in b.ddb";
    f_close(h);

    // Onto another element that exists: asked first.
    text("a");
    text("gate");
    text("n");
    EXPECT_EQ(xsk::esave(1), -1);
    text("a");
    text("gate");
    text("j");
    EXPECT_EQ(xsk::esave(1), 0);
    EXPECT_EQ(iactn, 0);
}

TEST_F(XskFiles, ASymbolPlacedByAPlanIsNotDeleted)
{
    // No "j" is queued, because the reference check refuses before the delete question is reached.
    choose(ESYMBOLLINE);
    text("a");
    text("gate");
    EXPECT_EQ(xsk::edelelem(), -1);
    EXPECT_STREQ(dialtext, "Element wird von 'plan' referenziert!");
    EXPECT_TRUE(exists("a.ddb", 801, "gate"));
    EXPECT_EQ(iactn, 0);

    // A label nothing places goes, after the question.
    pg_writelib("a.ddb");
    ASSERT_EQ(schematic::c_newelem("a.ddb", 803, "lonely", 100, 100), 0);
    choose(ELABELLINE);
    text("a");
    text("lonely");
    text("j");
    EXPECT_EQ(xsk::edelelem(), 0);
    EXPECT_STREQ(dialtext, "Dateielement geloescht!");
    EXPECT_FALSE(exists("a.ddb", 803, "lonely"));
}

TEST_F(XskFiles, AutosaveWritesTheBackupOnlyWhenDue)
{
    struct stat st;
    char bak[256];
    // The dot in the directory name must survive: only the extension of the last path part is
    // replaced, and a name without one gets ".bak" added.
    xsk::bakname("dir.x/x.ddb", bak);
    EXPECT_STREQ(bak, "dir.x/x.bak");
    xsk::bakname("noext", bak);
    EXPECT_STREQ(bak, "noext.bak");

    xsk::xsk_setclock(1000);
    xsk::autosaveivl = 0;
    xsk::startasaveclock();
    EXPECT_EQ(xsk::asavelasttime, 0);
    xsk::xsk_setclock(100000);
    xsk::checkautosave();
    EXPECT_NE(stat("a.bak", &st), 0) << "interval 0: never";

    // The interval is in minutes: started at 1000 with 2, the save is due at 1000 + 120 = 1120 and
    // not yet at 1119.
    xsk::autosaveivl = 2;
    xsk::xsk_setclock(1000);
    xsk::startasaveclock();
    xsk::xsk_setclock(1000 + 119);
    xsk::checkautosave();
    EXPECT_NE(stat("a.bak", &st), 0) << "not due yet";
    xsk::xsk_setclock(1000 + 120);
    // The time is already due here, so only figlchanged holds the save back; the next call writes
    // without the clock moving.
    schematic::figlchanged = 1;
    xsk::checkautosave();
    EXPECT_NE(stat("a.bak", &st), 0) << "a change waits for post-processing";
    schematic::figlchanged = 0;
    // The backup does not count as a save: the flag must stay 1 and the file name must stay a.ddb.
    schematic::unsavedplan = 1;
    xsk::checkautosave();
    EXPECT_EQ(stat("a.bak", &st), 0);
    EXPECT_TRUE(exists("a.bak", 800, "plan")) << "the element keeps its name";
    EXPECT_STREQ(schematic::pfname, "a.ddb");
    EXPECT_EQ(schematic::unsavedplan, 1);
    EXPECT_EQ(xsk::asavelasttime, 1120);
}

// The texts drawn through the device's text call.
std::vector<std::string> *textsout;
// Copy of the real device, through which texts passes each call on after noting it.
gr_device realdev;

void texts(void *c, unsigned long d, int x, int y, const char *t, int len)
{
    textsout->push_back(std::string(t, (size_t)len));
    realdev.imagetext(c, d, x, y, t, len);
}

TEST_F(XskFiles, ListingAnEmptyClassShowsTheHeadAndTheEnd)
{
    std::vector<std::string> out;
    textsout = &out;
    // The copy is taken before gr_dev points to the spy; otherwise texts would end up calling
    // itself.
    realdev = *gr_dev;
    gr_device spy = realdev;
    spy.imagetext = texts;
    gr_device *keep = gr_dev;
    gr_dev = &spy;
    choose(ELABELLINE + 2);     // 200 physical netlist: none in the file
    text("a");
    // The space is queued ahead, for the wait at the end of the listing.
    key(' ');
    int r = xsk::efiledir();
    // The spy lives on this test's stack, so the real device goes back before any check or the
    // teardown can draw.
    gr_dev = keep;
    EXPECT_EQ(r, 0);
    EXPECT_EQ(iactn, 0);
    std::vector<std::string> shown;
    // Keeps only head and end lines and drops a repeat of the line kept last, so a head drawn
    // twice and then the end give two entries.
    for (const std::string &t : out)
        if ((t.rfind("Typ : ", 0) == 0 || t.rfind(" : ", 0) == 0 || t == " - Ende -") &&
            (shown.empty() || shown.back() != t))
            shown.push_back(t);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("a.ddb"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[1], " - Ende -");
}

TEST_F(XskFiles, SaveReloadAndSaveAgainStoreTheSameBytes)
{
    // With the clock held, a time stored by the saves cannot make the two files differ.
    f_setclock(1000000);
    pg_writelib("f1.ddb");
    pg_writelib("f2.ddb");
    ASSERT_EQ(xsk::eload(1, "a.ddb", "plan"), 0);
    ASSERT_EQ(schematic::c_saveelem("f1.ddb", "plan", 0, 0, 0), 0);
    // The second save starts from what the first one wrote, so anything that load or save drops or
    // alters on the way shows as a difference between f1 and f2.
    ASSERT_EQ(xsk::eload(1, "f1.ddb", "plan"), 0);
    ASSERT_EQ(schematic::c_saveelem("f2.ddb", "plan", 0, 0, 0), 0);
    f_setclock(-1);
    auto a = elembytes("f1.ddb", 800, "plan"), b = elembytes("f2.ddb", 800, "plan");
    // Two failed reads would both be empty and compare equal, so this check must come first.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
}

} // namespace
