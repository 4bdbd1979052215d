// Any bytes as the values of a class 200 element: the first byte chooses the
// element header (bit 0 set: the old untagged format), the rest follows it
// as the element's value stream. The netlist is read; when that succeeds it
// is bound, searched, written back and read again, which must succeed too.
// Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include "base/fileacc.h"
#include "base/filecode.h"
#include "layout/laykern.h"
#include "layout/laynet.h"

namespace {

void header(std::vector<uint8_t> &b, int old)
{
    uint8_t t[F_MAXINTLEN];
    auto in = [&](int32_t v) { b.insert(b.end(), t, t + f_encint(t, v)); };
    if (old) {
        in(LAY_NETCLASS);           // class, untagged name, no references
        b.insert(b.end(), {'n', 0});
        in(-1);
        return;
    }
    in(-1);
    in(F_FORMAT);
    in(LAY_NETCLASS);
    b.insert(b.end(), {F_TAG_STR, 'n', 0});
    for (int v : {0, 0, 12, 1, 1, 2024})
        in(v);
    in(-1);
}

int putraw(int h, const std::vector<uint8_t> &b)
{
    if (d_putstart(h) != 0 || d_putbytes(h, b.data(), static_cast<int32_t>(b.size())) != 0)
        return -1;
    int32_t a = d_putend(h);
    if (a < 0 || d_setkeyclass(h, LAY_NETCLASS) != 0 || d_inskey(h, "n", a) != 0)
        return -1;
    return 0;
}

int load(int h, const char *name)
{
    delcon();
    l_purgepool();
    if (f_search(h, LAY_NETCLASS, name) != 0) {
        f_end(h);
        return -1;
    }
    int r = readcon(h);
    f_end(h);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    static int started;
    if (!started) {
        l_hooknet();
        l_initlay();
        started = 1;
    }
    std::vector<uint8_t> rec;
    header(rec, data[0] & 1);
    rec.insert(rec.end(), data + 1, data + size);

    char *tmp = nullptr;
    if (f_tempfname(&tmp) != 0)
        abort();
    int h = f_open(tmp, 2);
    if (h >= 0 && putraw(h, rec) == 0 && load(h, "n") == 0) {
        for (int i = 0; i < cpartn; i++) {
            l_setconpinpool(i);
            l_findnextpart(cpartl[i]->name, i - 1);
        }
        for (int i = 0; i < ctreen; i++) {
            l_findcontree(ctreel[i]->name);
            l_gettreeidx(ctreel[i]->treenum);
        }
        if (f_storestart(h, LAY_NETCLASS, "w", 1) != 0 || writecon(h) != 0 || f_end(h) != 0)
            abort();
        if (load(h, "w") != 0)
            abort();
    }
    if (h >= 0)
        f_close(h);
    f_unlink(tmp);
    f_freefname(tmp);
    delcon();
    l_initlay();
    f_reset();
    d_reset();
    return 0;
}
