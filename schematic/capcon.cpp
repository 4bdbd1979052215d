// Connection store; see capcon.h.
#include "schematic/capcon.h"

#include <string.h>

#include "base/memalloc.h"
#include "schematic/caprec.h"

namespace schematic {

// Stores connection lines as one figure element per orientation and coordinate, holding ascending
// segments that may touch but not overlap. An edit of a stored line builds a changed copy, and
// replaceline puts it into a new slot and node, so a caller's pointer to the old node is out of
// date afterwards. Inserting cuts the crossing lines at both ends, fills the gaps, cuts its own
// line and joins the pieces no junction needs; deleting removes a segment and can rejoin the
// crossing lines. An edit touching several lines is done line by line, so a failure can leave the
// earlier ones changed. Drawing is optional: a null callback is skipped.
static void draw(cap_drawfn fn, void *ctx, cap_figure_node *node, int mode)
{
    if (fn)
        fn(ctx, node, mode);
}

// Null for a null node, an invalid slot or another kind of item, so the result of ci_findcone can
// be passed in unchecked.
static cap_connection *lineof(const cap_figure_node *node)
{
    if (!node || !ci_validslot(node->poolidx))
        return nullptr;
    const cap_pool_entry *e = pooll[node->poolidx];
    return e->type == CAP_PT_CON ? static_cast<cap_connection *>(e->data) : nullptr;
}

// A new block of the line with room for `room` segments, holding the first
// of c's segments that fit; the room beyond them is left for the caller.
static cap_connection *copyline(const cap_connection *c, int room)
{
    cap_connection *b = static_cast<cap_connection *>(
        c_dimdatablk(room, sizeof(cap_connection), sizeof(cap_segment)));
    if (!b)
        return nullptr;
    // Clears the header only; code that adds a segment in the spare room has to set its fields.
    memset(b, 0, sizeof(cap_connection));
    b->coord = c->coord;
    b->vertical = c->vertical;
    // The room may be smaller than the line: with 3 segments and room for 2, the first two are
    // copied. remconseg relies on this.
    b->sn = c->sn < room ? c->sn : room;
    memcpy(b->seg, c->seg, sizeof(cap_segment) * b->sn);
    return b;
}

cap_figure_node *ci_findcone(int vertical, int coord)
{
    // Lines stand behind the named placements in the figure list, so searching from the end meets
    // them sooner.
    for (cap_figure_node *n = figlend; n; n = n->prev) {
        const cap_connection *c = lineof(n);
        if (c && c->vertical == (vertical != 0) && c->coord == coord)
            return n;
    }
    return nullptr;
}

// First segment whose upper end is at or above pos (sn when none).
static int lowerbound(const cap_connection *c, int pos)
{
    // The halving relies on ascending segments without overlap. For 0..10, 10..20, 30..40:
    // position 10 gives 0, 25 gives 2 and 50 gives 3, which is sn.
    int lo = 0, hi = c->sn;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (c->seg[mid].to < pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// First segment whose lower end is at or above pos (sn when none).
static int lowerfrom(const cap_connection *c, int pos)
{
    // On the same segments as above, position 10 gives 1, 25 gives 2 and 35 gives 3.
    int lo = 0, hi = c->sn;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (c->seg[mid].from < pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int findconseg(const cap_connection *c, int pos)
{
    // Where two segments touch, the lower one is returned: with 0..10 and 10..20, position 10
    // gives 0. A position in a gap gives -1.
    int i = lowerbound(c, pos);
    return i < c->sn && c->seg[i].from <= pos ? i : -1;
}

int testconcorner(int vertical, int coord, int pos)
{
    const cap_connection *c = lineof(ci_findcone(vertical, coord));
    if (!c)
        return 0;
    // One segment is enough to look at: where two touch at pos it is the one ending there, and
    // otherwise it is the only one that can have an end at pos.
    int i = lowerbound(c, pos);
    return i < c->sn && (c->seg[i].to == pos || c->seg[i].from == pos);
}

// ---------------------------------------------------------------------------
// Bus taps

// Copies the taps of line slot src (on segment segidx, or all) onto line
// slot dst; see ci_cpplbustaps.
static int cpplslot(int dst, int src, int segidx)
{
    cap_connection *nc = static_cast<cap_connection *>(pooll[dst]->data);
    int last = -1;
    for (int t = pooll[src]->ref; ci_validslot(t); t = pooll[t]->next) {
        const cap_pool_entry *e = pooll[t];
        if (e->type != CAP_PT_BUSTAP || !e->data)
            continue;
        const cap_bustap *tap = static_cast<cap_bustap *>(e->data);
        if (segidx >= 0 && tap->segidx != segidx)
            continue;
        // The segment index is worked out anew from the position, because cuts, joins and removals
        // renumber the segments.
        int s = findconseg(nc, tap->pos);
        if (s < 0)
            continue;           // its position fell into a gap
        nc->seg[s].busflag = 1;
        int copy = ci_newbustap(e->ref, tap->name, tap->angle, tap->pos, s, tap->childsel,
                                tap->mirror);
        if (copy < 0)
            return -1;
        // The first copy goes to the head of dst's chain and each later one behind the copy before
        // it, so the taps keep their order.
        int *link = last < 0 ? &pooll[dst]->ref : &pooll[last]->next;
        pooll[copy]->next = *link;
        *link = copy;
        last = copy;
    }
    return 0;
}

int ci_cpplbustaps(cap_figure_node *node, int oldslot, int segidx)
{
    if (!lineof(node) || !ci_validslot(oldslot) || !pooll[oldslot]->data)
        return 0;
    return cpplslot(node->poolidx, oldslot, segidx);
}

int c_copybustaps(cap_figure_node *newnode, cap_figure_node *oldnode, int segidx)
{
    if (!oldnode || !ci_validslot(oldnode->poolidx))
        return 0;
    return ci_cpplbustaps(newnode, oldnode->poolidx, segidx);
}

// ---------------------------------------------------------------------------
// Replacing a line element

// Puts block into a new slot and node after old (at the end without an old
// line), with old's bus taps and, when keepflags, its flags; old is erased
// and deleted, the new node drawn. On failure the block or slot is given up
// and old stays as it was.
static int replaceline(cap_figure_node *old, cap_connection *block, int keepflags,
                       cap_figure_node **out, cap_drawfn fn, void *ctx)
{
    // The steps that can fail come before the old line is erased and deleted. Until the slot
    // exists the block belongs to this function and must be freed here; after that it goes with
    // the slot.
    int slot = c_creapool(block, CAP_PT_CON);
    if (slot < 0) {
        m_free(block);
        return -1;
    }
    cap_figure_node *n = nullptr;
    // When copying the taps fails, no node is created and n stays null, so both failures are
    // handled in one place.
    if (!old || cpplslot(slot, old->poolidx, -1) == 0)
        n = c_creafiglist(old ? old : figlend, slot);
    if (!n) {
        pooll[slot]->refcnt = 0;    // released with its taps by the next purge
        return -1;
    }
    if (old) {
        if (keepflags)
            n->flags = old->flags;
        // Erased before it is deleted, so the callback gets the node while it is still in the
        // figure list.
        draw(fn, ctx, old, CAP_DRAW_ERASE);
        c_delfiglist(old);
    }
    draw(fn, ctx, n, CAP_DRAW_DRAW);
    if (out)
        *out = n;
    return 0;
}

// Cuts the segment holding pos strictly inside in two, in a block with room
// for one more segment.
static void cutblock(cap_connection *c, int pos)
{
    int i = findconseg(c, pos);
    // A position in a gap or on a segment end needs no cut, and the spare room then stays unused.
    if (i < 0 || c->seg[i].from >= pos || c->seg[i].to <= pos)
        return;
    // Moving the tail up leaves segment i in place twice, so both halves inherit its other fields.
    // 0..20 cut at 5 becomes 0..5 and 5..20, and the two new ends lose their end flags.
    memmove(&c->seg[i + 1], &c->seg[i], sizeof(cap_segment) * (c->sn - i));
    c->sn++;
    c->seg[i].to = pos;
    c->seg[i].uflags = 0;
    c->seg[i + 1].from = pos;
    c->seg[i + 1].lflags = 0;
}

int splitcblkseg(cap_connection **block, int pos)
{
    cap_connection *c = *block;
    // Repeats the test of cutblock so that the block is not enlarged for nothing. The block may
    // move when it grows, hence the pointer to the pointer.
    int i = findconseg(c, pos);
    if (i < 0 || c->seg[i].from >= pos || c->seg[i].to <= pos)
        return 0;
    c = static_cast<cap_connection *>(
        c_redimdatablk(c, c->sn + 1, sizeof(cap_connection), sizeof(cap_segment)));
    if (!c)
        return -1;
    *block = c;
    cutblock(c, pos);
    return 0;
}

int splitconseg(int vertical, int coord, int pos, cap_drawfn fn, void *ctx)
{
    cap_figure_node *n = ci_findcone(vertical, coord);
    const cap_connection *c = lineof(n);
    if (!c)
        return 0;
    int i = findconseg(c, pos);
    // Without a segment to cut, the line keeps its node and nothing is redrawn.
    if (i < 0 || c->seg[i].from >= pos || c->seg[i].to <= pos)
        return 0;
    cap_connection *b = copyline(c, c->sn + 1);
    if (!b)
        return -1;
    cutblock(b, pos);
    return replaceline(n, b, 1, nullptr, fn, ctx);
}

// ---------------------------------------------------------------------------
// Inserting

static int clamp(int v)
{
    return v < CAP_LINEMIN ? CAP_LINEMIN : v > CAP_LINEMAX ? CAP_LINEMAX : v;
}

// The segments of c with every gap overlapping from..to filled by a new
// segment over the overlap (the old segments stay as they are), with room
// for the two cuts at from and to. Only the gaps from the first segment
// reaching from to the first one starting at or after to can overlap.
static cap_connection *fillgaps(const cap_connection *c, int from, int to, int busflag)
{
    // Gap i lies below segment i, and gap sn above the last one. Example: 10..20 and 30..40 with
    // 15..35 give i0 = 0 and i1 = 2; only gap 1 overlaps, so 20..30 is added and the room is 2 + 1
    // + 2 = 5.
    int i0 = lowerbound(c, from), i1 = lowerfrom(c, to);
    int nfill = 0;
    for (int i = i0; i <= i1 && i <= c->sn; i++) {
        int ga = i == 0 ? CAP_LINEMIN : c->seg[i - 1].to;
        int gb = i == c->sn ? CAP_LINEMAX : c->seg[i].from;
        nfill += (ga > from ? ga : from) < (gb < to ? gb : to);
    }
    cap_connection *b = copyline(c, c->sn + nfill + 2);
    if (!b)
        return nullptr;
    // Keeps the segments below i0 from the copy and writes the rest again from c, with the fills
    // in between.
    b->sn = i0;
    for (int i = i0; i <= i1 && i <= c->sn; i++) {
        int ga = i == 0 ? CAP_LINEMIN : c->seg[i - 1].to;
        int gb = i == c->sn ? CAP_LINEMAX : c->seg[i].from;
        int lo = ga > from ? ga : from, hi = gb < to ? gb : to;
        if (lo < hi) {
            cap_segment *s = &b->seg[b->sn++];
            memset(s, 0, sizeof *s);
            s->from = lo;
            s->to = hi;
            s->busflag = static_cast<unsigned char>(busflag);
        }
        if (i < c->sn)
            b->seg[b->sn++] = c->seg[i];
    }
    // The segments behind i1 lie above the new range and are copied in one piece.
    if (i1 + 1 < c->sn) {
        memcpy(&b->seg[b->sn], &c->seg[i1 + 1], sizeof(cap_segment) * (c->sn - i1 - 1));
        b->sn += c->sn - i1 - 1;
    }
    return b;
}

// Joins touching segments where the perpendicular line has no segment end
// on this line; the first keeps its own flag bytes.
static void mergeblock(cap_connection *b)
{
    int i = 0;
    while (i + 1 < b->sn) {
        cap_segment *s = &b->seg[i];
        // For a horizontal line at y 50 with a joint at x 20 this asks whether the vertical line
        // at x 20 has a segment end at 50. If it has, the joint is a junction and stays.
        if (s->to == s[1].from && !testconcorner(!b->vertical, s->to, b->coord)) {
            s->to = s[1].to;
            // i does not advance after a join, so the longer segment is compared with its next
            // neighbour as well.
            memmove(&b->seg[i + 1], &b->seg[i + 2], sizeof(cap_segment) * (b->sn - i - 2));
            b->sn--;
        } else {
            i++;
        }
    }
}

int ci_insdcseg(int vertical, int coord, int from, int to, int busflag, cap_figure_node **node,
                cap_drawfn fn, void *ctx)
{
    if (node)
        *node = nullptr;
    from = clamp(from);
    to = clamp(to);
    // Tested after clamping: a range wholly beyond a limit shrinks to a point and inserts nothing,
    // which is no error.
    if (from >= to)
        return 0;
    vertical = vertical != 0;
    // Comes before mergeblock, which keeps a joint only where the crossing line has a segment end.
    // A line passing through from or to is cut there and so becomes a junction; lines crossed
    // between the two ends are not cut and stay unconnected.
    if (splitconseg(!vertical, from, coord, fn, ctx) != 0 ||
        splitconseg(!vertical, to, coord, fn, ctx) != 0)
        return -1;
    cap_figure_node *old = ci_findcone(vertical, coord);
    const cap_connection *c = lineof(old);
    cap_connection *b;
    if (c) {
        b = fillgaps(c, from, to, busflag);
    } else {
        b = ci_conblock(1);
        if (b) {
            b->vertical = static_cast<unsigned char>(vertical);
            b->coord = coord;
            b->seg[0].from = from;
            b->seg[0].to = to;
            b->seg[0].busflag = static_cast<unsigned char>(busflag);
        }
    }
    if (!b)
        return -1;
    // An end of the new range inside an old segment becomes a joint. Putting 12..18 into 10..20
    // gives 10..12, 12..18 and 18..20; without crossing lines at 12 and 18, mergeblock turns them
    // back into 10..20. A new line already ends at from and to.
    if (c) {
        cutblock(b, from);
        cutblock(b, to);
    }
    mergeblock(b);
    return replaceline(old, b, 1, node, fn, ctx);
}

int c_insconseg(int x1, int y1, int x2, int y2, cap_figure_node **node, cap_drawfn fn,
                void *ctx)
{
    // The end points may come in either order. A single point also lands here and is dropped by
    // the range test of ci_insdcseg.
    if (x1 == x2)
        return ci_insdcseg(1, x1, y1 < y2 ? y1 : y2, y1 < y2 ? y2 : y1, 0, node, fn, ctx);
    if (y1 == y2)
        return ci_insdcseg(0, y1, x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, 0, node, fn, ctx);
    // A slanted line is not stored; the caller sees 0 with *node null.
    if (node)
        *node = nullptr;
    return 0;
}

// ---------------------------------------------------------------------------
// Deleting

int remconseg(cap_figure_node *node, int segidx, int join, cap_drawfn fn, void *ctx)
{
    const cap_connection *c = lineof(node);
    if (!c || !c_cvalfelem(node) || segidx < 0 || segidx >= c->sn)
        return -1;
    // A line must have at least one segment, so removing the last one deletes the whole element.
    if (c->sn < 2) {
        draw(fn, ctx, node, CAP_DRAW_ERASE);
        c_delfiglist(node);
        return 0;
    }
    cap_connection *b = copyline(c, c->sn - 1);
    if (!b)
        return -1;
    // The copy holds the first sn - 1 segments, and those from segidx on are overwritten by their
    // successors: removing 1 of 0, 1, 2 leaves 0, 2.
    memmove(&b->seg[segidx], &c->seg[segidx + 1], sizeof(cap_segment) * (c->sn - segidx - 1));
    b->sn = c->sn - 1;
    // Joining stretches the following segment down over the removed one: 10..20 and 20..30 with
    // segidx 0 become 10..30, with the attribute bits of both. The last segment has no follower
    // and is just removed.
    if (join && segidx < b->sn) {
        b->seg[segidx].from = c->seg[segidx].from;
        b->seg[segidx].attrib |= c->seg[segidx].attrib;
    }
    return replaceline(node, b, 1, nullptr, fn, ctx);
}

int joinconseg(int vertical, int coord, int pos, int split, cap_drawfn fn, void *ctx)
{
    cap_figure_node *n = ci_findcone(vertical, coord);
    const cap_connection *c = lineof(n);
    if (!c)
        return 0;
    int i = lowerbound(c, pos);
    // Only two segments that touch exactly at pos can be joined; a free end or a gap there is left
    // as it is.
    if (i + 1 >= c->sn || c->seg[i].to != pos || c->seg[i + 1].from != pos)
        return 0;
    // The junction is still in use, so the joint stays and the line is only redrawn.
    if (split) {
        draw(fn, ctx, n, CAP_DRAW_DRAW);
        return 0;
    }
    return remconseg(n, i, 1, fn, ctx);
}

int c_delconseg(cap_figure_node *node, int segidx, int join, cap_drawfn fn, void *ctx)
{
    const cap_connection *c = lineof(node);
    if (!c || !c_cvalfelem(node) || segidx < 0 || segidx >= c->sn)
        return -1;
    // Taken by value before the removal, because remconseg deletes the node these belong to.
    const cap_segment s = c->seg[segidx];
    int vertical = c->vertical, coord = c->coord;
    // Tells whether this line still reaches the end point after the removal. If it does, the
    // crossing line must keep its joint there. Example: a wire 0..10 at y 5 ends on the vertical
    // line x 10 and is deleted; nothing follows at 10, so the vertical line is joined again at 5.
    int lowcont = segidx > 0 && c->seg[segidx - 1].to == s.from;
    int upcont = segidx + 1 < c->sn && c->seg[segidx + 1].from == s.to;
    if (remconseg(node, segidx, 0, fn, ctx) != 0)
        return -1;
    if (!join)
        return 0;
    if (joinconseg(!vertical, s.from, coord, lowcont, fn, ctx) != 0)
        return -1;
    return joinconseg(!vertical, s.to, coord, upcont, fn, ctx);
}

// ---------------------------------------------------------------------------
// Queries

int c_getsegcoord(cap_figure_node *node, int segidx, int *x1, int *y1, int *x2, int *y2)
{
    const cap_connection *c = lineof(node);
    if (!c || segidx < 0 || segidx >= c->sn)
        return -1;
    // The lower end comes first, whichever way the line was drawn.
    const cap_segment *s = &c->seg[segidx];
    *x1 = c->vertical ? c->coord : s->from;
    *y1 = c->vertical ? s->from : c->coord;
    *x2 = c->vertical ? c->coord : s->to;
    *y2 = c->vertical ? s->to : c->coord;
    return 0;
}

int c_searchconseg(int x, int y, cap_figure_node **node, int *segidx)
{
    int res = 0;
    cap_figure_node *cn = nullptr;
    int ci = -1;
    for (int vertical = 1; vertical >= 0; vertical--) {
        cap_figure_node *n = ci_findcone(vertical, vertical ? x : y);
        const cap_connection *c = lineof(n);
        int pos = vertical ? y : x;
        int i = c ? findconseg(c, pos) : -1;
        if (i < 0)
            continue;
        // A joint counts as two segments, so the sum runs from 0 to 4: a point inside both
        // crossing segments gives 2, a joint on both lines gives 4.
        if (i + 1 < c->sn && c->seg[i].to == pos && c->seg[i + 1].from == pos) {
            res += 2;
        } else {
            res += 1;
            cn = n;
            ci = i;
        }
    }
    // Only a single hit is unambiguous; otherwise *node and *segidx are left untouched.
    if (res == 1) {
        *node = cn;
        *segidx = ci;
    }
    return res;
}

// Levels may not be set up for each segment; those beyond the count read as CAP_NOTSET.
static int seglevel(const cap_figure_node *n, int i)
{
    return i < n->levcount ? n->levels[i] : CAP_NOTSET;
}

int c_alctestconseg(int x1, int y1, int x2, int y2, int level, cap_figure_node **node,
                    int *segidx)
{
    int vertical, coord, from, to;
    if (x1 == x2) {
        vertical = 1;
        coord = x1;
        from = y1 < y2 ? y1 : y2;
        to = y1 < y2 ? y2 : y1;
    } else if (y1 == y2) {
        vertical = 0;
        coord = y1;
        from = x1 < x2 ? x1 : x2;
        to = x1 < x2 ? x2 : x1;
    } else {
        return 0;
    }
    cap_figure_node *n = ci_findcone(vertical, coord);
    const cap_connection *c = lineof(n);
    if (!c)
        return 0;
    int cnt = 0, last = -1;
    // Segments that merely touch the range count too: with 0..10 and 10..20, the range 10..15
    // finds both.
    for (int i = lowerbound(c, from); i < c->sn && c->seg[i].from <= to; i++) {
        // Segments already at the given level are not counted; level -1 counts them regardless of
        // level.
        if (level != -1 && seglevel(n, i) == level)
            continue;
        cnt++;
        last = i;
    }
    if (cnt == 1) {
        *node = n;
        *segidx = last;
    }
    return cnt;
}

int c_defsegbus(cap_figure_node *node, int index, cap_drawfn fn, void *ctx)
{
    if (!node || index < 0 || index >= node->levcount)
        return 0;
    // Kept in a local because the node itself may be among the lines replaced below.
    int level = node->levels[index];
    if (level < 0)
        return 0;
    for (cap_figure_node *n = figlist, *nx; n; n = nx) {
        // Fetched before n is replaced. The new node goes in behind n, so the loop does not visit
        // it.
        nx = n->next;
        const cap_connection *c = lineof(n);
        // Lines without a level for each segment are skipped, since the loops below read levels up
        // to sn.
        if (!c || n->levcount < c->sn)
            continue;
        int hit = 0;
        for (int i = 0; i < c->sn; i++)
            hit |= n->levels[i] == level;
        if (!hit)
            continue;
        cap_connection *b = copyline(c, c->sn);
        if (!b)
            return -1;
        for (int i = 0; i < c->sn; i++)
            if (n->levels[i] == level)
                b->seg[i].busflag = 1;
        // The only replacement that does not carry over the old node's flags. A failure here
        // leaves the lines done so far with their bus flags set.
        if (replaceline(n, b, 0, nullptr, fn, ctx) != 0)
            return -1;
    }
    return 0;
}

} // namespace schematic
