// Element layer: handles, storing and loading element streams, deletion and
// the running checksum. See fileacc.h for the stream format.
#include "base/filedamage.h"
#include "base/fileacc_int.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "base/chksum.h"
#include "base/filecode.h"
#include "base/filesys_int.h"
#include "base/memalloc.h"

finfo_entry finfo[DDB_MAXHANDLES];
char f_curkey[DDB_MAXNAME + 1];

static int finitdone;
static long fclock = -1;        // clock seam: fixed store time, -1 system clock

// ---- Handles ----------------------------------------------------------------

static void finit()
{
    if (finitdone)
        return;
    for (auto &e : finfo) {
        memset(&e, 0, sizeof e);
        e.state = F_CLOSED;
        e.spillfd = -1;
        e.lastref = -1;
    }
    finitdone = 1;
}

int fcheck(ddb_handle h, int statemask)
{
    finit();
    if (h < 0 || h >= DDB_MAXHANDLES || !((1 << (finfo[h].state + 2)) & statemask) || !d_isopen(h)) {
        d_errstat = DDB_EINVAL;
        return 0;
    }
    return 1;
}

// The light check of the value calls: only the state (a handle that is
// storing or loading was open when it began).
static inline finfo_entry *fstate(ddb_handle h, int statemask)
{
    if (h < 0 || h >= DDB_MAXHANDLES || !finitdone || !((1 << (finfo[h].state + 2)) & statemask)) {
        d_errstat = DDB_EINVAL;
        return nullptr;
    }
    return &finfo[h];
}

int fcheckname(const char *name)
{
    if (!name || !name[0] || strlen(name) > DDB_MAXNAME) {
        d_errstat = DDB_EINVAL;
        return 0;
    }
    return 1;
}

static int fwritable(ddb_handle h)
{
    if (!fa[h].writable) {
        d_errstat = DDB_EINVAL;
        return 0;
    }
    return 1;
}

int ferr(int status)
{
    d_errstat = status;
    return -1;
}

// Closes and deletes a store's spill file; -1 with status 3 when that fails.
static int fdropspill(finfo_entry &e)
{
    int r = 0;
    if (e.spillfd >= 0) {
        if (close(e.spillfd) != 0)
            r = -1;
        if (e.spillname && unlink(e.spillname) != 0)
            r = -1;
        e.spillfd = -1;
    }
    m_free(e.spillname);
    e.spillname = nullptr;
    if (r != 0)
        d_errstat = DDB_EIO;
    return r;
}

// Releases everything a handle entry holds and marks it closed.
static void fdiscard(finfo_entry &e)
{
    int st = d_errstat;
    fdropspill(e);
    d_errstat = st;
    m_free(e.wbuf);
    freftabclear(&e.refs);
    memset(&e, 0, sizeof e);
    e.state = F_CLOSED;
    e.spillfd = -1;
    e.lastref = -1;
}

// An empty regular file: what f_tempfname leaves, to be made a database.
static int fisempty(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

ddb_handle f_open(const char *path, int mode)
{
    finit();
    ddb_handle h;
    switch (mode) {
    case 0:
        h = d_open(path, 0);
        break;
    case 1:
        h = d_open(path, 1);
        if (h < 0 && (d_errstat == DDB_ENOFILE || (d_errstat == DDB_EIO && fisempty(path))))
            h = d_creat(path);
        break;
    case 2:
        h = d_creat(path);
        break;
    default:
        d_errstat = DDB_EINVAL;
        return -1;
    }
    if (h < 0)
        return -1;
    // A record-level handle can be released under this layer (a failed
    // flush); whatever its entry still held goes now.
    fdiscard(finfo[h]);
    finfo[h].state = F_IDLE;
    return h;
}

ddb_handle f_opensalvage(const char *path)
{
    finit();
    ddb_handle h = d_opensalvage(path);
    if (h < 0)
        return -1;
    fdiscard(finfo[h]);
    finfo[h].state = F_IDLE;
    return h;
}

int f_close(ddb_handle h)
{
    finit();
    if (h < 0 || h >= DDB_MAXHANDLES || finfo[h].state == F_CLOSED)
        return ferr(DDB_EINVAL);
    fdiscard(finfo[h]);
    return d_close(h);
}

void f_reset()
{
    finit();
    for (int h = 0; h < DDB_MAXHANDLES; h++)
        if (finfo[h].state != F_CLOSED) {
            if (d_isopen(h))
                f_close(h);
            else
                fdiscard(finfo[h]);
        }
    fclock = -1;
    f_setsalvagereport(nullptr, nullptr);
}

void f_setclock(long t)
{
    fclock = t < 0 ? -1 : t;
}

// ---- Reference tables -------------------------------------------------------

void freftabclear(fref_table *t)
{
    for (int i = 0; i < t->nchunks; i++)
        m_free(t->chunks[i]);
    m_free(t->chunks);
    m_free(t->refs);
    m_free(t->hash);
    memset(t, 0, sizeof *t);
}

static uint32_t frefhash(int32_t eclass, const char *name)
{
    uint32_t x = 2166136261u ^ static_cast<uint32_t>(eclass);
    x *= 16777619u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++) {
        x ^= *p;
        x *= 16777619u;
    }
    return x;
}

static int frefrehash(fref_table *t, int hcap)
{
    int *nh = static_cast<int *>(m_malloc(sizeof(int) * hcap));
    if (!nh)
        return -1;
    memset(nh, 0, sizeof(int) * hcap);
    for (int i = 0; i < t->count; i++) {
        uint32_t k = frefhash(t->refs[i]->refclass, t->refs[i]->name) & (hcap - 1);
        while (nh[k])
            k = (k + 1) & (hcap - 1);
        nh[k] = i + 1;
    }
    m_free(t->hash);
    t->hash = nh;
    t->hcap = hcap;
    return 0;
}

