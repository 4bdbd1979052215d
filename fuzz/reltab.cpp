// Any bytes, opened as a database file holding relational tables: every
// table is listed with its fields, loaded, its rows read in order and its
// index lists read; then, read/write, a row is inserted into and deleted from
// the first table, all rows of the second are deleted and the third is
// dropped. Nothing may crash, leak or hang.
#include <stdint.h>
#include <string.h>

#include "base/filerel.h"
#include "fuzz/fuzzfile.h"

namespace {

// Collects table names through a data callback, then uses them to drive two passes over the same
// file. The read-only pass fills names and walks each table; only if that open succeeded does the
// writing pass run, picking its tables by their position in names. Both passes share names and
// namen, so the listing has to come before either of them.
const int MAXTABLES = 8;
const int MAXSTEPS = 200;

char names[MAXTABLES][DDB_MAXNAME + 1];
int namen;

int collect(const char *text, int32_t, double, int, int, const char *, const char *field, int)
{
    // Text that comes with a field name is skipped. Once eight names are held, further ones are
    // dropped.
    if (!*field && namen < MAXTABLES)
        snprintf(names[namen++], sizeof names[0], "%s", text);
    return 0;
}

void readtable(ddb_handle h, const char *name)
{
    du_helptab(h, name);
    int t = du_preptab(h, name);
    if (t < 0)
        return;
    int steps = 0;
    // The step limit ends the walk even if damaged row links form a loop.
    for (int32_t a = du_firstrow(h, t); a >= 0 && steps < MAXSTEPS; a = du_nextrow(h, t))
        steps++;
    for (int f = 0; f < tabl[t]->fieldn; f++) {
        char key[DDB_MAXNAME + 1];
        du_itemlist l = {nullptr, 0, 0};
        if (d_setkeyclass(h, tabl[t]->fields[f].iclass) != 0)
            break;
        int32_t a = d_gtkey(h, nullptr);
        for (int i = 0; a >= 0 && i < MAXSTEPS; i++) {
            // The key is copied because the search for the next one starts from it, after other
            // reads have been made.
            snprintf(key, sizeof key, "%s", d_lastkey);
            readadditemlist(h, a, &l);
            // Selects the field's class again before the key search goes on, since the item list
            // was read in between.
            d_setkeyclass(h, tabl[t]->fields[f].iclass);
            a = d_gtkey(h, key);
        }
        du_sortitemlist(&l);
        for (int i = 0; i < l.n && i < MAXSTEPS; i++)
            du_readrec(h, t, l.item[i]);
        du_freeitemlist(&l);
    }
}

void changetables(const char *path)
{
    ddb_handle h = du_open(path, 1);
    if (h < 0)
        return;
    if (namen > 0) {
        int t = du_preptab(h, names[0]);
        if (t >= 0 && du_valueinit(t) == 0) {
            for (int f = 0; f < tabl[t]->fieldn; f++) {
                switch (tabl[t]->fields[f].type) {
                case DU_TINT:
                case DU_TFLOAT:
                    // One call serves both numeric types, giving the value as an integer and as a
                    // real.
                    du_numvalue(-7, -7.5);
                    break;
                case DU_TBOOL:
                    du_boolvalue(1);
                    break;
                case DU_TDATE:
                    du_datevalue(1, 2, 2003);
                    break;
                default:
                    du_strvalue("fuzz");
                    break;
                }
                du_tabaddvalue(t);
            }
            // The delete names no row, so it runs only after the insert has succeeded.
            if (du_valueend(h, t) == 0)
                du_delrec(h, t);
        }
    }
    du_close(h);
    // Each further change gets its own open, so it starts from the file as the previous close left
    // it.
    if (namen > 1 && (h = du_open(path, 1)) >= 0) {
        if (du_preptab(h, names[1]) >= 0)
            du_deltabs(h);
        du_close(h);
    }
    if (namen > 2 && (h = du_open(path, 1)) >= 0) {
        du_tabdrop(h, names[2]);
        du_close(h);
    }
    if ((h = du_open(path, 1)) >= 0) {
        if (du_tabstart(h, "new") == 0 && du_tabentry(h, DU_TSTRING, "s") == 0)
            du_tabend(h);
        du_close(h);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile f(data, size);
    // namen outlives a call; without this, names from the previous input would be used.
    namen = 0;
    du_reset();
    du_setdatafunc(collect);
    ddb_handle h = du_open(f.path.c_str(), 0);
    if (h >= 0) {
        du_help(h);
        for (int i = 0; i < namen; i++)
            readtable(h, names[i]);
        du_close(h);
        changetables(f.path.c_str());
    }
    du_init(f.path.c_str(), 0);
    du_reset();
    d_reset();
    return 0;
}
