// Recording test host: see plchost.h.
#include "routerprog/tests/support/plchost.h"

#include <stdarg.h>
#include <stdio.h>

namespace {

// ctx is the pointer that install registered; the callbacks are free functions and reach their
// host only through it.
plc_rechost *H(void *ctx)
{
    return static_cast<plc_rechost *>(ctx);
}

int answer(plc_rechost *h, const char *name, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// The call is logged before the failure is decided, so a call made to fail shows up in the log
// too. Text beyond 255 characters is cut.
int answer(plc_rechost *h, const char *name, const char *fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    h->log.push_back(std::string(name) + (buf[0] ? " " : "") + buf);
    // Only calls of the failon name advance the counter, and equality picks a single one: with
    // failat 2 the second call returns 1 and the third 0 again.
    if (h->failon == name && ++h->failcount == h->failat)
        return 1;
    return 0;
}

int curstat(void *ctx, int kind, int total, int current, int passes, int pass)
{
    H(ctx)->curstats++;
    return answer(H(ctx), "curstat", "%d %d %d %d %d", kind, total, current, passes, pass);
}

int drawbox(void *ctx, double x1, double y1, double x2, double y2, int mask, int mode)
{
    H(ctx)->boxes.push_back(rh_box{x1, y1, x2, y2, mask, mode});
    return answer(H(ctx), "drawbox", "%g %g %g %g %d %d", x1, y1, x2, y2, mask, mode);
}

// Each poll uses up one script value, and past the end the answer is 0: {0, 1} stops at the second
// poll. It bypasses answer, so failon has no effect here.
int stopplace(void *ctx)
{
    plc_rechost *h = H(ctx);
    h->polls++;
    int r = h->stoppos < h->stopscript.size() ? h->stopscript[h->stoppos++] : 0;
    h->log.push_back("stop " + std::to_string(r));
    return r;
}

int stclear(void *ctx, int store)
{
    H(ctx)->clears++;
    return answer(H(ctx), "stclear", "%d", store);
}

int stpart(void *ctx, int id, double x, double y, double angle, int mirror, int fixed)
{
    H(ctx)->parts.push_back(rh_part{id, x, y, angle, mirror, fixed});
    return answer(H(ctx), "stpart", "%d %g %g %g %d %d", id, x, y, angle, mirror, fixed);
}

int stpinswap(void *ctx, int part1, int pin1, int part2, int pin2)
{
    H(ctx)->swaps.push_back(rh_swap{part1, pin1, part2, pin2});
    return answer(H(ctx), "stpinswap", "%d %d %d %d", part1, pin1, part2, pin2);
}

int stterm(void *ctx)
{
    H(ctx)->terms++;
    return answer(H(ctx), "stterm", "%s", "");
}

} // namespace

// The host passes itself as ctx, so it must stay alive and in place while registered.
void plc_rechost::install()
{
    static const a_hostfns fns = {curstat, drawbox, stopplace, stclear, stpart, stpinswap, stterm};
    a_sethost(&fns, this);
}

// stopscript, failon and failat are kept; with their counters at 0 the same script and failure
// play again from the start.
void plc_rechost::clear()
{
    log.clear();
    parts.clear();
    swaps.clear();
    boxes.clear();
    clears = terms = curstats = polls = 0;
    stoppos = 0;
    failcount = 0;
}

// Matches by prefix, so "curstat 0" counts calls of kind 0 whatever their other arguments, and
// "stp" would count both stpart and stpinswap.
int plc_rechost::count(const std::string &prefix) const
{
    int n = 0;
    for (const auto &l : log)
        n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}
