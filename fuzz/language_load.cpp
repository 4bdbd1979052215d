// Any bytes as the message database "language.dat" of a program directory:
// a table is loaded from it. Nothing may crash, and every text left in the
// table must take the same printf arguments as its built-in default.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

#include "base/chainli.h"
#include "base/filesys.h"
#include "base/langload.h"
#include "fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile f(data, size);
    std::string dir = f.path.substr(0, f.path.rfind('/') + 1);
    std::string name = f.path.substr(dir.size());
    snprintf(vs_progdir, sizeof vs_progdir, "%s", dir.c_str());
    la_setlangfname(name.c_str());

    static const char *defaults[][2] = {{"MSGA", "Alpha %d"}, {"MSGB", "Beta %s"}, {"MSGC", "Gamma"}};
    char text[3][LA_MAXTEXT + 1];
    lang_msg_entry rows[4];
    for (int i = 0; i < 3; i++) {
        strcpy(text[i], defaults[i][1]);
        rows[i].text = text[i];
        strcpy(rows[i].key, defaults[i][0]);
    }
    rows[3].text = nullptr;
    la_loadlexttab("testmsg", rows);
    for (int i = 0; i < 3; i++)
        if (strlen(text[i]) > LA_MAXTEXT || !la_sameformat(text[i], defaults[i][1]))
            abort();
    d_reset();
    la_reset();
    return 0;
}