int frefenter(fref_table *t, int32_t eclass, const char *name)
{
    uint32_t hv = frefhash(eclass, name);
    if (t->hcap) {
        for (uint32_t k = hv & (t->hcap - 1); t->hash[k]; k = (k + 1) & (t->hcap - 1)) {
            ddb_ref_entry *r = t->refs[t->hash[k] - 1];
            if (r->refclass == eclass && strcmp(r->name, name) == 0)
                return t->hash[k] - 1;
        }
    }
    if (t->count == t->cap) {
        auto **nr = static_cast<ddb_ref_entry **>(
            m_realloc(t->refs, sizeof(ddb_ref_entry *) * (t->cap + FREF_STEP)));
        if (!nr)
            goto nomem;
        t->refs = nr;
        auto **nc = static_cast<ddb_ref_entry **>(
            m_realloc(t->chunks, sizeof(ddb_ref_entry *) * (t->nchunks + 1)));
        if (!nc)
            goto nomem;
        t->chunks = nc;
        auto *chunk = static_cast<ddb_ref_entry *>(m_malloc(sizeof(ddb_ref_entry) * FREF_STEP));
        if (!chunk)
            goto nomem;
        t->chunks[t->nchunks++] = chunk;
        for (int i = 0; i < FREF_STEP; i++)
            t->refs[t->cap + i] = &chunk[i];
        t->cap += FREF_STEP;
    }
    if ((t->count + 1) * 2 > t->hcap && frefrehash(t, t->hcap ? t->hcap * 2 : 32) != 0)
        goto nomem;
    {
        ddb_ref_entry *r = t->refs[t->count];
        strcpy(r->name, name);
        r->refclass = eclass;
        r->id = -1;
        uint32_t k = hv & (t->hcap - 1);
        while (t->hash[k])
            k = (k + 1) & (t->hcap - 1);
        t->hash[k] = t->count + 1;
        return t->count++;
    }
nomem:
    d_errstat = DDB_ENOMEM;
    return -1;
}

// ---- Record bytes -----------------------------------------------------------

int fputrec(ddb_handle h, const unsigned char *p, int n)
{
    return n > 0 ? d_putbytes(h, p, n) : 0;
}

int fgetrec(ddb_handle h, unsigned char *p, int n)
{
    while (n > 0) {
        int k = dgetrun(h, p, n);
        if (k < 0)
            return -1;
        p += k;
        n -= k;
    }
    return 0;
}

void fdropput(ddb_handle h)
{
    if (!d_isopen(h) || fa[h].dataopstate != 2)
        return;
    int st = d_errstat;
    int32_t a = d_putend(h);
    if (a >= 0)
        d_erase(h, a);
    d_errstat = st;
}

// ---- Reading through the window ---------------------------------------------

// Refills the empty window from the record: 0, or -1 with 131 when the
// record has no more bytes.
static int ffill(finfo_entry &e, ddb_handle h)
{
    if (e.ckon) {
        e.ck = ck_crc32(e.ck, e.rbuf + e.ckpos, e.rpos - e.ckpos);
        e.ckpos = 0;
    }
    int first = e.rcnt == 0;
    e.rpos = e.rcnt = 0;
    if (e.rleft <= 0)
        return ferr(DDB_EEND);
    if (fa[h].dataopstate != 1)
        return D_DAMAGED();      // the record level ended the read at damage
    // Unbuffered, the first window (the element's header, most often all a
    // listing reads) takes what the record's current piece holds, and each
    // later one a run of the pieces after it, up to the first that would
    // fail, so that a damaged piece is met only when a value needs it;
    // buffered, a whole chunk.
    unsigned char *dst = e.bufmode ? e.wbuf : e.rwin;
    int cap = e.bufmode ? F_BUFSIZE : F_RWIN;
    int n = e.rleft < cap ? e.rleft : cap;
    if (e.bufmode)
        n = fgetrec(h, dst, n) == 0 ? n : -1;
    else if (first)
        n = d_getbytes(h, dst, n < F_RPIECE ? n : F_RPIECE);
    else
        n = dgetrun(h, dst, n);
    if (n < 0) {
        // The record ended before its length: damaged.
        if (d_errstat == DDB_EEND)
            D_DAMAGED();
        return -1;
    }
    e.rbuf = dst;
    e.rcnt = n;
    e.rleft -= n;
    return 0;
}

// The next byte, not consumed; -1 with 131 at the end of the record.
static inline int fpeek(finfo_entry &e, ddb_handle h)
{
    if (e.rpos < e.rcnt)
        return e.rbuf[e.rpos];
    if (ffill(e, h) != 0)
        return -1;
    return e.rbuf[0];
}

// n bytes inside a value; the record ending first is damage (6).
static int fgetn(finfo_entry &e, ddb_handle h, unsigned char *p, int n)
{
    while (n > 0) {
        if (e.rpos == e.rcnt && ffill(e, h) != 0) {
            if (d_errstat == DDB_EEND)
                D_DAMAGED();
            return -1;
        }
        int k = e.rcnt - e.rpos < n ? e.rcnt - e.rpos : n;
        if (p) {
            memcpy(p, e.rbuf + e.rpos, k);
            p += k;
        }
        e.rpos += k;
        n -= k;
    }
    return 0;
}

