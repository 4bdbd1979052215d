// Logical library utilities: attributes of part name lists, logical library
// entries, and the definition-text dump with its text builder.
#include "layout/loglib/loglutil.h"

#include <string.h>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "base/qsort.h"
#include "layout/loglib/loglutil_int.h"

ll_pin_entry *llpinl;
int llpincnt, llpincap;
ll_swap_entry *llswapl;
int llswapcnt, llswapcap;
ll_bus_entry *llbusl;
int llbuscnt, llbuscap;

static char *lltext;            // the bound text
static size_t lltextlen;        // its length
static size_t lltextcap;        // its capacity, terminator included
static size_t lllinestart;      // index just after its last line break
static int lllimit;             // line length limit
// Where appstr may break the last line, kept up to date as text is appended
// so that an append costs the piece and not the line: the last "," or blank
// that stands outside a quoted string and after the line's leading blanks
// (breaking among those would only leave a line of blanks), -1 for none;
// and whether the text ends inside a quoted string, after how many
// backslashes, and still among the last line's leading blanks.
static long llbreak;
static int llinstr;
static size_t llbslash;
static int llleading;

// Keywords of the definition language: a plain name piece equal to one of
// them would read back as the keyword.
static const char *const llkeywords[] = {
    "symlet", "end", "delete", "part", "subpart", "virtual", "logical", "mainpart",
    "default", "bus", "net", "pin", "swap", "xlat", "newattr", "netattr",
    "priority", "mindist", "powwidth", "routwidth", "call", "internal", "to", "or",
};

// ---- Text builder -------------------------------------------------------------

// Advances the break state over text[from..to). A double-quoted string ends
// at a quote preceded by an even number of backslashes, as the definition
// scanner reads it; a line break inside one does not end it.
static void scantext(size_t from, size_t to)
{
    for (size_t i = from; i < to; i++) {
        char c = lltext[i];
        if (c == '\n') {
            llbreak = -1;
            llleading = 1;
            llbslash = 0;
        } else if (llinstr) {
            if (c == '"' && llbslash % 2 == 0)
                llinstr = 0;
            llbslash = c == '\\' ? llbslash + 1 : 0;
            llleading = 0;
        } else if (c == '"') {
            llinstr = 1;
            llbslash = 0;
            llleading = 0;
        } else if (c == ' ') {
            if (!llleading)
                llbreak = static_cast<long>(i);
        } else {
            if (c == ',')
                llbreak = static_cast<long>(i);
            llleading = 0;
        }
    }
}

void ll_textbind(char *s, int limit)
{
    lltext = s;
    lltextlen = s ? strlen(s) : 0;
    lltextcap = s ? lltextlen + 1 : 0;
    const char *nl = s ? strrchr(s, '\n') : nullptr;
    lllinestart = nl ? static_cast<size_t>(nl - s) + 1 : 0;
    lllimit = limit;
    llbreak = -1;
    llinstr = 0;
    llbslash = 0;
    llleading = 1;
    scantext(0, lltextlen);
}

char *ll_textunbind()
{
    char *s = lltext;
    lltext = nullptr;
    lltextlen = lltextcap = lllinestart = 0;
    return s;
}

// Makes room for `more` further characters and the terminator.
static int textroom(size_t more)
{
    if (lltextlen + more > LL_MAXTEXT) {
        return D_DAMAGED();
    }
    size_t need = lltextlen + more + 1;
    if (need <= lltextcap)
        return 0;
    size_t cap = lltextcap < 64 ? 64 : lltextcap;
    while (cap < need)
        cap *= 2;
    char *p = static_cast<char *>(m_realloc(lltext, cap));
    if (!p) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    if (!lltext)
        p[0] = 0;
    lltext = p;
    lltextcap = cap;
    return 0;
}

