// The CAM view started as a user starts it: the loader of a scratch
// program directory starts the main menu on the test's own X server, a
// real click chooses "&CAM-View", and the main menu replaces itself with
// `plotsee`. Nothing of either program runs in the test's process: the
// test sees them only through the X server (windows, pixels) and the files
// and exit status they leave, and drives them with real clicks and keys.
// The Gerber files and the Excellon file the CAM program writes for the
// fixture board are loaded through the menus with typed names, format 2.4
// chosen before the drill file; the work area is kept as a screenshot
// after "&Zoom Uebersicht"; "Haupt&menue" goes back to the main menu, whose
// "Programm&ende" ends the loader.
#include "camview/tests/pvcamout.h"
#include "graphics/xtest/xvfbfix.h"
#include "testsupport/progtest.h"
#include "testsupport/scratchprog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>

namespace {

void nap(int ms)
{
    usleep(ms * 1000);
}

// Polls pred every 20 ms for at most `seconds`.
bool waitfor(const std::function<bool()> &pred, double seconds)
{
    for (int i = 0; i < seconds * 50; i++) {
        if (pred())
            return true;
        nap(20);
    }
    return pred();
}

// One interactive program of the suite as the server shows it: its largest
// viewable top-level window, the drawing window inside it, and the
// geometry of side-menu mode that the graphics layer derives from the
// window's size and the menu font.
struct Screen {
    XvfbFixture &x;
    Window top = None, draw = None;
    int w = 0, h = 0, cx = 0, cy = 0;

