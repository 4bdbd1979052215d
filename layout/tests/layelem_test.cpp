// Element load and save: hand-built boards loaded with their results,
// load/save/load round trips compared byte for byte, failed loads that
// leave nothing behind, group saves and merges, new elements, and library
// elements loaded as macros.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/tests/dbbytes.h"
#include "base/tests/testdir.h"
#include "layout/layelem.h"
#include "layout/layfont.h"
#include "layout/layitem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/rules/rulesys.h"
#include "layout/tests/elemfix.h"
#include "layout/tests/loglvals.h"

namespace {

class ElemIo : public ::testing::Test {
protected:
    TestDir dir;
    std::string board;

    void SetUp() override
    {
        m_setfaillimit(-1);
        f_setclock(1700000000);
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
        ASSERT_EQ(storefile(dir.file(LAY_FONTFILE), {{LAY_FONTCLASS, "standard", {1, 0}}}), 0);
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        li_initfont();
        board = dir.file("b.ddb");
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        delplanbuf();
        l_initlay();
        l_hooks = lay_kern_hooks{};
        li_initfont();
        f_reset();
        f_setclock(-1);
        vs_progdir[0] = '\0';
    }
    int load(const std::string &file, const char *name = "board", int eclass = 100)
    {
        return l_loadelem(file.c_str(), eclass, name, nullptr, 0, 0.0, 0.0);
    }
    int count(int pooltype)
    {
        int n = 0;
        for (lay_figure_node *f = figlist; f; f = f->next)
            n += pooll[f->poolidx]->type == pooltype;
        return n;
    }
    lay_macro_header *mac(int eclass, const char *name)
    {
        for (int i = 0; i < pooln; i++) {
            auto *h = static_cast<lay_macro_header *>(pooll[i]->data);
            if (pooll[i]->type == LAY_PT_MACRO && h && h->ddbclass == eclass &&
                strcmp(h->name, name) == 0)
                return h;
        }
        return nullptr;
    }
    // Every power layer and every slot of every node that has an extent
    // (a reference to a missing macro has none) holds a level.
    bool levelsset()
    {
        for (int i = 0; i < LAY_NPOWLAY; i++)
            if (powlevel[i] < 0 || powlevel[i] >= levin)
                return false;
        for (lay_figure_node *f = figlist; f; f = f->next) {
            if (f->layer == LAY_NOTSET)
                continue;
            if (f->levcnt == LAY_NOTSET || !f->levels)
                return false;
            for (int i = 0; i < f->levcnt; i++)
                if (f->levels[i] < 0 || f->levels[i] >= levin)
                    return false;
        }
        return true;
    }
    int livepool()
    {
        int n = 0;
        for (int i = 0; i < pooln; i++)
            n += pooll[i]->data != nullptr;
        return n;
    }
};

} // namespace

TEST_F(ElemIo, BoardLoadsWithItsLibraryNetlistAndTracks)
{
    ASSERT_EQ(ef_board(board), 0);
    ASSERT_EQ(load(board), 0) << d_errstat;
    EXPECT_EQ(planclass, 100);
    EXPECT_STREQ(planname, "board");
    EXPECT_EQ(pfname, board);
    EXPECT_STREQ(fontname, "standard");
    // Outline, two parts, text; then the trace and the via of class 150.
    std::vector<int> types;
    for (lay_figure_node *f = figlist; f; f = f->next)
        types.push_back(pooll[f->poolidx]->type);
    EXPECT_EQ(types, (std::vector<int>{LAY_PT_POLY, LAY_PT_NREF, LAY_PT_NREF, LAY_PT_TEXT,
                                       LAY_PT_PATH, LAY_PT_UNREF}));
    for (auto [c, n] : {std::pair<int, const char *>{103, "sq"}, {102, "ps"}, {101, "dip"}}) {
        ASSERT_NE(mac(c, n), nullptr) << n;
        EXPECT_EQ(mac(c, n)->loadstate & 3, LAY_MAC_READ) << n;
    }
    ASSERT_EQ(cpartn, 2);
    for (int p = 0; p < cpartn; p++)
        for (int k = 0; k < cpartl[p]->pinn; k++)
            EXPECT_GE(cpartl[p]->pins[k]->pinref, 0);
    EXPECT_EQ(fsaveage, LAY_MAXAGE);
    EXPECT_EQ(figlold, figlist);
    // The trace and the via join the first pins of both parts: net GND.
    EXPECT_TRUE(levelsset());
    for (lay_figure_node *f = figlist; f; f = f->next) {
        int t = pooll[f->poolidx]->type;
        if (t == LAY_PT_PATH || t == LAY_PT_UNREF) {
            ASSERT_EQ(f->levcnt, 1);
            EXPECT_EQ(levil[f->levels[0]], 0);
        }
    }
}