int appstr(const char *piece)
{
    size_t n = strlen(piece);
    if (n == 0)
        return 0;
    if (lltextlen > 0) {
        size_t head = strcspn(piece, "\n");
        size_t limit = lllimit > 0 ? static_cast<size_t>(lllimit) : 0;
        if (lltextlen - lllinestart + head > limit && llbreak >= 0) {
            size_t ins = strlen(LL_BREAKINDENT);
            if (textroom(ins) < 0)
                return -1;
            size_t at = static_cast<size_t>(llbreak) + 1;
            memmove(lltext + at + ins, lltext + at, lltextlen - at + 1);
            memcpy(lltext + at, LL_BREAKINDENT, ins);
            // What moved holds no break point: the new line has none, and is
            // still among its leading blanks when nothing moved.
            llleading = at == lltextlen;
            lltextlen += ins;
            lllinestart = at + 1;
            llbreak = -1;
        }
    }
    if (textroom(n) < 0)
        return -1;
    memcpy(lltext + lltextlen, piece, n + 1);
    const char *nl = strrchr(piece, '\n');
    if (nl)
        lllinestart = lltextlen + static_cast<size_t>(nl - piece) + 1;
    lltextlen += n;
    scantext(lltextlen - n, lltextlen);
    return 0;
}

static int isletdig(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

static int iskeyword(const char *s, size_t n)
{
    for (const char *k : llkeywords)
        if (strlen(k) == n && memcmp(k, s, n) == 0)
            return 1;
    return 0;
}

// A composite name of the definition language is an optional "/" and pieces
// of letters and digits joined by "."; the scanner reads a piece that starts
// with a letter as an identifier (a keyword is no identifier) and one that
// starts with a digit as a number that runs on over letters, digits and ".".
int ll_isplainname(const char *name)
{
    const char *p = name;
    if (*p == '/')
        p++;
    if (*p == 0 || *p == '.')
        return 0;
    for (const char *q = p; *q; q++)
        if (!isletdig(*q) && !(*q == '.' && q[1] != 0))
            return 0;
    // p starts a piece here and after every ".".
    while (*p) {
        if (*p >= '0' && *p <= '9')
            return 1;           // a number: the rest is one token
        size_t n = strcspn(p, ".");
        if (iskeyword(p, n))
            return 0;
        p += n;
        if (*p == '.')
            p++;
    }
    return 1;
}

int appqustr(const char *name)
{
    // Every inner quote gets an odd number of backslashes before it and the
    // closing quote an even number: at most two characters per name
    // character, two quotes and a terminator.
    char buf[2 * LL_MAXNAME + 4];
    size_t n = strlen(name);
    if (n > LL_MAXNAME)
        n = LL_MAXNAME;         // names of both classes are at most this long
    size_t o = 0, bs = 0;
    buf[o++] = '"';
    for (size_t i = 0; i < n; i++) {
        char c = name[i];
        if (c == '"' && bs % 2 == 0)
            buf[o++] = '\\';
        buf[o++] = c;
        bs = c == '\\' ? bs + 1 : 0;
    }
    if (bs % 2)
        buf[o++] = '\\';
    buf[o++] = '"';
    buf[o] = 0;
    return appstr(buf);
}

int appoptqustr(const char *name)
{
    if (*name == 0)
        return 0;
    if (ll_isplainname(name))
        return appstr(name);
    return appqustr(name);
}

// ---- Collected lists ----------------------------------------------------------

static void copyname(char *dst, const char *src)
{
    size_t n = strlen(src);
    if (n > LL_MAXNAME)
        n = LL_MAXNAME;
    memcpy(dst, src, n);
    dst[n] = 0;
}

int ll_addpin(const char *name)
{
    int i = m_alloclistelem(&llpinl, &llpincnt, &llpincap, sizeof(ll_pin_entry), LL_LISTSTEP);
    if (i < 0) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    copyname(llpinl[i].name, name);
    llpinl[i].covered = 0;
    return 0;
}

int ll_addbus(const char *name)
{
    int i = m_alloclistelem(&llbusl, &llbuscnt, &llbuscap, sizeof(ll_bus_entry), LL_LISTSTEP);
    if (i < 0) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    copyname(llbusl[i].name, name);
    return 0;
}

int ll_addswap(const char *name, int sub, int group, int inner, int block, int flag)
{
    int i = m_alloclistelem(&llswapl, &llswapcnt, &llswapcap, sizeof(ll_swap_entry),
                            LL_LISTSTEP);
    if (i < 0) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    ll_swap_entry *e = &llswapl[i];
    copyname(e->name, name);
    e->sub = sub;
    e->group = group;
    e->inner = inner;
    e->block = block;
    e->flag = flag;
    e->order = i;
    return 0;
}

void ll_freelists()
{
    m_free(llpinl);
    m_free(llswapl);
    m_free(llbusl);
    llpinl = nullptr;
    llswapl = nullptr;
    llbusl = nullptr;
    llpincnt = llpincap = llswapcnt = llswapcap = llbuscnt = llbuscap = 0;
}

// Appends names separated by ",": the names of a list of fixed-size records.
static int appnames(const char *first, int count, size_t stride)
{
    for (int i = 0; i < count; i++) {
        if (i > 0 && appstr(",") < 0)
            return -1;
        if (appoptqustr(first + static_cast<size_t>(i) * stride) < 0)
            return -1;
    }
    return 0;
}

static int appbuses()
{
    if (llbuscnt == 0)
        return 0;
    if (appstr("    bus (") < 0 || appnames(llbusl[0].name, llbuscnt, sizeof(ll_bus_entry)) < 0)
        return -1;
    return appstr(");\n");
}

// A pin is covered when it is a bus or a member "bus.x" of one; the pin line
// lists the others, in element order.
static int apppins()
{
    int open = 0;
    for (int i = 0; i < llpincnt; i++) {
        ll_pin_entry *p = &llpinl[i];
        p->covered = 0;
        for (int b = 0; b < llbuscnt && !p->covered; b++) {
            size_t n = strlen(llbusl[b].name);
            if (strncmp(p->name, llbusl[b].name, n) == 0 && (p->name[n] == 0 || p->name[n] == '.'))
                p->covered = 1;
        }
        if (p->covered)
            continue;
        if (appstr(open ? "," : "    pin (") < 0 || appoptqustr(p->name) < 0)
            return -1;
        open = 1;
    }
    return open ? appstr(");\n") : 0;
}

// Swap entries in the order the swap lines walk them: group, block,
// sub-group, innermost group, then element order.
static int swapcmp(const void *a, const void *b)
{
    const ll_swap_entry *x = &llswapl[*static_cast<const int *>(a)];
    const ll_swap_entry *y = &llswapl[*static_cast<const int *>(b)];
    const int kx[] = {x->group, x->block, x->sub, x->inner, x->order};
    const int ky[] = {y->group, y->block, y->sub, y->inner, y->order};
    for (int i = 0; i < 5; i++)
        if (kx[i] != ky[i])
            return kx[i] < ky[i] ? -1 : 1;
    return 0;
}

// One swap line: the entries ix[p..q) of group g, sorted by swapcmp.
//   Blocks k from -1 to the highest (K): each k >= 0 in brackets, blocks
//   separated by ",", a line break and five blanks.
//   Sub-groups l of a block: one with innermost groups (M >= 0) in
//   parentheses when l >= 0; sub-groups with names separated by ",".
//   Innermost groups m from -1 to M: each m >= 0 in parentheses (also when it
//   has no entries); the names of (k, l, m) in element order separated by
//   ","; an m with names but not the last followed by ",".
// A sub-group without entries writes nothing, so only those present are
// visited.
static int appswapline(const int *ix, int p, int q)
{
    const ll_swap_entry *sw = llswapl;
    if (appstr("    swap ") < 0)
        return -1;
    if (p < q) {
        int first = ix[p];      // the group's first entry in element order
        for (int i = p + 1; i < q; i++)
            if (sw[ix[i]].order < sw[first].order)
                first = ix[i];
        if (sw[first].flag < -1 && appstr("internal ") < 0)
            return -1;
    }
    if (appstr("(") < 0)
        return -1;
    long K = p < q ? sw[ix[q - 1]].block : -1;
    int r = p;
    for (long k = -1; k <= K; k++) {
        if (k >= 0 && appstr("[") < 0)
            return -1;
        int s = r;
        while (s < q && sw[ix[s]].block == k)
            s++;
        long L = r < s ? sw[ix[s - 1]].sub : -1;
        for (int t = r; t < s;) {
            long l = sw[ix[t]].sub;
            int u = t;
            while (u < s && sw[ix[u]].sub == l)
                u++;
            long M = sw[ix[u - 1]].inner;
            int par = M >= 0 && L >= 0 && l >= 0;
            if (par && appstr("(") < 0)
                return -1;
            int wrote = 0;
            int v = t;
            for (long m = -1; m <= M; m++) {
                int w = v;
                while (w < u && sw[ix[w]].inner == m)
                    w++;
                if (m >= 0 && appstr("(") < 0)
                    return -1;
                for (int i = v; i < w; i++)
                    if ((i > v && appstr(",") < 0) || appoptqustr(sw[ix[i]].name) < 0)
                        return -1;
                if (m >= 0 && appstr(")") < 0)
                    return -1;
                if (m != M && w > v && appstr(",") < 0)
                    return -1;
                wrote |= w > v;
                v = w;
            }
            if (par && appstr(")") < 0)
                return -1;
            if (l != L && wrote && appstr(",") < 0)
                return -1;
            t = u;
        }
        if (k >= 0 && (appstr("]") < 0 || (k != K && appstr("," LL_BREAKINDENT) < 0)))
            return -1;
        r = s;
    }
    return appstr(");\n");
}

// One swap line for every group number from 0 to the highest present, an
// empty list for a number without entries. Numbers the walk can never reach
// (a group below 0, a block, sub-group or innermost group below -1) mean a
// damaged entry; so does a number so high that its lines overflow the text.
static int appswaps()
{
    if (llswapcnt == 0)
        return 0;
    for (int i = 0; i < llswapcnt; i++) {
        const ll_swap_entry *e = &llswapl[i];
        if (e->group < 0 || e->block < -1 || e->sub < -1 || e->inner < -1) {
            return D_DAMAGED();
        }
    }
    int *ix = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(llswapcnt)));
    if (!ix) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    for (int i = 0; i < llswapcnt; i++)
        ix[i] = i;
    qs_qsort(ix, static_cast<size_t>(llswapcnt), sizeof(int), swapcmp);
    long maxg = llswapl[ix[llswapcnt - 1]].group;
    int r = 0, p = 0;
    for (long g = 0; g <= maxg && r == 0; g++) {
        int q = p;
        while (q < llswapcnt && llswapl[ix[q]].group == g)
            q++;
        r = appswapline(ix, p, q);
        p = q;
    }
    m_free(ix);
    return r;
}

