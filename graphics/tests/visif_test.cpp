// Dialog module on the memory raster in side-menu mode: error texts, name
// normalisation and extensions, confirmation, the name and file requests
// with their list popup and paging, and the directory tree chooser.
#include "graphics/tests/hgintest.h"
#include "graphics/visifmot.h"
#include "graphics/xtest/xvfbfix.h"

#include "base/fileacc.h"
#include "base/filesys.h"

#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Keeps the memory window as a PNG artefact (24-bit pixels 0xRRGGBB).
void keepwindow(const char *name)
{
    const gr_raster *r = gr_rasterof(gr_devwindow);
    std::vector<unsigned char> rgb((size_t)r->w * r->h * 3);
    for (size_t i = 0; i < (size_t)r->w * r->h; i++) {
        rgb[3 * i] = (unsigned char)(r->pix[i] >> 16);
        rgb[3 * i + 1] = (unsigned char)(r->pix[i] >> 8);
        rgb[3 * i + 2] = (unsigned char)r->pix[i];
    }
    xt_artefactpng(name, rgb.data(), r->w, r->h);
}

struct Dialogs : ::testing::Test {
    MemLayer layer;
    TestDir work;
    char oldcwd[512] = "";
    void SetUp() override
    {
        layer.start();
        vi_reset();
        Script::at(wareax1 + wsxrange / 2, wareay1 + wsyrange / 2);
        grs.keybuf = 0;
        grs.msbstat = 0;
        ASSERT_NE(getcwd(oldcwd, sizeof oldcwd), nullptr);
        ASSERT_EQ(chdir(work.path.c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(oldcwd), 0);
        hg_clriactqueue();
        mcancelreqcnt = 0;
        vi_reset();
    }
    void mkdirs(std::initializer_list<const char *> dirs)
    {
        for (const char *d : dirs)
            ASSERT_EQ(mkdir(work.file(d).c_str(), 0755), 0) << d;
    }
    // The names of the list entries printed since the log was cleared.
    static std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        for (const std::string &l : printed()) {
            std::string t = l.substr(l.find(' ', l.find(' ') + 1) + 1);
            if (t.rfind(" : ", 0) == 0)
                out.push_back(t.substr(3));
        }
        return out;
    }
};

