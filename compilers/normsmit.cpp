// Rule compiler; see normsmit.h. This module keeps the descriptor lists,
// the code cells and the expression stack, runs the parse and writes the
// listing and the rule elements; the action routines are in rulelang.cpp.
#include "compilers/normsmit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "base/sysutil.h"
#include "compiler/ulsyntax/ulsyntax.h"
#include "compilers/normsmit_int.h"
#include "compilers/normsmittab.h"

namespace compilers {

// Compiles rule source into one database element per rule and, on request, a text listing. Action
// routines add code through ns_emit, which appends cells to one flat array and stamps each with
// the current rule and subject. Both writers go through rules and subjects by id and filter that
// array, so the cells of a pair keep their source order. Rules, subjects and variables sit in
// tables that are sorted for searching but addressed by ids that do not change. ns_main reads,
// lists, tests the output file and writes, skipping later steps after a failure, and then releases
// everything.
ns_state ns_cur;

namespace {

// The %s of a text is filled with the item that ns_err hands to strerritem before prterr. The null
// pair ends the table.
const cf_msgdef ns_msgs[] = {
    {"MSGSTART0", "=================================\n"},
    {"MSGSTART1", "ZANDROK RULE SYSTEM COMPILER V4.0\n"},
    {"MSGSTART2", "=================================\n\n"},
    {"MSGSTART3", "Regel-Compiler der Leiterplatten-Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: NORMSMIT srcfile [-l]\n"},
    {"MSGFERRRW", "Schreib-/Lesefehler beim Zugriff auf DDB-Datei"},
    {"MSGFERRNODDB", "Datei ist keine Datenbank/DDB-Datei"},
    {"MSGPERRRW", "Eingabedatei kann nicht gelesen werden"},
    {"MSGPERRSTK", "Eingabedatei Ausdruck zu komplex"},
    {"MSGPERRNFILE", "Eingabedatei kann nicht geoeffnet werden"},
    {"MSGPERRITLEN", "Eingabedatei Dateielement zu lang"},
    {"MSGPERRSYNTX", "Syntaxfehler bei '%s' (unerwartetes Symbol)"},
    {"MSGPERROTHER", "Allgemeiner Analyser-Fehler"},
    {"MSGNOERRS", "Rule System Compiler-Lauf erfolgreich beendet.\n"},
    {"MSGREADSTOP", "Rule System Compiler-Lauf abgebrochen!\n"},
    {"MSGOUTWRFAIL", "Fehler beim Schreiben auf Ausgabedatei!\n"},
    {"MSGOUTDBFAIL", "Fehler beim Schreiben auf Datenbank/DDB-Datei!\n"},
    {"MSGOUTCREAT", "Ausgabedatei '%s' kann nicht angelegt werden"},
    {"MSGREDEFERR", "Variable '%s' mehrfach definiert"},
    {"MSGIDNCOERR", "Identifier '%s' muss eine Konstante sein"},
    {"MSGCOEXPRERR", "Ausdruck darf nur Konstanten beinhalten"},
    {"MSGUNDEFERR", "Variable '%s' nicht definiert"},
    {"MSGCOASSERR", "Zuweisung an Konstante '%s' nicht erlaubt"},
    {"MSGREINSTERR", "Variable '%s' mehrfach in Abfrage verwendet"},
    {"MSGICINSTERR", "Variable '%s' inkonsistent in Abfrage verwendet"},
    {"MSGUNINSTERR", "Variable '%s' ist nicht in Abfrage verwendet"},
    {"MSGIDLENERR", "Identifier ist zu lang"},
    {"MSGNUMLENERR", "Numerische Angabe ist zu lang"},
    {"MSGNUMSYNERR", "Ungueltige Numerische Angabe"},
    {"MSGOPTYPEERR", "Ungueltiger Typ fuer diese Operation"},
    {"MSGDIVZROERR", "Division durch Null"},
    {nullptr, nullptr},
};

// Indexed by opcode number, so the null entries must stay: they hold the places of numbers without
// a name, and "add" has to remain at 47. ns_opname turns them into "?".
const char *const opctab[NS_OP_LAST + 1] = {
    "end",    "subj",   "vdef",   "prdef",  "prdat",   "prend",  "prfor",  "prblk",
    "prbend", nullptr,  nullptr,  nullptr,  nullptr,   nullptr,  nullptr,  nullptr,
    "nop",    "sep",    "fncend", "swap",   "intval",  "dblval", "strval", "varref",
    "prihead", "pricond", "pridata", "pquery", "pqset", "pqexpr", nullptr, nullptr,
    "lor",    "land",   "lnot",   "lmin",   "lmax",    "lcut",   "lexpr",  "assign",
    "cmpeq",  "cmpne",  "cmpgt",  "cmpge",  "bor",     "band",   "bnot",   "add",
    "sub",    "mul",    "div",    "chgsgn", "cast",    "mod",    "amin",   "amax",
    "onot",   "attr",
};

// Indexed by the type number of a value; ns_typename takes its upper bound from the size of this
// array.
const char *const dtyptab[] = {"int", "double", "string", "opcode", "addr", "typecode"};

// ---- Descriptor lists -----------------------------------------------------------

typedef int (*ns_cmpfn)(const void *desc, const void *key);

// Position of key in t, or -(insertion position) - 1.
int tabsearch(const ns_table *t, ns_cmpfn cmp, const void *key)
{
    // Binary search over the half-open range lo..hi. On a miss lo is the place where key belongs,
    // and -lo - 1 keeps a miss at 0 (-1) apart from a hit at 0. Callers undo it with -pos - 1: a
    // miss at 3 returns -4, which gives 3 again.
    int lo = 0, hi = t->n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = cmp(t->ptr[mid], key);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid;
        else
            return mid;
    }
    return -lo - 1;
}

// Inserts desc at position pos under the next id; the id, or -1 when the
// lists cannot grow (nothing changed then).
int tabinsert(ns_table *t, int pos, void *desc)
{
    // Both lists are grown before anything is moved, so a failure of the second leaves the entries
    // as they were.
    if (t->n == t->cap && m_growlist(&t->ptr, t->n, &t->cap, NS_TABSTEP) != 0)
        return -1;
    if (t->nidx == t->capidx && m_growlist(&t->idx, t->nidx, &t->capidx, NS_TABSTEP) != 0)
        return -1;
    memmove(&t->ptr[pos + 1], &t->ptr[pos], (t->n - pos) * sizeof(void *));
    t->ptr[pos] = desc;
    t->n++;
    // ptr is in sort order and idx maps an id to its position there, so positions from pos on move
    // up by one. With b (id 0) and d (id 1), inserting c at 1 gives ptr b, c, d and idx 0, 2, 1:
    // id 1 still finds d.
    for (int i = 0; i < t->nidx; i++)
        if (t->idx[i] >= pos)
            t->idx[i]++;
    int id = t->nidx++;
    t->idx[id] = pos;
    return id;
}

void *tabget(const ns_table *t, int id)
{
    // Ids outside the table, such as the -1 of a missing rule or subject, give null instead of a
    // read beyond the list.
    if (id < 0 || id >= t->nidx)
        return nullptr;
    return t->ptr[t->idx[id]];
}

void tabfree(ns_table *t)
{
    // Frees the descriptors but not what they point to. Texts held by variables have to be
    // released before, as ns_reset does.
    for (int i = 0; i < t->n; i++)
        m_free(t->ptr[i]);
    m_free(t->ptr);
    m_free(t->idx);
    *t = {};
}

int cmprule(const void *desc, const void *key)
{
    return strcmp(static_cast<const ns_rule *>(desc)->name, static_cast<const char *>(key));
}

int cmpsubj(const void *desc, const void *key)
{
    return strcmp(static_cast<const ns_subject *>(desc)->name, static_cast<const char *>(key));
}

struct varkey {
    int subj;
    const char *name;
};

int cmpvar(const void *desc, const void *key)
{
    const ns_var *v = static_cast<const ns_var *>(desc);
    const varkey *k = static_cast<const varkey *>(key);
    // The subject is compared before the name, so the same name in two subjects makes two
    // variables. The search must use the same order as the insertions, or it misses entries.
    if (v->subj != k->subj)
        return v->subj < k->subj ? -1 : 1;
    return strcmp(v->name, k->name);
}

// Finds or creates a rule or subject descriptor (both {id, name}).
template <typename T>
int gcnamed(ns_table *t, ns_cmpfn cmp, const char *name)
{
    // Asking twice for one name returns the same id. Ids are handed out from 0 in order of first
    // use, whatever the alphabetical position.
    int pos = tabsearch(t, cmp, name);
    if (pos >= 0)
        return static_cast<T *>(t->ptr[pos])->id;
    T *d = static_cast<T *>(m_malloc(sizeof(T)));
    if (!d)
        return ns_memerr();
    snprintf(d->name, sizeof d->name, "%s", name);
    int id = tabinsert(t, -pos - 1, d);
    if (id < 0) {
        // The table has not taken the descriptor over when the insertion fails, so it is released
        // here.
        m_free(d);
        return ns_memerr();
    }
    d->id = id;
    return id;
}

// ---- Reading -------------------------------------------------------------------

int nsread(ns_state *st, const char *src, int isfile)
{
    // Releases the result of an earlier read first, so one state can be read into again. The
    // tables and the dispatcher must be set before the parser starts.
    ns_reset(st);
    s_reset();
    errflag = 0;
    s_settables(&normsmittab, nullptr);
    s_setactcall(ns_dispatch, st);
    int r = isfile ? s_parsefile(src) : s_parsestring(src);
    if (r != 0)
        parseerr();
    // Errors while writing print the last line of the source.
    int line = s_linenumber;
    s_closeall();
    s_linenumber = line;
    s_setactcall(nullptr, nullptr);
    // Many errors only print a message and let the parse go on with 0, so a finished parse is not
    // enough: a set errflag fails the read as well.
    return r != 0 || errflag ? -1 : 0;
}

// ---- Writing -------------------------------------------------------------------

// Marks in used[] (one per subject id) the subjects that hold code of rule.
void usedsubjects(const ns_state *st, int rule, char *used)
{
    // used needs at least one byte per subject id and is overwritten for each rule. Cells emitted
    // outside a subject carry -1 and mark nothing.
    memset(used, 0, st->subjects.nidx);
    for (int i = 0; i < st->ncells; i++)
        if (st->cells[i].rule == rule && st->cells[i].subj >= 0
            && st->cells[i].subj < st->subjects.nidx)
            used[st->cells[i].subj] = 1;
}

// Stores one element through a handle open on the rule database; the first
// failure marks the writer and skips the rest.
// Rule strings are cut to their limit rather than refused.
struct ns_writer : cf_writer {
    using cf_writer::put;
    void put(const char *s, int limit)
    {
        // limit must not exceed NS_MAXSTR, the room in buf. With a limit of 3, "abcdef" is stored
        // as "abc"; a null text is stored as an empty string.
        char buf[NS_MAXSTR + 1];
        snprintf(buf, static_cast<size_t>(limit) + 1, "%s", s ? s : "");
        cf_writer::put(buf, limit);
    }
};

void putrule(ns_writer &w, const ns_state *st, int rule, char *used)
{
    // The format number leads the element. For each used subject its name comes first, then its
    // variables, then its code, and one end opcode closes the whole rule.
    w.put(NS_FORMAT);
    usedsubjects(st, rule, used);
    for (int s = 0; s < st->subjects.nidx; s++) {
        if (!used[s])
            continue;
        w.put(NS_OP_SUBJ);
        w.put(ns_subjbyid(st, s)->name, NS_MAXNAME);
        for (int id = 0; id < st->vars.nidx; id++) {
            const ns_var *v = ns_varbyid(st, id);
            // Constants and names that were looked up but not defined are left out. The test does
            // not ask for the rule, so a subject used by two rules brings all its variables into
            // both elements.
            if (v->subj != s || !v->defined || v->val.kind != NS_VAR)
                continue;
            w.put(NS_OP_VDEF);
            w.put(v->name, NS_MAXNAME);
            w.put(v->addr);
            w.put(v->val.type);
        }
        for (int i = 0; i < st->ncells; i++) {
            const ns_cell *c = &st->cells[i];
            if (c->rule != rule || c->subj != s)
                continue;
            // Cell types are not stored. Opcodes, integers, variable addresses and type codes all
            // go out as plain integers, so a reader has to know from the opcode what follows.
            if (c->type == NS_CDBL)
                w.put(c->dval);
            else if (c->type == NS_CSTR)
                w.put(c->sval, NS_MAXSTR);
            else
                w.put(c->ival);
        }
    }
    w.put(NS_OP_END);
}

void listcell(const ns_state *st, int i, FILE *f)
{
    const ns_cell *c = &st->cells[i];
    switch (c->type) {
    case NS_COPC:
        fprintf(f, "\n\t%5d / %4x : ", c->line, i);
        fprintf(f, "\t%-10s ", ns_opname(c->ival));
        break;
    case NS_CDBL:
        fprintf(f, "%lf ", c->dval);
        break;
    case NS_CSTR:
        fprintf(f, "'%s' ", c->sval ? c->sval : "");
        break;
    case NS_CADDR: {
        // The operand is a variable id, the number ns_gcvar put in addr. An id without a variable
        // prints as "?".
        const ns_var *v = ns_varbyid(st, c->ival);
        fprintf(f, "%s (%d) ", v ? v->name : "?", c->ival);
        break;
    }
    case NS_CTYPE:
        fprintf(f, "(%s) ", ns_typename(c->ival));
        break;
    default:
        fprintf(f, "%d ", c->ival);
        break;
    }
}

// The frame's database messages, restricted to the statuses the rule
// compiler names; every other status is a general database error.
void nsdberr(void)
{
    static const struct {
        int status;
        const char *key;
    } keys[] = {
        {DDB_ENOMEM, "MSGOUTOFMEM"}, {DDB_ECREATE, "MSGFERRCREAT"}, {DDB_EIO, "MSGFERRRW"},
        {DDB_EMAGIC, "MSGFERRNODDB"}, {DDB_EDAMAGED, "MSGFERRSTRUC"},
        {DDB_ENOFILE, "MSGFERRNFILE"},
    };
    // The general key stands unless a listed status matches, so an unlisted status still gives a
    // message.
    const char *key = "MSGFERROTHER";
    for (const auto &k : keys)
        if (k.status == d_errstat)
            key = k.key;
    prterr(cf_msg(key));
}

} // namespace