int ll_appendlists()
{
    if (appbuses() < 0 || apppins() < 0)
        return -1;
    return appswaps();
}

// ---- Files --------------------------------------------------------------------

// Closes h after a call's work with result r: a failed close fails the
// call; a failed call keeps the status of its first failure.
static int closefile(ddb_handle h, int r)
{
    int st = d_errstat;
    int c = f_close(h);
    if (r < 0) {
        d_errstat = st;
        return -1;
    }
    return c < 0 ? -1 : r;
}

static int loadname(ddb_handle h, char *buf)
{
    return f_loadstr(h, buf, LL_MAXNAME);
}

// ---- Part name lists ----------------------------------------------------------

// One record of a part name list, as set keeps it.
struct ll_pnl_rec {
    int code;                   // 1, 2, 3 or 4
    int tag;                    // code 4: its integer
    char pin[LL_MAXNAME + 1];   // code 3: the pin; code 4: its first string
    char name[LL_MAXNAME + 1];  // code 1: the plan
    char value[LL_MAXNAME + 1];
};

// Reads one record after its code into r (codes 1 to 4): 0, or -1.
static int loadpnlrec(ddb_handle h, int code, ll_pnl_rec *r)
{
    r->code = code;
    r->tag = 0;
    r->pin[0] = r->name[0] = r->value[0] = 0;
    switch (code) {
    case 1:
        return loadname(h, r->name);
    case 2:
        return loadname(h, r->name) < 0 || loadname(h, r->value) < 0 ? -1 : 0;
    case 3:
        return loadname(h, r->pin) < 0 || loadname(h, r->name) < 0 || loadname(h, r->value) < 0
                   ? -1
                   : 0;
    case 4:
        return f_loadint(h, &r->tag) < 0 || loadname(h, r->pin) < 0 ||
                       loadname(h, r->name) < 0 || loadname(h, r->value) < 0
                   ? -1
                   : 0;
    }
    return D_DAMAGED();
}

