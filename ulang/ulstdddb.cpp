// Standard functions on whole elements of design database files: existence,
// listing, copying with the elements they reference and their companion
// elements, deletion with the companions, modification time and reference
// tables.
//
// Classes that may be copied or deleted: those of valcltab, and any class
// given as its negation below -1 (a user-defined class). Companions are
// elements of the same name in other classes that belong to an element (a
// layout's traces, netlist, packager information and router parameters; a
// plan's netlist and part name lists; a symbol's logical library entry; a
// chip layout's own set). Changing a layout-side element invalidates the
// connectivity elements (class 151, or 1051 on the chip side) of its file,
// which are then deleted.
//
// Ordinary failures give the result -1; a failed close of a database file
// stops the run with uli_errstat 1, memory exhaustion with -1.
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "ulang/ulstd.h"

#define UL_CL_CHIPLEVELS 1051   // connectivity of a chip layout
#define UL_CL_CHIPROUT 1050     // chip traces
#define UL_CL_CHIPAUX 1052      // chip layout auxiliary data

static const int valcltab[] = {800, 801, 803, 802, 100, 101, 102, 103, 1000, 1001, 1002, 402,
                               900, 502, 501, 510, 500, 400, 401, 511, 700, 1200, 1201, 1400};
static const int dellayecntab[] = {100, 101, 102, 103, 150, 200};
static const int delicdecntab[] = {1000, 1001, 1002, 1050, 200};

static bool inlist(const int *tab, size_t n, int c)
{
    for (size_t k = 0; k < n; k++)
        if (tab[k] == c)
            return true;
    return false;
}

// The class to work on after the user-class rule, or -1 when not valid.
static int validclass(int c)
{
    if (c < -1)
        return -c;
    return inlist(valcltab, sizeof valcltab / sizeof valcltab[0], c) ? c : -1;
}

// Stops the run for a database failure that no program can go on from.
static int fatal()
{
    uli_errstat = d_errstat == DDB_ENOMEM ? -1 : 1;
    return -1;
}

// Closes a file; -1 (fatal, uli_errstat set) when the close fails.
static int dbclose(ddb_handle h)
{
    return f_close(h) < 0 ? fatal() : 0;
}

// ---- Names of a class ---------------------------------------------------------------

struct namelist {
    char (*names)[DDB_MAXNAME + 1];
    int n, cap;
};

static int addname(namelist *l, const char *name)
{
    if (l->n == l->cap) {
        int cap = l->cap + 32;
        auto p = static_cast<char(*)[DDB_MAXNAME + 1]>(
            m_realloc(l->names, sizeof(*l->names) * static_cast<size_t>(cap)));
        if (!p)
            return -1;
        l->names = p;
        l->cap = cap;
    }
    snprintf(l->names[l->n], DDB_MAXNAME + 1, "%s", name);
    l->n++;
    return 0;
}

// Every element name of the class in key order: 0 (also for an empty
// class, *found 0), -1 on a failure of the file.
static int classnames(ddb_handle h, int c, namelist *l, int *found)
{
    int r;
    *found = 0;
    for (r = f_first(h, c); r == 0; r = f_next(h)) {
        *found = 1;
        if (f_end(h) != 0 || addname(l, f_curkey) != 0)
            return -1;
    }
    return d_errstat == DDB_ENOTFOUND ? 0 : -1;
}

// ---- Existence and listing ------------------------------------------------------------

// 1 when the file has element (c, name) (any element of c for an empty
// name), 0 when not, -1 when the file cannot be opened, -2 fatal.
static int haselem(const char *file, int c, const char *name)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return -1;
    int r = *name ? f_search(h, c, name) : f_first(h, c);
    int st = d_errstat;
    if (dbclose(h) < 0)
        return -2;
    if (r != 0 && st == DDB_ENOMEM) {
        uli_errstat = -1;
        return -2;
    }
    return r == 0 ? 1 : 0;
}

static int ul_ddbcheck(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1), *name = ul_argstr(img, 3);
    int c = ul_argint(img, 2);
    uli_setint(result, -1);
    if (!*file || !ul_arg(img, 2))
        return 0;
    if (c == -1) {
        ddb_handle h = f_open(file, 0);
        if (h < 0)
            return 0;
        if (dbclose(h) < 0)
            return -1;
        uli_setint(result, 0);
        return 0;
    }
    int r = haselem(file, c, name);
    if (r == -2)
        return -1;
    if (r == 1)
        uli_setint(result, 0);
    return 0;
}

static int ul_existddbelem(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1), *name = ul_argstr(img, 3);
    int c = ul_argint(img, 2);
    uli_setint(result, -1);
    if (!*file || !*name || c <= 0)
        return 0;
    int r = haselem(file, c, name);
    if (r == -2)
        return -1;
    uli_setint(result, r == 1 ? 1 : 0);
    return 0;
}