// The 2 counts the program name and the source file; ns_main takes the listing option off the
// count before the frame checks it.
const cf_program ns_program = {"normsmsg", ns_msgs, 2, NS_MAXFNAME};

// ---- Descriptors, cells and the expression stack ----------------------------------

int ns_gcrule(ns_state *st, const char *name)
{
    return gcnamed<ns_rule>(&st->rules, cmprule, name);
}

int ns_gcsubj(ns_state *st, const char *name)
{
    return gcnamed<ns_subject>(&st->subjects, cmpsubj, name);
}

ns_var *ns_findvar(ns_state *st, int subj, const char *name)
{
    // Only looks up and returns null for an unknown name, where ns_gcvar would create an entry.
    // The pointer stays valid while the table grows, since only the pointer lists are moved.
    varkey k = {subj, name};
    int pos = tabsearch(&st->vars, cmpvar, &k);
    return pos >= 0 ? static_cast<ns_var *>(st->vars.ptr[pos]) : nullptr;
}

ns_var *ns_gcvar(ns_state *st, int subj, const char *name)
{
    varkey k = {subj, name};
    int pos = tabsearch(&st->vars, cmpvar, &k);
    if (pos >= 0)
        return static_cast<ns_var *>(st->vars.ptr[pos]);
    ns_var *v = static_cast<ns_var *>(m_malloc(sizeof(ns_var)));
    if (!v) {
        ns_memerr();
        return nullptr;
    }
    *v = {};
    // All other fields start at zero, so a new variable is not yet defined and neither the listing
    // nor the rule element shows it until that changes.
    v->subj = subj;
    v->level = -1;
    snprintf(v->name, sizeof v->name, "%s", name);
    int id = tabinsert(&st->vars, -pos - 1, v);
    if (id < 0) {
        m_free(v);
        ns_memerr();
        return nullptr;
    }
    // The id doubles as the address in the code, which is how a cell finds its variable again
    // through ns_varbyid.
    v->addr = id;
    return v;
}

