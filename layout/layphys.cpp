// Stored records of the physical netlist (class 200), the pins of part
// elements (class 101) and the removal of stored connectivity (class 151);
// see layphys.h.
#include "layout/layphys.h"

#include <string.h>

#include "base/ddbclass.h"
#include "base/filedamage.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "base/qsort.h"
#include "layout/layitem.h"

// Writes and reads the netlist as a stream of ints, reals and strings. Writing takes record
// arrays, puts nets, parts and each part's pins in name order through nameorder, and leaves out
// optional values that the reader presets anyway. Reading tells the tagged form from the older one
// by the first int, collects one record at a time in the scratch lists of rdbuf, turns places into
// pointers and hands the record to the caller's callback, which must copy what it keeps. The part
// pin scan walks its item stream with a callback too, and l_deledcon deletes stored elements one
// key at a time.
#define TAG_END 0
#define REC_TREE 1
#define REC_PART 2
// Stands where the older form has a net number; the real number then follows, so -2 itself cannot
// be a plain net number there.
#define OLD_EXTENDED -2         // older form: more fields follow
#define RD_STEP 16              // growth of the reader's scratch lists

namespace {

int nlerr(int status)
{
    d_errstat = status;
    return -1;
}

// Lets records carry null strings: they sort and are stored as empty ones, so neither strcmp nor
// f_storestr gets a null.
const char *nm(const char *s)
{
    return s ? s : "";
}

// ---------------------------------------------------------------------------
// Writing

// A record's place in name order; equal names keep the order handed in.
struct nlorder {
    const char *name;
    int idx;
};

int cmporder(const void *a, const void *b)
{
    const nlorder *x = static_cast<const nlorder *>(a), *y = static_cast<const nlorder *>(b);
    int c = strcmp(x->name, y->name);
    // The position breaks ties because a quicksort need not keep equal names in order. The two
    // comparisons give -1, 0 or 1 without a subtraction.
    return c ? c : (x->idx > y->idx) - (x->idx < y->idx);
}

// The order in which n records go out: null when they already are in name
// order (*fail 0) or when memory is exhausted (*fail 1); else an m_malloc'd
// list of positions.
template <typename T>
nlorder *nameorder(const T *v, int n, int *fail)
{
    *fail = 0;
    // Starting at 1 makes lists of no or one record count as sorted. For A, C, B the scan stops at
    // i = 2, and the sorted list then holds the positions 0, 2, 1; the caller's array itself is
    // not reordered.
    int i = 1;
    while (i < n && strcmp(nm(v[i - 1].name), nm(v[i].name)) <= 0)
        i++;
    if (i >= n)
        return nullptr;
    nlorder *o = static_cast<nlorder *>(m_malloc(sizeof(nlorder) * static_cast<size_t>(n)));
    if (!o) {
        *fail = 1;
        d_errstat = DDB_ENOMEM;
        return nullptr;
    }
    for (int k = 0; k < n; k++)
        o[k] = nlorder{nm(v[k].name), k};
    qs_qsort(o, static_cast<size_t>(n), sizeof(nlorder), cmporder);
    return o;
}

// Leaves the section open: the caller stores the tag's values and must close it with
// f_storeclsect. The section is what lets a reader pass over a tag whole, as readnet does with tag
// 3.
int opentag(ddb_handle h, int tag)
{
    return f_storeint(h, tag) < 0 || f_storeopsect(h) < 0 ? -1 : 0;
}

int storeinttag(ddb_handle h, int tag, const int *v, int n)
{
    if (opentag(h, tag) < 0)
        return -1;
    for (int i = 0; i < n; i++)
        if (f_storeint(h, v[i]) < 0)
            return -1;
    return f_storeclsect(h);
}

int storedbltag(ddb_handle h, int tag, double v)
{
    return opentag(h, tag) < 0 || f_storedbl(h, v) < 0 || f_storeclsect(h) < 0 ? -1 : 0;
}

// One tag per attribute, in the order handed in.
int storeattrs(ddb_handle h, int tag, const lay_nlattr *a, int n)
{
    for (int i = 0; i < n; i++)
        if (opentag(h, tag) < 0 || f_storestr(h, nm(a[i].name), LAY_NLMAXNAME) < 0
            || f_storestr(h, nm(a[i].value), LAY_NLMAXNAME) < 0 || f_storeclsect(h) < 0)
            return -1;
    return 0;
}

// Stores the fixed fields, then tags only for values that differ from the zeros readnet starts
// with. A clearance of 0.01 or less is dropped, so 0.005 reads back as 0. The chain of conditions
// stops at the first failed store.
int storenet(ddb_handle h, const lay_nlnet *t)
{
    int fail = f_storeint(h, REC_TREE) < 0 || f_storestr(h, nm(t->name), LAY_NLMAXNAME) < 0
               || f_storeint(h, t->number) < 0
               || (t->priority != 0 && storeinttag(h, 1, &t->priority, 1) < 0)
               || (t->mindist > 0.01 && storedbltag(h, 2, t->mindist) < 0)
               || storeattrs(h, 4, t->attrs, t->nattrs) < 0;
    return fail ? -1 : f_storeint(h, TAG_END);
}

int storepin(ddb_handle h, const lay_nlpin *p)
{
    int anyswap = 0;
    // One entry other than -1 is enough to store all LAY_NSWAP entries, since the tag carries no
    // count and the reader expects the full set.
    for (int s : p->swap)
        anyswap |= s != -1;
    // Omitted tags come back as the presets of readpin: -1 for swap and ident, 0 for the width. If
    // just one ident value is set, both are stored, because tag 3 is read as a pair.
    int fail = f_storestr(h, nm(p->name), LAY_NLMAXNAME) < 0 || f_storeint(h, p->net) < 0
               || (anyswap && storeinttag(h, 2, p->swap, LAY_NSWAP) < 0)
               || ((p->ident[0] != -1 || p->ident[1] != -1) && storeinttag(h, 3, p->ident, 2) < 0)
               || (p->width > 0.01 && storedbltag(h, 1, p->width) < 0)
               || storeattrs(h, 4, p->attrs, p->nattrs) < 0;
    return fail ? -1 : f_storeint(h, TAG_END);
}

int storepart(ddb_handle h, const lay_nlpart *p)
{
    // The pin count goes out ahead of the tags although the pins follow the closing 0, so readpart
    // has to hold the count until the tags are done.
    if (f_storeint(h, REC_PART) < 0 || f_storestr(h, nm(p->name), LAY_NLMAXNAME) < 0
        || f_storestr(h, nm(p->macro), LAY_NLMAXNAME) < 0 || f_storeint(h, p->pinn) < 0)
        return -1;
    if (p->pkgval != -1 && storeinttag(h, 1, &p->pkgval, 1) < 0)
        return -1;
    if (p->partnum != -1 && storeinttag(h, 2, &p->partnum, 1) < 0)
        return -1;
    if (p->nalts > 0) {
        // All alternatives share one tag, a count and then the names; the reader refuses a second
        // such tag in the same part.
        if (opentag(h, 4) < 0 || f_storeint(h, p->nalts) < 0)
            return -1;
        for (int i = 0; i < p->nalts; i++)
            if (f_storestr(h, nm(p->alts[i]), LAY_NLMAXNAME) < 0)
                return -1;
        if (f_storeclsect(h) < 0)
            return -1;
    }
    // Part attributes use tag 3, because 4 already means alternatives here; nets and pins use 4
    // for theirs.
    if (storeattrs(h, 3, p->attrs, p->nattrs) < 0 || f_storeint(h, TAG_END) < 0)
        return -1;
    int fail;
    nlorder *o = nameorder(p->pins, p->pinn, &fail);
    if (fail)
        return -1;
    int r = 0;
    // A null order means the pins are already sorted, so position i is used directly; the failure
    // case has returned above.
    for (int i = 0; i < p->pinn && r == 0; i++)
        r = storepin(h, &p->pins[o ? o[i].idx : i]);
    m_free(o);
    return r;
}

}   // namespace

