// Element copies between files and new element names.
//
// A copy works through a list of (class, name) pairs: it starts with the
// requested element and grows by the reference table of every element whose
// header is read, each pair entered once, so cycles of references end. The
// list is the source handle's reference table.
//
// An element is copied record byte for byte (header and modification time
// unchanged). When it replaces an element of the destination, the new record
// is complete before the key is switched to it and the old record erased, so
// a failing copy never loses the old element.
//
// From a file opened for salvage each element's stream is decoded whole
// before it is copied, so that a copy never carries bytes that no reader
// could take.
#include "base/filedamage.h"
#include "base/fileacc_int.h"

#include <string.h>

#include "base/filesys_int.h"
#include "base/memalloc.h"

// Copies the record at addr of src into a new record of dst; its address,
// or -1.
static int32_t fcopyrec(ddb_handle dst, ddb_handle src, int32_t addr, unsigned char *buf)
{
    int32_t len = d_getstart(src, addr);
    if (len < 0) {
        if (d_errstat == DDB_EINVAL)
            D_DAMAGED();
        return -1;
    }
    int st;
    if (d_putstart(dst) != 0)
        goto fail;
    while (len > 0) {
        int n = len < F_BUFSIZE ? len : F_BUFSIZE;
        if (fgetrec(src, buf, n) != 0) {
            if (d_errstat == DDB_EEND)
                D_DAMAGED();
            goto fail;
        }
        if (fputrec(dst, buf, n) != 0)
            goto fail;
        len -= n;
    }
    if (d_getend(src) != 0)
        return -1;
    return d_putend(dst);
fail:
    // The destination's record is ended and erased again, so that its file
    // is left with no operation under way.
    st = d_errstat;
    d_getend(src);
    fdropput(dst);
    d_errstat = st;
    return -1;
}

// Report of the elements a copy from a salvage handle passes over.
static void (*fsalvfn)(int32_t eclass, const char *name, void *ctx);
static void *fsalvctx;

void f_setsalvagereport(void (*fn)(int32_t eclass, const char *name, void *ctx), void *ctx)
{
    fsalvfn = fn;
    fsalvctx = ctx;
}

// Reads the header of the element at addr of the salvage handle h into the
// table own and checks its whole stream. 0; -1 with 6 when the element does
// not decode (an unknown format number included); -1 with another status
// when the read itself failed.
static int fsalvread(ddb_handle h, int32_t addr, int32_t cls, const char *nm, fref_table *own)
{
    int r = fstartread(h, addr, cls, nm, own);
    if (r == 0)
        r = fverifyread(h, own->count);
    if (r != 0 && d_errstat == DDB_EFORMAT)
        D_DAMAGED();
    int st = d_errstat;
    if (fendread(h) != 0 && r == 0)
        return -1;
    d_errstat = st;
    return r;
}

// The work of f_refcopy (update 0) and f_refupdate (update 1).
static int refupdcopy(ddb_handle dst, ddb_handle src, int32_t eclass, const char *name, int replace,
                      int update)
{
    if (!fcheck(dst, FS_IDLE) || !fcheck(src, FS_IDLE) || !fcheckname(name))
        return -1;
    // Copying into the file itself would erase what it reads.
    if (dst == src || d_samefile(dst, src) || !fa[dst].writable)
        return ferr(DDB_EINVAL);
    finfo_entry &fd = finfo[dst];
    finfo_entry &fs = finfo[src];
    if (!fs.wbuf) {
        fs.wbuf = static_cast<unsigned char *>(m_malloc(F_BUFSIZE));
        if (!fs.wbuf)
            return ferr(DDB_ENOMEM);
    }
    fd.state = F_BROKEN;
    fd.found = 0;
    fs.found = 0;
    fref_table *list = &fs.refs;
    freftabclear(list);
    if (frefenter(list, eclass, name) < 0)
        return -1;

    for (int i = 0; i < list->count; i++) {
        int32_t cls = list->refs[i]->refclass;
        char nm[DDB_MAXNAME + 1];
        strcpy(nm, list->refs[i]->name);
        ddb_handle from = (i == 0 && update) ? dst : src;
        // From a file opened for salvage only elements whose streams decode
        // are copied: one that does not is passed over and reported, the
        // requested one fails the copy with 6 before anything is written.
        int salvage = fa[from].salvage;
        int32_t addr = fkeyfind(from, cls, nm);
        if (salvage && addr == -1 && d_errstat == DDB_EDAMAGED && i > 0) {
            if (fsalvfn)
                fsalvfn(cls, nm, fsalvctx);
            continue;
        }
        if (addr == -2) {
            if (i == 0) {
                freftabclear(list);
                fd.state = F_IDLE;
                d_errstat = DDB_ENOTFOUND;
                return -1;
            }
            continue;           // a missing referenced element is skipped
        }
        if (addr < 0)
            return -1;
        // The header names the elements this one references.
        if (salvage) {
            fref_table own = {};
            int r = fsalvread(from, addr, cls, nm, &own);
            for (int k = 0; r == 0 && k < own.count; k++)
                if (frefenter(list, own.refs[k]->refclass, own.refs[k]->name) < 0)
                    r = -2;
            int st = d_errstat;
            freftabclear(&own);
            d_errstat = st;
            if (r == -1 && st == DDB_EDAMAGED) {
                if (i == 0) {
                    freftabclear(list);
                    fd.state = F_IDLE;
                    d_errstat = DDB_EDAMAGED;
                    return -1;
                }
                if (fsalvfn)
                    fsalvfn(cls, nm, fsalvctx);
                continue;
            }
            if (r != 0)
                return -1;
        } else {
            if (fstartread(from, addr, cls, nm, list) != 0) {
                fendread(from);
                return -1;
            }
            if (fendread(from) != 0)
                return -1;
        }
        if (i == 0 && update)
            continue;
        int32_t old = fkeyfind(dst, cls, nm);
        if (old == -1)
            return -1;
        if (old >= 0 && !replace)
            continue;           // kept; its references are still followed
        int32_t naddr = fcopyrec(dst, src, addr, fs.wbuf);
        if (naddr < 0 || d_setkeyclass(dst, cls) != 0)
            return -1;
        if (old < 0) {
            if (d_inskey(dst, nm, naddr) != 0)
                return -1;
        } else if (d_modkey(dst, nm, naddr) != 0 || d_erase(dst, old) != 0)
            return -1;
    }
    freftabclear(list);
    fd.state = F_IDLE;
    return 0;
}

