// X test harness (see xvfbfix.h).
// GoogleTest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include "graphics/xtest/xvfbfix.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <png.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Starts a private Xvfb server for a test, and gives the test ways to find windows, read pixels,
// save screenshots and send input. The constructor forks the server, learns its display number
// through a pipe, exports it as DISPLAY and opens its own connection; the destructor closes that
// connection and ends the server. Input goes through the XTest extension and acts on the current
// pointer position or focus, so focus or move has to come before key or press. Most operations end
// with XSync, so the server has processed the requests when they return.
#define STARTWAITMS 20000    // a server not ready by then is taken as failed

XvfbFixture::XvfbFixture(int depth, int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    char screen[64], fdarg[16];
    snprintf(screen, sizeof screen, "%dx%dx%d", width, height, depth);
    snprintf(fdarg, sizeof fdarg, "%d", fds[1]);
    // Taken before the fork so that the child can tell whether its parent is still the test
    // process.
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The server dies with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, no death signal will come. The changed
        // parent id reveals this and the child leaves by itself.
        if (getppid() != parent)
            _exit(1);
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        // With -displayfd the server picks a free display number and writes it to the inherited
        // pipe, so tests running in parallel do not collide. -noreset keeps it from resetting when
        // its last client disconnects.
        execlp("Xvfb", "Xvfb", "-displayfd", fdarg, "-screen", "0", screen, "-nolisten", "tcp",
               "-noreset", (char *)nullptr);
        // Reached only when exec failed. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies early shows up as end of file instead
    // of using up the whole time limit.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // The server writes its display number once it accepts connections.
    char buf[32];
    size_t len = 0;
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (;;) {
        struct pollfd p = {fds[0], POLLIN, 0};
        // Waits in slices of 200 ms so that the time limit below is checked even when nothing
        // arrives.
        int r = poll(&p, 1, 200);
        if (r > 0) {
            // One byte stays free for the terminator. If the buffer fills up without a newline,
            // the request is for 0 bytes, read returns 0 and the loop ends.
            ssize_t n = read(fds[0], buf + len, sizeof buf - 1 - len);
            if (n <= 0)
                break;
            len += (size_t)n;
            // The number may arrive in pieces and is complete only with its newline.
            if (memchr(buf, '\n', len))
                break;
        } else if (r < 0 && errno != EINTR) {
            break;
        }
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        if ((t.tv_sec - t0.tv_sec) * 1000 + (t.tv_nsec - t0.tv_nsec) / 1000000 > STARTWAITMS)
            break;
    }
    close(fds[0]);
    buf[len] = 0;
    // Without a complete line no display is opened; pid_ is already set, so the destructor still
    // ends the child.
    if (!len || !memchr(buf, '\n', len))
        return;
    char name[24];
    snprintf(name, sizeof name, ":%d", atoi(buf));
    name_ = name;
    // Lets the code under test reach the same server when it opens the default display.
    setenv("DISPLAY", name_.c_str(), 1);
    dpy_ = XOpenDisplay(name_.c_str());
}

XvfbFixture::~XvfbFixture()
{
    // The connection is closed while the server still runs, because Xlib ends the process when it
    // finds a connection broken.
    if (dpy_)
        XCloseDisplay(dpy_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int st;
        // Allows 100 * 20 ms, about 2 seconds, for a normal end before SIGKILL. waitpid also
        // collects the child, so no zombie remains.
        for (int i = 0; i < 100; i++) {
            if (waitpid(pid_, &st, WNOHANG) == pid_)
                return;
            usleep(20000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &st, 0);
    }
}

void XvfbFixture::sync()
{
    XSync(dpy_, False);
}

// Looks only at direct children of the root window and returns the first viewable one with exactly
// this title, or None. A window that exists but is not yet mapped is not found, so a caller can
// repeat the call while waiting.
Window XvfbFixture::titled(const char *title)
{
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = None;
    if (!XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &kids, &n))
        return None;
    for (unsigned i = 0; i < n && !found; i++) {
        XWindowAttributes a;
        char *name = nullptr;
        if (XGetWindowAttributes(dpy_, kids[i], &a) && a.map_state == IsViewable &&
            XFetchName(dpy_, kids[i], &name) && name && strcmp(name, title) == 0)
            found = kids[i];
        // The name is released here for matching and other windows alike; it is still null when an
        // earlier test in the condition failed.
        if (name)
            XFree(name);
    }
    if (kids)
        XFree(kids);
    return found;
}

