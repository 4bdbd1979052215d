// Writer of generated layouts with unplaced parts: see unplcwrite.h.
#include "testsupport/unplcwrite.h"

#include "base/ddbclass.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"

// Generates the layout through bg_writefile, then thins the model left in memory and saves it over
// the same file. One pass over figlist decides for each element, by its pool entry type, whether
// it stays. A failed generation returns before anything is removed.
int bg_writeunplaced(const bg_params *p, const char *file, int keep, int unrouted,
                     bg_report *r)
{
    if (bg_writefile(p, file, r) != 0)
        return -1;
    int kept = 0;
    for (lay_figure_node *n = figlist; n;) {
        // Read before the element is handled, because l_invrelfelem may take n out of the list.
        lay_figure_node *next = n->next;
        const lay_pool_entry *e = pooll[n->poolidx];
        if (e->type == LAY_PT_NREF) {
            int mac = l_getrefmac(n->poolidx);
            const auto *h = mac >= 0 ? static_cast<const lay_macro_header *>(pooll[mac]->data)
                                     : nullptr;
            if (h && h->ddbclass == DDB_CL_PART) {
                // With keep = 2 the first two part references met stay, the first marked fixed,
                // and later ones go; keep = 0 fixes none.
                if (kept < keep) {
                    if (kept == 0)
                        n->flags |= LAY_FL_FIXED;
                    kept++;
                } else {
                    l_invrelfelem(n);
                }
            }
        } else if (unrouted &&
                   ((e->type == LAY_PT_PATH && static_cast<lay_path_rec *>(e->data)->layer >= 0 &&
                     static_cast<lay_path_rec *>(e->data)->layer < 100) ||
                    e->type == LAY_PT_UNREF)) {
            l_invrelfelem(n);
        }
        n = next;
    }
    li_resetstate();
    if (l_saveelem(file, planname, 0, 0, 0) != 0) {
        bg_errstat = BG_EFILE;
        return -1;
    }
    return 0;
}