// Fills in the "not stored" values, so that a caller need set only what it has. Without the -1
// presets, zeroed swap and ident fields would be written out as real data.
lay_nlpin l_nlpin(const char *name, int net)
{
    lay_nlpin p{};
    p.name = name;
    p.net = net;
    for (int &s : p.swap)
        s = -1;
    p.ident[0] = p.ident[1] = -1;
    return p;
}

// Starts with no pins, alternatives or attributes; pkgval and partnum are -1, which storepart
// takes as absent. The two strings are referenced, not copied, and must outlive the record.
lay_nlpart l_nlpart(const char *name, const char *macro)
{
    lay_nlpart p{};
    p.name = name;
    p.macro = macro;
    p.pkgval = p.partnum = -1;
    return p;
}

// The layout is the marker int, all nets, all parts, then a 0 in place of a further record code.
// Nets must come first: readall does not accept a net after a part.
int l_wrnetlist(ddb_handle h, const lay_nlnet *nets, int nnets, const lay_nlpart *parts,
                int nparts)
{
    int fail;
    nlorder *o = nameorder(nets, nnets, &fail);
    if (fail)
        return -1;
    int r = f_storeint(h, LAY_NETTAGGED);
    for (int i = 0; i < nnets && r == 0; i++)
        r = storenet(h, &nets[o ? o[i].idx : i]);
    m_free(o);
    if (r != 0)
        return -1;
    o = nameorder(parts, nparts, &fail);
    if (fail)
        return -1;
    for (int i = 0; i < nparts && r == 0; i++)
        r = storepart(h, &parts[o ? o[i].idx : i]);
    m_free(o);
    if (r != 0)
        return -1;
    // This 0 ends the record list; readall reports damage when another value stands here.
    return f_storeint(h, 0) < 0 ? -1 : 0;
}