int f_refcopy(ddb_handle dst, ddb_handle src, int32_t eclass, const char *name, int replace)
{
    return refupdcopy(dst, src, eclass, name, replace, 0);
}

int f_refupdate(ddb_handle dst, ddb_handle src, int32_t eclass, const char *name, int replace)
{
    return refupdcopy(dst, src, eclass, name, replace, 1);
}

// ---- New names --------------------------------------------------------------

// 1 when key has the pattern's length and characters, with digits in the
// run [s, t).
static int fnamematch(const char *key, const char *pattern, int s, int t)
{
    if (strlen(key) != strlen(pattern))
        return 0;
    for (int i = 0; pattern[i]; i++) {
        if (i >= s && i < t) {
            if (key[i] < '0' || key[i] > '9')
                return 0;
        } else if (key[i] != pattern[i])
            return 0;
    }
    return 1;
}

int f_newkey(ddb_handle h, int32_t eclass, const char *pattern, char *result)
{
    if (!fcheck(h, FS_IDLE))
        return -1;
    if (!pattern || !result || strlen(pattern) > DDB_MAXNAME)
        return ferr(DDB_EINVAL);
    const char *q = strchr(pattern, '?');
    if (!q)
        return ferr(DDB_EINVAL);
    int s = static_cast<int>(q - pattern);
    int t = s;
    while (pattern[t] == '?')
        t++;
    if (strchr(pattern + t, '?'))
        return ferr(DDB_EINVAL);
    char lo[DDB_MAXNAME + 1], hi[DDB_MAXNAME + 1], cand[DDB_MAXNAME + 1];
    strcpy(lo, pattern);
    strcpy(hi, pattern);
    for (int i = s; i < t; i++) {
        lo[i] = i == s ? '1' : '0';
        hi[i] = '9';
    }
    int saved = d_errstat;
    if (d_setkeyclass(h, eclass) != 0)
        return -1;

    // Walk down from the highest candidate to the first name of the form.
    int found = 0;
    d_errstat = 0;
    int32_t r = d_lekey(h, hi);
    for (;;) {
        if (r == -1 && d_errstat != 0) {
            if (d_errstat != DDB_ENOTFOUND)
                return -1;
            break;
        }
        if (!d_lastkey || strlen(d_lastkey) > DDB_MAXNAME)
            return D_DAMAGED();
        char cur[DDB_MAXNAME + 1];
        strcpy(cur, d_lastkey);
        if (strcmp(cur, lo) < 0)
            break;
        if (fnamematch(cur, pattern, s, t)) {
            strcpy(cand, cur);
            found = 1;
            break;
        }
        d_errstat = 0;
        r = d_ltkey(h, cur);
    }
    if (found) {
        int i = t - 1;
        for (; i >= s && cand[i] == '9'; i--)
            cand[i] = '0';
        if (i < s)
            return ferr(DDB_ENOTFOUND);
        cand[i]++;
    } else
        strcpy(cand, lo);

    int32_t a = fkeyfind(h, eclass, cand);
    if (a == -1)
        return -1;
    if (a >= 0)
        return ferr(DDB_ENOTFOUND);
    strcpy(result, cand);
    d_errstat = saved;
    return 0;
}