// Display names of the classes, as the dialogs show them.
static const struct {
    int c;
    const char *name;
} classnametab[] = {
    {100, "Layout"},        {101, "Bauteil"},           {102, "Padstack"},
    {103, "Pad"},           {200, "Netzliste"},         {201, "Retrofed. Info."},
    {400, "Font"},          {401, "Setup-Daten"},       {402, "Parameter"},
    {500, "Blendentabelle"}, {501, "Farbpalette"},      {502, "Farbpalette"},
    {510, "Farbpalette"},   {511, "GDS-Struktur"},      {700, "Menuetexte"},
    {800, "Schaltplan"},    {801, "Symbol"},            {802, "Marker"},
    {803, "Label"},         {850, "Bauteilnamen"},      {900, "Log. Bib."},
    {901, "Log. Netzliste"}, {902, "Phys. Pin Info."},  {1000, "Chip Layout"},
    {1001, "Chip Standardzelle"}, {1002, "Chip Pin"},   {1200, "WUC-Programm"},
    {1201, "WUC-Library"},  {1400, "Regel"},
};

static int ul_ddbclassid(ul_program_image *img, ul_value *result)
{
    int c = ul_argint(img, 1);
    for (const auto &e : classnametab)
        if (e.c == c)
            return uli_setstr(result, e.name) < 0 ? -1 : 0;
    return uli_setstr(result, "") < 0 ? -1 : 0;
}

static int ul_ddbclassscan(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1);
    int c = ul_argint(img, 2), fn = ul_argint(img, 3);
    uli_setint(result, -1);
    if (!*file || c <= 0)
        return 0;
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return 0;
    namelist l = {nullptr, 0, 0};
    int found;
    int r = classnames(h, c, &l, &found);
    int st = d_errstat;
    if (dbclose(h) < 0) {
        m_free(l.names);
        return -1;
    }
    if (r < 0 || !found) {
        m_free(l.names);
        if (r < 0 && st == DDB_ENOMEM) {
            uli_errstat = -1;
            return -1;
        }
        return 0;
    }
    char **names = static_cast<char **>(m_malloc(sizeof(char *) * static_cast<size_t>(l.n)));
    if (!names) {
        m_free(l.names);
        uli_errstat = -1;
        return -1;
    }
    for (int k = 0; k < l.n; k++)
        names[k] = l.names[k];
    int n = ul_scannames(img, fn, names, l.n);
    m_free(names);
    m_free(l.names);
    if (n == -2)
        return -1;
    uli_setint(result, n);
    return 0;
}

static int ul_scanddbenames(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1);
    int c = ul_argint(img, 2);
    ul_value *name = ul_refarg(img, 3);
    uli_setint(result, -1);
    if (!*file || c <= 0 || !name)
        return 0;
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return 0;
    char cur[DDB_MAXNAME + 1];
    snprintf(cur, sizeof cur, "%s", uli_strget(name));
    int r;
    if (!*cur) {
        r = f_first(h, c);
    } else {
        r = f_search(h, c, cur);
        if (r == 0 && f_end(h) == 0)
            r = f_next(h);
    }
    char next[DDB_MAXNAME + 1];
    strcpy(next, f_curkey);
    int st = d_errstat;
    if (dbclose(h) < 0)
        return -1;
    if (r != 0) {
        if (st == DDB_ENOMEM) {
            uli_errstat = -1;
            return -1;
        }
        uli_setint(result, 0);
        return 0;
    }
    if (uli_setstr(name, next) < 0)
        return -1;
    uli_setint(result, 1);
    return 0;
}

// ---- Copying and deleting ---------------------------------------------------------------

// Deletes every element of class c of an open file. 0, -1 on failure.
static int delclass(ddb_handle h, int c)
{
    namelist l = {nullptr, 0, 0};
    int found;
    int r = classnames(h, c, &l, &found);
    for (int k = 0; r == 0 && k < l.n; k++)
        r = f_delete(h, c, l.names[k]);
    m_free(l.names);
    return r;
}

// Deletes the connectivity elements that a change of class c invalidates.
static int delconnect(ddb_handle h, int c)
{
    if (inlist(dellayecntab, sizeof dellayecntab / sizeof dellayecntab[0], c) &&
        delclass(h, DDB_CL_LEVELS) < 0)
        return -1;
    if (inlist(delicdecntab, sizeof delicdecntab / sizeof delicdecntab[0], c) &&
        delclass(h, UL_CL_CHIPLEVELS) < 0)
        return -1;
    return 0;
}

