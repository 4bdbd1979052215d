// The schematic editor driven from outside as the suite run drives it: its
// window in side-menu mode found by an XSession, menus chosen by clicks on
// the menu column, answers typed into the dialog line, points given by
// "&Sprung absolut" of the placement and point menus or clicked where the
// work area shows them. Every step waits for a state the window shows:
//   - the dialog line cleared by a choice in the main menu, and changing to
//     the next question or the result;
//   - the menu rows changing when a popup menu comes up;
//   - the pointer: every point input of the editor starts by putting the
//     pointer onto the last point given, so the pointer leaving the place
//     where the test parked it says that the editor waits for a point;
//   - the window holding still once a function has ended.
// Where the editor put the pointer for a point given by coordinates tells
// how plan millimetres map to window pixels, so later points can be
// clicked.
#ifndef E2E_TESTS_SUITEXSK_H
#define E2E_TESTS_SUITEXSK_H

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include "graphics/xtest/xvfbfix.h"
#include "testsupport/xsession.h"

// Menu column of the editor: two status rows, the eleven main menu rows,
// then the pull-down or popup menu shown.
const int XSK_PULLROW = SUITE_MAINROW + 11;
enum {
    XSK_DISPLAY = 1,
    XSK_FILES = 2,
    XSK_SYMBOLS = 3,
    XSK_CONNECTIONS = 4,
    XSK_OTHER = 10
};

struct XskDrive {
    XvfbFixture &x;
    XSession &s;
    // The pointer's place while the test types (inside the work area, far
    // from every point of the plan).
    int parkx = 40, parky = 40;
    // The last point given by coordinates (mm), where the editor puts the
    // pointer at the next point input.
    bool known = false;
    double kx = 0, ky = 0;
    // Samples of plan millimetres and the pixels that show them.
    std::vector<double> sx, spx, sy, spy;

    // The first step that did not come, for the report, with a screenshot.
    std::string failed;

    XskDrive(XvfbFixture &f, XSession &se) : x(f), s(se) {}
    bool step(bool ok, const char *what)
    {
        if (!ok && failed.empty()) {
            failed = what;
            x.screenshot(s.top, "schematic_failed");
        }
        return ok;
    }