    explicit Screen(XvfbFixture &f) : x(f)
    {
        XFontStruct *fs = XLoadQueryFont(x.display(), "*-COURIER-*-14-*-M-*");
        if (!fs)
            fs = XLoadQueryFont(x.display(), "system19");
        if (fs) {
            cx = fs->max_bounds.width;
            cy = fs->max_bounds.ascent + fs->max_bounds.descent - 1;
            XFreeFont(x.display(), fs);
        }
    }
    bool viewable(Window win, XWindowAttributes *a)
    {
        return XGetWindowAttributes(x.display(), win, a) && a->map_state == IsViewable;
    }
    // The largest viewable child of win (None without one).
    Window largest(Window win)
    {
        Window root, parent, *kids = nullptr, best = None;
        unsigned n = 0;
        long area = 0;
        if (!XQueryTree(x.display(), win, &root, &parent, &kids, &n))
            return None;
        for (unsigned i = 0; i < n; i++) {
            XWindowAttributes a;
            if (viewable(kids[i], &a) && (long)a.width * a.height > area) {
                area = (long)a.width * a.height;
                best = kids[i];
            }
        }
        if (kids)
            XFree(kids);
        return best;
    }
    // Finds the program's window; false while there is none.
    bool find()
    {
        x.sync();
        Window t = largest(DefaultRootWindow(x.display()));
        if (t == None)
            return false;
        Window d = t;
        for (Window c; (c = largest(d)) != None;)
            d = c;
        XWindowAttributes a;
        if (!viewable(d, &a) || a.width < 400)
            return false;
        top = t;
        draw = d;
        w = a.width;
        h = a.height;
        return true;
    }
    // Left-edge x and top y (y down) of the menu column's row `row`.
    int rowx() const { return ((w - 5 - 18 * cx + 1) + (w - 5)) / 2; }
    int rowy(int row) const
    {
        int rows = (h - 8) / cy;
        return h - 1 - (4 + (rows - row - 1) * cy + cy / 2);
    }
    // A click on a row of the menu column, as a hand gives it.
    void row(int r)
    {
        x.move(draw, rowx(), rowy(r));
        nap(120);
        x.press(1);
        nap(120);
        x.release(1);
        nap(400);
    }
    // Whether row `r` of the menu column shows a text.
    bool rowshows(int r)
    {
        int x1 = w - 5 - 18 * cx + 1;
        auto pix = x.grab(draw, x1 + 2, rowy(r) - cy / 2 + 1, 18 * cx - 4, cy - 2);
        return std::set<uint32_t>(pix.begin(), pix.end()).size() > 1;
    }
    // The dialog line's pixels (the strip below the work area).
    std::vector<uint32_t> dialog()
    {
        int x2 = w - 5 - 18 * cx + 1 - 4;
        return x.grab(draw, 4, h - 1 - (cy + 3), x2 - 4, cy);
    }
    // Waits until the dialog line differs from `before` and holds still.
    bool prompted(const std::vector<uint32_t> &before)
    {
        if (!waitfor([&] { return dialog() != before; }, 30))
            return false;
        nap(300);
        return true;
    }
    void type(const std::string &text)
    {
        x.focus(draw);
        for (char c : text) {
            std::string k(1, c);
            if (c == '.')
                k = "period";
            else if (c == '_')
                k = "underscore";
            x.key(k.c_str());
            nap(30);
        }
        x.key("Return");
        nap(400);
    }
    // Clicks `r`, waits for the prompt it asks, types the answer.
    bool answer(int r, const std::string &text)
    {
        auto before = dialog();
        row(r);
        if (!prompted(before))
            return false;
        type(text);
        return true;
    }
};

// Rows of the menu column in side-menu mode: two status lines, the main
// menu (the main menu program lists its modules there), then plotsee's
// pull-down or sub menu.
const int MAINROW = 2, PULLROW = 6;

struct Loader {
    pid_t pid = -1;
    int status = -1;
    ~Loader()
    {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    void start(const std::string &dir)
    {
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            int fd = open("loader.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            // Started by its path, as a user types it: the loader takes the
            // program directory from it.
            std::string loader = dir + "/loader";
            execl(loader.c_str(), loader.c_str(), (char *)nullptr);
            _exit(127);
        }
        if (pid > 0)
            setpgid(pid, pid);
    }
    bool ended(double seconds)
    {
        return waitfor(
            [&] {
                int st;
                if (waitpid(pid, &st, WNOHANG) != pid)
                    return false;
                status = WIFEXITED(st) ? (signed char)WEXITSTATUS(st) : -1000 - WTERMSIG(st);
                pid = -1;
                return true;
            },
            seconds);
    }
};

TEST(PvShell, StartedFromTheMainMenuLoadsTheCamOutputThroughItsMenus)
{
    XvfbFixture x{24};
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    ScratchProgDir pd;
    pd.frame(0);
    pv_camoutputs(pd.dir.path);
    ASSERT_FALSE(HasFatalFailure());
    Screen s(x);
    ASSERT_GT(s.cy, 0) << "no menu font";

    Loader ld;
    ld.start(pd.dir.path);
    ASSERT_GT(ld.pid, 0);
    ASSERT_TRUE(waitfor([&] { return s.find() || ld.ended(0); }, 60) && ld.pid > 0)
        << "the main menu did not open: " << ultest::readfile(pd.file("loader.log"));
    nap(1500);
    x.screenshot(s.top, "main_menu");
    // "&CAM-View": the fifth module of a directory without the optional
    // ones. The main menu closes its window and plotsee opens its own
    // (which may get the same window number): its menu column shows a
    // pull-down where the main menu's column is empty.
    ASSERT_FALSE(s.rowshows(PULLROW + 8));
    s.row(MAINROW + 4);
    ASSERT_TRUE(waitfor([&] { return (s.find() && s.rowshows(PULLROW + 8)) || ld.ended(0); }, 60) &&
                ld.pid > 0)
        << "plotsee did not open: " << ultest::readfile(pd.file("loader.log"));
    nap(2500);
    x.screenshot(s.top, "started");

    // "&Gerberdaten Laden": line and flash layer the first layer line, the
    // name typed; the bottom layer the same on the second line.
    const struct {
        const char *file;
        int layer;
    } gerber[] = {{"top.gbr", 0}, {"bot.gbr", 1}};
    for (const auto &g : gerber) {
        SCOPED_TRACE(g.file);
        s.row(MAINROW + 1);
        s.row(PULLROW + 0);
        s.row(PULLROW + g.layer);
        ASSERT_TRUE(s.answer(PULLROW + g.layer, g.file)) << "no file name prompt";
        nap(1000);
    }
    // "Gerber &Format" -> "Gerber 2.&4 Format", then "Bo&hrdaten laden":
    // the name, no class, Excellon.
    s.row(MAINROW + 2);
    s.row(PULLROW + 2);
    s.row(PULLROW + 1);
    s.row(MAINROW + 1);
    ASSERT_TRUE(s.answer(PULLROW + 4, "drill.xln")) << "no drill file prompt";
    nap(1000);
    s.type("");
    nap(500);
    s.row(PULLROW + 1);
    nap(1500);
    // "&Zoom Uebersicht": the data fills the work area.
    s.row(MAINROW + 0);
    s.row(PULLROW + 1);
    nap(2500);
    x.sync();
    EXPECT_FALSE(x.screenshot(s.top, "loaded").empty());
    // The work area holds the copper of both layers and the holes: several
    // colours besides the background.
    int wx2 = s.w - 5 - 18 * s.cx + 1 - 4, wy = 4, wh = s.h - 5 - (s.cy + 5);
    auto pix = x.grab(s.draw, 4, wy, wx2 - 4, wh);
    std::map<uint32_t, long> colours;
    for (uint32_t p : pix)
        colours[p]++;
    uint32_t bg = colours.begin()->first;
    for (auto &kv : colours)
        if (kv.second > colours[bg])
            bg = kv.first;
    long ink = (long)pix.size() - colours[bg];
    EXPECT_GE(colours.size(), 3u);
    EXPECT_GT(ink, (long)pix.size() / 200) << "little drawn";

    // "Haupt&menue", confirmed: the main menu takes plotsee's place (its
    // column ends after "Programm&ende", where plotsee's pull-down goes on).
    s.row(MAINROW + 3);
    ASSERT_TRUE(s.answer(PULLROW + 1, "j")) << "no confirmation";
    ASSERT_TRUE(waitfor([&] { return (s.find() && !s.rowshows(PULLROW + 3) && s.rowshows(MAINROW + 5)) ||
                                     ld.ended(0); },
                        60) &&
                ld.pid > 0)
        << "the main menu did not come back: " << ultest::readfile(pd.file("loader.log"));
    nap(1500);
    x.screenshot(s.top, "back");
    // Its "Programm&ende", the question answered: the loader ends.
    s.row(MAINROW + 5);
    nap(2000);
    x.focus(s.draw);
    x.key("j");
    nap(300);
    x.key("Return");
    ASSERT_TRUE(ld.ended(60)) << "the main menu did not end";
    EXPECT_EQ(ld.status, 0) << ultest::readfile(pd.file("loader.log"));
    EXPECT_EQ(ultest::readfile(pd.file("loader.log")).find("FEHLER"), std::string::npos);
}

} // namespace