TEST_F(Dialogs, EveryDatabaseStatusHasItsText)
{
    const struct {
        int status;
        const char *text;
    } cases[] = {
        {1, "Zu wenig Speicherplatz!"},
        {2, "Dateianlage fehlgeschlagen!"},
        {3, "Dateizugriff fehlgeschlagen!"},
        {4, "Zu viele offene Dateien im System!"},
        {5, "Datei ist keine CAD Datei!"},
        {6, "Die Dateistruktur ist beschaedigt!"},
        {7, "Ungueltiger Name!"},
        {8, "Der Dateiaufbau ist fehlerhaft!"},
        {9, "Funktion fuer altes Format nicht verfuegbar!"},
        {10, "Datenbank Limit ueberschritten!"},
        {11, "Datei ist zur Programmversion inkompatibel!"},
        {128, "Plan nicht gefunden!"},
        {129, "Plan existiert bereits!"},
        {130, "Datei nicht gefunden!"},
        {131, "Allgemeiner Dateifehler!"},
        {0, "Allgemeiner Dateifehler!"},
        {12, "Allgemeiner Dateifehler!"},
        {256, "Allgemeiner Dateifehler!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        vi_outmemflag = 0;
        d_errstat = c.status;
        vi_fileerr();
        EXPECT_STREQ(dialtext, c.text);
        EXPECT_EQ(vi_outmemflag, c.status == 1);
    }
    // The other reports, and the table's look-up by key at both ends.
    vi_diraccerr();
    EXPECT_STREQ(dialtext, "Inhaltsverzeichnis Zugriff fehlgeschlagen!");
    vi_badvalue();
    EXPECT_STREQ(dialtext, "Ungueltiger numerischer Wert!");
    EXPECT_STREQ(vi_msgtext("MSGASKFILE"), "Dateiname ? ");
    EXPECT_STREQ(vi_msgtext("MSGINFO"), "Info");
    EXPECT_STREQ(vi_msgtext("UINACCEPT"), "j");
    EXPECT_EQ(vi_msgtext("MSGNONE"), nullptr);
}

TEST_F(Dialogs, MessageDatabaseReplacesTexts)
{
    ProgDir &pd = layer.pd;
    ddb_handle h = f_open(pd.file("language.dat").c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, 700, "visifmsg", 1), 0);
    ASSERT_EQ(f_storeint(h, 1), 0);
    ASSERT_EQ(f_storestr(h, "MSGBADNAME", 15), 0);
    ASSERT_EQ(f_storestr(h, "Name falsch!", 60), 0);
    ASSERT_EQ(f_storeint(h, 0), 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
    EXPECT_EQ(vi_init("", ""), 0);
    vi_badname();
    EXPECT_STREQ(dialtext, "Name falsch!");
    vi_reset();
    vi_badname();
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");
}

TEST_F(Dialogs, NamesAndExtensions)
{
    const struct {
        const char *in, *elem, *file;
    } names[] = {
        {"Layout 1", "layout", "Layout"},
        {"  Board", "board", "Board"},
        {"A?B", "", ""},
        {"a*", "", ""},
        {"tab\there", "", ""},
        {"Work/Boards/Main.DDB x", "work/boards/main.ddb", "Work/Boards/Main.DDB"},
        {"", "", ""},
    };
    for (const auto &c : names) {
        SCOPED_TRACE(c.in);
        char a[64], b[64];
        strcpy(a, c.in);
        strcpy(b, c.in);
        vi_formname(a);
        vi_formfname(b);
        EXPECT_STREQ(a, c.elem);
        EXPECT_STREQ(b, c.file);
    }
    const struct {
        const char *in, *cat, *rem;
    } exts[] = {
        {"board", "board.ddb", "board"},
        {"board.old", "board.old", "board"},
        {"dir.x/board", "dir.x/board.ddb", "dir.x/board"},
        {"dir\\sub.d\\b", "dir\\sub.d\\b.ddb", "dir\\sub.d\\b"},
        {"a.b.c", "a.b.c", "a.b"},
    };
    for (const auto &c : exts) {
        SCOPED_TRACE(c.in);
        char a[64], b[64];
        strcpy(a, c.in);
        strcpy(b, c.in);
        vi_catext(a, ".ddb");
        vi_remext(b);
        EXPECT_STREQ(a, c.cat);
        EXPECT_STREQ(b, c.rem);
    }
    char cl[64];
    EXPECT_EQ(vi_classnamemsg(510, cl), 0);
    EXPECT_STREQ(cl, "Farbpalette");
    EXPECT_EQ(vi_classnamemsg(1201, cl), 0);
    EXPECT_STREQ(cl, "WUC-Library");
    EXPECT_EQ(vi_classnamemsg(150, cl), -1);
}

TEST_F(Dialogs, ConfirmationByQueueAndByKey)
{
    ASSERT_EQ(hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, "J", 0, 0, 0), 0);
    EXPECT_EQ(vi_confirm(), 1);
    EXPECT_STREQ(dialtext, "Bestaetigt, wird durchgefuehrt!");
    EXPECT_EQ(wpopdispflag, 0);                 // nothing was shown

    Script s;
    s.keys("j\r");
    EXPECT_EQ(vi_confmsg("Loeschen? "), 1);
    s.keys("x\r");
    EXPECT_EQ(vi_confmsg(nullptr), 0);
    EXPECT_STREQ(dialtext, "Operation abgebrochen!");
    EXPECT_EQ(wpopdispflag, 0);
    EXPECT_TRUE(s.steps.empty());
}