    // A click on row `r` of the menu column, as a quick hand gives it: what
    // it brings up is waited for by the caller. (A main menu row takes the
    // session's slower click, which leaves the editor the time to show its
    // pull-down menu before the menu rows are read.)
    void row(int r)
    {
        x.move(s.draw, s.rowx(), s.rowy(r));
        xs_nap(80);
        x.press(1);
        xs_nap(80);
        x.release(1);
    }
    // Waits until the editor runs with its main menu up.
    bool started() { return s.await("xsk"); }
    // Waits until the window holds still (dialog line, menu rows and work
    // area unchanged for 0.4 s): the editor waits for the next input.
    bool idle(double seconds = 60)
    {
        auto shot = [&] {
            auto v = s.dialog();
            auto p = pull();
            auto w = s.workarea();
            v.insert(v.end(), p.begin(), p.end());
            v.insert(v.end(), w.begin(), w.end());
            return v;
        };
        auto last = shot();
        int same = 0;
        return xs_waitfor(
            [&] {
                auto now = shot();
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 8;
            },
            seconds);
    }
    // The rows of the pull-down or popup menu.
    std::vector<uint32_t> pull()
    {
        int x1 = s.w - 5 - 18 * s.cx + 1;
        int top = s.rowy(XSK_PULLROW) - s.cy / 2;
        return x.grab(s.draw, x1 + 2, top, 18 * s.cx - 4, s.h - 8 - top);
    }
    // The menu rows once they have held still for 0.15 s.
    std::vector<uint32_t> settledpull()
    {
        auto last = pull();
        xs_waitfor(
            [&] {
                xs_nap(150);
                auto now = pull();
                bool still = now == last;
                last = now;
                return still;
            },
            30);
        return last;
    }
    // Whether the dialog line shows a text.
    bool dialogtext()
    {
        auto d = s.dialog();
        return std::set<uint32_t>(d.begin(), d.end()).size() > 1;
    }
    // Waits until the dialog line shows a text other than `before` and holds
    // still.
    bool dialogshown(const std::vector<uint32_t> &before = {}, double seconds = 30)
    {
        auto last = s.dialog();
        return xs_waitfor(
            [&] {
                auto now = s.dialog();
                bool still = now == last;
                last = now;
                if (!still || now == before || !dialogtext())
                    return false;
                xs_nap(150);
                return s.dialog() == now;
            },
            seconds);
    }
    // Line `line` of pull-down menu `main`, once the main menu's choice has
    // cleared the dialog line and brought up the pull-down menu.
    bool choose(int main, int line)
    {
        pulldown(main);
        if (!xs_waitfor([&] { return !dialogtext(); }, 30))
            return false;
        row(XSK_PULLROW + line);
        return true;
    }
    // The main menu row `main` clicked; its pull-down menu's rows once they
    // hold still.
    std::vector<uint32_t> pulldown(int main)
    {
        s.row(SUITE_MAINROW + main);
        return settledpull();
    }
    // Line `line` of pull-down menu `main`, then line `popline` of the popup
    // menu that it brings up.
    bool choosepopup(int main, int line, int popline)
    {
        auto rows = pulldown(main);
        if (!xs_waitfor([&] { return !dialogtext(); }, 30))
            return false;
        row(XSK_PULLROW + line);
        return popup(rows, popline);
    }
    // Waits until a popup menu replaces the rows `before`, then chooses its
    // line `line`; `shown` keeps the popup's rows.
    std::vector<uint32_t> shown;
    bool popup(std::vector<uint32_t> before, int line)
    {
        if (!xs_waitfor([&] { return pull() != before; }, 30))
            return false;
        auto last = pull();
        xs_waitfor(
            [&] {
                xs_nap(100);
                auto now = pull();
                bool still = now == last;
                last = now;
                return still;
            },
            30);
        shown = last;
        row(XSK_PULLROW + line);
        return true;
    }
    void park() { x.move(s.draw, parkx, parky); }
    // Types an answer; the pointer parked before Return. (The editor takes
    // one key from each poll of the window, so keys come as a hand types
    // them.)
    void answer(const std::string &text)
    {
        s.type(text, false);
        park();
        xs_nap(100);
        x.key("Return");
    }
    // Types an answer and waits until the dialog line shows the next
    // question or the result.
    bool reply(const std::string &text)
    {
        s.type(text, false);
        park();
        xs_nap(100);
        auto before = s.dialog();
        x.key("Return");
        return dialogshown(before);
    }
    // Waits for the question that clicking menu line `line` of `main` asks,
    // while the function runs.
    bool ask(int main, int line)
    {
        return choose(main, line) && dialogshown();
    }
    bool pointer(int *px, int *py)
    {
        Window root, child;
        int rx, ry;
        unsigned mask;
        return XQueryPointer(x.display(), s.draw, &root, &child, &rx, &ry, px, py, &mask);
    }
    bool inwork(int px, int py)
    {
        int ww = s.w - 18 * s.cx - 14, wh = s.h - s.cy - 16;
        return px >= 4 && px < 4 + ww && py >= 4 && py < 4 + wh;
    }
    // Waits until the editor waits for a point: the pointer on the work
    // area, away from where it was parked. The place it has then is a
    // sample of the pixel mapping when the last point was given by
    // coordinates.
    bool inputstarted()
    {
        int px = 0, py = 0;
        bool ok = xs_waitfor(
            [&] {
                return pointer(&px, &py) && inwork(px, py) &&
                       (abs(px - parkx) > 2 || abs(py - parky) > 2);
            },
            30);
        if (ok && known) {
            sx.push_back(kx);
            spx.push_back(px);
            sy.push_back(ky);
            spy.push_back(py);
        }
        return ok;
    }
    // The least-squares line through the samples: pixel = a * mm + b; false
    // without two different places.
    static bool fit(const std::vector<double> &mm, const std::vector<double> &px, double *a,
                    double *b)
    {
        size_t n = mm.size();
        double m = 0, p = 0;
        for (size_t i = 0; i < n; i++) {
            m += mm[i];
            p += px[i];
        }
        if (n < 2)
            return false;
        m /= n;
        p /= n;
        double sxx = 0, sxy = 0;
        for (size_t i = 0; i < n; i++) {
            sxx += (mm[i] - m) * (mm[i] - m);
            sxy += (mm[i] - m) * (px[i] - p);
        }
        if (sxx < 1e-9)
            return false;
        *a = sxy / sxx;
        *b = p - *a * m;
        return true;
    }
    // The window pixel of a plan point (mm); false while the samples do not
    // tell it. Samples all on one vertical line tell the pixel column of
    // that line only.
    bool topixel(double mx, double my, int *px, int *py)
    {
        double ax, bx, ay, by;
        if (!fit(sy, spy, &ay, &by))
            return false;
        if (fit(sx, spx, &ax, &bx)) {
            *px = static_cast<int>(lround(ax * mx + bx));
        } else {
            double sum = 0;
            for (size_t i = 0; i < sx.size(); i++) {
                if (fabs(sx[i] - mx) > 1e-9)
                    return false;
                sum += spx[i];
            }
            *px = static_cast<int>(lround(sum / sx.size()));
        }
        *py = static_cast<int>(lround(ay * my + by));
        return true;
    }
    void forget()
    {
        sx.clear();
        spx.clear();
        sy.clear();
        spy.clear();
        known = false;
    }
    // A click with `button` on plan point (mx, my), as a hand gives it.
    bool clickat(double mx, double my, int button = 1)
    {
        int px, py;
        if (!topixel(mx, my, &px, &py))
            return false;
        known = false;
        x.move(s.draw, px, py);
        xs_nap(200);
        x.press(button);
        xs_nap(120);
        x.release(button);
        xs_nap(200);
        return true;
    }
    // The right button where the pointer is: the editor's menu of the
    // point input comes up.
    void rightclick()
    {
        xs_nap(120);
        x.press(3);
        xs_nap(120);
        x.release(3);
    }
    // In a point input: the point menu by the right button, its line
    // "&Sprung absolut" (line `jumpline`), the coordinates typed; the point
    // is given with the Return after the Y coordinate.
    bool jump(int jumpline, double mx, double my)
    {
        auto rows = settledpull();
        rightclick();
        auto before = s.dialog();
        if (!step(popup(rows, jumpline), "no point menu") ||
            !step(dialogshown(before), "no X coordinate asked"))
            return false;
        char b[32];
        snprintf(b, sizeof b, "%g", mx);
        if (!reply(b))
            return false;
        snprintf(b, sizeof b, "%g", my);
        known = true;
        kx = mx;
        ky = my;
        answer(b);
        return true;
    }

