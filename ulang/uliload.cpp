// Program loader: program and library elements into one relocated image,
// the sorted list of images, unloading, and the interpreter's memory
// helpers. The stream read here is described in compiler/wucwrite.h.
#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "compiler/ulopcode.h"
#include "ulang/ulfct.h"
#include "ulang/ulint.h"
#include "ulang/ulvalint.h"

// Turns stored elements into one image whose code, constants, functions and globals share common
// index ranges, libraries first and the program last. A load first reads the libraries' counts to
// fix where each element's part begins, then allocates the tables, then reads the bodies and
// shifts their indexes by those bases. The finished code is checked and decoded before the image
// is marked loaded. Failures collect in a loader record, where the first one wins and ends up in
// uli_errstat. Images stay in a list sorted by name until unloaded; uli_progcall does load, run
// and unload in one go.
int uli_callertype;
// The loader's own codes: -1 out of memory, list full or decoding failed, 1 file error, 2 already
// loaded, 3 program not found, 4 inconsistent contents, 5 caller type not admitted.
int uli_errstat;
int uli_curpc;
// Sorted by strcmp on the image name, as uli_findprog's binary search requires; the list owns its
// images.
ul_program_image **progl;
int progn, maxprogn;

// Limits of what a stored element may claim: the tables are allocated from
// the counts before the items are read, so a damaged count must not ask for
// more than any real program holds.
#define MAXCOUNT (1 << 22)       // code cells, constants, functions of one element
#define MAXLIBS 1024             // library references of one element
#define MAXGRAM (1 << 16)        // grammar table rows

// ---- Memory -------------------------------------------------------------------------

void *uli_malloc(size_t size)
{
    // A request for 0 bytes becomes 1, so that a null result means failure alone.
    void *p = m_malloc(size ? size : 1);
    if (!p)
        uli_errstat = -1;
    return p;
}

void *uli_realloc(void *p, size_t size)
{
    void *q = m_realloc(p, size ? size : 1);
    if (!q)
        uli_errstat = -1;
    return q;
}

// The head already includes the first element, so n elements need n - 1 more: n = 5, head 16 and
// elsize 8 give 48 bytes. An n below 1 counts as 1.
void *uli_dimdatablk(int n, size_t head, size_t elsize)
{
    if (n < 1)
        n = 1;
    return uli_malloc(head + (static_cast<size_t>(n) - 1) * elsize);
}

int uli_alloclistelem(void **list, int *count, int *cap, size_t elsize, int step)
{
    if (*count >= *cap || !*list) {
        // A null list starts afresh at step entries whatever *cap says; otherwise capacity grows
        // linearly, for example from 10 to 20 with step 10.
        int ncap = *list ? *cap + step : step;
        void *nl = uli_realloc(*list, static_cast<size_t>(ncap) * elsize);
        if (!nl) {
            *count = 0;
            // *list and *cap are left as they were while *count is now 0; callers that must keep
            // their entries pass a copy of the count.
            return -1;
        }
        *list = nl;
        *cap = ncap;
    }
    // The old count is the index of the new element, whose contents the caller has to fill in.
    return (*count)++;
}

// ---- Program list ---------------------------------------------------------------------