// Load, save, load, save: the two saved files are the same bytes, and so
// is a further cycle.
TEST_F(ElemIo, LoadSaveLoadGivesIdenticalFiles)
{
    ASSERT_EQ(ef_board(board), 0);
    std::string f1 = dir.file("one.ddb"), f2 = dir.file("two.ddb"), f3 = dir.file("three.ddb");
    // Each file starts with the library, which a save does not copy.
    for (const std::string &f : {f1, f2, f3}) {
        int h = f_open(f.c_str(), 2);
        ASSERT_GE(h, 0);
        ASSERT_TRUE(ef_library(h));
        ASSERT_EQ(f_close(h), 0);
    }
    ASSERT_EQ(load(board), 0);
    ASSERT_EQ(l_saveelem(f1.c_str(), "board", 0, 0, 0), 0) << d_errstat;
    ASSERT_EQ(load(f1), 0) << d_errstat;
    EXPECT_EQ(unsavedplan, 0);          // the stored levels fit
    EXPECT_TRUE(levelsset());
    ASSERT_EQ(l_saveelem(f2.c_str(), "board", 0, 0, 0), 0);
    ASSERT_EQ(load(f2), 0);
    ASSERT_EQ(l_saveelem(f3.c_str(), "board", 0, 0, 0), 0);
    std::vector<unsigned char> b1 = readbytes(f1);
    ASSERT_FALSE(b1.empty());
    EXPECT_EQ(b1, readbytes(f2));
    EXPECT_EQ(b1, readbytes(f3));
}

// The results of boards that lack something, and that opening never
// rewrites the file.
TEST_F(ElemIo, IncompleteBoardsLoadWithTheirResults)
{
    struct Case {
        const char *what;
        EfBoard b;
        bool font;
        int result;
    };
    EfBoard notracks, nolib, nolibnet, pins, missing, nofont, both;
    notracks.tracks = false;
    nolib.library = false;
    nolib.netlist = false;
    nolibnet.library = false;
    pins.parts[1].pins = {{"1", 0}, {"3", 1}};
    missing.partmacro = "gone";
    both.partmacro = "gone";
    const Case cases[] = {
        {"no levels stored", EfBoard(), true, 0},
        {"no tracks and no levels", notracks, true, 0},
        {"library missing", nolib, true, LAY_LDMISSMAC},
        {"part macro missing", missing, true, LAY_LDMISSMAC},
        // The netlist's parts then have no pins to bind to.
        {"library missing under a netlist", nolibnet, true, LAY_LDPINDIFF},
        {"pins differ", pins, true, LAY_LDPINDIFF},
        {"font missing", nofont, false, LAY_LDNOFONT},
        {"font and part missing", both, false, LAY_LDNOFONT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ef_board(board, c.b), 0);
        if (!c.font) {
            ASSERT_EQ(remove(dir.file(LAY_FONTFILE).c_str()), 0);
            li_initfont();
        }
        std::vector<unsigned char> before = readbytes(board);
        EXPECT_EQ(load(board), c.result) << d_errstat;
        EXPECT_EQ(planclass, 100);
        // No class 151 was stored: levels recomputed, the element marked
        // changed, the file untouched.
        EXPECT_TRUE(levelsset());
        EXPECT_EQ(unsavedplan, 1);
        EXPECT_EQ(readbytes(board), before);
        if (!c.font) {
            ASSERT_EQ(storefile(dir.file(LAY_FONTFILE), {{LAY_FONTCLASS, "standard", {1, 0}}}), 0);
        }
    }
}

