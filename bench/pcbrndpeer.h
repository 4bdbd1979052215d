// The routing benchmark's peer: pcb-rnd's built-in autorouter in batch
// mode. A board of the job generator is written in the gEDA/PCB text format
// that pcb-rnd reads (parts as elements with their pins and pads, the
// keep-out as unconnected copper on every layer, the nets as its netlist, the
// kernel's trace width, clearance and via as the routing style); pcb-rnd
// adds the rat lines, routes them and saves its result, and a second run
// loads that result and checks it with pcb-rnd's own connectivity check and
// design rule check. Test tools only: nothing of this reaches a program.
//
// Lengths of the job scripts are 1/4800 inch; the file is written in mil,
// y turned over (the format's y grows downward).
#ifndef BENCH_PCBRNDPEER_H
#define BENCH_PCBRNDPEER_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct rnd_result {
    int ran = 0;                // pcb-rnd could be run
    int rats = -1;              // connections to make (rat lines before routing)
    int left = -1;              // rat lines left after routing, by its own check
    int drc = -1;               // violations of its design rule check
    int shorted = 0;            // its connectivity check found shorted nets
    int vias = -1;
    double length = -1;         // inch, of the lines its router added
    double cpums = -1;          // processor time of the routing, ms
    std::string log;
};

// Writes the board of a job script as a gEDA/PCB file.
inline void rnd_export(const std::string &script, const std::string &path)
{
    struct Pad {
        int stack;
        double x, y;            // offset from the part, 1/4800 inch
        int bottom;
        int number;
    };
    struct Part {
        double x, y;
        int mirror;
        std::vector<Pad> pads;
    };
    std::map<int, Part> parts;
    std::map<int, std::pair<int, int>> pins;    // pin id: part, number
    std::vector<std::pair<int, std::vector<int>>> nets;
    std::vector<std::vector<double>> keepouts;  // x0 y0 x1 y1
    std::vector<double> poly;
    double w = 0, h = 0, width = 60, dist = 40;
    int layers = 2;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string k;
        ls >> k;
        std::vector<double> a;
        for (double v; ls >> v;)
            a.push_back(v);
        if (k == "init" && a.size() >= 4) {
            dist = a[1], width = a[2], layers = (int)a[3];
        } else if (k == "clrpoly") {
            poly.clear();
        } else if (k == "poly" && a.size() == 3) {
            poly.push_back(a[0]), poly.push_back(a[1]);
        } else if (k == "border") {
            for (size_t i = 0; i + 1 < poly.size(); i += 2)
                w = std::max(w, poly[i]), h = std::max(h, poly[i + 1]);
        } else if (k == "farea" && poly.size() >= 8) {
            keepouts.push_back({poly[0], poly[1], poly[4], poly[5]});
        } else if (k == "part" && a.size() == 10) {
            parts[(int)a[0]] = {a[2], a[3], (int)a[7], {}};
        } else if (k == "pin" && a.size() == 11) {
            Part &p = parts[(int)a[2]];
            int stack = (int)a[8];
            // Pads of stacks 2 and 3 lie on the top layer; a mirrored part
            // puts them on its mirror layer, the bottom, and turns y over.
            int bottom = stack != 1 && p.mirror >= 0;
            p.pads.push_back({stack, a[3], p.mirror >= 0 ? -a[4] : a[4], bottom, (int)a[1]});
            pins[(int)a[0]] = {(int)a[2], (int)a[1]};
        } else if (k == "con" && a.size() >= 4) {
            std::vector<int> ids(a.begin() + 4, a.end());
            nets.push_back({(int)a[0], ids});
        }
    }
    auto mil = [](double v) {
        char b[32];
        snprintf(b, sizeof b, "%.4fmil", v / 4.8);
        return std::string(b);
    };
    std::ofstream o(path);
    o << "FileVersion[20070407]\n";
    o << "PCB[\"bench\" " << mil(w) << " " << mil(h) << "]\n";
    o << "Grid[" << mil(120) << " 0.0000 0.0000 1]\n";
    o << "DRC[" << mil(dist) << " 0.0000 " << mil(width) << " 0.0000 0.0000 0.0000]\n";
    o << "Flags(\"nameonpcb,uniquename,clearnew\")\n";
    if (layers == 2) {
        o << "Groups(\"1,c:2,s\")\n";
    } else {
        o << "Groups(\"1,c";
        for (int l = 2; l < layers; l++)
            o << ":" << l;
        o << ":" << layers << ",s\")\n";
    }
    // Name, trace width, via diameter, via drill, clearance.
    o << "Styles[\"Signal," << mil(width) << "," << mil(140) << "," << mil(100) << "," << mil(dist)
      << "\"]\n";
    std::string clear = mil(2 * dist);
    for (auto &[id, p] : parts) {
        o << "Element[\"\" \"part\" \"P" << id << "\" \"\" " << mil(p.x) << " " << mil(h - p.y)
          << " 0.0000 0.0000 0 100 \"\"]\n(\n";
        for (const Pad &d : p.pads) {
            std::string x = mil(d.x), y = mil(-d.y), n = std::to_string(d.number);
            if (d.stack == 1) {
                o << "\tPin[" << x << " " << y << " " << mil(260) << " " << clear << " "
                  << mil(280) << " " << mil(180) << " \"" << n << "\" \"" << n
                  << "\" \"octagon\"]\n";
            } else {
                // Stack 2: 200 x 80, long side along x; stack 3: 120 square.
                double half = d.stack == 2 ? 60 : 0, th = d.stack == 2 ? 80 : 120;
                o << "\tPad[" << mil(d.x - half) << " " << y << " " << mil(d.x + half) << " " << y
                  << " " << mil(th) << " " << clear << " " << mil(th + 20) << " \"" << n << "\" \""
                  << n << "\" \"square" << (d.bottom ? ",onsolder" : "") << "\"]\n";
            }
        }
        o << ")\n";
    }
    for (int l = 1; l <= layers; l++) {
        o << "Layer(" << l << " \"copper" << l << "\")\n(\n";
        // A keep-out as a block of copper of no net.
        for (auto &k : keepouts) {
            double t = std::min(k[2] - k[0], k[3] - k[1]);
            double yc = h - (k[1] + k[3]) / 2;
            o << "\tLine[" << mil(k[0] + t / 2) << " " << mil(yc) << " " << mil(k[2] - t / 2) << " "
              << mil(yc) << " " << mil(t) << " " << clear << " \"\"]\n";
        }
        o << ")\n";
    }
    o << "Layer(" << layers + 1 << " \"silk\")\n(\n)\nLayer(" << layers + 2 << " \"silk\")\n(\n)\n";
    o << "NetList()\n(\n";
    for (auto &[net, ids] : nets) {
        o << "\tNet(\"N" << net << "\" \"(unknown)\")\n\t(\n";
        for (int id : ids) {
            auto pp = pins.find(id);
            if (pp != pins.end())
                o << "\t\tConnect(\"P" << pp->second.first << "-" << pp->second.second << "\")\n";
        }
        o << "\t)\n";
    }
    o << ")\n";
}

