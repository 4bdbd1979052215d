// Logical netlist functions of the User Language; see ulfctcon.h.
//
// Results follow the system-function convention: ordinary failures go into
// the int result; a run stops (-1) for out of memory in the part name list
// and library calls (uli_errstat -1), and for out of memory while a netlist
// record is made (uli_errstat 0, the failed function call).
#include "ulang/ulfctcon.h"

#include <limits.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "base/sysutil.h"
#include "layout/loglib/loglutil.h"
#include "ulang/ulstd.h"

// Counts characters without the terminating zero, so name buffers are declared with CON_MAXNAME +
// 1 bytes.
#define CON_MAXNAME 40
#define CON_PARTSTEP 20        // growth of the part table
#define CON_PINSTEP 2          // growth of a part's pin table
#define CON_NETSTEP 20         // growth of the net table

namespace {

struct con_pin {
    char *name;
    int net;                   // -1 none
};

struct con_part {
    char *name;
    char *symbol;
    con_pin **pins;
    int npins, cappins;
};

struct con_net {
    char *name;
    int number;
};

// The tables hold pointers, not records: an insertion or a growing table moves the pointers, while
// a record already looked up stays where it is. Each cnt is the number of entries in use, each cap
// the room the table has.
con_part **conparts;
int conpartcnt, conpartcap;
con_net **connets;
int connetcnt, connetcap;
int connextnet;

// Binary search of a table sorted by name: the index of name, or
// -(insert position) - 1.
template <typename T>
int findrec(T *const *tab, int n, const char *name)
{
    // The search keeps the insert position within lo..hi. Looking for "b" in {"a", "c"} narrows to
    // lo = hi = 1 and returns -2; the caller gets the position back as -(-2) - 1 = 1. The extra 1
    // keeps an insertion at position 0 (-1) apart from a hit at index 0.
    int lo = 0, hi = n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = strcmp(tab[mid]->name, name);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -lo - 1;
}

// Puts rec at position at of the table: 0, or -1 (table unchanged).
template <typename T>
int insrec(T ***tab, int *n, int *cap, int step, int at, T *rec)
{
    // Room is made before an entry moves, so a failure here leaves order and count as they were.
    // On failure rec still belongs to the caller, which has to free it.
    if (m_growlist(tab, *n, cap, step) < 0)
        return -1;
    // Source and target overlap, which memmove allows and memcpy does not. With at equal to *n
    // nothing is moved and rec is appended.
    memmove(*tab + at + 1, *tab + at, sizeof(T *) * static_cast<size_t>(*n - at));
    (*tab)[at] = rec;
    (*n)++;
    return 0;
}

char *dupname(const char *s)
{
    // The copy belongs to the caller; null means out of memory. The table records free theirs in
    // ul_conreset.
    size_t n = strlen(s) + 1;
    char *p = static_cast<char *>(m_malloc(n));
    if (p)
        memcpy(p, s, n);
    return p;
}

// Argument k as a netlist name in buf (CON_MAXNAME + 1 bytes): 0, or -1
// when it is no valid name.
int argname(ul_program_image *img, int k, char *buf)
{
    const char *s = ul_argstr(img, k);
    // The length is checked before strcpy because buf has room for just CON_MAXNAME characters;
    // formconname would look at it too late.
    if (strlen(s) > CON_MAXNAME)
        return -1;
    strcpy(buf, s);
    return formconname(buf);
}

// A netlist record could not be made: the function call fails.
int recfail()
{
    uli_errstat = 0;
    return -1;
}

// A part name list or library call ran out of memory: the run stops.
int memfail()
{
    uli_errstat = -1;
    return -1;
}

// ---- Writing ------------------------------------------------------------------

void plannet(const void *, int i, const char **name, int *number)
{
    *name = connets[i]->name;
    *number = connets[i]->number;
}

// The plan callbacks lend out pointers into the module tables and copy nothing, so the tables must
// not change while ll_storeplannet runs. The unnamed first parameter takes the null context given
// in writecon.
void planpart(const void *, int i, const char **name, const char **symbol, int *npins)
{
    *name = conparts[i]->name;
    *symbol = conparts[i]->symbol;
    *npins = conparts[i]->npins;
}

// A pin without a net is passed on with number -1.
void planpin(const void *, int part, int k, const char **name, int *net)
{
    *name = conparts[part]->pins[k]->name;
    *net = conparts[part]->pins[k]->net;
}

// Stores the plan netlist and sets the plan of every part's name list,
// keeping what else the lists hold. 0, or -1 with the file closed.
int writecon(const char *file, const char *plan)
{
    ddb_handle h = f_open(file, 1);
    if (h < 0)
        return -1;
    // The counts tell the library how many nets and parts to ask for; names, numbers and pins are
    // fetched through the three callbacks.
    ll_plannet src = {connetcnt, conpartcnt, nullptr, plannet, planpart, planpin};
    int r = ll_storeplannet(h, plan, &src);
    // The part lists follow only after the netlist itself was stored, and the loop ends at the
    // first failure. Lists already written are not taken back here.
    for (int i = 0; r == 0 && i < conpartcnt; i++)
        r = ll_storepartplan(h, conparts[i]->name, plan);
    // The file is closed after a failed store as well, and a failing close turns a good result
    // into -1.
    if (f_close(h) < 0)
        r = -1;
    return r;
}

// ---- The functions -----------------------------------------------------------

int ul_con_clear(ul_program_image *, ul_value *)
{
    ul_conreset();
    return 0;
}

// Result -1 is an invalid part or symbol name, -2 a part that is already stored. On success the
// result value is left untouched.
int ul_con_storepart(ul_program_image *img, ul_value *result)
{
    char part[CON_MAXNAME + 1], sym[CON_MAXNAME + 1];
    if (argname(img, 1, part) < 0 || argname(img, 2, sym) < 0) {
        uli_setint(result, -1);
        return 0;
    }
    int at = findrec(conparts, conpartcnt, part);
    if (at >= 0) {
        uli_setint(result, -2);
        return 0;
    }
    con_part *p = static_cast<con_part *>(m_malloc(sizeof(con_part)));
    if (!p)
        return recfail();
    // Zeroing gives the part an empty pin table: null pointer, count 0 and capacity 0, which
    // insrec later grows from.
    memset(p, 0, sizeof *p);
    p->name = dupname(part);
    p->symbol = dupname(sym);
    // The part enters the table as the last step, when both copies exist. On failure nothing
    // refers to it yet and it can be freed here.
    if (!p->name || !p->symbol ||
        insrec(&conparts, &conpartcnt, &conpartcap, CON_PARTSTEP, -at - 1, p) < 0) {
        m_free(p->name);
        m_free(p->symbol);
        m_free(p);
        return recfail();
    }
    return 0;
}

// Finds or adds the pin, then finds or adds the net, and at last links the two by net number.
// Result -1 is an invalid name, -2 an unknown part, -3 a pin that already has a net, -4 no net
// number left. Because the pin is stored first, a call ending in -3 or -4 still finds it in the
// table.
int ul_con_storepin(ul_program_image *img, ul_value *result)
{
    char part[CON_MAXNAME + 1], pin[CON_MAXNAME + 1], net[CON_MAXNAME + 1];
    net[0] = 0;
    // An empty third argument means a pin without net. It must be tested before argname, which
    // rejects empty names; net then stays "".
    if (argname(img, 1, part) < 0 || argname(img, 2, pin) < 0 ||
        (*ul_argstr(img, 3) && argname(img, 3, net) < 0)) {
        uli_setint(result, -1);
        return 0;
    }
    int pi = findrec(conparts, conpartcnt, part);
    if (pi < 0) {
        uli_setint(result, -2);
        return 0;
    }
    con_part *p = conparts[pi];
    int k = findrec(p->pins, p->npins, pin);
    if (k < 0) {
        con_pin *np = static_cast<con_pin *>(m_malloc(sizeof(con_pin)));
        if (!np)
            return recfail();
        np->net = -1;
        np->name = dupname(pin);
        k = -k - 1;
        if (!np->name || insrec(&p->pins, &p->npins, &p->cappins, CON_PINSTEP, k, np) < 0) {
            m_free(np->name);
            m_free(np);
            return recfail();
        }
    }
    // The pin stays stored whatever follows.
    con_pin *pr = p->pins[k];
    if (!net[0])
        return 0;
    // A pin keeps its first net: a second call with a net gives -3 even when it names the same
    // one.
    if (pr->net >= 0) {
        uli_setint(result, -3);
        return 0;
    }
    int ni = findrec(connets, connetcnt, net);
    if (ni < 0) {
        // Stopping at INT_MAX keeps the increment below from overflowing.
        if (connextnet == INT_MAX) {
            uli_setint(result, -4);
            return 0;
        }
        con_net *nn = static_cast<con_net *>(m_malloc(sizeof(con_net)));
        if (!nn)
            return recfail();
        nn->name = dupname(net);
        nn->number = connextnet;
        // Turns the miss back into the insert position, which is also the index of the new net
        // once insrec succeeds; the lookup below relies on that.
        ni = -ni - 1;
        if (!nn->name || insrec(&connets, &connetcnt, &connetcap, CON_NETSTEP, ni, nn) < 0) {
            m_free(nn->name);
            m_free(nn);
            return recfail();
        }
        // The number is used up only after the net is in the table, so a failed insertion leaves
        // no gap in the numbering.
        connextnet++;
    }
    // The pin stores the number and not the table index, because indexes shift when a later net
    // sorts in front.
    pr->net = connets[ni]->number;
    return 0;
}

// Result -1 is a missing file or an invalid plan name, -2 an empty netlist, -3 a failed store.
int ul_con_write(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1);
    char plan[CON_MAXNAME + 1];
    int r;
    if (!*file || argname(img, 2, plan) < 0)
        r = -1;
    else if (conpartcnt == 0 && connetcnt == 0)
        r = -2;
    else
        r = writecon(file, plan) < 0 ? -3 : 0;
    // The netlist is emptied whatever the outcome, so after an error the program has to build it
    // again before another try.
    ul_conreset();
    uli_setint(result, r);
    return 0;
}