// A missing part keeps its references; the save writes them unchanged and
// a later load, after the part arrived, reads it.
TEST_F(ElemIo, MissingPartIsKeptAndRetried)
{
    EfBoard b;
    b.partmacro = "dip2";
    ASSERT_EQ(ef_board(board, b), 0);
    ASSERT_EQ(load(board), LAY_LDMISSMAC);
    ASSERT_NE(mac(101, "dip2"), nullptr);
    EXPECT_EQ(mac(101, "dip2")->loadstate & 3, LAY_MAC_MISSING);
    EXPECT_EQ(count(LAY_PT_NREF), 2);
    ASSERT_EQ(l_saveelem(board.c_str(), "board", 0, 0, 0), 0);
    EXPECT_EQ(unsavedplan, 0);
    EXPECT_EQ(load(board), LAY_LDMISSMAC);
    EXPECT_EQ(unsavedplan, 0);          // stored levels now
    int h = f_open(board.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(EfElem(h, 101, "dip2").ws(0, 0, 10, 10).nref("1", 0, 0, 102, "ps").end());
    ASSERT_EQ(f_close(h), 0);
    // The next completion of macros retries the missing header.
    int m = l_loadmacro(board.c_str(), 101, "dip2", -1);
    ASSERT_GE(m, 0) << d_errstat;
    EXPECT_EQ(static_cast<lay_macro_header *>(pooll[m]->data), mac(101, "dip2"));
    EXPECT_EQ(mac(101, "dip2")->loadstate & 3, LAY_MAC_READ);
}

TEST_F(ElemIo, DamagedOrInterruptedLoadLeavesNoElement)
{
    ASSERT_EQ(ef_board(board), 0);
    std::string bad = dir.file("bad.ddb");
    int h = f_open(bad.c_str(), 2);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(ef_library(h));
    ASSERT_TRUE(EfElem(h, 100, "board").ws(0, 0, 10, 10).i(13).end());      // unknown code
    ASSERT_TRUE(EfElem(h, 100, "short").ws(0, 0, 10, 10).nref("IC1", 0, 0, 101, "dip").endraw());
    ASSERT_EQ(f_close(h), 0);
    for (const char *name : {"board", "short"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(load(board), 0);
        EXPECT_EQ(load(bad, name), -1);
        EXPECT_EQ(d_errstat, strcmp(name, "board") == 0 ? DDB_EDAMAGED : DDB_EEND);
        EXPECT_EQ(planclass, -1);
        EXPECT_EQ(figlist, nullptr);
        EXPECT_EQ(livepool(), 0);
        EXPECT_EQ(cpartn, 0);
        EXPECT_EQ(l_saveelem(board.c_str(), "board", 0, 0, 0), -1);
        EXPECT_EQ(d_errstat, LAY_ENOELEM);
    }
    // An element that is not there leaves the loaded one alone.
    ASSERT_EQ(load(board), 0);
    EXPECT_EQ(load(board, "nothing"), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    EXPECT_EQ(load(dir.file("none.ddb")), -1);
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
    // A file name longer than the element keeps is refused, not cut: a cut
    // name would send the next save to another file.
    EXPECT_EQ(load(dir.path + "/" + std::string(LAY_MAXPATH, 'x')), -1);
    EXPECT_EQ(d_errstat, DDB_EINVAL);
    EXPECT_EQ(planclass, 100);
    EXPECT_STREQ(planname, "board");
}

// Running out of memory anywhere in a load fails it without a partial
// element, or the load succeeds whole.
TEST_F(ElemIo, OutOfMemoryLeavesNoPartialElement)
{
    ASSERT_EQ(ef_board(board), 0);
    bool done = false;
    for (int limit = 0; limit < 5000 && !done; limit++) {
        SCOPED_TRACE(limit);
        m_setfaillimit(limit);
        int r = load(board);
        m_setfaillimit(-1);
        if (r == 0) {
            done = true;
            EXPECT_EQ(count(LAY_PT_NREF), 2);
            break;
        }
        ASSERT_EQ(r, -1);
        ASSERT_EQ(planclass, -1);
        ASSERT_EQ(figlist, nullptr);
        ASSERT_EQ(livepool(), 0);
    }
    EXPECT_TRUE(done);
}

TEST_F(ElemIo, GroupSaveAndMerge)
{
    ASSERT_EQ(ef_board(board), 0);
    ASSERT_EQ(load(board), 0);
    std::string grp = dir.file("grp.ddb");
    // No members: nothing written, not even the file.
    EXPECT_EQ(l_saveelem(grp.c_str(), "g", 1, 0, 0), 0);
    EXPECT_EQ(l_existselem(grp.c_str(), 100, "g"), 0);
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (pooll[f->poolidx]->type != LAY_PT_TEXT)
            f->flags |= LAY_FL_GROUP;
    unsavedplan = 1;
    // Under the loaded element's own name and file: refused.
    EXPECT_EQ(l_saveelem(board.c_str(), "board", 1, 0, 0), -1);
    EXPECT_EQ(d_errstat, DDB_EEXISTS);
    ASSERT_EQ(l_saveelem(board.c_str(), "g", 1, 500, 400), 0);
    EXPECT_EQ(unsavedplan, 1);
    ASSERT_EQ(l_existselem(board.c_str(), 100, "g"), 1);
    EXPECT_EQ(l_existselem(board.c_str(), 200, "g"), 0);
    EXPECT_EQ(l_existselem(board.c_str(), 151, "g"), 0);

    // Merge it with its origin at (1500, 1400): every item moves by
    // (1000, 1000), the outline is not taken twice, clashing part names
    // are marked.
    for (lay_figure_node *f = figlist; f; f = f->next)
        f->flags &= ~LAY_FL_GROUP;
    ASSERT_EQ(l_loadelem(board.c_str(), 100, "g", nullptr, 1, 1500, 1400), 0);
    int polys = 0, groupn = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        polys += pooll[f->poolidx]->type == LAY_PT_POLY;
        if (!(f->flags & LAY_FL_GROUP))
            continue;
        groupn++;
        if (pooll[f->poolidx]->type == LAY_PT_NREF) {
            auto *r = static_cast<lay_named_ref *>(pooll[f->poolidx]->data);
            EXPECT_EQ(r->name[0], '#');
            EXPECT_EQ(r->y, 2000.0f);
        }
    }
    EXPECT_EQ(polys, 1);
    EXPECT_EQ(groupn, 4);       // two parts, trace, via
    EXPECT_STREQ(planname, "board");
}

// A group saved from an element with rules carries them; merging it back
// into that element keeps the element's rules and reports no error of a
// second registration.
TEST_F(ElemIo, MergeIntoElementWithRules)
{
    ASSERT_EQ(ef_board(board), 0);
    ASSERT_EQ(load(board), 0);
    const char *names[] = {"wide"};
    ASSERT_EQ(rl_regobject(RL_OBJELEM, 0, names, 1, nullptr, nullptr), 0);
    figlist->flags |= LAY_FL_GROUP;
    ASSERT_EQ(l_saveelem(board.c_str(), "g", 1, 0, 0), 0);
    figlist->flags &= ~LAY_FL_GROUP;
    l_chkruleerr();
    ASSERT_EQ(l_loadelem(board.c_str(), 100, "g", nullptr, 1, 0, 0), 0);
    if (l_chkruleerr() != 0) {
        EXPECT_NE(rl_errstat, RL_ERROBJDBLD);   // the missing rule file may be reported
    }
    const char **got;
    int n;
    ASSERT_EQ(rl_getobjrules(RL_OBJELEM, 0, &got, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(got[0], "wide");
    m_free(got);
}

TEST_F(ElemIo, FailedMergeRemovesWhatItAdded)
{
    ASSERT_EQ(ef_board(board), 0);
    int h = f_open(board.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(EfElem(h, 101, "grp").ws(0, 0, 10, 10).nref("X1", 0, 0, 102, "ps").i(13).end());
    ASSERT_EQ(f_close(h), 0);
    ASSERT_EQ(load(board), 0);
    size_t before = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        before++;
    EXPECT_EQ(l_loadelem(board.c_str(), 101, "grp", nullptr, 1, 0, 0), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    size_t after = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        after++;
        EXPECT_FALSE(f->flags & LAY_FL_GROUP);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(planclass, 100);
}

// Saving a library element removes the stored levels of every layout of
// the file; the next load recomputes them and marks the layout changed.
TEST_F(ElemIo, SavingALibraryElementDropsStoredLevels)
{
    ASSERT_EQ(ef_board(board), 0);
    ASSERT_EQ(load(board), 0);
    ASSERT_EQ(l_saveelem(board.c_str(), "board", 0, 0, 0), 0);
    ASSERT_EQ(l_saveelem(board.c_str(), "copy", 0, 0, 0), 0);
    ASSERT_EQ(l_existselem(board.c_str(), 151, "copy"), 1);
    ASSERT_EQ(load(board, "dip", 101), 0);
    ASSERT_EQ(l_saveelem(board.c_str(), "dip", 0, 0, 0), 0);
    EXPECT_EQ(l_existselem(board.c_str(), 151, "board"), 0);
    EXPECT_EQ(l_existselem(board.c_str(), 151, "copy"), 0);
    EXPECT_EQ(load(board), 0);
    EXPECT_EQ(unsavedplan, 1);
}

TEST_F(ElemIo, NewElement)
{
    ASSERT_EQ(ef_board(board), 0);
    ASSERT_EQ(load(board), 0);
    EXPECT_EQ(l_newelem(board.c_str(), 100, "board", 100, 100), -1);
    EXPECT_EQ(d_errstat, DDB_EEXISTS);
    EXPECT_EQ(planclass, 100);
    EXPECT_EQ(count(LAY_PT_NREF), 2);

    std::string f = dir.file("new.ddb");
    for (int cls : {100, 102}) {
        SCOPED_TRACE(cls);
        ASSERT_EQ(l_newelem(f.c_str(), cls, "n", 1000, 500), 0) << d_errstat;
        EXPECT_EQ(planclass, cls);
        EXPECT_EQ(unsavedplan, 0);
        EXPECT_EQ(figlist, nullptr);
        EXPECT_EQ(l_existselem(f.c_str(), cls, "n"), 1);
        EXPECT_EQ(cp.wsux - cp.wslx, 1000.0);
        ASSERT_EQ(load(f, "n", cls), 0);
        EXPECT_EQ(unsavedplan, 0);
    }
}

TEST_F(ElemIo, ExistsAndDeleteLevels)
{
    EXPECT_EQ(l_existselem(dir.file("none.ddb").c_str(), 100, "x"), 0);
    ASSERT_EQ(ef_board(board), 0);
    EXPECT_EQ(l_existselem(board.c_str(), 100, "board"), 1);
    EXPECT_EQ(l_existselem(board.c_str(), 100, "x"), 0);
    int h = f_open(board.c_str(), 1);
    ASSERT_GE(h, 0);
    for (const char *n : {"a", "b", "c"})
        ASSERT_TRUE(EfElem(h, 151, n).i(-1000).endraw());
    EXPECT_EQ(l_deledcon(h), 0);
    EXPECT_EQ(f_first(h, 151), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    EXPECT_EQ(f_search(h, 100, "board"), 0);
    f_end(h);
    ASSERT_EQ(f_close(h), 0);
}

TEST_F(ElemIo, MacroLoad)
{
    ASSERT_EQ(ef_board(board), 0);
    int m = l_loadmacro(board.c_str(), 101, "dip", -1);
    ASSERT_GE(m, 0) << d_errstat;
    auto *h = static_cast<lay_macro_header *>(pooll[m]->data);
    EXPECT_EQ(h->loadstate & 3, LAY_MAC_READ);
    EXPECT_EQ(h->sizeflag, 1);
    int n = 0;
    for (int i = pooll[m]->next; i >= 0; i = pooll[i]->next)
        n++;
    EXPECT_EQ(n, 3);            // two pins and the text
    // Only the items on the documentary layer of the text.
    l_initlay();
    m = l_loadmacro(board.c_str(), 101, "dip", 1024);
    ASSERT_GE(m, 0);
    ASSERT_GE(pooll[m]->next, 0);
    EXPECT_EQ(pooll[pooll[m]->next]->type, LAY_PT_TEXT);
    EXPECT_EQ(pooll[pooll[m]->next]->next, -1);
    // Missing: -2 and nothing left in the pool.
    l_initlay();
    int hf = f_open(board.c_str(), 1);
    ASSERT_GE(hf, 0);
    ASSERT_TRUE(EfElem(hf, 101, "outer").ws(0, 0, 1, 1).nref("1", 0, 0, 102, "none").end());
    ASSERT_EQ(f_close(hf), 0);
    EXPECT_EQ(l_loadmacro(board.c_str(), 101, "outer", -1), LAY_MACMISSING);
    EXPECT_EQ(livepool(), 0);
    EXPECT_EQ(l_loadmacro(board.c_str(), 101, "absent", -1), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
}

// A library element that references itself, directly or through another,
// is refused instead of being walked without end.
TEST_F(ElemIo, SelfReferencingLibraryIsRefused)
{
    int h = f_open(board.c_str(), 2);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(EfElem(h, 101, "self").ws(0, 0, 1, 1).nref("1", 0, 0, 101, "self").end());
    ASSERT_TRUE(EfElem(h, 101, "a").ws(0, 0, 1, 1).nref("1", 0, 0, 101, "b").end());
    ASSERT_TRUE(EfElem(h, 101, "b").ws(0, 0, 1, 1).nref("1", 0, 0, 101, "a").nref("2", 0, 0, 101, "a").end());
    ASSERT_TRUE(EfElem(h, 100, "board").ws(0, 0, 1, 1).nref("X", 0, 0, 101, "a").end());
    ASSERT_EQ(f_close(h), 0);
    for (const char *n : {"self", "a"}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(l_loadmacro(board.c_str(), 101, n, -1), -1);
        EXPECT_EQ(d_errstat, DDB_EDAMAGED);
        EXPECT_EQ(livepool(), 0);
    }
    EXPECT_EQ(load(board), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    EXPECT_EQ(planclass, -1);
}

TEST_F(ElemIo, ProgressOnlyWhenLevelsAreComputed)
{
    static std::vector<std::pair<int, int>> calls;
    static int abortat;
    auto cb = [](int done, int total) -> int {
        calls.push_back({done, total});
        return static_cast<int>(calls.size()) == abortat;
    };
    ASSERT_EQ(ef_board(board), 0);
    // Levels to compute: the callback follows them and can stop the load.
    abortat = 2;
    calls.clear();
    EXPECT_EQ(l_loadelem(board.c_str(), 100, "board", cb, 0, 0, 0), -1);
    EXPECT_EQ(d_errstat, DDB_ENOMEM);
    EXPECT_EQ(planclass, -1);
    EXPECT_EQ(calls.size(), 2u);
    abortat = 0;
    calls.clear();
    ASSERT_EQ(l_loadelem(board.c_str(), 100, "board", cb, 0, 0, 0), 0);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], (std::pair<int, int>{-1, 6}));
    ASSERT_EQ(l_saveelem(board.c_str(), "board", 0, 0, 0), 0);
    calls.clear();
    ASSERT_EQ(l_loadelem(board.c_str(), 100, "board", cb, 0, 0, 0), 0);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{-1, 6}}));
}