// Runs pcb-rnd in batch mode on a board with the given actions; its output
// and the processor time of the run (ms), or -1 when it could not run.
inline double rnd_run(const std::string &board, const std::string &actions, std::string *out)
{
    std::string dir = board.substr(0, board.rfind('/'));
    std::string act = dir + "/actions.txt", log = dir + "/rnd.log";
    std::ofstream(act) << actions;
    std::string cmd = "timeout 1200 pcb-rnd --gui batch '" + board + "' < '" + act + "' > '" + log +
                      "' 2>&1";
    struct rusage u0, u1;
    getrusage(RUSAGE_CHILDREN, &u0);
    int rc = system(cmd.c_str());
    getrusage(RUSAGE_CHILDREN, &u1);
    std::ifstream l(log);
    std::stringstream ss;
    ss << l.rdbuf();
    *out = ss.str();
    if (rc != 0)
        return -1;
    auto ms = [](const struct rusage &u) {
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    return ms(u1) - ms(u0);
}

// The number in "I: <n> rat line(s) remaining" of the last netlist check,
// 0 for "Congratulations", -1 without a check.
inline int rnd_ratsleft(const std::string &log)
{
    size_t c = log.rfind("--- netlist check ---");
    if (c == std::string::npos)
        return -1;
    std::string tail = log.substr(c);
    if (tail.find("Congratulations") != std::string::npos)
        return 0;
    size_t p = tail.find("I: ");
    return p == std::string::npos ? -1 : atoi(tail.c_str() + p + 3);
}

// A length of a lihata file ("12.5mil", "3.1mm", "1.2in", nm without unit)
// in inch.
inline double rnd_inch(const char *s)
{
    char *e;
    double v = strtod(s, &e);
    static const std::map<std::string, double> f = {{"in", 1},          {"mil", 1e-3},
                                                     {"mm", 1 / 25.4},  {"cm", 1 / 2.54},
                                                     {"m", 1 / 0.0254}, {"um", 1 / 25400.0},
                                                     {"nm", 1 / 25.4e6}};
    std::string u;
    while (isalpha((unsigned char)*e))
        u += *e++;
    auto k = f.find(u.empty() ? "nm" : u);
    return k == f.end() ? 0 : v * k->second;
}

// Total length (inch) of the lines its router added (flag "auto") in a
// saved lihata board.
inline double rnd_autolength(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    double len = 0;
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        if (lines[i].find("ha:line.") == std::string::npos)
            continue;
        const std::string &c = lines[i + 1];
        double v[4];
        const char *key[4] = {"x1=", "y1=", "x2=", "y2="};
        int ok = 1;
        for (int k = 0; k < 4 && ok; k++) {
            size_t p = c.find(key[k]);
            ok = p != std::string::npos;
            if (ok)
                v[k] = rnd_inch(c.c_str() + p + 3);
        }
        int autoline = 0;
        for (size_t j = i + 2; j < lines.size() && j < i + 6; j++)
            autoline |= lines[j].find("auto=1") != std::string::npos;
        if (ok && autoline)
            len += hypot(v[2] - v[0], v[3] - v[1]);
    }
    return len;
}