// Copies (c, name) with its references after deleting what it invalidates.
static int copyone(ddb_handle dst, ddb_handle src, int c, const char *name, int replace)
{
    if (delconnect(dst, c) < 0)
        return -1;
    return f_refcopy(dst, src, c, name, replace);
}

// 1 when part name list `name` of src belongs to plan `plan` (its first
// record is the plan record naming it).
static int listofplan(ddb_handle src, const char *name, const char *plan)
{
    if (f_search(src, DDB_CL_PARTNAMES, name) != 0)
        return 0;
    int code = 0;
    char buf[DDB_MAXNAME + 1];
    int ok = f_loadint(src, &code) == 0 && code == 1 && f_loadstr(src, buf, DDB_MAXNAME) == 0 &&
             strcmp(buf, plan) == 0;
    f_end(src);
    return ok;
}

// Copies the companions of (c, name): a missing one is skipped. 0, -1.
static int copycompanions(ddb_handle dst, ddb_handle src, int c, const char *name, int replace)
{
    static const int lay[] = {150, 200, 201, 301};
    static const int sym[] = {900};
    static const int chip[] = {1050, 200, 301};
    static const int plan[] = {901};
    const int *tab = nullptr;
    size_t n = 0;
    switch (c) {
    case 100:
        tab = lay;
        n = 4;
        break;
    case 800:
        tab = plan;
        n = 1;
        break;
    case 801:
        tab = sym;
        n = 1;
        break;
    case 1000:
        tab = chip;
        n = 3;
        break;
    default:
        return 0;
    }
    for (size_t k = 0; k < n; k++)
        if (copyone(dst, src, tab[k], name, replace) < 0 && d_errstat != DDB_ENOTFOUND)
            return -1;
    if (c == 800) {
        namelist l = {nullptr, 0, 0};
        int found;
        int r = classnames(src, DDB_CL_PARTNAMES, &l, &found);
        for (int k = 0; r == 0 && k < l.n; k++)
            if (listofplan(src, l.names[k], name) &&
                copyone(dst, src, DDB_CL_PARTNAMES, l.names[k], replace) < 0 &&
                d_errstat != DDB_ENOTFOUND)
                r = -1;
        m_free(l.names);
        if (r < 0)
            return -1;
    }
    return 0;
}

static int ul_ddbcopyelem(ul_program_image *img, ul_value *result)
{
    const char *from = ul_argstr(img, 1), *to = ul_argstr(img, 2), *name = ul_argstr(img, 4);
    int c = validclass(ul_argint(img, 3)), mode = ul_argint(img, 5);
    uli_setint(result, -1);
    if (!*from || !*to || !*name || c < 0 || !ul_arg(img, 3) || mode >= 2 || mode < 0)
        return 0;
    if (strcmp(from, to) == 0) {
        uli_setint(result, 0);
        return 0;
    }
    ddb_handle src = f_open(from, 0);
    if (src < 0)
        return d_errstat == DDB_ENOMEM ? fatal() : 0;
    ddb_handle dst = f_open(to, 1);
    if (dst < 0) {
        int st = d_errstat;
        if (dbclose(src) < 0)
            return -1;
        d_errstat = st;
        return st == DDB_ENOMEM ? fatal() : 0;
    }
    int r = 0;
    // Two names of one file (a relative path, a symbolic link) are one file:
    // nothing to copy.
    if (!d_samefile(src, dst)) {
        r = copyone(dst, src, c, name, mode);
        if (r == 0)
            r = copycompanions(dst, src, c, name, mode);
    }
    int st = d_errstat;
    if (dbclose(dst) < 0 || dbclose(src) < 0)
        return -1;
    if (r < 0) {
        d_errstat = st;
        return st == DDB_ENOMEM ? fatal() : 0;
    }
    uli_setint(result, 0);
    return 0;
}