static int storepnlrec(ddb_handle h, const ll_pnl_rec *r)
{
    if (f_storeint(h, r->code) < 0)
        return -1;
    switch (r->code) {
    case 1:
        return f_storestr(h, r->name, LL_MAXNAME);
    case 2:
        return f_storestr(h, r->name, LL_MAXNAME) < 0 || f_storestr(h, r->value, LL_MAXNAME) < 0
                   ? -1
                   : 0;
    case 3:
        return f_storestr(h, r->pin, LL_MAXNAME) < 0 || f_storestr(h, r->name, LL_MAXNAME) < 0 ||
                       f_storestr(h, r->value, LL_MAXNAME) < 0
                   ? -1
                   : 0;
    default:
        return f_storeint(h, r->tag) < 0 || f_storestr(h, r->pin, LL_MAXNAME) < 0 ||
                       f_storestr(h, r->name, LL_MAXNAME) < 0 ||
                       f_storestr(h, r->value, LL_MAXNAME) < 0
                   ? -1
                   : 0;
    }
}

// Whether record r is the attribute `attr` of pin `pin` (of any pin when
// `pin` is empty); a part attribute's pin is empty.
static int isattr(const ll_pnl_rec *r, const char *pin, const char *attr)
{
    if (r->code != 2 && r->code != 3)
        return 0;
    if (strcmp(r->name, attr) != 0)
        return 0;
    return *pin == 0 || (r->code == 3 && strcmp(r->pin, pin) == 0);
}

