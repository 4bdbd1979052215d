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
#include "fuzz/fuzzmodel.h"
#include "layout/laykern.h"
#include "layout/laynet.h"

namespace {

// The element header of element "n" of class 200 at b; its length.
int header(uint8_t *b, int old)
{
    int n = 0;
    if (old) {
        n += f_encint(b + n, LAY_NETCLASS);     // class, untagged name, no
        b[n++] = 'n';                           // references
        b[n++] = 0;
        n += f_encint(b + n, -1);
        return n;
    }
    n += f_encint(b + n, -1);
    n += f_encint(b + n, F_FORMAT);
    n += f_encint(b + n, LAY_NETCLASS);
    b[n++] = F_TAG_STR;
    b[n++] = 'n';
    b[n++] = 0;
    for (int v : {0, 0, 12, 1, 1, 2024})
        n += f_encint(b + n, v);
    n += f_encint(b + n, -1);
    return n;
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
    if (r == 0)
        fuzzcheckmodel();   // a failed read leaves a partial netlist for delcon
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
    uint8_t head[64];
    std::vector<uint8_t> rec(head, head + header(head, data[0] & 1));
    rec.insert(rec.end(), data + 1, data + size);

    char *tmp = nullptr;
    if (f_tempfname(&tmp) != 0)
        abort();
    int h = f_open(tmp, 2);
    if (h >= 0 && putraw(h, rec) == 0 && load(h, "n") == 0) {
        for (int i = 0; i < cpartn; i++) {
            l_setconpinpool(i);
            fuzzcheckmodel();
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