int ul_con_deflogpart(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1);
    char part[CON_MAXNAME + 1];
    const ul_value *pv = ul_arg(img, 3);
    // The result is preset to -1, so the argument checks and the package loop can leave with a
    // plain return.
    uli_setint(result, -1);
    if (!*file || argname(img, 2, part) < 0 || ul_argint(img, 4) > 1 || !pv)
        return 0;
    // The packages come as one string or as an array; one string is treated as a list of length 1,
    // and another type gives -1 and is refused.
    int n = pv->type == UL_TSTR ? 1 : pv->type == ULI_TARY ? uli_arycount(pv) : -1;
    if (n < 0)
        return 0;
    // The packages, checked and in lower case, and pointers to them.
    size_t slot = CON_MAXNAME + 1 + sizeof(const char *);
    // One block holds n pointers followed by n name buffers, so one m_free releases all of it.
    // With 8-byte pointers a slot is 49 bytes: 3 packages take 147, and the names start at byte
    // 24. An empty array still asks for one slot, so the size is never 0.
    char *mem = static_cast<char *>(m_malloc(slot * static_cast<size_t>(n > 0 ? n : 1)));
    if (!mem) {
        uli_setint(result, -2);
        return 0;
    }
    const char **list = reinterpret_cast<const char **>(mem);
    char *names = mem + sizeof(const char *) * static_cast<size_t>(n);
    int cnt = 0;
    for (int k = 0; k < n; k++) {
        const ul_value *e = pv->type == UL_TSTR ? pv : uli_aryelem(pv, k);
        // Empty strings are skipped without using up a slot: cnt, not k, picks the next buffer.
        if (!e || (e->type == UL_TSTR && uli_strlen(e) == 0))
            continue;
        char *buf = names + static_cast<size_t>(cnt) * (CON_MAXNAME + 1);
        const char *s = uli_strget(e);
        if (e->type != UL_TSTR || strlen(s) > CON_MAXNAME) {
            m_free(mem);
            return 0;
        }
        strcpy(buf, s);
        if (formconname(buf) < 0) {
            m_free(mem);
            return 0;
        }
        list[cnt++] = buf;
    }
    // The first package also serves as the default one in the call, "" when the list is empty.
    int r = ll_writesymlet(file, part, cnt > 0 ? list[0] : "", ul_argint(img, 4), list, cnt);
    m_free(mem);
    uli_setint(result, r < 0 ? -2 : 0);
    return 0;
}