int uli_findprog(const char *name, ul_program_image **list, int count, int *ins)
{
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int r = strcmp(name, list[mid]->name);
        if (r == 0) {
            if (ins)
                *ins = mid;
            return mid;
        }
        if (r < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // After a miss lo is the place that keeps the order: looking for B in A, C ends with lo = 1.
    if (ins)
        *ins = lo;
    return -1;
}

int uli_newprog(ul_program_image ***list, int *count, int *cap, const char *name)
{
    int ins = 0;
    int k = uli_findprog(name, *list, *count, &ins);
    // An existing image is returned as it is, loaded or not; the caller has to look at its loaded
    // field.
    if (k >= 0)
        return k;
    if (*count >= ULI_MAXPROGS) {
        uli_errstat = -1;
        return -1;
    }
    ul_program_image *img = static_cast<ul_program_image *>(uli_malloc(sizeof(ul_program_image)));
    if (!img)
        return -1;
    memset(img, 0, sizeof *img);
    // With the low 16 bits set, an image not yet read admits those caller types; the load replaces
    // the mask with the stored one.
    img->callermask = 0xffff;
    snprintf(img->name, sizeof img->name, "%s", name);
    void *l = *list;
    // A copy, so that a failed growth does not make the list lose its existing images.
    int n = *count;
    if (uli_alloclistelem(&l, &n, cap, sizeof(ul_program_image *), 5) < 0) {
        *list = static_cast<ul_program_image **>(l);
        m_free(img);
        return -1;
    }
    *list = static_cast<ul_program_image **>(l);
    // n already counts the new slot. Inserting at 1 into three entries gives n = 4 and moves two
    // pointers up.
    memmove(&(*list)[ins + 1], &(*list)[ins], static_cast<size_t>(n - 1 - ins) * sizeof(ul_program_image *));
    (*list)[ins] = img;
    *count = n;
    return ins;
}

// ---- Freeing -----------------------------------------------------------------------------

static void freegrammar(parser_tables *g)
{
    if (!g)
        return;
    if (g->states) {
        // Rows that were not reached while reading are null, because rarray clears the pointer
        // table.
        for (int k = 0; k < g->nstate; k++)
            m_free(g->states[k]);
        m_free(g->states);
    }
    m_free(g->statecnt);
    m_free(g->prodlen);
    m_free(g->prodlhs);
    m_free(g->actions);
    if (g->keywords) {
        for (int k = 0; k < g->nkey; k++)
            m_free(g->keywords[k]);
        m_free(g->keywords);
    }
    if (g->ops2) {
        for (int k = 0; k < g->nop2; k++)
            m_free(g->ops2[k]);
        m_free(g->ops2);
    }
    m_free(g->ops1);
    m_free(g->comments);
    m_free(g);
}

// Frees the tables of an image (not the image): back to "created, not loaded".
static void freetables(ul_program_image *img)
{
    // Comes first, while the tables of the image still exist.
    uli_progterm(img);
    freegrammar(img->grammar);
    if (img->strings) {
        // The values are released one by one before the array that contains them goes.
        for (int k = 0; k < img->strn; k++)
            uli_freevalue(&img->strings[k]);
    }
    m_free(img->code);
    m_free(img->xins);
    m_free(img->doubles);
    m_free(img->strings);
    m_free(img->functions);
    m_free(img->libs);
    m_free(img->libmap);
    // The name must survive the clearing: the image stays in the sorted list and is found by it.
    char name[ULI_MAXNAME + 1];
    memcpy(name, img->name, sizeof name);
    memset(img, 0, sizeof *img);
    memcpy(img->name, name, sizeof name);
    img->callermask = 0xffff;
}

int uli_progunload(const char *name)
{
    int k = uli_findprog(name, progl, progn, nullptr);
    // Unloading an unknown name counts as success, so cleanup code may call this without checking.
    if (k < 0)
        return 0;
    ul_program_image *img = progl[k];
    freetables(img);
    m_free(img);
    memmove(&progl[k], &progl[k + 1], static_cast<size_t>(progn - k - 1) * sizeof(ul_program_image *));
    progn--;
    // With the last image the list block goes too; the null pointer makes uli_alloclistelem start
    // a new one.
    if (progn == 0) {
        m_free(progl);
        progl = nullptr;
        maxprogn = 0;
    }
    return 0;
}

// ---- Reading -------------------------------------------------------------------------------

namespace {

// One load under way: the image, the open handle and the first failure.
struct loader {
    // Borrowed from the program list; a failed load leaves it there for the caller to unload or
    // load again.
    ul_program_image *img;
    // -1 while no file is open.
    ddb_handle h;
    int err;                     // uli_errstat to report, 0 while fine
    // Shared by the loaders of one load and overwritten by each string read, so texts to be kept
    // must be copied out.
    char *buf;                   // string buffer, ULI_MAXSTRCONST + 1 bytes
};

// Records code unless an earlier failure is already noted, and returns false so that a reader can
// return its result directly.
bool fail(loader *ld, int code)
{
    if (!ld->err)
        ld->err = code;
    return false;
}

bool rint(loader *ld, int *v)
{
    // After a failure nothing more is read and *v stays untouched. Callers can therefore chain
    // reads and test err once at the end.
    if (ld->err)
        return false;
    if (f_loadint(ld->h, v) < 0)
        return fail(ld, 1);
    return true;
}

bool rcount(loader *ld, int *v, int max)
{
    if (!rint(ld, v))
        return false;
    // Checked before anything is allocated or looped over by this count; a value of exactly max is
    // accepted.
    if (*v < 0 || *v > max)
        return fail(ld, 4);
    return true;
}

// The five counts: code cells, doubles, strings, globals, functions.
bool rcounts(loader *ld, int c[5])
{
    // Count 3, the globals, has the stack size as its limit; the other four use MAXCOUNT.
    for (int k = 0; k < 5; k++)
        if (!rcount(ld, &c[k], k == 3 ? ULI_MAXSTACK : MAXCOUNT))
            return false;
    return true;
}

// A library reference: (class 1201, name), the name again as a string, the
// checksum.
bool rlibref(loader *ld, char *name, int *sum)
{
    int32_t cl = 0;
    char rname[DDB_MAXNAME + 1];
    if (ld->err)
        return false;
    if (f_loadref(ld->h, &cl, rname) < 0)
        return fail(ld, 1);
    // This string is the name that is used; the one inside the reference is read only to move on.
    if (f_loadstr(ld->h, name, ULI_MAXNAME) < 0)
        return fail(ld, 1);
    int32_t s = 0;
    if (f_loadlong(ld->h, &s) < 0)
        return fail(ld, 1);
    if (cl != ULI_CLLIB)
        return fail(ld, 4);
    *sum = s;
    return true;
}

bool openfile(loader *ld, const char *file)
{
    ld->h = f_open(file, 0);
    if (ld->h < 0)
        return fail(ld, 1);
    return true;
}

bool closefile(loader *ld)
{
    ddb_handle h = ld->h;
    // Cleared before the close, so that a failed close is not tried a second time.
    ld->h = -1;
    // The result speaks of the close alone; callers keep earlier errors in a separate flag.
    if (h >= 0 && f_close(h) < 0)
        return fail(ld, 1);
    return true;
}

// Finds element (class, name): a missing one gives `missing`.
bool findelem(loader *ld, int eclass, const char *name, int missing)
{
    if (ld->err)
        return false;
    if (f_search(ld->h, eclass, name) < 0) {
        // 128 is treated as "no such element", and the caller picks its code: 3 for the program, 4
        // for a library. Other search failures count as file errors.
        if (d_errstat == 128)
            return fail(ld, missing);
        f_end(ld->h);
        return fail(ld, 1);
    }
    return true;
}

bool endelem(loader *ld)
{
    // Does not end the element after an earlier failure; the callers then call f_end themselves.
    if (ld->err)
        return false;
    if (f_end(ld->h) < 0)
        return fail(ld, 1);
    return true;
}

// Counts of element e (library index, or libn for the program) from the
// bases of the table.
int ecount(const ul_program_image *img, int e, int which)
{
    const ul_lib_desc &a = img->libs[e];
    if (e == img->libn) {
        switch (which) {
        case 0: return img->coden - a.cbase;
        case 1: return img->dbln - a.dbase;
        case 2: return img->strn - a.sbase;
        case 3: return img->gvarn - a.gbase;
        default: return img->fctn - a.fbase;
        }
    }
    const ul_lib_desc &b = img->libs[e + 1];
    switch (which) {
    case 0: return b.cbase - a.cbase;
    case 1: return b.dbase - a.dbase;
    case 2: return b.sbase - a.sbase;
    case 3: return b.gbase - a.gbase;
    default: return b.fbase - a.fbase;
    }
}

// Code cells of element e; nref references of e are mapped by libmap.
bool rcells(loader *ld, int e, int nref)
{
    ul_program_image *img = ld->img;
    const ul_lib_desc &me = img->libs[e];
    int n = ecount(img, e, 0);
    for (int k = 0; k < n; k++) {
        int v, kind;
        if (!rint(ld, &v) || !rint(ld, &kind))
            return false;
        // Without a library prefix the operand refers to the element's own tables.
        int c = e;
        if (kind == UL_OKLIB) {
            if (v < 0 || v >= nref)
                return fail(ld, 4);
            // The stored number counts within this element's reference list; libmap turns it into
            // an index of img->libs. The real value and kind follow as a second pair.
            c = img->libmap[v];
            if (!rint(ld, &v) || !rint(ld, &kind))
                return false;
        }
        if (kind < 0 || kind > UL_OKADDR)
            return fail(ld, 4);
        const ul_lib_desc &lc = img->libs[c];
        int which = -1, base = 0;
        switch (kind) {
        case UL_OKDBL: which = 1; base = lc.dbase; break;
        case UL_OKSTR: which = 2; base = lc.sbase; break;
        case UL_OKGVAR: which = 3; base = lc.gbase; break;
        case UL_OKUFCT: which = 4; base = lc.fbase; break;
        case UL_OKADDR:
            // Code addresses count within e's own code whatever the prefix.
            if (v < 0 || v > n)
                return fail(ld, 4);
            v += me.cbase;
            break;
        default:
            break;
        }
        if (which >= 0) {
            // Tested against the element referred to, not the one being read. String 3 of a
            // library with sbase 20 needs at least four strings there and becomes 23. Only bases
            // are used, so that library's body need not be read yet.
            if (v < 0 || v >= ecount(img, c, which))
                return fail(ld, 4);
            v += base;
        }
        img->code[me.cbase + k].value = v;
        img->code[me.cbase + k].kind = static_cast<unsigned char>(kind);
    }
    return true;
}

bool rdoubles(loader *ld, int e)
{
    ul_program_image *img = ld->img;
    int n = ecount(img, e, 1);
    for (int k = 0; k < n; k++) {
        if (ld->err)
            return false;
        if (f_loaddbl(ld->h, &img->doubles[img->libs[e].dbase + k]) < 0)
            return fail(ld, 1);
    }
    return true;
}

bool rstrings(loader *ld, int e)
{
    ul_program_image *img = ld->img;
    int n = ecount(img, e, 2);
    for (int k = 0; k < n; k++) {
        if (ld->err)
            return false;
        if (f_loadstr(ld->h, ld->buf, ULI_MAXSTRCONST) < 0)
            return fail(ld, 1);
        // The value needs its own text, since buf is reused by the next round.
        if (uli_setstr(&img->strings[img->libs[e].sbase + k], ld->buf) < 0)
            return fail(ld, -1);
    }
    return true;
}

bool rfunctions(loader *ld, int e)
{
    ul_program_image *img = ld->img;
    int n = ecount(img, e, 4);
    int cb = img->libs[e].cbase, cn = ecount(img, e, 0);
    for (int k = 0; k < n; k++) {
        int type, parn, varn, start, end;
        if (!rint(ld, &type) || !rint(ld, &parn) || !rint(ld, &varn) || !rint(ld, &start) ||
            !rint(ld, &end))
            return false;
        // start must name an existing cell, while end may equal the cell count; an element without
        // code can therefore have no functions.
        if (type < 0 || type > ULI_TARY || parn < 0 || parn > ULI_MAXSTACK || varn < 0 ||
            varn > ULI_MAXSTACK || start < 0 || start >= cn || end < start || end > cn)
            return fail(ld, 4);
        ul_ufct_desc &f = img->functions[img->libs[e].fbase + k];
        f.type = type;
        f.parn = parn;
        f.varn = varn;
        // Stored relative to the element: start 5 in an element with cbase 100 becomes 105.
        f.start = start + cb;
        f.end = end + cb;
    }
    return true;
}

// Returns a copy of the next string that the caller must free, or null with the failure recorded.
char *rtext(loader *ld, int limit)
{
    if (ld->err)
        return nullptr;
    if (f_loadstr(ld->h, ld->buf, limit) < 0) {
        fail(ld, 1);
        return nullptr;
    }
    size_t n = strlen(ld->buf) + 1;
    char *s = static_cast<char *>(uli_malloc(n));
    if (!s) {
        fail(ld, -1);
        return nullptr;
    }
    memcpy(s, ld->buf, n);
    return s;
}

template <typename T> T *rarray(loader *ld, int n)
{
    if (ld->err)
        return nullptr;
    // One element more than asked for: it keeps n = 0 a real block and gives the library tables
    // their extra entry for the program itself.
    T *p = static_cast<T *>(uli_malloc(sizeof(T) * static_cast<size_t>(n + 1)));
    if (!p) {
        fail(ld, -1);
        return nullptr;
    }
    // Clearing gives null pointers and zero counts, which the freeing code relies on after a load
    // that stops halfway.
    memset(static_cast<void *>(p), 0, sizeof(T) * static_cast<size_t>(n + 1));
    return p;
}

// The grammar part of element e (nref references mapped by libmap).
bool rgrammar(loader *ld, int e, int nref)
{
    ul_program_image *img = ld->img;
    int flag;
    if (!rint(ld, &flag))
        return false;
    if (flag == 0)
        return true;
    parser_tables *g = rarray<parser_tables>(ld, 0);
    if (!g)
        return false;
    // An image has one grammar and the last one read stays. As the program is read after its
    // libraries, its own grammar replaces theirs.
    freegrammar(img->grammar);
    // Attached before it is filled, so that freetables releases it after a failure.
    img->grammar = g;
    int *cnt[7] = {&g->nstate, &g->nprod, &g->naction, &g->nkey, &g->nop2, &g->nop1, &g->ncomment};
    for (int k = 0; k < 7; k++)
        if (!rcount(ld, cnt[k], MAXGRAM))
            return false;
    // The counts stay 0 until their table exists, so that freeing a partly
    // read grammar never walks rows that were not allocated.
    int nstate = g->nstate, nkey = g->nkey, nop2 = g->nop2;
    g->nstate = g->nkey = g->nop2 = 0;
    g->statecnt = rarray<int>(ld, nstate);
    g->states = rarray<ul_gram_entry *>(ld, nstate);
    if (ld->err)
        return false;
    g->nstate = nstate;
    for (int s = 0; s < nstate; s++) {
        int n;
        if (!rcount(ld, &n, MAXGRAM))
            return false;
        g->statecnt[s] = n;
        g->states[s] = rarray<ul_gram_entry>(ld, n);
        // A failed row allocation sets err, so the loop does not touch the null row.
        for (int k = 0; k < n && !ld->err; k++) {
            ul_gram_entry &en = g->states[s][k];
            rint(ld, &en.token);
            rint(ld, &en.next);
            rint(ld, &en.action);
        }
    }
    g->prodlen = rarray<int>(ld, g->nprod);
    g->prodlhs = rarray<int>(ld, g->nprod);
    for (int k = 0; k < g->nprod && !ld->err; k++) {
        rint(ld, &g->prodlen[k]);
        rint(ld, &g->prodlhs[k]);
    }
    g->actions = rarray<ul_gram_action>(ld, g->naction);
    for (int k = 0; k < g->naction && !ld->err; k++) {
        int lib, fct, arg;
        if (!rint(ld, &lib) || !rint(ld, &fct) || !rint(ld, &arg))
            return false;
        int c = e;
        // A negative lib means a function of the element itself; otherwise it is a reference
        // number to be mapped.
        if (lib >= 0) {
            if (lib >= nref)
                return fail(ld, 4);
            c = img->libmap[lib];
        }
        if (fct < 0 || fct >= ecount(img, c, 4))
            return fail(ld, 4);
        // From here on the action holds an index into the image's whole function table: function 2
        // of a library with fbase 30 becomes 32.
        g->actions[k].fct = fct + img->libs[c].fbase;
        g->actions[k].arg = arg;
    }
    g->keywords = rarray<char *>(ld, nkey);
    if (ld->err)
        return false;
    // The field itself is the loop counter, so at a failure it equals the number of texts that
    // exist and need freeing.
    for (; g->nkey < nkey; g->nkey++)
        if (!(g->keywords[g->nkey] = rtext(ld, ULI_MAXSTRCONST)))
            return false;
    g->ops2 = rarray<char *>(ld, nop2);
    if (ld->err)
        return false;
    for (; g->nop2 < nop2; g->nop2++)
        if (!(g->ops2[g->nop2] = rtext(ld, ULI_MAXSTRCONST)))
            return false;
    if (!(g->ops1 = rtext(ld, ULI_MAXSTRCONST)))
        return false;
    g->comments = rarray<char[2][3]>(ld, g->ncomment);
    for (int k = 0; k < g->ncomment && !ld->err; k++)
        for (int j = 0; j < 2; j++) {
            char *t = rtext(ld, ULI_MAXSTRCONST);
            if (!t)
                return false;
            // Each delimiter is cut to two characters plus the terminator.
            snprintf(g->comments[k][j], 3, "%s", t);
            m_free(t);
        }
    return !ld->err;
}

// The libraries' counts and checksums: the bases of every table entry.
bool libbases(loader *ld, const char *file)
{
    ul_program_image *img = ld->img;
    if (!openfile(ld, file))
        return false;
    for (int i = 0; i < img->libn && !ld->err; i++) {
        ul_lib_desc &l = img->libs[i];
        int v, r, mask, c[5];
        if (!findelem(ld, ULI_CLLIB, l.name, 4))
            break;
        if (!rint(ld, &v))
            break;
        if (v != ULI_VERSION) {
            fail(ld, 4);
            break;
        }
        // Two values read past and dropped; for the program they go to img->reserved.
        rint(ld, &r);
        rint(ld, &r);
        // The sum starts behind the version and the two values after it, so it covers the mask,
        // the counts and the section skipped next.
        if (!ld->err && f_chksumstart(ld->h) < 0)
            fail(ld, 1);
        rint(ld, &mask);
        rcounts(ld, c);
        if (!ld->err && f_loadskipsect(ld->h) < 0)
            fail(ld, 1);
        int32_t sum = 0, stored = 0;
        // The sum is closed before the stored one is read, which keeps that number out of its own
        // sum.
        if (!ld->err && (f_chksumend(ld->h, &sum) < 0 || f_loadlong(ld->h, &stored) < 0))
            fail(ld, 1);
        if (ld->err) {
            f_end(ld->h);
            break;
        }
        if (!endelem(ld))
            break;
        // Two comparisons: the contents must match the library's stored sum, and that sum must
        // match the one the program recorded. A library changed since the program was built is
        // thus refused.
        if (sum != stored || stored != l.chksum) {
            fail(ld, 4);
            break;
        }
        // Each library sets the bases of its successor; the last one sets those of the program at
        // libs[libn]. The first starts from the zeros of rarray.
        ul_lib_desc &nx = img->libs[i + 1];
        // Added in long long and tested as running totals, since many libraries within their own
        // limits could exceed the table limit together.
        long long t[5] = {static_cast<long long>(l.cbase) + c[0], static_cast<long long>(l.dbase) + c[1],
                          static_cast<long long>(l.sbase) + c[2], static_cast<long long>(l.gbase) + c[3],
                          static_cast<long long>(l.fbase) + c[4]};
        for (int k = 0; k < 5; k++)
            if (t[k] > (k == 3 ? ULI_MAXSTACK : MAXCOUNT))
                fail(ld, 4);
        nx.cbase = static_cast<int>(t[0]);
        nx.dbase = static_cast<int>(t[1]);
        nx.sbase = static_cast<int>(t[2]);
        nx.gbase = static_cast<int>(t[3]);
        nx.fbase = static_cast<int>(t[4]);
    }
    // Remembered here because closefile returns true even when an earlier error is recorded.
    bool ok = !ld->err;
    if (!closefile(ld))
        return false;
    return ok;
}

// The libraries' code, constants, functions and grammars.
bool libbodies(loader *ld, const char *file)
{
    ul_program_image *img = ld->img;
    if (!openfile(ld, file))
        return false;
    for (int i = 0; i < img->libn && !ld->err; i++) {
        ul_lib_desc &l = img->libs[i];
        int v, r, mask, decl, nref, c[5];
        if (!findelem(ld, ULI_CLLIB, l.name, 4))
            break;
        if (f_loadint(ld->h, &v) < 0 || v != ULI_VERSION) {
            fail(ld, 4);
            f_end(ld->h);
            break;
        }
        rint(ld, &r);
        rint(ld, &r);
        rint(ld, &mask);
        rcounts(ld, c);
        rint(ld, &decl);
        rint(ld, &nref);
        if (!ld->err) {
            // The tables were sized from the first pass, so differing counts now would write
            // outside this library's part.
            for (int k = 0; k < 5; k++)
                if (c[k] != ecount(img, i, k))
                    fail(ld, 4);
            // A library can refer only to those before it in the table, so it has at most i
            // references; the first can have none.
            if (nref < 0 || nref > i)
                fail(ld, 4);
        }
        for (int k = 0; k < nref && !ld->err; k++) {
            char name[ULI_MAXNAME + 1];
            int sum = 0;
            if (!rlibref(ld, name, &sum))
                break;
            int found = -1;
            for (int j = i - 1; j >= 0; j--)
                if (strcmp(img->libs[j].name, name) == 0) {
                    found = j;
                    break;
                }
            if (found < 0 || img->libs[found].chksum != sum)
                fail(ld, 4);
            else
                img->libmap[k] = found;
        }
        // The readers follow the order of the stream; after a failure the later ones read nothing.
        rcells(ld, i, nref);
        rdoubles(ld, i);
        rstrings(ld, i);
        rfunctions(ld, i);
        if (!ld->err && f_loadskipsect(ld->h) < 0)
            fail(ld, 1);
        rgrammar(ld, i, nref);
        if (ld->err) {
            f_end(ld->h);
            break;
        }
        endelem(ld);
    }
    bool ok = !ld->err;
    if (!closefile(ld))
        return false;
    return ok;
}

// Instruction structure of the whole code: every element's cells are a
// sequence of whole instructions; operands have the opcode's kind and
// their ranges; code addresses and function starts are instruction starts.
bool checkcode(loader *ld)
{
    ul_program_image *img = ld->img;
    // One mark per cell and one for the address behind the last cell.
    unsigned char *start = static_cast<unsigned char *>(uli_malloc(static_cast<size_t>(img->coden) + 1));
    if (!start)
        return fail(ld, -1);
    memset(start, 0, static_cast<size_t>(img->coden) + 1);
    start[img->coden] = 1;
    bool ok = true;
    // Walked element by element, so that an instruction cannot begin in one element and take its
    // operand from the next.
    for (int e = 0; e <= img->libn && ok; e++) {
        int b = img->libs[e].cbase, end = b + ecount(img, e, 0);
        for (int pc = b; pc < end && ok;) {
            const ul_code_cell &c = img->code[pc];
            if (c.kind != UL_OKNONE || c.value < 0 || c.value >= UL_OPCOUNT) {
                ok = false;
                break;
            }
            // An instruction with operand at cell 10 marks 10, and the next marks 12; a jump to 11
            // is refused below.
            start[pc] = 1;
            int ok_kind = ul_opctab[c.value].operand;
            if (ok_kind == UL_OKNONE) {
                pc++;
                continue;
            }
            if (pc + 1 >= end || img->code[pc + 1].kind != ok_kind) {
                ok = false;
                break;
            }
            int v = img->code[pc + 1].value;
            // These three kinds index fixed tables and were not tested by rcells, which checked
            // the indexes into the image's own tables.
            if ((ok_kind == UL_OKSFCT && (v < 0 || v >= UL_FCTMAX)) ||
                (ok_kind == UL_OKIDX && (v < 0 || v >= UL_IDXMAX)) ||
                (ok_kind == UL_OKMEMBER && (v < 0 || v >= UL_IVARMAX)))
                ok = false;
            pc += 2;
        }
    }
    // A separate pass, because a forward jump names an instruction that is marked only after the
    // jump has been seen.
    for (int pc = 0; pc < img->coden && ok; pc++)
        if (img->code[pc].kind == UL_OKADDR && !start[img->code[pc].value])
            ok = false;
    for (int f = 0; f < img->fctn && ok; f++)
        if (!start[img->functions[f].start])
            ok = false;
    m_free(start);
    return ok || fail(ld, 4);
}

bool allocate(loader *ld)
{
    ul_program_image *img = ld->img;
    img->code = rarray<ul_code_cell>(ld, img->coden);
    img->doubles = rarray<double>(ld, img->dbln);
    img->strings = rarray<ul_value>(ld, img->strn);
    img->functions = rarray<ul_ufct_desc>(ld, img->fctn);
    // Makes the values releasable by uli_freevalue even if reading stops before they are set.
    if (img->strings && !ld->err)
        for (int k = 0; k < img->strn; k++)
            img->strings[k].type = UL_TVOID;
    return !ld->err;
}

} // namespace

int uli_progload(const char *file, const char *name)
{
    int k = uli_newprog(&progl, &progn, &maxprogn, name);
    if (k < 0)
        return -1;
    ul_program_image *img = progl[k];
    // The running or waiting image is left untouched, and status 2 tells the caller that it must
    // not unload it.
    if (img->loaded) {
        uli_errstat = 2;
        return -1;
    }
    // Clears what an earlier failed load may have left under this name.
    freetables(img);
    char buf[ULI_MAXSTRCONST + 1];
    loader ld = {img, -1, 0, buf};
    if (!openfile(&ld, file)) {
        uli_errstat = 1;
        return -1;
    }
    if (findelem(&ld, ULI_CLPROG, name, 3)) {
        int own[5], nlib = 0, v;
        rint(&ld, &v);
        if (!ld.err && v != ULI_VERSION)
            fail(&ld, 4);
        rint(&ld, &img->reserved[0]);
        rint(&ld, &img->reserved[1]);
        rint(&ld, &img->callermask);
        // Admitted when the two share a bit: caller type 2 passes a mask of 6 but not one of 5.
        if (!ld.err && (uli_callertype & img->callermask) == 0)
            fail(&ld, 5);
        img->version = v;
        rcounts(&ld, own);
        rcount(&ld, &nlib, MAXLIBS);
        if (!ld.err) {
            img->libs = rarray<ul_lib_desc>(&ld, nlib);
            img->libmap = rarray<int>(&ld, nlib);
        }
        if (!ld.err) {
            // Set only after both tables exist, as ecount and the loops over the libraries index
            // them by it.
            img->libn = nlib;
            // The program's references are numbered like the table itself, so its map is the
            // identity.
            for (int i = 0; i <= nlib; i++)
                img->libmap[i] = i;
            for (int i = 0; i < nlib && !ld.err; i++)
                rlibref(&ld, img->libs[i].name, &img->libs[i].chksum);
            snprintf(img->libs[nlib].name, sizeof img->libs[nlib].name, "%s", name);
        }
        bool ok = !ld.err;
        ddb_handle h = ld.h;
        if (ok && nlib > 0) {
            // The libraries are read through handles of their own; the
            // program element stays open at its code cells.
            loader sub = {img, -1, 0, buf};
            if (!libbases(&sub, file))
                fail(&ld, sub.err);
        }
        if (!ld.err) {
            const ul_lib_desc &p = img->libs[nlib];
            // The program's parts follow those of the last library, so its bases plus its own
            // counts are the totals of the image.
            long long t[5] = {static_cast<long long>(p.cbase) + own[0], static_cast<long long>(p.dbase) + own[1],
                              static_cast<long long>(p.sbase) + own[2], static_cast<long long>(p.gbase) + own[3],
                              static_cast<long long>(p.fbase) + own[4]};
            for (int j = 0; j < 5; j++)
                if (t[j] > (j == 3 ? ULI_MAXSTACK : MAXCOUNT))
                    fail(&ld, 4);
            img->coden = static_cast<int>(t[0]);
            img->dbln = static_cast<int>(t[1]);
            img->strn = static_cast<int>(t[2]);
            img->gvarn = static_cast<int>(t[3]);
            img->fctn = static_cast<int>(t[4]);
        }
        if (!ld.err)
            allocate(&ld);
        if (!ld.err && nlib > 0) {
            loader sub = {img, -1, 0, buf};
            if (!libbodies(&sub, file))
                fail(&ld, sub.err);
        }
        if (!ld.err) {
            // libbodies has used the map for the libraries' references, so the identity is put
            // back for the program.
            for (int i = 0; i <= nlib; i++)
                img->libmap[i] = i;
            ld.h = h;
            rcells(&ld, nlib, nlib);
            rdoubles(&ld, nlib);
            rstrings(&ld, nlib);
            rfunctions(&ld, nlib);
            rgrammar(&ld, nlib, nlib);
        }
        if (ld.err)
            f_end(ld.h);
        else
            endelem(&ld);
    }
    int err = ld.err;
    // A close failure is reported only if nothing went wrong earlier; the first cause is the
    // useful one.
    if (ld.h >= 0 && f_close(ld.h) < 0 && !err)
        err = 1;
    if (!err) {
        loader chk = {img, -1, 0, buf};
        if (!checkcode(&chk))
            err = chk.err;
        else if (uli_decode(img) < 0)
            err = -1;
    }
    // The image stays in the list with loaded 0; its partial tables go at the next load or unload
    // of this name.
    if (err) {
        uli_errstat = err;
        return -1;
    }
    img->loaded = 1;
    return 0;
}

int uli_progcall(const char *file, const char *name, int *stoppc)
{
    *stoppc = -1;
    uli_errstat = 0;
    if (uli_progload(file, name) < 0) {
        // With status 2 the image belongs to an earlier load that may still be in use, so it
        // stays.
        if (uli_errstat != 2) {
            int e = uli_errstat;
            uli_progunload(name);
            uli_errstat = e;
        }
        return -1;
    }
    if (uli_progrun(name) < 0) {
        // Saved across the unload, which could change the status; uli_curpc is likewise taken
        // before the image goes.
        int e = uli_errstat;
        *stoppc = uli_curpc;
        uli_progunload(name);
        uli_errstat = e;
        return -1;
    }
    uli_progunload(name);
    return 0;
}