TEST_F(Dialogs, DesignFileRequests)
{
    Script s;
    char buf[VI_MAXPATH + 1] = "unchanged";
    s.keys("board\r");
    ASSERT_EQ(vi_askpfname(buf, 0), 0);
    EXPECT_STREQ(buf, "board.ddb");
    // Capitals of a file name stay, and a given extension is kept.
    s.keys("Boards.Old\r");
    ASSERT_EQ(vi_askpfname(buf, 0), 0);
    EXPECT_STREQ(buf, "Boards.Old");

    // Escape fails without a message.
    strcpy(buf, "unchanged");
    hg_prtdialog("");
    s.key(27);
    EXPECT_EQ(vi_askpfname(buf, 0), -1);
    EXPECT_STREQ(buf, "unchanged");
    EXPECT_STREQ(dialtext, "Dateiname ? ");
    mcancelreqcnt = 0;

    // A missing file with the must-exist flag; an invalid name.
    s.keys("missing\r");
    EXPECT_EQ(vi_askpfname(buf, 1), -1);
    EXPECT_STREQ(dialtext, "Datei nicht gefunden!");
    s.keys("a?b\r");
    EXPECT_EQ(vi_askpfname(buf, 0), -1);
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");

    // The project default takes an empty answer; a queued text is normalised.
    vi_init("Proj.ddb", "");
    s.keys("\r");
    ASSERT_EQ(vi_askpfname(buf, 0), 0);
    EXPECT_STREQ(buf, "Proj.ddb");
    ASSERT_EQ(hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, "Other x", 0, 0, 0), 0);
    ASSERT_EQ(vi_asksfname(buf), 0);
    EXPECT_STREQ(buf, "Other.ddb");
    EXPECT_TRUE(s.steps.empty());
    EXPECT_EQ(wpopdispflag, 0);
}

TEST_F(Dialogs, ListPopupPagesOverManyFiles)
{
    const int n = 90;
    for (int i = 0; i < n; i++) {
        char name[32];
        snprintf(name, sizeof name, "file%02d.ddb", i);
        work.touch(name);
    }
    work.touch("other.txt");
    mkdirs({"sub.ddb"});
    std::vector<std::vector<std::string>> pages;
    Script s;
    auto page = [&] {
        s.steps.push_back([&] { pages.push_back(entries()); });
    };
    // Forward twice, back twice, then forward past the end.
    printed();
    page();
    for (const char *k : {"?", "?", "<", "<", "?", "?", "?"}) {
        s.key(k[0]);
        s.key('\r');
        page();
    }
    for (const char *k = "file07\r"; *k; k++)
        s.key((unsigned char)*k);
    char buf[VI_MAXPATH + 1];
    ASSERT_EQ(vi_askpfname(buf, 0), 0);
    EXPECT_STREQ(buf, "file07.ddb");
    ASSERT_EQ(pages.size(), 8u);
    // Each page goes on where the last one ended, in name order; together
    // three pages show every name once.
    std::vector<std::string> all;
    for (int i = 0; i < 3; i++)
        all.insert(all.end(), pages[i].begin(), pages[i].end());
    std::vector<std::string> want;
    for (int i = 0; i < n; i++) {
        char name[32];
        snprintf(name, sizeof name, "file%02d.ddb", i);
        want.push_back(name);
    }
    ASSERT_EQ(all, want) << "the list is expected to fill exactly three pages";
    EXPECT_EQ(pages[3], pages[1]);
    EXPECT_EQ(pages[4], pages[0]);
    EXPECT_EQ(pages[5], pages[1]);
    EXPECT_EQ(pages[7], pages[0]);              // after the last page the first
    for (const auto &p : pages)
        for (const std::string &e : p) {
            EXPECT_EQ(e.rfind("file", 0), 0u) << e;
        }
}

TEST_F(Dialogs, AnyFileListLeavesOutDatabaseExtensions)
{
    work.touch("notes.DDB");
    work.touch("readme.txt");
    work.touch("prog.wuc");
    work.touch(".hidden");
    mkdirs({"subdir"});
    std::vector<std::string> shown;
    Script s;
    printed();
    s.steps.push_back([&] { shown = entries(); });
    for (const char *k = "ReadMe.TXT\r"; *k; k++)
        s.key((unsigned char)*k);
    char buf[VI_MAXPATH + 1];
    ASSERT_EQ(vi_askfilename(buf, "-", nullptr), 0);
    EXPECT_STREQ(buf, "ReadMe.TXT");
    EXPECT_EQ(shown, std::vector<std::string>{"readme.txt"});
    // An empty answer and Escape fail without a message.
    hg_prtdialog("");
    s.key('\r');
    EXPECT_EQ(vi_askfilename(buf, "-", "Datei : "), -1);
    EXPECT_STREQ(dialtext, "Datei : ");
}

