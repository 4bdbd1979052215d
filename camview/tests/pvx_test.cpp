// The CAM view as a user meets it: started as the shell starts it, on its
// own X server in side-menu mode, driven by real clicks and typed answers.
// The Gerber files and the Excellon file (1/10000 inch, read after "Gerber
// 2.&4 Format" was chosen) that the CAM program writes for the fixture
// board are loaded through the menus with typed names; the work area after
// "&Zoom Uebersicht" is kept as a screenshot; that around the board's copper
// is compared with gerbv's PNG export of the same files at the same scale
// and origin; the report's counts per D-code are compared with gerbv's
// export of the Gerber files, the holes per size with its drill export; the
// program ends through "Programm&ende".
#include <unistd.h>

#include <map>
#include <sstream>

#include "camview/tests/cvholes.h"
#include "camview/tests/pvcamout.h"
#include "camview/tests/pvxrun.h"
#include "testsupport/pngread.h"
#include "testsupport/progtest.h"
#include "testsupport/xprogrun.h"

namespace {

using namespace plotsee;

// Per D-code what the report counts -- flashes, line strings (a draw after
// a move or a flash starts one) and strings of a single point -- and the
// draws and draws of zero length that make them up.
struct counts {
    long flashes = 0, lines = 0, zero = 0, draws = 0, zerodraws = 0;
};

// The counts of a Gerber text (absolute coordinates, one D code per block;
// G54Dnn selects). gerbv numbers the apertures of its export from 10 in the
// order of the original's definitions: given that file's text as `defs`,
// its D-codes are taken back to the file's.
std::map<int, counts> drawcounts(const std::string &text, const std::string &defs = "")
{
    std::vector<int> defined;
    for (size_t p = defs.find("%ADD"); p != std::string::npos; p = defs.find("%ADD", p + 1))
        defined.push_back(atoi(defs.c_str() + p + 4));
    auto filecode = [&](int d) {
        return d >= 10 && d - 10 < (int)defined.size() ? defined[d - 10] : d;
    };
    std::map<int, counts> m;
    std::istringstream in(text);
    std::string b;
    int dcode = 10;
    bool instring = false, moved = false;
    long x = 0, y = 0;
    auto endstring = [&] {
        if (instring && !moved)
            m[filecode(dcode)].zero++;
        instring = false;
    };
    while (std::getline(in, b, '*')) {
        b.erase(std::remove(b.begin(), b.end(), '\n'), b.end());
        if (b.empty() || b[0] == '%' || b.rfind("G04", 0) == 0)
            continue;
        if (b.rfind("G54D", 0) == 0) {
            endstring();
            dcode = atoi(b.c_str() + 4);
            continue;
        }
        int d = 0;
        long px = x, py = y;
        for (size_t i = 0; i < b.size(); i++) {
            char c = b[i];
            if (c == 'X')
                x = atol(b.c_str() + i + 1);
            else if (c == 'Y')
                y = atol(b.c_str() + i + 1);
            else if (c == 'D')
                d = atoi(b.c_str() + i + 1);
        }
        counts &k = m[filecode(dcode)];
        if (d == 1) {
            if (!instring) {
                instring = true;
                moved = false;
                k.lines++;
            }
            k.draws++;
            k.zerodraws += x == px && y == py;
            moved |= x != px || y != py;
        } else if (d == 2 || d == 3) {
            endstring();
            k.flashes += d == 3;
        }
    }
    endstring();
    for (auto it = m.begin(); it != m.end();)
        it = it->second.flashes + it->second.draws == 0 ? m.erase(it) : std::next(it);
    return m;
}

// The report's lines as the screen got them: D-code headers and counts.
std::vector<std::string> *reportout;
gr_device realdev;
void reporttext(void *c, unsigned long d, int x, int y, const char *t, int len)
{
    reportout->push_back(std::string(t, (size_t)len));
    realdev.imagetext(c, d, x, y, t, len);
}

std::map<int, counts> reportcounts(const std::vector<std::string> &out)
{
    std::map<int, counts> m;
    int d = -1;
    for (const std::string &t : out) {
        if (t[0] == 'D')
            d = atoi(t.c_str() + 1);
        long n = atol(t.c_str() + t.rfind(':') + 1);
        if (d < 0)
            continue;
        if (t.find("Geblitzt") != std::string::npos)
            m[d].flashes = n;
        else if (t.find("Laenge null") != std::string::npos)
            m[d].zero = n;
        else if (t.find("Linien") != std::string::npos)
            m[d].lines = n;
    }
    return m;
}

// The work area as the screen shows it: ink (any colour but the
// background) per pixel, top row first, and where it lies in the world.
struct workarea {
    int w = 0, h = 0;
    double lx = 0, ly = 0, dpi = 0;
    std::vector<char> ink;
};

TEST(PvX, LoadsTheCamOutputOfTheFixtureBoardThroughTheMenusAsGerbvShowsIt)
{
    PvProcess vp;
    ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
    pv_camoutputs(vp.pd.dir.path);
    ASSERT_FALSE(HasFatalFailure());
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
    vp.pd.frame(0);
    XProgRun &r = vp.run;
    auto menu = pvmenu;
    loadcamfiles(r);
    // "&Zoom Uebersicht": a known view, the data filling the work area.
    r.menurow(MAINROW + 0);
    r.step(menu(1));
    r.menurow(PULLROW + 1);
    r.pause(5);
    r.once([&] { vp.x.screenshot(grs.winid, "overview"); });
    // Then the board's copper (the strokes and pads of D10 to D12, without
    // the large texts beside it) centred, filling the work area.
    r.once([] {
        double lx = 1e30, ly = 1e30, ux = -1e30, uy = -1e30;
        auto take = [&](double x, double y) {
            lx = fmin(lx, x), ly = fmin(ly, y), ux = fmax(ux, x), uy = fmax(uy, y);
        };
        for (int d = 10; d <= 12; d++) {
            const camview::dcode_record *rec = camview::aper[d];
            for (int i = 0; i < rec->flashn; i++)
                take(rec->flash[i].x, rec->flash[i].y);
            if (d != 11)
                for (int i = 0; i < rec->linen; i++)
                    for (int p = 0; p < rec->pcnt[i]; p++)
                        take(rec->lines[i][p].x, rec->lines[i][p].y);
        }
        double f = fmin((hg_wux - hg_wlx) / (ux - lx), (hg_wuy - hg_wly) / (uy - ly));
        pv_setwinmid((lx + ux) / 2, (ly + uy) / 2);
        pv_setzoom(curzoom * 0.9 * f);
    });
    r.pause(5);
    workarea wa;
    std::map<long, long> holes;
    std::map<int, counts> model;
    r.step([&] {
        XSync(gr_dispid, False);
        EXPECT_FALSE(vp.x.screenshot(grs.winid, "plotsee_board").empty());
        // The comparison picture with only the photoplot data: border,
        // grid, origin and holes switched off (the holes lie in pads).
        coltbspc[6] = coltbspc[7] = coltbspc[8] = 0;
        plotsee::updatescreen();
        XSync(gr_dispid, False);
        wa.w = wareax2 - wareax1 + 1;
        wa.h = wareay2 - wareay1 + 1;
        wa.lx = hg_wlx;
        wa.ly = hg_wly;
        wa.dpi = wxconv * 960.0;
        auto pix = vp.x.grab(grs.winid, wareax1, grs.windysize - 1 - wareay2, wa.w, wa.h);
        for (uint32_t p : pix)
            wa.ink.push_back(p != grs.colttab[0]);
        holes = holesbysize();
        // The model's draws per D-code: the steps of its line strings.
        for (int d = 10; d < CV_DCODES; d++) {
            const camview::dcode_record *rec = camview::aper[d];
            for (int i = 0; i < rec->linen; i++)
                for (int p = 1; p < rec->pcnt[i]; p++) {
                    model[d].draws++;
                    model[d].zerodraws += rec->lines[i][p].x == rec->lines[i][p - 1].x &&
                                          rec->lines[i][p].y == rec->lines[i][p - 1].y;
                }
        }
        EXPECT_GT(camview::aper[10]->linen + camview::aper[11]->linen, 0);
        EXPECT_GT(camview::aper[12]->flashn, 0);
        return true;
    });
    // "&Report", its lines as they are drawn, a key back to the picture.
    std::vector<std::string> report;
    gr_device *keep = nullptr;
    r.once([&] {
        keep = gr_dev;
        reportout = &report;
        realdev = *gr_dev;
        static gr_device spy;
        spy = realdev;
        spy.imagetext = reporttext;
        gr_dev = &spy;
    });
    r.menurow(MAINROW + 3);
    r.step(menu(4));
    r.menurow(PULLROW + 2);
    r.step([] { return reportshown != 0; });
    r.pause(5);
    r.once([&] { gr_dev = keep; });
    r.key("space");
    r.step([] { return reportshown == 0; });
    endplotsee(r);
    EXPECT_EQ(vp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(chdir(here), 0);

    if (!havegerbv())
        GTEST_SKIP() << "gerbv not installed";
    // Per D-code: the report's flashes are those of gerbv's export of both
    // Gerber files, and the model's draws those gerbv exports. gerbv keeps no
    // line strings (its export moves to the pen before every draw), so the
    // report's strings are checked against the files themselves.
    std::map<int, counts> ours = reportcounts(report), file, gerbv;
    for (const char *g : {"top.gbr", "bot.gbr"}) {
        std::string out = vp.pd.file(g) + ".gerbv", gv = vp.pd.file(std::string("gv_") + g);
        std::string cmd = "gerbv -x rs274x -o '" + out + "' '" + gv + "' >/dev/null 2>&1";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
        std::string text = ultest::readfile(vp.pd.file(g));
        for (auto &kv : drawcounts(text)) {
            file[kv.first].lines += kv.second.lines;
            file[kv.first].zero += kv.second.zero;
        }
        for (auto &kv : drawcounts(ultest::readfile(out), text)) {
            gerbv[kv.first].flashes += kv.second.flashes;
            gerbv[kv.first].draws += kv.second.draws;
            gerbv[kv.first].zerodraws += kv.second.zerodraws;
        }
    }
    EXPECT_GE(ours.size(), 3u);
    EXPECT_EQ(ours.size(), gerbv.size());
    for (auto &kv : gerbv) {
        SCOPED_TRACE(kv.first);
        EXPECT_EQ(ours[kv.first].flashes, kv.second.flashes);
        EXPECT_EQ(ours[kv.first].lines, file[kv.first].lines);
        EXPECT_EQ(ours[kv.first].zero, file[kv.first].zero);
        EXPECT_EQ(model[kv.first].draws, kv.second.draws);
        EXPECT_EQ(model[kv.first].zerodraws, kv.second.zerodraws);
    }
    // The holes per size of gerbv's drill export, which gives the sizes to
    // 1/1000 inch.
    auto bythou = [](const std::map<long, long> &m) {
        std::map<long, long> r;
        for (auto &kv : m)
            r[lround(kv.first / 10.0)] += kv.second;
        return r;
    };
    EXPECT_EQ(bythou(holes), bythou(gerbvholes(vp.pd.file("drill.xln"))));
    EXPECT_FALSE(holes.empty());

    // gerbv's PNG export of the three files at the same scale and origin.
    ASSERT_GT(wa.w, 100);
    std::string png = vp.pd.file("gerbv.png");
    char cmd[2048];
    snprintf(cmd, sizeof cmd,
             "gerbv -x png -D %.4f -B 0 -O %.5fx%.5f -W %.5fx%.5f -b '#000000' -f '#FFFFFF' "
             "-f '#FFFFFF' -f '#FFFFFF' -o '%s' '%s' '%s' '%s' >/dev/null 2>&1",
             wa.dpi, wa.lx / 960.0, wa.ly / 960.0, wa.w / wa.dpi, wa.h / wa.dpi, png.c_str(),
             vp.pd.file("gv_top.gbr").c_str(), vp.pd.file("gv_bot.gbr").c_str(),
             vp.pd.file("drill.xln").c_str());
    ASSERT_EQ(system(cmd), 0) << cmd;
    int gw = 0, gh = 0;
    std::vector<unsigned char> g = readpng(png, &gw, &gh);
    ASSERT_FALSE(g.empty());
    long agree = 0, n = 0, inkours = 0, inkgerbv = 0, both = 0;
    for (int y = 0; y < std::min(gh, wa.h); y++)
        for (int x = 0; x < std::min(gw, wa.w); x++) {
            bool a = wa.ink[(size_t)y * wa.w + x], b = g[(size_t)y * gw + x] > 128;
            agree += a == b;
            inkours += a;
            inkgerbv += b;
            both += a && b;
            n++;
        }
    ASSERT_GT(inkgerbv, 100);
    EXPECT_GE((double)agree / n, 0.97) << agree << " of " << n << ", ink " << inkours << " / "
                                       << inkgerbv << " (" << gw << "x" << gh << " vs " << wa.w
                                       << "x" << wa.h << ")";
    // The share of the ink both draw stays below one: the strokes of the
    // rectangle aperture (the CAM program's square pads) are not drawn here,
    // and strokes below the width threshold are thin lines.
    ::testing::Test::RecordProperty("agree", std::to_string((double)agree / n));
    ::testing::Test::RecordProperty("inkshared", std::to_string((double)both / (inkours + inkgerbv - both)));
    ::testing::Test::RecordProperty("ink", std::to_string(inkours) + "/" + std::to_string(inkgerbv));
}

} // namespace
