// The CAM view under a private Xvfb (24-bit, 1000 x 1000 work area): the
// full redraw of the data of a 20 MB Gerber file at the overview, beside
// gerbv's PNG export of the same file at the same size in the same run; and
// the drill path sort of 20,000 holes of one tool (target under 1 s). Every
// timed redraw ends with a round trip, so the server's drawing is in the
// time. The summary prints both figures with the ratio.
#include <benchmark/benchmark.h>

#include "graphics/xtest/xvfbfix.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "bench/benchcollect.h"
#include "bench/benchdir.h"
#include "bench/benchgerberfile.h"
#include "camview/cvdrill.h"
#include "camview/cvgerber.h"
#include "camview/cvmodel.h"
#include "camview/cvsort.h"
#include "camview/pv/pv.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf.h"

namespace {

const int WIN = 1000;
std::string file, drill;
std::vector<camview::drill_hole> shuffled;

void copyprogdir(const std::string &dir)
{
    DIR *d = opendir(KVB_BIN_DIR);
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name, src = std::string(KVB_BIN_DIR) + "/" + n;
        struct stat s;
        if (n[0] == '.' || stat(src.c_str(), &s) != 0 || !S_ISREG(s.st_mode) || (s.st_mode & S_IXUSR))
            continue;
        std::ifstream in(src, std::ios::binary);
        std::ofstream out(dir + "/" + n, std::ios::binary);
        out << in.rdbuf();
    }
    closedir(d);
}

void BM_redraw(benchmark::State &st)
{
    for (auto _ : st) {
        plotsee::updatescreen();
        XSync(gr_dispid, False);
    }
}

// gerbv's PNG export of the same file, 10 x 10 inches at 100 dpi.
void BM_gerbv(benchmark::State &st)
{
    if (system("gerbv --version >/dev/null 2>&1") != 0) {
        st.SkipWithError("gerbv not installed");
        return;
    }
    char cmd[1024];
    snprintf(cmd, sizeof cmd,
             "gerbv -x png -D 100 -O 0x0 -W 10x10 -o '%s/out.png' '%s' >/dev/null 2>&1",
             bench_dir().c_str(), file.c_str());
    for (auto _ : st)
        if (system(cmd) != 0) {
            st.SkipWithError("gerbv failed");
            return;
        }
}

void BM_sort20000(benchmark::State &st)
{
    camview::drill_tool &t = camview::dtabl[0];
    for (auto _ : st) {
        st.PauseTiming();
        std::copy(shuffled.begin(), shuffled.end(), t.holes);
        st.ResumeTiming();
        camview::sortdrills();
    }
    st.counters["holes"] = t.holen;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    XvfbFixture x(24, WIN + 300, WIN + 100);
    if (!x.ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::string dir = bench_dir();
    copyprogdir(dir);
    if (chdir(dir.c_str()) != 0)
        return 1;
    ddb_handle h = f_open((dir + "/kvbxwin.dat").c_str(), 1);
    f_storestart(h, 550, "$", 1);
    for (int v : {1, 0, 0, WIN + 200, WIN, 0})
        f_storeint(h, v);
    f_end(h);
    f_close(h);
    file = dir + "/big.gbr";
    if (bench_biggerber(file) != 0)
        return 1;
    std::string pdir = dir + "/";
    std::vector<std::string> args = {"plotsee", "*rungb*", pdir};
    std::vector<char *> av;
    for (auto &a : args)
        av.push_back(a.data());
    av.push_back(nullptr);
    if (plotsee::pvstart((int)args.size(), av.data()) != 0) {
        fprintf(stderr, "plotsee did not start\n");
        return 1;
    }
    plotsee::bldmainmenu();
    // Format 2.4 as the file says.
    camview::gboutconv = 10000.0 / 960.0;
    if (camview::readgbset(file.c_str(), 0, 0) != 0) {
        fprintf(stderr, "%s\n", camview::cv_msg);
        return 1;
    }
    plotsee::eoverview();
    hg_idle = {};

    // 20,000 holes of one tool on a 1/20 inch grid, in a seeded order.
    drill = dir + "/big.drl";
    FILE *fp = fopen(drill.c_str(), "w");
    fputs("M48\nINCH\nT1C0.0320\n%\nT1\n", fp);
    unsigned s = 777;
    for (int i = 0; i < 20000; i++) {
        s = s * 1103515245 + 12345;
        int gx = (int)((s >> 8) % 200), gy = (int)((s >> 16) % 200);
        fprintf(fp, "X%dY%d\n", gx * 500, gy * 500);
    }
    fputs("M30\n", fp);
    fclose(fp);
    if (camview::readdrl(drill.c_str(), 0, camview::DRF_EXCELLON) != 0 || camview::dtabn != 1) {
        fprintf(stderr, "%s\n", camview::cv_msg);
        return 1;
    }
    shuffled.assign(camview::dtabl[0].holes, camview::dtabl[0].holes + camview::dtabl[0].holen);

    benchmark::RegisterBenchmark("redraw_20MB", BM_redraw)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_gerbv", BM_gerbv)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("sort_20000", BM_sort20000)->Unit(benchmark::kMillisecond)->Iterations(3);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    double o = rep.get("redraw_20MB"), g = rep.get("BM_gerbv"), srt = rep.get("sort_20000");
    printf("\nsummary\nredraw of a 20 MB Gerber file: %.1f ms   gerbv PNG export: %.1f ms   "
           "ratio %.3f (target at most 1)\nsort of 20,000 holes: %.1f ms (target under 1000 ms)\n",
           o, g, g > 0 ? o / g : -1.0, srt);
    plotsee::pvstop();
    camview::cv_freeall();
    camview::freetooltab();
    benchmark::Shutdown();
    bench_removedir();
    return 0;
}