TEST_F(Dialogs, ElementRequests)
{
    std::string f = work.file("lib.ddb");
    ddb_handle h = f_open(f.c_str(), 1);
    ASSERT_GE(h, 0);
    for (const char *n : {"zeta", "alpha", "mid"}) {
        ASSERT_EQ(f_storestart(h, 100, n, 1), 0);
        ASSERT_EQ(f_storeint(h, 1), 0);
        ASSERT_EQ(f_end(h), 0);
    }
    ASSERT_EQ(f_close(h), 0);
    std::vector<std::string> shown;
    Script s;
    printed();
    s.steps.push_back([&] { shown = entries(); });
    for (const char *k = "Layout 1\r"; *k; k++)
        s.key((unsigned char)*k);
    char buf[VI_MAXNAME + 1];
    ASSERT_EQ(vi_askpname(buf, f.c_str(), 100), 0);
    EXPECT_STREQ(buf, "layout");
    EXPECT_EQ(shown, (std::vector<std::string>{"alpha", "mid", "zeta"}));

    // A missing file lists nothing and is no error; A?B is invalid.
    for (const char *k = "A?B\r"; *k; k++)
        s.key((unsigned char)*k);
    hg_prtdialog("");
    EXPECT_EQ(vi_askpname(buf, work.file("none.ddb").c_str(), 100), -1);
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");
    // The default element name of a layout request.
    vi_init("", "Main");
    s.key('\r');
    ASSERT_EQ(vi_askpname(buf, f.c_str(), 100), 0);
    EXPECT_STREQ(buf, "main");
    // Not for other classes: an empty answer is invalid there.
    s.key('\r');
    EXPECT_EQ(vi_askpname(buf, f.c_str(), 101), -1);
    // A class without a display name fails the list.
    s.steps.clear();
    EXPECT_EQ(vi_askpname(buf, f.c_str(), 150), -1);
    EXPECT_EQ(wpopdispflag, 0);
}

TEST_F(Dialogs, PlotFileNames)
{
    char buf[VI_MAXNAME + 1] = "out.plt";
    Script s;
    s.key('\r');
    // An empty answer fails; the default is named in the prompt.
    EXPECT_EQ(vi_askplotfname(buf, nullptr), -1);
    EXPECT_STREQ(dialtext, "Plotdatei ('out.plt') ? ");
    s.keys("-\r");
    ASSERT_EQ(vi_askplotfname(buf, nullptr), 0);
    EXPECT_STREQ(buf, "");
    s.keys("Plot.HPG\r");
    ASSERT_EQ(vi_askplotfname(buf, "Ausgabe [%s] : "), 0);
    EXPECT_STREQ(buf, "Plot.HPG");
}

// Elements of a class written into a design file.
void writeelems(const std::string &file, int eclass, std::initializer_list<const char *> names)
{
    ddb_handle h = f_open(file.c_str(), 1);
    ASSERT_GE(h, 0);
    for (const char *n : names) {
        ASSERT_EQ(f_storestart(h, eclass, n, 1), 0);
        ASSERT_EQ(f_storeint(h, 1), 0);
        ASSERT_EQ(f_end(h), 0);
    }
    ASSERT_EQ(f_close(h), 0);
}

TEST_F(Dialogs, LibraryPartRequest)
{
    writeelems(work.file("lib.ddb"), 801, {"r1", "c2"});
    writeelems(work.file("Caps.ddb"), 801, {"c9"});
    std::string dir = work.path + "/";
    char name[VI_MAXNAME + 1], lib[VI_MAXPATH + 1];
    Script s;
    // A typed file/part: the file keeps its case, the part is lower-cased.
    s.keys("Caps/C9\r");
    ASSERT_EQ(vi_asksym(name, lib, 801, dir.c_str(), "", "", 0), 0);
    EXPECT_STREQ(name, "c9");
    EXPECT_EQ(lib, dir + "Caps.ddb");

    // "?" lists the design files; a file with an empty part lists its
    // elements; then an empty answer takes the default name.
    std::vector<std::string> files, elems;
    printed();
    s.keys("?\r");
    s.steps.push_back([&] { files = entries(); });
    s.keys("lib/\r");
    s.steps.push_back([&] { elems = entries(); });
    s.key('\r');
    ASSERT_EQ(vi_asksym(name, lib, 801, dir.c_str(), "", "R1", 0), 0);
    EXPECT_STREQ(name, "r1");
    EXPECT_EQ(lib, dir + "lib.ddb");
    EXPECT_EQ(files, (std::vector<std::string>{"Caps.ddb", "lib.ddb"}));
    EXPECT_EQ(elems, (std::vector<std::string>{"c2", "r1"}));

    // "-" and a leading "/" fail; the popup is closed every time.
    s.keys("-\r");
    EXPECT_EQ(vi_asksym(name, lib, 801, dir.c_str(), "", "", 0), -1);
    s.keys("/x\r");
    EXPECT_EQ(vi_asksym(name, lib, 801, dir.c_str(), "", "", 0), -1);
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");
    EXPECT_EQ(wpopdispflag, 0);
    EXPECT_TRUE(s.steps.empty());
}

