// Element load, merge, store and library elements; see capelem.h.
#include "schematic/capelem.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/errkeep.h"
#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/geometry/polycalc.h"
#include "layout/rules/rulesys.h"
#include "schematic/capcon.h"
#include "schematic/capelem_int.h"
#include "schematic/capfont.h"
#include "schematic/capnet.h"
#include "schematic/capnlist.h"
#include "schematic/cappname.h"
#include "schematic/caprule.h"
#include "schematic/capsize.h"

namespace schematic {

// A plain load copies the font its records asked for into this buffer and c_newelem sets
// CAP_STDFONT; a merge leaves it alone. derive reads the font it names.
char ci_elemfont[CAP_MAXNAME + 1] = CAP_STDFONT;

// Gives -1 so that a caller can set the status and return in one statement; c_newelem also relies
// on the result being nonzero inside a condition.
static int fail(int status)
{
    d_errstat = status;
    return -1;
}

// Ends the read of an element, keeping the status of a failure.
static int endread(ddb_handle fh, int r)
{
    d_keeperr([&] { f_end(fh); });
    return r;
}

// Closes the handle on every path. A failed r keeps the status of its first error, while a good r,
// such as the 1 of c_existselem, turns into -1 when the close fails, so a store counts as done
// only after the close.
static int closefile(ddb_handle fh, int r)
{
    if (r < 0) {
        d_keeperr([&] { f_close(fh); });
        return r;
    }
    return f_close(fh) != 0 ? -1 : r;
}

static int schemclass(int elclass)
{
    // A range test: it relies on the schematic classes being numbered in one run from DDB_CL_PLAN
    // to DDB_CL_LABEL.
    return elclass >= DDB_CL_PLAN && elclass <= DDB_CL_LABEL;
}

// The copies into planname and pfname further down have no bound of their own, so this test has to
// come before them.
static int badnames(const char *file, const char *name)
{
    return strlen(file) > CAP_MAXPATH || strlen(name) > CAP_MAXNAME;
}

// Returns 1 when the element is there, 0 when it or the whole file does not exist, and -1 for any
// other failure to open the file.
int c_existselem(const char *file, int elclass, const char *name)
{
    ddb_handle fh = f_open(file, 0);
    if (fh < 0)
        return d_errstat == DDB_ENOFILE ? 0 : -1;
    int r = f_search(fh, elclass, name);
    if (r == 0) {
        // A successful search leaves a read open, which has to be ended before the close even
        // though nothing was loaded from it.
        f_end(fh);
        r = 1;
    } else if (d_errstat == DDB_ENOTFOUND) {
        r = 0;
    } else {
        endread(fh, -1);
    }
    return closefile(fh, r);
}

// ---------------------------------------------------------------------------
// Library elements

static cap_macro *macof(int slot)
{
    // Null stands for a slot out of range, a slot of another type and a macro entry without data,
    // so one test at the caller covers all three.
    return ci_validslot(slot) && pooll[slot]->type == CAP_PT_MACRO
               ? static_cast<cap_macro *>(pooll[slot]->data) : nullptr;
}

// Gives up the items chained so far from a macro whose read failed.
static void dropchain(int slot)
{
    int first = pooll[slot]->next;
    // The link is cut before the release, so the macro no longer names the chain while ci_poolrel
    // works on it.
    pooll[slot]->next = -1;
    if (ci_validslot(first) && pooll[first]->data)
        ci_poolrel(first);
}

// Fills the macro in slot from the open file, its items hanging on the slot's next chain in file
// order. Returns 0, CAP_MACMISSING when the file does not hold the element, or -1; a slot that is
// no macro gives 0.
int readmacro(ddb_handle fh, int slot, int skipcons)
{
    cap_macro *m = macof(slot);
    if (!m)
        return 0;
    if (f_search(fh, m->elclass, m->name) != 0) {
        if (d_errstat == DDB_ENOTFOUND) {
            // Replaces the read state but keeps the excluded bit, which belongs to the selection
            // complmacs made and not to this read.
            m->comp = static_cast<unsigned char>((m->comp & CAP_MAC_EXCLUDED) | CAP_MAC_MISSING);
            return CAP_MACMISSING;
        }
        return endread(fh, -1);
    }
    double v[6];
    // All six reals are read before a field of the macro changes, so a failure here leaves the old
    // box and the old chain in place.
    for (double &d : v)
        if (f_loaddbl(fh, &d) != 0)
            return endread(fh, -1);
    m->mlx = static_cast<float>(v[0]);
    m->mly = static_cast<float>(v[1]);
    m->mux = static_cast<float>(v[2]);
    m->muy = static_cast<float>(v[3]);
    m->mnx = static_cast<float>(v[4]);
    m->mny = static_cast<float>(v[5]);
    // A macro that is read again must not keep its earlier items, since the first new item
    // overwrites the link to them.
    dropchain(slot);
    ci_rdstart(slot, 1, 0);
    int last = -1;
    for (;;) {
        int r = loaditem(fh, 0, 0, 0, 0, 0, 0, 1);
        // Both special codes are tested before r < 0 and before r is used as a slot, so neither
        // can pass for an error or an item.
        if (r == CAP_ENDITEMS)
            break;
        if (r == CAP_NOITEM)
            continue;
        if (r < 0) {
            ci_rddropmods();
            dropchain(slot);
            return endread(fh, -1);
        }
        // A skipped wire gives up its slot at once and last stays where it was, so the items A,
        // wire, B are chained as A, B.
        if (skipcons && pooll[r]->type == CAP_PT_CON) {
            ci_poolrel(r);
            continue;
        }
        if (last < 0)
            pooll[slot]->next = r;
        else
            pooll[last]->next = r;
        last = r;
        // Names the item just chained as the rule target for the records read after it;
        // readelement does the same with a figure node.
        ci_rd.rulekind = CAP_RT_SLOT;
        ci_rd.ruleslot = r;
    }
    m = macof(slot);
    if (m->elclass == DDB_CL_SYMBOL)
        m->tagsym = static_cast<unsigned char>(ci_rd.tagsym > 0 ? ci_rd.tagsym : 0);
    // Reached only after the end record was seen, so a macro whose items broke off halfway is
    // never marked as read.
    m->comp = static_cast<unsigned char>((m->comp & CAP_MAC_EXCLUDED) | CAP_MAC_READ);
    m->adjusted = 0;
    return f_end(fh) != 0 ? -1 : 0;
}

// The macros read by the last complmacs, so that a ring found among them
// can be broken.
static int *justread;
// njust counts the valid entries and capjust the allocated ones. Each complmacs call resets the
// count but keeps the buffer for reuse.
static int njust, capjust;

// Reads the macros not yet read, pass after pass, because reading one can bring further macros
// into the pool. With only >= 0, the other macros already in the pool are excluded. Returns 0,
// CAP_MACMISSING when at least one was not found, or -1.
int complmacs(ddb_handle fh, int only, int skipcons)
{
    njust = 0;
    for (int i = 0; i < pooln; i++) {
        cap_macro *m = pooll[i]->data ? macof(i) : nullptr;
        if (!m)
            continue;
        if (only < 0 || i == only)
            m->comp &= ~CAP_MAC_EXCLUDED;
        else
            m->comp |= CAP_MAC_EXCLUDED;
    }
    int missing = 0;
    for (int pass = 0;; pass++) {
        int read = 0;
        // pooln is tested anew at each step, so macros added at higher slots are read in the same
        // pass; those that land in a slot already passed need the next one.
        for (int i = 0; i < pooln; i++) {
            cap_macro *m = pooll[i]->data ? macof(i) : nullptr;
            // The whole state is compared, so an excluded macro matches neither value. Missing
            // macros get another try in pass 0 only; retrying them in later passes would keep the
            // loop from ending.
            if (!m || !(m->comp == CAP_MAC_NOTREAD || (pass == 0 && m->comp == CAP_MAC_MISSING)))
                continue;
            read = 1;
            int r = readmacro(fh, i, skipcons);
            if (r == CAP_MACMISSING)
                missing = 1;
            else if (r < 0)
                return -1;
            else if (m_growlist(&justread, njust, &capjust, 16) < 0)
                return fail(DDB_ENOMEM);
            else
                justread[njust++] = i;
        }
        if (!read)
            break;
    }
    return missing ? CAP_MACMISSING : 0;
}

// Adds to *out the macros placed by the chain from slot (placements, and
// the bus taps of lines).
static int placedmacs(int slot, int **out, int *n, int *cap)
{
    for (int i = slot; ci_validslot(i); i = pooll[i]->next) {
        const cap_pool_entry *e = pooll[i];
        if (!e->data)
            continue;
        int targets[2] = {-1, -1};
        if (e->type == CAP_PT_UREF || e->type == CAP_PT_NREF || e->type == CAP_PT_IREF)
            targets[0] = c_getrefmac(i);
        // For a wire this walks the tap chain that starts at its ref; for other items the start is
        // -1 and the loop does not run.
        for (int t = targets[0] < 0 && e->type == CAP_PT_CON ? e->ref : -1; ci_validslot(t);
             t = pooll[t]->next) {
            if (pooll[t]->type == CAP_PT_BUSTAP && macof(pooll[t]->ref)) {
                if (m_growlist(out, *n, cap, 16) < 0)
                    return -1;
                (*out)[(*n)++] = pooll[t]->ref;
            }
        }
        if (targets[0] >= 0) {
            // Duplicates stay in the list: a macro placed twice appears twice, and macring passes
            // over the second one by its colour. On failure the caller still has to free the list.
            if (m_growlist(out, *n, cap, 16) < 0)
                return -1;
            (*out)[(*n)++] = targets[0];
        }
    }
    return 0;
}

// 1 when read library elements place each other in a ring (a walk into
// them would not end), 0 not, -1 out of memory. Depth-first over the
// macros with an explicit stack.
static int macring(void)
{
    // Colour 0 is a macro not visited, 1 one on the current path, 2 one whose placements are all
    // followed. Size 1 for an empty pool keeps a null result meaning out of memory.
    unsigned char *color = static_cast<unsigned char *>(m_malloc(pooln ? pooln : 1));
    // One macro on the path: at is the index of the next target to follow out of n. The frame owns
    // targets until it is popped.
    struct frame {
        int mac, at, n;
        int *targets;
    };
    frame *st = nullptr;
    int nst = 0, capst = 0, ring = 0, err = 0;
    if (!color)
        return -1;
    memset(color, 0, pooln);
    for (int root = 0; root < pooln && !ring && !err; root++) {
        if (!macof(root) || !pooll[root]->data || color[root])
            continue;
        // next is the macro to enter now; -1 means going on with the top frame.
        int next = root;
        while (next >= 0 || nst > 0) {
            if (next >= 0) {
                frame f{next, 0, 0, nullptr};
                int cap = 0;
                color[next] = 1;
                if (placedmacs(pooll[next]->next, &f.targets, &f.n, &cap) < 0 ||
                    m_growlist(&st, nst, &capst, 16) < 0) {
                    // The frame is not on the stack yet, so the cleanup at the end would not find
                    // its list.
                    m_free(f.targets);
                    err = 1;
                    break;
                }
                st[nst++] = f;
                next = -1;
            }
            frame *f = &st[nst - 1];
            if (f->at < f->n) {
                int t = f->targets[f->at++];
                // A target on the current path closes a ring: with A placing B and B placing A, A
                // still has colour 1 when B's list is followed. If A places B and C, which both
                // place D, D has colour 2 the second time and is no ring.
                if (color[t] == 1) {
                    ring = 1;
                    break;
                }
                if (color[t] == 0)
                    next = t;
            } else {
                color[f->mac] = 2;
                m_free(f->targets);
                nst--;
            }
        }
    }
    // Frames are left here only after a break for a ring or an error; a completed walk has popped
    // them all.
    for (int i = 0; i < nst; i++)
        m_free(st[i].targets);
    m_free(st);
    m_free(color);
    return err ? -1 : ring;
}

// The library elements of an open file, then the check for rings. Every
// ring holds a macro read just now (there was none before); those lose
// their contents again, so that the ring's holds do not keep it alive.
static int readlibrary(ddb_handle fh, int only, int skipcons, int *missing)
{
    int r = complmacs(fh, only, skipcons);
    if (r == CAP_MACMISSING)
        *missing = 1;
    else if (r < 0)
        return -1;
    r = macring();
    if (r < 0)
        return fail(DDB_ENOMEM);
    if (r == 0)
        return 0;
    // Every macro read by this call is emptied, whether or not it lies on the ring. The missing
    // mark lets a later complmacs try it again in its first pass.
    for (int i = 0; i < njust; i++) {
        cap_macro *m = macof(justread[i]);
        if (!m)
            continue;
        dropchain(justread[i]);
        m->comp = static_cast<unsigned char>((m->comp & CAP_MAC_EXCLUDED) | CAP_MAC_MISSING);
    }
    return D_DAMAGED();
}

// Returns the pool slot of the library element, CAP_MACMISSING when an element it needs was not
// found, or -1. Plans are refused, since they are not library elements.
int c_loadmacro(const char *file, int elclass, const char *name, int skipcons)
{
    if (!schemclass(elclass) || elclass == DDB_CL_PLAN || badnames(file, name))
        return fail(DDB_EINVAL);
    ddb_handle fh = f_open(file, 0);
    if (fh < 0)
        return -1;
    // The search comes first so that a name the file does not hold gets no pool slot. Its read is
    // ended again because readmacro searches on the same handle.
    if (f_search(fh, elclass, name) != 0)
        return closefile(fh, endread(fh, -1));
    f_end(fh);
    int m = getmacidx(elclass, name);
    if (m < 0)
        return closefile(fh, fail(DDB_ENOMEM));
    int missing = 0;
    int r = closefile(fh, readlibrary(fh, m, skipcons, &missing));
    if (r < 0 || missing) {
        c_purgepool();
        return r < 0 ? -1 : CAP_MACMISSING;
    }
    ci_poolref(m);
    r = ci_adjmacsizes();
    ci_poolrel(m);
    return r != 0 ? fail(DDB_ENOMEM) : m;
}

// ---------------------------------------------------------------------------
// Loading

static int round01(double v)
{
    // Rounds to the nearest unit with halves going up: a product of 2.5 gives 3, one of -2.5 gives
    // -2. The limits keep the cast within int, and a NaN ends at the lower one.
    double r = floor(v * CAP_01DSU + 0.5);
    return static_cast<int>(fmin(fmax(r, -2e9), 2e9));
}

// Sets the group mark of the segments of the line in node that lie in
// from..to; the line's block is the one the insertion just made.
static void markgroup(cap_figure_node *node, int from, int to)
{
    cap_connection *c = static_cast<cap_connection *>(pooll[node->poolidx]->data);
    // Only segments wholly inside the range are marked. If 100..300 was split at 200, both halves
    // get the mark; if 100..200 was merged into 100..400, the result does not.
    for (int i = 0; i < c->sn; i++)
        if (c->seg[i].from >= from && c->seg[i].to <= to)
            c->seg[i].attrib |= CAP_SEG_GROUP;
}

// A loaded line goes into the element's wires segment by segment; its bus
// taps follow onto the line that received them. The loaded slot is given
// up.
static int loadsegins(int slot, int groupflags)
{
    cap_connection *c = static_cast<cap_connection *>(pooll[slot]->data);
    cap_figure_node *node = nullptr;
    int r = 0;
    for (int i = 0; i < c->sn && r == 0; i++) {
        cap_figure_node *n;
        r = ci_insdcseg(c->vertical, c->coord, c->seg[i].from, c->seg[i].to, c->seg[i].busflag,
                        &n, nullptr, nullptr);
        // Each insertion replaces the line's node, so the last one returned is the current one. A
        // segment that inserts nothing gives null and must not wipe out the node found before.
        if (n)
            node = n;
    }
    if (r == 0 && node) {
        // Marks are set after the last insertion, on the final block, since every insertion builds
        // a new one.
        if (groupflags & CAP_FL_GROUP)
            for (int i = 0; i < c->sn; i++)
                markgroup(node, c->seg[i].from, c->seg[i].to);
        r = ci_cpplbustaps(node, slot, -1);
    }
    // Released on success and failure alike, but not before the taps have been copied out of it.
    ci_poolrel(slot);
    return r != 0 ? fail(DDB_ENOMEM) : 0;
}

// 1 when the loaded element carries rules of its own.
static int elemhasrules(void)
{
    // The rule status is put back afterwards, so a query that fails counts as no rules and leaves
    // no error behind.
    int st = rl_errstat;
    const char **names = nullptr;
    int n = 0;
    int has = rl_getobjrules(RL_OBJELEM, 0, &names, &n) == 0 && n > 0;
    m_free(names);
    rl_errstat = st;
    return has;
}

static int linekeycmp(const void *a, const void *b)
{
    long long x = *static_cast<const long long *>(a), y = *static_cast<const long long *>(b);
    // Compared, not subtracted: the difference of two 64-bit keys need not fit the int result.
    return x < y ? -1 : x > y;
}

// 1 when two lines of the loaded element share orientation and coordinate
// (the connection store keeps one line there), 0 not, -1 out of memory.
static int twolines(void)
{
    int n = 0;
    for (cap_figure_node *f = figlist; f; f = f->next)
        n += pooll[f->poolidx]->type == CAP_PT_CON;
    long long *keys = static_cast<long long *>(m_malloc(sizeof(long long) * (n ? n : 1)));
    if (!keys)
        return -1;
    n = 0;
    for (cap_figure_node *f = figlist; f; f = f->next) {
        if (pooll[f->poolidx]->type != CAP_PT_CON)
            continue;
        const cap_connection *c = static_cast<cap_connection *>(pooll[f->poolidx]->data);
        // Orientation goes into the lowest bit, so the vertical line at 10 gets 21 and the
        // horizontal one at 10 gets 20. After sorting, equal keys are neighbours.
        keys[n++] = static_cast<long long>(c->coord) * 2 + c->vertical;
    }
    qsort(keys, n, sizeof(long long), linekeycmp);
    int two = 0;
    for (int i = 1; i < n && !two; i++)
        two = keys[i] == keys[i - 1];
    m_free(keys);
    return two;
}

// Reads the element the handle is loading at its six reals, its records
// and its library elements. The element's origin, rounded to 0.1 mm, is
// the base of a merge, (x, y) its target.
static int readelement(ddb_handle fh, int merge, double x, double y, double angle,
                       int groupflags, int *missing, int *build)
{
    double v[6];
    for (double &d : v)
        if (f_loaddbl(fh, &d) != 0)
            return endread(fh, -1);
    int bx = 0, by = 0, tx = 0, ty = 0, ac = 0;
    if (merge) {
        bx = round01(v[4]);
        by = round01(v[5]);
        tx = round01(x);
        ty = round01(y);
        ac = p_angclass(angle);
        if (ac < 0)
            ac = 0;
    } else {
        // A plain load takes over the stored head as the element's own; a merge leaves cp as it is
        // and uses only the origin, v[4] and v[5].
        cp.xl = v[0];
        cp.yl = v[1];
        cp.xu = v[2];
        cp.yu = v[3];
        cp.nx = v[4];
        cp.ny = v[5];
        ci_initpspool();
    }
    // The second argument is 0 only for a merge into an element that already has rules.
    ci_rdstart(-1, !merge || !elemhasrules(), merge);
    for (;;) {
        int r = loaditem(fh, tx, ty, bx, by, ac, merge, 0);
        if (r == CAP_ENDITEMS)
            break;
        if (r == CAP_NOITEM)
            continue;
        if (r < 0) {
            ci_rddropmods();
            return endread(fh, -1);
        }
        // loadsegins uses up the slot and the store makes the nodes itself, so the steps below
        // must not run for such a line.
        if (ci_rd.build && pooll[r]->type == CAP_PT_CON) {
            if (loadsegins(r, merge ? groupflags : 0) != 0)
                return endread(fh, -1);
            continue;
        }
        // A plain load appends at the list's end and so keeps the file's order; a merge lets
        // c_flinsptr choose the place.
        cap_figure_node *n = c_creafiglist(merge ? c_flinsptr(r) : figlend, r);
        if (!n) {
            ci_poolrel(r);
            return endread(fh, fail(DDB_ENOMEM));
        }
        n->flags = static_cast<unsigned char>((ci_rd.fixed ? CAP_FL_FIXED : 0) |
                                              (merge ? groupflags : 0));
        ci_rd.rulekind = CAP_RT_NODE;
        ci_rd.rulenode = n;
    }
    *build = ci_rd.build;
    if (!merge)
        strcpy(ci_elemfont, ci_rd.reqfont);
    // The element's read must end before readlibrary, which starts searches of its own on this
    // handle.
    if (f_end(fh) != 0)
        return -1;
    if (!merge) {
        int r = twolines();
        if (r != 0)
            return r < 0 ? fail(DDB_ENOMEM) : D_DAMAGED();
    }
    return readlibrary(fh, -1, 0, missing);
}

// The parts just merged into the plan get their names in the project
// file, which then holds the lists of all parts of the plan.
static int mergenames(const cap_flsnap *old)
{
    // Opens the file for writing; c_loadelem has closed its reading handle by then.
    ddb_handle fh = f_open(pfname, 1);
    if (fh < 0)
        return -1;
    int r = assrefnames(fh, old);
    if (r == 0)
        r = ci_writeplst(fh, 0, planname);
    return closefile(fh, r);
}

// The element, loaded whole, gets its derived data.
static int derive(int *nofont)
{
    if (c_adjwssize() != 0)
        return fail(DDB_ENOMEM);
    // An unreadable font does not fail the load; it is only reported through nofont.
    if (c_readfont(ci_elemfont) != 0)
        *nofont = 1;
    ci_resetstate();
    return 0;
}

int c_loadelem(const char *file, int elclass, const char *name, int merge, double x, double y,
               double angle, int groupflags)
{
    if (!schemclass(elclass) || badnames(file, name) || (merge && elclass != planclass))
        return fail(DDB_EINVAL);
    ddb_handle fh = f_open(file, 0);
    if (fh < 0)
        return -1;
    // The current element is dropped only after the new one was found, so a wrong file or name
    // leaves it untouched.
    if (f_search(fh, elclass, name) != 0)
        return closefile(fh, endread(fh, -1));
    int missing = 0, nofont = 0, build = 0;
    if (merge) {
        // Taken before the first record is read, because it is both the state to return to and the
        // means to tell merged parts from those already there.
        cap_flsnap snap;
        if (ci_snapfiglist(&snap) != 0)
            return closefile(fh, endread(fh, fail(DDB_ENOMEM)));
        int r = readelement(fh, 1, x, y, angle, groupflags, &missing, &build);
        if (r == 0 && elclass == DDB_CL_PLAN)
            r = ci_readplst(fh, &snap);
        r = closefile(fh, r);
        if (r == 0 && elclass == DDB_CL_PLAN)
            r = mergenames(&snap);
        if (r != 0) {
            // Only what the merge added goes; the element, its unsaved
            // changes and its history stay.
            d_keeperr([&] {
                ci_restfiglist(&snap);
                if (ci_rd.regelem && rl_unregobject(RL_OBJELEM, 0) != 0)
                    ci_struleerr();
                c_purgepool();
            });
        }
        ci_freesnap(&snap);
        if (r != 0)
            return -1;
        figlchanged = 1;
        return missing ? CAP_LDMISSMAC : 0;
    }
    delplanbuf();
    planclass = elclass;
    strcpy(planname, name);
    strcpy(pfname, file);
    int r = readelement(fh, 0, 0, 0, 0, 0, &missing, &build);
    if (r == 0 && elclass == DDB_CL_PLAN)
        r = ci_readplst(fh, nullptr);
    // The tests run in order: derive is reached only when reading and closing both succeeded, so
    // it works on a whole element.
    if (closefile(fh, r) != 0 || derive(&nofont) != 0) {
        // A failed load leaves no element, never a part that a later store
        // could write over the good one.
        d_keeperr([&] { delplanbuf(); });
        return -1;
    }
    figlchanged = 1;
    if (c_setupflist() < 0)
        return fail(DDB_ENOMEM);
    unsavedplan = 0;
    // An element whose lines were built by the connection store is written back at once under its
    // own name.
    if (build && c_saveelem(pfname, planname, 0, 0, 0) != 0)
        return -1;
    // The font result wins when both apply, so CAP_LDNOFONT does not rule out missing library
    // elements.
    return nofont ? CAP_LDNOFONT : missing ? CAP_LDMISSMAC : 0;
}

int c_newelem(const char *file, int elclass, const char *name, double xu, double yu)
{
    if (!schemclass(elclass) || badnames(file, name))
        return fail(DDB_EINVAL);
    // Checked before delplanbuf, so a name already taken leaves the current element loaded.
    int e = c_existselem(file, elclass, name);
    if (e != 0)
        return e > 0 ? fail(DDB_EEXISTS) : -1;
    delplanbuf();
    planclass = elclass;
    strcpy(planname, name);
    strcpy(pfname, file);
    ci_initwsbound(xu, yu, elclass);
    ci_initpspool();
    ci_resetstate();
    strcpy(ci_elemfont, CAP_STDFONT);
    int nofont = !fontname[0] && c_readfont(CAP_STDFONT) != 0;
    figlchanged = 1;
    // The second half calls fail for its side effect, setting the status for a failed list setup;
    // a failed store keeps the status it set.
    if (c_saveelem(file, name, 0, 0, 0) != 0 || (c_setupflist() < 0 && fail(DDB_ENOMEM))) {
        d_keeperr([&] { delplanbuf(); });
        return -1;
    }
    unsavedplan = 0;
    return nofont ? CAP_LDNOFONT : 0;
}

// ---------------------------------------------------------------------------
// Storing

static int groupline(const cap_figure_node *n)
{
    const cap_pool_entry *e = pooll[n->poolidx];
    if (e->type != CAP_PT_CON || !e->data)
        return 0;
    const cap_connection *c = static_cast<cap_connection *>(e->data);
    // Wires carry the group mark per segment, not in the node's flags; one marked segment is
    // enough for the line to count.
    for (int i = 0; i < c->sn; i++)
        if (c->seg[i].attrib & CAP_SEG_GROUP)
            return 1;
    return 0;
}

static int ingroup(const cap_figure_node *n)
{
    if (!ci_validslot(n->poolidx) || !pooll[n->poolidx]->data)
        return 0;
    if (pooll[n->poolidx]->type == CAP_PT_CON)
        return groupline(n);
    return (n->flags & CAP_FL_GROUP) != 0;
}

// The box of the group items into the element range: 0, or -1.
static int groupbox(void)
{
    // Stays 0 when nothing belongs to the group, which c_saveelem takes as nothing to store.
    ci_erngdef = 0;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (!ingroup(n))
            continue;
        if (pooll[n->poolidx]->type != CAP_PT_CON) {
            if (ci_getelemsize(n->poolidx) != 0)
                return -1;
            continue;
        }
        const cap_connection *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
        for (int i = 0; i < c->sn; i++) {
            if (!(c->seg[i].attrib & CAP_SEG_GROUP))
                continue;
            double a = c->coord * CAP_DSU01, lo = c->seg[i].from * CAP_DSU01,
                   hi = c->seg[i].to * CAP_DSU01;
            // A vertical line has a as x and runs lo..hi in y; a horizontal one has them swapped.
            // Half a wire's width on each side then gives the box an extent across the line too.
            double x1 = c->vertical ? a : lo, y1 = c->vertical ? lo : a;
            double x2 = c->vertical ? a : hi, y2 = c->vertical ? hi : a;
            upderange(x1 - CAP_HALFWIRE, y1 - CAP_HALFWIRE, x2 + CAP_HALFWIRE,
                      y2 + CAP_HALFWIRE);
        }
    }
    return 0;
}