ns_var *ns_getvar(ns_state *st, int id)
{
    return static_cast<ns_var *>(tabget(&st->vars, id));
}

const ns_rule *ns_rulebyid(const ns_state *st, int id)
{
    return static_cast<const ns_rule *>(tabget(&st->rules, id));
}

const ns_subject *ns_subjbyid(const ns_state *st, int id)
{
    return static_cast<const ns_subject *>(tabget(&st->subjects, id));
}

const ns_var *ns_varbyid(const ns_state *st, int id)
{
    return static_cast<const ns_var *>(tabget(&st->vars, id));
}

int ns_emit(ns_state *st, int type, int ival, double dval, const char *sval)
{
    // Inside a constant expression no code may arise. The first attempt is reported, later ones
    // are dropped silently until constreported is cleared, and 0 lets the parse continue.
    if (st->constmode) {
        if (!st->constreported) {
            st->constreported = 1;
            ns_err("MSGCOEXPRERR", "");
        }
        return 0;
    }
    // The cell gets its own copy of the text, so the caller keeps the one it passed in. ns_reset
    // frees the copies.
    char *copy = nullptr;
    if (sval) {
        copy = static_cast<char *>(m_malloc(strlen(sval) + 1));
        if (!copy)
            return ns_memerr();
        strcpy(copy, sval);
    }
    // If the array cannot grow, the copy has no owner yet and is released here.
    if (st->ncells == st->capcells
        && m_growlist(&st->cells, st->ncells, &st->capcells, NS_CELLSTEP) != 0) {
        m_free(copy);
        return ns_memerr();
    }
    ns_cell *c = &st->cells[st->ncells++];
    c->dval = dval;
    c->ival = ival;
    c->sval = copy;
    c->type = type;
    // This stamp is what the writers filter by, so currule and cursubj must be set before code is
    // emitted.
    c->rule = st->currule;
    c->subj = st->cursubj;
    c->line = s_linenumber;
    return 0;
}