int ul_con_getlogpart(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1);
    const char *part = ul_argstr(img, 2);
    int limit = ul_argint(img, 3);
    if (!*file || !*part || limit <= 0) {
        uli_setint(result, -1);
        return 0;
    }
    char *text = nullptr;
    int r = ll_symletdump(&text, file, part, limit);
    // The status is saved at once, before further calls are made, since it is needed again at the
    // end to choose the result.
    int st = d_errstat;
    if (r < 0 && st == DDB_ENOMEM) {
        m_free(text);
        return memfail();
    }
    ul_value *tv = ul_refarg(img, 4);
    int set = tv ? uli_setstr(tv, text) : 0;
    m_free(text);
    // Only now, with the text released, may a failed string assignment stop the run.
    if (set < 0)
        return -1;
    if (r < 0)
        uli_setint(result, st == DDB_ENOTFOUND ? -3 : st == DDB_ENOFILE ? -2 : -4);
    return 0;
}

// The library's return value becomes the result. The fifth argument receives the value, or "" when
// the lookup failed, so an old value does not remain in the program's variable.
int ul_con_getddbpattrib(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1);
    const char *part = ul_argstr(img, 2);
    if (!*file || !*part) {
        uli_setint(result, -1);
        return 0;
    }
    char value[LL_MAXNAME + 1];
    int r = ll_getdbppattr(file, part, ul_argstr(img, 3), ul_argstr(img, 4), value);
    if (r < 0 && d_errstat == DDB_ENOMEM)
        return memfail();
    ul_value *vv = ul_refarg(img, 5);
    if (vv && uli_setstr(vv, r < 0 ? "" : value) < 0)
        return -1;
    uli_setint(result, r);
    return 0;
}

