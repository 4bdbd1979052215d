// Relational tables in a database file: the catalog, the free-class list,
// rows and their indexes, and the table operations of one statement. See
// filerel.h for the records and keys.
#include "base/filedamage.h"
#include "base/filerel.h"

#include <algorithm>
#include <stdio.h>
#include <string.h>

#include "base/filecode.h"
#include "base/filesys_int.h"
#include "base/memalloc.h"
#include "base/memlist.h"

du_table **tabl;
int tabn, tabcap;
int tabuse = -1;
du_value curval = {DU_TEMPTY, 0, 0.0, nullptr, 0};
char du_errstring[DDB_MAXNAME + 1];
du_datafunc curdatafunc;

static du_table *newtab;       // the table between du_tabstart and du_tabend

static void seterrstring(const char *s)
{
    size_t n = s ? strnlen(s, DDB_MAXNAME) : 0;
    memcpy(du_errstring, s ? s : "", n);
    du_errstring[n] = 0;
}

static int validname(const char *s)
{
    return s && *s && strlen(s) <= DDB_MAXNAME;
}

static int validclass(int32_t c)
{
    return c >= DU_FIRSTCLASS && c <= DU_LASTCLASS;
}

// ---- Reading records --------------------------------------------------------
// Addresses read from keys and lists come from the file: one that does not
// lead to a record is damage (6), not a caller's mistake (7).

#define DU_RDBUF 512           // first piece of a record taken at once

struct du_reader {
    ddb_handle h;
    int32_t left;               // bytes of the record not yet read
    const unsigned char *mem;   // the record's bytes when they are in memory, else null
    unsigned char buf[DU_RDBUF]; // bytes of the open read's first piece, taken at its start
    int bufn, bufpos;
};

static int rdstart(du_reader *r, ddb_handle h, int32_t addr)
{
    r->h = h;
    r->left = 0;
    r->mem = nullptr;
    r->bufn = r->bufpos = 0;
    if (addr < 0) {
        D_DAMAGED();
        return -1;
    }
    // A record in the slots of one block, as most are, comes whole into
    // the buffer from one read of its block and is read from memory.
    const unsigned char *b = dwholeblock(h, addr >> 5, nullptr);
    int32_t whole = b ? dwholerec(b, nullptr, addr & 31, r->buf, DU_RDBUF) : -2;
    if (whole >= 0) {
        r->mem = r->buf;
        r->left = whole;
        return 0;
    }
    int32_t len = d_getstart(h, addr);
    if (len < 0) {
        if (d_errstat == DDB_EINVAL && d_isopen(h))
            D_DAMAGED();
        return -1;
    }
    r->left = len;
    // The first piece, which d_getstart has loaded, in one call rather than
    // byte by byte; later pieces are read as the bytes are asked for. A
    // failure here is met again, as before, by the first byte read.
    if (len > 0) {
        int status = d_errstat;
        int got = d_getbytes(h, r->buf, len < DU_RDBUF ? len : DU_RDBUF);
        if (got > 0)
            r->bufn = got;
        d_errstat = status;
    }
    return 0;
}

// Ends the read; a failure status already set survives it.
static int rdend(du_reader *r, int rc)
{
    if (r->mem)
        return rc;
    int status = d_errstat;
    int e = d_getend(r->h);
    if (rc != 0) {
        d_errstat = status;
        return rc;
    }
    return e;
}

static int rdbyte(du_reader *r)
{
    if (r->left <= 0) {
        D_DAMAGED();
        return -1;
    }
    if (r->mem) {
        r->left--;
        return *r->mem++;
    }
    if (r->bufpos < r->bufn) {
        r->left--;
        return r->buf[r->bufpos++];
    }
    int c = d_getchar(r->h);
    if (c < 0) {
        if (d_errstat == DDB_EEND)
            D_DAMAGED();
        return -1;
    }
    r->left--;
    return c;
}

static int isintlead(int c)
{
    return c <= DU_TAG_INT32;
}

// Lead bytes that name a value of some type (another type than the one
// expected is 8, a byte that names none is 6).
static int isvaluelead(int c)
{
    return isintlead(c) || c == DU_TAG_DOUBLE || c == DU_TAG_STRING || c == DU_TAG_NOINT ||
           c == DU_TAG_NODOUBLE || c == DU_TAG_NOSTRING;
}

// The rest of an integer whose lead byte c was read.
static int rdintrest(du_reader *r, int c, int32_t *v)
{
    int more;
    uint32_t u;
    if (c <= 0x7F) {
        *v = (c & 0x40) ? c - 0x80 : c;
        return 0;
    }
    more = f_intlen(static_cast<unsigned>(c)) - 1;
    if (r->mem && r->left >= more) {
        // Every byte in memory: the element stream's decoding of the same
        // forms.
        *v = f_decint(r->mem - 1);
        r->mem += more;
        r->left -= more;
        return 0;
    }
    if (c <= 0xBF) {
        more = 1;
        u = static_cast<uint32_t>(c & 0x3F);
    } else if (c <= 0xDF) {
        more = 3;
        u = static_cast<uint32_t>(c & 0x1F);
    } else {
        more = 4;
        u = 0;
    }
    for (int i = 0; i < more; i++) {
        int b = rdbyte(r);
        if (b < 0)
            return -1;
        u = u << 8 | static_cast<uint32_t>(b);
    }
    if (more == 1)
        *v = (u & 0x2000) ? static_cast<int32_t>(u) - 0x4000 : static_cast<int32_t>(u);
    else if (more == 3)
        *v = (u & 0x10000000) ? static_cast<int32_t>(u) - 0x20000000 : static_cast<int32_t>(u);
    else
        *v = static_cast<int32_t>(u);
    return 0;
}

// An integer of the record's structure (counts, classes, addresses).
static int rdint(du_reader *r, int32_t *v)
{
    if (r->mem && r->left > 0 && isintlead(*r->mem) && r->left >= f_intlen(*r->mem)) {
        int n = f_intlen(*r->mem);
        *v = f_decint(r->mem);
        r->mem += n;
        r->left -= n;
        return 0;
    }
    int c = rdbyte(r);
    if (c < 0)
        return -1;
    if (!isintlead(c)) {
        D_DAMAGED();
        return -1;
    }
    return rdintrest(r, c, v);
}

// The bytes of a string after its lead byte, into buf; more than limit
// characters give status toolong. Returns the string's length, or -1.
static int rdstrrest(du_reader *r, char *buf, int limit, int toolong)
{
    if (r->mem) {
        // The same outcome from the bytes in memory: the terminator within
        // the record and the limit, else too long, else the record's end.
        int32_t m = r->left < limit + 1 ? r->left : limit + 1;
        const void *z = memchr(r->mem, 0, static_cast<size_t>(m));
        if (z) {
            int32_t n = static_cast<int32_t>(static_cast<const unsigned char *>(z) - r->mem);
            memcpy(buf, r->mem, static_cast<size_t>(n) + 1);
            r->mem += n + 1;
            r->left -= n + 1;
            return n;
        }
        if (m == limit + 1) {
            d_errstat = toolong;
            return -1;
        }
        r->mem += m;
        r->left -= m;
        D_DAMAGED();
        return -1;
    }
    for (int n = 0;; n++) {
        int c = rdbyte(r);
        if (c < 0)
            return -1;
        if (c == 0) {
            buf[n] = 0;
            return n;
        }
        if (n >= limit) {
            d_errstat = toolong;
            return -1;
        }
        buf[n] = static_cast<char>(c);
    }
}

