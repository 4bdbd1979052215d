// Any bytes as a library file of the compiler: the first libraries of the
// file (class 1201) are loaded as the driver loads them, the first one
// statically linked when the input's length is odd and the others
// dynamically, together with every library they reference; then a small program is linked against them, compiled,
// optimised and its record freed. Damaged elements must end in error
// reports; nothing may crash, leak or hang.
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "compiler/ulsyntax/ulsyntax.h"
#include "compiler/wuc.h"
#include "compiler/wuccode.h"
#include "compiler/wuclib.h"
#include "compiler/wucmsg.h"
#include "compiler/wucoptim.h"
#include "compiler/wucparse.h"
#include "compiler/wucsym.h"
#include "fuzz/fuzzfile.h"

using namespace compiler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile f(data, size);
    wuc_parseinit();
    wuc_msginit();
    FILE *sink = fopen("/dev/null", "w");
    wuclogfile = sink;
    optimlevel = 1;
    allslloptim = 1;
    std::vector<std::string> names = fuzzkeynames(f.path.c_str(), 1201, 3);
    progl = nullptr;
    progn = maxprogn = 0;
    bool ok = true;
    for (size_t k = 0; k < names.size() && ok; k++)
        ok = wuc_gcprog(&progl, &progn, &maxprogn, k == 0 && size % 2 ? 1 : 0, names[k].c_str()) >= 0;
    // Passes as the driver makes them; references add records on the way.
    for (int pass = 0; ok && pass < 100; pass++) {
        bool loaded = false;
        for (int i = 0; i < progn && ok; i++) {
            wuc_prog *lp = progl[i];
            if (lp->loaded)
                continue;
            if (wuc_libload(f.path.c_str(), lp, &progl, &progn, &maxprogn) < 0)
                ok = false;
            loaded = true;
            while (i < progn && progl[i] != lp)
                i++;
        }
        if (!loaded)
            break;
    }
    if (ok) {
        int i = wuc_gcprog(&progl, &progn, &maxprogn, 2, "t.ul");
        if (i >= 0) {
            wuc_prog *pp = progl[i];
            if (wuc_progtext(pp, "int own;\nmain() { own = 1; }\n") == 0)
                wuc_optimize(pp, progl, progn);
        }
    }
    while (progn > 0)
        wuc_delprog(progl, &progn, progn - 1);
    m_free(progl);
    progl = nullptr;
    maxprogn = 0;
    wuc_optinit();
    s_reset();
    wuclogfile = nullptr;
    if (sink)
        fclose(sink);
    f_reset();
    return 0;
}
