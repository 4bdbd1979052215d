// Writes the seed corpus of fuzz/language_load.cpp: message databases with a
// table "testmsg" (escapes, unknown and out-of-order keys, wrong conversions,
// long texts), one without the table and damaged ones.
//   build-test/tests-bin/gen_language_load fuzz/corpus/language_load
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <utility>
#include <vector>

#include "base/fileacc.h"
#include "fuzz/gen/seedgen.h"

// Builds small database files, one named table apiece, as start data for a loader of message
// texts. main() holds the rows as pairs of key and text and passes them with an end code to
// table(), which writes them below dir. sg_args() has to fill dir before the first table() call.
static std::string dir;

static void table(const char *file, const char *name,
                  const std::vector<std::pair<std::string, std::string>> &recs, int endcode)
{
    std::string p = dir + "/" + file;
    remove(p.c_str());
    int h = f_open(p.c_str(), 2);
    if (h < 0 || f_storestart(h, 700, name, 0) != 0) {
        fprintf(stderr, "gen_language_load: cannot write %s\n", p.c_str());
        exit(1);
    }
    for (const auto &r : recs) {
        f_storeint(h, 1);
        f_storestr(h, r.first.c_str(), 250);
        f_storestr(h, r.second.c_str(), 250);
    }
    // A 1 leads every row, so this value stands where the next 1 would; damaged.dat puts 7 there,
    // the other files 0.
    f_storeint(h, endcode);
    f_end(h);
    f_close(h);
}

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    // The doubled backslash puts a backslash and the digits 101 into the file, so the escape is
    // left for the reader to decode.
    table("good.dat", "testmsg", {{"MSGA", "Neu %d\\101"}, {"MSGB", "B %s"}, {"MSGC", "C\\n"}}, 0);
    table("unknown.dat", "testmsg", {{"MSG0", "x"}, {"MSGAB", "y"}, {"MSGC", "z"}}, 0);
    table("order.dat", "testmsg", {{"MSGC", "late"}, {"MSGA", "early %d"}}, 0);
    table("formats.dat", "testmsg", {{"MSGA", "%s%s%s%n"}, {"MSGB", "%d"}, {"MSGC", "%s"}}, 0);
    table("long.dat", "testmsg", {{"MSGA", std::string(200, 'a') + "%d"}, {"MSGB", "\\1\\12\\"}}, 0);
    table("damaged.dat", "testmsg", {{"MSGA", "ok %d"}}, 7);
    table("other.dat", "othermsg", {{"MSGA", "x %d"}}, 0);
    return 0;
}