// A field value of the given type into v (emptied first).
static int rdfieldin(du_reader *r, int type, du_value *v, char **old, size_t oldcap);

static int rdfield(du_reader *r, int type, du_value *v)
{
    if (r->mem && r->left > 0 && !v->str && (type == DU_TINT || type == DU_TBOOL) && isintlead(*r->mem) &&
        r->left >= f_intlen(*r->mem)) {
        // The common case of a row in memory: an integer whose every byte
        // is there.
        int n = f_intlen(*r->mem);
        *v = du_value{type, f_decint(r->mem), 0.0, nullptr, 1};
        v->dval = v->ival;
        r->mem += n;
        r->left -= n;
        return 0;
    }
    // The text of the value before is used again for a text that fits it.
    char *old = v->str;
    size_t oldcap = old ? strlen(old) + 1 : 0;
    v->str = nullptr;
    int rc = rdfieldin(r, type, v, &old, oldcap);
    m_free(old);
    return rc;
}

static int rdfieldin(du_reader *r, int type, du_value *v, char **old, size_t oldcap)
{
    du_clearvalue(v);
    v->kind = type;
    int c = rdbyte(r);
    if (c < 0)
        return -1;
    switch (type) {
    case DU_TINT:
    case DU_TBOOL:
        if (c == DU_TAG_NOINT)
            return 0;
        if (isintlead(c)) {
            if (rdintrest(r, c, &v->ival) != 0)
                return -1;
            v->dval = v->ival;
            v->present = 1;
            return 0;
        }
        break;
    case DU_TFLOAT:
        if (c == DU_TAG_NODOUBLE)
            return 0;
        if (c == DU_TAG_DOUBLE) {
            uint64_t bits = 0;
            for (int i = 0; i < 8; i++) {
                int b = rdbyte(r);
                if (b < 0)
                    return -1;
                bits = bits << 8 | static_cast<uint64_t>(b);
            }
            memcpy(&v->dval, &bits, sizeof bits);
            double t = v->dval;
            v->ival = t >= 2147483647.0 ? INT32_MAX : t <= -2147483648.0 ? INT32_MIN
                      : t == t ? static_cast<int32_t>(t) : 0;
            v->present = 1;
            return 0;
        }
        break;
    default:
        if (c == DU_TAG_NOSTRING)
            return 0;
        if (c == DU_TAG_STRING) {
            char buf[DU_MAXSTR + 1];
            int len = rdstrrest(r, buf, DU_MAXSTR, DU_ELONGSTR);
            if (len < 0)
                return -1;
            size_t n = static_cast<size_t>(len) + 1;
            if (n <= oldcap) {
                v->str = *old;
                *old = nullptr;
            } else {
                v->str = static_cast<char *>(m_malloc(n));
            }
            if (!v->str) {
                d_errstat = DDB_ENOMEM;
                return -1;
            }
            memcpy(v->str, buf, n);
            v->present = 1;
            return 0;
        }
        break;
    }
    if (!isvaluelead(c))
        return D_DAMAGED();
    d_errstat = DDB_ETYPE;
    return -1;
}

// Passes over a field value of the given type in bytes held in memory,
// with every check of rdfield and the same statuses, decoding nothing.
static int rdskip(du_reader *r, int type)
{
    int c = rdbyte(r);
    if (c < 0)
        return -1;
    int32_t more = -1;
    switch (type) {
    case DU_TINT:
    case DU_TBOOL:
        if (c == DU_TAG_NOINT)
            return 0;
        if (isintlead(c))
            more = c <= 0x7F ? 0 : c <= 0xBF ? 1 : c <= 0xDF ? 3 : 4;
        break;
    case DU_TFLOAT:
        if (c == DU_TAG_NODOUBLE)
            return 0;
        if (c == DU_TAG_DOUBLE)
            more = 8;
        break;
    default:
        if (c == DU_TAG_NOSTRING)
            return 0;
        if (c == DU_TAG_STRING) {
            int32_t m = r->left < DU_MAXSTR + 1 ? r->left : DU_MAXSTR + 1;
            const void *z = memchr(r->mem, 0, static_cast<size_t>(m));
            if (z) {
                int32_t n = static_cast<int32_t>(static_cast<const unsigned char *>(z) - r->mem) + 1;
                r->mem += n;
                r->left -= n;
                return 0;
            }
            if (m == DU_MAXSTR + 1) {
                d_errstat = DU_ELONGSTR;
                return -1;
            }
            r->mem += m;
            r->left = 0;
            return D_DAMAGED();
        }
        break;
    }
    if (more >= 0) {
        if (r->left < more) {
            r->mem += r->left;
            r->left = 0;
            return D_DAMAGED();
        }
        r->mem += more;
        r->left -= more;
        return 0;
    }
    if (!isvaluelead(c))
        return D_DAMAGED();
    d_errstat = DDB_ETYPE;
    return -1;
}

static int32_t writebuf(ddb_handle h, const du_buf *b)
{
    if (d_putstart(h) != 0)
        return -1;
    for (int i = 0; i < b->n; i++)
        if (d_putchar(h, b->p[i]) != 0)
            return -1;
    return d_putend(h);
}

static int eraserec(ddb_handle h, int32_t addr)
{
    if (addr < 0) {
        D_DAMAGED();
        return -1;
    }
    if (d_erase(h, addr) != 0) {
        if (d_errstat == DDB_EINVAL && d_isopen(h))
            D_DAMAGED();
        return -1;
    }
    return 0;
}

// Finds a key of class c: its value (a record address), or -1. A key whose
// value is not an address is damage.
static int32_t findaddr(ddb_handle h, int32_t c, const char *key)
{
    if (d_setkeyclass(h, c) != 0)
        return -1;
    d_errstat = 0;
    int32_t a = d_findkey(h, key);
    if (a < 0 && d_errstat == 0)
        D_DAMAGED();
    return a;
}

// The first key of class c (its name into key), or -1 (128 when none).
static int32_t firstaddr(ddb_handle h, int32_t c, char *key)
{
    if (d_setkeyclass(h, c) != 0)
        return -1;
    d_errstat = 0;
    int32_t a = d_gtkey(h, nullptr);
    if (a < 0) {
        if (d_errstat == 0)
            D_DAMAGED();
        return -1;
    }
    snprintf(key, DDB_MAXNAME + 1, "%s", d_lastkey);
    return a;
}

// ---- Row lists --------------------------------------------------------------