TEST_F(Dialogs, UserLanguageProgramRequest)
{
    writeelems(layer.pd.file("kprefs.dat"), 1200, {"drc", "autorun"});
    std::vector<std::string> shown;
    Script s;
    printed();
    s.key('\r');                               // an empty answer shows the list
    s.steps.push_back([&] { shown = entries(); });
    s.keys("Drc\r");
    char buf[VI_MAXNAME + 1];
    ASSERT_EQ(vi_askulpname(buf), 0);
    EXPECT_STREQ(buf, "drc");
    EXPECT_EQ(shown, (std::vector<std::string>{"autorun", "drc"}));
    // Escape fails without a message.
    hg_prtdialog("");
    s.key(27);
    EXPECT_EQ(vi_askulpname(buf), -1);
    EXPECT_STREQ(dialtext, "Programmname (<?>:Liste) ? ");
    EXPECT_EQ(wpopdispflag, 0);
}

// ---- Directory tree chooser -------------------------------------------------------------

TEST_F(Dialogs, DirectoryChooserAnswers)
{
    char buf[VI_MAXPATH + 1] = "keep/";
    Script s;
    // No subdirectories.
    EXPECT_EQ(vi_askpathname(buf, work.path.c_str(), nullptr), -1);
    EXPECT_STREQ(dialtext, "Keine Verzeichnisse hier gefunden!");

    mkdirs({"a", "a/b", "c"});
    // A link back to an ancestor and one to the root: the scan ends and
    // neither link is shown as a directory.
    ASSERT_EQ(symlink("..", work.file("a/b/up").c_str()), 0);
    ASSERT_EQ(symlink(work.path.c_str(), work.file("c/root").c_str()), 0);
    std::vector<std::string> texts;
    printed();
    s.steps.push_back([&] {
        for (const std::string &l : printed())
            texts.push_back(l.substr(l.find(' ', l.find(' ') + 1) + 1));
    });
    s.keys("+0\r");
    ASSERT_EQ(vi_askpathname(buf, work.path.c_str(), nullptr), 0);
    EXPECT_EQ(buf, work.path + "/");
    std::set<std::string> seen(texts.begin(), texts.end());
    EXPECT_TRUE(seen.count("a") && seen.count("b") && seen.count("c"));
    EXPECT_FALSE(seen.count("up") || seen.count("root"));

    const struct {
        const char *keys, *before, *after;
        int result;
    } cases[] = {
        {"Work/Boards\r", "", "Work/Boards/", 0},
        {"work/\r", "", "work/", 0},
        {"\x1b", "keep/", "keep/", 0},          // Escape keeps the caller's text
        {"\r", "keep/", "keep/", 0},
        {"+999\r", "", "+999", 0},              // not an index: the text itself
        {"a*b\r", "keep/", "keep/", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        strcpy(buf, c.before);
        s.keys(c.keys);
        EXPECT_EQ(vi_askpathname(buf, work.path.c_str(), nullptr), c.result);
        EXPECT_STREQ(buf, c.after);
        mcancelreqcnt = 0;
        EXPECT_TRUE(s.steps.empty());
    }
    EXPECT_EQ(wpopdispflag, 0);
}

TEST_F(Dialogs, DirectoryChooserPagesThroughAWideTree)
{
    // Forty directories with three subdirectories each need several pages.
    for (int i = 0; i < 40; i++) {
        std::string d = "dir" + std::to_string(i);
        ASSERT_EQ(mkdir(work.file(d.c_str()).c_str(), 0755), 0);
        for (int j = 0; j < 3; j++)
            ASSERT_EQ(mkdir(work.file((d + "/s" + std::to_string(j)).c_str()).c_str(), 0755), 0);
    }
    work.touch("dir3/s1/x.ddb");
    // A chain too deep for a 200-character path is read only as far as it fits.
    std::string deep = "deep";
    ASSERT_EQ(mkdir(work.file(deep.c_str()).c_str(), 0755), 0);
    for (int i = 0; i < 6; i++) {
        deep += "/" + std::string(40, (char)('k' + i));
        ASSERT_EQ(mkdir(work.file(deep.c_str()).c_str(), 0755), 0);
    }
    std::vector<std::set<std::string>> pages;
    Script s;
    auto page = [&] {
        s.steps.push_back([&] {
            // The directory names (the dialog line's echo left out).
            std::set<std::string> p;
            for (const std::string &l : printed()) {
                std::string t = l.substr(l.find(' ', l.find(' ') + 1) + 1);
                if (isalpha((unsigned char)t[0]) && t.find(' ') == std::string::npos)
                    p.insert(t);
            }
            pages.push_back(p);
            if (pages.size() == 1)
                keepwindow("first_page");
        });
    };
    printed();
    page();
    for (int i = 0; i < 6; i++) {
        s.keys("-0\r");
        page();
    }
    s.key(27);
    char buf[VI_MAXPATH + 1] = "";
    ASSERT_EQ(vi_askpathname(buf, work.path.c_str(), nullptr), 0);
    mcancelreqcnt = 0;
    ASSERT_EQ(pages.size(), 7u);
    // Every directory is on some page, and the pages come round again.
    std::set<std::string> names;
    for (const auto &p : pages)
        names.insert(p.begin(), p.end());
    for (int i = 0; i < 40; i++)
        EXPECT_TRUE(names.count("dir" + std::to_string(i))) << i;
    EXPECT_TRUE(names.count("x.ddb") == 0 && names.count("s1+"));
    EXPECT_TRUE(names.count(std::string(40, 'k')));
    EXPECT_FALSE(names.count(std::string(40, 'p')));
    EXPECT_NE(pages[0], pages[1]);
    bool again = false;
    for (size_t i = 1; i < pages.size(); i++)
        again |= pages[i] == pages[0];
    EXPECT_TRUE(again) << "paging past the last page shows the first";
}


TEST_F(Dialogs, DirectoryChooserCutsATallBoxAndZoomsIntoIt)
{
    mkdirs({"big", "small"});
    for (int i = 0; i < 40; i++)
        ASSERT_EQ(mkdir(work.file(("big/d" + std::to_string(i)).c_str()).c_str(), 0755), 0);
    std::string zoom;
    std::set<std::string> first, zoomed;
    auto names = [](std::set<std::string> &out) {
        for (const std::string &l : printed())
            out.insert(l.substr(l.find(' ', l.find(' ') + 1) + 1));
    };
    Script s;
    printed();
    s.steps.push_back([&] {
        names(first);
        keepwindow("cut");
        // The cut box's choice: "-" and an index other than the root's.
        for (int i = 0; i < selitn; i++)
            if (selitl[i].answer[0] == '-' && strcmp(selitl[i].answer, "-0") != 0)
                zoom = selitl[i].answer;
        // Type it next.
        std::string k = zoom + "\r";
        for (auto c = k.rbegin(); c != k.rend(); ++c) {
            char ch = *c;
            s.steps.push_front([ch] { grs.keybuf = (unsigned char)ch; });
        }
    });
    s.steps.push_back([&] {
        names(zoomed);
        keepwindow("zoomed");
    });
    s.keys("=\r+0\r");
    char buf[VI_MAXPATH + 1] = "";
    ASSERT_EQ(vi_askpathname(buf, work.path.c_str(), nullptr), 0);
    EXPECT_EQ(buf, work.path + "/");
    ASSERT_FALSE(zoom.empty()) << "the tall box shows a ZOOM choice";
    EXPECT_TRUE(first.count("...ZOOM"));
    EXPECT_TRUE(first.count("small"));
    EXPECT_FALSE(first.count("d39"));
    for (int i = 0; i < 40; i++)
        EXPECT_TRUE(zoomed.count("d" + std::to_string(i))) << i;
    EXPECT_TRUE(zoomed.count("(Parent)"));
}

} // namespace
