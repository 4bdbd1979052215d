// Layout item streams of classes 100 to 103 and 150. The first input byte
// picks the class (bits 0-2: 0..3 classes 100..103, else 150), the reader's
// merge and macro flags (bits 3 and 4) and whether the loaded element counts
// as a layout (bit 5); the other bytes are the element's values after a
// header whose reference table names a pad, a padstack and a part. Every
// item read goes into the figure list, the element is written back and the
// copy read once more. Nothing may crash, leak or hang.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "base/fileacc.h"
#include "base/filecode.h"
#include "fuzz/fuzzmodel.h"
#include "layout/layitem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/geometry/polybuf.h"

namespace {

const int kMaxItems = 20000;
const int kCheckEach = 200;     // items checked one by one, the rest at the end

void header(std::vector<uint8_t> &b, int32_t cls)
{
    uint8_t t[F_MAXINTLEN];
    auto in = [&](int32_t v) { b.insert(b.end(), t, t + f_encint(t, v)); };
    auto str = [&](const char *s) {
        b.push_back(F_TAG_STR);
        do
            b.push_back(static_cast<uint8_t>(*s));
        while (*s++);
    };
    in(-1);
    in(F_FORMAT);
    in(cls);
    str("in");
    for (int v : {56, 34, 12, 5, 3, 2024})
        in(v);
    const struct {
        int32_t cls;
        const char *name;
    } refs[] = {{103, "pad"}, {102, "ps"}, {101, "part"}};
    for (const auto &r : refs) {
        in(r.cls);
        str(r.name);
    }
    in(-1);
}

// Reads (cls, name) into the figure list; every item is appended.
void readelem(int h, int32_t cls, const char *name, int merge, int macro)
{
    if (f_search(h, cls, name) != 0) {
        f_end(h);
        return;
    }
    double v;
    for (int i = 0; cls != 150 && i < 6; i++)
        if (f_loaddbl(h, &v) != 0) {
            f_end(h);
            return;
        }
    li_rulectx = LI_RULEELEM;
    for (int n = 0; n < kMaxItems; n++) {
        int r = cls == 150 ? loadpitem(h, 1.5, -2.5, merge) : loaditem(h, 1.5, -2.5, merge, macro);
        if (r >= 0) {
            lay_figure_node *node = merge ? l_creafiglist(l_flinsptr(r), r)
                                          : l_creafiglist(figlend, r);
            if (!node)
                l_poolrel(r);   // the reader's count goes to the node, else back
            li_rulectx = node ? LI_RULEFIG : LI_RULENONE;
            if (node && li_itemfixed)
                node->flags |= LAY_FL_FIXED;
            if (n < kCheckEach)
                fuzzcheckmodel();
        } else if (r == LI_NOITEM) {
            li_rulectx = LI_RULENONE;
        } else {
            break;
        }
    }
    f_end(h);
}

void writeelem(int h, int32_t cls)
{
    if (f_storestart(h, cls, "out", 1) != 0)
        return;
    int ok = 1;
    for (int i = 0; ok && cls != 150 && i < 6; i++)
        ok = f_storedbl(h, 0) == 0;
    if (ok && cls != 150)
        ok = storeitem(h, -1, -1, 0) == 0;
    clrrtidx();
    for (lay_figure_node *n = figlist; ok && n; n = n->next)
        ok = (cls == 150 ? storepitem(h, n->poolidx, n->ruleobj, n->flags & LAY_FL_FIXED)
                         : storeitem(h, n->poolidx, n->ruleobj, n->flags & LAY_FL_FIXED)) == 0;
    if (ok && f_storeint(h, 0) == 0)
        f_end(h);           // on failure f_close discards the element
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzhooklayout();
    if (size < 1)
        return 0;
    unsigned sel = data[0];
    int32_t cls = (sel & 7) < 4 ? 100 + static_cast<int32_t>(sel & 7) : 150;
    int merge = (sel >> 3) & 1, macro = (sel >> 4) & 1;
    l_initlay();
    li_inititem();
    planclass = (sel >> 5) & 1 ? 100 : 101;
    char *tmp = nullptr;
    if (f_tempfname(&tmp) != 0)
        return 0;
    int h = f_open(tmp, 2);
    if (h >= 0) {
        std::vector<uint8_t> rec;
        rec.reserve(size + 64);
        header(rec, cls);
        rec.insert(rec.end(), data + 1, data + size);
        int ok = d_putstart(h) == 0;
        for (size_t i = 0; ok && i < rec.size(); i++)
            ok = d_putchar(h, rec[i]) == 0;
        int32_t addr = ok ? d_putend(h) : -1;
        if (addr >= 0 && d_setkeyclass(h, cls) == 0 && d_inskey(h, "in", addr) == 0) {
            readelem(h, cls, "in", merge, macro);
            fuzzcheckmodel();
            writeelem(h, cls);
            fuzzcheckmodel();
        }
        f_close(h);
        // Read the written copy into a fresh model.
        h = f_open(tmp, 0);
        if (h >= 0) {
            l_initlay();
            readelem(h, cls, "out", 0, macro);
            fuzzcheckmodel();
            f_close(h);
        }
    }
    f_unlink(tmp);
    f_freefname(tmp);
    p_clearpoly();
    delcon();
    l_initlay();
    planclass = -1;
    f_reset();
    d_reset();
    return 0;
}
