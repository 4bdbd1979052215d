// The layout made from the CAM program's output of the fixture board:
// plotsee, started as the shell starts it, loads the Gerber and Excellon
// files through its menus and writes the layout through "&Layout erzeugen"
// in connectivity mode; the layout editor, started in a process of its own
// on that design file as the main menu starts it, loads and draws it (a
// screenshot is kept), and its connectivity joins the fixture board's vias
// as the board's own copper does.
#include <math.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "camview/tests/pvcamout.h"
#include "camview/tests/pvxrun.h"
#include "layout/laynet.h"
#include "layouteditor/tests/vogfix.h"

namespace {

// A via of the loaded layout and its connectivity level.
struct via {
    double x, y;
    int level;
    std::string stack;          // the padstack's name
};

std::vector<via> vias()
{
    std::vector<via> v;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (n->poolidx < 0 || !pooll[n->poolidx] || pooll[n->poolidx]->type != 5 || n->levcnt < 1 ||
            !n->levels)
            continue;
        const auto *r = static_cast<const lay_unnamed_ref *>(pooll[n->poolidx]->data);
        int mac = pooll[n->poolidx]->sub;
        const auto *h = mac >= 0 && pooll[mac] ? static_cast<const lay_macro_header *>(pooll[mac]->data)
                                               : nullptr;
        v.push_back({r->x, r->y, n->levels[0], h ? h->name : ""});
    }
    return v;
}

TEST(PvLay, ConvertedLayoutLoadsInTheLayoutEditorWithTheBoardsConnections)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The fixture's vias off the power planes, with their levels.
    std::vector<via> board;
    std::string conv;
    {
        PvProcess vp;
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        pv_camoutputs(vp.pd.dir.path, [&] {
            for (const via &v : vias()) {
                bool plane = false;
                for (int k = 0; k < LAY_NPOWLAY; k++)
                    plane |= v.level == powlevel[k];
                if (!plane)
                    board.push_back(v);
            }
        });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_GT(board.size(), 10u);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
        XProgRun &r = vp.run;
        loadcamfiles(r);
        // "&Layout erzeugen": connectivity mode, file and layout name typed.
        r.menurow(MAINROW + 1);
        r.step(pvmenu(2));
        r.menurow(PULLROW + 7);
        r.step(pvmenu(121));
        r.menurow(PULLROW + 1);
        auto asked = std::make_shared<std::string>();
        r.step([asked] {
            if (!dialtext[0] || strstr(dialtext, "Connectivity"))
                return false;
            *asked = dialtext;
            return true;
        });
        r.type("conv.ddb");
        r.step([asked] { return dialtext[0] && *asked != dialtext; });
        r.type("board");
        r.step([] { return strcmp(dialtext, "Es wurden keine Fehler festgestellt.") == 0; });
        endplotsee(r);
        EXPECT_EQ(vp.runmain(), 0);
        EXPECT_TRUE(r.steps.empty());
        conv = ultest::readfile(vp.pd.file("conv.ddb"));
        EXPECT_EQ(chdir(here), 0);
    }
    ASSERT_NE(conv, "<none>");

    // The layout editor on the design file, as the main menu starts it with
    // a design file and an element: in a process of its own (the toolkit
    // keeps what the first program's display left), which hands back the
    // vias it has and ends at once.
    std::string result = cv_scratch("vias.txt");
    unlink(result.c_str());
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        VogProcess vg{24};
        ultest::writefile(vg.pd.file("conv.ddb"), conv);
        if (!vg.x.ok() || chdir(vg.pd.dir.path.c_str()) != 0)
            _exit(1);
        vg.pd.frame(0);
        std::vector<via> found;
        int levels = 0;
        XProgRun &r = vg.run;
        r.step([&] { return r.viewable(grs.winid) && planclass == 100 && menumainmcode == VOG_MAINMENU; });
        r.pause(10);
        r.once([&] {
            XSync(gr_dispid, False);
            vg.x.screenshot(grs.winid, "layout");
            levels = levin;
            found = vias();
        });
        // "Programm&ende", confirmed (the loaded layout counts as changed:
        // its connectivity was derived at the load).
        r.step([] { return mcancelreqcnt == 0; });
        r.menurow(2 + 9);
        r.step([] { return menusubmcode == 9; });
        r.menurow(12 + 0);
        r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
        r.type("j");
        int st = -1;
        try {
            st = vg.runmain({"conv.ddb", "board"});
        } catch (...) {
        }
        FILE *f = fopen(result.c_str(), "w");
        if (f) {
            fprintf(f, "%d %d %d\n", st, (int)r.steps.size(), levels);
            for (const via &v : found)
                fprintf(f, "%.3f %.3f %d\n", v.x, v.y, v.level);
            fclose(f);
        }
        fflush(nullptr);
        _exit(0);
    }
    int wst = 0;
    ASSERT_EQ(waitpid(pid, &wst, 0), pid);
    EXPECT_TRUE(WIFEXITED(wst) && WEXITSTATUS(wst) == 0);
    std::vector<via> made;
    {
        std::istringstream in(ultest::readfile(result));
        int st = -1, left = -1, levels = 0;
        in >> st >> left >> levels;
        EXPECT_EQ(st, 0) << "the layout editor did not end";
        EXPECT_EQ(left, 0) << "steps left";
        EXPECT_GT(levels, LAY_NPOWLAY + 10);
        via v;
        while (in >> v.x >> v.y >> v.level)
            made.push_back(v);
    }

    // Every via of the board with a drill hole (the row's SMD via has none)
    // is a via of the layout (within the Gerber file's 1/1000 inch), and two
    // that the board's copper joins are joined there.
    std::vector<int> lev(board.size(), -1);
    for (size_t i = 0; i < board.size(); i++)
        for (const via &m : made)
            if (fabs(m.x - board[i].x) < 2 && fabs(m.y - board[i].y) < 2)
                lev[i] = m.level;
    long missing = 0, split = 0, merged = 0, pairs = 0;
    for (size_t i = 0; i < board.size(); i++) {
        missing += lev[i] < 0 && strcasecmp(board[i].stack.c_str(), "FXVSMD") != 0;
        for (size_t j = i + 1; j < board.size(); j++)
            if (lev[i] < 0 || lev[j] < 0) {
                continue;
            } else if (board[i].level == board[j].level) {
                split += lev[i] != lev[j];
            } else {
                merged += lev[i] == lev[j];
                pairs++;
            }
    }
    EXPECT_EQ(missing, 0) << "of " << board.size();
    EXPECT_EQ(split, 0) << "of " << board.size() << " vias";
    // The photoplot cannot tell copper texts from copper: where a text
    // crosses a trace the layout joins what the board's connectivity (which
    // counts no text as a conductor) keeps apart. Only that few.
    EXPECT_LT(merged * 100, pairs) << merged << " of " << pairs;
}

} // namespace