static int ul_ddbdelelem(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1), *name = ul_argstr(img, 3);
    int c = validclass(ul_argint(img, 2));
    uli_setint(result, -1);
    if (!*file || !*name || c < 0 || !ul_arg(img, 2))
        return 0;
    int e = haselem(file, c, name);
    if (e == -2)
        return -1;
    if (e != 1)
        return 0;
    ddb_handle h = f_open(file, 1);
    if (h < 0)
        return d_errstat == DDB_ENOMEM ? fatal() : 0;
    static const int lay[] = {151, 402, 301, 300, 150};
    static const int net[] = {201};
    static const int plan[] = {901, 402};
    static const int chip[] = {UL_CL_CHIPLEVELS, UL_CL_CHIPAUX, UL_CL_CHIPROUT};
    const int *tab = nullptr;
    size_t n = 0;
    switch (c) {
    case 100:
        tab = lay;
        n = 5;
        break;
    case 200:
        tab = net;
        n = 1;
        break;
    case 800:
        tab = plan;
        n = 2;
        break;
    case 1000:
        tab = chip;
        n = 3;
        break;
    default:
        break;
    }
    int r = delconnect(h, c);
    for (size_t k = 0; r == 0 && k < n; k++)
        if (f_delete(h, tab[k], name) < 0 && d_errstat != DDB_ENOTFOUND)
            r = -1;
    int st = 0;
    if (r < 0)
        st = d_errstat;
    else if (f_delete(h, c, name) < 0)
        st = d_errstat;
    if (dbclose(h) < 0)
        return -1;
    if (st == DDB_ENOMEM) {
        d_errstat = st;
        return fatal();
    }
    // A companion that could not be deleted keeps the element; of the
    // element's own deletion only the "not found" family counts as failed.
    uli_setint(result, r < 0 || st >= 128 ? -1 : 0);
    return 0;
}

// ---- Time and references -------------------------------------------------------------

// Opens the file and finds (c, name); the handle, -1 when the file cannot be
// opened (d_errstat), -2 when the element is missing (file closed), -3
// fatal.
static ddb_handle findelem(const char *file, int c, const char *name)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return d_errstat == DDB_ENOMEM ? (fatal(), -3) : -1;
    if (f_search(h, c, name) != 0) {
        int st = d_errstat;
        if (dbclose(h) < 0)
            return -3;
        if (st == DDB_ENOMEM) {
            d_errstat = st;
            fatal();
            return -3;
        }
        return -2;
    }
    return h;
}

static int ul_ddbupdtime(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1), *name = ul_argstr(img, 3);
    int c = ul_argint(img, 2);
    uli_setint(result, -1);
    if (!*file || !*name || c <= 0)
        return 0;
    for (int k = 4; k <= 9; k++)
        if (!ul_arg(img, k))
            return 0;
    ddb_handle h = findelem(file, c, name);
    if (h == -3)
        return -1;
    if (h == -1)
        return 0;
    if (h == -2) {
        uli_setint(result, 0);
        return 0;
    }
    int t[6] = {0, 0, 0, 0, 0, 0};
    int r = f_getupdtime(h, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
    if (dbclose(h) < 0)
        return -1;
    if (r != 0)
        return 0;
    for (int k = 0; k < 6; k++)
        uli_setint(ul_refarg(img, k + 4), t[k]);
    uli_setint(result, 1);
    return 0;
}

static int ul_ddbelemrefcount(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1), *name = ul_argstr(img, 3);
    int c = ul_argint(img, 2);
    uli_setint(result, -1);
    if (!*file || !*name)
        return 0;
    ddb_handle h = findelem(file, c, name);
    if (h == -3)
        return -1;
    if (h < 0)
        return 0;
    int n = f_getrefcount(h);
    if (dbclose(h) < 0)
        return -1;
    uli_setint(result, n < 0 ? -1 : n);
    return 0;
}

static int ul_ddbelemrefentry(ul_program_image *img, ul_value *result)
{
    const char *file = ul_argstr(img, 1), *name = ul_argstr(img, 3);
    int c = ul_argint(img, 2), n = ul_argint(img, 4);
    ul_value *rc = ul_refarg(img, 5), *rn = ul_refarg(img, 6);
    uli_setint(result, -1);
    if (!*file || !*name || n < 0 || !ul_arg(img, 4))
        return 0;
    ddb_handle h = findelem(file, c, name);
    if (h == -3)
        return -1;
    if (h < 0)
        return 0;
    int count = f_getrefcount(h);
    int32_t ec = 0;
    char en[DDB_MAXNAME + 1] = "";
    int r = n < count ? f_getrefentry(h, n, &ec, en) : -1;
    if (dbclose(h) < 0)
        return -1;
    if (r != 0)
        return 0;
    if (rc)
        uli_setint(rc, ec);
    if (rn && uli_setstr(rn, en) < 0)
        return -1;
    uli_setint(result, 0);
    return 0;
}

int ul_regstdddb()
{
    static const ul_stdentry tab[] = {
        {"ddbcheck", ul_ddbcheck},
        {"existddbelem", ul_existddbelem},
        {"ddbclassid", ul_ddbclassid},
        {"ddbclassscan", ul_ddbclassscan},
        {"scanddbenames", ul_scanddbenames},
        {"ddbcopyelem", ul_ddbcopyelem},
        {"ddbdelelem", ul_ddbdelelem},
        {"ddbupdtime", ul_ddbupdtime},
        {"ddbelemrefcount", ul_ddbelemrefcount},
        {"ddbelemrefentry", ul_ddbelemrefentry},
    };
    return ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0]));
}