int l_storenetlist(ddb_handle h, const char *name, const lay_nlnet *nets, int nnets,
                   const lay_nlpart *parts, int nparts)
{
    if (f_storestart(h, DDB_CL_NETLIST, name, 1) != 0)
        return -1;
    if (l_wrnetlist(h, nets, nnets, parts, nparts) != 0)
        return -1;              // not ended: the old element stays
    return f_end(h) != 0 ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// Room for LAY_NLMAXNAME characters and the terminating zero.
typedef char nlname[LAY_NLMAXNAME + 1];

// A pin as read: strings and attributes by their place in the scratch
// lists, resolved into lay_nlpin records when its part is complete.
struct rdpin {
    int name;
    int net;
    double width;
    int swap[LAY_NSWAP];
    int ident[2];
    // Both count whole attributes, that is name and value pairs, whereas rdbuf's nattr counts
    // strings.
    int attr0, nattrs;
};

// Scratch lists of the record being read; reused from record to record and
// freed at the end of the read.
struct rdbuf {
    ddb_handle h;
    int tagged;
    // Growing this list may move every string in it, so until the record is complete other lists
    // hold places in it, not pointers.
    nlname *str;                // every string of the record
    int nstr, capstr;
    int *attr;                  // attribute strings: name, value, name, ...
    int nattr, capattr;         // (counts strings)
    int *alt;                   // alternative names
    int nalt, capalt;
    rdpin *pin;
    int npin, cappin;
    // ap, altp and pp hold what the callback sees. They point into str and into each other, so
    // they are filled only after the last string of the record is read.
    lay_nlattr *ap;             // resolved records
    int capap;
    const char **altp;
    int capaltp;
    lay_nlpin *pp;
    int cappp;
};

// Also runs after a failed read; lists that were never grown are still null from the zeroed rdbuf.
void freebuf(rdbuf *b)
{
    m_free(b->str);
    m_free(b->attr);
    m_free(b->alt);
    m_free(b->pin);
    m_free(b->ap);
    m_free(b->altp);
    m_free(b->pp);
}

// Reads a string into the scratch list; its place, or -1.
int loadstr(rdbuf *b)
{
    if (m_growlist(&b->str, b->nstr, &b->capstr, RD_STEP) < 0)
        return nlerr(DDB_ENOMEM);
    if (f_loadstr(b->h, b->str[b->nstr], LAY_NLMAXNAME) < 0)
        return -1;
    // The count rises only after a successful read, so a failed string leaves no entry. The value
    // returned is the place before the increment.
    return b->nstr++;
}

int addint(int **list, int *n, int *cap, int v)
{
    if (m_growlist(list, *n, cap, RD_STEP) < 0)
        return nlerr(DDB_ENOMEM);
    (*list)[(*n)++] = v;
    return 0;
}

// One attribute (name, value) of the record.
int loadattr(rdbuf *b)
{
    // A failed name skips the value and makes v -1, so one test covers both reads. Success adds
    // two entries to attr.
    int n = loadstr(b);
    int v = n < 0 ? -1 : loadstr(b);
    if (v < 0 || addint(&b->attr, &b->nattr, &b->capattr, n) < 0
        || addint(&b->attr, &b->nattr, &b->capattr, v) < 0)
        return -1;
    return 0;
}

// Makes room for n resolved items in a scratch list of capacity *cap.
template <typename T>
int reserve(T **list, int *cap, int n)
{
    // A request for 0 items on an unused list leaves it null, which goes with a count of 0 in the
    // record.
    if (n <= *cap)
        return 0;
    void *p = m_realloc(*list, sizeof(T) * static_cast<size_t>(n));
    // The list pointer is replaced only on success, so freebuf can still release the old block
    // after a failure.
    if (!p)
        return nlerr(DDB_ENOMEM);
    *list = static_cast<T *>(p);
    *cap = n;
    return 0;
}

// Resolves the attributes and alternatives read into pointer records.
int resolve(rdbuf *b)
{
    // Must follow the last loadstr of the record, or the pointers could go stale. With attr
    // holding 0, 1, 2, 3, the first attribute gets strings 0 and 1, the second strings 2 and 3.
    // For a part this covers the attributes of its pins too.
    if (reserve(&b->ap, &b->capap, b->nattr / 2) < 0 || reserve(&b->altp, &b->capaltp, b->nalt) < 0)
        return -1;
    for (int i = 0; i < b->nattr / 2; i++)
        b->ap[i] = lay_nlattr{b->str[b->attr[2 * i]], b->str[b->attr[2 * i + 1]]};
    for (int i = 0; i < b->nalt; i++)
        b->altp[i] = b->str[b->alt[i]];
    return 0;
}

// The tags of a record up to the int 0: attributes under attrtag, the other
// tags through fn(tag), which reads the tag's value and answers 0, -1
// failed, or 1 for a tag the record has not (damaged).
template <typename F>
int readtags(rdbuf *b, int attrtag, F fn)
{
    for (;;) {
        int tag;
        if (f_loadint(b->h, &tag) < 0)
            return -1;
        if (tag == TAG_END)
            return 0;
        // The attribute tag is taken here, so fn is not called for it. An unknown tag counts as
        // damage rather than being skipped.
        int r = tag == attrtag ? loadattr(b) : fn(tag);
        if (r < 0)
            return -1;
        if (r > 0)
            return D_DAMAGED();
    }
}

void clearrec(rdbuf *b)
{
    // Resets counts only; the blocks and their capacities stay for the next record.
    b->nstr = b->nattr = b->nalt = b->npin = 0;
}

int readnet(rdbuf *b, const lay_nlreader *rd)
{
    clearrec(b);
    nlname name;
    // Zeroed fields are the defaults for tags the writer left out. The name lives in this
    // function's own buffer and is gone after the callback.
    lay_nlnet t{};
    t.name = name;
    int n;
    if (f_loadstr(b->h, name, LAY_NLMAXNAME) < 0 || f_loadint(b->h, &n) < 0)
        return -1;
    if (b->tagged) {
        t.number = n;
        int r = readtags(b, 4, [&](int tag) {
            switch (tag) {
            case 1:
                return f_loadint(b->h, &t.priority);
            case 2:
                return f_loaddbl(b->h, &t.mindist);
            case 3:                 // no net value of this number: passed over
                return f_loadskipsect(b->h);
            default:
                return 1;
            }
        });
        if (r < 0)
            return -1;
    } else if (n == OLD_EXTENDED) {
        // In the older form a net stored as 5 has number 5 and nothing more, while -2, 5, 3, 0.2
        // gives number 5, priority 3 and clearance 0.2.
        if (f_loadint(b->h, &t.number) < 0 || f_loadint(b->h, &t.priority) < 0
            || f_loaddbl(b->h, &t.mindist) < 0)
            return -1;
    } else {
        t.number = n;
    }
    if (resolve(b) < 0)
        return -1;
    t.attrs = b->ap;
    t.nattrs = b->nattr / 2;
    // Without a net callback the nets are still read through, as the parts can be reached only
    // behind them.
    return rd->net ? rd->net(rd->ctx, &t) : 0;
}

int readpin(rdbuf *b)
{
    if (m_growlist(&b->pin, b->npin, &b->cappin, RD_STEP) < 0)
        return nlerr(DDB_ENOMEM);
    // This pointer holds for the whole function: the reads below grow the string and attribute
    // lists, but not the pin list.
    rdpin *p = &b->pin[b->npin];
    *p = rdpin{};
    p->width = 0.0;
    for (int &s : p->swap)
        s = -1;
    p->ident[0] = p->ident[1] = -1;
    // Attributes of the part and all its pins share one list. After 2 part attributes, a pin with
    // 1 attribute gets attr0 2 and nattrs 1, and the next pin starts at 3.
    p->attr0 = b->nattr / 2;
    int n;
    p->name = loadstr(b);
    if (p->name < 0 || f_loadint(b->h, &n) < 0)
        return -1;
    p->net = n;
    if (b->tagged) {
        int r = readtags(b, 4, [&](int tag) {
            switch (tag) {
            case 1:
                return f_loaddbl(b->h, &p->width);
            case 2:
                for (int &v : p->swap)
                    if (f_loadint(b->h, &v) < 0)
                        return -1;
                return 0;
            case 3:
                return f_loadint(b->h, &p->ident[0]) < 0 ? -1 : f_loadint(b->h, &p->ident[1]);
            default:
                return 1;
            }
        });
        if (r < 0)
            return -1;
    } else if (n == OLD_EXTENDED) {
        // The -2 taken as net above is replaced by the real number, followed by the width.
        if (f_loadint(b->h, &p->net) < 0 || f_loaddbl(b->h, &p->width) < 0)
            return -1;
    }
    p->nattrs = b->nattr / 2 - p->attr0;
    // The pin counts only once it is complete.
    b->npin++;
    return 0;
}

int readpart(rdbuf *b, const lay_nlreader *rd)
{
    clearrec(b);
    nlname name, macro;
    lay_nlpart p = l_nlpart(name, macro);
    int pinn;
    if (f_loadstr(b->h, name, LAY_NLMAXNAME) < 0 || f_loadstr(b->h, macro, LAY_NLMAXNAME) < 0
        || f_loadint(b->h, &pinn) < 0)
        return -1;
    if (pinn < 0)
        return D_DAMAGED();
    // A flag instead of a test on nalt, since a first tag with a count of 0 would leave nalt at 0.
    int altsread = 0;
    int tags = !b->tagged ? 0 : readtags(b, 3, [&](int tag) {
        int n;
        switch (tag) {
        case 1:
            return f_loadint(b->h, &p.pkgval);
        case 2:
            return f_loadint(b->h, &p.partnum);
        case 4:
            if (altsread)
                return nlerr(DDB_ETYPE);
            altsread = 1;
            if (f_loadint(b->h, &n) < 0)
                return -1;
            if (n < 0)
                return D_DAMAGED();
            for (int i = 0; i < n; i++) {
                int str = loadstr(b);
                if (str < 0 || addint(&b->alt, &b->nalt, &b->capalt, str) < 0)
                    return -1;
            }
            return 0;
        default:
            return 1;
        }
    });
    if (tags < 0)
        return -1;
    // Must be taken before the pins are read, because they append their own attributes to the same
    // list.
    int partattrs = b->nattr / 2;
    // Pins are taken one by one, so that a damaged count claims no more
    // memory than the stream holds pins.
    for (int i = 0; i < pinn; i++)
        if (readpin(b) < 0)
            return -1;
    // Resolving waits until all pins are in, so that no later string can move the ones pointed to.
    if (resolve(b) < 0 || reserve(&b->pp, &b->cappp, b->npin) < 0)
        return -1;
    for (int i = 0; i < b->npin; i++) {
        const rdpin &r = b->pin[i];
        lay_nlpin &q = b->pp[i];
        q = l_nlpin(b->str[r.name], r.net);
        q.width = r.width;
        memcpy(q.swap, r.swap, sizeof q.swap);
        q.ident[0] = r.ident[0];
        q.ident[1] = r.ident[1];
        q.attrs = b->ap + r.attr0;
        q.nattrs = r.nattrs;
    }
    p.alts = b->altp;
    p.nalts = b->nalt;
    p.attrs = b->ap;
    p.nattrs = partattrs;
    p.pins = b->pp;
    p.pinn = b->npin;
    // Everything p refers to is scratch memory that the next record overwrites. The callback is
    // not null here: readall stops before the parts without one.
    return rd->part(rd->ctx, &p);
}

int readall(rdbuf *b, const lay_nlreader *rd)
{
    int v;
    if (f_loadint(b->h, &v) < 0)
        return -1;
    // In the older form there is no marker, so the int just read is already the first record code;
    // only the tagged form needs another read.
    b->tagged = v == LAY_NETTAGGED;
    if (rd->form && rd->form(rd->ctx, b->tagged) != 0)
        return -1;
    if (b->tagged && f_loadint(b->h, &v) < 0)
        return -1;
    while (v == REC_TREE)
        if (readnet(b, rd) < 0 || f_loadint(b->h, &v) < 0)
            return -1;
    // A caller that wants nets only gets them without the rest of the element being read, so
    // damage further on goes unnoticed.
    if (!rd->part)
        return 0;
    while (v == REC_PART)
        if (readpart(b, rd) < 0 || f_loadint(b->h, &v) < 0)
            return -1;
    // Any code but 0 is damage here, including a net record that follows a part.
    return v != 0 ? D_DAMAGED() : 0;
}

}   // namespace