    // ---- Menu functions, each waited for to its end ----

    // "Neues &Element": class line of the class popup, design file, name
    // and the answers to the size questions.
    bool newelem(int classline, const std::string &file, const std::string &name,
                 const std::vector<std::string> &sizes)
    {
        auto before = s.dialog();
        if (!choosepopup(XSK_FILES, 3, classline) || !dialogshown(before))
            return false;
        if (!reply(file) || !reply(name))
            return false;
        for (size_t i = 0; i + 1 < sizes.size(); i++)
            if (!reply(sizes[i]))
                return false;
        answer(sizes.back());
        return idle();
    }
    // "Anwenderf&unktion": the program typed by name.
    bool run(const std::string &program)
    {
        if (!ask(XSK_OTHER, 3))
            return false;
        answer(program);
        return idle();
    }
    // "&Speichern": waited for until the dialog line reports it.
    bool save()
    {
        return choose(XSK_FILES, 1) && dialogshown() && idle();
    }
    // "&Raster/Winkel": the input grid of 2 mm, both locks kept.
    bool grid2mm()
    {
        if (!choosepopup(XSK_DISPLAY, 6, 4))
            return false;
        auto lock = shown;
        if (!popup(lock, 3))
            return false;
        if (!popup(shown, 0))
            return false;
        auto last = shown;
        return xs_waitfor([&] { return pull() != last; }, 30) && idle();
    }
    // "Neues &Symbol" named `name` of symbol `symbol` at (mx, my).
    bool placepart(const std::string &name, const std::string &symbol, double mx, double my)
    {
        if (!step(ask(XSK_SYMBOLS, 0), "no part name asked") ||
            !step(reply(name), "no symbol asked"))
            return false;
        answer(symbol);
        return step(inputstarted(), "no placement") && step(jump(2, mx, my), "no jump") &&
               idle();
    }
    // "Neuer &Label" of net `net` with its connection point at (mx, my).
    bool placelabel(const std::string &net, double mx, double my)
    {
        if (!step(ask(XSK_SYMBOLS, 1), "no net name asked"))
            return false;
        answer(net);
        return step(inputstarted(), "no placement") && step(jump(2, mx, my), "no jump") &&
               idle();
    }
    // "&Zoom Uebersicht": the whole sheet.
    bool overview()
    {
        return choose(XSK_DISPLAY, 1) && idle();
    }
    // "Zoom &kleiner": the sheet drawn smaller, its edges away from the
    // edges of the work area, where a pointer put by a point input would
    // scroll the window.
    bool zoomout()
    {
        return choose(XSK_DISPLAY, 3) && idle();
    }
    // "Zoom &Fenster" with its corners clicked at the plan points (x1, y1)
    // and (x2, y2). The pixel mapping is new, its samples are forgotten.
    bool zoomwindow(double x1, double y1, double x2, double y2)
    {
        if (!choose(XSK_DISPLAY, 4) || !inputstarted())
            return false;
        auto before = s.dialog();
        if (!clickat(x1, y1) || !dialogshown(before) || !clickat(x2, y2) || !idle())
            return false;
        forget();
        return true;
    }
    // "Neue &Verbindung" from the last point given by coordinates, where the
    // input puts the pointer, clicked there, to a point given by
    // coordinates, "&Fertig".
    bool wire(double x2, double y2)
    {
        if (!step(known, "no point given") || !step(choose(XSK_CONNECTIONS, 0), "no menu") ||
            !step(inputstarted(), "no first point asked"))
            return false;
        xs_nap(120);
        x.press(1);
        xs_nap(120);
        x.release(1);
        if (!step(jump(3, x2, y2), "no jump") || !step(inputstarted(), "no next point asked"))
            return false;
        auto rows = settledpull();
        rightclick();
        return step(popup(rows, 0), "no point menu to end") && idle();
    }
    // "Bus &definieren" on the wire clicked at (mx, my).
    bool defbus(double mx, double my)
    {
        return choose(XSK_CONNECTIONS, 1) && inputstarted() && clickat(mx, my) && idle();
    }
    // "&Bus anzapfen" with one tap `name`: the bus picked at the tap's place
    // (mx, my), where the point input of the tap then begins, and the tap
    // set there.
    bool tap(const std::string &name, double mx, double my)
    {
        if (!ask(XSK_CONNECTIONS, 2))
            return false;
        answer(name);
        return inputstarted() && clickat(mx, my) && clickat(mx, my) && idle();
    }
};

#endif
