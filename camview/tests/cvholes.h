// Holes per diameter of the model's tool table and of gerbv's drill
// export of an Excellon file, for the tests that compare the two.
#ifndef CAMVIEW_TESTS_CVHOLES_H
#define CAMVIEW_TESTS_CVHOLES_H

#include <math.h>
#include <stdlib.h>

#include <map>
#include <sstream>
#include <string>

#include "camview/cvdrill.h"
#include "camview/tests/cvfix.h"

// Holes per diameter (1e-4 inch) of the tool table, and of gerbv's drill
// export.
inline std::map<long, long> holesbysize()
{
    std::map<long, long> m;
    for (int t = 0; t < camview::dtabn; t++)
        if (camview::dtabl[t].holen > 0)
            m[lround(camview::dtabl[t].diameter / 960 * 1e4)] += camview::dtabl[t].holen;
    return m;
}

inline std::map<long, long> gerbvholes(const std::string &path)
{
    std::string back = cv_scratch("gerbv.drl");
    std::string cmd = "gerbv -x drill -o '" + back + "' '" + path + "' >/dev/null 2>&1";
    std::map<long, long> m;
    if (system(cmd.c_str()) != 0)
        return m;
    std::map<int, double> size;
    std::istringstream in(cv_slurp(back));
    std::string l;
    int tool = -1;
    bool body = false;
    while (std::getline(in, l)) {
        if (l == "%")
            body = true;
        else if (l[0] == 'T' && !body && l.find('C') != std::string::npos)
            size[atoi(l.c_str() + 1)] = atof(l.c_str() + l.find('C') + 1);
        else if (l[0] == 'T')
            tool = atoi(l.c_str() + 1);
        else if (l[0] == 'X' && body)
            m[lround(size[tool] * 1e4)]++;
    }
    return m;
}

#endif