int ll_getdbppattr(const char *file, const char *part, const char *pin, const char *attr,
                   char *value)
{
    value[0] = 0;
    if (!pin)
        pin = "";
    if (!attr)
        attr = "";
    // Only read: a question must not leave a new file behind.
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return -1;
    int r = -1;
    if (f_search(h, LL_CLASSPARTNAMES, part) == 0) {
        ll_pnl_rec rec;
        for (;;) {
            int code;
            if (f_loadint(h, &code) < 0 || (code != 0 && loadpnlrec(h, code, &rec) < 0))
                break;
            if (code == 0) {
                r = 0;
                break;
            }
            if (*attr == 0 ? code == 1 : isattr(&rec, pin, attr)) {
                copyname(value, code == 1 ? rec.name : rec.value);
                r = 1;
                break;
            }
        }
    }
    return closefile(h, r);
}

// Reads the records of a part name list found by f_search on h, up to its
// end mark, and ends the read: every record except the attributes `attr` of
// `pin` (none skipped with a null `attr`) goes into *recl in element order,
// and *plan receives the index of the first plan name record (-1 none).
static int readpnl(ddb_handle h, const char *pin, const char *attr, ll_pnl_rec **recl,
                   int *cnt, int *cap, int *plan)
{
    *plan = -1;
    for (;;) {
        int code;
        ll_pnl_rec rec;
        if (f_loadint(h, &code) < 0)
            return -1;
        if (code == 0)
            break;
        if (loadpnlrec(h, code, &rec) < 0)
            return -1;
        if (attr && isattr(&rec, pin, attr))
            continue;
        int i = m_alloclistelem(recl, cnt, cap, sizeof(ll_pnl_rec), LL_LISTSTEP);
        if (i < 0) {
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        (*recl)[i] = rec;
        if (code == 1 && *plan < 0)
            *plan = i;
    }
    return f_end(h);
}

// Stores the part name list of `part` (replacing it): the plan name record
// `plan` first (when there is one), the other records in their order, then
// `add` (when not null), then the end mark.
static int writepnl(ddb_handle h, const char *part, const ll_pnl_rec *recl, int cnt, int plan,
                    const ll_pnl_rec *add)
{
    if (f_storestart(h, LL_CLASSPARTNAMES, part, 1) < 0)
        return -1;
    if (plan >= 0 && storepnlrec(h, &recl[plan]) < 0)
        return -1;
    for (int i = 0; i < cnt; i++)
        if (i != plan && storepnlrec(h, &recl[i]) < 0)
            return -1;
    if (add && storepnlrec(h, add) < 0)
        return -1;
    return f_storeint(h, 0) < 0 ? -1 : f_end(h);
}

int ll_setdbppattr(const char *file, const char *part, const char *pin, const char *attr,
                   const char *value)
{
    if (!pin)
        pin = "";
    if (!value)
        value = "";
    if (!attr || *attr == 0 || strlen(attr) > LL_MAXNAME || strlen(pin) > LL_MAXNAME ||
        strlen(value) > LL_MAXNAME) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    ddb_handle h = f_open(file, 1);
    if (h < 0)
        return -1;
    ll_pnl_rec *recl = nullptr;     // kept records, in element order
    int reccnt = 0, reccap = 0;
    int plan = -1;                  // index of the plan name record
    ll_pnl_rec add = {};
    add.code = *pin ? 3 : 2;
    copyname(add.pin, pin);
    copyname(add.name, attr);
    copyname(add.value, value);
    int r = f_search(h, LL_CLASSPARTNAMES, part) < 0 ||
                    readpnl(h, pin, attr, &recl, &reccnt, &reccap, &plan) < 0 ||
                    writepnl(h, part, recl, reccnt, plan, &add) < 0
                ? -1
                : 0;
    m_free(recl);
    return closefile(h, r);
}

int ll_storepartplan(ddb_handle h, const char *part, const char *plan)
{
    if (!plan || strlen(plan) > LL_MAXNAME) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    ll_pnl_rec *recl = nullptr;
    int reccnt = 0, reccap = 0;
    int pi = -1;
    int r = 0;
    if (f_search(h, LL_CLASSPARTNAMES, part) == 0)
        r = readpnl(h, "", nullptr, &recl, &reccnt, &reccap, &pi);
    else if (d_errstat != DDB_ENOTFOUND)
        r = -1;
    if (r == 0 && pi < 0) {
        // No list yet, or one without a plan: the plan record goes first.
        pi = m_alloclistelem(&recl, &reccnt, &reccap, sizeof(ll_pnl_rec), LL_LISTSTEP);
        if (pi < 0) {
            d_errstat = DDB_ENOMEM;
            r = -1;
        } else {
            recl[pi] = {};
            recl[pi].code = 1;
        }
    }
    if (r == 0) {
        copyname(recl[pi].name, plan);
        r = writepnl(h, part, recl, reccnt, pi, nullptr);
    }
    m_free(recl);
    return r;
}

// ---- Plan netlists ------------------------------------------------------------

static int storenetstr(ddb_handle h, const char *s)
{
    if (strlen(s) > LL_MAXNAME) {
        d_errstat = DDB_EINVAL;
        return -1;
    }
    return f_storestr(h, s, LL_MAXNAME);
}

int ll_storeplannet(ddb_handle h, const char *plan, const ll_plannet *net)
{
    if (f_storestart(h, LL_CLASSPLANNET, plan, 1) < 0 || f_storeint(h, 3) < 0)
        return -1;
    if (net->block && (f_storeint(h, 4) < 0 || storenetstr(h, net->block) < 0 ||
                       f_storeint(h, net->blockflag) < 0))
        return -1;
    for (int i = 0; i < net->nnets; i++) {
        const char *name;
        int number;
        net->net(net->ctx, i, &name, &number);
        if (f_storeint(h, 1) < 0 || storenetstr(h, name) < 0 ||
            f_storeint(h, number) < 0 || f_storeint(h, 0) < 0)
            return -1;
    }
    for (int i = 0; i < net->nparts; i++) {
        const char *name, *symbol;
        int npins;
        net->part(net->ctx, i, &name, &symbol, &npins);
        if (net->virt && net->virt(net->ctx, i)) {
            if (f_storeint(h, 5) < 0 || storenetstr(h, name) < 0)
                return -1;
            continue;
        }
        if (npins < 0) {
            d_errstat = DDB_EINVAL;
            return -1;
        }
        if (f_storeint(h, 2) < 0 || storenetstr(h, name) < 0 || storenetstr(h, symbol) < 0 ||
            f_storeint(h, npins) < 0)
            return -1;
        int na = net->nattr && net->attr ? net->nattr(net->ctx, i) : 0;
        for (int k = 0; k < na; k++) {
            const char *an, *av;
            net->attr(net->ctx, i, k, &an, &av);
            if (f_storeint(h, 3) < 0 || storenetstr(h, an) < 0 || storenetstr(h, av) < 0)
                return -1;
        }
        if (f_storeint(h, 0) < 0)
            return -1;
        for (int k = 0; k < npins; k++) {
            const char *pin;
            int num;
            net->pin(net->ctx, i, k, &pin, &num);
            if (storenetstr(h, pin) < 0 || f_storeint(h, num < 0 ? -1 : num) < 0 ||
                f_storeint(h, 0) < 0)
                return -1;
        }
    }
    return f_storeint(h, 0) < 0 ? -1 : f_end(h);
}

// ---- Logical library entries --------------------------------------------------

int ll_writesymlet(const char *file, const char *part, const char *package, int deflt,
                   const char *const *packages, int count)
{
    int haspkg = package && *package;
    if (haspkg && count >= 2) {
        for (int i = 0; i < count; i++)
            if (!packages || !packages[i]) {
                d_errstat = DDB_EINVAL;
                return -1;
            }
    }
    ddb_handle h = f_open(file, 1);
    if (h < 0)
        return -1;
    int r = -1;
    if (f_storestart(h, LL_CLASSLOGLIB, part, 1) < 0)
        return closefile(h, -1);
    if (haspkg) {
        if (f_storeint(h, deflt ? 7 : 1) < 0 || f_storestr(h, package, LL_MAXNAME) < 0 ||
            f_storeint(h, 6) < 0)
            return closefile(h, -1);
        if (count >= 2) {
            if (f_storeint(h, 19) < 0 || f_storeint(h, count) < 0)
                return closefile(h, -1);
            for (int i = 0; i < count; i++)
                if (f_storestr(h, packages[i], LL_MAXNAME) < 0)
                    return closefile(h, -1);
        }
    } else if (f_storeint(h, 9) < 0) {
        return closefile(h, -1);
    }
    if (f_storeint(h, 0) == 0 && f_end(h) == 0)
        r = 0;
    return closefile(h, r);
}

// Reads n names and appends them separated by ",".
static int appnamelist(ddb_handle h, int n)
{
    char name[LL_MAXNAME + 1];
    for (int i = 0; i < n; i++)
        if (loadname(h, name) < 0 || (i > 0 && appstr(",") < 0) || appoptqustr(name) < 0)
            return -1;
    return 0;
}

static int isbodycode(int code)
{
    return code == 3 || code == 5 || (code >= 10 && code <= 14) || code == 17 || code == 18 ||
           code == 21;
}

// netattr line: name (plain), the value quoted, the pin.
static int appnetattr(const char *attrname, const char *value, const char *pin)
{
    if (appstr("    netattr ") < 0 || appstr(attrname) < 0 || appstr(" ") < 0 ||
        appqustr(value) < 0 || appstr(" : (") < 0 || appoptqustr(pin) < 0)
        return -1;
    return appstr(");\n");
}

// Reads the entry's records after its header and appends their text.
static int dumpentry(ddb_handle h, const char *part)
{
    static const char *const netattrs[] = {"routwidth", "mindist", "priority", "powwidth"};
    char last[LL_MAXNAME + 1] = "";     // last package or subpart name
    char a[LL_MAXNAME + 1], b[LL_MAXNAME + 1], c[LL_MAXNAME + 1];
    int collected = 0, braced = 0;
    if (appstr("part ") < 0 || appstr(part) < 0 || appstr(" : ") < 0)
        return -1;
    for (;;) {
        int code, n, k, j;
        if (f_loadint(h, &code) < 0)
            return -1;
        if (isbodycode(code) && !braced) {
            if (appstr(" {\n") < 0)
                return -1;
            braced = 1;
        }
        switch (code) {
        case 0:
            if (!collected && !braced)
                return appstr(";\n");
            if ((!braced && appstr(" {\n") < 0) || ll_appendlists() < 0)
                return -1;
            return appstr("    }\n");
        case 1:
        case 7:
        case 16:
            if (loadname(h, last) < 0)
                return -1;
            if (appstr(code == 7 ? "default " : code == 16 ? "subpart " : "") < 0 ||
                appstr(last) < 0)
                return -1;
            break;
        case 6:
            break;
        case 9:
        case 15:
        case 20:
            if (appstr(code == 9 ? "virtual" : code == 15 ? "mainpart " : "logical") < 0)
                return -1;
            break;
        case 19:
            if (f_loadint(h, &n) < 0)
                return -1;
            for (int i = 0; i < n; i++) {
                if (loadname(h, a) < 0)
                    return -1;
                if (strcmp(a, last) != 0 && (appstr(",") < 0 || appstr(a) < 0))
                    return -1;
            }
            break;
        case 2:
        case 8:
            collected = 1;
            if (f_loadint(h, &n) < 0)
                return -1;
            for (int i = 0; i < n; i++)
                if (loadname(h, a) < 0 || (code == 2 ? ll_addpin(a) : ll_addbus(a)) < 0)
                    return -1;
            break;
        case 4:
            collected = 1;
            if (f_loadint(h, &n) < 0)
                return -1;
            for (int i = 0; i < n; i++) {
                int v[5];
                if (loadname(h, a) < 0)
                    return -1;
                for (int &x : v)
                    if (f_loadint(h, &x) < 0)
                        return -1;
                if (ll_addswap(a, v[0], v[1], v[2], v[3], v[4]) < 0)
                    return -1;
            }
            break;
        case 3:
            if (loadname(h, a) < 0 || f_loadint(h, &n) < 0 || appstr("    net ") < 0)
                return -1;
            if (*a ? appqustr(a) < 0 || appstr(" : (") < 0 : appstr("internal : (") < 0)
                return -1;
            if (appnamelist(h, n) < 0 || appstr(");\n") < 0)
                return -1;
            break;
        case 5:
            if (f_loadint(h, &k) < 0 || f_loadint(h, &j) < 0)
                return -1;
            if (k <= 0 || j <= 0)
                break;
            if (appstr("    xlat (") < 0 || appnamelist(h, k) < 0 || appstr(") to\n") < 0)
                return -1;
            for (int row = 0; row < j; row++)
                if (appstr("     (") < 0 || appnamelist(h, k) < 0 || appstr(")") < 0 ||
                    appstr(row < j - 1 ? " or\n" : ";\n") < 0)
                    return -1;
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            if (loadname(h, a) < 0 || loadname(h, b) < 0 || appnetattr(netattrs[code - 10], b, a) < 0)
                return -1;
            break;
        case 18:
            if (loadname(h, a) < 0 || loadname(h, b) < 0 || loadname(h, c) < 0 ||
                appnetattr(b, c, a) < 0)
                return -1;
            break;
        case 14:
        case 21:
            if (loadname(h, a) < 0 || loadname(h, b) < 0 || appstr("    newattr ") < 0 ||
                appqustr(a) < 0 || appstr("=") < 0 || appqustr(b) < 0)
                return -1;
            if (code == 14) {
                if (appstr(";\n") < 0)
                    return -1;
            } else if (f_loadint(h, &n) < 0 || appstr(" to (") < 0 || appnamelist(h, n) < 0 ||
                       appstr(");\n") < 0) {
                return -1;
            }
            break;
        case 17:
            if (loadname(h, a) < 0 || f_loadint(h, &n) < 0)
                return -1;
            for (int i = 0; i < 2 * n; i++)
                if (loadname(h, b) < 0)
                    return -1;
            if (appstr("    call ") < 0 || appstr(a) < 0 || appstr(";\n") < 0)
                return -1;
            break;
        default:
            return D_DAMAGED();
        }
    }
}

int ll_symletdump(char **out, const char *file, const char *part, int limit)
{
    ll_freelists();
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return -1;
    int r = -1;
    if (f_search(h, LL_CLASSLOGLIB, part) == 0) {
        ll_textbind(*out, limit);
        r = dumpentry(h, part);
        *out = ll_textunbind();
        if (r == 0)
            r = f_end(h);
    }
    ll_freelists();
    return closefile(h, r);
}

void ll_reset()
{
    ll_freelists();
    ll_textunbind();
}
