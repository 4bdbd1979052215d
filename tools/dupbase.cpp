// Database copy; see dupbase.h.
#include "tools/dupbase.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/sysutil.h"
#include "layout/layphys.h"
#include "tools/dbfname.h"

using namespace compilers;

namespace tools {

dp_state dp_run;

namespace {

#define DP_MAXITEM 40          // characters of a message item
#define DP_LOGNAME "kvb.log"

struct clsw {
    const char *sw;
    int32_t eclass;
};

const clsw clswtab[] = {
    {"-a", DP_ALL},    {"-as", DP_ALLSCHEM}, {"-al", DP_ALLLAYOUT}, {"-ac", DP_ALLIC},
    {"-sp", 800},      {"-ss", 801},         {"-sl", 803},          {"-sm", 802},
    {"-ll", 100},      {"-lp", 101},         {"-ls", 102},          {"-ld", 103},
    {"-cl", 1000},     {"-cc", 1001},        {"-cp", 1002},         {"-llib", 900},
    {"-sct", 502},     {"-lct", 501},        {"-ict", 510},         {"-gtab", 500},
    {"-fnt", 400},     {"-ulp", 1200},       {"-ull", 1201},        {nullptr, -1},
};

const clsw clswxtab[] = {
    {"-xall", DP_XALL}, {"-xsk", 800},   {"-sym", 801},   {"-mark", 802},  {"-lab", 803},
    {"-plst", 850},     {"-lcon", 901},  {"-llib", 900},  {"-con", 200},   {"-cas", 201},
    {"-ppinf", 902},    {"-lay", 100},   {"-part", 101},  {"-stk", 102},   {"-pad", 103},
    {"-path", 150},     {"-ecn", 151},   {"-ar", 300},    {"-apar", 301},  {"-clay", 1000},
    {"-cell", 1001},    {"-cpin", 1002}, {"-cpat", 1050}, {"-cecn", 1051}, {"-car", 1052},
    {"-gds", 511},      {"-ctab", 501},  {"-dtab", 502},  {"-stab", 510},  {"-gtab", 500},
    {"-font", 400},     {"-set", 401},   {"-pset", 402},  {"-msg", 700},   {"-ulpc", 1200},
    {"-ullib", 1201},   {"-rule", 1400}, {nullptr, -1},
};

// Classes that "-xall" copies, in order.
const int32_t xallclasses[] = {800, 801, 802, 803, 850, 901, 900, 200, 201, 902, 100,
                               101, 102, 103, 150, 301, 1000, 1001, 1002, 1050, 511, 500,
                               502, 501, 510, 400, 401, 700, 1200, 1201, 1400};

const struct {
    int32_t eclass;
    const char *heading;
} copystartmsg[] = {
    {100, "LAYOUT PLAN"},
    {101, "LAYOUT PART"},
    {102, "LAYOUT PADSTACK"},
    {103, "LAYOUT PAD"},
    {150, "LAYOUT TRACES"},
    {151, "LAYOUT CONNECTIVITY"},
    {200, "PHYSICAL NETLIST"},
    {201, "PHYSICAL ASSIGNMENTS"},
    {300, "AUTOROUTER DATA"},
    {301, "AUTOROUTER PARAMETER"},
    {400, "KVB FONT DATA"},
    {401, "KVB SETUP DATA"},
    {500, "GERBER APERTURE TABLE"},
    {501, "LAYOUT COLOR TABLE"},
    {502, "XSK COLOR TABLE"},
    {510, "IC COLOR TABLE"},
    {511, "GDS STRUCTURE"},
    {700, "KVB MESSAGES"},
    {800, "XSK PLAN"},
    {801, "XSK SYMBOL"},
    {802, "XSK MARKER"},
    {803, "XSK LABEL"},
    {850, "XSK PART LIST"},
    {900, "LOGICAL LIBRARY"},
    {901, "LOGICAL NETLIST"},
    {902, "PHYSICAL PART INFO"},
    {1000, "IC LAYOUT"},
    {1001, "IC CELL"},
    {1002, "IC PIN"},
    {1050, "IC TRACES"},
    {1051, "IC CONNECTIVITY"},
    {1200, "USER LANGUAGE PROGRAM"},
    {1201, "USER LANGUAGE LIBRARY"},
    {1400, "DESIGN RULE"},
    {-1, "*** UNDEFINED ***"},
};

const cf_msgdef dp_msgs[] = {
    {"MSGSTART0", "=================================\n"},
    {"MSGSTART1", "COPY DESIGN DATABASE UTILITY V4.0\n"},
    {"MSGSTART2", "=================================\n\n"},
    {"MSGSTART3", "Datenbank-Kopierprogramm der Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: DUPBASE srcfile dstfile {-ms|-md}\n"},
    {"MSGBADCALL1", "                {-a|-as|-al|-ac|-sp|-ss|-sl|-sm|\n"},
    {"MSGBADCALL2", "                 -ll|-lp|-ls|-ld|-cl|-cc|-cp|\n"},
    {"MSGBADCALL3", "                 -llib|-gtab|-fnt|-sct|-lct|-ict|\n"},
    {"MSGBADCALL4", "                 -ulp|-ull} [pattern] [-xmode] [-salvage]\n"},
    {"MSGPRTERR", "FEHLER : %s !\n"},
    {"MSGPRTLINE", "%s\n"},
    {"MSGLOGOPEN", "FEHLER : Datei \"%s\" kann nicht geoeffnet werden!\n"},
    {"MSGFNAMEINV", "Dateiname ungueltig/zu lang!\n"},
    {"MSGSAMENAME", "Zieldateiname identisch mit Quelldateiname!\n"},
    {"MSGBADCLASS", "Ungueltige Datenbankklasse spezifiziert!\n"},
    {"MSGCLSTART", "\nDatenbank Klasse %s :"},
    {"MSGCOPIED", "\t\"%s\" kopiert."},
    {"MSGNONECOPY", "Kein Element gefunden/kopiert !"},
    {"MSGELEMFAIL", "\"%s\" konnte nicht kopiert werden"},
    {"MSGKEYDAMAGE", "Der Schluesselbaum der Datei ist beschaedigt"},
    {"MSGNOENTRY", "Kein Eintrag fuer diese Datenbank Klasse !"},
    {"MSGCOPYERR", "Design Data Base Kopierfehler"},
    {"MSGNOERRS", "\nEs wurden keine Fehler festgestellt.\n"},
    {"MSGERRCOUNT", "\nEs traten %d Fehler auf !\n"},
    {nullptr, nullptr},
};

const char *heading(int32_t c)
{
    for (const auto &m : copystartmsg)
        if (m.eclass == c)
            return m.heading;
    return "*** UNKNOWN ***";
}

// A normal line: the message formatted with its item.
void line(const char *key, const char *item = "")
{
    char buf[LA_MAXTEXT + DP_MAXITEM + 1], it[DP_MAXITEM + 1];
    snprintf(it, sizeof it, "%s", item);
    snprintf(buf, sizeof buf, cf_msg(key), it);
    cf_print("MSGPRTLINE", buf);
}

// An error line, counted.
void error(const char *key, const char *item = "")
{
    char buf[LA_MAXTEXT + DP_MAXITEM + 1], it[DP_MAXITEM + 1];
    snprintf(it, sizeof it, "%s", item);
    snprintf(buf, sizeof buf, cf_msg(key), it);
    cf_print("MSGPRTERR", buf);
    dp_run.errors++;
}

// The database error line for d_errstat, counted; 128 has its own text.
void dberror()
{
    if (d_errstat == DDB_ENOTFOUND) {
        error("MSGNOENTRY");
        return;
    }
    dberr();
    dp_run.errors++;
}

void usage()
{
    cf_print("MSGBADCALL");
    cf_print("MSGBADCALL1");
    cf_print("MSGBADCALL2");
    cf_print("MSGBADCALL3");
    cf_print("MSGBADCALL4");
}

// A growing list of element names.
struct namelist {
    char (*names)[DDB_MAXNAME + 1];
    int count, cap;
};

int addname(namelist *l, const char *name)
{
    if (l->count == l->cap) {
        int cap = l->cap ? l->cap * 2 : 32;
        void *p = m_realloc(l->names, sizeof *l->names * static_cast<size_t>(cap));
        if (!p) {
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        l->names = static_cast<char (*)[DDB_MAXNAME + 1]>(p);
        l->cap = cap;
    }
    strcpy(l->names[l->count++], name);
    return 0;
}

// Whether the element h is loading passes the selection: its name matches,
// or, for a part name list, its plan name (the string of its first record,
// code 1) does.
int selected(ddb_handle h, int byplan)
{
    if (!byplan)
        return dp_wccomp(dp_run.pattern, f_curkey);
    int code;
    char plan[DDB_MAXNAME + 1];
    if (f_loadint(h, &code) != 0 || code != 1 || f_loadstr(h, plan, DDB_MAXNAME) != 0)
        return 0;
    return dp_wccomp(dp_run.pattern, plan);
}

// Elements a salvage copy passed over, each reported once.
struct skipped {
    int32_t eclass;
    char name[DDB_MAXNAME + 1];
};
skipped *dp_skips;
int dp_nskips, dp_capskips;

// An element that could not be copied; salvaging, each is named once, also
// when the element layer reports it as a reference passed over.
void skipreport(int32_t cls, const char *name, void *)
{
    if (!dp_run.salvage) {
        error("MSGELEMFAIL", name);
        return;
    }
    for (int i = 0; i < dp_nskips; i++)
        if (dp_skips[i].eclass == cls && strcmp(dp_skips[i].name, name) == 0)
            return;
    error("MSGELEMFAIL", name);
    if (dp_nskips == dp_capskips) {
        int cap = dp_capskips ? dp_capskips * 2 : 16;
        void *p = m_realloc(dp_skips, sizeof *dp_skips * static_cast<size_t>(cap));
        if (!p)
            return;             // reported again if met again
        dp_skips = static_cast<skipped *>(p);
        dp_capskips = cap;
    }
    dp_skips[dp_nskips].eclass = cls;
    snprintf(dp_skips[dp_nskips].name, sizeof dp_skips[dp_nskips].name, "%s", name);
    dp_nskips++;
}

// A damaged key tree of the source, reported once a run.
int dp_keydamaged;

void keydamage()
{
    if (!dp_keydamaged)
        error("MSGKEYDAMAGE");
    dp_keydamaged = 1;
}

// The names of the elements of class cls in src that pass the selection, in
// key order. Salvaging, an element whose header cannot be read is reported
// and passed over. 0, or -1 with d_errstat.
int collect(ddb_handle src, int32_t cls, int byplan, namelist *l)
{
    int r = f_first(src, cls);
    for (;;) {
        if (r != 0) {
            if (d_errstat == DDB_ENOTFOUND)
                return 0;
            if (!dp_run.salvage || (d_errstat != DDB_EDAMAGED && d_errstat != DDB_EFORMAT))
                return -1;
            if (!f_isloading(src)) {
                // The key walk itself is damaged: the rest of the class
                // cannot be reached.
                keydamage();
                return 0;
            }
            skipreport(cls, f_curkey, nullptr);
            f_end(src);
            r = f_next(src);
            continue;
        }
        int take = selected(src, byplan);
        if (f_end(src) != 0 && !dp_run.salvage)
            return -1;
        if (take && addname(l, f_curkey) != 0)
            return -1;
        r = f_next(src);
    }
}

ddb_handle opensrc(const char *path)
{
    return dp_run.salvage ? f_opensalvage(path) : f_open(path, 0);
}

// Copies the selected elements of one class with their references. 0, or
// -1 when the class failed as a whole (its error reported).
int copyrefs(const char *srcpath, const char *dstpath, int32_t cls, int byplan)
{
    char head[LA_MAXTEXT + DP_MAXITEM + 1];
    snprintf(head, sizeof head, cf_msg("MSGCLSTART"), heading(cls));
    cf_print("MSGPRTLINE", head);
    ddb_handle dst = f_open(dstpath, 1);
    if (dst < 0) {
        dberror();
        return -1;
    }
    ddb_handle src = opensrc(srcpath);
    if (src < 0) {
        dberror();
        f_close(dst);
        return -1;
    }
    namelist l = {nullptr, 0, 0};
    int r = 0, copied = 0;
    if (collect(src, cls, byplan, &l) != 0) {
        dberror();
        r = -1;
    }
    for (int i = 0; r == 0 && i < l.count; i++) {
        const char *nm = l.names[i];
        if (!dp_run.replace) {
            // The destination's element stays, and with it what it
            // references.
            if (f_search(dst, cls, nm) == 0) {
                f_end(dst);
                continue;
            }
            if (d_errstat != DDB_ENOTFOUND) {
                dberror();
                r = -1;
                break;
            }
        }
        if (f_refcopy(dst, src, cls, nm, dp_run.replace) == 0) {
            line("MSGCOPIED", nm);
            copied++;
            dp_run.copied++;
            continue;
        }
        skipreport(cls, nm, nullptr);
        // A failed copy leaves the destination handle unusable; what was
        // copied before is complete in the file, so both are opened anew.
        f_close(dst);
        f_close(src);
        dst = f_open(dstpath, 1);
        src = dst < 0 ? -1 : opensrc(srcpath);
        if (dst < 0 || src < 0) {
            dberror();
            r = -1;
        }
    }
    m_free(l.names);
    if (src >= 0 && f_close(src) != 0 && r == 0) {
        dberror();
        r = -1;
    }
    if (dst >= 0 && f_close(dst) != 0 && r == 0) {
        dberror();
        r = -1;
    }
    if (r == 0 && copied == 0)
        line("MSGNONECOPY");
    return r;
}

int copyone(const char *s, const char *d, int32_t cls)
{
    return copyrefs(s, d, cls, 0);
}

// The composite sets; each stops at its first failure.
int layoutset(const char *s, const char *d)
{
    static const int32_t cl[] = {100, 150, 200, 201, 301};
    for (int32_t c : cl)
        if (copyone(s, d, c) != 0)
            return -1;
    return 0;
}

int schemset(const char *s, const char *d)
{
    if (copyone(s, d, 800) != 0 || copyrefs(s, d, 850, 1) != 0 || copyone(s, d, 901) != 0)
        return -1;
    return 0;
}

int symset(const char *s, const char *d)
{
    return copyone(s, d, 801) != 0 || copyone(s, d, 900) != 0 ? -1 : 0;
}

int icset(const char *s, const char *d)
{
    static const int32_t cl[] = {1000, 1050, 200, 301};
    for (int32_t c : cl)
        if (copyone(s, d, c) != 0)
            return -1;
    return 0;
}

int schemgroup(const char *s, const char *d)
{
    if (schemset(s, d) != 0 || symset(s, d) != 0 || copyone(s, d, 803) != 0 ||
        copyone(s, d, 802) != 0)
        return -1;
    return 0;
}

int layoutgroup(const char *s, const char *d)
{
    if (layoutset(s, d) != 0 || copyone(s, d, 101) != 0 || copyone(s, d, 102) != 0 ||
        copyone(s, d, 103) != 0)
        return -1;
    return 0;
}

int icgroup(const char *s, const char *d)
{
    if (icset(s, d) != 0 || copyone(s, d, 1001) != 0 || copyone(s, d, 1002) != 0)
        return -1;
    return 0;
}

int allgroup(const char *s, const char *d)
{
    static const int32_t cl[] = {900, 502, 501, 510, 500, 400, 1200, 1201};
    if (schemgroup(s, d) != 0 || layoutgroup(s, d) != 0 || icgroup(s, d) != 0)
        return -1;
    for (int32_t c : cl)
        if (copyone(s, d, c) != 0)
            return -1;
    return 0;
}

// Deletes every connectivity element of the destination (they are derived
// data that the copied layouts would contradict): the layout's through the
// layout model, the chip's here. 0, or -1 with d_errstat.
int dropconnect(const char *dstpath)
{
    ddb_handle h = f_open(dstpath, 1);
    if (h < 0)
        return -1;
    namelist l = {nullptr, 0, 0};
    int ok = l_deledcon(h) == 0;
    for (int r = ok ? f_first(h, 1051) : -1; r == 0; r = f_next(h)) {
        if (f_end(h) != 0 || addname(&l, f_curkey) != 0)
            break;
    }
    ok = ok && d_errstat == DDB_ENOTFOUND;
    for (int i = 0; ok && i < l.count; i++)
        ok = f_delete(h, 1051, l.names[i]) == 0;
    m_free(l.names);
    if (!ok) {
        int st = d_errstat;
        f_close(h);
        d_errstat = st;
        return -1;
    }
    return f_close(h);
}

} // namespace

const cf_program dp_program = {"dupbmsg", dp_msgs, 0, DN_MAXPATH};

int dp_wccomp(const char *pattern, const char *name)
{
    const char *n = name;
    for (const char *p = pattern; *p; p++) {
        if (*p == '*')
            return 1;
        if (*p == '?') {
            if (*n)
                n++;
            continue;
        }
        if (*p != *n)
            return 0;
        n++;
    }
    return *n == '\0';
}

int32_t dp_classof(const char *sw, int expert)
{
    for (const clsw *t = clswtab; t->sw; t++)
        if (strcmp(t->sw, sw) == 0)
            return t->eclass;
    if (expert)
        for (const clsw *t = clswxtab; t->sw; t++)
            if (strcmp(t->sw, sw) == 0)
                return t->eclass;
    return 0;
}

int dp_copy(const char *src, const char *dst)
{
    if (dropconnect(dst) != 0) {
        dberror();
        return -1;
    }
    if (dp_run.salvage)
        f_setsalvagereport(skipreport, nullptr);
    int32_t c = dp_run.eclass;
    int r;
    if (dp_run.expert) {
        r = 0;
        if (c == DP_XALL) {
            for (int32_t x : xallclasses)
                if (copyone(src, dst, x) != 0)
                    r = -1;
        } else if (c > 0) {
            r = copyone(src, dst, c);
        }
    } else {
        switch (c) {
        case 100: r = layoutset(src, dst); break;
        case 800: r = schemset(src, dst); break;
        case 801: r = symset(src, dst); break;
        case 1000: r = icset(src, dst); break;
        case DP_ALL: r = allgroup(src, dst); break;
        case DP_ALLSCHEM: r = schemgroup(src, dst); break;
        case DP_ALLLAYOUT: r = layoutgroup(src, dst); break;
        case DP_ALLIC: r = icgroup(src, dst); break;
        default: r = copyone(src, dst, c); break;
        }
    }
    f_setsalvagereport(nullptr, nullptr);
    dp_keydamaged = 0;
    m_free(dp_skips);
    dp_skips = nullptr;
    dp_nskips = dp_capskips = 0;
    if (r != 0)
        error("MSGCOPYERR");
    return r;
}

// 1 when arg is one of the options that may follow the class switch.
static int dp_isoption(const char *arg)
{
    return strcmp(arg, "-xmode") == 0 || strcmp(arg, "-salvage") == 0;
}

// Reads the arguments into dp_run and the formed names. 0, or -1 after the
// reason is printed.
static int dp_args(int argc, char **argv, char *src, char *dst)
{
    if (argc < 5 || argc > 8 || argv[1][0] == '-') {
        usage();
        return -1;
    }
    dp_run = dp_state{};
    strcpy(dp_run.pattern, "*");
    // After the class switch: the pattern and the options, in any order; an
    // option is never taken as the pattern.
    const char *pattern = nullptr;
    for (int i = 5; i < argc; i++) {
        if (strcmp(argv[i], "-xmode") == 0 && !dp_run.expert)
            dp_run.expert = 1;
        else if (strcmp(argv[i], "-salvage") == 0 && !dp_run.salvage)
            dp_run.salvage = 1;
        else if (!pattern && !dp_isoption(argv[i]))
            pattern = argv[i];
        else {
            usage();
            return -1;
        }
    }
    if (dn_formfpath(argv[1], 1, src, DN_MAXPATH + 1) != 0 ||
        dn_formfpath(argv[2], 1, dst, DN_MAXPATH + 1) != 0) {
        cf_print("MSGFNAMEINV");
        return -1;
    }
    // The copy deletes and replaces elements of the destination: the
    // source under another of its names must be refused as well.
    if (dn_samefile(src, dst)) {
        cf_print("MSGSAMENAME");
        return -1;
    }
    char mode[8], sw[16];
    snprintf(mode, sizeof mode, "%s", argv[3]);
    su_lowercase(mode);
    if (strcmp(mode, "-ms") != 0 && strcmp(mode, "-md") != 0) {
        usage();
        return -1;
    }
    dp_run.replace = mode[2] == 's';
    snprintf(sw, sizeof sw, "%s", argv[4]);
    su_lowercase(sw);
    dp_run.eclass = strlen(argv[4]) < sizeof sw ? dp_classof(sw, dp_run.expert) : 0;
    if (dp_run.eclass == 0) {
        cf_print("MSGBADCLASS");
        return -1;
    }
    if (pattern) {
        if (strlen(pattern) > DP_MAXPATTERN) {
            usage();
            return -1;
        }
        strcpy(dp_run.pattern, pattern);
        su_lowercase(dp_run.pattern);
    }
    return 0;
}

int dp_main(int argc, char **argv)
{
    if (cf_load(&dp_program, argc, argv) != 0)
        return -1;
    FILE *log = fopen(DP_LOGNAME, "w");
    if (!log) {
        cf_print("MSGLOGOPEN", DP_LOGNAME);
        return -1;
    }
    cf_setlog(log);
    cf_setlineless(1);
    cf_banner();
    char src[DN_MAXPATH + 1], dst[DN_MAXPATH + 1];
    int r = -1;
    if (dp_args(argc, argv, src, dst) == 0) {
        // A destination that this run creates and leaves without an element
        // is removed again when the run fails; one that existed stays.
        int created = !cf_fileexists(dst);
        dp_copy(src, dst);
        cf_dropcreated(dst, created && dp_run.errors > 0 && dp_run.copied == 0);
        if (ferror(log))
            dp_run.errors++;
        if (dp_run.errors == 0)
            cf_print("MSGNOERRS");
        else
            cf_print("MSGERRCOUNT", dp_run.errors);
        r = dp_run.errors == 0 ? 0 : -1;
    }
    cf_setlog(nullptr);
    if (fclose(log) != 0)
        r = -1;
    return r;
}

} // namespace tools
