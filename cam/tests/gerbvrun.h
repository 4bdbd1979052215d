// Running gerbv on our Gerber and Excellon output in the tests: whether it
// is installed, one read and export, and the copy that gerbv accepts (it
// takes the thermal macro's name "T" for an aperture type).
#ifndef CAM_TESTS_GERBVRUN_H
#define CAM_TESTS_GERBVRUN_H

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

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

#endif