int ns_emitop(ns_state *st, int op)
{
    return ns_emit(st, NS_COPC, op, 0.0, nullptr);
}

int ns_push(ns_state *st, ns_value v)
{
    // A push takes over the text of v even when it fails: on a full stack the text is freed here,
    // so the caller must not free it again. A full stack is reported like a lack of memory.
    if (st->sp >= NS_STACKMAX) {
        ns_freeval(&v);
        return ns_memerr();
    }
    st->stack[st->sp++] = v;
    return 0;
}

ns_value ns_pop(ns_state *st)
{
    // An empty stack yields a zeroed value, not an error. Otherwise the text in the value now
    // belongs to the caller, who pushes it again, stores it or releases it with ns_freeval.
    if (st->sp == 0)
        return ns_value{};
    return st->stack[--st->sp];
}

void ns_freeval(ns_value *v)
{
    m_free(v->sval);
    // Clearing the pointer keeps the value from referring to released memory, as the struct itself
    // stays in use.
    v->sval = nullptr;
}

int ns_err(const char *key, const char *item)
{
    strerritem(item);
    prterr(cf_msg(key));
    // Returns 0 so that an action routine can report and go on; ns_stop is the counterpart that
    // ends the parse.
    return 0;
}

int ns_stop(const char *key, const char *item)
{
    ns_err(key, item);
    // Marks the error as already printed, so the failing parse does not add a general message.
    s_errstat = CF_REPORTED;
    return -1;
}