// Besides lack of memory, which stops the run, every library failure is reported as -1, the same
// as a missing file, part or attribute name.
int ul_con_setddbpattrib(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1);
    const char *part = ul_argstr(img, 2);
    const char *attr = ul_argstr(img, 4);
    if (!*file || !*part || !*attr) {
        uli_setint(result, -1);
        return 0;
    }
    int r = ll_setdbppattr(file, part, ul_argstr(img, 3), attr, ul_argstr(img, 5));
    if (r < 0 && d_errstat == DDB_ENOMEM)
        return memfail();
    uli_setint(result, r < 0 ? -1 : 0);
    return 0;
}

// Pairs the User Language names with their functions for ul_regcon.
const ul_stdentry contab[] = {
    {"con_clear", ul_con_clear},
    {"con_deflogpart", ul_con_deflogpart},
    {"con_getddbpattrib", ul_con_getddbpattrib},
    {"con_getlogpart", ul_con_getlogpart},
    {"con_setddbpattrib", ul_con_setddbpattrib},
    {"con_storepart", ul_con_storepart},
    {"con_storepin", ul_con_storepin},
    {"con_write", ul_con_write},
};

} // namespace

int formconname(char *s)
{
    size_t n = strlen(s);
    if (n == 0 || n > CON_MAXNAME)
        return -1;
    // All characters are checked before the first is changed, which is what leaves s untouched on
    // failure.
    for (size_t i = 0; i < n; i++) {
        // Unsigned, so that bytes from 0x80 up are not taken for control characters where plain
        // char is signed.
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '~' || c < 0x20 || c == 0x7f)
            return -1;
    }
    su_lowercase(s);
    return 0;
}

// Frees from the inside out: pin names and pins before their part, records before the tables that
// point to them.
void ul_conreset()
{
    for (int i = 0; i < conpartcnt; i++) {
        con_part *p = conparts[i];
        for (int k = 0; k < p->npins; k++) {
            m_free(p->pins[k]->name);
            m_free(p->pins[k]);
        }
        m_free(p->pins);
        m_free(p->name);
        m_free(p->symbol);
        m_free(p);
    }
    for (int i = 0; i < connetcnt; i++) {
        m_free(connets[i]->name);
        m_free(connets[i]);
    }
    m_free(conparts);
    m_free(connets);
    conparts = nullptr;
    connets = nullptr;
    // The capacities go back to 0 together with the pointers, so the next insertion allocates
    // anew. Calling this twice in a row is harmless, as both loops then run over nothing.
    conpartcnt = conpartcap = connetcnt = connetcap = 0;
    connextnet = 0;
}

int ul_regcon()
{
    return ul_regnamed(contab, static_cast<int>(sizeof contab / sizeof contab[0]));
}