std::vector<uint32_t> XvfbFixture::grab(Drawable d, int x, int y, int w, int h)
{
    std::vector<uint32_t> px;
    // Drawing requests already sent on this connection are carried out before the image is read.
    XSync(dpy_, False);
    XImage *im = XGetImage(dpy_, d, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!im)
        return px;
    // Stored row by row without padding: pixel (i, j) is at j * w + i. An empty result means the
    // image could not be read.
    px.resize((size_t)w * h);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            px[(size_t)j * w + i] = (uint32_t)XGetPixel(im, i, j);
    XDestroyImage(im);
    return px;
}

uint32_t XvfbFixture::pixel(Drawable d, int x, int y)
{
    std::vector<uint32_t> p = grab(d, x, y, 1, 1);
    return p.empty() ? 0xffffffffu : p[0];
}

void XvfbFixture::rgb(uint32_t pixel, int out[3])
{
    XColor c;
    c.pixel = pixel;
    XQueryColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), &c);
    // X colour components have 16 bits; the shift keeps the upper 8, so 0xffff becomes 255.
    out[0] = c.red >> 8;
    out[1] = c.green >> 8;
    out[2] = c.blue >> 8;
}

// An 8-bit RGB image as PNG; 0 when libpng fails.
static int writepng(FILE *f, const png_byte *rgbpx, int w, int h)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in any later call jumps back to setjmp, which then returns nonzero. The same
    // branch therefore cleans up after failed creation and after failed writing.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int j = 0; j < h; j++)
        png_write_row(png, rgbpx + (size_t)j * w * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 1;
}

std::string xt_artefactpng(const char *name, const unsigned char *rgb, int w, int h)
{
    // The result is ignored because the directory usually exists already; a real problem shows
    // when fopen fails.
    mkdir(KVB_ARTEFACT_DIR, 0755);
    const ::testing::TestInfo *ti = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = std::string(KVB_ARTEFACT_DIR) + "/";
    // Outside a running test there is no test info, and the file is called by the given name
    // alone.
    if (ti)
        path += std::string(ti->test_suite_name()) + "_" + ti->name() + "_";
    path += name;
    // Starts behind the directory part so that its own slashes survive; "Suite/0_name" becomes
    // "Suite_0_name".
    for (size_t i = std::string(KVB_ARTEFACT_DIR).size() + 1; i < path.size(); i++)
        if (path[i] == '/')
            path[i] = '_';              // parameterised test names hold slashes
    path += ".png";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return "";
    int ok = writepng(f, rgb, w, h);
    // fclose comes first in the condition so that the file is closed even after a failed write,
    // and errors on flushing count too.
    if (fclose(f) != 0 || !ok)
        return "";
    return path;
}

std::string XvfbFixture::screenshot(Window w, const char *name)
{
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy_, w, &wa))
        return "";
    std::vector<uint32_t> px = grab(w, 0, 0, wa.width, wa.height);
    if (px.empty())
        return "";
    std::vector<png_byte> rgbpx((size_t)wa.width * wa.height * 3);
    // Pixel values to colours through the colour map, once per distinct value.
    std::vector<std::pair<uint32_t, int>> cache;
    for (size_t k = 0; k < px.size(); k++) {
        uint32_t p = px[k];
        int c = -1;
        for (const auto &e : cache)
            if (e.first == p)
                c = e.second;
        // -1 marks a value not found in the cache; a packed colour lies between 0 and 0xffffff and
        // cannot be mistaken for it.
        if (c < 0) {
            int v[3];
            rgb(p, v);
            c = v[0] << 16 | v[1] << 8 | v[2];
            // Each rgb call is a round trip to the server, so results are kept. The cap bounds the
            // linear search; values beyond 4096 distinct ones are queried each time they occur.
            if (cache.size() < 4096)
                cache.push_back({p, c});
        }
        rgbpx[3 * k] = (png_byte)(c >> 16);
        rgbpx[3 * k + 1] = (png_byte)(c >> 8);
        rgbpx[3 * k + 2] = (png_byte)c;
    }
    return xt_artefactpng(name, rgbpx.data(), wa.width, wa.height);
}