int ns_memerr(void)
{
    sizeerr();
    s_errstat = CF_REPORTED;
    return -1;
}

const char *ns_opname(int op)
{
    // Two cases end in "?": numbers outside the table and the unnamed gaps within it.
    const char *n = op >= 0 && op <= NS_OP_LAST ? opctab[op] : nullptr;
    return n ? n : "?";
}

const char *ns_typename(int type)
{
    return type >= 0 && type < static_cast<int>(sizeof dtyptab / sizeof dtyptab[0])
               ? dtyptab[type]
               : "?";
}

void ns_reset(ns_state *st)
{
    // Works on a zeroed state or one filled by an earlier read; an uninitialised one would hand
    // stray pointers to m_free. Texts of cells, stack values and variables go first, because they
    // are reached through the arrays and descriptors freed after them.
    for (int i = 0; i < st->ncells; i++)
        m_free(st->cells[i].sval);
    m_free(st->cells);
    for (int i = 0; i < st->sp; i++)
        ns_freeval(&st->stack[i]);
    for (int i = 0; i < st->vars.n; i++)
        ns_freeval(&static_cast<ns_var *>(st->vars.ptr[i])->val);
    tabfree(&st->rules);
    tabfree(&st->subjects);
    tabfree(&st->vars);
    *st = {};
    // 0 is a valid id, so "no current rule or subject" has to be -1 after the zeroing.
    st->currule = st->cursubj = -1;
}

