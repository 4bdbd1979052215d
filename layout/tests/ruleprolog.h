// Rule queries against SWI-Prolog: runs queries on a Prolog program in
// swipl and compares the rule system's answers (hit count, the largest and
// smallest value of each asked field) with the solutions Prolog finds.
#ifndef LAYOUT_TESTS_RULEPROLOG_H
#define LAYOUT_TESTS_RULEPROLOG_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/testdir.h"
#include "layout/tests/ruleprog.h"

struct Query {
    std::string subj;
    std::string pred;
    std::vector<std::string> items;
};

// One solution of a Prolog query: the asked values as text.
typedef std::vector<std::string> Sol;

// Runs every query in Prolog; one list of solutions per query, or an empty
// outer list when swipl cannot run.
inline std::vector<std::vector<Sol>> prolog(const char *program, const std::vector<Query> &qs)
{
    TestDir dir;
    std::string pl = dir.file("rules.pl");
    std::ofstream f(pl);
    f << ":- style_check(-singleton).\n" << program << "\nrun :-\n";
    for (const Query &q : qs) {
        std::string goal = q.pred + "(", out;
        int k = 0;
        for (const std::string &it : q.items) {
            if (k++)
                goal += ",";
            if (it[0] == 'i' || it[0] == 'd')
                goal += it.substr(1);
            else if (it[0] == 's')
                goal += "'" + it.substr(1) + "'";
            else {
                std::string v = "A" + std::to_string(k);
                goal += v;
                out += "format('~w\\t', [" + v + "]), ";
            }
        }
        goal += ")";
        f << "  format('#~n'), forall(" << goal << ", (" << out << "nl)),\n";
    }
    f << "  true.\n:- initialization((run, halt)).\n";
    f.close();
    std::string cmd = "swipl -q " + pl + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    std::vector<std::vector<Sol>> res;
    if (!p)
        return res;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n')
            l.pop_back();
        if (l == "#") {
            res.emplace_back();
            continue;
        }
        if (res.empty())
            continue;
        Sol s;
        std::stringstream ss(l);
        std::string x;
        while (std::getline(ss, x, '\t'))
            s.push_back(x);
        res.back().push_back(s);
    }
    pclose(p);
    return res;
}

// Compares our answers to Prolog's solutions, both with the maximum flag
// set and clear.
inline void compare(int obj, const Query &q, const std::vector<Sol> &sols)
{
    std::string what = q.pred;
    for (auto &i : q.items)
        what += " " + i;
    SCOPED_TRACE(what);
    for (int maxflag = 0; maxflag < 2; maxflag++) {
        RuleAns a = ask(obj, q.subj.c_str(), q.pred.c_str(), q.items, maxflag);
        ASSERT_EQ(a.rc, 0) << rl_errstat << " " << rl_interr;
        EXPECT_EQ(a.hits, static_cast<int>(sols.size()));
        size_t col = 0, ni = 0, si = 0;
        for (const std::string &it : q.items) {
            if (it[0] != 'I' && it[0] != 'D' && it[0] != 'S')
                continue;
            if (sols.empty()) {
                col++;
                continue;
            }
            if (it[0] == 'S') {
                std::vector<std::string> v;
                for (const Sol &s : sols)
                    v.push_back(s.at(col));
                std::sort(v.begin(), v.end());
                EXPECT_EQ(a.str[si], maxflag ? v.back() : v.front());
            } else {
                std::vector<double> v;
                for (const Sol &s : sols)
                    v.push_back(atof(s.at(col).c_str()));
                std::sort(v.begin(), v.end());
                EXPECT_NEAR(a.num[ni], maxflag ? v.back() : v.front(), 1e-6);
            }
            it[0] == 'S' ? si++ : ni++;
            col++;
        }
    }
}

#endif
