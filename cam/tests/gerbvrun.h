// Running gerbv on our Gerber and Excellon output in the tests: whether it
// is installed, one read and export, the copy that gerbv accepts (it
// takes the thermal macro's name "T" for an aperture type), and the flash
// and draw coordinates of a Gerber text, compared within one unit.
#ifndef CAM_TESTS_GERBVRUN_H
#define CAM_TESTS_GERBVRUN_H

#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline bool havegerbv()
{
    return system("gerbv --version >/dev/null 2>&1") == 0;
}

// gerbv reads the file and exports it; 0 and the export's text, else the log.
inline int rungerbv(const std::string &in, const char *fmt, const std::string &out, std::string *log)
{
    std::string logf = out + ".log";
    std::string cmd = "gerbv -x " + std::string(fmt) + " -o '" + out + "' '" + in + "' >'" +
                      logf + "' 2>&1";
    int r = system(cmd.c_str());
    std::ifstream f(logf);
    std::stringstream ss;
    ss << f.rdbuf();
    *log = ss.str();
    return r;
}

// Replaces every occurrence of `from` by `to`.
inline std::string replaceall(std::string s, const std::string &from, const std::string &to)
{
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// The thermal macro renamed for gerbv, which takes "T" for an aperture type.
inline std::string renamed(const std::string &s)
{
    std::string r = replaceall(s, "%AMT*", "%AMTHERM*");
    std::string out;
    std::istringstream in(r);
    std::string line;
    while (std::getline(in, line)) {
        size_t p = line.find("T,");
        if (line.rfind("%ADD", 0) == 0 && p != std::string::npos)
            line.replace(p, 2, "THERM,");
        out += line + "\n";
    }
    return out;
}

struct Pt {
    long x, y;
    bool operator<(const Pt &o) const { return x != o.x ? x < o.x : y < o.y; }
};

// Flashes (D03) and draw ends (D01) of a Gerber text, coordinates modal,
// scaled by `scale` into our output units.
inline void points(const std::string &s, double scale, std::vector<Pt> *flash, std::vector<Pt> *draw)
{
    long x = 0, y = 0;
    int d = 0;
    std::istringstream in(s);
    std::string line;
    while (std::getline(in, line, '*')) {
        if (line.find('%') != std::string::npos || line.find("AD") != std::string::npos ||
            line.find("G04") != std::string::npos || line.find("G02") != std::string::npos ||
            line.find("G03") != std::string::npos || line.find("G54") != std::string::npos)
            continue;
        bool any = false;
        for (size_t i = 0; i < line.size(); i++) {
            char c = line[i];
            if (c != 'X' && c != 'Y' && c != 'D')
                continue;
            char *end;
            long v = strtol(line.c_str() + i + 1, &end, 10);
            if (end == line.c_str() + i + 1)
                continue;
            any = true;
            if (c == 'X')
                x = std::lround(v * scale);
            else if (c == 'Y')
                y = std::lround(v * scale);
            else
                d = static_cast<int>(v);
        }
        if (!any)
            continue;
        if (d == 3)
            flash->push_back({x, y});
        else if (d == 1)
            draw->push_back({x, y});
    }
    std::sort(flash->begin(), flash->end());
    std::sort(draw->begin(), draw->end());
}

inline bool near(const std::vector<Pt> &a, const std::vector<Pt> &b)
{
    if (a.size() != b.size())
        return false;
    // Both sorted by x then y; a one-unit difference may reorder equal x, so
    // match greedily within a window.
    std::vector<bool> used(b.size());
    for (const Pt &p : a) {
        auto lo = std::lower_bound(b.begin(), b.end(), Pt{p.x - 1, LONG_MIN});
        bool ok = false;
        for (auto it = lo; it != b.end() && it->x <= p.x + 1; ++it) {
            size_t i = it - b.begin();
            if (!used[i] && labs(it->y - p.y) <= 1) {
                used[i] = ok = true;
                break;
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

#endif