int ns_readfile(ns_state *st, const char *path)
{
    return nsread(st, path, 1);
}

int ns_readtext(ns_state *st, const char *text)
{
    return nsread(st, text, 0);
}

int ns_listing(const ns_state *st, FILE *f)
{
    fputs(cf_msg("MSGSTART1"), f);
    fputs("\n", f);
    // One byte more than there are subjects, so that the request is not zero when there are none.
    char *used = static_cast<char *>(m_malloc(st->subjects.nidx + 1));
    if (!used)
        return -1;
    // Going by id lists the rules in the order they first appeared in the source, not
    // alphabetically.
    for (int r = 0; r < st->rules.nidx; r++) {
        fprintf(f, "*** Rule : %s :", ns_rulebyid(st, r)->name);
        usedsubjects(st, r, used);
        for (int s = 0; s < st->subjects.nidx; s++) {
            if (!used[s])
                continue;
            fprintf(f, "\n\nSubject : %s :\n\n", ns_subjbyid(st, s)->name);
            fputs("  Variables :\n", f);
            int first = 1;
            for (int id = 0; id < st->vars.nidx; id++) {
                const ns_var *v = ns_varbyid(st, id);
                if (v->subj != s || !v->defined || v->val.kind != NS_VAR)
                    continue;
                if (first)
                    fputs("\n", f);
                first = 0;
                fprintf(f, "\t%s :\t%s\t(%d)\n", v->name, ns_typename(v->val.type), v->addr);
            }
            fputs("\n  Compiled Code :\n", f);
            for (int i = 0; i < st->ncells; i++)
                if (st->cells[i].rule == r && st->cells[i].subj == s)
                    listcell(st, i, f);
        }
        fputs("\n\n*** Rule End\n\n", f);
    }
    fputs("LISTING END.\n", f);
    m_free(used);
    // The stream keeps its error mark, so one test at the end covers all writes before it. Closing
    // the file is left to the caller.
    return ferror(f) ? -1 : 0;
}

