// The element files of the layout editor on the memory raster, with typed
// answers: new element, load over unsaved changes, save under another name
// and into another file, replace, delete with the companions and the
// references, and the autosave into the ".bak" file under the clock seam.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/fileacc.h"
#include "graphics/grdevice.h"
#include "layout/layscan.h"
#include "layouteditor/vogfile.h"

namespace {

// Answers in the order the functions ask; the class menus list layout,
// part, padstack, pad (and net list, colour table for a delete).
const int LAYOUTLINE = 0, PADSTACKLINE = 2;

struct VogFiles : VogHeadless {
    char here[4096] = {};
    void SetUp() override
    {
        VogHeadless::SetUp();
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
        writeboard("a.ddb", 2, 60, 0, 3);
        vf_resetfile();
    }
    void TearDown() override
    {
        vf_resetfile();
        autosaveivl = 0;
        EXPECT_EQ(chdir(here), 0);
        VogHeadless::TearDown();
    }
    // Loads layout `name` of file as a given load does.
    static void load(const char *file, const char *name)
    {
        ASSERT_EQ(vog::eload(1, file, name), 0);
        ASSERT_EQ(planclass, DDB_CL_LAYOUT);
        ASSERT_STREQ(planname, name);
    }
    // The elements of a file as "class name" lines, in class and name order.
    static std::vector<std::string> listing(const char *file)
    {
        std::vector<std::string> out;
        ddb_handle h = f_open(file, 0);
        if (h < 0)
            return out;
        for (int c : {100, 101, 102, 103, 150, 151, 200, 201, 300, 301, 401, 402, 501}) {
            int r = f_first(h, c);
            while (r == 0) {
                out.push_back(std::to_string(c) + " " + f_curkey);
                f_end(h);
                r = f_next(h);
            }
        }
        f_close(h);
        return out;
    }
    static std::string bytes(const char *file)
    {
        std::ifstream f(file, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

// A digest of the loaded element as it is drawn: every polygon and path of
// every figure with its layer, width and points.
std::vector<std::string> *digestout;

int dpoly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *)
{
    std::string s = "P" + std::to_string(layer) + "/" + std::to_string(rec->ptype);
    for (int i = 0; i < rec->npoints; i++)
        s += " " + std::to_string(pts[i].x) + "," + std::to_string(pts[i].y);
    digestout->push_back(s);
    return 0;
}

int dpath(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *)
{
    std::string s = "L" + std::to_string(layer) + "/" + std::to_string(rec->width);
    for (int i = 0; i < rec->npoints; i++)
        s += " " + std::to_string(pts[i].x) + "," + std::to_string(pts[i].y);
    digestout->push_back(s);
    return 0;
}

std::vector<std::string> digest()
{
    std::vector<std::string> d;
    digestout = &d;
    for (lay_figure_node *n = figlist; n; n = n->next)
        l_scanflist(n, 0, 0, 0, 0, 0, nullptr, dpoly, dpath, nullptr, nullptr, nullptr, nullptr);
    std::sort(d.begin(), d.end());
    d.push_back("ws " + std::to_string(cp.wslx) + " " + std::to_string(cp.wsly) + " " +
                std::to_string(cp.wsux) + " " + std::to_string(cp.wsuy));
    return d;
}

TEST_F(VogFiles, NewElementAsksBeforeDroppingChangesAndNeedsAWorkspace)
{
    load("a.ddb", "board");
    unsavedplan = 1;
    // Declined: the element with its changes stays.
    choose(LAYOUTLINE);
    text("a");
    text("neu");
    text("n");
    EXPECT_EQ(vog::enewelem(), 0);
    EXPECT_STREQ(planname, "board");
    EXPECT_EQ(unsavedplan, 1);
    EXPECT_EQ(iactn, 0);

    // A workspace of no extent is refused before anything changes.
    const char *sizes[][2] = {{"0", "50"}, {"50", "0.0002"}, {"0.0001", "0.0001"}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(s[0]);
        choose(LAYOUTLINE);
        text("a");
        text("neu");
        text("j");
        text(s[0]);
        text(s[1]);
        hg_clrdialog();
        EXPECT_EQ(vog::enewelem(), -1);
        EXPECT_STREQ(dialtext, "Der definierte Arbeitsbereich ist ungueltig!");
        EXPECT_STREQ(planname, "board");
        EXPECT_EQ(iactn, 0);
    }
    // Confirmed with a sound size: the new element is shown.
    choose(LAYOUTLINE);
    text("a");
    text("neu");
    text("j");
    text("40");
    text("30");
    EXPECT_EQ(vog::enewelem(), 0);
    EXPECT_STREQ(planname, "neu");
    EXPECT_STREQ(dialtext, "Plan geladen!");
    EXPECT_GT(cp.wsux - cp.wslx, 0.01);
}

TEST_F(VogFiles, LoadOverUnsavedChangesAsksAndDecliningKeepsTheElement)
{
    load("a.ddb", "board");
    std::vector<std::string> before = digest();
    unsavedplan = 1;
    choose(LAYOUTLINE);
    text("a");
    text("board");
    text("n");
    EXPECT_EQ(vog::eload(0, nullptr, nullptr), 0);
    EXPECT_EQ(unsavedplan, 1);
    EXPECT_EQ(digest(), before);
    EXPECT_EQ(iactn, 0);
}

TEST_F(VogFiles, SaveUnderAnotherNameAsksBeforeOverwritingAnotherElement)
{
    // Another design file with the same library elements.
    {
        std::ofstream("b.ddb", std::ios::binary) << bytes("a.ddb");
    }
    load("a.ddb", "board");
    std::vector<std::string> orig = digest();
    // Into another file under another name: no question; the element and
    // its parameter set are there under the new name.
    text("b");
    text("kopie");
    EXPECT_EQ(vog::esave(1), 0);
    EXPECT_EQ(iactn, 0);
    std::vector<std::string> lb = listing("b.ddb");
    for (const char *e : {"100 kopie", "402 kopie"})
        EXPECT_NE(std::find(lb.begin(), lb.end(), e), lb.end()) << e;
    EXPECT_STREQ(planname, "board");

    // The same name again in the file: another element, so it asks;
    // declined, the file keeps its bytes.
    std::string was = bytes("b.ddb");
    text("b");
    text("kopie");
    text("n");
    EXPECT_EQ(vog::esave(1), 0);
    EXPECT_EQ(iactn, 0);
    EXPECT_TRUE(bytes("b.ddb") == was) << "the file is unchanged";
    // The loaded element under its own name asks nothing.
    text("a");
    text("board");
    EXPECT_EQ(vog::esave(1), 0);
    EXPECT_EQ(iactn, 0);

    // The copy loads as the original was.
    load("b.ddb", "kopie");
    EXPECT_EQ(digest(), orig);
}

TEST_F(VogFiles, DeleteTakesTheCompanionsAndKeepsReferencedElements)
{
    load("a.ddb", "board");
    // The layout's companions of every kind, and a second layout with its
    // own that must stay.
    ASSERT_EQ(vog::esave(0), 0);
    text("a");
    text("zweit");
    ASSERT_EQ(vog::esave(1), 0);
    ddb_handle h = f_open("a.ddb", 1);
    ASSERT_GE(h, 0);
    for (int c : {300, 301})
        for (const char *n : {"board", "zweit"}) {
            ASSERT_EQ(f_storestart(h, c, n, 1), 0);
            ASSERT_EQ(f_storeint(h, 1), 0);
            ASSERT_EQ(f_end(h), 0);
        }
    // A padstack that the parts use.
    ASSERT_EQ(f_first(h, DDB_CL_PADSTACK), 0);
    std::string pstk = f_curkey;
    f_end(h);
    ASSERT_EQ(f_close(h), 0);

    std::vector<std::string> before = listing("a.ddb");
    for (int c : {150, 151, 300, 301, 402})
        ASSERT_NE(std::find(before.begin(), before.end(), std::to_string(c) + " board"),
                  before.end())
            << c;

    // The padstack is refused with the name of the first element using it.
    choose(PADSTACKLINE);
    text("a");
    text(pstk.c_str());
    hg_clrdialog();
    EXPECT_EQ(vog::edelelem(), -1);
    EXPECT_EQ(strncmp(dialtext, "Element wird von '", 18), 0) << dialtext;
    EXPECT_EQ(listing("a.ddb"), before);
    EXPECT_EQ(iactn, 0);

    // The layout goes with its traces, levels, router job and parameters
    // and its parameter set, and nothing else does (its net list stays).
    choose(LAYOUTLINE);
    text("a");
    text("board");
    text("j");
    EXPECT_EQ(vog::edelelem(), 0);
    EXPECT_EQ(iactn, 0);
    std::vector<std::string> expect;
    for (const auto &e : before) {
        int c = atoi(e.c_str());
        bool gone = e.substr(3) == " board" &&
                    (c == 100 || c == 150 || c == 151 || c == 300 || c == 301 || c == 402);
        if (!gone)
            expect.push_back(e);
    }
    EXPECT_EQ(listing("a.ddb"), expect);
    EXPECT_EQ(expect.size() + 6, before.size());
}

TEST_F(VogFiles, ReplaceIntoAFileWithoutTheElementAsksNothing)
{
    load("a.ddb", "board");
    // dst b.ddb has no layout "board": no question (a wait for one would
    // find no answer).
    choose(LAYOUTLINE);
    text("b");
    text("board");
    text("a");
    hg_clrdialog();
    EXPECT_EQ(vog::ereplelem(), 0);
    EXPECT_EQ(iactn, 0);
    std::vector<std::string> lb = listing("b.ddb");
    EXPECT_NE(std::find(lb.begin(), lb.end(), "100 board"), lb.end());
    // Now it is there: the question comes, and a no keeps the file.
    std::string was = bytes("b.ddb");
    choose(LAYOUTLINE);
    text("b");
    text("board");
    text("a");
    text("n");
    EXPECT_EQ(vog::ereplelem(), 0);
    EXPECT_EQ(iactn, 0);
    EXPECT_TRUE(bytes("b.ddb") == was) << "the file is unchanged";
}

TEST_F(VogFiles, AutosaveWritesTheBackupAfterTheIntervalOnly)
{
    // Interval 0: the clock stands and nothing is written.
    autosaveivl = 0;
    vf_setclock(1000);
    load("a.ddb", "board");
    unsavedplan = 1;
    vf_setclock(1000 + 3600 * 24);
    checkautosave();
    EXPECT_NE(access("a.bak", F_OK), 0);

    // Interval 2 minutes: not before, then once.
    autosaveivl = 2;
    vf_setclock(5000);
    startasaveclock();
    vf_setclock(5000 + 119);
    checkautosave();
    EXPECT_NE(access("a.bak", F_OK), 0);
    vf_setclock(5000 + 120);
    checkautosave();
    ASSERT_EQ(access("a.bak", F_OK), 0);
    EXPECT_EQ(unsavedplan, 1) << "the element stays unsaved";
    EXPECT_STREQ(pfname, "a.ddb");
    std::vector<std::string> lb = listing("a.bak");
    EXPECT_NE(std::find(lb.begin(), lb.end(), "100 board"), lb.end());
    EXPECT_EQ(asavelasttime, 5000 + 120);

    // A design file name of 200 characters: the backup name is cut before
    // ".bak".
    std::string longname(196, 'x');
    longname += ".ddb";
    char bak[VOG_MAXPATH + 1];
    vf_bakname(longname.c_str(), bak);
    EXPECT_EQ(std::string(bak), std::string(196, 'x') + ".bak");
    std::string l2 = std::string(199, 'y') + "z";
    vf_bakname(l2.c_str(), bak);
    EXPECT_EQ(std::string(bak), std::string(196, 'y') + ".bak");
}

// The texts the listing writes, in order, through the device's text call.
std::vector<std::string> *textsout;
gr_device realdev;

void texts(void *c, unsigned long d, int x, int y, const char *t, int len)
{
    textsout->push_back(std::string(t, (size_t)len));
    realdev.imagetext(c, d, x, y, t, len);
}

TEST_F(VogFiles, ListingPagesThroughTheNamesAndStartsAgainAfterTheEnd)
{
    // 60 pads with names that take a line each.
    std::vector<std::string> names;
    ddb_handle h = f_open("l.ddb", 1);
    ASSERT_GE(h, 0);
    for (int i = 0; i < 60; i++) {
        char n[41];
        snprintf(n, sizeof n, "n%02d%s", i, std::string(35, 'x').c_str());
        names.push_back(n);
        ASSERT_EQ(f_storestart(h, DDB_CL_PAD, n, 1), 0);
        ASSERT_EQ(f_storeint(h, 1), 0);
        ASSERT_EQ(f_end(h), 0);
    }
    ASSERT_EQ(f_close(h), 0);

    std::vector<std::string> out;
    textsout = &out;
    realdev = *gr_dev;
    gr_device spy = realdev;
    spy.imagetext = texts;
    gr_device *keep = gr_dev;
    gr_dev = &spy;
    choose(3);          // pads
    text("l");
    text("");           // next page
    text("");           // after the end: the first page again
    text("a");
    int r = efiledir();
    gr_dev = keep;
    ASSERT_EQ(r, 0);
    EXPECT_EQ(iactn, 0);

    // Pages: each opens with its head line; entries " : name", the end
    // mark " - Ende -".
    std::vector<std::vector<std::string>> pages;
    // (The text window draws a text again when it is entered, so repeats
    // of the text drawn last are one text.)
    std::string last;
    for (const std::string &t : out) {
        if (t == last)
            continue;
        if (t.rfind("Typ : ", 0) == 0) {
            EXPECT_NE(t.find("l.ddb"), std::string::npos) << t;
            if (pages.empty() || !pages.back().empty())
                pages.emplace_back();
        } else if (!pages.empty() && (t.rfind(" : ", 0) == 0 || t == " - Ende -")) {
            if (std::find(pages.back().begin(), pages.back().end(), t) != pages.back().end())
                continue;
            pages.back().push_back(t);
        } else {
            continue;
        }
        last = t;
    }
    ASSERT_EQ(pages.size(), 3u) << "two pages of names, then the first again";
    std::vector<std::string> shown(pages[0]);
    shown.insert(shown.end(), pages[1].begin(), pages[1].end());
    std::vector<std::string> want;
    for (const auto &n : names)
        want.push_back(" : " + n);
    want.push_back(" - Ende -");
    EXPECT_EQ(shown, want);
    EXPECT_LE((int)pages[0].size(), hg_twrows - 3) << "rows 2 to the second-last";
    ASSERT_FALSE(pages[2].empty());
    EXPECT_EQ(pages[2].front(), want.front());
}

} // namespace
