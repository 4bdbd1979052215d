// A small PCL raster decoder for the tests of the raster outputs (the CAM
// processor's and the schematic editor's LaserJet plots): the raster rows
// of a stream as the printer would put them on the page.
#ifndef CAM_TESTS_PCLDECODE_H
#define CAM_TESTS_PCLDECODE_H

#include <ctype.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

typedef std::vector<std::vector<unsigned char>> Rows;

// Raster rows of a PCL stream: transfers "ESC *b<n>W" (compression 0 or 2,
// set by "ESC *b<m>M"), skips "ESC *b<n>Y"; other commands are read past.
// Rows shorter than `width` bytes are padded with zeros. false on a stream
// it cannot read.
inline bool pcldecode(const std::string &s, int width, Rows *rows)
{
    int mode = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != 27) {
            i++;                // form feed and other single bytes
            continue;
        }
        if (i + 1 >= s.size())
            return false;
        char g = s[i + 1];
        if (g < 0x21 || g > 0x2f) {
            i += 2;             // two-byte command (reset)
            continue;
        }
        if (i + 2 >= s.size())
            return false;
        char p = s[i + 2];
        i += 3;
        for (;;) {
            size_t st = i;
            while (i < s.size() && (isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                                    s[i] == '+' || s[i] == '-'))
                i++;
            if (i >= s.size())
                return false;
            double v = atof(s.substr(st, i - st).c_str());
            char t = s[i++];
            char T = static_cast<char>(toupper(t));
            if (g == '*' && p == 'b' && T == 'M') {
                mode = static_cast<int>(v);
            } else if (g == '*' && p == 'b' && T == 'Y') {
                for (int k = 0; k < v; k++)
                    rows->push_back(std::vector<unsigned char>(width));
            } else if (g == '*' && p == 'b' && T == 'W') {
                size_t n = static_cast<size_t>(v);
                if (i + n > s.size())
                    return false;
                std::vector<unsigned char> row;
                const unsigned char *d = reinterpret_cast<const unsigned char *>(s.data() + i);
                if (mode == 0) {
                    row.assign(d, d + n);
                } else if (mode == 2) {
                    for (size_t k = 0; k < n;) {
                        int c = static_cast<signed char>(d[k++]);
                        if (c >= 0) {
                            for (int m = 0; m <= c && k < n; m++)
                                row.push_back(d[k++]);
                        } else if (c != -128 && k < n) {
                            row.insert(row.end(), 1 - c, d[k++]);
                        }
                    }
                } else {
                    return false;
                }
                row.resize(std::max<size_t>(row.size(), width));
                rows->push_back(row);
                i += n;
            }
            if (t >= 'A' && t <= 'Z')
                break;          // upper case ends the command
        }
    }
    return true;
}

#endif