int ns_writerules(const ns_state *st, const char *path)
{
    char *used = static_cast<char *>(m_malloc(st->subjects.nidx + 1));
    if (!used) {
        // Set by hand because no database call has failed here; nsdberr then prints the memory
        // message rather than some earlier status.
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    ddb_handle h = f_open(path, 1);
    if (h < 0) {
        m_free(used);
        return -1;
    }
    // The inner braces initialise the cf_writer base: the open handle and a clear failure mark.
    ns_writer w = {{h, 0}};
    // All rules share one handle, unlike the setup compiler's elements. The first failure ends the
    // loop, and cf_closewrite receives the mark.
    for (int r = 0; r < st->rules.nidx && !w.failed; r++) {
        if (f_storestart(h, NS_RULECLASS, ns_rulebyid(st, r)->name, 1) != 0) {
            w.failed = 1;
            break;
        }
        putrule(w, st, r, used);
        if (!w.failed && f_end(h) != 0)
            w.failed = 1;
    }
    m_free(used);
    return cf_closewrite(h, w.failed);
}

void formename(char *name)
{
    for (const char *p = name; *p; p++) {
        // Unsigned, so that letters above 127 are not negative and taken for control characters.
        // The whole argument is checked, even the part behind a blank that is cut off later. A dot
        // is refused because ns_main adds the extensions itself.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < ' ' || c == 127 || c == '.' || c == '?' || c == '*' || c == '$') {
            name[0] = '\0';
            return;
        }
    }
    char *s = name;
    while (*s == ' ')
        s++;
    // Only the first word is kept: "  Main rules" becomes "main". memmove is needed because source
    // and target overlap in the same buffer.
    size_t n = strcspn(s, " ");
    memmove(name, s, n);
    name[n] = '\0';
    su_lowercase(name);
}

int ns_main(int argc, char **argv)
{
    // The listing option is the only third argument; any other makes the
    // count wrong for the frame, which then prints the usage line.
    int listing = argc == 3 && (strcmp(argv[2], "-l") == 0 || strcmp(argv[2], "-L") == 0);
    // With the option recognised the frame is told 2, the count ns_program asks for.
    if (cf_start(&ns_program, listing ? 2 : argc, argv) != 0)
        return -1;
    char name[NS_MAXFNAME + 5];
    if (cf_formname(argv[1], formename, name, NS_MAXFNAME + 1) != 0)
        return -1;
    // Each buffer has four bytes more than name, room for ".rul" or ".lst" behind the longest
    // name.
    char src[sizeof name + 4], lst[sizeof name + 4];
    snprintf(src, sizeof src, "%s.rul", name);
    snprintf(lst, sizeof lst, "%s.lst", name);
    char out[CH_MAXDIR + sizeof NS_RULEFILE];
    snprintf(out, sizeof out, "%s%s", vs_progdir, NS_RULEFILE);
    int res = 0;
    if (ns_readfile(&ns_cur, src) != 0) {
        cf_print("MSGREADSTOP");
        res = -1;
    }
    // A file that cannot be created is reported at line 0 (it is no fault
    // of the source), and the run ends as one that wrote nothing.
    FILE *f = res == 0 && listing ? fopen(lst, "w") : nullptr;
    if (res == 0 && listing && !f) {
        s_linenumber = 0;
        strerritem(lst);
        prterr(cf_msg("MSGOUTCREAT"));
        cf_print("MSGREADSTOP");
        res = -1;
    }
    if (f) {
        int bad = ns_listing(&ns_cur, f) != 0;
        // Buffered text may reach the disk only at the close, so its result counts as much as that
        // of ns_listing.
        if (fclose(f) != 0)
            bad = 1;
        if (bad) {
            fwrerr();
            cf_print("MSGOUTWRFAIL");
            res = -1;
        }
    }
    // Opened and closed once without storing, so that a file that cannot be opened is told apart
    // from a write that broke off. An earlier failure skips this, so a bad listing leaves the rule
    // file alone.
    ddb_handle h = res == 0 ? f_open(out, 1) : -1;
    if (res == 0 && (h < 0 || f_close(h) != 0)) {
        s_linenumber = 0;
        nsdberr();
        cf_print("MSGREADSTOP");
        res = -1;
    }
    if (res == 0 && ns_writerules(&ns_cur, out) != 0) {
        nsdberr();
        cf_print("MSGOUTDBFAIL");
        res = -1;
    }
    if (res == 0)
        cf_print("MSGNOERRS");
    // Reached after failed steps too, so the state is released whichever step set res.
    ns_reset(&ns_cur);
    return res;
}

} // namespace compilers
