// Layout setup and parameter sets; see laysetup.h.
#include "layout/laysetup.h"

#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/filesys.h"
#include "base/langload.h"
#include "base/memalloc.h"
#include "layout/laykern.h"

// ---- Message table "laysmsg" ---------------------------------------------------

// Rows in ascending key order, as the message table requires.
enum {
    MSG_DRLPLAN, MSG_GROUPS, MSG_MARKER, MSG_MEASURE, MSG_PARTDRC, MSG_PINNUM,
    MSG_PPLAN, MSG_SMASK, MSG_SMDMSK, MSG_MENLAY, MSG_TOPLAY, MSG_COUNT
};

static const char *const ls_msgdefault[MSG_COUNT][2] = {
    {"MSGDLDRLPLAN", "&Bohrplan"},
    {"MSGDLGROUPS", "Bau&gruppen"},
    {"MSGDLMARKER", "&Film Passermarken"},
    {"MSGDLMEASURE", "Be&massung/Hinweise"},
    {"MSGDLPARTDRC", "Bauteil-DR&C"},
    {"MSGDLPINNUM", "Pin-&Nummer"},
    {"MSGDLPPLAN", "Bestueckungs&plan"},
    {"MSGDLSMASK", "&Loetmaske"},
    {"MSGDLSMDMSK", "Lotauftrag (&SMD)"},
    {"MSGMENLAY", "Lage &%d"},
    {"MSGTOPLAY", "Bes&tueckungslage"},
};

static char ls_msgtext[MSG_COUNT][LA_MAXTEXT + 1];
static lang_msg_entry ls_msgtab[MSG_COUNT + 1];

static void ls_initmsg(void)
{
    for (int i = 0; i < MSG_COUNT; i++) {
        snprintf(ls_msgtext[i], sizeof ls_msgtext[i], "%s", ls_msgdefault[i][1]);
        ls_msgtab[i].text = ls_msgtext[i];
        snprintf(ls_msgtab[i].key, sizeof ls_msgtab[i].key, "%s", ls_msgdefault[i][0]);
    }
    ls_msgtab[MSG_COUNT].text = nullptr;
    ls_msgtab[MSG_COUNT].key[0] = '\0';
}

// ---- Setup values -------------------------------------------------------------

char doclayname[LS_NDOCLAY][LS_MAXNAME + 1];
int doclayside[LS_NDOCLAY];
int doclaytext[LS_NDOCLAY];
int padlaysel;
int laymlcnt;
char laymlname[LS_MAXMENULAY][LS_MAXNAME + 1];
int laymllnum[LS_MAXMENULAY];
char toplayname[LS_MAXNAME + 1];
int pltmarklay;
int grpdisplay;
char deflibname[LS_MAXLIBNAME + 1];
char defelemname[LS_MAXNAME + 1];
int defusrunit;
int advroutmode;

