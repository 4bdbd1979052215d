// Any bytes as a raw point list, the way polygons arrive from element files:
// each 9-byte record is x and y (little-endian floats) and a kind byte. The
// list is stored and closed; a closed polygon is expanded and shrunk, checked
// for containment and measured against its expansion, and the raw list is
// widened as a path against it. Nothing may crash, leak or hang.
//
// Byte 0 picks the closing tolerance and the corner-arc flag, bytes 1 to 4 the
// expansion distance (a float); records follow, at most 200.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "base/memalloc.h"
#include "layout/geometry/pathcalc.h"
#include "layout/geometry/polybuf.h"
#include "layout/geometry/polyext.h"

static float getfloat(const uint8_t *p)
{
    uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    float f;
    memcpy(&f, &u, sizeof f);
    return f;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    int mode = data[0];
    double d = getfloat(data + 1);
    std::vector<lay_poly_point> raw;
    p_clearpoly();
    for (size_t off = 5; off + 9 <= size && raw.size() < 200; off += 9) {
        lay_poly_point q;
        q.x = getfloat(data + off);
        q.y = getfloat(data + off + 4);
        q.kind = data[off + 8];
        raw.push_back(q);
        p_storepoly(q.x, q.y, q.kind);
    }
    double tol = (mode & 3) == 3 ? 2.0 : 0.01 * (1 + (mode & 3));
    if (p_termredpoly(tol) != 0) {
        p_clearpoly();
        return 0;
    }
    std::vector<lay_poly_point> poly(p_polyl, p_polyl + p_polyn);
    int pn = static_cast<int>(poly.size());
    if (!isfinite(d))
        d = 1;
    for (int sign = 1; sign >= -1; sign -= 2) {
        lay_poly_point *e;
        int en;
        if (pe_expredpoly(&e, &en, poly.data(), pn, sign * d, mode >> 2 & 1, 1 + (mode >> 3 & 1)) == 0) {
            double dist;
            pe_minpolypolydist(poly.data(), pn, e, en, &dist);
            chkpolyinside(e, en, poly.data(), pn, fabs(d), 0);
            m_free(e);
        }
    }
    int rn = static_cast<int>(raw.size());
    for (int i = 0; i + 1 < rn && i < 20; i++) {
        pa_crpathpoly(poly.data(), pn, raw.data(), rn, i, fabs(d));
        pa_crpathpath(raw.data(), rn, i, fabs(d), raw.data(), rn, rn - 2 - i, 1);
    }
    p_clearpoly();
    return 0;
}
