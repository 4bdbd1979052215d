// Any text as a setup definition: the setup compiler parses it, and what it
// accepts is written as the four setup elements into a fresh file and read
// back through the layout programs' setup reader. Nothing may crash, leak
// or hang; an accepted setup must write and read back.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/chainli.h"
#include "compilers/kprefs.h"
#include "fuzz/fuzzfile.h"
#include "layout/laysetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    compilers::cf_init(&compilers::kp_program);
    if (compilers::kp_readtext(&compilers::kp_cur, text.c_str()) == 0) {
        FuzzFile f(data, 0, "");
        std::string dir = f.path + ".d";
        std::string dat = dir + "/" KP_SETUPFILE;
        if (mkdir(dir.c_str(), 0700) != 0)
            abort();
        if (compilers::kp_write(&compilers::kp_cur, dat.c_str()) != 0)
            abort();
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.c_str());
        if (ls_loadsetup() != 0)
            abort();
        vs_progdir[0] = '\0';
        ls_reset();
        unlink(dat.c_str());
        rmdir(dir.c_str());
    }
    compilers::cf_reset();
    s_reset();
    return 0;
}