static int storestream(ddb_handle fh, const char *name, int grouponly, const double head[6])
{
    // Writes in the order readelement reads: six reals, the records, then the end record. The call
    // with slot -1 comes before those of the nodes.
    if (f_storestart(fh, planclass, name, 1) != 0)
        return -1;
    for (int i = 0; i < 6; i++)
        if (f_storedbl(fh, head[i]) != 0)
            return -1;
    clrrtidx();
    if (storeitem(fh, -1, -1, 0, grouponly) != 0)
        return -1;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (n->poolidx < 0 || (grouponly && !ingroup(n)))
            continue;
        if (storeitem(fh, n->poolidx, n->ruleid, n->flags & CAP_FL_FIXED, grouponly) != 0)
            return -1;
    }
    if (f_storeint(fh, CAP_RC_END) != 0)
        return -1;
    return f_end(fh);
}

int c_saveelem(const char *file, const char *name, int grouponly, double gx, double gy)
{
    if (planclass < 0)
        return fail(DDB_EINVAL);
    if (badnames(file, name))
        return fail(DDB_EINVAL);
    int own = strcmp(file, pfname) == 0 && strcmp(name, planname) == 0;
    double head[6] = {cp.xl, cp.yl, cp.xu, cp.yu, cp.nx, cp.ny};
    if (grouponly) {
        // A group may not be stored over its own element, since that would replace the whole by a
        // part.
        if (own)
            return fail(DDB_EEXISTS);
        if (groupbox() != 0)
            return fail(DDB_ENOMEM);
        if (!ci_erngdef)
            return 0;
        // The box is widened to take in the origin: a group from 10 to 50 with gx = 5 gets 5 to
        // 50.
        head[0] = fmin(ci_erngxl, gx);
        head[1] = fmin(ci_erngyl, gy);
        head[2] = fmax(ci_erngxu, gx);
        head[3] = fmax(ci_erngyu, gy);
        head[4] = gx;
        head[5] = gy;
    }
    // The netlist is made before anything is written: a plan whose net
    // names do not fit leaves the stored plan and its lists as they were.
    int plan = planclass == DDB_CL_PLAN;
    if (plan && !grouponly && c_buildcon() != 0) {
        ci_initnlist();
        return -1;
    }
    ddb_handle fh = f_open(file, 1);
    if (fh < 0) {
        ci_initnlist();
        return -1;
    }
    int r = storestream(fh, name, grouponly, head);
    // A group's netlist comes with its first load, which builds its lines
    // and stores it again; its parts' lists are written now.
    if (r == 0 && plan && !grouponly)
        r = writecon(fh, name);
    ci_initnlist();
    if (r == 0 && plan)
        r = ci_writeplst(fh, grouponly, name);
    if (closefile(fh, r) != 0)
        return -1;
    // Cleared only after a good close and only under the element's own name; a copy or a group
    // stored elsewhere leaves the changes marked as unsaved.
    if (own)
        unsavedplan = 0;
    return 0;
}

} // namespace schematic
