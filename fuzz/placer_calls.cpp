// Any bytes as a sequence of placement kernel calls, the way a host feeds a
// board: each call is an opcode byte and its arguments; the kernel must turn
// every bad value, order or geometry into a status, and nothing may crash,
// leak or hang. The kernel ends every input at level 0.
//
// Byte 0: the stop callback answers 1 from this poll on (0 never). Then
// calls, each an opcode byte (modulo 14) and the argument bytes:
//   0 a_init          unit byte: 0 1/960, 1 0, 2 1e-30, 3 1/96
//   1 a_setpar        index byte (-1..7), value byte (-4..)
//   2 a_setdist       index byte (-1..5), value
//   3 a_clrpoly
//   4 a_polypoint     x, y, kind byte (0..3)
//   5 a_border
//   6 a_plcpart       id, macro, x, y, angle byte, mirror, mask, placed,
//                     fixed, swap class bytes, left, bottom, width, height
//   7 a_plcpin        pin, part id bytes, dx, dy, net byte, s1..s5 bytes
//   8 a_plcpartarea   part id, mask bytes
//   9 a_plcfarea      mask byte
//  10 a_autoswap  11 a_multiswap  12 a_sitefix (mode byte, x, y)  13 a_term
// A value is two bytes, a little-endian int16: 32767 NaN, -32768 minus
// infinity, 32766 1e30, else the number itself. Bytes are signed where a
// negative value is an error case. At most 80 parts, 300 pins, 6 runs.
#include <math.h>
#include <stdint.h>

#include "routerprog/aplc.h"

namespace {

struct reader {
    const uint8_t *p, *end;
    bool more() const { return p < end; }
    int byte()
    {
        return p < end ? *p++ : 0;
    }
    int sbyte()
    {
        return static_cast<int8_t>(byte());
    }
    double val()
    {
        int v = static_cast<int16_t>(byte() | byte() << 8);
        if (v == 32767)
            return NAN;
        if (v == -32768)
            return -INFINITY;
        if (v == 32766)
            return 1e30;
        return v;
    }
};

int stopfrom, polls;

int stopplace(void *)
{
    return stopfrom > 0 && ++polls >= stopfrom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    reader r{data, data + size};
    stopfrom = r.byte();
    polls = 0;
    a_reset();
    static const a_hostfns fns = {nullptr, nullptr, stopplace, nullptr, nullptr, nullptr, nullptr};
    a_sethost(&fns, nullptr);
    int parts = 0, pins = 0, runs = 0;
    static const double units[4] = {1.0 / 960, 0, 1e-30, 1.0 / 96};
    static const double angles[4] = {0, M_PI / 2, M_PI, 0.3};
    while (r.more()) {
        switch (r.byte() % 14) {
        case 0:
            a_init(units[r.byte() & 3]);
            break;
        case 1: {
            int i = r.sbyte() % 9, v = r.sbyte();
            if (i == 0 && v > 3)
                v = 3;          // keeps the passes few
            a_setpar(i, v);
            break;
        }
        case 2: {
            int i = r.sbyte() % 7;
            double v = r.val();
            a_setdist(i, &v);
            break;
        }
        case 3:
            a_clrpoly();
            break;
        case 4: {
            double x = r.val(), y = r.val();
            a_polypoint(x, y, r.byte() & 3);
            break;
        }
        case 5:
            a_border();
            break;
        case 6: {
            int id = r.sbyte(), macro = r.byte() & 3;
            double x = r.val(), y = r.val(), a = angles[r.byte() & 3];
            int mirror = r.sbyte() % 3, mask = r.sbyte() % 9, placed = r.byte() % 3;
            int fixed = r.sbyte() % 3, sc = r.sbyte() % 3;
            double l = r.val(), b = r.val(), w = r.val(), h = r.val();
            if (parts++ < 80)
                a_plcpart(id, macro, x, y, a, mirror, mask, static_cast<unsigned char>(placed),
                          fixed, sc, l, b, w, h);
            break;
        }
        case 7: {
            int pin = r.sbyte(), part = r.sbyte();
            double dx = r.val(), dy = r.val();
            int net = r.sbyte() % 12, s[5];
            for (int &v : s)
                v = r.sbyte() % 4;
            if (pins++ < 300)
                a_plcpin(pin, part, dx, dy, net, s[0], s[1], s[2], s[3], s[4]);
            break;
        }
        case 8: {
            int part = r.sbyte();
            a_plcpartarea(part, r.sbyte() % 9);
            break;
        }
        case 9:
            a_plcfarea(r.sbyte() % 9);
            break;
        case 10:
            if (runs++ < 6)
                a_autoswap();
            break;
        case 11:
            if (runs++ < 6)
                a_multiswap();
            break;
        case 12: {
            int mode = r.sbyte() % 4;
            double x = r.val(), y = r.val();
            int unplaced;
            if (runs++ < 6)
                a_sitefix(mode, x, y, &unplaced);
            break;
        }
        default:
            a_term();
            break;
        }
    }
    a_term();
    a_reset();
    return 0;
}
