// Packing state: the lists and counters of one run, their reset, and the
// small helpers that every packager module shares; see pack.h.
#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "base/sysutil.h"
#include "packager/pack.h"
#include "packager/pack_int.h"

namespace packager {

// Each list is an array with a count here and a capacity further down. The three change together:
// freelist sets them back to null, 0 and 0.
con_tree **ctreel;
int ctreen;
con_part **cpartl;
int cpartn;
log_part **lpartl;
int lpartn;
llib_entry **llibpl;
int llibpn;
old_tree **otreel;
int otreen;
int32_t *patrnuml;
int patrnumn;
char (*aepartl)[PK_MAXNAME + 1];
int aepartn;
des_entry **desel;
int desn;
// -1 stands for no current plan, as 0 is already a valid index into desel.
int curdes = -1;
old_part_ass **oldassl;
int oldassn;
old_package **ophpassl;
int ophpassn;

int ctreecap, cpartcap, lpartcap, llibcap, otreecap, patrnumcap, aepartcap, descap, oldasscap,
    ophpasscap;

int32_t cnamecount = 1;
int32_t nextbinstid = 1;
int32_t nexttreenum;
int32_t nextpartequc;
int32_t nextalcequc;

int errflag;

ddb_handle workfile = -1, libfile = -1, netlfile = -1;
char desfname[PK_MAXPATH + 1];
char libfname[PK_MAXPATH + 1];

// Inserts p before position pos, which must lie in 0 to *n; pos equal to *n appends. With 3
// entries and pos 1, two pointers move up. If growing fails nothing is inserted and p remains with
// the caller.
int pk_insptr(void ***list, int *n, int *cap, int step, int pos, void *p)
{
    if (m_growlist(list, *n, cap, step) != 0)
        return -1;
    void **l = *list;
    memmove(l + pos + 1, l + pos, sizeof(void *) * static_cast<size_t>(*n - pos));
    l[pos] = p;
    (*n)++;
    return 0;
}

int pk_rdint(ddb_handle h, int *v)
{
    return f_loadint(h, v) == 0 ? 0 : dberr();
}

int pk_rdstr(ddb_handle h, char *s)
{
    return f_loadstr(h, s, PK_MAXNAME) == 0 ? 0 : dberr();
}

// Closes h after a failed access. The error status is saved around f_close, because closing may
// overwrite it and dberr would then report the wrong cause.
int pk_fail(ddb_handle h)
{
    int st = d_errstat;
    f_close(h);
    d_errstat = st;
    return dberr();
}

int pk_damagedat(const char *where)
{
    d_damagedat(where);
    return dberr();
}

// An attribute that is absent or blank is no error: the result is 0 with out empty. -1 means that
// there was a value but su_formdname left nothing of it.
int pk_reqattr(const char *name, char *out)
{
    out[0] = '\0';
    int a = findattr(&curattrl, name);
    if (a < 0)
        return 0;
    pk_cpy(out, curattrl.v[a].value);
    pk_trim(out);
    if (!out[0])
        return 0;
    su_formdname(out);
    return out[0] ? 0 : -1;
}

void pk_trim(char *s)
{
    size_t n = strlen(s), a = 0;
    while (a < n && s[a] == ' ')
        a++;
    while (n > a && s[n - 1] == ' ')
        n--;
    memmove(s, s + a, n - a);
    s[n - a] = '\0';
}

// Accepts one number with optional trailing spaces, above 0.01 and up to 1e9 as typed. The negated
// comparison also refuses NaN, which a plain v <= 0.01 would let through. *units is set only on
// success.
int pk_parsemm(const char *s, double *units)
{
    char *end;
    errno = 0;
    double v = strtod(s, &end);
    if (end == s || errno != 0)
        return -1;
    while (*end == ' ')
        end++;
    if (*end || !(v > 0.01) || v > 1e9)
        return -1;
    *units = v * PK_MMPERUNIT;
    return 0;
}

// The range is checked while the value is still a long: 3000000000 fails here where long has 64
// bits, and through errno where it has 32. "12 " gives 12, "12a" is refused.
int pk_parseprio(const char *s, int32_t *v)
{
    char *end;
    errno = 0;
    long x = strtol(s, &end, 10);
    if (end == s || errno != 0)
        return -1;
    while (*end == ' ')
        end++;
    if (*end || x < 0 || x > INT32_MAX)
        return -1;
    *v = static_cast<int32_t>(x);
    return 0;
}

void freeattrs(pk_attrlist *l)
{
    m_free(l->v);
    l->v = nullptr;
    l->n = l->cap = 0;
}

void freecontree(con_tree *t)
{
    m_free(t->attrs);
    m_free(t);
}

// The attribute list of each pin hangs on the pin array, so these go before the array itself.
void freeconpart(con_part *cp)
{
    for (int i = 0; i < cp->npins; i++)
        freeattrs(&cp->pins[i].attrs);
    m_free(cp->pins);
    m_free(cp->alts);
    freeattrs(&cp->attrs);
    m_free(cp);
}

void freelogpart(log_part *lp)
{
    m_free(lp->pins);
    m_free(lp);
}

namespace {

template <typename T, typename F>
void freelist(T ***list, int *n, int *cap, F freeone)
{
    for (int i = 0; i < *n; i++)
        freeone((*list)[i]);
    m_free(*list);
    *list = nullptr;
    *n = *cap = 0;
}

void freeold(old_part_ass *o)
{
    m_free(o->pairs);
    m_free(o);
}

} // namespace

// Puts the lists and counters back to their values at program start, so numbering begins anew with
// each run. Open handles and file names are left to pk_reset.
void initliststat()
{
    freelist(&ctreel, &ctreen, &ctreecap, freecontree);
    freelist(&cpartl, &cpartn, &cpartcap, freeconpart);
    freelist(&lpartl, &lpartn, &lpartcap, freelogpart);
    freelist(&llibpl, &llibpn, &llibcap, [](llib_entry *e) { m_free(e); });
    freelist(&otreel, &otreen, &otreecap, [](old_tree *t) { m_free(t); });
    freelist(&desel, &desn, &descap, [](des_entry *d) { m_free(d); });
    freelist(&oldassl, &oldassn, &oldasscap, freeold);
    freelist(&ophpassl, &ophpassn, &ophpasscap, [](old_package *p) { m_free(p); });
    // These two arrays hold their values directly, not pointers, so one m_free each is enough.
    m_free(patrnuml);
    patrnuml = nullptr;
    patrnumn = patrnumcap = 0;
    m_free(aepartl);
    aepartl = nullptr;
    aepartn = aepartcap = 0;
    freeintxlt();
    clrinpnet();
    cleartags();
    freeattrs(&curattrl);
    cnamecount = 1;
    nextbinstid = 1;
    nexttreenum = 0;
    nextpartequc = 0;
    nextalcequc = 0;
    errflag = 0;
    curdes = -1;
}

void pk_reset()
{
    initliststat();
    for (ddb_handle *h : {&workfile, &libfile, &netlfile}) {
        if (*h >= 0)
            f_close(*h);
        *h = -1;
    }
    desfname[0] = libfname[0] = '\0';
    pk_resetmsg();
}

// Both lengths are checked before either copy, so a refused call leaves the previous pair of names
// intact.
int pk_setfiles(const char *design, const char *library)
{
    if (strlen(design) > PK_MAXPATH || strlen(library) > PK_MAXPATH)
        return -1;
    strcpy(desfname, design);
    strcpy(libfname, library);
    return 0;
}

} // namespace packager
