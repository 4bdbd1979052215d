// Every program of the program directory as a new user first meets it:
// without arguments, with "-h" and "--help", with an input that is missing
// and with one that is empty, run without an X display. Each run ends with
// a status of its own (no crash, no hang, no sanitizer report) and prints a
// message, and a run that fails leaves the working directory and the
// program directory as they were: no file made, none changed, except the
// log file that the program keeps of every run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/tests/testdir.h"
#include "compilers/tests/progrun.h"
#include "tools/tests/dbfixture.h"

namespace {

// How a run goes: the arguments ("%P" stands for the program directory),
// the files the working directory holds first, and the exit status (0 a
// success, which may write; -1 any failure).
struct Invocation {
    const char *args;
    std::map<std::string, std::string> files = {};
    int status = -1;
};

struct Program {
    const char *name;
    const char *log;             // the log file it writes on every run, or null
    std::vector<Invocation> inputs;     // the missing and the empty input
};

const Program programs[] = {
    {"kprefs", nullptr, {{"nofile"}, {"empty", {{"empty.def", ""}}}}},
    {"normsmit", nullptr, {{"nofile"}, {"empty", {{"empty.rul", ""}}}}},
    {"symlet", nullptr, {{"nofile lib"}, {"empty lib", {{"empty.def", ""}}}}},
    {"glyphmak", nullptr, {{"nofile lib"}, {"empty lib", {{"empty.fon", ""}}}}},
    {"tabulair", nullptr,
     {{"nofile proj job"}, {"empty empty job", {{"empty.usf", ""}, {"empty.ddb", ""}}}}},
    {"wirexch", nullptr, {{"nofile lib"}, {"empty lib", {{"empty.con", ""}, {"lib.ddb", ""}}}}},
    {"forinxl", nullptr, {{"proj"}, {"proj", {{"pstxprt.dat", ""}, {"pstxnet.dat", ""}}}}},
    {"linkxch", nullptr, {{"nofile"}, {"empty", {{"empty.net", ""}}}}},
    {"tolmex", nullptr, {{"nofile"}, {"empty", {{"empty.cdi", ""}}}}},
    {"dupbase", "kvb.log",
     {{"nofile out -ms -a"}, {"empty out -ms -a", {{"empty.ddb", ""}}}}},
    {"dirbase", nullptr, {{"nofile out"}, {"empty out", {{"empty.ddb", ""}}}}},
    {"glyphout", nullptr, {{"font nofile"}, {"font empty", {{"empty.fnt", ""}}}}},
    // An empty source is an empty program, which compiles.
    {"wuc", "wuc.log", {{"nofile"}, {"empty", {{"empty.wuc", ""}}, 0}}},
    {"shell", nullptr,
     {{"*runsh* %P nofile.ddb"}, {"*runsh* %P empty.ddb", {{"empty.ddb", ""}}}}},
    {"nettuck", "kvb.log",
     {{"*runpack* %P nofile.ddb"}, {"*runpack* %P empty.ddb", {{"empty.ddb", ""}}}}},
    {"retrofed", "kvb.log",
     {{"*runback* %P nofile.ddb"}, {"*runback* %P empty.ddb", {{"empty.ddb", ""}}}}},
    {"loader", nullptr, {}},
};

// The programs of the program directory: its executable files.
std::vector<std::string> binprograms()
{
    std::vector<std::string> out;
    DIR *d = opendir(KVB_BIN_DIR);
    if (!d)
        return out;
    while (dirent *e = readdir(d)) {
        std::string p = std::string(KVB_BIN_DIR) + "/" + e->d_name;
        struct stat st;
        if (e->d_name[0] != '.' && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            (st.st_mode & S_IXUSR))
            out.push_back(e->d_name);
    }
    closedir(d);
    return out;
}

// Names of the files of a directory, each with its size and a hash of its
// bytes ("->" for a link).
std::map<std::string, std::string> snapshot(const std::string &dir)
{
    std::map<std::string, std::string> out;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2])))
            continue;
        std::string p = dir + "/" + e->d_name;
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            out[e->d_name] = "->";
            continue;
        }
        std::string bytes = dbfix::slurp(p);
        out[e->d_name] = std::to_string(bytes.size()) + " bytes, hash " +
                         std::to_string(std::hash<std::string>{}(bytes));
    }
    closedir(d);
    return out;
}

std::string replace(std::string s, const std::string &from, const std::string &to)
{
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
        s.replace(p, from.size(), to);
    return s;
}

TEST(Programs, EveryProgramRefusesBadInputCleanly)
{
    std::vector<std::string> all = binprograms();
    ASSERT_FALSE(all.empty());
    for (const std::string &name : all) {
        SCOPED_TRACE(name);
        const Program *prog = nullptr;
        for (const Program &p : programs)
            if (name == p.name)
                prog = &p;
        std::vector<Invocation> runs = {{""}, {"-h"}, {"--help"}};
        if (prog)
            runs.insert(runs.end(), prog->inputs.begin(), prog->inputs.end());
        for (const Invocation &run : runs) {
            SCOPED_TRACE(std::string("arguments: ") + run.args);
            // A program directory of its own, holding every program (the
            // loader starts the shell from it), and a working directory.
            TestDir pd, wd;
            for (const std::string &p : all)
                ASSERT_EQ(symlink((std::string(KVB_BIN_DIR) + "/" + p).c_str(),
                                  pd.file(p.c_str()).c_str()),
                          0);
            for (const auto &[f, text] : run.files)
                dbfix::spill(wd.file(f.c_str()), text);
            auto wbefore = snapshot(wd.path), pbefore = snapshot(pd.path);
            std::string cmd = "timeout 60 env -u DISPLAY " + pd.file(name.c_str());
            ProgRun r = runprogram(wd.path, cmd.c_str(), replace(run.args, "%P", pd.path + "/"));

            EXPECT_NE(r.status, 124) << "timed out";
            EXPECT_GE(r.status, 0) << "no exit status";
            EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find_first_not_of(" \n"), std::string::npos) << "no message";
            if (run.status == 0) {
                EXPECT_EQ(r.status, 0) << r.out;
                continue;
            }
            EXPECT_NE(r.status, 0) << r.out;
            auto wafter = snapshot(wd.path), pafter = snapshot(pd.path);
            if (prog && prog->log)
                wafter.erase(prog->log);
            EXPECT_EQ(wafter, wbefore) << r.out;
            EXPECT_EQ(pafter, pbefore) << r.out;
        }
    }
}

} // namespace
