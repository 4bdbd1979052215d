// Router kernel calls in any order with any values, through the recording
// host. The input is a sequence of records: an operation byte and the bytes
// of its arguments (missing bytes read as 0). Operations 0 to 40 are the entry
// points and the memory and host faults; 41 to 46 place fixed copper the way
// the input functions do (the polygon buffer as keep-out, copper or border, a
// fixed path segment from buffered points), write and purge cells and run the connectivity
// check; 47 and 48 make a via pad stack and a pin on a coarse grid, so that
// short inputs reach the placement, nets and paths. One operation arms an
// allocation failure a few requests ahead.
// Nothing may crash, leak, hang or touch memory outside the matrices; after
// r_term the kernel must accept a new run.
//
// Coordinates are int16 / 16 in the caller's unit (1/960, 1/2400 or 1/4800
// inch), which keeps every board below 9 inch.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "base/memalloc.h"
#include "layout/geometry/polybuf.h"
#include "router/rkern_int.h"
#include "router/testhost/rechost.h"

using namespace router;

namespace {

struct Reader {
    const uint8_t *p;
    size_t n, i;
    int byte() { return i < n ? p[i++] : 0; }
    int i16() { return (int16_t)(byte() | byte() << 8); }
    int small(int lo, int hi) { return lo + byte() % (hi - lo + 1); }
    double coord() { return i16() / 16.0; }
    double len() { return (byte() | byte() << 8) / 64.0; }
};

const double units[] = {1.0 / 960, 1.0 / 2400, 1.0 / 4800};

// Takes the points of the polygon buffer over, moved into matrix coordinates.
std::vector<lay_poly_point> takebuffer()
{
    std::vector<lay_poly_point> pts(p_polyl, p_polyl + p_polyn);
    p_clearpoly();
    for (auto &q : pts) {
        q.x = (float)(q.x + rv_plxoff);
        q.y = (float)(q.y + rv_plyoff);
    }
    return pts;
}

// Fixed copper from the polygon buffer, as the input functions place it.
void placepoly(Reader &r)
{
    int kind = r.small(0, 3), layer = r.small(-1, 16), value = r.byte();
    rk_frame([&] {
        if (callseq < 2 || errflag || layer >= rv_siglays)
            return 0;
        if (p_termpoly() != 0)
            return 0;
        std::vector<lay_poly_point> poly = takebuffer();
        rd_plcpolyelem(poly.data(), (int)poly.size(), layer, kind, value);
        return 0;
    });
}

void placepath(Reader &r)
{
    int layer = r.small(0, 15);
    double width = r.len(), clear = r.len();
    rk_frame([&] {
        if (callseq < 2 || errflag || layer >= rv_siglays || p_polyn < 2)
            return 0;
        std::vector<lay_poly_point> pts = takebuffer();
        for (int s = 0; s + 1 < (int)pts.size(); s++)
            rd_fillpathseg(pts.data(), (int)pts.size(), s, layer, width, clear);
        return 0;
    });
}

void cellops(Reader &r, int op)
{
    int x = r.i16(), y = r.i16(), l = r.byte(), code = r.byte();
    rk_frame([&] {
        if (callseq < 2 || errflag)
            return 0;
        x = (x & 0x7fff) % rv_xsize;
        y = (y & 0x7fff) % rv_ysize;
        l %= rv_siglays;
        switch (op) {
        case 0:
            ru_psetlmat(x, y, l, code);
            settempdim(x, y);
            setcostdim(x, y);
            break;
        case 1:
            purgemat();
            break;
        case 2:
            rk_purgecost();
            break;
        default:
            rd_chainspowarealist();
            rd_statconcheck();
            break;
        }
        return 0;
    });
}

void step(Reader &r, r_rechost &host)
{
    static const int pinids[] = {1, 2, 3, 2};
    int op = r.byte() % 54;
    switch (op) {
    case 0: { int i = r.small(-2, 41), v = r.i16(); r_setpar(i, v); break; }
    case 1: { int i = r.small(-1, 17), v = r.small(-2, 17); r_setlayat(i, v); break; }
    case 2: { double v; r_getdist(r.small(-1, 5), &v); break; }
    case 3: { int i = r.small(-1, 5); r_setdist(i, r.i16() / 4800.0 * 4); break; }
    case 4: {
        int i = r.small(0, 2), n = r.byte();
        char name[300];
        memset(name, 'f', sizeof name);
        name[n] = 0;
        r_setname(i, name);
        break;
    }
    case 5: {
        double unit = units[r.byte() % 3];
        int res = r.small(-2, 10);
        double mind = r.len(), width = r.len();
        int layers = r.small(1, 17), players = r.small(0, 17);
        int nets[17];
        for (int &v : nets)
            v = r.small(-1, 20);
        r_init(unit, res, mind, width, layers, players, nets, r.small(0, 2));
        break;
    }
    case 6: r_clrpoly(); break;
    case 7: { double x = r.coord(), y = r.coord(); r_polypoint(x, y, r.small(0, 3)); break; }
    case 8: r_border(); break;
    case 9: r_padstack(r.small(-1, 5), r.coord(), r.coord(), r.len()); break;
    case 10: r_stdpad(r.small(-1, 5), r.small(-2, 16), r.small(0, 3), r.len()); break;
    case 11: r_paddef(r.small(-1, 5), r.small(-2, 16)); break;
    case 12: r_viastack(r.small(-1, 5)); break;
    case 13: r_plcpart(r.small(-1, 5), r.small(-2, 5), r.coord(), r.coord(), r.coord(), r.coord(),
                       r.byte() / 40.0, r.small(-2, 16), r.small(-1, 2), r.small(-1, 5)); break;
    case 14: r_plcpin(r.small(-1, 5), r.small(-2, 5), r.small(-2, 5), r.coord(), r.coord(),
                      r.small(-1, 16), r.byte() / 40.0, r.small(-2, 16), r.small(-1, 5), r.len(),
                      r.small(-1, 2)); break;
    case 15: r_setpingateswap(r.small(-1, 5), r.small(-1, 5), r.byte(), r.byte(), r.byte(),
                              r.byte(), r.byte()); break;
    case 16: r_plcjctcop(r.small(-2, 16), r.small(-2, 70)); break;
    case 17: r_plccopper(r.small(-2, 16), r.small(-2, 70)); break;
    case 18: r_plcfarea(r.small(-2, 16)); break;
    case 19: r_plcpowarea(r.small(-1, 16), r.small(-2, 70)); break;
    case 20: r_storecon(r.small(-1, 20), r.byte(), r.len() / 100, r.small(0, 4), pinids); break;
    case 21: r_clrpath(); break;
    case 22: r_pathpoint(r.coord(), r.coord(), r.small(0, 3)); break;
    case 23: r_conpath(r.small(-2, 20), r.small(-2, 5), r.small(-1, 16), r.len(), r.small(-1, 2)); break;
    case 24: r_convia(r.small(-2, 20), r.small(-2, 5), r.coord(), r.coord(), r.small(-1, 5),
                      r.small(-1, 2)); break;
    case 25: r_evalpaths(); break;
    case 26: r_route(); break;
    case 27: r_iroute(r.small(-1, 5), r.small(-1, 5)); break;
    case 28: r_svroute(r.small(-1, 5)); break;
    case 29: r_croute(); break;
    case 30: r_ruroute(); break;
    case 31: r_optimize(); break;
    case 32: r_netroute(r.small(-1, 20)); break;
    case 33: r_redraw(); break;
    case 34: r_makeswapsperm(); break;
    case 35: r_term(); break;
    case 36: r_getversion(); break;
    case 37: m_setfaillimit(r.byte() % 16); break;
    case 38: m_setfaillimit(-1); break;
    case 39: host.failat = host.calls + r.byte() % 4; break;
    case 40: { void *p = m_malloc((size_t)r.byte() * 16); m_free(p); break; }
    case 41: placepoly(r); break;
    case 42: placepath(r); break;
    case 43: case 44: case 45: case 46: cellops(r, op - 43); break;
    case 47: {
        // A drilled pad stack on every layer made a via, so that short
        // inputs reach the placement.
        int id = r.small(0, 3), shape = r.small(1, 2);
        double size = r.len();
        r_padstack(id, 0, 0, size);
        r_stdpad(id, -1, shape, size);
        r_viastack(id);
        break;
    }
    case 48: {
        // A pin of the identifiers the nets name, on a coarse grid.
        int id = r.small(1, 3), stack = r.small(0, 3);
        double x = r.byte() * 24.0, y = r.byte() * 24.0;
        r_plcpin(id, -1, -1, x, y, 0, 0, -1, stack, r.len(), 0);
        break;
    }
    default: {
        // A plausible start, so that short inputs reach the deeper levels.
        double unit = units[r.byte() % 3];
        r_init(unit, r.small(0, 9), 0.002 / unit, 0.003 / unit, r.small(2, 4), r.small(0, 2),
               pinids, 0);
        r_clrpoly();
        double w = 200 + r.byte() * 8, h = 200 + r.byte() * 8;
        r_polypoint(0, 0, 0);
        r_polypoint(w, 0, 0);
        r_polypoint(w, h, 0);
        r_polypoint(0, h, 0);
        r_border();
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    r_resetkernel();
    p_polyreset();
    r_rechost host;
    for (size_t i = 0; i < size && i < 8; i++)
        host.stopscript.push_back(data[i] & 3);
    rh_register(&host);
    Reader r{data, size, 0};
    for (int ops = 0; r.i < r.n && ops < 400; ops++)
        step(r, host);
    m_setfaillimit(-1);
    // Whatever happened, a term and a new run must work.
    r_term();
    if (r_init(1.0 / 960, 0, 8, 12, 2, 0, nullptr, 0) != 0)
        __builtin_trap();
    r_term();
    r_sethost(nullptr);
    r_resetkernel();
    p_polyreset();
    return 0;
}