// Copies at most cap characters of src into dst (cap + 1 bytes), ended.
static void ls_cpytext(char *dst, size_t cap, const char *src)
{
    size_t n = strnlen(src, cap);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

#define LS_DEFDOCLAYS 9
#define LS_DEFMENULAYS 4

// Documentary layers 1..9 by default: name text, side mode, text mode.
static const struct {
    int msg, side, text;
} ls_defdoclay[LS_DEFDOCLAYS] = {
    {MSG_PPLAN, 1, 1},        {MSG_SMASK, LS_NOLAYER, 0}, {MSG_DRLPLAN, 2, 2},
    {MSG_MARKER, 2, 0},       {MSG_GROUPS, 2, 1},         {MSG_PARTDRC, 1, 1},
    {MSG_PINNUM, 1, 1},       {MSG_SMDMSK, 1, 1},         {MSG_MEASURE, 1, 1},
};

// Layer code of documentary layer index n on both sides, none outside 0..99.
static int ls_doclaycode(int n)
{
    return n >= 0 && n < LS_NDOCLAY ? LAY_DOCLAY0 + 16 * n + 2 : LS_NOLAYER;
}

static void ls_setdefaults(void)
{
    for (int i = 0; i < LS_NDOCLAY; i++) {
        doclayname[i][0] = '\0';
        doclayside[i] = LS_NOLAYER;
        doclaytext[i] = 0;
    }
    for (int i = 0; i < LS_DEFDOCLAYS; i++) {
        ls_cpytext(doclayname[i], LS_MAXNAME, ls_msgtext[ls_defdoclay[i].msg]);
        doclayside[i] = ls_defdoclay[i].side;
        doclaytext[i] = ls_defdoclay[i].text;
    }
    padlaysel = 0;
    memset(laymlname, 0, sizeof laymlname);
    memset(laymllnum, 0, sizeof laymllnum);
    laymlcnt = LS_DEFMENULAYS;
    for (int i = 0; i < LS_DEFMENULAYS; i++) {
        // The loaded text takes the same conversions as "Lage &%d".
        snprintf(laymlname[i], sizeof laymlname[i], ls_msgtext[MSG_MENLAY], i + 1);
        laymllnum[i] = i;
    }
    ls_cpytext(toplayname, LS_MAXNAME, ls_msgtext[MSG_TOPLAY]);
    pltmarklay = ls_doclaycode(3);
    grpdisplay = ls_doclaycode(4);
    deflibname[0] = '\0';
    defelemname[0] = '\0';
    defusrunit = 0;
    advroutmode = 0;
}

void ls_reset(void)
{
    ls_initmsg();
    ls_setdefaults();
}

// The keys that set one value: an int, or a string of at most limit
// characters.
struct ls_setupkey {
    int key;
    int *ival;
    char *sval;
    int limit;
};

static const ls_setupkey ls_simplekeys[] = {
    {2, &padlaysel, nullptr, 0},
    {4, nullptr, toplayname, LS_MAXNAME},
    {7, nullptr, deflibname, LS_MAXLIBNAME},
    {8, nullptr, defelemname, LS_MAXNAME},
    {11, &defusrunit, nullptr, 0},
    {15, &advroutmode, nullptr, 0},
};

static const ls_setupkey *ls_simplekey(int key)
{
    for (const ls_setupkey &k : ls_simplekeys)
        if (k.key == key)
            return &k;
    return nullptr;
}

// Reads the records of "laysetup" (the handle is loading it) up to the key
// 0. Any failure returns -1 with d_errstat; the values are then partly set.
static int ls_readsetup(ddb_handle h)
{
    char name[LS_MAXLIBNAME + 1];
    for (;;) {
        int key, n, a, b;
        if (f_loadint(h, &key) != 0)
            return -1;
        switch (key) {
        case 0:
            return 0;
        case 1:
            if (f_loadint(h, &n) != 0)
                return -1;
            for (int i = 0; i < n; i++) {
                if (f_loadstr(h, name, LS_MAXNAME) != 0 || f_loadint(h, &a) != 0 ||
                    f_loadint(h, &b) != 0)
                    return -1;
                if (i < LS_NDOCLAY) {
                    strcpy(doclayname[i], name);
                    doclayside[i] = a;
                    doclaytext[i] = b;
                }
            }
            break;
        case 3:
            if (f_loadint(h, &n) != 0)
                return -1;
            for (int i = 0; i < n; i++) {
                if (f_loadstr(h, name, LS_MAXNAME) != 0 || f_loadint(h, &a) != 0)
                    return -1;
                if (i < LS_MAXMENULAY) {
                    strcpy(laymlname[i], name);
                    laymllnum[i] = a;
                }
            }
            // A negative count is an empty menu, not a negative one.
            laymlcnt = n < 0 ? 0 : n > LS_MAXMENULAY ? LS_MAXMENULAY : n;
            break;
        case 5:
        case 6:
            if (f_loadint(h, &n) != 0)
                return -1;
            (key == 5 ? pltmarklay : grpdisplay) = ls_doclaycode(n);
            break;
        default: {
            const ls_setupkey *k = ls_simplekey(key);
            if (!k) {
                return D_DAMAGED();
            }
            if (k->ival ? f_loadint(h, k->ival) != 0 : f_loadstr(h, k->sval, k->limit) != 0)
                return -1;
            break;
        }
        }
    }
}

int ls_loadsetup(void)
{
    ls_initmsg();
    int msgres = la_loadlngtab(LS_MSGTABLE, ls_msgtab);
    ls_setdefaults();

    char path[CH_MAXDIR + sizeof LS_SETUPFILE];
    snprintf(path, sizeof path, "%s%s", vs_progdir, LS_SETUPFILE);
    ddb_handle h = f_open(path, 0);
    if (h < 0)
        return -1;
    int r = -1;
    if (f_search(h, LS_SETUPCLASS, LS_SETUPNAME) == 0 && ls_readsetup(h) == 0)
        r = f_end(h);
    int err = d_errstat;
    if (f_close(h) != 0 && r == 0)
        err = d_errstat, r = -1;
    d_errstat = err;
    if (r != 0) {
        // A partly read setup must not stand.
        ls_setdefaults();
        return -1;
    }
    return msgres == 0 ? 0 : -1;
}

// ---- Parameter sets ---------------------------------------------------------------

static int ls_knowntype(int type)
{
    return type == LS_PTINT || type == LS_PTLONG || type == LS_PTREAL || type == LS_PTSTR;
}

static const ls_param_field *ls_findrow(const ls_param_field *table, int id)
{
    for (const ls_param_field *r = table; r->type >= 0; r++)
        if (r->id == id)
            return r;
    return nullptr;
}

// Reads a stored string value (length, string) into row r. The string goes
// through a scratch buffer, so a failed read leaves the variable as it was.
static int ls_loadstrval(ddb_handle h, const ls_param_field *r)
{
    int len;
    if (f_loadint(h, &len) != 0)
        return -1;
    if (len > r->cap) {
        d_errstat = DDB_ETYPE;
        return -1;
    }
    char *buf = static_cast<char *>(m_malloc(static_cast<size_t>(r->cap) + 1));
    if (!buf) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    int res = f_loadstr(h, buf, r->cap);
    if (res == 0)
        strcpy(static_cast<char *>(r->var), buf);
    m_free(buf);
    return res;
}

// Reads the type and id of the next record of an open set: 1, or 0 at the
// ending type, or -1 with d_errstat.
static int ls_readhead(ddb_handle h, int *type, int *id)
{
    if (f_loadint(h, type) != 0)
        return -1;
    if (*type < 0)
        return 0;
    return f_loadint(h, id) != 0 ? -1 : 1;
}

// Reads the records of an open set into the table's variables up to the
// ending type.
static int ls_readpar(ddb_handle h, const ls_param_field *table)
{
    for (;;) {
        int type, id;
        int more = ls_readhead(h, &type, &id);
        if (more <= 0)
            return more;
        if (!ls_knowntype(type)) {
            d_errstat = DDB_ETYPE;
            return -1;
        }
        const ls_param_field *r = ls_findrow(table, id);
        if (!r || r->type != type) {
            if (f_loadskipsect(h) != 0)
                return -1;
            continue;
        }
        int res;
        switch (type) {
        case LS_PTINT:
            res = f_loadint(h, static_cast<int *>(r->var));
            break;
        case LS_PTLONG:
            res = f_loadlong(h, static_cast<int32_t *>(r->var));
            break;
        case LS_PTREAL:
            res = f_loaddbl(h, static_cast<double *>(r->var));
            break;
        default:
            res = ls_loadstrval(h, r);
            break;
        }
        if (res != 0)
            return -1;
    }
}

int ls_loadpar(const char *file, const char *name, const ls_param_field *table)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return -1;
    int r;
    if (f_search(h, LS_PARCLASS, name) != 0)
        r = d_errstat == DDB_ENOTFOUND ? 0 : -1;
    else if ((r = ls_readpar(h, table)) == 0)
        r = f_end(h);
    int err = d_errstat;
    if (f_close(h) != 0 && r == 0)
        return -1;
    d_errstat = err;
    return r;
}