// Routes the board of a job script with pcb-rnd in the folder `dir` and
// checks the result with pcb-rnd's own connectivity and rule check.
inline rnd_result rnd_route(const std::string &script, const std::string &dir)
{
    rnd_result r;
    std::string board = dir + "/board.pcb", routed = dir + "/routed.lht";
    rnd_export(script, board);
    std::string log, base;
    // The routing time: a run that routes, less one that only loads, adds
    // the rat lines and saves.
    double t = rnd_run(board,
                       "AddRats(AllRats)\nAutoRoute(AllRats)\nSaveTo(LayoutAs, " + routed +
                           ", lihata)\n",
                       &log);
    double t0 = rnd_run(board, "AddRats(AllRats)\nSaveTo(LayoutAs, " + dir + "/plain.lht, lihata)\n",
                        &base);
    if (t < 0 || t0 < 0)
        return r;
    r.ran = 1;
    r.cpums = t - t0;
    r.rats = rnd_ratsleft(base);
    // "Total added wire length = <length> <unit>, <n> vias added"; the
    // length it prints overflows on large boards: it is summed from the
    // saved lines instead.
    size_t p = log.find("Total added wire length = ");
    if (p != std::string::npos)
        sscanf(log.c_str() + p, "Total added wire length = %*f %*[a-z], %d vias", &r.vias);
    r.length = rnd_autolength(routed);
    // Its own checks on the saved result, with the kernel's clearance and
    // width as the rules and no annular ring rule (the boards' pads are the
    // kernel's).
    std::string check;
    char rules[256];
    snprintf(rules, sizeof rules,
             "conf(set, design/min_ring, 0mil, design)\nconf(set, design/bloat, %s, design)\n"
             "conf(set, design/min_wid, %s, design)\n",
             "8mil", "12mil");
    if (rnd_run(routed, std::string(rules) + "AddRats(AllRats)\nDRC(print)\n", &check) < 0)
        return r;
    std::string netcheck = check.substr(0, check.find("DRC:"));
    r.left = rnd_ratsleft(netcheck);
    r.shorted = netcheck.find("no shorted nets") == std::string::npos && r.left == 0;
    r.drc = 0;
    std::istringstream cl(check);
    std::string l;
    while (std::getline(cl, l)) {
        size_t i = 0;
        while (i < l.size() && isdigit((unsigned char)l[i]))
            i++;
        if (i > 0 && i + 1 < l.size() && l[i] == ':' && l[i + 1] == ' ')
            r.drc++;
    }
    r.log = log + check;
    return r;
}

#endif
