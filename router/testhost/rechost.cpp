// Recording host: see rechost.h.
#include "router/testhost/rechost.h"

#include <stdarg.h>
#include <stdio.h>

// Shared sink of the callbacks: appends one formatted line to the log and returns 1 when this call
// is the one chosen to fail, otherwise 0. The failing call is logged too.
static int rh_line(void *ctx, const char *fmt, ...)
{
    r_rechost *h = static_cast<r_rechost *>(ctx);
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // Bounded by the buffer, so text beyond 511 characters is cut off.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    h->log += buf;
    h->log += '\n';
    // Compares the zero-based index before counting up: failat 2 makes the third call return 1,
    // and the fourth returns 0 again.
    return h->calls++ == h->failat ? 1 : 0;
}

static int rh_curstat(void *c, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8,
                      int a9, int a10, int a11)
{
    return rh_line(c, "curstat %d %d %d %d %d %d %d %d %d %d %d", a1, a2, a3, a4, a5, a6, a7,
                   a8, a9, a10, a11);
}

static int rh_stoproute(void *ctx)
{
    r_rechost *h = static_cast<r_rechost *>(ctx);
    // Scripted answers are used up in order, then stopdefault repeats.
    int ans = h->stoppos < h->stopscript.size() ? h->stopscript[h->stoppos++] : h->stopdefault;
    // An injected failure replaces the answer with 99, though the log shows the scripted one and
    // its script entry is spent.
    if (rh_line(ctx, "stoproute -> %d", ans))
        return 99;
    return ans;
}

static int rh_stclear(void *c, int store)
{
    return rh_line(c, "stclear %d", store);
}

static int rh_stterm(void *c)
{
    return rh_line(c, "stterm");
}

static int rh_stfpoint(void *c, int net, int id, int disp, int layer, double width, int fixed,
                       double x, double y, int kind)
{
    // Four decimals fix the log text, so 1.00004 and 1.0 both read 1.0000.
    return rh_line(c, "stfpoint %d %d %d %d %.4f %d %.4f %.4f %d", net, id, disp, layer, width,
                   fixed, x, y, kind);
}

static int rh_stnpoint(void *c, double x, double y, int kind)
{
    return rh_line(c, "stnpoint %.4f %.4f %d", x, y, kind);
}

static int rh_stlpoint(void *c)
{
    return rh_line(c, "stlpoint");
}

static int rh_stvia(void *c, int net, int id, int disp, int stack, int fixed, double x, double y)
{
    return rh_line(c, "stvia %d %d %d %d %d %.4f %.4f", net, id, disp, stack, fixed, x, y);
}

static int rh_stpinswap(void *c, int p1, int n1, int p2, int n2)
{
    return rh_line(c, "stpinswap %d %d %d %d", p1, n1, p2, n2);
}

static int rh_stpower(void *c, int net, int player, int connected, double radius, double x,
                      double y)
{
    return rh_line(c, "stpower %d %d %d %.4f %.4f %.4f", net, player, connected, radius, x, y);
}

static int rh_stspoly(void *c, int count, int disp, int layer, int type)
{
    return rh_line(c, "stspoly %d %d %d %d", count, disp, layer, type);
}

static int rh_stppoly(void *c, double x, double y, int kind)
{
    return rh_line(c, "stppoly %.4f %.4f %d", x, y, kind);
}

static int rh_stlpoly(void *c)
{
    return rh_line(c, "stlpoly");
}

void rh_register(r_rechost *h)
{
    // Filled by position, so the order must match the table's fields. The table holds h itself as
    // context, so h must stay alive and in place while callbacks can run.
    h->tab = {h,           rh_curstat,  rh_stoproute, rh_stclear, rh_stterm,
              rh_stfpoint, rh_stnpoint, rh_stlpoint,  rh_stvia,   rh_stpinswap,
              rh_stpower,  rh_stspoly,  rh_stppoly,   rh_stlpoly};
    r_sethost(&h->tab);
}

uint64_t rh_hash(const r_rechost *h)
{
    // 64-bit FNV-1a over the log bytes, wrapping on overflow; an empty log returns this start
    // value.
    uint64_t v = 14695981039346656037ull;
    for (unsigned char c : h->log) {
        v ^= c;
        v *= 1099511628211ull;
    }
    return v;
}
