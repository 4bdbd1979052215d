// Stored programs and libraries: writer, deleter and string conversion.
// The stream layout is described in wucwrite.h.
#include "compiler/wucwrite.h"

#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/sysutil.h"
#include "compiler/wucbnf.h"
#include "compiler/wuccode.h"
#include "compiler/wuclib.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"
#include "compiler/wucsym.h"

namespace compiler {

// Converts string constants between written and run-time form, stores a compiled job as a database
// element, and deletes such elements. wuc_progstore gets the first own numbers from wuc_ownbases,
// and the record writers subtract them, so stored numbers count from the job's own items. The
// small write helpers share one wuc_writer, whose failed flag turns later calls into no-ops; the
// result is therefore tested once, before the element is ended. Sections nest and counts precede
// their records, so the order of the calls is the format. wuc_ddbdelelem works separately, through
// a handle of its own.
int strtointernal(char *dst, const char *src)
{
    const char *s = src;
    char *d = dst;
    while (*s) {
        // A backslash that is the last character has nothing to escape and is copied as it is;
        // testing s[1] here also keeps the code below from stepping over the terminator.
        if (*s != '\\' || !s[1]) {
            *d++ = *s++;
            continue;
        }
        char c = s[1];
        const char *esc = strchr("\"\\bfnrt", c);
        if (esc && c) {
            static const char out[] = {'"', '\\', 8, 12, 10, 13, 9};
            *d++ = out[esc - "\"\\bfnrt"];
            s += 2;
        } else if (c >= '0' && c <= '7') {
            int v = 0, n = 0;
            s++;
            // At most three octal digits belong to one escape: \1014 gives v = 1, 8, 65 and stops,
            // so the result is 'A' followed by an ordinary '4'. Three digits can exceed a byte,
            // and the mask then keeps the low eight bits: \777 is 511 and becomes 255.
            while (n < 3 && *s >= '0' && *s <= '7') {
                v = v * 8 + (*s - '0');
                s++;
                n++;
            }
            *d++ = static_cast<char>(v & 0xFF);
        } else {
            // An unknown escape stays as it is; the character after the
            // backslash is then copied normally.
            *d++ = *s++;
        }
    }
    *d = 0;
    return 0;
}

char *wuc_strrun(const char *src)
{
    // Null counts as the empty text, so the caller still gets a block, holding just the
    // terminator.
    if (!src)
        src = "";
    // The source length is enough because no escape grows: two to four characters become one byte,
    // and all others are copied one for one.
    char *t = static_cast<char *>(wuc_malloc(strlen(src) + 1));
    if (t)
        strtointernal(t, src);
    return t;
}

char *wuc_strsource(const char *run)
{
    if (!run)
        run = "";
    // Two passes: the first counts the bytes, the second writes them. Both must treat the same
    // characters as doubled, or the block is too small. The three characters a\b count as 1 + 2 +
    // 1 = 4, plus the terminator.
    size_t n = 0;
    for (const char *p = run; *p; p++)
        n += *p == '\\' ? 2 : 1;
    char *t = static_cast<char *>(wuc_malloc(n + 1));
    if (!t)
        return nullptr;
    char *d = t;
    for (const char *p = run; *p; p++) {
        if (*p == '\\')
            *d++ = '\\';
        *d++ = *p;
    }
    *d = 0;
    return t;
}

namespace {

// One store under way: the handle, names for error reports and the first
// failure (later calls do nothing once one failed).
struct wuc_writer {
    ddb_handle h;
    const char *fname, *ename;
    int failed;
};

// Takes the result of a store call and reports only the first negative one. The argument is
// evaluated before this function runs, so a caller must test failed itself if the store call is to
// be skipped after an error.
bool wok(wuc_writer *w, int r)
{
    if (w->failed)
        return false;
    if (r < 0) {
        w->failed = 1;
        wuc_dberr(w->fname, w->ename);
        return false;
    }
    return true;
}

void wint(wuc_writer *w, int v)
{
    if (!w->failed)
        wok(w, f_storeint(w->h, v));
}

void wstr(wuc_writer *w, const char *s)
{
    if (!w->failed)
        wok(w, f_storestr(w->h, s, WUC_MAXSTRCONST));
}

void wopen(wuc_writer *w)
{
    if (!w->failed)
        wok(w, f_storeopsect(w->h));
}

void wclose(wuc_writer *w)
{
    if (!w->failed)
        wok(w, f_storeclsect(w->h));
}

// Marks the store as failed after an inconsistency in the job itself. It uses wuc_fatalerr rather
// than wuc_dberr since no database call went wrong, and stays silent when a failure was already
// reported.
int interr(wuc_writer *w)
{
    if (!w->failed)
        wuc_fatalerr(ERRINTERN, 0, "wuc_progstore");
    w->failed = 1;
    return -1;
}

using wuc_bases = wuc_ownbase;

// The type number of a declared type: structure numbers count from the
// first own structure, index types and "none" (-1) stay as they are.
int typenum(int type, int idxnum, const wuc_bases &b)
{
    // With b.stru = 4, structure 6 is stored as 2.
    if (type == WUC_TSTRUCT && idxnum >= 0)
        return idxnum - b.stru;
    return idxnum;
}

// A global or function of a dynamically linked library is written as the
// prefix pair (reference number, 12) and its number within that library.
void wcells(wuc_writer *w, const wuc_prog *pp, const wuc_bases &b)
{
    for (int i = b.cmd; i < pp->cmdn && !w->failed; i++) {
        const wuc_cmd &c = pp->cmdl[i];
        int v = c.value, area = -1;
        switch (c.kind) {
        case UL_OKGVAR:
            // Numbers below the first own one belong to an area loaded earlier, and that area's
            // base is subtracted instead of the job's. With b.gvar = 20, own variable 25 becomes
            // 5; variable 13 of a library whose libgvarbase is 10 becomes 3, and with libref 2 the
            // cells written are 2, 12, then 3 and the kind.
            if (v >= 0 && v < b.gvar)
                area = pp->gvarl[v]->area;
            v -= area >= 0 ? pp->areal[area]->libgvarbase : b.gvar;
            break;
        case UL_OKUFCT:
            if (v >= 0 && v < b.ufct)
                area = pp->ufctl[v]->area;
            v -= area >= 0 ? pp->areal[area]->libufctbase : b.ufct;
            break;
        case UL_OKADDR:
            // A code address has no library form, so it must lie within the job's own cells;
            // anything else ends the store as an internal error.
            if (v < b.cmd || v >= pp->cmdn) {
                interr(w);
                return;
            }
            v -= b.cmd;
            break;
        default:
            break;
        }
        if (area >= 0) {
            // Only a dynamically linked library with a reference number can be named by the prefix
            // pair. This is the same condition that selects the references in wuc_progstore, so a
            // cell cannot point to a library left out there.
            if (!wuc_isdllarea(pp, area) || pp->areal[area]->libref < 0) {
                interr(w);
                return;
            }
            wint(w, pp->areal[area]->libref);
            wint(w, 12);
        }
        wint(w, v);
        wint(w, c.kind);
    }
}

// Start and end are cell indexes in the whole code list and are shifted like the addresses in
// wcells, so both stay valid relative to the stored code.
void wfctentry(wuc_writer *w, const wuc_ufct *f, const wuc_bases &b)
{
    wint(w, f->type);
    wint(w, f->parn);
    wint(w, f->varn);
    wint(w, f->start - b.cmd);
    wint(w, f->end - b.cmd);
}

void wfctrecord(wuc_writer *w, const wuc_ufct *f, const wuc_bases &b)
{
    // The symbol record repeats the entry of the run-time section. Its parameter and local counts
    // tell how many of the groups below follow.
    wfctentry(w, f, b);
    wstr(w, f->name);
    wint(w, f->storeclass == 1 ? 1 : 0);
    wint(w, typenum(f->type, f->idxnum, b));
    wint(w, f->dim);
    for (int i = 0; i < f->parn; i++) {
        const wuc_ufct_par *p = f->parl[i];
        wstr(w, p->name);
        wint(w, p->type);
        wint(w, typenum(p->type, p->idxnum, b));
        wint(w, p->dim);
        wint(w, p->modified ? 1 : 0);
    }
    for (int i = 0; i < f->varn; i++) {
        const wuc_var *v = f->varl[i];
        wstr(w, v->name);
        wint(w, v->val.type);
        wint(w, typenum(v->val.type, v->val.ival, b));
        // A local's number is written unshifted, whereas wvarrecord subtracts b.gvar from a
        // global's.
        wint(w, v->val.number);
        wint(w, v->val.dim);
    }
}

void wvarrecord(wuc_writer *w, const wuc_var *v, const wuc_bases &b)
{
    wstr(w, v->name);
    wint(w, v->storeclass == 1 ? 1 : 0);
    wint(w, v->val.type);
    wint(w, typenum(v->val.type, v->val.ival, b));
    wint(w, v->val.number - b.gvar);
    wint(w, v->val.dim);
}

void wstructrecord(wuc_writer *w, const wuc_struct *s, const wuc_bases &b)
{
    wstr(w, s->name);
    wint(w, s->number - b.stru);
    wint(w, s->membern);
    for (int i = 0; i < s->membern; i++) {
        const wuc_member *m = s->memberl[i];
        wstr(w, m->name);
        wint(w, m->type);
        wint(w, typenum(m->type, m->idxnum, b));
        wint(w, m->dim);
    }
}

// The run-time strings: each converted into a work buffer grown for the
// longest text so far.
void wrunstrings(wuc_writer *w, const wuc_prog *pp)
{
    char *buf = nullptr;
    size_t cap = 0;
    for (int i = 0; i < pp->cstrn && !w->failed; i++) {
        const char *t = pp->cstrl[i]->text;
        // The source length bounds the converted length, so the buffer can be sized before
        // strtointernal runs.
        size_t need = strlen(t) + 1;
        if (need > cap) {
            // The result goes to a second pointer first: if growing fails, buf still owns the old
            // block and is freed below.
            char *nb = static_cast<char *>(wuc_realloc(buf, need));
            if (!nb) {
                w->failed = 1;
                break;
            }
            buf = nb;
            cap = need;
        }
        strtointernal(buf, t);
        wstr(w, buf);
    }
    m_free(buf);
}

} // namespace

int wuc_progstore(const char *fname, const char *ename, wuc_prog *pp)
{
    int lib;
    if (pp->kind == 2)
        lib = 0;
    else if (pp->kind == 3)
        lib = 1;
    else {
        wuc_fatalerr(ERRINTERN, 0, "wuc_progstore");
        return -1;
    }
    wuc_writer w = {-1, fname, ename, 0};
    w.h = f_open(fname, 1);
    if (w.h < 0) {
        wuc_dberr(fname, ename);
        return -1;
    }
    wuc_bases b;
    wuc_ownbases(pp, &b);
    // The flag is still 0 here, so this first store needs no test of its own.
    wok(&w, f_storestart(w.h, lib ? WUC_CLLIB : WUC_CLPROG, ename, 1));
    wint(&w, WUC_VERSION);
    wint(&w, pp->cleared1);
    wint(&w, pp->cleared2);
    // The checksum starts after the version and the two reserved values, which therefore stay
    // outside it.
    if (lib && !w.failed)
        wok(&w, f_chksumstart(w.h));
    wint(&w, pp->callermask);
    wint(&w, pp->cmdn - b.cmd);
    wint(&w, pp->cdbln);
    wint(&w, pp->cstrn);
    wint(&w, pp->gvarn - b.gvar);
    wint(&w, pp->ufctn - b.ufct);
    if (lib) {
        // For a library this section stays open across the cells, the run-time section and the
        // symbols; the matching wclose comes after the optimisation level.
        wopen(&w);
        wint(&w, pp->structn - b.stru);
    }
    // Library references: the dynamically linked libraries still in use,
    // in area order.
    int nref = 0;
    // The count is stored before the references, so this condition must remain the exact opposite
    // of the skip test in the next loop.
    for (int a = 0; a < pp->arean; a++)
        nref += wuc_isdllarea(pp, a) && pp->areal[a]->libref >= 0;
    wint(&w, nref);
    for (int a = 0; a < pp->arean && !w.failed; a++) {
        const wuc_code_area *ar = pp->areal[a];
        if (!wuc_isdllarea(pp, a) || ar->libref < 0)
            continue;
        wok(&w, f_storeref(w.h, WUC_CLLIB, ar->name));
        if (!w.failed)
            wok(&w, f_storestr(w.h, ar->name, WUC_MAXLIBNAME));
        if (!w.failed)
            wok(&w, f_storelong(w.h, ar->chksum));
    }
    wcells(&w, pp, b);
    for (int i = 0; i < pp->cdbln && !w.failed; i++)
        wok(&w, f_storedbl(w.h, pp->cdbll[i]->value));
    wopen(&w);
    wrunstrings(&w, pp);
    // No test of failed is needed in loops like this one, because each helper makes it; the loops
    // that call the f_ functions directly must test it.
    for (int i = b.ufct; i < pp->ufctn; i++)
        wfctentry(&w, pp->ufctl[i], b);
    wclose(&w);
    if (lib) {
        wopen(&w);
        for (int i = 0; i < pp->cstrn; i++)
            wstr(&w, pp->cstrl[i]->text);
        for (int i = b.ufct; i < pp->ufctn; i++)
            wfctrecord(&w, pp->ufctl[i], b);
        for (int i = b.gvar; i < pp->gvarn; i++)
            wvarrecord(&w, pp->gvarl[i], b);
        for (int i = b.stru; i < pp->structn; i++)
            wstructrecord(&w, pp->structl[i], b);
        wclose(&w);
    }
    // The grammar tables go only into programs; a library always stores 0 here.
    int grammar = !lib && wuc_bnfflag;
    wint(&w, grammar);
    if (grammar && !w.failed) {
        int r = wuc_bnfstore(w.h, pp);
        // Only -1 is passed to wok and reported as a database error; other negative results just
        // mark the store as failed, without a message from here.
        if (r == -1)
            wok(&w, r);
        else if (r < 0)
            w.failed = 1;
    }
    if (lib) {
        wint(&w, optimlevel > 0 ? 1 : 0);
        wclose(&w);
        int32_t sum = 0;
        // The sum is fetched before it is stored, so it does not cover itself.
        if (!w.failed && wok(&w, f_chksumend(w.h, &sum)))
            wok(&w, f_storelong(w.h, sum));
    }
    wint(&w, 0);
    if (!w.failed)
        wok(&w, f_end(w.h));
    // After a failure f_end is not called for the element; the handle is still closed on this
    // path.
    if (w.failed) {
        f_close(w.h);
        return -1;
    }
    // Closing can fail too, so the done message waits until it has succeeded.
    if (f_close(w.h) < 0) {
        wuc_dberr(fname, ename);
        return -1;
    }
    wuc_prtmsg(wuc_msgtext(lib ? MSGLIBDONE : MSGPRGDONE), ename);
    return 0;
}

// Reports the not-found warning of the class.
static void notfound(int eclass, const char *name)
{
    wuc_prtwrn(-1, eclass == WUC_CLLIB ? WRNLIBNFOUND : WRNPRGNFOUND, 1, 0, name);
}

static void deleted(int eclass, const char *name)
{
    wuc_prtmsg(wuc_msgtext(eclass == WUC_CLLIB ? MSGDLDONE : MSGDPDONE), name);
}

int wuc_ddbdelelem(const char *fname, const char *name, int eclass, int wcmode)
{
    ddb_handle h = f_open(fname, 1);
    if (h < 0) {
        wuc_dberr(fname, name);
        return -1;
    }
    // Without wildcard mode, '*' and '?' are ordinary characters of the name.
    if (!wcmode || !strpbrk(name, "*?")) {
        // Status 128 means that no such element exists; it gives a warning and the function still
        // returns 0.
        if (f_delete(h, eclass, name) == 0)
            deleted(eclass, name);
        else if (d_errstat == 128)
            notfound(eclass, name);
        else {
            wuc_dberr(fname, name);
            f_close(h);
            return -1;
        }
    } else {
        // Walk the class in key order; a deletion changes the key tree, so
        // the walk starts again after the last name that did not match.
        char last[DDB_MAXNAME + 1] = "";
        int count = 0;
        for (;;) {
            int r;
            // An empty last means that no name has been passed over yet, so the walk begins at the
            // front, also after a deletion there. For keys A1, B1, B2, C1 and pattern B*: A1 is
            // kept as last, B1 is deleted, the walk resumes behind A1 and deletes B2, then C1
            // becomes last and the next step ends with 128.
            if (!last[0])
                r = f_first(h, eclass);
            else {
                r = f_search(h, eclass, last);
                if (r == 0)
                    r = f_end(h);
                if (r == 0)
                    r = f_next(h);
            }
            if (r < 0) {
                if (d_errstat == 128)
                    break;
                wuc_dberr(fname, last[0] ? last : name);
                f_close(h);
                return -1;
            }
            char key[DDB_MAXNAME + 1];
            // The name is copied out of the shared f_curkey because it is still needed after the
            // calls that follow.
            snprintf(key, sizeof key, "%s", f_curkey);
            if (f_end(h) < 0) {
                wuc_dberr(fname, key);
                f_close(h);
                return -1;
            }
            if (su_wcfilecomp(key, name, 0)) {
                if (f_delete(h, eclass, key) < 0) {
                    wuc_dberr(fname, key);
                    f_close(h);
                    return -1;
                }
                deleted(eclass, key);
                count++;
            } else {
                snprintf(last, sizeof last, "%s", key);
            }
        }
        // One warning for the whole pattern, given only when the complete walk deleted nothing.
        if (count == 0)
            notfound(eclass, name);
    }
    if (f_close(h) < 0) {
        wuc_dberr(fname, name);
        return -1;
    }
    return 0;
}

} // namespace compiler
