/*
 * Holds the global tables of the CAM view and the functions that fill, reset and free them. The
 * records come first: alcinigbdatatab allocates them, then either aperture loader writes shapes
 * and sizes into them by D-code. For a Gerber read, cv_addgbbounds marks where new items start,
 * cv_placex and cv_placey shift coordinates and grow the workspace, and storedataset appends the
 * entry to the set list. Clearing has two depths, efreegbmem for loaded data and cv_freeall for
 * the records as well.
 */
#include "camview/cvmodel.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "cam/camaper.h"
#include "camview/cvdrill.h"

namespace camview {

dcode_record **aper;
data_set **setl;
int setn, setcap, gbsetn, drlsetn;
double pwslx, pwsly, pwsux, pwsuy, pwsnx, pwsny;
int viadcode = -1;

int gbunitmode;
double gboutconv = 1000.0 / 960;
int gbzeromode, gbpadzeros, gbcircmode, gbextmode, gboptmode, inpmirrmode;
double xoffset, yoffset;
int excunitmode = 1;
double excoutconv = 1000.0 / 960;
int exczeromode, excpadzeros, excincmode;

char cv_msg[160];
int cv_warnn;
char cv_warnmsg[160];

// Repeats the initial values of the definitions above, so a changed default has to be changed in
// both places. The scale factors go with the unit modes set here: 960 dsu, one inch, become 1000
// output units.
void cv_initsettings()
{
    gbunitmode = 0;
    gboutconv = 1000.0 / 960;
    gbzeromode = gbpadzeros = gbcircmode = gbextmode = gboptmode = inpmirrmode = 0;
    xoffset = yoffset = 0;
    excunitmode = 1;
    excoutconv = 1000.0 / 960;
    exczeromode = excpadzeros = excincmode = 0;
    viadcode = -1;
    cv_msg[0] = cv_warnmsg[0] = 0;
    cv_warnn = 0;
}

void cv_warn(int line, const char *fmt, ...)
{
    if (cv_warnn++ > 0)
        return;
    // The prefix takes at most 20 characters even for the longest int, so n stays below the buffer
    // size and the remaining length passed on is positive.
    int n = snprintf(cv_warnmsg, sizeof cv_warnmsg, "Zeile %d : ", line);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(cv_warnmsg + n, sizeof cv_warnmsg - n, fmt, ap);
    va_end(ap);
}

int alcinigbdatatab()
{
    if (aper)
        return 0;
    aper = static_cast<dcode_record **>(m_malloc(CV_DCODES * sizeof(dcode_record *)));
    if (!aper)
        return -1;
    for (int i = 0; i < CV_DCODES; i++) {
        aper[i] = static_cast<dcode_record *>(m_malloc(sizeof(dcode_record)));
        if (!aper[i]) {
            // Here i is the index that failed, so the decrement comes first: a failure at 3 frees
            // 2, 1 and 0. With aper null again, a later call can retry.
            while (--i >= 0)
                m_free(aper[i]);
            m_free(aper);
            aper = nullptr;
            return -1;
        }
        memset(aper[i], 0, sizeof(dcode_record));
        aper[i]->bordercol = 4;
        aper[i]->flashcol = 7;
        aper[i]->linecol = 8;
        aper[i]->shape = CVS_UNDEF;
    }
    return 0;
}

// The shared table is reset before the records are looked at, so the call also works while aper is
// still null.
void initgbmasktab()
{
    ::initgbmasktab();
    snprintf(gbmasktabname, sizeof gbmasktabname, "standard");
    if (!aper)
        return;
    for (int i = 0; i < CV_DCODES; i++) {
        aper[i]->shape = CVS_UNDEF;
        aper[i]->sizex = aper[i]->sizey = 0;
    }
}

int egbloadmasks(const char *path, const char *name)
{
    // The shared loader refuses the whole table on a bad row and leaves the
    // rows as they were; only a table that loaded changes the records.
    if (gbloadmasks(path, name) != 0) {
        snprintf(cv_msg, sizeof cv_msg, "%s", gbm_errmsg);
        return -1;
    }
    // The loaded rows and name are set aside because initgbmasktab, needed to undefine D-codes
    // absent from the new table, wipes gbmtab and gbmasktabname too.
    aperture_entry rows[GBM_ROWS];
    memcpy(rows, gbmtab, sizeof rows);
    char tab[sizeof gbmasktabname];
    memcpy(tab, gbmasktabname, sizeof tab);
    initgbmasktab();
    memcpy(gbmtab, rows, sizeof rows);
    memcpy(gbmasktabname, tab, sizeof tab);
    for (int i = 0; i < GBM_ROWS; i++) {
        const aperture_entry &e = gbmtab[i];
        // D-codes below 10 are no apertures and get no shape. Without records only the shared
        // table is loaded, which still counts as success.
        if (e.dcode >= 10 && e.dcode < CV_DCODES && aper) {
            aper[e.dcode]->shape = e.shape;
            aper[e.dcode]->sizex = e.sizex;
            aper[e.dcode]->sizey = e.sizey;
        }
    }
    snprintf(cv_msg, sizeof cv_msg, "Gerber Blendentabelle geladen.");
    return 0;
}

int egbstoremasks(const char *path, const char *name)
{
    if (gbstoremasks(path, name) != 0) {
        snprintf(cv_msg, sizeof cv_msg, "%s", gbm_errmsg);
        return -1;
    }
    snprintf(cv_msg, sizeof cv_msg, "Gerber Blendentabelle gespeichert.");
    return 0;
}

// The number starting at column col (1-based) of a fixed-column line; 0
// when the line is shorter.
static double column(const char *line, size_t len, size_t col, bool *ok)
{
    *ok = false;
    // This check keeps strtod from starting behind the terminating zero. ok tells a missing number
    // from a real 0.
    if (len < col)
        return 0;
    char *end;
    double v = strtod(line + col - 1, &end);
    if (end == line + col - 1 || !isfinite(v))
        return 0;
    *ok = true;
    return v;
}

int egbloadextmasks(const char *path)
{
    FILE *fp = fopen(path, "r");
    if (!fp) {
        snprintf(cv_msg, sizeof cv_msg, "Eingabedatei nicht gefunden!");
        return -1;
    }
    if (alcinigbdatatab() != 0) {
        fclose(fp);
        snprintf(cv_msg, sizeof cv_msg, "Nicht genug Speicher!");
        return -1;
    }
    // The old definitions go only once the file is open and the records exist, so a failure up to
    // here leaves them as they were.
    initgbmasktab();
    cv_warnn = 0;
    cv_warnmsg[0] = 0;
    char line[40];
    int lineno = 0;
    while (fgets(line, sizeof line, fp)) {
        size_t len = strlen(line);
        bool nl = len > 0 && line[len - 1] == '\n';
        lineno++;
        if (!nl) {
            // The rest of an overlong line is no further aperture.
            int c;
            while ((c = getc(fp)) != EOF && c != '\n')
                ;
        }
        bool ok;
        double d = column(line, len, 1, &ok);
        if (!ok)
            continue;
        // The value is still a double here, so 12.5 is rejected instead of being cut to 12, and
        // the index below stays within 0..999.
        if (d < 0 || d >= CV_DCODES || d != floor(d)) {
            cv_warn(lineno, "D-Code ausserhalb 0..999!");
            continue;
        }
        double shape = column(line, len, 5, &ok);
        if (!ok || shape < -1 || shape > 255)
            shape = CVS_SPECIAL;
        // ok is ignored for the sizes: a missing column gives 0. A size of 25.4 mm becomes 960
        // dsu. A later row for the same D-code overwrites the earlier one.
        double sx = column(line, len, 8, &ok) * CV_MM;
        double sy = column(line, len, 17, &ok) * CV_MM;
        dcode_record *r = aper[static_cast<int>(d)];
        r->shape = static_cast<int>(shape);
        r->sizex = sx;
        r->sizey = sy;
    }
    fclose(fp);
    snprintf(cv_msg, sizeof cv_msg, "Gerber Blendentabelle geladen.");
    return 0;
}

// Pointers, counts and capacities are all reset together, so the record can be filled again from
// empty.
static void freerecorditems(dcode_record *r)
{
    for (int i = 0; i < r->linen; i++)
        m_free(r->lines[i]);
    m_free(r->lines);
    m_free(r->pcnt);
    m_free(r->lsetb);
    m_free(r->flash);
    m_free(r->fsetb);
    r->lines = nullptr;
    r->pcnt = r->lsetb = r->fsetb = nullptr;
    r->flash = nullptr;
    r->linen = r->linecap = r->pcntn = r->pcntcap = r->lsetbn = r->lsetbcap = 0;
    r->flashn = r->flashcap = r->fsetbn = r->fsetbcap = 0;
    r->zerolines = r->originlines = 0;
}

void efreegbmem()
{
    if (aper)
        for (int i = 0; i < CV_DCODES; i++)
            freerecorditems(aper[i]);
    for (int i = 0; i < setn; i++)
        m_free(setl[i]);
    m_free(setl);
    setl = nullptr;
    setn = setcap = gbsetn = drlsetn = 0;
    freetooltab();
}

void cv_freeall()
{
    // The items hang on the records and have to go before them.
    efreegbmem();
    if (aper) {
        for (int i = 0; i < CV_DCODES; i++)
            m_free(aper[i]);
        m_free(aper);
        aper = nullptr;
    }
    pwslx = pwsly = pwsux = pwsuy = pwsnx = pwsny = 0;
}

int storedataset(int layer1, int layer2, int index, int kind, double xoff, double yoff,
                 int mirror, const char *name)
{
    // Set and name share one block, so a single m_free releases both. The block is taken before
    // the list grows and given back if that fails, so setn changes only on success. The counters
    // gbsetn and drlsetn are left to the caller.
    size_t len = strlen(name);
    data_set *s = static_cast<data_set *>(m_malloc(sizeof(data_set) + len + 1));
    if (!s)
        return -1;
    int slot = m_growlist(&setl, setn, &setcap, 2);
    if (slot != 0) {
        m_free(s);
        return -1;
    }
    s->layer1 = layer1;
    s->layer2 = layer2;
    s->index = index;
    s->kind = kind;
    s->xoff = xoff;
    s->yoff = yoff;
    s->mirror = mirror;
    s->name = reinterpret_cast<char *>(s + 1);
    memcpy(s->name, name, len + 1);
    setl[setn++] = s;
    return 0;
}

// The box only ever grows here. From the empty box of -188.976 to 188.976, x = 100 moves the upper
// edge to 288.976 and leaves the lower one.
void updatewsx(double x)
{
    if (x - CV_WSMARGIN < pwslx)
        pwslx = x - CV_WSMARGIN;
    if (x + CV_WSMARGIN > pwsux)
        pwsux = x + CV_WSMARGIN;
}

void updatewsy(double y)
{
    if (y - CV_WSMARGIN < pwsly)
        pwsly = y - CV_WSMARGIN;
    if (y + CV_WSMARGIN > pwsuy)
        pwsuy = y + CV_WSMARGIN;
}

double cv_placex(double v)
{
    updatewsx(v + xoffset);
    return v + xoffset;
}

double cv_placey(double v)
{
    updatewsy(v + yoffset);
    return v + yoffset;
}

void updatews(double x, double y)
{
    updatewsx(x);
    updatewsy(y);
}

void cv_resetwsifempty()
{
    long items = 0;
    if (aper)
        for (int i = 0; i < CV_DCODES; i++)
            items += aper[i]->linen + aper[i]->flashn;
    for (int t = 0; t < dtabn; t++)
        items += dtabl[t].holen;
    if (items == 0) {
        pwslx = pwsly = -CV_WSMARGIN;
        pwsux = pwsuy = CV_WSMARGIN;
    }
}

int cv_addgbbounds()
{
    // Has to run before the items of the new set are appended: with 12 strings present the
    // boundary is 12, the index of the set's first string. The records must already be allocated.
    // Both lists are grown before either is written, so they stay equally long within a record.
    for (int i = 0; i < CV_DCODES; i++) {
        dcode_record *r = aper[i];
        if (m_growlist(&r->lsetb, r->lsetbn, &r->lsetbcap, 2) != 0 ||
            m_growlist(&r->fsetb, r->fsetbn, &r->fsetbcap, 2) != 0)
            return -1;
        r->lsetb[r->lsetbn++] = r->linen;
        r->fsetb[r->fsetbn++] = r->flashn;
    }
    return 0;
}

} // namespace camview