// The integer of len bytes at the read position.
static inline int fgetint(finfo_entry &e, ddb_handle h, int len, int old, int32_t *v)
{
    if (e.rcnt - e.rpos >= len) {
        const unsigned char *p = e.rbuf + e.rpos;
        *v = old ? f_decoldint(p) : f_decint(p);
        e.rpos += len;
        return 0;
    }
    unsigned char t[F_MAXINTLEN];
    if (fgetn(e, h, t, len) != 0)
        return -1;
    *v = old ? f_decoldint(t) : f_decint(t);
    return 0;
}

// A string up to and including its zero byte into buf (limit + 1 bytes);
// with buf null the string is passed over. Longer than limit: 6.
static int fgetstr(finfo_entry &e, ddb_handle h, char *buf, int limit)
{
    int n = 0;
    for (;;) {
        if (e.rpos == e.rcnt && ffill(e, h) != 0) {
            if (d_errstat == DDB_EEND)
                D_DAMAGED();
            break;
        }
        const unsigned char *p = e.rbuf + e.rpos;
        int scan = e.rcnt - e.rpos;
        if (buf && scan > limit + 1 - n)
            scan = limit + 1 - n;
        auto *z = static_cast<const unsigned char *>(memchr(p, 0, scan));
        int k = z ? static_cast<int>(z - p) : scan;
        if (buf)
            memcpy(buf + n, p, z ? k + 1 : k);
        n += k;
        e.rpos += z ? k + 1 : k;
        if (z)
            return 0;
        if (buf && n > limit) {
            // Pass the rest of the string, so the next value can be read.
            if (fgetstr(e, h, nullptr, 0) == 0)
                D_DAMAGED();
            break;
        }
    }
    if (buf)
        buf[0] = 0;
    return -1;
}

// Consumes the section marks before a value and returns its lead byte (not
// consumed); -1 with 131 at the end of the record.
static inline int flead(finfo_entry &e, ddb_handle h)
{
    for (;;) {
        int b = fpeek(e, h);
        if (b < 0)
            return -1;
        if (b == F_TAG_OPSECT)
            e.depth++;
        else if (b == F_TAG_CLSECT) {
            if (e.depth == 0)
                return D_DAMAGED();
            e.depth--;
        } else
            return b;
        e.rpos++;
    }
}

// Kind of the value that lead byte b starts, -1 for an invalid lead byte.
static int fleadtype(int b)
{
    if (f_intlen(b))
        return F_TYPEINT;
    switch (b) {
    case F_TAG_REAL:
        return F_TYPEREAL;
    case F_TAG_STR:
        return F_TYPESTR;
    case F_TAG_REF:
        return F_TYPEREF;
    }
    return -1;
}

// A lead byte that is not the one asked for: 8 for another kind of value
// (left unread), 6 for an invalid one.
static int fmismatch(int b)
{
    if (fleadtype(b) < 0)
        return D_DAMAGED();
    d_errstat = DDB_ETYPE;
    return -1;
}

// ---- Loading ----------------------------------------------------------------

// The value calls' common case, checked before anything else: a loading
// handle of the tagged format whose window holds the whole value at its
// read position (no section marks before it). Null when the value is to be
// read the careful way.
static inline finfo_entry *fquick(ddb_handle h, int need)
{
    if (static_cast<unsigned>(h) >= DDB_MAXHANDLES)
        return nullptr;
    finfo_entry *e = &finfo[h];
    if (e->state != F_LOADING || e->format == 0 || e->rcnt - e->rpos < need)
        return nullptr;
    return e;
}

[[gnu::noinline]] static int floadintslow(ddb_handle h, int32_t *v)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    if (!e)
        return -1;
    if (e->format == 0) {
        int b = fpeek(*e, h);
        return b < 0 ? -1 : fgetint(*e, h, f_oldintlen(b), 1, v);
    }
    int b = flead(*e, h);
    if (b < 0)
        return -1;
    int len = f_intlen(b);
    if (!len)
        return fmismatch(b);
    return fgetint(*e, h, len, 0, v);
}

static inline int floadint(ddb_handle h, int32_t *v)
{
    finfo_entry *e = fquick(h, F_MAXINTLEN);
    if (e) {
        const unsigned char *p = e->rbuf + e->rpos;
        int len = f_intlen(*p);
        if (len) {
            *v = f_decint(p);
            e->rpos += len;
            return 0;
        }
    }
    return floadintslow(h, v);
}

int f_loadint(ddb_handle h, int *v)
{
    int32_t x;
    if (floadint(h, &x) != 0)
        return -1;
    *v = x;
    return 0;
}

int f_loadlong(ddb_handle h, int32_t *v)
{
    return floadint(h, v);
}

[[gnu::noinline]] static int floaddblslow(ddb_handle h, double *x)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    if (!e)
        return -1;
    if (e->format != 0) {
        int b = flead(*e, h);
        if (b < 0)
            return -1;
        if (b != F_TAG_REAL)
            return fmismatch(b);
        e->rpos++;
    } else if (fpeek(*e, h) < 0)
        return -1;
    if (e->rcnt - e->rpos >= 4) {
        *x = f_decreal(e->rbuf + e->rpos);
        e->rpos += 4;
        return 0;
    }
    unsigned char t[4];
    if (fgetn(*e, h, t, 4) != 0)
        return -1;
    *x = f_decreal(t);
    return 0;
}

int f_loaddbl(ddb_handle h, double *x)
{
    finfo_entry *e = fquick(h, 5);
    if (e && e->rbuf[e->rpos] == F_TAG_REAL) {
        *x = f_decreal(e->rbuf + e->rpos + 1);
        e->rpos += 5;
        return 0;
    }
    return floaddblslow(h, x);
}

