// Records of the schematic element format: the reader and writer of one
// record; see capelem.h.
#include "schematic/capelem.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/geometry/polybuf.h"
#include "layout/rules/rulesys.h"
#include "schematic/capattr.h"
#include "schematic/capelem_int.h"
#include "schematic/caprec.h"
#include "schematic/caprule.h"

namespace schematic {

// Converts single records of the element stream to pool items and back. On reading, loaditem takes
// a code, lets the reader for that code consume its fields and hands back the slot it made, or a
// code saying that none was made. Between calls ci_rd holds the modifiers still waiting for a
// placement or line and the target of a following rule record, so ci_rdstart has to run before the
// first record of an element. loaditem clears the rule target on entry, so the caller has to set
// it anew after an item. On writing, storeitem sends an item through one writer that keeps its
// first failure, with the fields in the order in which the readers take them.
cap_rdstate ci_rd = {0, 0, CAP_STDFONT, -1, -1, -1, 0, 0, 0, -1, CAP_RT_NONE, nullptr, -1};

// Waiting modifiers go first: a chain left by a read that broke off would otherwise be taken by
// the first placement or line of the next element. The other fields return to their defaults, so
// nothing of the previous element, such as its font or tag symbol mode, shows through when the new
// one has no such record.
void ci_rdstart(int macslot, int elemrules, int build)
{
    ci_rddropmods();
    ci_rd.build = build;
    ci_rd.fixed = 0;
    strcpy(ci_rd.reqfont, CAP_STDFONT);
    ci_rd.tagsym = -1;
    ci_rd.first = 1;
    ci_rd.elemrules = elemrules;
    ci_rd.regelem = 0;
    ci_rd.macslot = macslot;
    ci_rd.rulekind = CAP_RT_NONE;
    ci_rd.rulenode = nullptr;
    ci_rd.ruleslot = -1;
}

void ci_rddropmods(void)
{
    if (ci_validslot(ci_rd.modfirst) && pooll[ci_rd.modfirst]->data)
        ci_poolrel(ci_rd.modfirst);
    // Reset even when the slot was no longer valid, so that a later modifier cannot be linked to a
    // stale index.
    ci_rd.modfirst = ci_rd.modlast = -1;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// The transformation of a merge, in 0.1 mm: about (bx, by) by ac quarter
// turns, then (bx, by) moved to (tx, ty).
struct merget {
    // Off while a library element is read, even during a merge: its coordinates are its own, and
    // the placement that refers to it carries the turn and the move.
    int on;
    // Wider than the int values in the stream, so that differences and sums of two of them cannot
    // overflow before tfwire checks the range.
    long long bx, by, tx, ty;
    // 0 to 3; loaditem masks the caller's value with 3.
    int ac;
};

// Set by loaditem for each record and read by tfpoint, tfangle, tfwire and rdline.
merget mt;

// Segments of the line being read.
cap_segment *rdsegs;
// The list is kept from line to line and only grows; the entries that count are the first n of the
// line being read.
int rdsegcap;
// Rule names of the record being read.
char (*rdnames)[CAP_MAXNAME + 1];
// Kept and grown like the segment list; rdrules fills it and regrules reads it before the next
// rule record overwrites it.
int rdnamecap;

} // namespace

static int nomem(void)
{
    d_errstat = DDB_ENOMEM;
    return -1;
}

// Counterclockwise quarter turns about the origin: with ac 1 the offset (3, 1) becomes (-1, 3),
// with ac 3 it becomes (1, -3).
static void turn(long long dx, long long dy, int ac, long long *rx, long long *ry)
{
    switch (ac) {
    case 1: *rx = -dy; *ry = dx; break;
    case 2: *rx = -dx; *ry = -dy; break;
    case 3: *rx = dy; *ry = -dx; break;
    default: *rx = dx; *ry = dy; break;
    }
}

// Takes the offset from the base, turns it and adds it to the target. With base (10, 0), target
// (50, 20) and ac 1, all in 0.1 mm, the point (15, 0) has the offset (5, 0), which turns to (0, 5)
// and lands at (50, 25). The offset is held in double and narrowed to float only at the end.
static void tfpoint(float *x, float *y)
{
    if (!mt.on)
        return;
    double dx = *x - mt.bx * CAP_DSU01, dy = *y - mt.by * CAP_DSU01;
    double fx, fy;
    switch (mt.ac) {
    case 1: fx = -dy; fy = dx; break;
    case 2: fx = -dx; fy = -dy; break;
    case 3: fx = dy; fy = -dx; break;
    default: fx = dx; fy = dy; break;
    }
    *x = static_cast<float>(mt.tx * CAP_DSU01 + fx);
    *y = static_cast<float>(mt.ty * CAP_DSU01 + fy);
}

// A turned angle is brought into one full turn from 0: pi with ac 3 gives 5 pi / 2, which is
// reduced to pi / 2. Without a turn the angle passes through exactly as stored, even outside that
// range.
static float tfangle(float a)
{
    if (!mt.on || mt.ac == 0)
        return a;
    double r = fmod(a + mt.ac * M_PI / 2, 2 * M_PI);
    if (r < 0)
        r += 2 * M_PI;
    return static_cast<float>(r);
}

// A wire point in 0.1 mm; -1 when it leaves the integer range.
static int tfwire(int *x, int *y)
{
    if (!mt.on)
        return 0;
    long long rx, ry;
    turn(*x - mt.bx, *y - mt.by, mt.ac, &rx, &ry);
    rx += mt.tx;
    ry += mt.ty;
    // Checked before the narrowing casts; on failure the caller's values stay as they were, and
    // the line reader reports the record as damaged.
    if (rx < INT32_MIN || rx > INT32_MAX || ry < INT32_MIN || ry > INT32_MAX)
        return -1;
    *x = static_cast<int>(rx);
    *y = static_cast<int>(ry);
    return 0;
}

static int rdint(ddb_handle fh, int *v)
{
    return f_loadint(fh, v);
}

static int rdflt(ddb_handle fh, float *v)
{
    double d;
    if (f_loaddbl(fh, &d) != 0)
        return -1;
    *v = static_cast<float>(d);
    return 0;
}

static int rdflts(ddb_handle fh, float *v, int n)
{
    for (int i = 0; i < n; i++)
        if (rdflt(fh, &v[i]) != 0)
            return -1;
    return 0;
}

static int rdstr(ddb_handle fh, char *buf)
{
    return f_loadstr(fh, buf, CAP_MAXNAME);
}

// A reference: the macro slot of its element, looked up once per entry of
// the reference table.
static int rdref(ddb_handle fh, int *mac)
{
    int32_t cls, id;
    ddb_ref_entry *e;
    if (f_loadrid(fh, &cls, &e, &id) != 0)
        return -1;
    // The id of a table entry serves as a cache of the macro slot. It counts only if it names a
    // live macro in the pool; otherwise the element is looked up by class and name.
    if (ci_validslot(id) && pooll[id]->type == CAP_PT_MACRO && pooll[id]->data) {
        *mac = id;
        return 0;
    }
    // Only symbols, markers and labels can be placed; a reference to a plan, for example, is
    // damage.
    if (cls < DDB_CL_SYMBOL || cls > DDB_CL_LABEL)
        return D_DAMAGED();
    int m = getmacidx(cls, e->name);
    if (m < 0)
        return nomem();
    // Stored back into the table entry, so that the next reference through it takes the short way
    // above.
    if (f_setlastid(fh, m) != 0)
        return -1;
    *mac = m;
    return 0;
}

// The record made in slot takes the waiting modifiers: the last one leads
// on to what the record referred to, the record to the first one.
static void takemods(int slot)
{
    if (ci_rd.modfirst < 0)
        return;
    // The order matters: the old reference must be hung behind the last modifier before it is
    // overwritten. If slot 9 refers to macro 4 and modifiers 5 and 6 are waiting, the chain
    // becomes 9, 5, 6, 4.
    pooll[ci_rd.modlast]->next = pooll[slot]->ref;
    pooll[slot]->ref = ci_rd.modfirst;
    ci_rd.modfirst = ci_rd.modlast = -1;
}

// Appends at the tail, so the chain keeps the order of the stream, which wrplacement and wrline
// follow when they write it again.
static void addmod(int slot)
{
    if (ci_rd.modfirst < 0)
        ci_rd.modfirst = slot;
    else
        pooll[ci_rd.modlast]->next = slot;
    ci_rd.modlast = slot;
}

static int made(int slot)
{
    return slot < 0 ? nomem() : slot;
}

static int rdplacement(ddb_handle fh, int code, int merge, int inlibrary)
{
    char name[CAP_MAXNAME + 1] = "";
    int tagptyp = 0;
    if (code == CAP_RC_NREF) {
        if (rdstr(fh, name) != 0)
            return -1;
        // The type of the next value is looked at before it is read: an int is the pin type, while
        // a real already belongs to the coordinates and is left for them.
        int t = f_gettype(fh);
        if (t == F_TYPEINT) {
            if (rdint(fh, &tagptyp) != 0)
                return -1;
        } else if (t < 0) {
            // DDB_EOLDFMT only means that the type cannot be told. The pin type then stays 0, and
            // the status is cleared so that it is not taken for a failure later.
            if (d_errstat != DDB_EOLDFMT)
                return -1;
            d_errstat = 0;
        }
    }
    float v[3];
    int selector, childsel, mirror, mac;
    if (rdflts(fh, v, 3) != 0 || rdint(fh, &selector) != 0 || rdint(fh, &childsel) != 0 ||
        rdint(fh, &mirror) != 0 || rdref(fh, &mac) != 0)
        return -1;
    tfpoint(&v[0], &v[1]);
    v[2] = tfangle(v[2]);
    int slot;
    if (code == CAP_RC_NREF) {
        cap_figure_node *after;
        // A merged placement may bring a name that the loaded element already uses. On a plan it
        // keeps the name and is marked with CAP_RENAME; in other classes the name is replaced by
        // "#". Placements of library elements are not checked, as their names do not belong to the
        // loaded element.
        if (merge && !inlibrary && c_nrefsearch(name, &after) == 1) {
            if (planclass == DDB_CL_PLAN)
                mirror |= CAP_RENAME;
            else
                strcpy(name, "#");
        }
        slot = ci_newnref(mac, name, v[0], v[1], v[2], selector, childsel, tagptyp,
                          mirror & (1 | CAP_RENAME));
    } else {
        slot = ci_newuref(mac, v[0], v[1], v[2], selector, childsel, mirror & 1);
    }
    if (slot < 0)
        return nomem();
    takemods(slot);
    return slot;
}

static int rdiref(ddb_handle fh, int merge, int inlibrary)
{
    int kind, mac;
    if (rdint(fh, &kind) != 0 || rdref(fh, &mac) != 0)
        return -1;
    // The record is left out only after its fields were read, so that the stream stays in step.
    // Its modifiers have to go too, or the next placement would take them.
    if (merge || inlibrary) {
        ci_rddropmods();
        return CAP_NOITEM;
    }
    int slot = ci_newiref(mac, kind);
    if (slot < 0)
        return nomem();
    takemods(slot);
    return slot;
}

// Answers CAP_NOITEM although a slot was made: the slot belongs to the waiting chain until
// takemods hands it to a record or ci_rddropmods gives it up.
static int rdtrans(ddb_handle fh)
{
    int mode, mirror;
    float v[4];
    if (rdint(fh, &mode) != 0 || rdflts(fh, v, 4) != 0 || rdint(fh, &mirror) != 0)
        return -1;
    // The name text's place is the placed element's own, not turned by a
    // merge.
    int slot = ci_newtrans(v[0], v[1], v[2], v[3], mirror & 1, mode);
    if (slot < 0)
        return nomem();
    addmod(slot);
    return CAP_NOITEM;
}

// Position, segment index and angle are kept as read even in a merge. The tap comes before its
// line, so the orientation and coordinate needed to turn it are not known yet; rdline has turntaps
// do it later.
static int rdbustap(ddb_handle fh)
{
    char name[CAP_MAXNAME + 1];
    float angle;
    int pos, segidx, childsel, mirror, mac;
    if (rdstr(fh, name) != 0 || rdflt(fh, &angle) != 0 || rdint(fh, &pos) != 0 ||
        rdint(fh, &segidx) != 0 || rdint(fh, &childsel) != 0 || rdint(fh, &mirror) != 0 ||
        rdref(fh, &mac) != 0)
        return -1;
    int slot = ci_newbustap(mac, name, angle, pos, segidx, childsel, mirror & 1);
    if (slot < 0)
        return nomem();
    addmod(slot);
    return CAP_NOITEM;
}

// Every point is read even after the polygon buffer refused one, so that
// the stream stays in step; such a polygon, and one that does not close,
// is dropped.
static int rdpoly(ddb_handle fh)
{
    int n, selector, ptype;
    if (rdint(fh, &n) != 0 || rdint(fh, &selector) != 0 || rdint(fh, &ptype) != 0)
        return -1;
    if (n < 1)
        return D_DAMAGED();
    // The polygon buffer is shared, so it is emptied before use and again on every way out from
    // here.
    p_clearpoly();
    int refused = 0;
    for (int i = 0; i < n; i++) {
        int kind;
        float xy[2];
        if (rdint(fh, &kind) != 0 || rdflts(fh, xy, 2) != 0) {
            p_clearpoly();
            return -1;
        }
        if (refused)
            continue;
        tfpoint(&xy[0], &xy[1]);
        // A result of -2 is lack of memory and ends the read; any other refusal, or a negative
        // kind, costs only this polygon.
        int r = kind < 0 ? -1 : p_storepoly(xy[0], xy[1], kind);
        if (r == -2) {
            p_clearpoly();
            return nomem();
        }
        refused = r != 0;
    }
    // The two line types are open figures and must not be closed.
    if (!refused && ptype != CAP_POLY_LINE && ptype != CAP_POLY_DOTTED) {
        int r = p_termpoly();
        if (r == -2) {
            p_clearpoly();
            return nomem();
        }
        refused = r != 0;
    }
    if (refused) {
        p_clearpoly();
        return CAP_NOITEM;
    }
    int slot = ci_newpoly(selector, ptype & 0xff, p_polyl, p_polyn);
    p_clearpoly();
    return made(slot);
}

static int rdtext(ddb_handle fh, int inlibrary)
{
    char text[CAP_MAXNAME + 1];
    float v[4];
    int selector, mm;
    if (rdstr(fh, text) != 0 || rdflts(fh, v, 4) != 0 || rdint(fh, &selector) != 0 ||
        rdint(fh, &mm) != 0)
        return -1;
    tfpoint(&v[0], &v[1]);
    v[2] = tfangle(v[2]);
    // One int holds both values: bit 0 the mirror, the four bits above it the mode. A stored 7
    // gives mirror 1 and mode 3, and storeitem packs them again as 1 + 2 * 3.
    int slot = ci_newtext(text, v[0], v[1], v[2], v[3], selector, mm & 1, (mm >> 1) & 15, -1);
    if (slot < 0)
        return nomem();
    // On failure the slot is released here, because the caller gets only -1 and could not do it.
    if (inlibrary && ci_assattrdef(slot) != 0) {
        ci_poolrel(slot);
        return nomem();
    }
    return slot;
}

// The waiting bus taps of a line turned with it: position along the new
// line, segment index in the new order, angle, and the mirror flag when
// the tap now points to the far side.
static int turntaps(int vertical, int coord, int nv, int rev, int sn)
{
    for (int t = ci_rd.modfirst; t >= 0; t = pooll[t]->next) {
        if (pooll[t]->type != CAP_PT_BUSTAP)
            continue;
        cap_bustap *b = static_cast<cap_bustap *>(pooll[t]->data);
        // The tap's point is rebuilt from the line's old coordinate and the position along it, so
        // this has to run with the values from before the turn.
        int x = vertical ? coord : b->pos, y = vertical ? b->pos : coord;
        if (tfwire(&x, &y) != 0)
            return -1;
        b->pos = nv ? y : x;
        // In a reversed line of 3 segments index 0 becomes 2 and 1 stays 1. An index outside the
        // line is left as it is.
        if (rev && b->segidx >= 0 && b->segidx < sn)
            b->segidx = sn - 1 - b->segidx;
        b->angle = tfangle(b->angle);
        // The tolerance lets a float angle that was rounded to just below pi still count as pi.
        if (b->angle >= M_PI - 0.0001)
            b->mirror = 1;
        // The chain is not yet closed behind its last modifier; takemods sets that link later, so
        // the walk ends here and not at the link.
        if (t == ci_rd.modlast)
            break;
    }
    return 0;
}

static int rdline(ddb_handle fh)
{
    int n, coord, vertical;
    if (rdint(fh, &n) != 0 || rdint(fh, &coord) != 0 || rdint(fh, &vertical) != 0)
        return -1;
    if (n < 1)
        return D_DAMAGED();
    vertical = vertical != 0;
    for (int i = 0; i < n; i++) {
        int from, to, bus;
        if (rdint(fh, &from) != 0 || rdint(fh, &to) != 0 || rdint(fh, &bus) != 0)
            return -1;
        // Segments may touch but not overlap: 0-10 followed by 10-20 passes, 0-10 followed by 8-20
        // is damage. The check needs the previous segment as read, so it runs before any turning.
        if (from >= to || (i > 0 && from < rdsegs[i - 1].to))
            return D_DAMAGED();
        if (i >= rdsegcap) {
            // Asks for 16 entries at first and then for as many again as there are, so long lines
            // cause few reallocations.
            int step = rdsegcap < 16 ? 16 : rdsegcap;
            if (m_growlist(&rdsegs, i, &rdsegcap, step) != 0)
                return nomem();
        }
        rdsegs[i] = cap_segment{from, to, static_cast<unsigned char>(bus != 0), 0, 0, 0};
    }
    if (mt.on) {
        // The line's own point at positions 0 and 1 gives its new
        // orientation, coordinate and direction.
        int x0 = vertical ? coord : 0, y0 = vertical ? 0 : coord;
        int x1 = vertical ? coord : 1, y1 = vertical ? 1 : coord;
        if (tfwire(&x0, &y0) != 0 || tfwire(&x1, &y1) != 0)
            return D_DAMAGED();
        // Equal x of the two turned points means the line is now vertical. With ac 3 a horizontal
        // line becomes vertical and its second point lies below the first, so the direction is
        // reversed as well.
        int nv = x0 == x1;
        int rev = nv ? y1 < y0 : x1 < x0;
        for (int i = 0; i < n; i++) {
            int a = vertical ? coord : rdsegs[i].from, b = vertical ? rdsegs[i].from : coord;
            int c = vertical ? coord : rdsegs[i].to, d = vertical ? rdsegs[i].to : coord;
            if (tfwire(&a, &b) != 0 || tfwire(&c, &d) != 0)
                return D_DAMAGED();
            rdsegs[i].from = nv ? b : a;
            rdsegs[i].to = nv ? d : c;
        }
        // Restores the ascending order. Turned by half a turn about 0, the segments 0-10 and 20-30
        // become 0 to -10 and -20 to -30; swapping the entries and then the ends of each gives -30
        // to -20 and -10 to 0.
        if (rev) {
            for (int i = 0, j = n - 1; i < j; i++, j--) {
                cap_segment s = rdsegs[i];
                rdsegs[i] = rdsegs[j];
                rdsegs[j] = s;
            }
            for (int i = 0; i < n; i++) {
                int f = rdsegs[i].from;
                rdsegs[i].from = rdsegs[i].to;
                rdsegs[i].to = f;
            }
        }
        // Has to come before coord and vertical are replaced, since the taps are still given in
        // terms of the old line.
        if (turntaps(vertical, coord, nv, rev, n) != 0)
            return D_DAMAGED();
        coord = nv ? x0 : y0;
        vertical = nv;
    }
    int slot = ci_newcon(vertical, coord, rdsegs, n);
    if (slot < 0)
        return nomem();
    takemods(slot);
    return slot;
}

static int rdnpat(ddb_handle fh, int merge)
{
    char pat[CAP_MAXNAME + 1];
    if (rdstr(fh, pat) != 0)
        return -1;
    // In a merge the pattern is read and dropped; the loaded element keeps its own.
    return merge ? CAP_NOITEM : made(ci_newnpat(pat));
}

// Registers the names where the rule target says; failures are noted.
static void regrules(int target, int n)
{
    // Up to 64 names need no allocation. Failures in here, lack of memory included, go to
    // ci_struleerr and do not stop the load: the element is then read without these rules.
    const char *names[64];
    const char **pn = names;
    if (n > 64) {
        pn = static_cast<const char **>(m_malloc(sizeof(char *) * n));
        if (!pn) {
            rl_errstat = RL_ERRMEM;
            ci_struleerr();
            return;
        }
    }
    for (int i = 0; i < n; i++)
        pn[i] = rdnames[i];
    int r = 0;
    if (target < 0) {
        // Rules of a library element are kept under its macro slot. Those of the loaded element go
        // to RL_OBJELEM, but only if the start of the read allowed it, and regelem tells the
        // caller that it happened.
        if (ci_rd.macslot >= 0) {
            r = rl_regobject(CAP_RO_POOL, ci_rd.macslot, pn, n, nullptr, nullptr);
        } else if (ci_rd.elemrules) {
            r = rl_regobject(RL_OBJELEM, 0, pn, n, nullptr, nullptr);
            ci_rd.regelem |= r == 0;
        }
    } else if (target == CAP_RT_NODE && ci_rd.rulenode) {
        int objid;
        // The id handed back in objid goes into the figure node, which links the item to its
        // rules.
        r = rl_regobject(RL_OBJFIGURE, -1, pn, n, c_ruleattrfunc, &objid);
        if (r == 0)
            ci_rd.rulenode->ruleid = objid;
    } else if (target == CAP_RT_SLOT && ci_validslot(ci_rd.ruleslot)) {
        r = rl_regobject(CAP_RO_POOL, ci_rd.ruleslot, pn, n, nullptr, nullptr);
    }
    if (r != 0)
        ci_struleerr();
    if (pn != names)
        m_free(pn);
}

// target: -1 the element, else the CAP_RT_* of the item before.
static int rdrules(ddb_handle fh, int target)
{
    int n;
    if (rdint(fh, &n) != 0)
        return -1;
    if (n < 0)
        return D_DAMAGED();
    for (int i = 0; i < n; i++) {
        if (i >= rdnamecap) {
            int step = rdnamecap < 8 ? 8 : rdnamecap;
            if (m_growlist(&rdnames, i, &rdnamecap, step) != 0)
                return nomem();
        }
        if (rdstr(fh, rdnames[i]) != 0)
            return -1;
    }
    // The names have been read in any case, which keeps the stream in step; without an item to
    // attach to they are dropped.
    if (n > 0 && target != CAP_RT_NONE)
        regrules(target, n);
    return CAP_NOITEM;
}

// Only these codes may carry the fixed flag. 82 is a fixed line (18 + 64), while 69 (5 + 64) is
// not split and ends as an unknown code, since a modifier cannot be fixed.
static int itemcode(int code)
{
    return code == CAP_RC_UREF || code == CAP_RC_NREF || code == CAP_RC_IREF ||
           code == CAP_RC_POLY || code == CAP_RC_TEXT || code == CAP_RC_CON ||
           code == CAP_RC_NPAT;
}

int loaditem(ddb_handle fh, int ixnew, int iynew, int ixbase, int iybase, int angleclass,
             int merge, int inlibrary)
{
    mt = merget{merge && !inlibrary, ixbase, iybase, ixnew, iynew, angleclass & 3};
    // Taken over and cleared before the record is read, so that a rule record finds a target only
    // directly after its item; a second rule record in a row finds none.
    int target = ci_rd.rulekind;
    int first = ci_rd.first;
    ci_rd.rulekind = CAP_RT_NONE;
    ci_rd.first = 0;
    ci_rd.fixed = 0;
    int code;
    if (rdint(fh, &code) != 0)
        return -1;
    if (code >= CAP_RC_FIXED && code < 2 * CAP_RC_FIXED && itemcode(code - CAP_RC_FIXED)) {
        code -= CAP_RC_FIXED;
        ci_rd.fixed = 1;
    }
    int takes = code == CAP_RC_UREF || code == CAP_RC_NREF || code == CAP_RC_IREF ||
                code == CAP_RC_CON || code == CAP_RC_TRANS || code == CAP_RC_BUSTAP;
    // This also catches the end code: a modifier with no record after it is damage, not something
    // to ignore.
    if (ci_rd.modfirst >= 0 && !takes) {
        ci_rddropmods();
        return D_DAMAGED();
    }
    switch (code) {
    case CAP_RC_END:
        return CAP_ENDITEMS;
    case CAP_RC_UREF:
    case CAP_RC_NREF:
        return rdplacement(fh, code, merge, inlibrary);
    case CAP_RC_IREF:
        return rdiref(fh, merge, inlibrary);
    case CAP_RC_TRANS:
        return rdtrans(fh);
    case CAP_RC_POLY:
        return rdpoly(fh);
    case CAP_RC_TEXT:
        return rdtext(fh, inlibrary);
    case CAP_RC_CON:
        return rdline(fh);
    case CAP_RC_BUSTAP:
        return rdbustap(fh);
    case CAP_RC_NPAT:
        return rdnpat(fh, merge && !inlibrary);
    case CAP_RC_RULES:
        return rdrules(fh, first ? -1 : target);
    case CAP_RC_FONT: {
        char font[CAP_MAXNAME + 1];
        if (rdstr(fh, font) != 0)
            return -1;
        // Only noted here; no font is loaded while records are being read.
        strcpy(ci_rd.reqfont, font);
        return CAP_NOITEM;
    }
    case CAP_RC_BLOCK: {
        char block[CAP_MAXNAME + 1];
        int base;
        if (rdstr(fh, block) != 0 || rdint(fh, &base) != 0)
            return -1;
        // A merged or library element must not change the block data of the loaded one.
        if (!merge && !inlibrary) {
            strcpy(cp.blockname, block);
            cp.baseblock = base != 0;
        }
        return CAP_NOITEM;
    }
    case CAP_RC_TAGSYM: {
        int mode;
        if (rdint(fh, &mode) != 0)
            return -1;
        // Noted for every element read, so that the caller can also get at the mode of a library
        // element; only a plain load passes it on to the loaded element.
        ci_rd.tagsym = mode;
        if (!merge && !inlibrary)
            cp.tagsym = mode;
        return CAP_NOITEM;
    }
    case CAP_RC_BUILD:
        ci_rd.build = 1;
        return CAP_NOITEM;
    default:
        return D_DAMAGED();
    }
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// A writer with a sticky status: after the first failure nothing more is
// written and the record ends with that status.
struct wr {
    ddb_handle h;
    int st;

    void i(int v)
    {
        if (st == 0 && f_storeint(h, v) != 0)
            st = -1;
    }
    void d(double v)
    {
        if (st == 0 && f_storedbl(h, v) != 0)
            st = -1;
    }
    void s(const char *v)
    {
        if (st == 0 && f_storestr(h, v, CAP_MAXNAME) != 0)
            st = -1;
    }
    // The reference to the macro behind slot: its table entry is made at
    // the first use in this element.
    void ref(int mac)
    {
        if (st != 0)
            return;
        cap_macro *m = static_cast<cap_macro *>(pooll[mac]->data);
        // The id is valid only within the table of the element being stored, so clrrtidx has to
        // run between two stores. An id left from the previous one would point to a wrong entry or
        // to none.
        if (m->storeid < 0) {
            int id = f_storenid(h, m->elclass, m->name);
            if (id < 0) {
                st = -1;
                return;
            }
            m->storeid = id;
        }
        if (f_storetid(h, m->storeid) != 0)
            st = -1;
    }
};

} // namespace

void clrrtidx(void)
{
    for (int i = 0; i < pooln; i++)
        if (pooll[i]->type == CAP_PT_MACRO && pooll[i]->data)
            static_cast<cap_macro *>(pooll[i]->data)->storeid = -1;
}

static void wrrules(wr *w, int objclass, int id)
{
    // Having no rules is normal for an object, so the status is put back afterwards and the lookup
    // leaves no error behind.
    int st = rl_errstat;
    const char **names = nullptr;
    int n = 0;
    if (rl_getobjrules(objclass, id, &names, &n) == 0 && n > 0) {
        w->i(CAP_RC_RULES);
        w->i(n);
        for (int k = 0; k < n; k++)
            w->s(names[k]);
    }
    m_free(names);
    rl_errstat = st;
}

static void wrelement(wr *w, int grouponly)
{
    // Has to be the first record: the reader takes a rule record as the element's own only in that
    // place.
    wrrules(w, RL_OBJELEM, 0);
    if (planclass == DDB_CL_PLAN) {
        if (grouponly)
            w->i(CAP_RC_BUILD);
        w->i(CAP_RC_FONT);
        // If no font is loaded, the name the element asked for is written, so that storing does
        // not lose it.
        w->s(fontname[0] ? fontname : ci_elemfont);
        w->i(CAP_RC_BLOCK);
        w->s(cp.blockname);
        w->i(cp.baseblock);
    } else if (planclass == DDB_CL_SYMBOL) {
        w->i(CAP_RC_TAGSYM);
        w->i(cp.tagsym);
    }
}

static void wrplacement(wr *w, int slot, int code)
{
    int mac = c_getrefmac(slot);
    // Walks the chain from the item up to its macro and writes the transforms ahead of the record,
    // where the reader collects them.
    for (int i = pooll[slot]->ref; ci_validslot(i) && i != mac; i = pooll[i]->next) {
        if (pooll[i]->type != CAP_PT_TRANS || !pooll[i]->data)
            continue;
        const cap_transform *t = static_cast<cap_transform *>(pooll[i]->data);
        w->i(CAP_RC_TRANS);
        w->i(t->mode);
        w->d(t->x);
        w->d(t->y);
        w->d(t->angle);
        w->d(t->size);
        w->i(t->mirror);
    }
    w->i(code);
    const void *b = pooll[slot]->data;
    switch (pooll[slot]->type) {
    case CAP_PT_UREF: {
        const cap_uref *u = static_cast<const cap_uref *>(b);
        w->d(u->x);
        w->d(u->y);
        w->d(u->angle);
        w->i(u->selector);
        w->i(u->childsel);
        w->i(u->mirror & 1);
        break;
    }
    case CAP_PT_NREF: {
        const cap_nref *n = static_cast<const cap_nref *>(b);
        w->s(n->name);
        w->i(n->tagptyp);
        w->d(n->x);
        w->d(n->y);
        w->d(n->angle);
        w->i(n->selector);
        w->i(n->childsel);
        // Only the mirror bit is stored; CAP_RENAME stays in memory.
        w->i(n->mirror & 1);
        break;
    }
    default:
        w->i(static_cast<const cap_iref *>(b)->kind);
        break;
    }
    w->ref(mac);
}

// A line: its bus taps, then the line; with grouponly only the group
// segments (their taps with the segment index among them), nothing when
// there is none.
static int wrline(wr *w, int slot, int fixed, int grouponly)
{
    const cap_connection *c = static_cast<cap_connection *>(pooll[slot]->data);
    int *newidx = static_cast<int *>(m_malloc(sizeof(int) * c->sn));
    if (!newidx)
        return nomem();
    int n = 0;
    // Maps old segment indexes to those written, -1 for segments left out. With the group mark on
    // segments 0 and 2 of three the map is 0, -1, 1, so a tap on segment 2 is stored with index 1.
    for (int i = 0; i < c->sn; i++)
        newidx[i] = !grouponly || (c->seg[i].attrib & CAP_SEG_GROUP) ? n++ : -1;
    if (n > 0) {
        for (int t = pooll[slot]->ref; ci_validslot(t); t = pooll[t]->next) {
            if (pooll[t]->type != CAP_PT_BUSTAP || !pooll[t]->data)
                continue;
            const cap_bustap *b = static_cast<cap_bustap *>(pooll[t]->data);
            // A tap whose index lies outside the line keeps that index in a whole store and is
            // left out of a group store, where it cannot be assigned to a group segment.
            int inrange = b->segidx >= 0 && b->segidx < c->sn;
            if (grouponly && (!inrange || newidx[b->segidx] < 0))
                continue;
            int mac = c_getrefmac(t);
            if (mac < 0)
                continue;
            w->i(CAP_RC_BUSTAP);
            w->s(b->name);
            w->d(b->angle);
            w->i(b->pos);
            w->i(inrange ? newidx[b->segidx] : b->segidx);
            w->i(b->childsel);
            w->i(b->mirror & 1);
            w->ref(mac);
        }
        w->i(CAP_RC_CON + (fixed ? CAP_RC_FIXED : 0));
        w->i(n);
        w->i(c->coord);
        w->i(c->vertical);
        for (int i = 0; i < c->sn; i++) {
            if (newidx[i] < 0)
                continue;
            w->i(c->seg[i].from);
            w->i(c->seg[i].to);
            w->i(c->seg[i].busflag);
        }
    }
    m_free(newidx);
    // The number of segments written, 0 for none. Write failures do not show here; they stay in
    // the writer's status, and -1 means lack of memory.
    return n;
}

int storeitem(ddb_handle fh, int slot, int ruleid, int fixed, int grouponly)
{
    wr w{fh, 0};
    if (slot < 0) {
        wrelement(&w, grouponly);
        return w.st;
    }
    // An empty slot writes nothing and is not a failure.
    if (!ci_validslot(slot) || !pooll[slot]->data)
        return 0;
    const void *b = pooll[slot]->data;
    int fx = fixed ? CAP_RC_FIXED : 0;
    int wrote = 1;
    switch (pooll[slot]->type) {
    case CAP_PT_UREF:
    case CAP_PT_NREF:
    case CAP_PT_IREF: {
        // Indexed by the distance from CAP_PT_UREF, so the three pool types have to stay
        // consecutive and in this order.
        static const int codes[] = {CAP_RC_UREF, CAP_RC_NREF, CAP_RC_IREF};
        if (c_getrefmac(slot) < 0) {
            wrote = 0;
            break;
        }
        wrplacement(&w, slot, codes[pooll[slot]->type - CAP_PT_UREF] + fx);
        break;
    }
    case CAP_PT_POLY: {
        const cap_polygon *p = static_cast<const cap_polygon *>(b);
        if (p->ptype == 16 || p->ptype == 17) {
            wrote = 0;
            break;
        }
        w.i(CAP_RC_POLY + fx);
        w.i(p->pn);
        w.i(p->selector);
        w.i(p->ptype);
        for (int i = 0; i < p->pn; i++) {
            w.i(p->pts[i].kind);
            w.d(p->pts[i].x);
            w.d(p->pts[i].y);
        }
        break;
    }
    case CAP_PT_TEXT: {
        const cap_text *t = static_cast<const cap_text *>(b);
        w.i(CAP_RC_TEXT + fx);
        w.s(t->str);
        w.d(t->x);
        w.d(t->y);
        w.d(t->angle);
        w.d(t->size);
        w.i(t->selector);
        w.i((t->mirror & 1) + 2 * (t->mode & 15));
        break;
    }
    case CAP_PT_CON: {
        int n = wrline(&w, slot, fixed, grouponly);
        if (n < 0)
            return -1;
        wrote = n > 0;
        break;
    }
    case CAP_PT_NPAT:
        w.i(CAP_RC_NPAT + fx);
        w.s(static_cast<const char *>(b));
        break;
    default:
        wrote = 0;
        break;
    }
    // Rules may follow only a record that was really written; after a skipped item the reader
    // would attach them to the item before it.
    if (wrote && ruleid >= 0)
        wrrules(&w, -1, ruleid);
    return w.st;
}

} // namespace schematic
