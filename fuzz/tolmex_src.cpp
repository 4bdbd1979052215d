// Any text as ASCII layout data: the import reads it, and what it accepts
// is written into a fresh project database with its free pin list. The
// model must hold together (every connected pin in one named net, the
// lists sorted) and the netlist written must read back with the right
// counts. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/fileacc.h"
#include "fuzz/fuzzfile.h"
#include "tools/tolmex.h"

using namespace tools;

namespace {

void checkmodel(void)
{
    for (int i = 0; i < tm_compn; i++) {
        const tm_comp *c = tm_comps[i];
        if (i > 0 && strcmp(tm_comps[i - 1]->name, c->name) >= 0)
            abort();
        if (c->lib < 0 || c->lib >= tm_libn)
            abort();
        for (int k = 0; k < c->pinn; k++) {
            const tm_pin *p = &c->pins[k];
            if ((p->net >= 0) != (p->conn != 0) || p->net >= tm_netn)
                abort();
        }
    }
    for (int i = 1; i < tm_netn; i++)
        if (strcmp(tm_nets[i - 1]->name, tm_nets[i]->name) >= 0)
            abort();
}

// The netlist element: its net and part counts must be the model's.
void checknetlist(const std::string &ddb)
{
    ddb_handle h = f_open(ddb.c_str(), 0);
    if (h < 0 || f_search(h, 200, "p") != 0)
        abort();
    int v, nets = 0, parts = 0;
    char s[DDB_MAXNAME + 1];
    if (f_loadint(h, &v) != 0 || v != 3)
        abort();
    for (;;) {
        if (f_loadint(h, &v) != 0)
            abort();
        if (v == 0)
            break;
        if (v == 1) {
            if (f_loadstr(h, s, 40) != 0 || f_loadint(h, &v) != 0 || f_loadint(h, &v) != 0 ||
                v != 0)
                abort();
            nets++;
        } else if (v == 2) {
            int n;
            if (f_loadstr(h, s, 40) != 0 || f_loadstr(h, s, 40) != 0 || f_loadint(h, &n) != 0 ||
                f_loadint(h, &v) != 0)
                abort();
            for (int k = 0; k < n; k++)
                if (f_loadstr(h, s, 40) != 0 || f_loadint(h, &v) != 0 || f_loadint(h, &v) != 0)
                    abort();
            parts++;
        } else {
            abort();
        }
    }
    if (nets != tm_netn || parts != tm_compn)
        abort();
    f_end(h);
    f_close(h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile cdi(data, size, ".cdi");
    std::string ddb = cdi.path + ".ddb", fre = cdi.path + ".fre";
    compilers::cf_init(&tm_program2);
    if (readredfile(cdi.path.c_str(), ddb.c_str(), nullptr) == 0) {
        checkmodel();
        if (tm_writedb(ddb.c_str(), "p") != 0 || tm_writefree(fre.c_str()) != 0)
            abort();
        checknetlist(ddb);
    }
    tm_reset();
    compilers::cf_reset();
    unlink(ddb.c_str());
    unlink(fre.c_str());
    return 0;
}
