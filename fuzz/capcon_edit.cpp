// Any bytes as a sequence of edits of the schematic's connection store:
// each group of four bytes inserts a wire, deletes a segment (with or
// without join), saves an undo step, undoes or redoes, on a small grid
// where wires meet all the time. As in the editor, a change after an undo
// or redo starts a new step first. The model check runs after every step
// and must find nothing; discarding the element must release every slot.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/ddbclass.h"
#include "schematic/capcheck.h"
#include "schematic/capcon.h"
#include "schematic/capkern.h"

namespace {

void check()
{
    if (schematic::ci_checkmodel(CAP_CHK_ALL, nullptr, 0) != 0) {
        fprintf(stderr, "model check: %s\n", schematic::ci_checkmsg);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace schematic;
    static int started;
    if (!started) {
        c_initcap();
        started = 1;
    }
    planclass = DDB_CL_PLAN;
    for (size_t k = 0; k + 4 <= size && k < 4 * 400; k += 4) {
        const uint8_t *b = data + k;
        int a = b[2] & 15, z = b[3] & 15;
        if (b[0] % 8 >= 3 && fsaveage != CAP_MAXAGE)
            c_savestate();
        switch (b[0] % 8) {
        case 0:
            c_savestate();
            break;
        case 1:
            c_reststate();
            break;
        case 2:
            c_redostate();
            break;
        case 3: {
            cap_figure_node *n = figlist;
            for (int i = b[1] % 16; n && i > 0; i--)
                n = n->next;
            if (n)
                c_delconseg(n, b[2] % 8, b[3] & 1, nullptr, nullptr);
            break;
        }
        default: {
            cap_figure_node *n;
            if (ci_insdcseg(b[1] & 1, (b[1] >> 1) % 12, a, z, b[0] >> 7, &n, nullptr,
                            nullptr) != 0)
                abort();
            break;
        }
        }
        check();
    }
    delplanbuf();
    check();
    for (int i = 0; i < pooln; i++)
        if (pooll[i]->data)
            abort();
    return 0;
}