void XvfbFixture::focus(Window w)
{
    XWindowAttributes wa;
    XGetWindowAttributes(dpy_, w, &wa);
    // Moves the pointer to the window's centre as well, so that focus rules that depend on the
    // pointer agree with the explicit focus.
    XWarpPointer(dpy_, None, w, 0, 0, 0, 0, wa.width / 2, wa.height / 2);
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    XSync(dpy_, False);
}

void XvfbFixture::key(const char *keysym)
{
    KeySym sym = XStringToKeysym(keysym);
    if (sym == NoSymbol)
        return;
    KeyCode code = XKeysymToKeycode(dpy_, sym);
    if (!code) {
        // A spare key code (one without symbols) gets the keysym.
        int lo, hi, per;
        XDisplayKeycodes(dpy_, &lo, &hi);
        KeySym *map = XGetKeyboardMapping(dpy_, (KeyCode)lo, hi - lo + 1, &per);
        // Searches from the highest key code down and takes the first whose symbols are all
        // NoSymbol, so no existing key loses its meaning.
        for (int k = hi; k >= lo && !code; k--) {
            int empty = 1;
            for (int i = 0; i < per; i++)
                empty &= map[(k - lo) * per + i] == NoSymbol;
            if (empty)
                code = (KeyCode)k;
        }
        XFree(map);
        if (!code)
            return;
        XChangeKeyboardMapping(dpy_, code, 1, &sym, 1);
        // The server must have the new mapping before the key event below is generated.
        XSync(dpy_, False);
    }
    // A keysym on the shifted level of its key is typed with Shift.
    KeyCode shift = 0;
    // For "A" the plain level of the key holds "a" and the shifted level holds "A", so Shift is
    // needed; for "a" it is not.
    if (XkbKeycodeToKeysym(dpy_, code, 0, 0) != sym && XkbKeycodeToKeysym(dpy_, code, 0, 1) == sym)
        shift = XKeysymToKeycode(dpy_, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(dpy_, shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    // Shift is released last, so it is held during the whole key stroke and does not affect the
    // next one.
    if (shift)
        XTestFakeKeyEvent(dpy_, shift, False, CurrentTime);
    XSync(dpy_, False);
}

std::string XvfbFixture::wmname(Window w)
{
    XSync(dpy_, False);
    char *n = nullptr;
    XFetchName(dpy_, w, &n);
    std::string s = n ? n : "";
    if (n)
        XFree(n);
    return s;
}

// x and y are relative to the window's origin, since w is the destination of the warp.
void XvfbFixture::move(Window w, int x, int y)
{
    XWarpPointer(dpy_, None, w, 0, 0, 0, 0, x, y);
    XSync(dpy_, False);
}

// Separate from release so that a test can call move in between and so drag. The event goes to
// whatever lies under the pointer.
void XvfbFixture::press(int button)
{
    XTestFakeButtonEvent(dpy_, (unsigned)button, True, CurrentTime);
    XSync(dpy_, False);
}

void XvfbFixture::release(int button)
{
    XTestFakeButtonEvent(dpy_, (unsigned)button, False, CurrentTime);
    XSync(dpy_, False);
}

void XvfbFixture::click(Window w, int x, int y, int button)
{
    XWarpPointer(dpy_, None, w, 0, 0, 0, 0, x, y);
    // The pointer must have arrived before the button events, which carry no position of their
    // own.
    XSync(dpy_, False);
    XTestFakeButtonEvent(dpy_, (unsigned)button, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, (unsigned)button, False, CurrentTime);
    XSync(dpy_, False);
}
