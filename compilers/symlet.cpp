// Logical library compiler; see symlet.h.
#include "compilers/symlet.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "base/sysutil.h"
#include "compilers/symlettab.h"

namespace compilers {

// The part being built. sy_compile passes it to the parser as context, so the action routines
// collect names, pins and assignments in it until p_partend writes it to the library and empties
// it. Static storage starts zeroed, which is the same state freepart restores between parts.
sy_part sy_cur;

namespace {

const cf_msgdef sy_msgs[] = {
    {"MSGSTART0", "========================================\n"},
    {"MSGSTART1", "ZANDROK LOGICAL LIBRARY MAINTENANCE V4.0\n"},
    {"MSGSTART2", "========================================\n\n"},
    {"MSGSTART3", "Bibliotheks-Compiler der Leiterplatten-Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: SYMLET symletfile libraryfile\n"},
    {"MSGPERRRW", "Eingabedatei Dateilesefehler"},
    {"MSGPERRSTK", "Eingabedatei Ausdruck zu komplex"},
    {"MSGPERRNFILE", "Eingabedatei nicht gefunden"},
    {"MSGPERRITLEN", "Eingabedatei Dateielement zu lang"},
    {"MSGPERRSYNTX", "Syntaxfehler bei '%s' "},
    {"MSGPERROTHER", "Allgemeiner Verbindungslisten-Analyser-Fehler"},
    {"MSGREADSTOP", "Abbruch ohne Veraenderung der Datenbank.\n"},
    {"MSGWRITEFAIL", "Schreibfehler, die Datenbank ist gestoert!\n"},
    {"MSGSERRBADNA", "Der Name enthaelt ungueltige Zeichen"},
    {"MSGSERRATRN", "Ungueltiger Attributname"},
    {"MSGSERRDDATS", "Doppelt vorgenommene Attributzuweisung"},
    {"MSGSERRDDBUS", "Doppelt definierter Busname"},
    {"MSGSERRDDNET", "Doppelt definierter Pin Netzname"},
    {"MSGSERRDDPIN", "Doppelt definierter Pinname"},
    {"MSGSERRDDPRI", "Doppelt definierte Pin Netz-Prioritaet"},
    {"MSGSERRDDPOW", "Doppelt definierte Pin Netz-Versorgungsbreite"},
    {"MSGSERRDDDIS", "Doppelt definierter Pin Netz-Min.-Abstand"},
    {"MSGSERRDDWID", "Doppelt definierte Pin Netz-Routingbreite"},
    {"MSGSERRDDNAT", "Doppelt definiertes Pin Netzattribut"},
    {"MSGSERRDDSWI", "Pin mehrfach mit Swap-Daten belegt"},
    {"MSGSERRDDLN", "Logischer Pinname mehrfach definiert"},
    {"MSGSERRPMTD", "Pin ist Ziel mehrerer logischer Namen"},
    {"MSGSERRTPCNT", "Die Ziel Pinanzahl ist unrichtig"},
    {"MSGSERRPREV", "Abbruch aufgrund vorheriger Fehler"},
    {nullptr, nullptr},
};

// What a pin name of the current statement means.
enum {
    // Statement routines set the mode and usepin acts on it for the pin names that follow.
    // M_NETATTR has to stay last, because p_netattrcmd adds its kind to it and the values above it
    // must be free.
    M_PIN, M_BUS, M_NET, M_PINATTR, M_SWAP, M_XLDEF, M_XLTGT,
    M_NETATTR   // + 0 named net attribute, 1 priority, 2 mindist, 3 powwidth,
                // 4 routwidth
};

#define SY_GROUPSTEP 5          // growth of a pin attribute group's pin list
#define SY_LISTSTEP 16          // growth of the other lists

ddb_handle sy_lib = -1;         // the library, open during a parse

// Copies at most SY_MAXNAME characters and ends the text, so dst needs SY_MAXNAME + 1 bytes.
// Longer text is cut without an error.
void cpytext(char *dst, const char *src)
{
    size_t n = strnlen(src, SY_MAXNAME);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Reports an error with item and goes on (the part end stops the run).
int report(const char *key, const char *item)
{
    // The item is set before the message is printed, since a text such as MSGPERRSYNTX has a place
    // for it. Returning 0 lets the parse go on, so one run can show several errors.
    strerritem(item);
    prterr(cf_msg(key));
    s_errstat = CF_REPORTED;
    return 0;
}

// Reports an error that stops the parse.
int stoperr(const char *key, const char *item)
{
    report(key, item);
    return -1;
}

// Counterpart of stoperr for memory failures: the error is reported here and the -1 stops the
// parse.
int memerr(void)
{
    sizeerr();
    s_errstat = CF_REPORTED;
    return -1;
}

// A new zeroed last slot of a list: its index, or -1 (the list unchanged).
template <typename T>
int addslot(T **list, int *n, int *cap, int step = SY_LISTSTEP)
{
    if (m_growlist(list, *n, cap, step) < 0)
        return -1;
    // Callers rely on the zeroed slot: a new pin group starts with no pin list and zero counts,
    // ready for m_growlist. Growing may move the list, so pointers into it must be fetched again
    // afterwards.
    memset(&(*list)[*n], 0, sizeof(T));
    return (*n)++;
}

// Releases what the part owns and zeroes the whole structure, including the scratch strings, the
// mode and the swap, translation and net counters. Anything still needed from the part must be
// copied out first.
void freepart(sy_part *st)
{
    // The pin lists belong to their groups, so they go before the group array that holds their
    // pointers.
    for (int i = 0; i < st->ngroups; i++)
        m_free(st->groups[i].pins);
    m_free(st->pins);
    m_free(st->phys);
    m_free(st->attrs);
    m_free(st->partattrs);
    m_free(st->groups);
    m_free(st->nets);
    m_free(st->netattrs);
    m_free(st->calls);
    m_free(st->xlnames);
    m_free(st->xlats);
    memset(st, 0, sizeof *st);
}

// Forms the name in st->string into dst: 0, or -1 after the error.
int formname(sy_part *st, char *dst)
{
    char name[S_MAXTOKEN + 1];
    snprintf(name, sizeof name, "%s", st->string);
    // The name is converted in place; an empty result means it cannot be used as a library name.
    su_formdname(name);
    if (name[0] == '\0')
        return stoperr("MSGSERRBADNA", st->string);
    cpytext(dst, name);
    return 0;
}

// Linear, case-sensitive search. Other lists refer to pins by this index and not by pointer,
// because the pin list may move when it grows.
int findpin(const sy_part *st, const char *name)
{
    for (int i = 0; i < st->npins; i++)
        if (strcmp(st->pins[i].name, name) == 0)
            return i;
    return -1;
}

// The pin of the name, added with kind 0 when new; -1 memory.
int getpin(sy_part *st, const char *name)
{
    int i = findpin(st, name);
    if (i >= 0)
        return i;
    i = addslot(&st->pins, &st->npins, &st->cappins);
    if (i < 0)
        return -1;
    sy_pin *p = &st->pins[i];
    // Zero is a valid index, gate or position, so unset fields need -1. The duplicate checks and
    // the writers test for values of 0 and above.
    p->gate = p->swapcmd = p->equiv = p->ggroup = p->pinnum = -1;
    p->xlatcmd = p->xlatalt = p->xlatpos = -1;
    p->net = p->pow = p->rout = p->dist = p->prio = -1;
    cpytext(p->name, name);
    return i;
}

// The index of an attribute name, added when new; -1 memory.
int getattr(sy_part *st, const char *name)
{
    for (int i = 0; i < st->nattrs; i++)
        if (strcmp(st->attrs[i].name, name) == 0)
            return i;
    int i = addslot(&st->attrs, &st->nattrs, &st->capattrs);
    if (i >= 0)
        cpytext(st->attrs[i].name, name);
    return i;
}

// ---- Pins of the current statement ------------------------------------------------

int pinattr(sy_part *st, int *slot, const char *key, const char *name)
{
    // The first assignment stands; a second one is reported and leaves the slot as it was. The
    // slot holds an index into the attribute list.
    if (*slot >= 0)
        return report(key, name);
    *slot = st->attr;
    return 0;
}

// Records a named net attribute for one pin. The pair of pin and attribute name must be unique,
// while the same name may be given to many pins.
int pinnetattr(sy_part *st, int pin, const char *name)
{
    for (int i = 0; i < st->nnetattrs; i++)
        if (st->netattrs[i].pin == pin && strcmp(st->netattrs[i].name, st->netattr) == 0)
            return report("MSGSERRDDNAT", name);
    int i = addslot(&st->netattrs, &st->nnetattrs, &st->capnetattrs);
    if (i < 0)
        return memerr();
    st->netattrs[i].pin = pin;
    st->netattrs[i].attr = st->attr;
    cpytext(st->netattrs[i].name, st->netattr);
    return 0;
}

// Pins that share both attribute and value are gathered in one group, so that putattrs can write
// them as one record with a pin list.
int pingroup(sy_part *st, int pin, const char *name)
{
    int g = -1;
    for (int i = 0; i < st->ngroups; i++) {
        sy_pingroup *gr = &st->groups[i];
        if (gr->attr != st->attr)
            continue;
        // Every group of this attribute is searched, whatever its value, since a pin may have one
        // value per attribute. With A=1 already set on a pin, both A=1 and A=2 are reported as
        // duplicates.
        for (int j = 0; j < gr->n; j++)
            if (gr->pins[j] == pin)
                return report("MSGSERRDDATS", name);
        if (strcmp(gr->value, st->value) == 0)
            g = i;
    }
    if (g < 0) {
        g = addslot(&st->groups, &st->ngroups, &st->capgroups);
        if (g < 0)
            return memerr();
        st->groups[g].attr = st->attr;
        cpytext(st->groups[g].value, st->value);
    }
    // Fetched anew because addslot may have moved the group list.
    sy_pingroup *gr = &st->groups[g];
    if (m_growlist(&gr->pins, gr->n, &gr->cap, SY_GROUPSTEP) < 0)
        return memerr();
    gr->pins[gr->n++] = pin;
    return 0;
}

// Gives the pin the current place in the swap statement: command, group, gate, equivalence class
// and number within the gate. A pin can belong to one swap command.
int swappin(sy_part *st, sy_pin *p)
{
    // The number is used up even when the pin is rejected, so the pins after it keep their
    // positions.
    int num = st->pinnum++;
    if (p->swapcmd >= 0)
        return report("MSGSERRDDSWI", p->name);
    p->gate = st->gate;
    p->swapcmd = st->swapcount;
    p->equiv = st->equiv;
    p->ggroup = st->ggroup;
    // Internal swaps are stored as negative numbers that leave -1 free for "none": positions 0, 1
    // and 2 become -2, -3 and -4.
    p->pinnum = st->intswap ? -num - 2 : num;
    return 0;
}

// Records a logical name on the left side of a translation. The check runs over all translations
// of the part, so a logical name can be defined once per part.
int xlatname(sy_part *st, sy_pin *p)
{
    // The position advances before the duplicate check; p_xlatdefend takes the final count as the
    // number of names, and a rejected name must still count.
    int pos = st->xlatpos++;
    for (int i = 0; i < st->nxlnames; i++)
        if (strcmp(st->xlnames[i].name, p->name) == 0)
            return report("MSGSERRDDLN", p->name);
    int i = addslot(&st->xlnames, &st->nxlnames, &st->capxlnames);
    if (i < 0)
        return memerr();
    st->xlnames[i].cmd = st->xlatcount;
    st->xlnames[i].pos = pos;
    cpytext(st->xlnames[i].name, p->name);
    p->kind = 2;
    return 0;
}

// Marks a pin as the target at the current alternative and position. The place is stored in the
// pin itself, so a pin can serve one logical name only.
int xlattarget(sy_part *st, sy_pin *p)
{
    int pos = st->xlatpos++;
    if (p->xlatcmd >= 0)
        return report("MSGSERRPMTD", p->name);
    p->xlatcmd = st->xlatcount;
    p->xlatalt = st->xlatalt;
    p->xlatpos = pos;
    return 0;
}

// A pin name of the current statement (in st->composite).
int usepin(sy_part *st)
{
    int i = getpin(st, st->composite);
    if (i < 0)
        return memerr();
    // This pointer stays valid through the calls below, because none of them adds a pin. A handler
    // that called getpin would have to fetch it again.
    sy_pin *p = &st->pins[i];
    switch (st->mode) {
    case M_PIN:
        if (p->kind == 1)
            return report("MSGSERRDDPIN", p->name);
        p->kind = 1;
        return 0;
    case M_BUS:
        if (p->bus)
            return report("MSGSERRDDBUS", p->name);
        p->bus = 1;
        // A bus name not listed as a pin becomes kind 2, which also counts as declared. A later
        // pin statement may still raise it to kind 1 without a duplicate error.
        if (p->kind == 0)
            p->kind = 2;
        return 0;
    case M_NET:
        if (p->net >= 0)
            return report("MSGSERRDDNET", p->name);
        p->net = st->netidx;
        return 0;
    case M_PINATTR:
        return pingroup(st, i, p->name);
    case M_SWAP:
        return swappin(st, p);
    case M_XLDEF:
        return xlatname(st, p);
    case M_XLTGT:
        return xlattarget(st, p);
    case M_NETATTR:
        return pinnetattr(st, i, p->name);
    case M_NETATTR + 1:
        return pinattr(st, &p->prio, "MSGSERRDDPRI", p->name);
    case M_NETATTR + 2:
        return pinattr(st, &p->dist, "MSGSERRDDDIS", p->name);
    case M_NETATTR + 3:
        return pinattr(st, &p->pow, "MSGSERRDDPOW", p->name);
    case M_NETATTR + 4:
        return pinattr(st, &p->rout, "MSGSERRDDWID", p->name);
    default:
        return 0;
    }
}

// ---- Writing ------------------------------------------------------------------------

// Names are the only strings of a library element.
struct sy_writer : cf_writer {
    using cf_writer::put;
    // Declaring put here would hide the base class versions, hence the using line above; without
    // it the numbers could not be written through this type.
    void put(const char *s) { cf_writer::put(s, SY_MAXNAME); }
};

// Pins of kind 0 were merely mentioned, for example as a net member or translation target, and are
// left out of the pin list.
int declared(const sy_pin *p)
{
    return p->kind == 1 || p->kind == 2;
}

// Pins of kind 1 or 2 as a count and names; with pairs each name twice.
void putdeclared(sy_writer &w, const sy_part *st, int pairs)
{
    // The count goes ahead of the names, so the list is walked twice with the same test.
    int n = 0;
    for (int i = 0; i < st->npins; i++)
        n += declared(&st->pins[i]);
    w.put(n);
    for (int i = 0; i < st->npins; i++)
        if (declared(&st->pins[i])) {
            w.put(st->pins[i].name);
            if (pairs)
                w.put(st->pins[i].name);
        }
}

// Writes the records that say what sort of part this is. A record starts with its code number,
// followed by its fields. The main flag is written on its own; of the kinds below it exactly one
// is chosen, with subpart ahead of virtual and virtual ahead of logical.
void putheads(sy_writer &w, const sy_part *st)
{
    if (st->mainpart)
        w.put(15);
    if (st->subpart) {
        w.put(16);
        w.put(st->parent);
    } else if (st->virt) {
        w.put(9);
    } else if (st->logical) {
        w.put(20);
    } else {
        // The code depends on whether a default physical name was given anywhere in the part; the
        // name written is the first one collected.
        w.put(st->deflt ? 7 : 1);
        w.put(st->nphys > 0 ? st->phys[0].name : "");
    }
    if (st->pinlist) {
        w.put(2);
        putdeclared(w, st, 0);
    } else {
        w.put(6);
    }
    if (st->buslist) {
        int n = 0;
        for (int i = 0; i < st->npins; i++)
            n += st->pins[i].bus;
        w.put(8);
        w.put(n);
        for (int i = 0; i < st->npins; i++)
            if (st->pins[i].bus)
                w.put(st->pins[i].name);
    }
    // With several physical names the full list follows, including the first one already written
    // above.
    if (st->nphys > 1) {
        w.put(19);
        w.put(st->nphys);
        for (int i = 0; i < st->nphys; i++)
            w.put(st->phys[i].name);
    }
}

// Turns the indexes collected during the parse back into names, because the index lists exist only
// in memory and are not stored.
void putattrs(sy_writer &w, const sy_part *st)
{
    for (int i = 0; i < st->npartattrs; i++) {
        w.put(14);
        w.put(st->attrs[st->partattrs[i].attr].name);
        w.put(st->partattrs[i].value);
    }
    for (int i = 0; i < st->ngroups; i++) {
        const sy_pingroup *g = &st->groups[i];
        w.put(21);
        w.put(st->attrs[g->attr].name);
        w.put(g->value);
        w.put(g->n);
        for (int j = 0; j < g->n; j++)
            w.put(st->pins[g->pins[j]].name);
    }
    // Nets are kept as an index in each pin, so the members are counted and then collected by
    // scanning the pins. A net left without pins is skipped.
    for (int i = 0; i < st->nnets; i++) {
        int n = 0;
        for (int j = 0; j < st->npins; j++)
            n += st->pins[j].net == i;
        if (n == 0)
            continue;
        w.put(3);
        w.put(st->nets[i].name);
        w.put(n);
        for (int j = 0; j < st->npins; j++)
            if (st->pins[j].net == i)
                w.put(st->pins[j].name);
    }
    // The four single-valued net attributes differ only in record code and pin field, so one loop
    // handles them through member pointers. The table order fixes the order of the records.
    static const struct {
        int code;
        int sy_pin::*slot;
    } passes[] = {{13, &sy_pin::pow}, {10, &sy_pin::rout}, {11, &sy_pin::dist}, {12, &sy_pin::prio}};
    for (const auto &ps : passes)
        for (int j = 0; j < st->npins; j++) {
            int a = st->pins[j].*ps.slot;
            if (a < 0)
                continue;
            w.put(ps.code);
            w.put(st->pins[j].name);
            w.put(st->attrs[a].name);
        }
    for (int i = 0; i < st->nnetattrs; i++) {
        w.put(18);
        w.put(st->pins[st->netattrs[i].pin].name);
        w.put(st->netattrs[i].name);
        w.put(st->attrs[st->netattrs[i].attr].name);
    }
    for (int i = 0; i < st->ncalls; i++) {
        w.put(17);
        w.put(st->calls[i].name);
        putdeclared(w, st, 1);
    }
}

// Translation c: the logical names and every alternative's targets by
// position; a position nobody fills is a damaged entry.
void putxlat(sy_writer &w, const sy_part *st, int c)
{
    // With k = 4 names and m = 2 alternatives the record is 5, 4, 2, then 4 logical names, then 8
    // targets: positions 0 to 3 of alternative 0, followed by those of alternative 1.
    int k = st->xlats[c].k, m = st->xlats[c].m;
    w.put(5);
    w.put(k);
    w.put(m);
    for (int pos = 0; pos < k; pos++) {
        int i = 0;
        while (i < st->nxlnames && (st->xlnames[i].cmd != c || st->xlnames[i].pos != pos))
            i++;
        if (i == st->nxlnames) {
            D_DAMAGED();
            w.failed = 1;
            return;
        }
        w.put(st->xlnames[i].name);
    }
    for (int a = 0; a < m; a++)
        for (int pos = 0; pos < k; pos++) {
            int i = 0;
            while (i < st->npins && (st->pins[i].xlatcmd != c || st->pins[i].xlatalt != a ||
                                     st->pins[i].xlatpos != pos))
                i++;
            if (i == st->npins) {
                D_DAMAGED();
                w.failed = 1;
                return;
            }
            w.put(st->pins[i].name);
        }
}

// Writes one record for all swap data of the part. It includes the entries xlatswaps derived, so
// that routine has to run first.
void putswaps(sy_writer &w, const sy_part *st)
{
    int n = 0;
    for (int i = 0; i < st->npins; i++)
        n += st->pins[i].swapcmd >= 0;
    if (n == 0)
        return;
    w.put(4);
    w.put(n);
    for (int i = 0; i < st->npins; i++) {
        const sy_pin *p = &st->pins[i];
        if (p->swapcmd < 0)
            continue;
        w.put(p->name);
        w.put(p->gate);
        w.put(p->swapcmd);
        w.put(p->equiv);
        w.put(p->ggroup);
        w.put(p->pinnum);
    }
}

// Stores the part as one library element. The 1 to 21 record codes leave 0 free to mark the end.
int writepart(const sy_part *st)
{
    if (f_storestart(sy_lib, SY_CLASS, st->name, 1) != 0)
        return -1;
    sy_writer w = {{sy_lib, 0}};
    putheads(w, st);
    putattrs(w, st);
    for (int c = 0; c < st->nxlats; c++)
        putxlat(w, st, c);
    putswaps(w, st);
    w.put(0);
    // A failed element is left unfinished: closing the library discards it.
    if (w.failed)
        return -1;
    return f_end(sy_lib);
}

// Translations with more than one alternative whose targets carry no swap
// data become swaps: the alternatives are the gates.
void xlatswaps(sy_part *st)
{
    for (int c = 0; c < st->nxlats; c++) {
        if (st->xlats[c].m <= 1)
            continue;
        // One target with explicit swap data is enough to leave the whole translation alone, so
        // the derived data cannot overwrite what the source stated.
        int free = 1;
        for (int i = 0; i < st->npins && free; i++)
            if (st->pins[i].xlatcmd == c && st->pins[i].swapcmd >= 0)
                free = 0;
        if (!free)
            continue;
        for (int i = 0; i < st->npins; i++) {
            sy_pin *p = &st->pins[i];
            if (p->xlatcmd != c)
                continue;
            p->gate = p->xlatalt;
            // Numbers start behind those of the explicit swap commands, so the two cannot clash:
            // with 2 explicit commands, numbered 0 and 1, translation 1 gets 3.
            p->swapcmd = st->swapcount + c;
            // Targets at the same position in different alternatives get the same class and
            // number, which matches them up when two alternatives are exchanged.
            p->equiv = p->pinnum = p->xlatpos;
            p->ggroup = -1;
        }
    }
}

// ---- Action routines ----------------------------------------------------------------

int p_string(sy_part *st, int)
{
    // Keeps the token in the part, because later tokens replace s_scanstr before formname reads
    // it.
    snprintf(st->string, sizeof st->string, "%s", s_scanstr);
    return 0;
}

// Deletes at once, not at a part end. A part that does not exist is no error.
int p_partdel(sy_part *st, int)
{
    char name[SY_MAXNAME + 1];
    if (formname(st, name) != 0)
        return -1;
    if (f_delete(sy_lib, SY_CLASS, name) != 0 && d_errstat != DDB_ENOTFOUND) {
        dberr();
        s_errstat = CF_REPORTED;
        return -1;
    }
    return 0;
}

// Starts a new part. The name is formed in a local buffer because freepart wipes st->string along
// with everything left from the part before.
int p_partname(sy_part *st, int)
{
    char name[SY_MAXNAME + 1];
    int r = formname(st, name);
    freepart(st);
    cpytext(st->name, name);
    return r;
}

int p_virtpart(sy_part *st, int)
{
    st->virt = 1;
    return 0;
}

int p_purelogpart(sy_part *st, int)
{
    st->logical = 1;
    return 0;
}

int p_mainflag(sy_part *st, int)
{
    st->mainpart = 1;
    return 0;
}

int p_subofname(sy_part *st, int)
{
    st->subpart = 1;
    return formname(st, st->parent);
}

int addphys(sy_part *st)
{
    char name[SY_MAXNAME + 1];
    if (formname(st, name) != 0)
        return -1;
    // A repeated physical name is ignored without a message; the first mention keeps its place in
    // the list.
    for (int i = 0; i < st->nphys; i++)
        if (strcmp(st->phys[i].name, name) == 0)
            return 0;
    int i = addslot(&st->phys, &st->nphys, &st->capphys);
    if (i < 0)
        return memerr();
    cpytext(st->phys[i].name, name);
    return 0;
}

int p_physname(sy_part *st, int)
{
    return addphys(st);
}

int p_defphname(sy_part *st, int)
{
    st->deflt = 1;
    return addphys(st);
}

int p_callname(sy_part *st, int)
{
    int i = addslot(&st->calls, &st->ncalls, &st->capcalls);
    if (i < 0)
        return memerr();
    return formname(st, st->calls[i].name);
}

int p_partend(sy_part *st, int)
{
    // Has to wait for the part end, when swapcount is final and all explicit swap data is known,
    // and must come before the writing.
    xlatswaps(st);
    // Errors that report let pass are caught here, so a part with errors is not stored. Parts
    // completed earlier in the run have already been written.
    if (errflag)
        return stoperr("MSGSERRPREV", st->name);
    if (writepart(st) != 0) {
        dberr();
        s_errstat = CF_REPORTED;
        return -1;
    }
    freepart(st);
    return 0;
}

int p_pinscmd(sy_part *st, int bus)
{
    st->mode = bus ? M_BUS : M_PIN;
    if (bus)
        st->buslist = 1;
    else
        st->pinlist = 1;
    return 0;
}

int p_netname(sy_part *st, int)
{
    char name[SY_MAXNAME + 1];
    // Cut to the stored length before comparing, so an overlong name still finds its own earlier
    // entry.
    cpytext(name, s_scanstr);
    st->mode = M_NET;
    // A named net may be continued in a later statement. Internal nets have numbers from 0 up and
    // are passed over, so a name cannot match one of them.
    for (int i = 0; i < st->nnets; i++)
        if (st->nets[i].num < 0 && strcmp(st->nets[i].name, name) == 0) {
            st->netidx = i;
            return 0;
        }
    int i = addslot(&st->nets, &st->nnets, &st->capnets);
    if (i < 0)
        return memerr();
    st->nets[i].num = -1;
    cpytext(st->nets[i].name, name);
    st->netidx = i;
    return 0;
}

// Each call opens a net of its own, numbered from nextnet, and never joins an existing one.
int p_netintern(sy_part *st, int)
{
    st->mode = M_NET;
    int i = addslot(&st->nets, &st->nnets, &st->capnets);
    if (i < 0)
        return memerr();
    st->nets[i].num = st->nextnet++;
    st->netidx = i;
    return 0;
}

int p_attrname(sy_part *st, int)
{
    if (s_scanstr[0] != '$')
        return stoperr("MSGSERRATRN", s_scanstr);
    char name[SY_MAXNAME + 1];
    cpytext(name, s_scanstr);
    st->attr = getattr(st, name);
    return st->attr < 0 ? memerr() : 0;
}

// The value stays in the part until the next one is read; p_partass uses it for the part and
// pingroup for each pin that follows.
int p_assval(sy_part *st, int)
{
    cpytext(st->value, s_scanstr);
    return 0;
}

int p_partass(sy_part *st, int)
{
    for (int i = 0; i < st->npartattrs; i++)
        if (st->partattrs[i].attr == st->attr)
            return report("MSGSERRDDATS", st->attrs[st->attr].name);
    int i = addslot(&st->partattrs, &st->npartattrs, &st->cappartattrs);
    if (i < 0)
        return memerr();
    st->partattrs[i].attr = st->attr;
    cpytext(st->partattrs[i].value, st->value);
    return 0;
}

int p_pinatscmd(sy_part *st, int)
{
    st->mode = M_PINATTR;
    return 0;
}

int p_netattrname(sy_part *st, int)
{
    cpytext(st->netattr, s_scanstr);
    return 0;
}

int p_netattrcmd(sy_part *st, int kind)
{
    st->mode = M_NETATTR + kind;
    return 0;
}

// Starts a swap statement outside any group or gate, with -1 for both group and equivalence class.
// swapcount is raised only at the end, so it is the index of the command being read.
int p_swapcmd(sy_part *st, int internal)
{
    st->mode = M_SWAP;
    st->gate = 0;
    st->pinnum = 0;
    st->equiv = -1;
    st->ggroup = -1;
    st->intswap = internal;
    return 0;
}

int p_swapcend(sy_part *st, int)
{
    st->swapcount++;
    return 0;
}

int p_groupst(sy_part *st, int)
{
    // Only the first group moves from -1 to 0; later ones already have their number from
    // p_groupend.
    if (st->ggroup < 0)
        st->ggroup = 0;
    return 0;
}

int p_groupend(sy_part *st, int)
{
    st->ggroup++;
    // Gates are numbered from 0 within each group.
    st->gate = 0;
    return 0;
}

int p_gatest(sy_part *st, int)
{
    st->equiv = 0;
    return 0;
}

// Shared end of a gate, bracketed or a single pin. After gate 0 with pins 0 to 3, the next pin
// gets gate 1, number 0 and class -1 until p_gatest opens class 0.
int endgate(sy_part *st)
{
    st->gate++;
    st->pinnum = 0;
    st->equiv = -1;
    return 0;
}

int p_singlepinend(sy_part *st, int)
{
    return endgate(st);
}

int p_gateend(sy_part *st, int)
{
    return endgate(st);
}

// Moves on to the next equivalence class: pins read after p_gatest get class 0, those after the
// first member end class 1.
int p_memberend(sy_part *st, int)
{
    st->equiv++;
    return 0;
}

// Nothing to set up: the pins inside take the current class, and p_pinswapend moves past it.
int p_pinswapst(sy_part *, int)
{
    return 0;
}

int p_pinswapend(sy_part *st, int)
{
    st->equiv++;
    return 0;
}

// Adds the slot that xlatcount already points to; p_xlatcend raises the count when the statement
// is complete. A translation counts as a pin list, since its logical names are declared pins.
int p_xlatcmd(sy_part *st, int)
{
    int i = addslot(&st->xlats, &st->nxlats, &st->capxlats);
    if (i < 0)
        return memerr();
    st->mode = M_XLDEF;
    st->pinlist = 1;
    st->xlatpos = 0;
    return 0;
}

int p_xlatdefend(sy_part *st, int)
{
    // The number of logical names is the length each alternative must match.
    st->xlatk = st->xlatpos;
    st->xlats[st->xlatcount].k = st->xlatk;
    st->xlatalt = 0;
    return 0;
}

int p_xlattranst(sy_part *st, int)
{
    st->mode = M_XLTGT;
    // Positions restart for every alternative, so a target pairs with the logical name at the same
    // position.
    st->xlatpos = 0;
    return 0;
}

int p_xlattranend(sy_part *st, int)
{
    int n = st->xlatpos;
    // The alternative is counted even when its length is wrong; the mismatch is reported and
    // reading goes on.
    st->xlatalt++;
    if (n != st->xlatk)
        return report("MSGSERRTPCNT", st->name);
    return 0;
}

int p_xlatcend(sy_part *st, int)
{
    st->xlats[st->xlatcount].m = st->xlatalt;
    st->xlatcount++;
    return 0;
}

// A quoted name is complete in one token and is used directly; an unquoted one is gathered in
// composite first and used by p_pinname.
int p_quotedpin(sy_part *st, int)
{
    cpytext(st->composite, s_scanstr);
    return usepin(st);
}

int p_pinname(sy_part *st, int)
{
    return usepin(st);
}

// Composite names: pieces joined without separators, cut at the limit.
void addpiece(sy_part *st, const char *piece)
{
    size_t n = strlen(st->composite);
    // The space left shrinks with each piece, so snprintf cuts the name at the end of the buffer
    // and keeps it terminated.
    snprintf(st->composite + n, sizeof st->composite - n, "%s", piece);
}

int p_namepcslash(sy_part *st, int)
{
    cpytext(st->composite, "/");
    return 0;
}

int p_namepcfirst(sy_part *st, int)
{
    st->composite[0] = '\0';
    addpiece(st, s_scanstr);
    return 0;
}

int p_namepiece(sy_part *st, int)
{
    addpiece(st, s_scanstr);
    return 0;
}

// The routine of each action number, in the tables' action order.
typedef int (*sy_routine)(sy_part *st, int param);
#define SY_ENTRY(name) name,
// Built from the macro list in symlettab.h, so the position of a routine is its action number. All
// routines share one signature, even where the parameter is unused.
const sy_routine sy_routines[] = {SYMLETTAB_ROUTINES(SY_ENTRY)};
#undef SY_ENTRY

int sy_dispatch(void *ctx, int action, int param)
{
    return cf_dispatch(sy_routines, ctx, action, param);
}

// Runs one compilation from a file or from text. Old state is cleared first, so a run that was
// broken off does not affect the next.
int sy_compile(const char *src, int isfile, const char *lib)
{
    sy_reset();
    s_reset();
    errflag = 0;
    s_linenumber = 0;
    sy_lib = f_open(lib, 1);
    if (sy_lib < 0) {
        dberr();
        return -1;
    }
    int r = cf_parse(&symlettab, sy_dispatch, &sy_cur, src, isfile);
    freepart(&sy_cur);
    // A close failure makes a good run fail, but after a parse error the first error stands.
    if (f_close(sy_lib) != 0 && r == 0) {
        s_linenumber = 0;
        dberr();
        r = -1;
    }
    sy_lib = -1;
    // The parse can end normally although errors were reported, so errflag is checked as well.
    return r != 0 || errflag ? -1 : 0;
}

} // namespace

const cf_program sy_program = {"symlmsg", sy_msgs, 3, SY_MAXFNAME};

// Drops a half-built part and closes a library still open. Setting the handle to -1 keeps a second
// call from closing it again.
void sy_reset(void)
{
    freepart(&sy_cur);
    if (sy_lib >= 0)
        f_close(sy_lib);
    sy_lib = -1;
}

int sy_compilefile(const char *path, const char *lib)
{
    return sy_compile(path, 1, lib);
}

int sy_compiletext(const char *text, const char *lib)
{
    return sy_compile(text, 0, lib);
}

int sy_main(int argc, char **argv)
{
    if (cf_start(&sy_program, argc, argv) != 0)
        return -1;
    // Room for a name of SY_MAXFNAME characters, a four-character extension and the terminator.
    char src[SY_MAXFNAME + 5], lib[SY_MAXFNAME + 5];
    if (cf_formname(argv[1], su_formename, src, SY_MAXFNAME + 1) != 0 ||
        cf_formname(argv[2], su_formename, lib, SY_MAXFNAME + 1) != 0)
        return -1;
    strcat(src, ".def");
    strcat(lib, ".ddb");
    // Parts are stored while the source is read; a library that a failed
    // run created is removed again, one that existed keeps what it had.
    int created = !cf_fileexists(lib);
    if (sy_compilefile(src, lib) != 0) {
        cf_dropcreated(lib, created);
        cf_print("MSGREADSTOP");
        return -1;
    }
    cf_print("MSGNOERRS");
    return 0;
}

} // namespace compilers
