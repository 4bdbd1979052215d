// Library loading and linking; see wuclib.h.
#include "compiler/wuclib.h"

#include <string.h>

#include "base/memalloc.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucoptim.h"
#include "compiler/wucparse.h"
#include "compiler/wucsym.h"
#include "compiler/wucwrite.h"

namespace compiler {

namespace {

// One element being read: handle and names for error reports.
struct wuc_lreader {
    ddb_handle h;
    const char *fname, *ename;
    // Sticky: once set, the read helpers below neither read nor report, so a chain of reads can be
    // tested once at its end and gives one message.
    int failed;
};

// Turns the status of a database call into success or failure. A negative status is reported with
// the file and element name, and only for the first failure.
bool rok(wuc_lreader *r, int status)
{
    if (r->failed)
        return false;
    if (status < 0) {
        r->failed = 1;
        wuc_dberr(r->fname, r->ename);
        return false;
    }
    return true;
}

// Gives 0 without reading once the reader has failed. A 0 can therefore be a stored value or a
// failure, and callers test r.failed before they act on it.
int rint(wuc_lreader *r)
{
    int v = 0;
    if (!r->failed)
        rok(r, f_loadint(r->h, &v));
    return v;
}

// A count or a type code out of its range is a damaged element.
bool rrange(wuc_lreader *r, int v, int lo, int hi)
{
    if (r->failed)
        return false;
    // Both bounds are inclusive, unlike those of inrange below, whose upper bound is a count.
    if (v < lo || v > hi) {
        r->failed = 1;
        wuc_prterr(ERRLIBINCVER, 0, r->ename);
        return false;
    }
    return true;
}

// buf needs WUC_MAXSTRCONST + 1 characters, the limit passed here and one for the terminator.
bool rstr(wuc_lreader *r, char *buf)
{
    if (r->failed)
        return false;
    return rok(r, f_loadstr(r->h, buf, WUC_MAXSTRCONST));
}

// Marks the element as failed and returns false in every case; the loaders use it in a comma
// expression to return -1 in one statement.
bool interr(wuc_lreader *r, const char *where)
{
    if (!r->failed)
        wuc_fatalerr(ERRINTERN, 0, where);
    r->failed = 1;
    return false;
}

// A zeroed record with a trailing name.
template <typename T>
T *newnamed(const char *name)
{
    T *p = static_cast<T *>(wuc_namedblk(sizeof(T), name));
    if (p) {
        // Clearing comes before the name is copied, since the name starts inside or right behind
        // the cleared bytes. All fields a caller does not set are therefore 0 or null.
        memset(p, 0, sizeof(T));
        strcpy(p->name, name);
    }
    return p;
}

// Appends item to a list of record pointers; frees it on failure.
template <typename T>
bool append(T ***list, int *count, int *cap, T *item, int step = WUC_AREASTEP)
{
    // Accepting null lets a caller pass the result of an allocation straight on and test only
    // once.
    if (!item)
        return false;
    int i = wuc_alloclistelem(list, count, cap, sizeof(T *), step);
    if (i < 0) {
        // Frees the record alone and not lists hanging from it, so an item that already owns lists
        // must not be added this way; mergelib handles functions separately for that reason.
        m_free(item);
        return false;
    }
    (*list)[i] = item;
    return true;
}

// Makes room for n more pointers (the lists grow in steps otherwise).
template <typename T>
bool reserve(T ***list, int count, int *cap, int n)
{
    // With count 10 and capacity 16, n = 4 returns here, while n = 10 makes the capacity exactly
    // 20. With n = 0 an empty list stays unallocated.
    if (count + n <= *cap)
        return true;
    if (count + n >= WUC_LISTMAX) {
        wuc_fatalerr(ERRLISTOVFL, 0, "");
        return false;
    }
    void *p = wuc_realloc(*cap ? *list : nullptr, sizeof(T *) * static_cast<size_t>(count + n));
    if (!p)
        return false;
    *list = static_cast<T **>(p);
    *cap = count + n;
    return true;
}

wuc_code_area *newarea(wuc_prog *pp, const char *name, int kind)
{
    wuc_code_area *a = newnamed<wuc_code_area>(name);
    if (!a)
        return nullptr;
    a->kind = kind;
    // -1 means not yet linked; wuc_liblink puts an index into the source's areas here.
    a->libref = -1;
    if (!append(&pp->areal, &pp->arean, &pp->maxarea, a))
        return nullptr;
    return a;
}

// The largest count an element may give for a list.
constexpr int MAXITEMS = WUC_LISTMAX - WUC_CMDSTEP - 1;

} // namespace

// ---- Loading ---------------------------------------------------------------------

int loadcmdl(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp)
{
    wuc_lreader r = {h, fname, ename, 0};
    int n = lp->maxcmd;
    lp->cmdn = 0;
    for (int i = 0; i < n && !r.failed; i++) {
        int libnum = -1;
        int v = rint(&r), k = rint(&r);
        // A pair of kind 12 is a prefix: its value is an index into lp->areal, and the next pair
        // holds the real value and kind. So the pairs (2, 12) and (7, UL_OKGVAR) make one cell
        // with libnum 2 and value 7, and count as one item of n.
        if (!r.failed && k == 12) {
            libnum = v;
            v = rint(&r);
            k = rint(&r);
            if (!r.failed && (libnum < 0 || libnum >= lp->arean || (k != UL_OKGVAR && k != UL_OKUFCT)))
                return interr(&r, "loadcmdl"), -1;
        }
        if (!r.failed && (k < 0 || k > UL_OKADDR))
            return interr(&r, "loadcmdl"), -1;
        // After a failed read v and k may be plain zeros, so the cell is dropped instead of
        // stored.
        if (r.failed)
            break;
        wuc_cmd &c = lp->cmdl[lp->cmdn++];
        memset(&c, 0, sizeof c);
        c.libnum = libnum;
        c.area = -1;
        c.line = -1;
        // consistent and mergelib read value0 and kind0, so both copies have to be set here.
        c.value = c.value0 = v;
        c.kind = c.kind0 = static_cast<unsigned char>(k);
    }
    return r.failed ? -1 : 0;
}

int loadcdbll(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp)
{
    wuc_lreader r = {h, fname, ename, 0};
    int n = lp->maxcdbl;
    lp->cdbln = 0;
    for (int i = 0; i < n && !r.failed; i++) {
        double x = 0;
        if (!rok(&r, f_loaddbl(h, &x)))
            break;
        // The numbers of other kinds of library are read and dropped, because the items behind
        // them can only be reached by reading on.
        if (lp->kind != 1)
            continue;
        auto *d = static_cast<wuc_cdbl *>(wuc_malloc(sizeof(wuc_cdbl)));
        if (!d || !append(&lp->cdbll, &lp->cdbln, &lp->maxcdbl, d))
            return -1;
        // The area is a placeholder; mergelib gives the source's copy its real area number.
        d->area = 0;
        d->value = x;
    }
    return r.failed ? -1 : 0;
}

int loadcstrl(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp)
{
    wuc_lreader r = {h, fname, ename, 0};
    char buf[WUC_MAXSTRCONST + 1];
    int n = lp->maxcstr;
    lp->cstrn = 0;
    for (int i = 0; i < n && !r.failed; i++) {
        if (!rstr(&r, buf))
            break;
        // As with the numbers, the text is read in any case and kept only for kind 1.
        if (lp->kind != 1)
            continue;
        auto *s = static_cast<wuc_cstr *>(wuc_namedblk(sizeof(wuc_cstr), buf));
        if (!s)
            return -1;
        s->area = 0;
        // The block was sized for this text by wuc_namedblk, so the copy fits.
        strcpy(s->text, buf);
        if (!append(&lp->cstrl, &lp->cstrn, &lp->maxcstr, s))
            return -1;
    }
    return r.failed ? -1 : 0;
}

int loadufctl(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp)
{
    wuc_lreader r = {h, fname, ename, 0};
    char buf[WUC_MAXSTRCONST + 1];
    int n = lp->maxufct;
    lp->ufctn = 0;
    for (int i = 0; i < n && !r.failed; i++) {
        // Separate declarators are initialised from left to right, which keeps the stored order of
        // the five numbers. As arguments of one call their order would be open.
        int type = rint(&r), parn = rint(&r), varn = rint(&r), start = rint(&r), end = rint(&r);
        if (!rrange(&r, type, 0, WUC_TSTRUCT) || !rrange(&r, parn, 0, MAXITEMS) ||
            !rrange(&r, varn, 0, MAXITEMS) || !rstr(&r, buf))
            break;
        // Once appended, the function belongs to lp. A failure further down leaves it there partly
        // filled and must not free it.
        wuc_ufct *f = newnamed<wuc_ufct>(buf);
        if (!f || !append(&lp->ufctl, &lp->ufctn, &lp->maxufct, f))
            return -1;
        f->type = static_cast<unsigned char>(type);
        f->start = start;
        f->end = end;
        // Only a stored 1 counts as set; other values become 0. The modified flag of a parameter
        // is read in the same way.
        f->storeclass = rint(&r) == 1;
        f->idxnum = rint(&r);
        f->dim = rint(&r);
        f->defined = 1;
        // Parameters come first and the local variables after them, each starting with its name;
        // parn and varn say how many follow.
        for (int k = 0; k < parn && !r.failed; k++) {
            if (!rstr(&r, buf))
                break;
            wuc_ufct_par *p = newnamed<wuc_ufct_par>(buf);
            if (!p || !append(&f->parl, &f->parn, &f->maxpar, p, WUC_TYPESTEP))
                return -1;
            int pt = rint(&r);
            if (!rrange(&r, pt, 0, WUC_TFCT))
                break;
            p->type = static_cast<unsigned char>(pt);
            p->idxnum = rint(&r);
            p->dim = rint(&r);
            p->modified = rint(&r) == 1;
            p->declared = 1;
        }
        for (int k = 0; k < varn && !r.failed; k++) {
            if (!rstr(&r, buf))
                break;
            wuc_var *v = newnamed<wuc_var>(buf);
            if (!v || !append(&f->varl, &f->varn, &f->maxvar, v))
                return -1;
            // The value is cleared before its fields are read, as clearing later would undo them.
            wuc_clearvalue(&v->val, WUC_KLVAR);
            int vt = rint(&r);
            if (!rrange(&r, vt, 0, WUC_TFCT))
                break;
            v->val.type = static_cast<unsigned char>(vt);
            // ival holds the structure or index type number that typenumok checks, as idxnum does
            // for functions, parameters and members.
            v->val.ival = rint(&r);
            v->val.number = rint(&r);
            v->val.dim = rint(&r);
            v->storeclass = 1;
            v->assigned = 1;
        }
    }
    return r.failed ? -1 : 0;
}

int loadgvarl(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp)
{
    wuc_lreader r = {h, fname, ename, 0};
    char buf[WUC_MAXSTRCONST + 1];
    int n = lp->maxgvar;
    lp->gvarn = 0;
    for (int i = 0; i < n && !r.failed; i++) {
        if (!rstr(&r, buf))
            break;
        wuc_var *v = newnamed<wuc_var>(buf);
        if (!v || !append(&lp->gvarl, &lp->gvarn, &lp->maxgvar, v))
            return -1;
        // Same layout as a local variable, with the storage class in front of the type.
        wuc_clearvalue(&v->val, WUC_KGVAR);
        v->storeclass = rint(&r) == 1;
        int t = rint(&r);
        if (!rrange(&r, t, 0, WUC_TFCT))
            break;
        v->val.type = static_cast<unsigned char>(t);
        v->val.ival = rint(&r);
        // Must equal the position in the list; consistent rejects the library otherwise.
        v->val.number = rint(&r);
        v->val.dim = rint(&r);
        v->assigned = 1;
    }
    return r.failed ? -1 : 0;
}

int loadstructl(ddb_handle h, const char *fname, const char *ename, wuc_prog *lp)
{
    wuc_lreader r = {h, fname, ename, 0};
    char buf[WUC_MAXSTRCONST + 1];
    int n = lp->maxstruct;
    lp->structn = 0;
    for (int i = 0; i < n && !r.failed; i++) {
        if (!rstr(&r, buf))
            break;
        wuc_struct *s = newnamed<wuc_struct>(buf);
        if (!s || !append(&lp->structl, &lp->structn, &lp->maxstruct, s, WUC_TYPESTEP))
            return -1;
        // Like the number of a global variable, this has to match the position, since types refer
        // to structures by number.
        s->number = rint(&r);
        int m = rint(&r);
        if (!rrange(&r, m, 0, MAXITEMS))
            break;
        for (int k = 0; k < m && !r.failed; k++) {
            if (!rstr(&r, buf))
                break;
            wuc_member *mb = newnamed<wuc_member>(buf);
            if (!mb || !append(&s->memberl, &s->membern, &s->maxmember, mb, WUC_TYPESTEP))
                return -1;
            mb->type = rint(&r);
            mb->idxnum = rint(&r);
            mb->dim = rint(&r);
        }
    }
    return r.failed ? -1 : 0;
}

// Only a stored 0 is accepted; another value is reported as an internal error.
int loadbnf(ddb_handle h, const char *fname, const char *ename, wuc_prog *)
{
    wuc_lreader r = {h, fname, ename, 0};
    int flag = rint(&r);
    if (r.failed)
        return -1;
    if (flag != 0)
        return interr(&r, "loadbnf"), -1;
    return 0;
}

namespace {

// The upper bound is excluded, so with n = 0 no value is in range.
bool inrange(int v, int n)
{
    return v >= 0 && v < n;
}

// Checks the number that goes with a type. -1 is accepted as "no particular one" for structures
// and index types; for other types the number is not looked at.
bool typenumok(int type, int num, const wuc_prog *lp)
{
    if (type == WUC_TSTRUCT)
        return num == -1 || inrange(num, lp->structn);
    if (type == WUC_TIDX)
        return num == -1 || inrange(num, UL_IDXMAX);
    return true;
}

// The numbers of a library element lie within its own lists (pool numbers
// within the stored counts ndbl and nstr); a damaged element would
// otherwise send the linker and the optimiser outside them. Cells with a
// prefix are checked when the library they name is linked.
bool consistent(const wuc_prog *lp, int ndbl, int nstr)
{
    for (int i = 0; i < lp->cmdn; i++) {
        const wuc_cmd &c = lp->cmdl[i];
        int v = c.value0;
        bool ok = true;
        switch (c.kind0) {
        case UL_OKNONE:
            ok = inrange(v, UL_OPCOUNT);
            break;
        case UL_OKDBL:
            ok = inrange(v, ndbl);
            break;
        case UL_OKSTR:
            ok = inrange(v, nstr);
            break;
        case UL_OKGVAR:
            // With a prefix the number belongs to another library's list, which may not be loaded
            // yet; mergelib checks it.
            ok = c.libnum >= 0 || inrange(v, lp->gvarn);
            break;
        case UL_OKUFCT:
            ok = c.libnum >= 0 || inrange(v, lp->ufctn);
            break;
        case UL_OKADDR:
            ok = inrange(v, lp->cmdn);
            break;
        default:
            break;
        }
        if (!ok)
            return false;
    }
    for (int i = 0; i < lp->ufctn; i++) {
        const wuc_ufct *f = lp->ufctl[i];
        // start and end are both cell positions inside the library. They may be equal, but a
        // library without cells can have no function.
        if (!inrange(f->start, lp->cmdn) || !inrange(f->end, lp->cmdn) || f->start > f->end ||
            !typenumok(f->type, f->idxnum, lp))
            return false;
        for (int k = 0; k < f->parn; k++)
            if (!typenumok(f->parl[k]->type, f->parl[k]->idxnum, lp))
                return false;
        for (int k = 0; k < f->varn; k++)
            if (!typenumok(f->varl[k]->val.type, f->varl[k]->val.ival, lp))
                return false;
    }
    for (int i = 0; i < lp->gvarn; i++) {
        const wuc_var *v = lp->gvarl[i];
        // Since number is the position, mergelib can add the count of variables already present
        // and get the position in the merged list.
        if (v->val.number != i || !typenumok(v->val.type, v->val.ival, lp))
            return false;
    }
    for (int i = 0; i < lp->structn; i++) {
        const wuc_struct *st = lp->structl[i];
        if (st->number != i)
            return false;
        for (int k = 0; k < st->membern; k++)
            if (!typenumok(st->memberl[k]->type, st->memberl[k]->idxnum, lp))
                return false;
    }
    return true;
}

} // namespace

// Fills lp, whose name and kind the caller has set, and enters the libraries it references in
// *list. On failure it returns -1 with lp->loaded still 0, and whatever was read so far stays in
// lp.
int wuc_libload(const char *fname, wuc_prog *lp, wuc_prog ***list, int *count, int *capacity)
{
    wuc_errflag = 0;
    // A second load would append to lists that are already filled.
    if (lp->loaded) {
        wuc_fatalerr(ERRINTERN, 0, "wuc_libload");
        return -1;
    }
    ddb_handle h = f_open(fname, 0);
    if (h < 0) {
        wuc_dberr(fname, "");
        return -1;
    }
    wuc_lreader r = {h, fname, lp->name, 0};
    if (f_search(h, WUC_CLLIB, lp->name) < 0) {
        // Status 128 is reported as a missing library, anything else as a database error.
        if (d_errstat == 128)
            wuc_prterr(ERRLIBNFOUND, 0, lp->name);
        else
            wuc_dberr(fname, lp->name);
        f_close(h);
        return -1;
    }
    int version = rint(&r);
    // The version is checked before anything that depends on the layout is read.
    if (!r.failed && version != WUC_VERSION) {
        wuc_prterr(ERRLIBINCVER, 0, lp->name);
        r.failed = 1;
    }
    lp->version = version;
    lp->cleared1 = rint(&r);
    lp->cleared2 = rint(&r);
    // The version and the two cleared values are read before the checksum starts; what follows is
    // read inside it, up to f_chksumend.
    if (!r.failed)
        rok(&r, f_chksumstart(h));
    lp->callermask = rint(&r);
    // In stored order: cells, double constants, string constants, global variables, functions,
    // structures.
    int n[6];
    for (int k = 0; k < 6; k++)
        n[k] = rint(&r);
    int nref = rint(&r);
    // The counts are limited before they are used as allocation sizes and loop ends.
    for (int k = 0; k < 6; k++)
        rrange(&r, n[k], 0, MAXITEMS);
    rrange(&r, nref, 0, MAXITEMS);
    char name[WUC_MAXSTRCONST + 1];
    for (int k = 0; k < nref && !r.failed; k++) {
        // The class and name from the reference itself are read only to get past them; the name
        // stored behind it is the one used.
        int32_t cl = 0;
        char rname[DDB_MAXNAME + 1];
        int32_t sum = 0;
        if (!rok(&r, f_loadref(h, &cl, rname)) || !rok(&r, f_loadstr(h, name, DDB_MAXNAME)) ||
            !rok(&r, f_loadlong(h, &sum)))
            break;
        // The reference needs a kind 0 entry in the list, as wuc_liblink looks each name up there
        // and treats a missing one as an internal error.
        if (wuc_gcprog(list, count, capacity, 0, name) < 0) {
            r.failed = 1;
            break;
        }
        // The areas of a library are its references in stored order, so the prefix of a cell can
        // name one by index.
        wuc_code_area *a = newarea(lp, name, 0);
        if (!a) {
            r.failed = 1;
            break;
        }
        // The checksum the referenced library is expected to have; wuc_liblink compares it with
        // the one actually loaded.
        a->chksum = sum;
    }
    // The counts become the capacities; each loader fills its list up to
    // them.
    // The counts become the capacities of the lists; each loader reads as
    // many items as its list's capacity and counts what it completed.
    if (!r.failed) {
        // One cell more than needed, so the size is not zero for a library without code.
        lp->cmdl = static_cast<wuc_cmd *>(wuc_malloc(sizeof(wuc_cmd) * static_cast<size_t>(n[0] + 1)));
        if (!lp->cmdl)
            r.failed = 1;
        else
            lp->maxcmd = n[0];
    }
    // The lists must come in empty with capacity 0. If maxgvar were already 8 and n[3] were 5,
    // reserve would change nothing and loadgvarl would read 8 items.
    if (!r.failed && (!reserve(&lp->ufctl, 0, &lp->maxufct, n[4]) ||
                      !reserve(&lp->gvarl, 0, &lp->maxgvar, n[3]) ||
                      !reserve(&lp->structl, 0, &lp->maxstruct, n[5]) ||
                      !reserve(&lp->cdbll, 0, &lp->maxcdbl, n[1]) ||
                      !reserve(&lp->cstrl, 0, &lp->maxcstr, n[2])))
        r.failed = 1;
    if (!r.failed) {
        // The calls follow the stored order and cannot be rearranged. The loaders report their own
        // errors, so only the flag is set here; the branch with the empty statement needs nothing,
        // as rok has set it.
        if (loadcmdl(h, fname, lp->name, lp) < 0 || loadcdbll(h, fname, lp->name, lp) < 0)
            r.failed = 1;
        else if (!rok(&r, f_loadskipsect(h)))
            ;
        else if (loadcstrl(h, fname, lp->name, lp) < 0 || loadufctl(h, fname, lp->name, lp) < 0 ||
                 loadgvarl(h, fname, lp->name, lp) < 0 || loadstructl(h, fname, lp->name, lp) < 0 ||
                 loadbnf(h, fname, lp->name, lp) < 0)
            r.failed = 1;
    }
    if (!r.failed && !consistent(lp, n[1], n[2])) {
        wuc_prterr(ERRLIBINCVER, 0, lp->name);
        r.failed = 1;
    }
    if (r.failed) {
        f_end(h);
        f_close(h);
        return -1;
    }
    lp->liboptim = rint(&r);
    // A single library of kind 1 without optimisation is enough to clear allslloptim; one of kind
    // 0 only gives the warning.
    if (!r.failed && lp->liboptim == 0) {
        wuc_prtwrn(-1, WRNLIBNOOPTIM, 1, 0, lp->name);
        if (lp->kind == 1)
            allslloptim = 0;
    }
    int32_t sum = 0, stored = 0;
    if (!r.failed && rok(&r, f_chksumend(h, &sum)))
        rok(&r, f_loadlong(h, &stored));
    // References to this library are compared with this value when linking.
    lp->chksum = stored;
    if (r.failed) {
        f_end(h);
        f_close(h);
        return -1;
    }
    if (f_end(h) < 0 || f_close(h) < 0) {
        wuc_dberr(fname, lp->name);
        f_close(h);
        return -1;
    }
    // Set only after the element has been read and closed without error; wuc_liblink refuses
    // libraries without it.
    lp->loaded = 1;
    // wuc_liblink adds up these counts to reserve room, and mergelib takes no constants from a
    // library of kind 0.
    if (lp->kind == 0)
        lp->cdbln = lp->cstrn = 0;
    return 0;
}

// ---- Linking ---------------------------------------------------------------------

int wuc_isdllarea(const wuc_prog *pp, int area)
{
    return area >= 0 && area < pp->libareabase && area < pp->arean && pp->areal[area]->kind == 0;
}

// Finds where the items of dynamically linked libraries end in each list. This works because
// wuc_liblink merges those libraries first, so their items form an unbroken front part. If cells 0
// to 99 come from such areas and cell 100 does not, b->cmd is 100.
void wuc_ownbases(const wuc_prog *pp, wuc_ownbase *b)
{
    b->cmd = b->gvar = b->ufct = b->stru = 0;
    while (b->cmd < pp->cmdn && wuc_isdllarea(pp, pp->cmdl[b->cmd].area))
        b->cmd++;
    while (b->gvar < pp->gvarn && wuc_isdllarea(pp, pp->gvarl[b->gvar]->area))
        b->gvar++;
    while (b->ufct < pp->ufctn && wuc_isdllarea(pp, pp->ufctl[b->ufct]->area))
        b->ufct++;
    while (b->stru < pp->structn && wuc_isdllarea(pp, pp->structl[b->stru]->area))
        b->stru++;
}

namespace {

// The kind 0 code area of that name in the source's record, or -1.
int dllareaof(const wuc_prog *pp, const char *name)
{
    for (int a = 0; a < pp->arean; a++)
        if (pp->areal[a]->kind == 0 && strcmp(pp->areal[a]->name, name) == 0)
            return a;
    return -1;
}

// Moves a structure number to its place in the merged list: with s = 4, structure 2 becomes 6. -1
// stays -1, and index type numbers are the same in every library and are not shifted.
int shiftstruct(int type, int idxnum, int s)
{
    return type == WUC_TSTRUCT && idxnum >= 0 ? idxnum + s : idxnum;
}

bool namedfct(const wuc_prog *pp, const char *name)
{
    for (int i = 0; i < pp->ufctn; i++)
        if (strcmp(pp->ufctl[i]->name, name) == 0)
            return true;
    return false;
}

bool namedvar(const wuc_prog *pp, const char *name)
{
    for (int i = 0; i < pp->gvarn; i++)
        if (strcmp(pp->gvarl[i]->name, name) == 0)
            return true;
    return false;
}

// The source's copy of a library function with its numbers shifted.
wuc_ufct *copyufct(const wuc_ufct *from, int area, int c, int s)
{
    wuc_ufct *f = newnamed<wuc_ufct>(from->name);
    if (!f)
        return nullptr;
    f->area = area;
    f->storeclass = from->storeclass;
    // A function at cells 5 to 9 of its library, merged when the source has 100 cells, runs from
    // 105 to 109.
    f->start = c + from->start;
    f->end = c + from->end;
    f->type = from->type;
    f->idxnum = shiftstruct(from->type, from->idxnum, s);
    f->dim = from->dim;
    f->defined = 1;
    for (int k = 0; k < from->parn; k++) {
        const wuc_ufct_par *q = from->parl[k];
        wuc_ufct_par *p = newnamed<wuc_ufct_par>(q->name);
        if (!p || !append(&f->parl, &f->parn, &f->maxpar, p, WUC_TYPESTEP)) {
            wuc_freeufct(f);
            return nullptr;
        }
        p->type = q->type;
        p->idxnum = shiftstruct(q->type, q->idxnum, s);
        p->dim = q->dim;
        p->modified = q->modified;
        p->declared = 1;
    }
    for (int k = 0; k < from->varn; k++) {
        const wuc_var *q = from->varl[k];
        wuc_var *v = newnamed<wuc_var>(q->name);
        if (!v || !append(&f->varl, &f->varn, &f->maxvar, v)) {
            wuc_freeufct(f);
            return nullptr;
        }
        v->val = q->val;
        // Copying the value also copies the pointer; it is cleared so that the two records do not
        // share one string.
        v->val.sval = nullptr;
        // The number of a local variable stays as copied; only global variables are renumbered.
        v->val.ival = shiftstruct(q->val.type, q->val.ival, s);
        v->storeclass = 1;
        v->area = area;
        v->assigned = 1;
    }
    return f;
}

// Appends the items of library lib as area a of the source.
bool mergelib(wuc_prog *pp, const wuc_prog *lib, int a, wuc_prog *const *list, int count)
{
    wuc_code_area *ar = pp->areal[a];
    // The counts must be taken before anything is appended, because they are the offsets for all
    // numbers of this library. They are also kept in the area, where libraries merged later find
    // them for cells with a prefix.
    int s = pp->structn, d = pp->cdbln, t = pp->cstrn, g = pp->gvarn, f = pp->ufctn, c = pp->cmdn;
    ar->libstructbase = s;
    ar->libcdblbase = d;
    ar->libcstrbase = t;
    ar->libgvarbase = g;
    ar->libufctbase = f;
    ar->libcmdbase = c;
    if (lib->kind == 1) {
        for (int i = 0; i < lib->cdbln; i++) {
            auto *x = static_cast<wuc_cdbl *>(wuc_malloc(sizeof(wuc_cdbl)));
            if (!x || !append(&pp->cdbll, &pp->cdbln, &pp->maxcdbl, x))
                return false;
            x->area = a;
            x->value = lib->cdbll[i]->value;
        }
        for (int i = 0; i < lib->cstrn; i++) {
            auto *x = static_cast<wuc_cstr *>(wuc_namedblk(sizeof(wuc_cstr), lib->cstrl[i]->text));
            if (!x)
                return false;
            x->area = a;
            strcpy(x->text, lib->cstrl[i]->text);
            if (!append(&pp->cstrl, &pp->cstrn, &pp->maxcstr, x))
                return false;
        }
    }
    for (int i = 0; i < lib->ufctn; i++) {
        const wuc_ufct *from = lib->ufctl[i];
        // A clash is reported but merging goes on, so that one call reports them all; the error
        // flag then makes wuc_liblink return -1.
        if (namedfct(pp, from->name))
            wuc_prterr(ERRREDEFFCT, 0, from->name);
        wuc_ufct *x = copyufct(from, a, c, s);
        if (!x)
            return false;
        // append would free only the record on failure and lose its parameter and variable lists,
        // so the slot is taken here and the function freed with wuc_freeufct.
        int k = wuc_alloclistelem(&pp->ufctl, &pp->ufctn, &pp->maxufct, sizeof(wuc_ufct *),
                                  WUC_AREASTEP);
        if (k < 0) {
            wuc_freeufct(x);
            return false;
        }
        pp->ufctl[k] = x;
    }
    for (int i = 0; i < lib->gvarn; i++) {
        const wuc_var *from = lib->gvarl[i];
        // The search covers the variables just added too, so a name that occurs twice within the
        // library is also reported.
        if (namedvar(pp, from->name))
            wuc_prterr(ERRREDEFVAR, 0, from->name);
        wuc_var *v = newnamed<wuc_var>(from->name);
        if (!append(&pp->gvarl, &pp->gvarn, &pp->maxgvar, v))
            return false;
        v->val = from->val;
        v->val.sval = nullptr;
        // With 10 variables already present, number 3 becomes 13, which is again its position.
        v->val.number = g + from->val.number;
        v->val.ival = shiftstruct(from->val.type, from->val.ival, s);
        v->storeclass = from->storeclass;
        v->area = a;
        v->assigned = 1;
    }
    for (int i = 0; i < lib->structn; i++) {
        const wuc_struct *from = lib->structl[i];
        wuc_struct *x = newnamed<wuc_struct>(from->name);
        // The structure is appended before its members, so on a failure it already belongs to pp.
        if (!append(&pp->structl, &pp->structn, &pp->maxstruct, x, WUC_TYPESTEP))
            return false;
        x->area = a;
        x->number = s + from->number;
        for (int k = 0; k < from->membern; k++) {
            const wuc_member *q = from->memberl[k];
            wuc_member *m = newnamed<wuc_member>(q->name);
            if (!append(&x->memberl, &x->membern, &x->maxmember, m, WUC_TYPESTEP))
                return false;
            m->type = q->type;
            m->idxnum = shiftstruct(q->type, q->idxnum, s);
            m->dim = q->dim;
        }
    }
    for (int i = 0; i < lib->cmdn; i++) {
        // This reference stays valid while pp->cmdl grows below, as it points into the library's
        // own array.
        const wuc_cmd &from = lib->cmdl[i];
        int v = from.value0;
        const wuc_code_area *base = ar;
        if (from.libnum >= 0) {
            // Translates the library's reference index into an area of the source. wuc_liblink has
            // set libref while placing, and the area has already been merged, so its bases are
            // known.
            int ra = from.libnum < lib->arean ? lib->areal[from.libnum]->libref : -1;
            if (ra < 0 || ra >= pp->arean) {
                wuc_fatalerr(ERRINTERN, 0, "wuc_liblink");
                return false;
            }
            base = pp->areal[ra];
            // The named library's own count of that kind bounds the value.
            int pos = wuc_findprog(0, base->name, list, count, nullptr);
            // loadcmdl lets a prefix stand only before a variable or function, so these two counts
            // are enough. A library that is not found counts as empty, which rejects every value.
            int n = pos < 0 ? 0 : from.kind0 == UL_OKGVAR ? list[pos]->gvarn : list[pos]->ufctn;
            if (!inrange(v, n)) {
                wuc_prterr(ERRLIBINCVER, 0, lib->name);
                return false;
            }
        }
        // Numbers become positions in the merged lists. A prefixed variable 3 of a library whose
        // libgvarbase is 40 becomes 43; without a prefix the library's own base is used.
        switch (from.kind0) {
        case UL_OKDBL:
            v += base->libcdblbase;
            break;
        case UL_OKSTR:
            v += base->libcstrbase;
            break;
        case UL_OKGVAR:
            v += base->libgvarbase;
            break;
        case UL_OKUFCT:
            v += base->libufctbase;
            break;
        case UL_OKADDR:
            // Jump targets lie within the same library, so they move by its own cell base and not
            // by that of another area.
            v += c;
            break;
        default:
            break;
        }
        int k = wuc_alloclistelem(&pp->cmdl, &pp->cmdn, &pp->maxcmd, sizeof(wuc_cmd), WUC_CMDSTEP);
        if (k < 0)
            return false;
        wuc_cmd &x = pp->cmdl[k];
        memset(&x, 0, sizeof x);
        // The prefix has been resolved into the value, so the merged cell needs none.
        x.libnum = -1;
        x.area = a;
        x.line = -1;
        x.value = x.value0 = v;
        x.kind = x.kind0 = from.kind0;
    }
    return true;
}

} // namespace

// Merges all loaded libraries of the list into pp in three steps: check the references, place an
// area for each library, then copy the items. After a return of -1 pp may already hold new areas
// and items.
int wuc_liblink(wuc_prog *pp, wuc_prog **list, int count)
{
    wuc_errflag = 0;
    int ndll = 0, nsll = 0;
    for (int i = 0; i < count; i++) {
        wuc_prog *lib = list[i];
        // The source itself may be in the list; it and records of other kinds are passed over.
        if (lib == pp || (lib->kind != 0 && lib->kind != 1))
            continue;
        if (!lib->loaded) {
            wuc_fatalerr(ERRINTERN, 0, "wuc_liblink");
            return -1;
        }
        (lib->kind == 0 ? ndll : nsll)++;
        // Marks of an earlier link are cleared, as placing depends on both linked and libref.
        lib->linked = 0;
        for (int k = 0; k < lib->arean; k++) {
            wuc_code_area *ref = lib->areal[k];
            ref->libref = -1;
            int pos = wuc_findprog(0, ref->name, list, count, nullptr);
            if (pos < 0) {
                wuc_fatalerr(ERRINTERN, 0, "wuc_liblink");
                return -1;
            }
            // The library was compiled against a different state of the one it references, so its
            // numbers may not fit. The loop goes on to report every such pair.
            if (list[pos]->chksum != ref->chksum)
                wuc_prterr(ERRLIBINCVER, 0, lib->name);
        }
    }
    if (wuc_errflag)
        return -1;
    // Without libraries the bases in pp stay untouched.
    if (ndll + nsll == 0)
        return 0;

    // Placing: a library follows every library it references; the
    // dynamically linked ones come first.
    int first = pp->arean, placed = 0, dllplaced = 0;
    while (placed < ndll + nsll) {
        // Chosen once per pass, so no library of kind 1 is placed in the pass that places the last
        // one of kind 0.
        int want = dllplaced < ndll ? 0 : 1, progress = 0;
        for (int i = 0; i < count; i++) {
            wuc_prog *lib = list[i];
            if (lib == pp || lib->kind != want || lib->linked)
                continue;
            bool ready = true;
            // Only areas added by this call, from first on, count as placed. If A references B and
            // stands before it in the list, the first pass skips A and places B, and the second
            // places A.
            for (int k = 0; k < lib->arean && ready; k++)
                ready = dllareaof(pp, lib->areal[k]->name) >= first;
            if (!ready)
                continue;
            for (int k = 0; k < lib->arean; k++)
                lib->areal[k]->libref = dllareaof(pp, lib->areal[k]->name);
            wuc_code_area *a = newarea(pp, lib->name, lib->kind);
            if (!a)
                return -1;
            a->chksum = lib->chksum;
            lib->linked = 1;
            placed++;
            dllplaced += want == 0;
            progress++;
        }
        // A pass that places nothing means the rest wait for each other in a circle; without this
        // test the loop would not end.
        if (!progress) {
            wuc_fatalerr(ERRINTERN, 0, "wuc_liblink");
            return -1;
        }
    }

    // Merging, area by area.
    int cells = 0, fcts = 0, vars = 0, structs = 0, dbls = 0, strs = 0;
    for (int a = first; a < pp->arean; a++) {
        wuc_code_area *ar = pp->areal[a];
        int pos = wuc_findprog(ar->kind, ar->name, list, count, nullptr);
        if (pos < 0) {
            wuc_fatalerr(ERRINTERN, 0, "wuc_liblink");
            return -1;
        }
        const wuc_prog *lib = list[pos];
        cells += lib->cmdn;
        fcts += lib->ufctn;
        vars += lib->gvarn;
        structs += lib->structn;
        dbls += lib->cdbln;
        strs += lib->cstrn;
    }
    // Room for everything is made at once, so the lists need not grow step by step while merging.
    if (!reserve(&pp->ufctl, pp->ufctn, &pp->maxufct, fcts) ||
        !reserve(&pp->gvarl, pp->gvarn, &pp->maxgvar, vars) ||
        !reserve(&pp->structl, pp->structn, &pp->maxstruct, structs) ||
        !reserve(&pp->cdbll, pp->cdbln, &pp->maxcdbl, dbls) ||
        !reserve(&pp->cstrl, pp->cstrn, &pp->maxcstr, strs))
        return -1;
    // reserve handles lists of pointers only; the cells are stored by value and need their own
    // call with the size of a cell.
    if (pp->cmdn + cells > pp->maxcmd) {
        void *p = wuc_realloc(pp->maxcmd ? pp->cmdl : nullptr,
                              sizeof(wuc_cmd) * static_cast<size_t>(pp->cmdn + cells));
        if (!p)
            return -1;
        pp->cmdl = static_cast<wuc_cmd *>(p);
        pp->maxcmd = pp->cmdn + cells;
    }
    // Area order matters: a referenced library has a lower number, so its bases are set before a
    // cell needs them.
    for (int a = first; a < pp->arean; a++) {
        wuc_code_area *ar = pp->areal[a];
        ar->libref = a;
        int pos = wuc_findprog(ar->kind, ar->name, list, count, nullptr);
        if (!mergelib(pp, list[pos], a, list, count))
            return -1;
        // Moved on after each area, so that after a failure they cover only the libraries merged
        // completely.
        pp->libcmdbase = pp->cmdn;
        pp->libareabase = a + 1;
    }
    pp->libgvarbase = pp->gvarn;
    pp->libufctbase = pp->ufctn;
    pp->libstructbase = pp->structn;
    pp->libcdblbase = pp->cdbln;
    pp->libcstrbase = pp->cstrn;
    // Name clashes found while merging end up here: the lists are complete, but the link counts as
    // failed.
    return wuc_errflag ? -1 : 0;
}

} // namespace compiler
