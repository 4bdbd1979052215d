// X test harness: a private Xvfb server for one test, with a client
// connection for checks, window screenshots as PNG files and keys and clicks
// sent through the XTest extension.
//
//   XvfbFixture x(24);            // own server at depth 24 (or 8: PseudoColor)
//   ASSERT_TRUE(x.ok());
//   ... the program under test opens x.name() (DISPLAY is set to it) ...
//   x.key("F13");                 // press and release
//   EXPECT_EQ(x.pixel(w, 10, 10), expected);
//   x.screenshot(w, "main_menu"); // <artefacts>/<test>_main_menu.png
//
// The server is started with -displayfd, so it picks a free display number
// itself and the fixture waits until it reports that it is ready; it is
// ended by the destructor, and by the kernel when the test process dies
// (parent-death signal), so a failing or crashing test leaves no server.
// Nothing depends on a DISPLAY from the environment: the constructor sets
// DISPLAY to the new server for the code under test.
#ifndef GRAPHICS_XTEST_XVFBFIX_H
#define GRAPHICS_XTEST_XVFBFIX_H

#include <X11/Xlib.h>

#include <stdint.h>
#include <sys/types.h>
#include <string>
#include <vector>

// Writes an 8-bit RGB image of w x h pixels (three bytes per pixel, row by
// row from the top) as <artefacts>/<test name>_<name>.png, for tests that
// draw into memory; the path, or empty when it could not be written.
std::string xt_artefactpng(const char *name, const unsigned char *rgb, int w, int h);

class XvfbFixture {
public:
    explicit XvfbFixture(int depth, int width = 1280, int height = 1024);
    ~XvfbFixture();
    XvfbFixture(const XvfbFixture &) = delete;
    XvfbFixture &operator=(const XvfbFixture &) = delete;

    bool ok() const { return dpy_ != nullptr; }
    const char *name() const { return name_.c_str(); }
    // The fixture's own client connection.
    Display *display() const { return dpy_; }

    // Pixel values of a w x h rectangle of a drawable, row by row.
    std::vector<uint32_t> grab(Drawable d, int x, int y, int w, int h);
    uint32_t pixel(Drawable d, int x, int y);
    // The 8-bit red, green and blue of a pixel value in the default colour map.
    void rgb(uint32_t pixel, int out[3]);
    // Writes the window as <artefacts>/<test name>_<name>.png; the path, or
    // empty when it could not be written.
    std::string screenshot(Window w, const char *name);

    // Gives w the input focus and moves the pointer into it.
    void focus(Window w);
    // Presses and releases the key of a keysym name ("F13", "a", "Shift_L"),
    // with Shift for a keysym on its key's shifted level ("A", "quotedbl"); a
    // keysym without a key on the server's keyboard gets a spare key code.
    void key(const char *keysym);
    // The window's name (its title) as the server has it.
    std::string wmname(Window w);
    // Moves the pointer to (x, y) of w (y down) and clicks button.
    void click(Window w, int x, int y, int button);
    // The parts of a click or a drag, each sent on its own: the pointer
    // moved to (x, y) of w (y down), a button pressed, released.
    void move(Window w, int x, int y);
    void press(int button);
    void release(int button);
    // Waits until the server has handled every request of this client.
    void sync();
    // The viewable top-level window titled title (without a window manager
    // dialog shells are children of the root), or None.
    Window titled(const char *title);

private:
    pid_t pid_ = -1;
    Display *dpy_ = nullptr;
    std::string name_;
};

#endif