int readadditemlist(ddb_handle h, int32_t addr, du_itemlist *l)
{
    du_reader r;
    if (rdstart(&r, h, addr) != 0)
        return -1;
    int32_t count;
    int rc = rdint(&r, &count);
    if (rc == 0 && (count < 0 || count > r.left)) {
        D_DAMAGED();
        rc = -1;
    }
    int first = l->n;
    for (int32_t i = 0; rc == 0 && i < count; i++) {
        int32_t a;
        rc = rdint(&r, &a);
        if (rc == 0 && (a < 0 || (l->n > first && a <= l->item[l->n - 1]))) {
            D_DAMAGED();
            rc = -1;
        }
        if (rc == 0)
            rc = du_additem(l, a);
    }
    return rdend(&r, rc);
}

int readitemlist(ddb_handle h, int32_t addr, du_itemlist *l)
{
    l->n = 0;
    return readadditemlist(h, addr, l);
}

int32_t writeitemlist(ddb_handle h, const du_itemlist *l)
{
    du_buf b = {nullptr, 0, 0};
    int rc = du_putint(&b, l->n);
    for (int i = 0; rc == 0 && i < l->n; i++)
        rc = du_putint(&b, l->item[i]);
    int32_t a = rc == 0 ? writebuf(h, &b) : -1;
    du_freebuf(&b);
    return a;
}

// ---- Free-class list --------------------------------------------------------

// Reads the free-class list; its record address into *addr.
static int readclasslist(ddb_handle h, int32_t *addr, du_itemlist *l)
{
    int32_t a = findaddr(h, DU_INFOCLASS, DU_INFOKEY);
    if (a < 0) {
        seterrstring(DU_INFOKEY);
        return -1;
    }
    if (readitemlist(h, a, l) != 0)
        return -1;
    if (l->n == 0 || !validclass(l->item[0]) || !validclass(l->item[l->n - 1])) {
        D_DAMAGED();
        return -1;
    }
    *addr = a;
    return 0;
}

// Writes the list as a new record in place of the old one.
static int writeclasslist(ddb_handle h, int32_t old, const du_itemlist *l)
{
    int32_t a = writeitemlist(h, l);
    if (a < 0 || d_setkeyclass(h, DU_INFOCLASS) != 0 || d_modkey(h, DU_INFOKEY, a) != 0)
        return -1;
    return eraserec(h, old);
}

int32_t getfreeclass(ddb_handle h)
{
    du_itemlist l = {nullptr, 0, 0};
    int32_t old, c = -1;
    if (readclasslist(h, &old, &l) == 0) {
        c = l.item[0];
        if (l.n == 1) {
            if (c + 1 > DU_LASTCLASS) {
                d_errstat = DU_ENOCLASS;
                c = -1;
            } else {
                l.item[0] = c + 1;
            }
        } else {
            memmove(l.item, l.item + 1, sizeof(int32_t) * static_cast<size_t>(l.n - 1));
            l.n--;
        }
        if (c >= 0 && writeclasslist(h, old, &l) != 0)
            c = -1;
    }
    du_freeitemlist(&l);
    return c;
}

int addfreeclass(ddb_handle h, int32_t c)
{
    du_itemlist l = {nullptr, 0, 0};
    int32_t old;
    int rc = readclasslist(h, &old, &l);
    if (rc == 0 && (!validclass(c) || c >= l.item[l.n - 1])) {
        D_DAMAGED();      // the class is free already
        rc = -1;
    }
    if (rc == 0)
        rc = du_insitemlist(&l, c);
    if (rc == 0) {
        while (l.n >= 2 && l.item[l.n - 1] == l.item[l.n - 2] + 1)
            l.n--;
        rc = writeclasslist(h, old, &l);
    }
    du_freeitemlist(&l);
    return rc;
}

// ---- Descriptors ------------------------------------------------------------

static du_table *newdesc(const char *name)
{
    du_table *t = static_cast<du_table *>(m_malloc(sizeof(du_table)));
    if (!t) {
        d_errstat = DDB_ENOMEM;
        return nullptr;
    }
    memset(t, 0, sizeof *t);
    snprintf(t->name, sizeof t->name, "%s", name);
    t->nextrow = 1;
    t->recaddr = -1;
    t->usecount = 1;
    return t;
}

static void freescan(du_table *t);

static void freedesc(du_table *t)
{
    if (!t)
        return;
    freescan(t);
    for (int i = 0; t->vals && i < t->fieldn; i++)
        du_clearvalue(&t->vals[i]);
    m_free(t->vals);
    m_free(t->fields);
    m_free(t);
}

static int addfield(du_table *t, int type, int32_t iclass, const char *name)
{
    int i = m_alloclistelem(&t->fields, &t->fieldn, &t->fieldcap, static_cast<int>(sizeof(du_field)), 8);
    if (i < 0) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    t->fields[i].type = type;
    t->fields[i].iclass = iclass;
    snprintf(t->fields[i].name, sizeof t->fields[i].name, "%s", name);
    return 0;
}

// One empty value slot per field, with its place in the current row's
// bytes and its lazy flag in the same block.
static int allocvals(du_table *t)
{
    size_t n = static_cast<size_t>(t->fieldn ? t->fieldn : 1);
    t->vals = static_cast<du_value *>(m_malloc((sizeof(du_value) + sizeof(int32_t) + 1) * n));
    if (!t->vals) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    t->rowoff = reinterpret_cast<int32_t *>(t->vals + n);
    t->lazy = reinterpret_cast<unsigned char *>(t->rowoff + n);
    for (int i = 0; i < t->fieldn; i++) {
        t->vals[i] = du_value{t->fields[i].type, 0, 0.0, nullptr, 0};
        t->rowoff[i] = -1;
        t->lazy[i] = 0;
    }
    t->defer = 0;
    t->pending = 0;
    return 0;
}

static void setnextrow(du_table *t, int32_t n)
{
    t->nextrow = n;
    if (n > 0)
        du_rowkey(n, t->nextkey);
    else
        t->nextkey[0] = 0;
}

// The next row number of a loaded table: one above the last row key, 1 for
// an empty table.
static int findnextrow(ddb_handle h, du_table *t)
{
    char key[DDB_MAXNAME + 1];
    d_errstat = 0;
    int32_t last = d_setkeyclass(h, t->rowclass) == 0 ? d_ltkey(h, nullptr) : -1;
    if (last < 0 && d_errstat == DDB_ENOTFOUND) {
        setnextrow(t, 1);
        return 0;
    }
    if (last < 0 && d_errstat != 0)
        return -1;
    int32_t n;
    size_t kl = strnlen(d_lastkey, sizeof key - 1);
    memcpy(key, d_lastkey, kl);
    key[kl] = 0;
    if (du_parserowkey(key, &n) != 0)
        return -1;
    setnextrow(t, n == INT32_MAX ? -1 : n + 1);
    return 0;
}