int f_loadstr(ddb_handle h, char *buf, int limit)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    if (!e)
        return -1;
    if (!buf || limit < 0)
        return ferr(DDB_EINVAL);
    if (e->format != 0) {
        int b = flead(*e, h);
        if (b < 0)
            return -1;
        if (b != F_TAG_STR)
            return fmismatch(b);
        e->rpos++;
    } else if (fpeek(*e, h) < 0)
        return -1;
    return fgetstr(*e, h, buf, limit);
}

// Reads a reference value and returns its table index.
static int floadrefidx(ddb_handle h)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    if (!e)
        return -1;
    int32_t idx;
    if (e->format != 0) {
        int b = flead(*e, h);
        if (b < 0)
            return -1;
        if (b != F_TAG_REF)
            return fmismatch(b);
        e->rpos++;
        b = fpeek(*e, h);
        if (b < 0 || !f_intlen(b))
            return D_DAMAGED();
        if (fgetint(*e, h, f_intlen(b), 0, &idx) != 0)
            return -1;
    } else {
        int b = fpeek(*e, h);
        if (b < 0 || fgetint(*e, h, f_oldintlen(b), 1, &idx) != 0)
            return -1;
    }
    if (idx < 0 || idx >= e->refs.count)
        return D_DAMAGED();
    e->lastref = idx;
    return idx;
}

int f_loadref(ddb_handle h, int32_t *eclass, char *name)
{
    int i = floadrefidx(h);
    if (i < 0)
        return -1;
    const ddb_ref_entry *r = finfo[h].refs.refs[i];
    *eclass = r->refclass;
    strcpy(name, r->name);
    return 0;
}

int f_loadrid(ddb_handle h, int32_t *eclass, ddb_ref_entry **entry, int32_t *id)
{
    int i = floadrefidx(h);
    if (i < 0)
        return -1;
    ddb_ref_entry *r = finfo[h].refs.refs[i];
    if (eclass)
        *eclass = r->refclass;
    if (entry)
        *entry = r;
    if (id)
        *id = r->id;
    return 0;
}

int f_setlastid(ddb_handle h, int32_t id)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    if (!e)
        return -1;
    if (e->lastref < 0)
        return D_DAMAGED();
    e->refs.refs[e->lastref]->id = id;
    return 0;
}

int f_gettype(ddb_handle h)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    if (!e)
        return -1;
    if (e->format == 0)
        return ferr(DDB_EOLDFMT);
    int b = flead(*e, h);
    if (b < 0)
        return -1;
    int t = fleadtype(b);
    return t < 0 ? D_DAMAGED() : t;
}

// Passes over the value that lead byte b starts (tagged format).
static int fskipvalue(finfo_entry &e, ddb_handle h, int b)
{
    int len = f_intlen(b);
    if (len)
        return fgetn(e, h, nullptr, len);
    switch (b) {
    case F_TAG_REAL:
        return fgetn(e, h, nullptr, 5);
    case F_TAG_STR:
        e.rpos++;
        return fgetstr(e, h, nullptr, 0);
    case F_TAG_REF:
        e.rpos++;
        b = fpeek(e, h);
        if (b < 0 || !f_intlen(b))
            return D_DAMAGED();
        return fgetn(e, h, nullptr, f_intlen(b));
    }
    return D_DAMAGED();
}

int f_loadskipsect(ddb_handle h)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    if (!e)
        return -1;
    if (e->format == 0)
        return ferr(DDB_EOLDFMT);
    // Pass close marks until an open mark; a value first, or the end of the
    // values, means no section.
    for (;;) {
        int b = fpeek(*e, h);
        if (b < 0)
            return d_errstat == DDB_EEND ? ferr(DDB_ETYPE) : -1;
        if (b == F_TAG_OPSECT)
            break;
        if (b != F_TAG_CLSECT)
            return ferr(DDB_ETYPE);
        if (e->depth == 0)
            return D_DAMAGED();
        e->depth--;
        e->rpos++;
    }
    int base = e->depth;
    e->depth++;
    e->rpos++;
    while (e->depth > base) {
        int b = fpeek(*e, h);
        if (b < 0) {
            if (d_errstat == DDB_EEND)
                D_DAMAGED();
            return -1;
        }
        if (b == F_TAG_OPSECT) {
            e->depth++;
            e->rpos++;
        } else if (b == F_TAG_CLSECT) {
            e->depth--;
            e->rpos++;
        } else if (fskipvalue(*e, h, b) != 0)
            return -1;
    }
    return 0;
}

// Walks the rest of the values of e up to the end of the record, checking
// each: a valid lead byte, every byte of the value present, a string ended
// by its zero, a reference index below nrefs, and every section closed that
// was opened. 0, or -1 with 6 (damaged) or the status of the record level.
static int fverifyrest(finfo_entry &e, ddb_handle h, int nrefs)
{
    if (e.format == 0) {
        // Old-format values carry no tags to check: only their bytes.
        while (e.rleft > 0 || e.rpos < e.rcnt) {
            e.rpos = e.rcnt;
            if (e.rleft > 0 && ffill(e, h) != 0)
                return -1;
        }
        return 0;
    }
    for (;;) {
        int b = fpeek(e, h);
        if (b < 0)
            break;
        if (b == F_TAG_OPSECT) {
            e.depth++;
            e.rpos++;
        } else if (b == F_TAG_CLSECT) {
            if (e.depth == 0)
                return D_DAMAGED();
            e.depth--;
            e.rpos++;
        } else if (b == F_TAG_REF) {
            e.rpos++;
            b = fpeek(e, h);
            int32_t idx;
            if (b < 0 || !f_intlen(b)) {
                if (b < 0 && d_errstat != DDB_EEND)
                    return -1;
                return D_DAMAGED();
            }
            if (fgetint(e, h, f_intlen(b), 0, &idx) != 0)
                return -1;
            if (idx < 0 || idx >= nrefs)
                return D_DAMAGED();
        } else if (fskipvalue(e, h, b) != 0)
            return -1;
    }
    if (d_errstat != DDB_EEND)
        return -1;
    return e.depth == 0 ? 0 : D_DAMAGED();
}

