// The suite run as a user runs it, seen from outside: the loader of a
// scratch program directory started as a process of its own on the test's
// X server, the program that runs at a time found as the loader's child
// process, and that program's window as the server shows it (its title,
// the menu column and the dialog line of side-menu mode), driven by real
// clicks and keys. Nothing of the programs runs in the test's process.
//
//   SuiteLoader ld;  ld.start(dir);            // <dir>/loader, no arguments
//   XSession s(x, ld);
//   s.await("shell");                           // the main menu's window is up
//   s.row(SUITE_MAINROW + 2);                    // a click on a menu row
//
// Every wait polls a state (the running program, a window, a title, a
// change of the dialog line, a file) up to a limit and reports false when
// the limit passes or the loader ended, so no test hangs.
#ifndef TESTSUPPORT_XSESSION_H
#define TESTSUPPORT_XSESSION_H

#include <X11/Xlib.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "graphics/xtest/xvfbfix.h"

// Rows of the menu column in side-menu mode: two status lines, then the
// main menu.
#define SUITE_MAINROW 2

inline void xs_nap(int ms)
{
    usleep(ms * 1000);
}

// Polls pred every 20 ms for at most `seconds` of wall time (a slow pred
// counts into it).
inline bool xs_waitfor(const std::function<bool()> &pred, double seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        xs_nap(20);
    }
    return pred();
}

// Waits until grab() differs from `before` and then holds still between two
// looks 150 ms apart: the program has drawn what a step shows.
inline bool xs_settles(const std::function<std::vector<uint32_t>()> &grab,
                       const std::vector<uint32_t> &before, double seconds)
{
    if (!xs_waitfor([&] { return grab() != before; }, seconds))
        return false;
    std::vector<uint32_t> last = grab();
    return xs_waitfor(
        [&] {
            xs_nap(150);
            std::vector<uint32_t> now = grab();
            bool still = now == last;
            last = now;
            return still;
        },
        seconds);
}

// A window of the programs may go away between two requests of a poll (the
// program switches to the next one): such a request fails and the poll
// looks again, where Xlib's own handler would end the test.
inline int xs_xerror(Display *, XErrorEvent *)
{
    return 0;
}

// The loader as a process group of its own, with its output in
// "loader.log" of the program directory.
struct SuiteLoader {
    pid_t pid = -1;
    pid_t group = -1;   // kept after the loader ended: its programs may remain
    int status = -1;
    std::string dir;