int l_rdnetlist(ddb_handle h, const lay_nlreader *rd)
{
    rdbuf b{};
    b.h = h;
    int r = readall(&b, rd);
    freebuf(&b);
    return r;
}

// Ends the search that h is loading, keeping the status of a failure r.
static int endsearch(ddb_handle h, int r)
{
    // f_end may set d_errstat itself, so the status of the read is saved first. A failing f_end
    // turns a good result into -1 and keeps its own status; after a failed read the earlier status
    // wins.
    int st = d_errstat;
    if (f_end(h) != 0 && r >= 0)
        return -1;
    d_errstat = st;
    return r;
}

// Answers 1 when the element was read, 0 when there is none of that name, and -1 on failure,
// including a callback that refused a record.
int l_loadnetlist(ddb_handle h, const char *name, const lay_nlreader *rd)
{
    if (f_search(h, DDB_CL_NETLIST, name) != 0) {
        if (d_errstat == DDB_ENOTFOUND)
            return 0;
        return endsearch(h, -1);    // a damaged header leaves the handle loading
    }
    return endsearch(h, l_rdnetlist(h, rd) == 0 ? 1 : -1);
}

// ---------------------------------------------------------------------------
// Part pins

namespace {

int loadflt(ddb_handle h, float *v)
{
    double d;
    if (f_loaddbl(h, &d) != 0)
        return -1;
    *v = static_cast<float>(d);
    return 0;
}

// Passes over n values of one kind: 'i' ints, 'r' reals, 's' strings.
int skip(ddb_handle h, char kind, int n)
{
    for (int i = 0; i < n; i++) {
        int v;
        double d;
        nlname str;
        int r = kind == 'i' ? f_loadint(h, &v)
                : kind == 'r' ? f_loaddbl(h, &d)
                              : f_loadstr(h, str, LAY_NLMAXNAME);
        if (r != 0)
            return -1;
    }
    return 0;
}

int skipdbl(ddb_handle h, int n)
{
    return skip(h, 'r', n);
}

int skipint(ddb_handle h, int n)
{
    return skip(h, 'i', n);
}

int skipstr(ddb_handle h, int n)
{
    return skip(h, 's', n);
}

// A count of the item stream: at least min (and at most max when max >= 0).
int loadcount(ddb_handle h, int min, int max, int *n)
{
    if (f_loadint(h, n) != 0)
        return -1;
    // A negative max means no upper limit. LI_CPOWNET passes 0 and 12, so 12 is accepted and 13 is
    // damage; LI_CCLEAR passes 3 and 3 and accepts nothing else.
    return *n < min || (max >= 0 && *n > max) ? D_DAMAGED() : 0;
}

// Passes over the fields of an item that is no reference.
int skipitem(ddb_handle h, int code)
{
    int n, word;
    switch (code) {
    case LI_CNPLC:
        return skipint(h, 1) || skipdbl(h, 4) || skipint(h, 1) ? -1 : 0;
    case LI_CPOLY:
        if (loadcount(h, 1, -1, &n) != 0 || skipint(h, 1) != 0 || f_loadint(h, &word) != 0)
            return -1;
        // Only the low byte selects the kind; for 4, 7 and 9 a string stands before the points.
        word &= 0xFF;
        if ((word == 4 || word == 7 || word == 9) && skipstr(h, 1) != 0)
            return -1;
        // Only polygons, paths and hatch lines leave the switch this way, with n set to their
        // point count; the other cases return directly.
        break;
    case LI_CPATH:
    case LI_CHATCH:
        if (loadcount(h, 1, -1, &n) != 0 || skipint(h, 1) != 0 || skipdbl(h, 1) != 0
            || skipint(h, 1) != 0)
            return -1;
        break;
    case LI_CTEXT:
        return skipstr(h, 1) || skipdbl(h, 4) || skipint(h, 2) ? -1 : 0;
    case LI_CDRILL:
        return skipdbl(h, 3) || skipint(h, 1) ? -1 : 0;
    case LI_CRULES:
        return loadcount(h, 0, -1, &n) || skipstr(h, n) ? -1 : 0;
    case LI_CTOPLAY:
    case LI_CCONV:
        return skipint(h, 1);
    case LI_CPOWNET:
        return loadcount(h, 0, 12, &n) || skipstr(h, n) ? -1 : 0;
    case LI_CCLEAR:
        return loadcount(h, 3, 3, &n) || skipdbl(h, 3) ? -1 : 0;
    case LI_CFONT:
        return skipstr(h, 1);
    default:
        // The fields of an unknown item have no known length, so the stream cannot be followed
        // past it.
        return D_DAMAGED();
    }
    // The points of a polygon, path or hatch line.
    for (int i = 0; i < n; i++)
        if (skipint(h, 1) != 0 || skipdbl(h, 2) != 0)
            return -1;
    return 0;
}

// The items of the part element h is loading, after its six reals.
int readpins(ddb_handle h, int which, lay_pinfn fn, void *ctx)
{
    if (skipdbl(h, 6) != 0)
        return -1;
    for (;;) {
        int code;
        if (f_loadint(h, &code) != 0)
            return -1;
        // The flag bit is masked off so that fixed and free items compare equal to the plain
        // codes.
        code &= ~LI_CFIXED;
        if (code == LI_CEND)
            return 0;
        // In this mode the scan ends successfully at the first item outside the leading group,
        // leaving the rest unread. Unnamed references, LI_CSUREF and LI_CUREF, end it as well.
        if (which == LAY_PINSLEAD && code != LI_CSNREF && code != LI_CNREF && code != LI_CIREF
            && code != LI_CNPLC && code != LI_CRULES)
            return 0;
        if (code == LI_CSUREF || code == LI_CSNREF || code == LI_CUREF || code == LI_CNREF) {
            lay_refrec r;
            if (l_loadrefrec(h, code, 0, &r) != 0)
                return -1;
            // Unnamed references are loaded just to move past them. A nonzero answer from fn stops
            // the scan as a failure.
            if ((code == LI_CSNREF || code == LI_CNREF) && fn(ctx, r.name, r.x, r.y) != 0)
                return -1;
        } else if (code == LI_CIREF) {
            int32_t cls;
            nlname ref;
            if (skipint(h, 1) != 0 || f_loadref(h, &cls, ref) != 0)
                return -1;
        } else if (skipitem(h, code) != 0) {
            return -1;
        }
    }
}

}   // namespace