int f_loadverify(ddb_handle h)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    if (!e)
        return -1;
    return fverifyrest(*e, h, e->refs.count);
}

int fverifyread(ddb_handle h, int nrefs)
{
    return fverifyrest(finfo[h], h, nrefs);
}

int f_getrefcount(ddb_handle h)
{
    finfo_entry *e = fstate(h, FS_LOADING | FS_STORING);
    return e ? e->refs.count : -1;
}

int f_getrefentry(ddb_handle h, int i, int32_t *eclass, char *name)
{
    finfo_entry *e = fstate(h, FS_LOADING | FS_STORING);
    if (!e)
        return -1;
    if (i < 0 || i >= e->refs.count)
        return ferr(DDB_EINVAL);
    *eclass = e->refs.refs[i]->refclass;
    strcpy(name, e->refs.refs[i]->name);
    return 0;
}

int f_getformat(ddb_handle h)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    return e ? (e->format != 0) : -1;
}

int f_getupdtime(ddb_handle h, int *second, int *minute, int *hour, int *day, int *month, int *year)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    if (!e)
        return -1;
    if (e->format == 0)
        return ferr(DDB_EOLDFMT);
    *second = e->updtime[0];
    *minute = e->updtime[1];
    *hour = e->updtime[2];
    *day = e->updtime[3];
    *month = e->updtime[4];
    *year = e->updtime[5];
    return 0;
}

int f_loadbufmode(ddb_handle h, int mode)
{
    finfo_entry *e = fstate(h, FS_LOADING);
    if (!e)
        return -1;
    if (mode != 0 && mode != 1)
        return ferr(DDB_EINVAL);
    if (mode && !e->wbuf) {
        e->wbuf = static_cast<unsigned char *>(m_malloc(F_BUFSIZE));
        if (!e->wbuf)
            return ferr(DDB_ENOMEM);
    }
    // Bytes already in the window are read from there; the mode decides
    // where the next chunk goes.
    e->bufmode = mode;
    return 0;
}

// ---- Element header ---------------------------------------------------------

// A header integer: any tagged form (or the old form), no section marks.
static int fhint(finfo_entry &e, ddb_handle h, int32_t *v)
{
    int b = fpeek(e, h);
    if (b < 0) {
        if (d_errstat == DDB_EEND)
            D_DAMAGED();
        return -1;
    }
    if (e.format == 0)
        return fgetint(e, h, f_oldintlen(b), 1, v);
    if (!f_intlen(b))
        return D_DAMAGED();
    return fgetint(e, h, f_intlen(b), 0, v);
}

static int fhstr(finfo_entry &e, ddb_handle h, char *name)
{
    if (e.format != 0) {
        int b = fpeek(e, h);
        if (b < 0 && d_errstat == DDB_EEND)
            D_DAMAGED();
        if (b < 0)
            return -1;
        if (b != F_TAG_STR)
            return D_DAMAGED();
        e.rpos++;
    }
    return fgetstr(e, h, name, DDB_MAXNAME);
}

int fstartread(ddb_handle h, int32_t addr, int32_t eclass, const char *name, fref_table *refs)
{
    finfo_entry &e = finfo[h];
    e.rbuf = e.rwin;
    e.rpos = e.rcnt = 0;
    e.bufmode = 0;
    e.depth = 0;
    e.ckon = 0;
    e.lastref = -1;
    e.reading = 0;
    int32_t len = d_getstart(h, addr);
    if (len < 0) {
        if (d_errstat == DDB_EINVAL)
            D_DAMAGED();
        return -1;
    }
    e.reading = 1;
    e.rleft = len;

    // The mark -1 reads the same in both formats; anything else is the
    // class of an old-format element.
    int32_t v;
    e.format = 0;
    if (fhint(e, h, &v) != 0)
        return -1;
    int32_t cls;
    char nm[DDB_MAXNAME + 1];
    if (v == -1) {
        e.format = F_FORMAT;
        if (fhint(e, h, &v) != 0)
            return -1;
        if (v < 1 || v > F_FORMAT)
            return ferr(DDB_EFORMAT);
        e.format = v;
        if (fhint(e, h, &cls) != 0 || fhstr(e, h, nm) != 0)
            return -1;
        for (int i = 0; i < 6; i++)
            if (fhint(e, h, &v) != 0)
                return -1;
            else
                e.updtime[i] = v;
    } else {
        cls = v;
        if (fhstr(e, h, nm) != 0)
            return -1;
    }
    if (cls != eclass || strcmp(nm, name) != 0)
        return D_DAMAGED();
    e.eclass = cls;
    strcpy(e.ename, nm);
    for (;;) {
        if (fhint(e, h, &v) != 0)
            return -1;
        if (v == -1)
            break;
        if (fhstr(e, h, nm) != 0)
            return -1;
        if (!nm[0])
            return D_DAMAGED();
        if (frefenter(refs, v, nm) < 0)
            return -1;
    }
    return 0;
}

int fendread(ddb_handle h)
{
    finfo_entry &e = finfo[h];
    if (!e.reading)
        return 0;
    e.reading = 0;
    // A read that failed at the record level is ended there already.
    if (fa[h].dataopstate != 1)
        return 0;
    return d_getend(h);
}