// A record of an existing set whose id the table lacks, kept to be written
// back as it was.
struct ls_keptrec {
    int type;
    int id;
    int32_t ival;           // types 0 and 1; type 4: the stored length
    double dval;            // type 3
    char *str;              // type 4, allocated
};

struct ls_keptlist {
    ls_keptrec *recs;
    int count;
    int cap;
};

static void ls_freekept(ls_keptlist *k)
{
    for (int i = 0; i < k->count; i++)
        m_free(k->recs[i].str);
    m_free(k->recs);
    k->recs = nullptr;
    k->count = k->cap = 0;
}

// A new last record of the list (zeroed), or null with status 1.
static ls_keptrec *ls_newkept(ls_keptlist *k)
{
    if (k->count == k->cap) {
        int cap = k->cap ? 2 * k->cap : 16;
        void *p = m_realloc(k->recs, static_cast<size_t>(cap) * sizeof *k->recs);
        if (!p) {
            d_errstat = DDB_ENOMEM;
            return nullptr;
        }
        k->recs = static_cast<ls_keptrec *>(p);
        k->cap = cap;
    }
    ls_keptrec *r = &k->recs[k->count++];
    memset(r, 0, sizeof *r);
    return r;
}

// Reads the value of a kept record of the given type.
static int ls_readkept(ddb_handle h, ls_keptrec *r)
{
    switch (r->type) {
    case LS_PTINT:
    case LS_PTLONG:
        return f_loadlong(h, &r->ival);
    case LS_PTREAL:
        return f_loaddbl(h, &r->dval);
    case LS_PTSTR:
        if (f_loadlong(h, &r->ival) != 0)
            return -1;
        if (r->ival < 0 || r->ival > LS_MAXKEEPSTR) {
            return D_DAMAGED();
        }
        r->str = static_cast<char *>(m_malloc(static_cast<size_t>(r->ival) + 1));
        if (!r->str) {
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        return f_loadstr(h, r->str, r->ival);
    }
    // Nothing can be kept of a value whose layout is unknown.
    d_errstat = DDB_ETYPE;
    return -1;
}

// Collects the records of the open set whose ids the table lacks.
static int ls_collectkept(ddb_handle h, const ls_param_field *table, ls_keptlist *k)
{
    for (;;) {
        int type, id;
        int more = ls_readhead(h, &type, &id);
        if (more <= 0)
            return more;
        if (ls_findrow(table, id)) {
            if (f_loadskipsect(h) != 0)
                return -1;
            continue;
        }
        ls_keptrec *r = ls_newkept(k);
        if (!r)
            return -1;
        r->type = type;
        r->id = id;
        if (ls_readkept(h, r) != 0)
            return -1;
    }
}

// Writes one record: type, id and the value in its section.
static int ls_writerec(ddb_handle h, int type, int id, int32_t ival, double dval, const char *str)
{
    if (f_storeint(h, type) != 0 || f_storeint(h, id) != 0 || f_storeopsect(h) != 0)
        return -1;
    int res;
    switch (type) {
    case LS_PTINT:
        res = f_storeint(h, ival);
        break;
    case LS_PTLONG:
        res = f_storelong(h, ival);
        break;
    case LS_PTREAL:
        res = f_storedbl(h, dval);
        break;
    default:
        res = f_storeint(h, ival) != 0 || f_storestr(h, str, static_cast<int>(strlen(str))) != 0
                  ? -1 : 0;
        break;
    }
    return res != 0 ? -1 : f_storeclsect(h);
}

// Writes the table's rows in table order. A string row is written with its
// current length, at most its capacity.
static int ls_writetable(ddb_handle h, const ls_param_field *table)
{
    for (const ls_param_field *r = table; r->type >= 0; r++) {
        int res;
        switch (r->type) {
        case LS_PTINT:
            res = ls_writerec(h, r->type, r->id, *static_cast<const int *>(r->var), 0, nullptr);
            break;
        case LS_PTLONG:
            res = ls_writerec(h, r->type, r->id, *static_cast<const int32_t *>(r->var), 0,
                              nullptr);
            break;
        case LS_PTREAL:
            res = ls_writerec(h, r->type, r->id, 0, *static_cast<const double *>(r->var),
                              nullptr);
            break;
        default: {
            const char *s = static_cast<const char *>(r->var);
            size_t len = strnlen(s, static_cast<size_t>(r->cap));
            char *buf = static_cast<char *>(m_malloc(len + 1));
            if (!buf) {
                d_errstat = DDB_ENOMEM;
                return -1;
            }
            memcpy(buf, s, len);
            buf[len] = '\0';
            res = ls_writerec(h, r->type, r->id, static_cast<int32_t>(len), 0, buf);
            m_free(buf);
            break;
        }
        }
        if (res != 0)
            return -1;
    }
    return 0;
}

// Checks a program's field table: known types, string capacities >= 0.
static int ls_checktable(const ls_param_field *table)
{
    for (const ls_param_field *r = table; r->type >= 0; r++)
        if (!ls_knowntype(r->type) || !r->var || (r->type == LS_PTSTR && r->cap < 0)) {
            d_errstat = DDB_EINVAL;
            return -1;
        }
    return 0;
}

int ls_storepar(const char *file, const char *name, const ls_param_field *table)
{
    if (ls_checktable(table) != 0)
        return -1;
    ddb_handle h = f_open(file, 1);
    if (h < 0)
        return -1;
    ls_keptlist kept = {nullptr, 0, 0};
    int r = 0;
    if (f_search(h, LS_PARCLASS, name) == 0) {
        r = ls_collectkept(h, table, &kept);
        if (r == 0)
            r = f_end(h);
    } else if (d_errstat != DDB_ENOTFOUND) {
        r = -1;
    }
    // Nothing is written unless the old set was read whole: a failure up to
    // here leaves the file as it was.
    if (r == 0)
        r = f_storestart(h, LS_PARCLASS, name, 1);
    if (r == 0)
        r = ls_writetable(h, table);
    for (int i = 0; r == 0 && i < kept.count; i++) {
        const ls_keptrec *k = &kept.recs[i];
        r = ls_writerec(h, k->type, k->id, k->ival, k->dval, k->str);
    }
    if (r == 0 && f_storeint(h, -1) != 0)
        r = -1;
    if (r == 0)
        r = f_end(h);
    ls_freekept(&kept);
    int err = d_errstat;
    if (f_close(h) != 0 && r == 0)
        return -1;
    d_errstat = err;
    return r;
}

const char *ls_parsetname(int eclass, const char *name)
{
    switch (eclass) {
    case DDB_CL_LAYOUT:
        return name;
    case DDB_CL_PART:
        return "[part]";
    case DDB_CL_PADSTACK:
        return "[padstack]";
    case DDB_CL_PAD:
        return "[pad]";
    }
    return nullptr;
}

int ls_loadlaypar(const char *file, int eclass, const char *name, const ls_param_field *table)
{
    const char *set = ls_parsetname(eclass, name);
    return set ? ls_loadpar(file, set, table) : 0;
}

int ls_storelaypar(const ls_param_field *table)
{
    const char *set = ls_parsetname(planclass, planname);
    return set ? ls_storepar(pfname, set, table) : 0;
}