// The fields of a catalog record.
static int rdcatalog(du_reader *r, du_table *t)
{
    int32_t format, type, iclass;
    if (rdint(r, &format) != 0)
        return -1;
    if (format != DU_CATFORMAT) {
        if (format < DU_CATFORMAT)
            return D_DAMAGED();
        d_errstat = DDB_EFORMAT;
        return -1;
    }
    if (rdint(r, &t->rowclass) != 0)
        return -1;
    if (!validclass(t->rowclass)) {
        D_DAMAGED();
        return -1;
    }
    for (;;) {
        if (rdint(r, &type) != 0)
            return -1;
        if (type == DU_CATEND)
            return 0;
        char name[DDB_MAXNAME + 1];
        if (type < DU_TINT || type > DU_TBOOL || rdint(r, &iclass) != 0 || !validclass(iclass) ||
            rdbyte(r) != DU_TAG_STRING || rdstrrest(r, name, DDB_MAXNAME, DDB_EDAMAGED) < 0 ||
            !*name) {
            if (d_errstat != DDB_EIO && d_errstat != DDB_ENOMEM)
                D_DAMAGED();
            return -1;
        }
        if (addfield(t, type, iclass, name) != 0)
            return -1;
    }
}

// Loads a table's catalog record into a new descriptor: 266 when the
// catalog does not hold the name. Without `withnext` the next row number is
// left unknown (0) until a row is stored.
static du_table *loadtab(ddb_handle h, const char *name, int withnext)
{
    seterrstring(name);
    if (!validname(name)) {
        d_errstat = DDB_EINVAL;
        return nullptr;
    }
    int32_t a = findaddr(h, DU_CATCLASS, name);
    if (a < 0) {
        if (d_errstat == DDB_ENOTFOUND)
            d_errstat = DU_ENOTABLE;
        return nullptr;
    }
    du_table *t = newdesc(name);
    if (!t)
        return nullptr;
    du_reader r;
    if (rdstart(&r, h, a) != 0 || rdend(&r, rdcatalog(&r, t)) != 0 || allocvals(t) != 0) {
        freedesc(t);
        return nullptr;
    }
    if (!withnext) {
        t->nextrow = 0;
    } else if (findnextrow(h, t) != 0) {
        freedesc(t);
        return nullptr;
    }
    return t;
}

void du_freetabs()
{
    du_forgetrows();
    for (int i = 0; i < tabn; i++)
        freedesc(tabl[i]);
    m_free(tabl);
    tabl = nullptr;
    tabn = tabcap = 0;
    tabuse = -1;
    freedesc(newtab);
    newtab = nullptr;
}

void du_reset()
{
    du_freetabs();
    du_clearvalue(&curval);
    du_errstring[0] = 0;
    curdatafunc = nullptr;
}

static du_table *usedtab(int t)
{
    if (t < 0 || t > tabuse) {
        d_errstat = DDB_EINVAL;
        return nullptr;
    }
    return tabl[t];
}