// A key's data value: the record address, or -1 with the status of the key
// call (a stored value of -1 cannot name a record: 6).
static int32_t fkeyaddr(int32_t r)
{
    if (r == -1 && d_errstat == 0)
        D_DAMAGED();
    return r;
}

int32_t fkeyfind(ddb_handle h, int32_t eclass, const char *name)
{
    int st = d_errstat;
    if (d_setkeyclass(h, eclass) != 0)
        return -1;
    d_errstat = 0;
    int32_t a = fkeyaddr(d_findkey(h, name));
    if (a != -1)
        return a;
    if (d_errstat != DDB_ENOTFOUND)
        return -1;
    d_errstat = st;
    return -2;
}

// Starts loading the element whose key was just found.
static int fbeginload(ddb_handle h, int32_t eclass, const char *name, int32_t addr)
{
    finfo_entry &e = finfo[h];
    char nm[DDB_MAXNAME + 1];
    strcpy(nm, name);           // name may be d_lastkey, which the next key call overwrites
    e.found = 1;
    e.eclass = eclass;
    strcpy(e.ename, nm);
    strcpy(f_curkey, nm);
    freftabclear(&e.refs);
    e.state = F_LOADING;
    return fstartread(h, addr, eclass, nm, &e.refs);
}

int f_search(ddb_handle h, int32_t eclass, const char *name)
{
    if (!fcheck(h, FS_IDLE) || !fcheckname(name))
        return -1;
    finfo[h].found = 0;
    int32_t addr = fkeyfind(h, eclass, name);
    if (addr == -2)
        return ferr(DDB_ENOTFOUND);
    if (addr < 0)
        return -1;
    return fbeginload(h, eclass, name, addr);
}

// The element at the key a stepping call just returned.
static int fstepload(ddb_handle h, int32_t eclass, int32_t addr)
{
    if (addr == -1)
        return -1;
    if (!d_lastkey || strlen(d_lastkey) > DDB_MAXNAME || !d_lastkey[0])
        return D_DAMAGED();
    return fbeginload(h, eclass, d_lastkey, addr);
}

int f_first(ddb_handle h, int32_t eclass)
{
    if (!fcheck(h, FS_IDLE))
        return -1;
    finfo[h].found = 0;
    if (d_setkeyclass(h, eclass) != 0)
        return -1;
    d_errstat = 0;
    return fstepload(h, eclass, fkeyaddr(d_gtkey(h, nullptr)));
}

int f_next(ddb_handle h)
{
    if (!fcheck(h, FS_IDLE))
        return -1;
    finfo_entry &e = finfo[h];
    if (!e.found)
        return ferr(DDB_EINVAL);
    e.found = 0;
    if (d_setkeyclass(h, e.eclass) != 0)
        return -1;
    d_errstat = 0;
    return fstepload(h, e.eclass, fkeyaddr(d_gtkey(h, e.ename)));
}

int f_isloading(ddb_handle h)
{
    finit();
    return h >= 0 && h < DDB_MAXHANDLES && finfo[h].state == F_LOADING;
}

// ---- Storing ----------------------------------------------------------------

