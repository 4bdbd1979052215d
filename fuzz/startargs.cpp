// Any bytes as the start arguments of a program: the bytes split at zero
// bytes into an argument vector, handed to the start of an interactive
// program (with its run marker in place, since a wrong one ends the
// process), to the preparation of the next program and of the main menu,
// to the start of a command-line program, and to the normalisation of
// typed names. Nothing may crash or overrun its limits; name forming is
// checked to be idempotent and to yield lower case words without blanks.
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/sysutil.h"
#include "compilers/cmdframe.h"

namespace {

const size_t kMaxArgs = 8;

void checkformed(const std::string &in, void (*form)(char *))
{
    std::vector<char> a(in.begin(), in.end());
    a.push_back(0);
    form(a.data());
    std::string once(a.data());
    for (unsigned char c : once)
        if (c <= ' ' || c == '?' || c == '*' || (c < 128 && isupper(c)))
            abort();
    std::vector<char> b(once.begin(), once.end());
    b.push_back(0);
    form(b.data());
    if (once != b.data())
        abort();
}

const compilers::cf_msgdef kOwn[] = {{"MSGBANNER", "fuzz\n"}, {nullptr, nullptr}};
const compilers::cf_program kProg = {"fuzzprog", kOwn, 3, 40};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> args;
    std::string cur;
    for (size_t i = 0; i < size && args.size() < kMaxArgs; i++) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    if (args.size() < kMaxArgs)
        args.push_back(cur);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());

    // The interactive start, its marker in place.
    ch_reset();
    if (argc >= 3 && argc <= 5) {
        std::string marker = "*runvog*";
        std::vector<char *> v = argv;
        v[1] = marker.data();
        if (ch_startargs(argc, v.data(), "*runvog*", "") != 0 || strlen(vs_progdir) > CH_MAXDIR)
            abort();
        if (argc >= 4)
            ch_setprojfn(argv[3]);
        if (strlen(ch_getprojfn()) > CH_MAXDIR)
            abort();
    }
    std::vector<const char *> next;
    for (int i = 1; i < argc; i++)
        next.push_back(argv[i]);
    next.push_back(nullptr);
    ch_prepmod(argc > 0 ? argv[0] : "", next.data());
    if (strlen(ch_preppath()) > CH_MAXPATH)
        abort();
    for (const char *const *a = ch_prepargs(); *a; a++)
        if (strlen(*a) > CH_MAXARG)
            abort();
    ch_prepshell();
    ch_reset();

    // A command-line program's start and its name arguments.
    compilers::cf_reset();
    FILE *keep = stdout;
    stdout = fopen("/dev/null", "w");
    if (argc > 0 && compilers::cf_start(&kProg, argc, argv.data()) == 0) {
        char out[64];
        for (int i = 1; i < argc; i++) {
            compilers::cf_formname(argv[i], su_formename, out, sizeof out);
            compilers::cf_formname(argv[i], su_formdname, out, sizeof out);
        }
    }
    fclose(stdout);
    stdout = keep;
    compilers::cf_reset();

    for (const std::string &a : args) {
        checkformed(a, su_formename);
        checkformed(a, su_formdname);
        std::vector<char> p(a.begin(), a.end());
        p.push_back(0);
        su_remext(p.data());
        su_getpathname(p.data());
    }
    return 0;
}