// The code decides which fields exist, and the read order must match the stream. LI_CNREF has
// name, x, y, angle, layer, mirror and the reference; LI_CSUREF has only x, y, angle and the
// reference. Fields not in the stream keep the presets: empty name, 0, 0 and net -1.
int l_loadrefrec(ddb_handle h, int code, int withnet, lay_refrec *r)
{
    r->name[0] = '\0';
    r->layer = r->mirror = 0;
    r->net = -1;
    if ((code == LI_CSNREF || code == LI_CNREF) && f_loadstr(h, r->name, LAY_NLMAXNAME) != 0)
        return -1;
    if (loadflt(h, &r->x) != 0 || loadflt(h, &r->y) != 0 || loadflt(h, &r->angle) != 0)
        return -1;
    if ((code == LI_CUREF || code == LI_CNREF)
        && (f_loadint(h, &r->layer) != 0 || f_loadint(h, &r->mirror) != 0))
        return -1;
    // Whether a net number is stored depends on the kind of element, not on the code, so the
    // caller must say; a wrong choice would shift all later reads.
    if (withnet && f_loadint(h, &r->net) != 0)
        return -1;
    return f_loadrid(h, &r->refclass, &r->ref, &r->refid) != 0 ? -1 : 0;
}

// Answers 1 when the scan finished, 0 when no such part exists, and -1 on failure or when fn
// returned nonzero.
int l_partpins(ddb_handle h, const char *name, int which, lay_pinfn fn, void *ctx)
{
    if (f_search(h, DDB_CL_PART, name) != 0) {
        if (d_errstat == DDB_ENOTFOUND)
            return 0;
        return endsearch(h, -1);    // a damaged header leaves the handle loading
    }
    return endsearch(h, readpins(h, which, fn, ctx) == 0 ? 1 : -1);
}

// ---------------------------------------------------------------------------
// Stored connectivity

int l_deledcon(ddb_handle h)
{
    char name[DDB_MAXNAME + 1];
    for (;;) {
        // Each round positions at the start of the class again and takes the first key left, so
        // the loop does not depend on a position inside a key set it is shrinking. A failure
        // midway leaves the earlier deletions in place.
        if (d_setkeyclass(h, DDB_CL_LEVELS) != 0)
            return -1;
        // Finding no further key is the normal end and gives 0, also when there was nothing to
        // delete.
        if (d_gtkey(h, nullptr) < 0 || !d_lastkey)
            return d_errstat == DDB_ENOTFOUND ? 0 : -1;
        // The key is copied because d_lastkey is shared state that the delete may change. strncpy
        // adds no terminator to a key that fills the buffer, hence the explicit zero.
        strncpy(name, d_lastkey, DDB_MAXNAME);
        name[DDB_MAXNAME] = '\0';
        if (f_delete(h, DDB_CL_LEVELS, name) != 0)
            return -1;
    }
}