// Writes the full value buffer to the spill file, creating it first.
static int fspill(finfo_entry &e)
{
    if (e.ckon) {
        e.ck = ck_crc32(e.ck, e.wbuf + e.ckpos, e.wpos - e.ckpos);
        e.ckpos = 0;
    }
    if (e.spillfd < 0) {
        const char *nm;
        int fd = loctempname(&nm);
        if (fd < 0)
            return -1;
        e.spillname = static_cast<char *>(m_malloc(strlen(nm) + 1));
        if (!e.spillname) {
            close(fd);
            unlink(nm);
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        strcpy(e.spillname, nm);
        e.spillfd = fd;
    }
    const unsigned char *p = e.wbuf;
    int n = e.wpos;
    while (n > 0) {
        ssize_t w = write(e.spillfd, p, n);
        if (w <= 0) {
            if (w < 0 && errno == EINTR)
                continue;
            d_errstat = DDB_EIO;
            return -1;
        }
        p += w;
        n -= static_cast<int>(w);
    }
    e.wpos = 0;
    return 0;
}

// Appends n value bytes, spilling every full buffer.
static int fputslow(finfo_entry &e, const unsigned char *p, int64_t n)
{
    if (e.wcount + n > F_MAXSTREAM)
        return ferr(DDB_ELIMIT);
    e.wcount += n;
    while (n > 0) {
        if (e.wpos == F_BUFSIZE && fspill(e) != 0)
            return -1;
        int k = F_BUFSIZE - e.wpos < n ? F_BUFSIZE - e.wpos : static_cast<int>(n);
        memcpy(e.wbuf + e.wpos, p, k);
        e.wpos += k;
        p += k;
        n -= k;
    }
    return 0;
}

// Room for a value of at most n bytes in the buffer, within the limit.
static inline int froom(const finfo_entry &e, int n)
{
    return e.wpos <= F_BUFSIZE - n && e.wcount <= F_MAXSTREAM - n;
}

static inline int fputint(finfo_entry &e, int32_t v)
{
    if (froom(e, F_MAXINTLEN)) {
        int n = f_encint(e.wbuf + e.wpos, v);
        e.wpos += n;
        e.wcount += n;
        return 0;
    }
    unsigned char t[F_MAXINTLEN];
    return fputslow(e, t, f_encint(t, v));
}

static inline int fputbyte(finfo_entry &e, int b)
{
    if (froom(e, 1)) {
        e.wbuf[e.wpos++] = static_cast<unsigned char>(b);
        e.wcount++;
        return 0;
    }
    unsigned char t = static_cast<unsigned char>(b);
    return fputslow(e, &t, 1);
}

int f_storestart(ddb_handle h, int32_t eclass, const char *name, int replace)
{
    if (!fcheck(h, FS_IDLE) || !fcheckname(name) || !fwritable(h))
        return -1;
    finfo_entry &e = finfo[h];
    e.found = 0;
    if (!replace) {
        int32_t a = fkeyfind(h, eclass, name);
        if (a == -1)
            return -1;
        if (a >= 0)
            return ferr(DDB_EEXISTS);
    }
    if (!e.wbuf) {
        e.wbuf = static_cast<unsigned char *>(m_malloc(F_BUFSIZE));
        if (!e.wbuf)
            return ferr(DDB_ENOMEM);
    }
    freftabclear(&e.refs);
    e.eclass = eclass;
    strcpy(e.ename, name);
    e.replace = replace;
    e.depth = 0;
    e.ckon = 0;
    e.wpos = 0;
    e.wcount = 0;
    e.bufmode = 0;
    e.rpos = e.rcnt = 0;
    e.state = F_STORING;
    return 0;
}

int f_storeint(ddb_handle h, int v)
{
    finfo_entry *e = fstate(h, FS_STORING);
    return e ? fputint(*e, v) : -1;
}

int f_storelong(ddb_handle h, int32_t v)
{
    finfo_entry *e = fstate(h, FS_STORING);
    return e ? fputint(*e, v) : -1;
}

int f_storedbl(ddb_handle h, double x)
{
    finfo_entry *e = fstate(h, FS_STORING);
    if (!e)
        return -1;
    if (froom(*e, 5)) {
        e->wbuf[e->wpos] = F_TAG_REAL;
        f_encreal(e->wbuf + e->wpos + 1, x);
        e->wpos += 5;
        e->wcount += 5;
        return 0;
    }
    unsigned char t[5] = {F_TAG_REAL};
    f_encreal(t + 1, x);
    return fputslow(*e, t, 5);
}

int f_storestr(ddb_handle h, const char *s, int limit)
{
    finfo_entry *e = fstate(h, FS_STORING);
    if (!e)
        return -1;
    if (!s || limit < 0)
        return ferr(DDB_EINVAL);
    size_t n = strlen(s);
    if (n > static_cast<size_t>(limit))
        return ferr(DDB_EINVAL);
    if (n >= F_MAXSTREAM)
        return ferr(DDB_ELIMIT);
    if (froom(*e, static_cast<int>(n) + 2)) {
        unsigned char *p = e->wbuf + e->wpos;
        p[0] = F_TAG_STR;
        memcpy(p + 1, s, n + 1);
        e->wpos += static_cast<int>(n) + 2;
        e->wcount += static_cast<int64_t>(n) + 2;
        return 0;
    }
    if (e->wcount + static_cast<int64_t>(n) + 2 > F_MAXSTREAM)
        return ferr(DDB_ELIMIT);
    unsigned char tag = F_TAG_STR;
    if (fputslow(*e, &tag, 1) != 0)
        return -1;
    return fputslow(*e, reinterpret_cast<const unsigned char *>(s), static_cast<int64_t>(n) + 1);
}

static int fputref(finfo_entry &e, int idx)
{
    if (froom(e, 1 + F_MAXINTLEN)) {
        e.wbuf[e.wpos] = F_TAG_REF;
        int n = 1 + f_encint(e.wbuf + e.wpos + 1, idx);
        e.wpos += n;
        e.wcount += n;
        return 0;
    }
    unsigned char t[1 + F_MAXINTLEN] = {F_TAG_REF};
    return fputslow(e, t, 1 + f_encint(t + 1, idx));
}

int f_storenid(ddb_handle h, int32_t eclass, const char *name)
{
    finfo_entry *e = fstate(h, FS_STORING);
    if (!e || !fcheckname(name))
        return -1;
    return frefenter(&e->refs, eclass, name);
}

int f_storeref(ddb_handle h, int32_t eclass, const char *name)
{
    int idx = f_storenid(h, eclass, name);
    return idx < 0 ? -1 : fputref(finfo[h], idx);
}

int f_storetid(ddb_handle h, int index)
{
    finfo_entry *e = fstate(h, FS_STORING);
    if (!e)
        return -1;
    if (index < 0 || index >= e->refs.count)
        return ferr(DDB_EINVAL);
    return fputref(*e, index);
}

int f_storeopsect(ddb_handle h)
{
    finfo_entry *e = fstate(h, FS_STORING);
    if (!e)
        return -1;
    if (e->depth >= F_MAXSECT)
        return ferr(DDB_ELIMIT);
    if (fputbyte(*e, F_TAG_OPSECT) != 0)
        return -1;
    e->depth++;
    return 0;
}

int f_storeclsect(ddb_handle h)
{
    finfo_entry *e = fstate(h, FS_STORING);
    if (!e)
        return -1;
    if (e->depth == 0)
        return ferr(DDB_EINVAL);
    if (fputbyte(*e, F_TAG_CLSECT) != 0)
        return -1;
    e->depth--;
    return 0;
}

// Writes the element header straight into the record being written.
static int fputhead(ddb_handle h, const finfo_entry &e)
{
    unsigned char b[512];
    int n = 0;
    time_t t = fclock >= 0 ? static_cast<time_t>(fclock) : time(nullptr);
    struct tm tm;
    if (!localtime_r(&t, &tm))
        memset(&tm, 0, sizeof tm);
    n += f_encint(b + n, -1);
    n += f_encint(b + n, F_FORMAT);
    n += f_encint(b + n, e.eclass);
    b[n++] = F_TAG_STR;
    size_t len = strlen(e.ename) + 1;
    memcpy(b + n, e.ename, len);
    n += static_cast<int>(len);
    const int tv[6] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900};
    for (int v : tv)
        n += f_encint(b + n, v);
    for (int i = 0; i < e.refs.count; i++) {
        // One pair takes at most 5 + 1 + 40 + 1 bytes.
        if (n > static_cast<int>(sizeof b) - 48) {
            if (fputrec(h, b, n) != 0)
                return -1;
            n = 0;
        }
        const ddb_ref_entry *r = e.refs.refs[i];
        n += f_encint(b + n, r->refclass);
        b[n++] = F_TAG_STR;
        len = strlen(r->name) + 1;
        memcpy(b + n, r->name, len);
        n += static_cast<int>(len);
    }
    n += f_encint(b + n, -1);
    return fputrec(h, b, n);
}

