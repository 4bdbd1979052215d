// The 20 MB photoplot file of the Gerber benchmarks: seeded draws, arcs,
// flashes and areas over 40 round apertures in format 2.4 (inch), 10 x 10
// inches.
#ifndef BENCH_BENCHGERBERFILE_H
#define BENCH_BENCHGERBERFILE_H

#include <stdio.h>

#include <string>

// Writes the file: 0, or -1 when it cannot be written.
inline int bench_biggerber(const std::string &path)
{
    FILE *fp = fopen(path.c_str(), "w");
    if (!fp)
        return -1;
    fputs("%FSLAX24Y24*%\n%MOIN*%\n", fp);
    for (int d = 10; d < 50; d++)
        fprintf(fp, "%%ADD%dC,%.4f*%%\n", d, 0.004 + 0.001 * d);
    fputs("G01*\nG75*\n", fp);
    unsigned s = 12345;
    auto rnd = [&s](int n) {
        s = s * 1103515245 + 12345;
        return static_cast<int>((s >> 8) % static_cast<unsigned>(n));
    };
    while (ftell(fp) < 20L * 1024 * 1024) {
        fprintf(fp, "G54D%d*\n", 10 + rnd(40));
        int x = rnd(100000), y = rnd(100000);
        fprintf(fp, "X%dY%dD02*\n", x, y);
        for (int k = 0; k < 20; k++) {
            x += rnd(2000) - 1000;
            fprintf(fp, "X%dY%dD01*\n", x, y + rnd(2000) - 1000);
        }
        fprintf(fp, "G03X%dY%dI%dJ0D01*\nG01*\n", x - 2000, y, -1000);
        for (int k = 0; k < 10; k++)
            fprintf(fp, "X%dY%dD03*\n", rnd(100000), rnd(100000));
        fprintf(fp, "G36*\nX%dY%dD02*\nX%dY%dD01*\nX%dY%dD01*\nX%dY%dD01*\nG37*\n", x, y,
                x + 500, y, x + 500, y + 500, x, y);
    }
    fputs("M02*\n", fp);
    return fclose(fp) == 0 ? 0 : -1;
}

#endif
