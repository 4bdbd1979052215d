// Any bytes as a design file holding a plan with its part name lists and a
// setup element: the first plan is loaded (its lists applied), checked,
// merged into itself (the merged parts registered or renamed in a copy of
// the file), stored with its netlist and lists, and loaded again; the
// plans of each part list are asked for; "xsksetup" is read from the same
// bytes. Nothing may crash, leak or hang; a load that fails leaves no
// element, a failed merge the element as it was.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "fuzz/fuzzfile.h"
#include "layout/geometry/polybuf.h"
#include "schematic/capcheck.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "schematic/capnet.h"
#include "schematic/cappname.h"
#include "schematic/capsetup.h"

namespace {

using namespace schematic;

void check()
{
    if (ci_checkmodel(CAP_CHK_ASREAD, nullptr, 0) != 0) {
        fprintf(stderr, "model check: %s\n", ci_checkmsg);
        abort();
    }
}

std::vector<std::pair<cap_figure_node *, int>> figsig()
{
    std::vector<std::pair<cap_figure_node *, int>> v;
    for (cap_figure_node *n = figlist; n; n = n->next)
        v.push_back({n, n->poolidx});
    return v;
}

int copyfile(const std::string &from, const std::string &to)
{
    FILE *a = fopen(from.c_str(), "rb");
    FILE *b = fopen(to.c_str(), "wb");
    int ok = a && b;
    char buf[4096];
    size_t n;
    while (ok && (n = fread(buf, 1, sizeof buf, a)) > 0)
        ok = fwrite(buf, 1, n, b) == n;
    if (a)
        fclose(a);
    if (b && fclose(b) != 0)
        ok = 0;
    return ok ? 0 : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int started;
    if (!started) {
        c_initcap();
        started = 1;
    }
    FuzzFile f(data, size);
    std::string work = f.path + ".work";
    // The setup element.
    initsetup();
    loadsetup(f.path.c_str());
    if (strlen(schematic::deflibname) > CS_MAXLIBNAME || strlen(schematic::defloglname) > CS_MAXLIBNAME)
        abort();
    initsetup();

    // The plans of the part lists.
    std::vector<std::string> parts = fuzzkeynames(f.path.c_str(), DDB_CL_PARTNAMES, 8);
    ddb_handle h = f_open(f.path.c_str(), 0);
    if (h >= 0) {
        char plan[CAP_MAXNAME + 1];
        for (const std::string &p : parts)
            if (c_getpartplan(h, p.c_str(), plan) == 1 && strlen(plan) > CAP_MAXNAME)
                abort();
        f_close(h);
    }

    std::vector<std::string> plans = fuzzkeynames(f.path.c_str(), DDB_CL_PLAN, 1);
    if (!plans.empty() && copyfile(f.path, work) == 0) {
        const char *name = plans[0].c_str();
        delplanbuf();
        int r = c_loadelem(work.c_str(), DDB_CL_PLAN, name, 0, 0, 0, 0, 0);
        if (r < 0 && figlist)
            abort();
        check();
        if (planclass == DDB_CL_PLAN) {
            c_savestate();
            std::vector<std::pair<cap_figure_node *, int>> before = figsig();
            int m = c_loadelem(work.c_str(), DDB_CL_PLAN, name, 1, 100, 200, 0, CAP_FL_GROUP);
            if (m < 0 && (figsig() != before || planclass != DDB_CL_PLAN))
                abort();
            check();
            c_setupflist();
            if (c_saveelem(work.c_str(), name, 0, 0, 0) == 0) {
                delplanbuf();
                r = c_loadelem(work.c_str(), DDB_CL_PLAN, name, 0, 0, 0, 0, 0);
                if (r < 0 && figlist)
                    abort();
                check();
            }
        }
        unlink(work.c_str());
    }
    delplanbuf();
    check();
    for (int i = 0; i < pooln; i++)
        if (pooll[i]->data)
            abort();
    p_clearpoly();
    f_reset();
    d_reset();
    return 0;
}