// The values: from the buffer, or chunk by chunk back from the spill file.
static int fputvalues(ddb_handle h, finfo_entry &e)
{
    if (e.spillfd < 0)
        return fputrec(h, e.wbuf, e.wpos);
    if (e.wpos > 0 && fspill(e) != 0)
        return -1;
    if (lseek(e.spillfd, 0, SEEK_SET) != 0)
        return ferr(DDB_EIO);
    int64_t left = e.wcount;
    while (left > 0) {
        int want = left < F_BUFSIZE ? static_cast<int>(left) : F_BUFSIZE;
        int got = 0;
        while (got < want) {
            ssize_t r = read(e.spillfd, e.wbuf + got, want - got);
            if (r <= 0) {
                if (r < 0 && errno == EINTR)
                    continue;
                d_errstat = DDB_EIO;
                return -1;
            }
            got += static_cast<int>(r);
        }
        if (fputrec(h, e.wbuf, want) != 0)
            return -1;
        left -= want;
    }
    return 0;
}

static int fendstore(ddb_handle h)
{
    finfo_entry &e = finfo[h];
    e.state = F_BROKEN;
    e.ckon = 0;
    while (e.depth > 0) {
        if (fputbyte(e, F_TAG_CLSECT) != 0)
            return -1;
        e.depth--;
    }
    if (d_putstart(h) != 0)
        return -1;
    if (fputhead(h, e) != 0 || fputvalues(h, e) != 0) {
        fdropput(h);
        return -1;
    }
    int32_t addr = d_putend(h);
    if (addr < 0)
        return -1;
    freftabclear(&e.refs);
    if (fdropspill(e) != 0) {
        d_erase(h, addr);
        d_errstat = DDB_EIO;
        return -1;
    }
    if (d_setkeyclass(h, e.eclass) != 0)
        return -1;
    if (e.replace) {
        // The old element stays whole until the key names the new one.
        int32_t old;
        int r = d_setkey(h, e.ename, addr, &old);
        if (r < 0 || (r == 1 && d_erase(h, old) != 0))
            return -1;
    } else if (d_inskey(h, e.ename, addr) != 0) {
        if (d_errstat != DDB_EEXISTS)
            return -1;
        // Stored meanwhile through another handle of the file.
        d_erase(h, addr);
        d_errstat = DDB_EEXISTS;
        return -1;
    }
    e.state = F_IDLE;
    return 0;
}

int f_end(ddb_handle h)
{
    if (!fcheck(h, FS_STORING | FS_LOADING))
        return -1;
    finfo_entry &e = finfo[h];
    if (e.state == F_STORING)
        return fendstore(h);
    e.ckon = 0;
    freftabclear(&e.refs);
    e.lastref = -1;
    e.state = F_IDLE;
    return fendread(h);
}

// ---- Other ------------------------------------------------------------------

int f_delete(ddb_handle h, int32_t eclass, const char *name)
{
    if (!fcheck(h, FS_IDLE) || !fcheckname(name) || !fwritable(h))
        return -1;
    if (d_setkeyclass(h, eclass) != 0 || d_delkey(h, name) != 0)
        return -1;
    return d_erase(h, d_lastdrec);
}

int f_chksumstart(ddb_handle h)
{
    finfo_entry *e = fstate(h, FS_STORING | FS_LOADING);
    if (!e || e->ckon)
        return ferr(DDB_EINVAL);
    e->ckon = 1;
    e->ck = 0;
    e->ckdepth = e->depth;
    e->ckpos = e->state == F_STORING ? e->wpos : e->rpos;
    return 0;
}

int f_chksumend(ddb_handle h, int32_t *value)
{
    finfo_entry *e = fstate(h, FS_STORING | FS_LOADING);
    if (!e || !e->ckon)
        return ferr(DDB_EINVAL);
    if (e->state == F_STORING) {
        e->ck = ck_crc32(e->ck, e->wbuf + e->ckpos, e->wpos - e->ckpos);
    } else {
        // Consume the marks that bring the depth back to where it started.
        while (e->depth != e->ckdepth) {
            int b = fpeek(*e, h);
            if (b == F_TAG_OPSECT && e->depth < e->ckdepth)
                e->depth++;
            else if (b == F_TAG_CLSECT && e->depth > e->ckdepth)
                e->depth--;
            else
                break;
            e->rpos++;
        }
        e->ck = ck_crc32(e->ck, e->rbuf + e->ckpos, e->rpos - e->ckpos);
    }
    e->ckon = 0;
    *value = static_cast<int32_t>(e->ck);
    return 0;
}