static int preptab(ddb_handle h, const char *name, int withnext)
{
    if (!name) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    for (int i = 0; i <= tabuse; i++)
        if (strcmp(tabl[i]->name, name) == 0) {
            tabl[i]->usecount++;
            return i;
        }
    du_table *t = loadtab(h, name, withnext);
    if (!t)
        return -1;
    int i = m_alloclistelem(&tabl, &tabn, &tabcap, static_cast<int>(sizeof(du_table *)), 4);
    if (i < 0) {
        freedesc(t);
        tabcap = 0;
        tabuse = -1;
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    tabl[i] = t;
    tabuse = i;
    return i;
}

int du_preptab(ddb_handle h, const char *name)
{
    return preptab(h, name, 1);
}

int du_preptabread(ddb_handle h, const char *name)
{
    return preptab(h, name, 0);
}

// ---- Files ------------------------------------------------------------------

int du_init(const char *path, int mode)
{
    seterrstring(path);
    if (mode != 0 && mode != 1) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    ddb_handle h = d_open(path, 1);
    if (h < 0 && d_errstat == DDB_ENOFILE && mode == 1)
        h = d_creat(path);
    if (h < 0)
        return -1;
    int rc = 1;
    if (findaddr(h, DU_INFOCLASS, DU_INFOKEY) < 0) {
        rc = -1;
        if (d_errstat == DDB_ENOTFOUND) {
            du_itemlist l = {nullptr, 0, 0};
            int32_t a = -1;
            if (du_additem(&l, DU_FIRSTCLASS) == 0)
                a = writeitemlist(h, &l);
            du_freeitemlist(&l);
            if (a >= 0 && d_setkeyclass(h, DU_INFOCLASS) == 0 && d_inskey(h, DU_INFOKEY, a) == 0)
                rc = 0;
        }
    }
    int status = d_errstat;
    if (d_close(h) != 0)
        return -1;
    d_errstat = status;
    return rc;
}

ddb_handle du_open(const char *path, int mode)
{
    du_freetabs();
    du_clearvalue(&curval);
    du_errstring[0] = 0;
    if (mode != 0 && mode != 1) {
        seterrstring(path);
        d_errstat = DDB_EINVAL;
        return -1;
    }
    ddb_handle h = d_open(path, mode);
    if (h < 0)
        seterrstring(path);
    else
        dkeepreads(h, 1);
    return h;
}

int du_close(ddb_handle h)
{
    du_freetabs();
    du_clearvalue(&curval);
    dkeepreads(h, 0);
    return d_close(h);
}

void du_setdatafunc(du_datafunc f)
{
    curdatafunc = f;
}

// ---- Creating and dropping tables --------------------------------------------

int du_tabstart(ddb_handle h, const char *name)
{
    seterrstring(name);
    if (!validname(name)) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    int32_t a = findaddr(h, DU_CATCLASS, name);
    if (a >= 0) {
        d_errstat = DU_ETABEXISTS;
        return -1;
    }
    if (d_errstat != DDB_ENOTFOUND)
        return -1;
    freedesc(newtab);
    newtab = newdesc(name);
    if (!newtab)
        return -1;
    newtab->rowclass = getfreeclass(h);
    if (newtab->rowclass < 0) {
        freedesc(newtab);
        newtab = nullptr;
        return -1;
    }
    return 0;
}

int du_tabentry(ddb_handle h, int type, const char *name)
{
    if (!newtab || type < DU_TINT || type > DU_TBOOL || !validname(name)) {
        seterrstring(name);
        d_errstat = DDB_EINVAL;
        return -1;
    }
    int32_t c = getfreeclass(h);
    if (c < 0)
        return -1;
    if (addfield(newtab, type, c, name) != 0) {
        addfreeclass(h, c);
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    return 0;
}

int du_tabend(ddb_handle h)
{
    if (!newtab) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    du_buf b = {nullptr, 0, 0};
    int rc = du_putint(&b, DU_CATFORMAT) | du_putint(&b, newtab->rowclass);
    for (int i = 0; i < newtab->fieldn; i++) {
        const du_field &f = newtab->fields[i];
        rc |= du_putint(&b, f.type) | du_putint(&b, f.iclass) | du_putstr(&b, f.name);
    }
    rc |= du_putint(&b, DU_CATEND);
    int32_t a = rc == 0 ? writebuf(h, &b) : -1;
    du_freebuf(&b);
    rc = -1;
    if (a >= 0 && d_setkeyclass(h, DU_CATCLASS) == 0) {
        if (d_inskey(h, newtab->name, a) == 0) {
            rc = 0;
        } else {
            int status = d_errstat == DDB_EEXISTS ? DU_ETABEXISTS : d_errstat;
            eraserec(h, a);
            d_errstat = status;
        }
    }
    if (rc != 0)
        seterrstring(newtab->name);
    freedesc(newtab);
    newtab = nullptr;
    return rc;
}

// Deletes every key of a class with the record it points at.
static int clearclass(ddb_handle h, int32_t c)
{
    char key[DDB_MAXNAME + 1];
    for (;;) {
        int32_t a = firstaddr(h, c, key);
        if (a < 0)
            return d_errstat == DDB_ENOTFOUND ? 0 : -1;
        if (d_delkey(h, key) != 0 || eraserec(h, a) != 0) {
            seterrstring(key);
            return -1;
        }
    }
}

int du_tabdrop(ddb_handle h, const char *name)
{
    du_table *t = loadtab(h, name, 1);
    if (!t)
        return -1;
    int rc = 0;
    for (int i = 0; rc == 0 && i < t->fieldn; i++)
        rc = clearclass(h, t->fields[i].iclass) == 0 ? addfreeclass(h, t->fields[i].iclass) : -1;
    if (rc == 0)
        rc = clearclass(h, t->rowclass) == 0 ? addfreeclass(h, t->rowclass) : -1;
    if (rc == 0) {
        rc = -1;
        if (d_setkeyclass(h, DU_CATCLASS) == 0 && d_delkey(h, t->name) == 0)
            rc = eraserec(h, d_lastdrec);
        if (rc != 0)
            seterrstring(t->name);
    }
    freedesc(t);
    return rc;
}

// ---- Values -----------------------------------------------------------------

int du_valueinit(int t)
{
    du_table *d = usedtab(t);
    if (!d)
        return -1;
    for (int i = 0; i < d->fieldn; i++) {
        du_clearvalue(&d->vals[i]);
        d->vals[i].kind = d->fields[i].type;
    }
    d->valn = 0;
    return 0;
}

int du_strvalue(const char *text)
{
    du_clearvalue(&curval);
    size_t n = strlen(text) + 1;
    curval.str = static_cast<char *>(m_malloc(n));
    if (!curval.str) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    memcpy(curval.str, text, n);
    curval.kind = DU_TSTRING;
    curval.present = 1;
    return 0;
}

int du_numvalue(int32_t ipart, double value)
{
    du_clearvalue(&curval);
    curval = du_value{DU_TFLOAT, ipart, value, nullptr, 1};
    return 0;
}

int du_datevalue(int day, int month, int year)
{
    char text[3 * 12 + 1];
    snprintf(text, sizeof text, "%4d%02d%02d", year, month, day);
    if (du_strvalue(text) != 0)
        return -1;
    curval.kind = DU_TDATE;
    return 0;
}

int du_boolvalue(int b)
{
    du_clearvalue(&curval);
    curval = du_value{DU_TBOOL, b != 0, b != 0 ? 1.0 : 0.0, nullptr, 1};
    return 0;
}

int du_emptyvalue()
{
    du_clearvalue(&curval);
    return 0;
}

// du_errstring for a value that does not fit a field: "table.field", cut.
static void setfielderr(const du_table *d, const du_field *f)
{
    char buf[2 * DDB_MAXNAME + 2];
    snprintf(buf, sizeof buf, "%s.%s", d->name, f->name);
    seterrstring(buf);
}

int du_tabaddvalue(int t)
{
    du_table *d = usedtab(t);
    if (!d)
        return -1;
    if (d->valn >= d->fieldn) {
        d_errstat = DU_EVALUES;
        return -1;
    }
    const du_field &f = d->fields[d->valn];
    if (curval.present && curval.kind != f.type && !(f.type == DU_TINT && curval.kind == DU_TFLOAT)) {
        setfielderr(d, &f);
        d_errstat = DU_ETYPE;
        return -1;
    }
    // A longer string would be stored but could never be read back.
    if (curval.present && curval.str && strlen(curval.str) > DU_MAXSTR) {
        setfielderr(d, &f);
        d_errstat = DU_ELONGSTR;
        return -1;
    }
    du_value &slot = d->vals[d->valn];
    du_clearvalue(&slot);
    slot = curval;
    slot.kind = f.type;
    if (f.type == DU_TINT)
        slot.dval = slot.ival;
    curval = du_value{DU_TEMPTY, 0, 0.0, nullptr, 0};
    d->valn++;
    return 0;
}

// ---- Rows kept in memory ----------------------------------------------------
// A row record that lies in the same block as the row list naming it is
// copied while that block is still in the cache, so that reading the row
// later, in record order after every list is gathered, costs no second
// file access. Only whole records of one block that the cache holds are
// taken; the copies live until du_forgetrows.

#define DU_MEMOROWS 4096        // rows kept at most
#define DU_MEMOBYTES 502        // longest record held in one block

struct du_memorow {
    int32_t addr;
    int off, len;               // its bytes in memobytes
};

static du_memorow *memo;
static int memon, memocap, memosorted;
static unsigned char *memobytes;
static int memobn, memobcap;

void du_forgetrows()
{
    m_free(memo);
    m_free(memobytes);
    memo = nullptr;
    memobytes = nullptr;
    memon = memocap = memobn = memobcap = 0;
    memosorted = 1;
}

// Copies the record at addr when its block is in the cache and holds the
// whole record. Nothing here fails: a record not taken is read later.
static void memorow(ddb_handle h, int32_t addr)
{
    if (addr < 0 || memon >= DU_MEMOROWS || !dincache(h, addr >> 5))
        return;
    if (memobn + DU_MEMOBYTES > memobcap) {
        int cap = memobcap + 64 * DU_MEMOBYTES;
        void *p = m_realloc(memobytes, static_cast<size_t>(cap));
        if (!p)
            return;
        memobytes = static_cast<unsigned char *>(p);
        memobcap = cap;
    }
    int status = d_errstat;
    const unsigned char *b = dwholeblock(h, addr >> 5, nullptr);
    int32_t len = b ? dwholerec(b, nullptr, addr & 31, memobytes + memobn, DU_MEMOBYTES) : -2;
    d_errstat = status;
    if (len <= 0 || m_growlist(reinterpret_cast<void **>(&memo), memon, &memocap, sizeof(du_memorow), 64) != 0)
        return;
    memo[memon++] = du_memorow{addr, memobn, len};
    memobn += len;
    memosorted = memon == 1 || (memosorted && memo[memon - 2].addr < addr);
}

void du_memorows(ddb_handle h, const du_itemlist *l, int from)
{
    for (int i = from; i < l->n; i++)
        memorow(h, l->item[i]);
}

// The kept bytes of the record at addr, or null.
static const du_memorow *findmemo(int32_t addr)
{
    if (memon == 0)
        return nullptr;
    if (!memosorted) {
        std::sort(memo, memo + memon, [](const du_memorow &a, const du_memorow &b) { return a.addr < b.addr; });
        memosorted = 1;
    }
    int lo = 0, hi = memon - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (memo[mid].addr == addr)
            return &memo[mid];
        if (memo[mid].addr < addr)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// ---- Rows and indexes -------------------------------------------------------

// The common case of a row read for a select, from its bytes in memory:
// every value in a well-formed shape, integers decoded, other values the
// statement needs decoded by rdfield, the rest passed over. 1 when done;
// 0 when anything else is met (the row is then read again the careful
// way, which gives every status).
static int quickrow(du_table *d, const unsigned char *mem, int32_t len, int32_t *rownum)
{
    const unsigned char *p = mem, *end = mem + len;
    if (end - p < 1 || !isintlead(*p) || end - p < f_intlen(*p))
        return 0;
    *rownum = f_decint(p);
    p += f_intlen(*p);
    for (int i = 0; i < d->fieldn; i++) {
        int type = d->fields[i].type;
        du_value *v = &d->vals[i];
        int c = p < end ? *p : -1;
        int n = c >= 0 && isintlead(c) ? f_intlen(static_cast<unsigned>(c)) : 0;
        if ((type == DU_TINT || type == DU_TBOOL) && n && end - p >= n) {
            if (d->lazy[i]) {
                d->rowoff[i] = static_cast<int32_t>(p - mem);
            } else if (!v->str) {
                d->rowoff[i] = -1;
                *v = du_value{type, f_decint(p), 0.0, nullptr, 1};
                v->dval = v->ival;
            } else {
                return 0;
            }
            p += n;
            continue;
        }
        if (!d->lazy[i]) {
            // Decoded here, with every check.
            d->rowoff[i] = -1;
            du_reader r;
            r.h = -1;
            r.mem = p;
            r.left = static_cast<int32_t>(end - p);
            r.bufn = r.bufpos = 0;
            if (rdfield(&r, type, v) != 0)
                return 0;
            p = r.mem;
            continue;
        }
        d->rowoff[i] = static_cast<int32_t>(p - mem);
        if (type == DU_TSTRING || type == DU_TDATE) {
            if (c == DU_TAG_NOSTRING) {
                p++;
                continue;
            }
            if (c != DU_TAG_STRING)
                return 0;
            ptrdiff_t m = end - p - 1 < DU_MAXSTR + 1 ? end - p - 1 : DU_MAXSTR + 1;
            const void *z = memchr(p + 1, 0, static_cast<size_t>(m));
            if (!z)
                return 0;
            p = static_cast<const unsigned char *>(z) + 1;
            continue;
        }
        if (type == DU_TFLOAT && c == DU_TAG_DOUBLE && end - p >= 9) {
            p += 9;
            continue;
        }
        if (c == (type == DU_TFLOAT ? DU_TAG_NODOUBLE : DU_TAG_NOINT)) {
            p++;
            continue;
        }
        return 0;
    }
    return 1;
}

// Reads the row at addr from the bytes held in memory (when mem is not
// null) or from the file.
static int readrow(ddb_handle h, du_table *d, int32_t addr, const unsigned char *mem, int32_t len)
{
    d->recaddr = -1;
    d->pending = 0;
    du_reader r;
    const du_memorow *m = mem ? nullptr : findmemo(addr);
    if (m) {
        mem = memobytes + m->off;
        len = m->len;
    }
    if (mem) {
        r.h = h;
        r.left = len;
        r.mem = mem;
        r.bufn = r.bufpos = 0;
    } else if (rdstart(&r, h, addr) != 0) {
        return -1;
    }
    int32_t rownum;
    if (mem && d->defer && quickrow(d, mem, len, &rownum)) {
        d->rowmem = mem;
        d->rowlen = len;
        d->pending = 1;
        d->recaddr = addr;
        d->rownum = rownum;
        return 0;
    }
    int rc = rdint(&r, &rownum);
    if (mem && d->defer) {
        // Values the statement does not need yet are only checked; their
        // places are kept for du_completerow.
        for (int i = 0; rc == 0 && i < d->fieldn; i++) {
            if (d->lazy[i]) {
                d->rowoff[i] = static_cast<int32_t>(r.mem - mem);
                rc = rdskip(&r, d->fields[i].type);
            } else {
                d->rowoff[i] = -1;
                rc = rdfield(&r, d->fields[i].type, &d->vals[i]);
            }
        }
        if (rc != 0)
            return -1;
        d->rowmem = mem;
        d->rowlen = len;
        d->pending = 1;
    } else {
        for (int i = 0; rc == 0 && i < d->fieldn; i++)
            rc = rdfield(&r, d->fields[i].type, &d->vals[i]);
        if (rdend(&r, rc) != 0)
            return -1;
    }
    d->recaddr = addr;
    d->rownum = rownum;
    return 0;
}

void du_deferfields(int t, int on)
{
    du_table *d = usedtab(t);
    if (!d)
        return;
    d->defer = on != 0;
    d->pending = 0;
    for (int i = 0; i < d->fieldn; i++) {
        d->lazy[i] = d->defer;
        d->rowoff[i] = -1;
    }
}

void du_needfield(int t, int f)
{
    du_table *d = usedtab(t);
    if (d && f >= 0 && f < d->fieldn)
        d->lazy[f] = 0;
}

int du_completerow(int t)
{
    du_table *d = usedtab(t);
    if (!d)
        return -1;
    if (!d->pending)
        return 0;
    for (int i = 0; i < d->fieldn; i++) {
        if (d->rowoff[i] < 0)
            continue;
        du_reader r;
        r.h = -1;
        r.mem = d->rowmem + d->rowoff[i];
        r.left = d->rowlen - d->rowoff[i];
        r.bufn = r.bufpos = 0;
        if (rdfield(&r, d->fields[i].type, &d->vals[i]) != 0)
            return -1;
        d->rowoff[i] = -1;
    }
    d->pending = 0;
    return 0;
}

int du_readrec(ddb_handle h, int t, int32_t addr)
{
    du_table *d = usedtab(t);
    if (!d)
        return -1;
    return readrow(h, d, addr, nullptr, 0);
}

// ---- Table scans ------------------------------------------------------------
// A scan gathers the keys of a batch of rows (row number order) in one walk
// along the key tree's leaves, then reads the batch's records in address
// order, that is in file order, so that the blocks come in runs and each
// block is fetched once for all the records it holds. The rows are then
// handed out in row number order as single steps would give them. What
// a step would meet (the end of the rows, a damaged key, an unreadable
// record) is kept at the position where a step meets it, so the rows
// before it come out first and the same status ends the scan. A batch
// holds as long as nothing is written to any file (dwritegen).

#define DU_SCANROWS 2048        // rows of one batch

struct du_scan {
    ddb_handle h;
    long gen;                   // dwritegen when gathered
    int32_t rowclass;
    int32_t after;              // the batch holds the rows after this row number
    int n;                      // rows gathered
    int endstatus;              // status of the step after the last row, 0 when the batch is full
    int pos;                    // row handed out last, a hint
    int max;                    // rows wanted in this batch
    int32_t num[DU_SCANROWS];   // row numbers, ascending
    int32_t addr[DU_SCANROWS];  // record addresses
    int32_t off[DU_SCANROWS];   // the record's bytes in bytes, -1 when not read
    int32_t len[DU_SCANROWS];
    int64_t order[DU_SCANROWS]; // address << 32 | position, sorted: positions in address order
    unsigned char *bytes;
    int32_t bn, bcap;
};

static void freescan(du_table *t)
{
    if (t->scan) {
        m_free(t->scan->bytes);
        m_free(t->scan);
        t->scan = nullptr;
    }
}

// Makes room for need more bytes in the batch's bytes. 0 or -1.
static int scanroom(du_scan *s, int64_t need)
{
    int64_t want = static_cast<int64_t>(s->bn) + need;
    if (want <= s->bcap)
        return 0;
    int64_t cap = static_cast<int64_t>(s->bcap) * 2;
    if (cap < want)
        cap = want + 16 * DDB_BLOCKSIZE;
    if (cap > INT32_MAX)
        return -1;
    void *p = m_realloc(s->bytes, static_cast<size_t>(cap));
    if (!p)
        return -1;
    s->bytes = static_cast<unsigned char *>(p);
    s->bcap = static_cast<int32_t>(cap);
    return 0;
}

// Reads the record at addr whole into the batch's bytes the usual way; 0,
// or -1 with the handle's read ended (the row is then read again when it is
// handed out). Room grows with the bytes that arrive, not with the length
// that the record claims: a damaged length must not reserve gigabytes for a
// record whose chain ends after a few pieces.
static int scanread(ddb_handle h, du_scan *s, int i)
{
    int32_t len = d_getstart(h, s->addr[i]);
    if (len < 0)
        return -1;
    const int32_t step = 64 * DDB_BLOCKSIZE;
    for (int32_t got = 0; got < len;) {
        int32_t part = len - got < step ? len - got : step;
        if (scanroom(s, static_cast<int64_t>(got) + part) != 0) {
            d_getend(h);
            return -1;
        }
        int k = d_getbytes(h, s->bytes + s->bn + got, part);
        if (k <= 0) {
            d_getend(h);
            return -1;
        }
        got += k;
    }
    if (d_getend(h) != 0)
        return -1;
    s->off[i] = s->bn;
    s->len[i] = len;
    s->bn += len;
    return 0;
}

// Reads the batch's records in file order: the records in the slots of one
// block (as most rows are) straight from one read of the block, others the
// usual way. The first that cannot be read stops the reading; it and the
// rows not read yet are read when handed out.
static void scanreadall(ddb_handle h, du_scan *s)
{
    const unsigned char *b = nullptr;
    int32_t bblk = -1;
    uint32_t linked = 0;
    for (int k = 0; k < s->n; k++) {
        int i = static_cast<int>(s->order[k] & 0xffffffff);
        int32_t a = s->addr[i];
        if (a < 0)
            break;
        if (a >> 5 != bblk) {
            bblk = a >> 5;
            b = dwholeblock(h, bblk, &linked);
        }
        int32_t len = -2;
        if (b && scanroom(s, DDB_BLOCKSIZE) == 0)
            len = dwholerec(b, &linked, a & 31, s->bytes + s->bn, DDB_BLOCKSIZE);
        if (len >= 0) {
            s->off[i] = s->bn;
            s->len[i] = len;
            s->bn += len;
            continue;
        }
        bblk = -1;      // the usual way reads through the cache
        if (scanread(h, s, i) != 0)
            break;
    }
}

// Takes the row key of one step of the walk along the row keys into the
// batch: 1 when the batch is full or the key ends it (with its status in
// endstatus), else 0.
static int scankey(void *ctx, const char *name, int32_t a)
{
    du_scan *s = static_cast<du_scan *>(ctx);
    int32_t prev = s->n ? s->num[s->n - 1] : s->after;
    int32_t n;
    if (a < 0) {
        s->endstatus = DDB_EDAMAGED;
        return 1;
    }
    if (du_parserowkey(name, &n) != 0) {
        s->endstatus = d_errstat;
        return 1;
    }
    if (n <= prev) {
        s->endstatus = DDB_EDAMAGED;    // keys out of order: the tree is damaged
        return 1;
    }
    s->num[s->n] = n;
    s->addr[s->n] = a;
    s->off[s->n] = -1;
    s->order[s->n] = static_cast<int64_t>(a) << 32 | s->n;
    s->n++;
    return s->n == s->max;
}

// Gathers the batch of at most maxrows rows after row number `after`.
static int gatherscan(ddb_handle h, du_table *d, int32_t after, int maxrows)
{
    if (!d->scan) {
        d->scan = static_cast<du_scan *>(m_malloc(sizeof(du_scan)));
        if (!d->scan) {
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        d->scan->bytes = nullptr;
        d->scan->bcap = 0;
    }
    du_scan *s = d->scan;
    s->h = h;
    s->gen = -1;
    s->rowclass = d->rowclass;
    s->after = after;
    s->n = 0;
    s->pos = 0;
    s->bn = 0;
    s->endstatus = 0;
    s->max = maxrows;
    if (d_setkeyclass(h, d->rowclass) != 0)
        return -1;
    char key[DDB_MAXNAME + 1];
    d_errstat = 0;
    int w;
    if (after > 0) {
        du_rowkey(after, key);
        w = dkeywalk(h, key, 0, scankey, s);
    } else {
        w = dkeywalk(h, nullptr, 0, scankey, s);
    }
    if (w == 0)
        s->endstatus = d_errstat = DDB_ENOTFOUND;
    else if (w < 0)
        s->endstatus = d_errstat == 0 ? DDB_EDAMAGED : d_errstat;
    if (!std::is_sorted(s->order, s->order + s->n))
        std::sort(s->order, s->order + s->n);
    int status = d_errstat;
    scanreadall(h, s);
    d_errstat = status;
    s->gen = dwritegen;
    return 0;
}

// The position in the batch of the row after row number `after`: n when the
// batch holds no such row, -1 when the batch does not answer for `after`.
static int scanpos(const du_scan *s, ddb_handle h, const du_table *d, int32_t after)
{
    if (!s || s->gen != dwritegen || s->h != h || s->rowclass != d->rowclass || after < s->after)
        return -1;
    int i = s->pos;
    if (!(i < s->n && s->num[i] > after && (i == 0 || s->num[i - 1] <= after))) {
        int lo = 0, hi = s->n;      // first row number above after
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (s->num[mid] <= after)
                lo = mid + 1;
            else
                hi = mid;
        }
        i = lo;
    }
    if (i < s->n)
        return i;
    // Past the batch: its end answers only for the step that met it.
    if (s->endstatus != 0 && after == (s->n ? s->num[s->n - 1] : s->after))
        return s->n;
    return -1;
}

// Steps to the row after row number `after` (0: the first) and reads it,
// gathering a batch of up to maxrows rows when the last one does not answer.
static int32_t steprow(ddb_handle h, int t, int32_t after, int maxrows)
{
    du_table *d = usedtab(t);
    if (!d)
        return -1;
    int i = scanpos(d->scan, h, d, after);
    if (i < 0) {
        if (gatherscan(h, d, after, maxrows) != 0)
            return -1;
        i = scanpos(d->scan, h, d, after);
    }
    du_scan *s = d->scan;
    if (i < 0 || i >= s->n) {
        if (i < 0 || s->endstatus == DDB_EDAMAGED)
            return D_DAMAGED();
        d_errstat = s->endstatus;
        return -1;
    }
    s->pos = i + 1;
    int32_t a = s->addr[i];
    int rc = s->off[i] >= 0 ? readrow(h, d, a, s->bytes + s->off[i], s->len[i])
                            : readrow(h, d, a, nullptr, 0);
    if (rc != 0)
        return -1;
    if (d->rownum != s->num[i]) {
        d->recaddr = -1;
        D_DAMAGED();
        return -1;
    }
    return a;
}

int32_t du_firstrow(ddb_handle h, int t)
{
    return steprow(h, t, 0, DU_SCANROWS);
}

int32_t du_nextrow(ddb_handle h, int t)
{
    du_table *d = usedtab(t);
    if (!d)
        return -1;
    return steprow(h, t, d->rownum, DU_SCANROWS);
}

// Enters a row's record address in (add) or takes it out of the row list of
// its value in field i. The list is written as a new record in place of the
// old one; a key is inserted with its first row and deleted with its last.
static int indexupdate(ddb_handle h, du_table *d, int i, int32_t addr, int add)
{
    char key[DDB_MAXNAME + 1];
    du_valuekey(d->fields[i].type, &d->vals[i], key);
    du_itemlist l = {nullptr, 0, 0};
    int32_t iclass = d->fields[i].iclass;
    int32_t old = findaddr(h, iclass, key);
    int rc = old >= 0 || (add && d_errstat == DDB_ENOTFOUND) ? 0 : -1;
    if (rc == 0 && old >= 0)
        rc = readitemlist(h, old, &l);
    if (rc == 0)
        rc = add ? du_insitemlist(&l, addr) : remitemlist(&l, addr);
    if (rc == 0 && l.n == 0) {
        rc = d_setkeyclass(h, iclass) == 0 ? d_delkey(h, key) : -1;
    } else if (rc == 0) {
        int32_t a = writeitemlist(h, &l);
        if (a < 0 || d_setkeyclass(h, iclass) != 0)
            rc = -1;
        else
            rc = old >= 0 ? d_modkey(h, key, a) : d_inskey(h, key, a);
    }
    if (rc == 0 && old >= 0)
        rc = eraserec(h, old);
    du_freeitemlist(&l);
    if (rc != 0)
        seterrstring(key);
    return rc;
}

int du_valueend(ddb_handle h, int t)
{
    du_table *d = usedtab(t);
    if (!d)
        return -1;
    if (d->nextrow == 0 && findnextrow(h, d) != 0) {
        seterrstring(d->name);
        return -1;
    }
    if (d->nextrow < 0) {
        seterrstring(d->name);
        d_errstat = DDB_ELIMIT;
        return -1;
    }
    int32_t a = findaddr(h, d->rowclass, d->nextkey);
    if (a >= 0 || d_errstat != DDB_ENOTFOUND) {
        if (a >= 0)
            d_errstat = DDB_EEXISTS;
        seterrstring(d->nextkey);
        return -1;
    }
    du_buf b = {nullptr, 0, 0};
    int rc = du_putint(&b, d->nextrow);
    for (int i = 0; i < d->fieldn; i++)
        rc |= du_putvalue(&b, d->fields[i].type, &d->vals[i]);
    a = rc == 0 ? writebuf(h, &b) : -1;
    du_freebuf(&b);
    if (a < 0 || d_setkeyclass(h, d->rowclass) != 0 || d_inskey(h, d->nextkey, a) != 0) {
        seterrstring(d->nextkey);
        return -1;
    }
    d->recaddr = a;
    d->rownum = d->nextrow;
    setnextrow(d, d->nextrow == INT32_MAX ? -1 : d->nextrow + 1);
    for (int i = 0; i < d->fieldn; i++)
        if (indexupdate(h, d, i, a, 1) != 0)
            return -1;
    return 0;
}

int du_delrec(ddb_handle h, int t)
{
    du_table *d = usedtab(t);
    if (!d)
        return -1;
    if (d->recaddr < 0) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    // Empty values leave their "N" lists too: a record address stays in no
    // list after its row is gone, since the address may be reused.
    for (int i = 0; i < d->fieldn; i++)
        if (indexupdate(h, d, i, d->recaddr, 0) != 0)
            return -1;
    char key[DU_ROWKEYLEN + 1];
    du_rowkey(d->rownum, key);
    int32_t a = d->recaddr;
    d->recaddr = -1;
    if (eraserec(h, a) != 0 || d_setkeyclass(h, d->rowclass) != 0 || d_delkey(h, key) != 0) {
        seterrstring(key);
        return -1;
    }
    return 0;
}

int du_deltabs(ddb_handle h)
{
    for (int t = 0; t <= tabuse; t++)
        for (;;) {
            // One row at a time: every deletion ends what a batch holds.
            if (steprow(h, t, 0, 1) < 0) {
                if (d_errstat != DDB_ENOTFOUND)
                    return -1;
                break;
            }
            if (du_delrec(h, t) != 0)
                return -1;
        }
    return 0;
}

int du_delselected(ddb_handle h, const du_itemlist *rows)
{
    if (tabuse != 0) {
        d_errstat = tabuse > 0 ? DU_EDELTABS : DDB_EINVAL;
        return -1;
    }
    if (rows->n == 0) {
        d_errstat = DU_ENOROWS;
        return -1;
    }
    for (int i = 0; i < rows->n; i++)
        if (du_readrec(h, 0, rows->item[i]) != 0 || du_delrec(h, 0) != 0)
            return -1;
    return 0;
}

// ---- Listing ----------------------------------------------------------------

int du_help(ddb_handle h)
{
    char name[DDB_MAXNAME + 1];
    if (d_setkeyclass(h, DU_CATCLASS) != 0)
        return -1;
    d_errstat = 0;
    if (d_gtkey(h, nullptr) == -1 && d_errstat != 0)
        return d_errstat == DDB_ENOTFOUND ? 0 : -1;
    name[0] = 0;
    for (;;) {
        if (strcmp(d_lastkey, name) <= 0) {
            D_DAMAGED();   // keys out of order: the tree is damaged
            return -1;
        }
        snprintf(name, sizeof name, "%s", d_lastkey);
        if (curdatafunc && curdatafunc(name, 0, 0.0, 1, DU_TSTRING, name, "", 0) != 0) {
            d_errstat = DU_ESTOPPED;
            return -1;
        }
        if (d_setkeyclass(h, DU_CATCLASS) != 0)
            return -1;
        d_errstat = 0;
        if (d_gtkey(h, name) == -1 && d_errstat != 0)
            return d_errstat == DDB_ENOTFOUND ? 0 : -1;
    }
}

int du_helptab(ddb_handle h, const char *name)
{
    du_table *t = loadtab(h, name, 1);
    if (!t)
        return -1;
    int rc = 0;
    for (int i = 0; rc == 0 && i < t->fieldn; i++) {
        const du_field &f = t->fields[i];
        if (curdatafunc && curdatafunc(f.name, f.iclass, 0.0, 1, f.type, t->name, f.name, i + 1) != 0) {
            d_errstat = DU_ESTOPPED;
            rc = -1;
        }
    }
    freedesc(t);
    return rc;
}