    ~SuiteLoader()
    {
        if (group > 0)
            kill(-group, SIGKILL);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
    void start(const std::string &d)
    {
        dir = d;
        fflush(nullptr);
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
        if (pid > 0) {
            setpgid(pid, pid);
            group = pid;
        }
    }
    // Whether the loader has ended (within `seconds`); its status then.
    bool ended(double seconds = 0)
    {
        if (pid <= 0)
            return true;
        return xs_waitfor(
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
    // The command name of the loader's running child (the module's file
    // name, as the loader started it), or empty.
    std::string running() const
    {
        if (pid <= 0)
            return "";
        DIR *d = opendir("/proc");
        if (!d)
            return "";
        std::string found;
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9')
                continue;
            std::string base = std::string("/proc/") + e->d_name;
            FILE *f = fopen((base + "/stat").c_str(), "r");
            if (!f)
                continue;
            char line[512] = {};
            size_t n = fread(line, 1, sizeof line - 1, f);
            fclose(f);
            line[n] = 0;
            // pid (comm) state ppid ...: the command may hold blanks and
            // parentheses, so the last ')' ends it.
            std::string s = line;
            size_t open = s.find('('), close = s.rfind(')');
            if (open == std::string::npos || close == std::string::npos)
                continue;
            int ppid = 0;
            char state = 0;
            if (sscanf(s.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
                continue;
            if (ppid == pid && state != 'Z') {
                found = s.substr(open + 1, close - open - 1);
                break;
            }
        }
        closedir(d);
        return found;
    }
};

// The window of the running program and the geometry of side-menu mode,
// which the graphics layer derives from the window's size and the menu
// font.
struct XSession {
    XvfbFixture &x;
    SuiteLoader &ld;
    Window top = None, draw = None;
    int w = 0, h = 0, cx = 0, cy = 0;
    XErrorHandler oldhandler = nullptr;

    XSession(XvfbFixture &f, SuiteLoader &l) : x(f), ld(l)
    {
        if (!x.ok())
            return;
        oldhandler = XSetErrorHandler(xs_xerror);
        XFontStruct *fs = XLoadQueryFont(x.display(), "*-COURIER-*-14-*-M-*");
        if (!fs)
            fs = XLoadQueryFont(x.display(), "system19");
        if (fs) {
            cx = fs->max_bounds.width;
            cy = fs->max_bounds.ascent + fs->max_bounds.descent - 1;
            XFreeFont(x.display(), fs);
        }
    }
    ~XSession()
    {
        if (x.ok())
            XSetErrorHandler(oldhandler);
    }
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;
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
    // The title of the program's top-level window.
    std::string title() { return top ? x.wmname(top) : ""; }

    // Waits until `program` runs under the loader and its window is up
    // with a drawn menu column, the title `title` when one is given.
    bool await(const std::string &program, double seconds = 60, const char *title = nullptr)
    {
        int settled = 0;
        return xs_waitfor(
            [&] {
                if (ld.ended(0) || ld.running() != program || !find() ||
                    (title && this->title() != title) || !rowshows(0)) {
                    settled = 0;
                    return false;
                }
                // The window holds still for a moment: the program waits.
                return ++settled > 25;
            },
            seconds);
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
        xs_nap(120);
        x.press(1);
        xs_nap(120);
        x.release(1);
        xs_nap(300);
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
    bool changed(const std::vector<uint32_t> &before, double seconds = 30)
    {
        return xs_settles([&] { return dialog(); }, before, seconds);
    }
    // The left edge of menu row r, where the border of the choice marker
    // runs: the moving marker follows the pointer while the program waits
    // for a choice, the resting marker stays on the row of a running
    // command.
    std::vector<uint32_t> rowedge(int r)
    {
        int x1 = w - 5 - 18 * cx + 1;
        return x.grab(draw, x1 - 1, rowy(r) - cy / 2 - 1, 3, cy + 2);
    }
    // Whether the program waits for a menu choice: the marker on row r
    // leaves it when the pointer moves to a neighbour row and comes back
    // with the pointer. The pointer rests on row r afterwards.
    bool choosing(int r)
    {
        int other = r > SUITE_MAINROW ? r - 1 : r + 1;
        x.move(draw, rowx(), rowy(r));
        // The marker, when it follows, is on the row once the edge holds still.
        xs_settles([&] { return rowedge(r); }, {}, 1);
        std::vector<uint32_t> on = rowedge(r);
        x.move(draw, rowx(), rowy(other));
        bool left = xs_waitfor([&] { return rowedge(r) != on; }, 1);
        x.move(draw, rowx(), rowy(r));
        return left && xs_waitfor([&] { return rowedge(r) == on; }, 1);
    }
    // Clicks row r for a command that runs a while and waits until it has
    // run: the dialog line changed (the program took the click and reports
    // its start or its result), then the program waits for the next choice.
    bool command(int r, double seconds)
    {
        auto before = dialog();
        row(r);
        if (!xs_waitfor([&] { return dialog() != before; }, 30))
            return false;
        return xs_waitfor([&] { return choosing(r); }, seconds);
    }
    // The work area's pixels.
    std::vector<uint32_t> workarea()
    {
        return x.grab(draw, 4, 4, w - 18 * cx - 14, h - cy - 16);
    }
    // The menu column's pixels.
    std::vector<uint32_t> column()
    {
        int x1 = w - 5 - 18 * cx + 1;
        return x.grab(draw, x1 + 2, 4, 18 * cx - 4, h - 8);
    }
    // A click with `button` in the middle of the work area that changes the
    // menu column (the right button brings up the point menu there).
    bool workclick(int button)
    {
        auto before = column();
        x.move(draw, (w - 18 * cx) / 2, h / 2);
        xs_nap(120);
        x.press(button);
        xs_nap(120);
        x.release(button);
        return xs_waitfor([&] { return column() != before; }, 30);
    }
    // Types text into the program's window, then (with enter) Return.
    void type(const std::string &text, bool enter = true)
    {
        x.focus(draw);
        for (char c : text) {
            std::string k(1, c);
            if (c == '.')
                k = "period";
            else if (c == '_')
                k = "underscore";
            else if (c == '-')
                k = "minus";
            else if (c == ' ')
                k = "space";
            else if (c == '"')
                k = "quotedbl";
            x.key(k.c_str());
            xs_nap(20);
        }
        if (enter)
            x.key("Return");
    }
    // Clicks row `r` and, once the dialog line shows its question, types
    // the answer; false when no question came.
    bool answer(int r, const std::string &text)
    {
        auto before = dialog();
        row(r);
        if (!changed(before))
            return false;
        type(text);
        return true;
    }
    // Types an answer into a question already asked, then waits until the
    // dialog line, as it shows the typed answer, changes after Return: the
    // next question or the result.
    bool reply(const std::string &text)
    {
        auto asked = dialog();
        type(text, false);
        // The typed answer shows in the dialog line before Return goes.
        if (!text.empty() && !changed(asked))
            return false;
        auto before = dialog();
        x.key("Return");
        return changed(before);
    }
};

#endif
