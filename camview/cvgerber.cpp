#include "camview/cvgerber.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "camview/cvmodel.h"
#include "camview/cvtoken.h"

namespace camview {

namespace {

// Reader state of the running file; the modal D and G numbers, the circle
// mode and the format survive from file to file.
struct gbreader {
    cv_tokin in;
    bool dseen, gseen, cseen, aseen;
    int curdcode, savedcode;
    double x, y, xo, yo, ci, cj;
    bool nolist;
    dcode_record *currec;       // record of the open line string
    int curidx;                 // its index there
    int curcap;                 // capacity of its point array
    bool oom;
};

int curdnum, curgnum;

void setmsg(const char *s)
{
    snprintf(cv_msg, sizeof cv_msg, "%s", s);
}

int storelineelem(gbreader *r, double x, double y, int kind)
{
    dcode_record *rec = r->currec;
    lay_poly_point **pp = &rec->lines[r->curidx];
    int *cnt = &rec->pcnt[r->curidx];
    if (m_growlist(pp, *cnt, &r->curcap, 2) != 0)
        return -1;
    (*pp)[*cnt] = lay_poly_point{static_cast<float>(x), static_cast<float>(y),
                                 static_cast<unsigned char>(kind)};
    (*cnt)++;
    return 0;
}

int openline(gbreader *r)
{
    dcode_record *rec = aper[r->curdcode];
    if (m_growlist(&rec->lines, rec->linen, &rec->linecap, 100) != 0 ||
        m_growlist(&rec->pcnt, rec->pcntn, &rec->pcntcap, 100) != 0)
        return -1;
    rec->lines[rec->linen++] = nullptr;
    rec->pcnt[rec->pcntn++] = 0;
    r->currec = rec;
    r->curidx = rec->linen - 1;
    r->curcap = 0;
    r->nolist = false;
    return storelineelem(r, r->xo, r->yo, 0);
}

// The effect of one block with D number d.
int storedcmd(gbreader *r, int d)
{
    if (d == 1 && r->nolist && openline(r) != 0)
        return -1;
    if (d == 1 && r->aseen) {
        int kind = curgnum == 3 ? 1 : 2;
        if (inpmirrmode == 1 || inpmirrmode == 2)
            kind = 3 - kind;
        double ci = r->ci, cj = r->cj;
        if (gbcircmode == 1) {
            static const int sg[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            double ai = fabs(ci), aj = fabs(cj);
            for (int k = 0; k < 4; k++) {
                ci = sg[k][0] * ai;
                cj = sg[k][1] * aj;
                double cx = r->xo + ci, cy = r->yo + cj;
                double rad = sqrt(ci * ci + cj * cj);
                double dist = hypot(cx - r->x, cy - r->y);
                if (ci * (cx - r->x) + cj * (cy - r->y) > -0.01 &&
                    fabs(rad - dist) <= 2 / gboutconv)
                    break;
            }
        } else if (fabs(r->xo - r->x) <= 0.01 && fabs(r->yo - r->y) <= 0.01) {
            if (storelineelem(r, r->xo + ci, r->yo + cj, kind) != 0 ||
                storelineelem(r, r->xo + 2 * ci, r->yo + 2 * cj, 0) != 0)
                return -1;
        }
        if (storelineelem(r, r->xo + ci, r->yo + cj, kind) != 0)
            return -1;
    }
    if (d == 1) {
        if (storelineelem(r, r->x, r->y, 0) != 0)
            return -1;
    } else if (d == 2) {
        r->nolist = true;
    } else if (d == 3) {
        dcode_record *rec = aper[r->curdcode];
        if (m_growlist(&rec->flash, rec->flashn, &rec->flashcap, 100) != 0)
            return -1;
        rec->flash[rec->flashn++] = cv_flash{static_cast<float>(r->x), static_cast<float>(r->y)};
    }
    r->xo = r->x;
    r->yo = r->y;
    return 0;
}

// A D number that may select a record: 0..999.
bool validdcode(gbreader *r, long n)
{
    if (n >= 0 && n < CV_DCODES)
        return true;
    cv_warn(r->in.line, "D-Code %ld ausserhalb der Tabelle uebergangen!", n);
    return false;
}

int blockend(gbreader *r)
{
    int rc = 0;
    if (r->dseen && curdnum >= 10) {
        if (validdcode(r, curdnum)) {
            r->curdcode = curdnum;
            r->nolist = true;
        }
    } else if (r->dseen && (r->cseen || curdnum == 3)) {
        rc = storedcmd(r, curdnum);
    } else if (r->dseen) {
        if (r->gseen && curgnum == 54 && validdcode(r, curdnum)) {
            r->curdcode = curdnum;
            r->nolist = true;
        }
    } else if (r->cseen) {
        if (curdnum != 3) {
            rc = storedcmd(r, curdnum);
            curdnum = 1;
        }
    } else if (r->gseen) {
        if (curgnum == 36) {
            r->savedcode = r->curdcode;
            r->curdcode = CV_AREA;
        } else if (curgnum == 37) {
            r->curdcode = r->savedcode;
        } else if (curgnum == 74) {
            gbcircmode = 1;
        } else if (curgnum == 75) {
            gbcircmode = 0;
        }
    }
    r->dseen = r->gseen = r->cseen = r->aseen = false;
    r->ci = r->cj = 0;
    if (rc != 0) {
        setmsg("Nicht genug Speicher!");
        r->oom = true;
        return -1;
    }
    cv_next(&r->in);
    return 0;
}

// Skips to the character after the closing "%": 0, or 1 at the end of the file.
int skipext(gbreader *r)
{
    while (r->in.ch != EOF && r->in.ch != '%')
        cv_next(&r->in);
    if (r->in.ch == EOF)
        return 1;
    cv_next(&r->in);
    return 0;
}

int aperturedef(gbreader *r)
{
    long n;
    int bad;
    if (cv_readcard(&r->in, 0, &n, &bad) != 0)
        return -1;
    int shape = r->in.ch;
    if (shape == EOF)
        return 1;
    cv_next(&r->in);
    if (r->in.ch != ',')
        return skipext(r);
    if (bad || n < 10 || n >= CV_DCODES) {
        if (!bad)
            cv_warn(r->in.line, "Blendendefinition D%ld ausserhalb 10..999 uebergangen!", n);
        return skipext(r);
    }
    cv_next(&r->in);
    double v[3] = {0, 0, 0};
    int nv = shape == 'C' ? 1 : shape == 'R' ? 2 : shape == 'T' ? 3 : 0;
    for (int k = 0; k < nv; k++) {
        if (k > 0 && r->in.ch != 'X')
            break;
        if (k > 0)
            cv_next(&r->in);
        if (cv_readfloat(&r->in, &v[k], &bad) != 0)
            return -1;
        if (bad)
            return skipext(r);
    }
    dcode_record *rec = aper[n];
    if (shape == 'C') {
        rec->shape = CVS_ROUND;
        rec->sizex = rec->sizey = v[0] * 960;
    } else if (shape == 'R') {
        rec->sizex = v[0] * 960;
        rec->sizey = v[1] * 960;
        rec->shape = fabs(rec->sizex - rec->sizey) <= 0.01 ? CVS_SQUARE : CVS_RECT;
        gbextmode = 1;
    } else if (shape == 'T') {
        rec->shape = CVS_THERMAL;
        rec->sizex = rec->sizey = (v[0] + v[1]) / 2 * 960;
        gbextmode = 1;
    }
    return skipext(r);
}

int readextitem(gbreader *r)
{
    cv_next(&r->in);
    char word[8];
    int n = 0;
    while (n < 5 && r->in.ch != EOF && isupper(r->in.ch)) {
        word[n++] = static_cast<char>(r->in.ch);
        cv_next(&r->in);
        if (n == 3 && memcmp(word, "ADD", 3) == 0)
            break;
    }
    word[n] = 0;
    if (strcmp(word, "ADD") == 0)
        return aperturedef(r);
    if (strcmp(word, "FSLAX") == 0) {
        long f;
        int bad;
        if (cv_readcard(&r->in, 0, &f, &bad) != 0)
            return -1;
        if (!bad && f == 23) {
            gboutconv = 1000.0 / 960;
            gbpadzeros = gbzeromode ? 5 : 0;
            gbunitmode = 0;
            gbextmode = 1;
        } else if (!bad && f == 24) {
            gboutconv = 10000.0 / 960;
            gbpadzeros = gbzeromode ? 6 : 0;
            gbunitmode = 1;
            gbextmode = 1;
        } else {
            cv_warn(r->in.line, "Gerberformat X%ld nicht unterstuetzt (nur 2.3 und 2.4)!", f);
        }
    } else if (strncmp(word, "FS", 2) == 0) {
        cv_warn(r->in.line, "Formatangabe %s nicht unterstuetzt!", word);
    } else if (strcmp(word, "MOMM") == 0) {
        cv_warn(r->in.line, "Masseinheit mm (MOMM) nicht unterstuetzt!");
    }
    return skipext(r);
}

// A coordinate value: padded integer, mirrored, in dsu. 0 ok (set), 1
// skipped, -1 error.
int coord(gbreader *r, int mirrorbit, double *v)
{
    return cv_readcoord(&r->in, gbpadzeros, gboutconv, (inpmirrmode & mirrorbit) != 0, v);
}

// One item: 0 continue, 1 end of file, -1 error.
int procgerberitem(gbreader *r)
{
    cv_tokin *in = &r->in;
    while (in->ch == '\t' || in->ch == '\n' || in->ch == ' ' || in->ch == '&')
        cv_next(in);
    double v;
    long n;
    int bad, rc;
    switch (in->ch) {
    case EOF:
        return 1;
    case '%':
        return readextitem(r);
    case 'D':
    case 'G': {
        int c = in->ch;
        cv_next(in);
        if (cv_readcard(in, 0, &n, &bad) != 0)
            return -1;
        if (bad || n > 99999 || n < -99999)
            return 0;
        if (c == 'D') {
            curdnum = static_cast<int>(n);
            r->dseen = true;
        } else {
            curgnum = static_cast<int>(n);
            r->gseen = true;
            if (n == 71)
                cv_warn(in->line, "Masseinheit mm (G71) nicht unterstuetzt!");
            else if (n == 91)
                cv_warn(in->line, "Relative Koordinaten (G91) nicht unterstuetzt!");
        }
        return 0;
    }
    case 'X':
    case 'Y': {
        int c = in->ch;
        rc = coord(r, in->ch == 'X' ? 2 : 1, &v);
        if (rc < 0)
            return -1;
        if (rc == 0) {
            if (c == 'X')
                r->x = cv_placex(v);
            else
                r->y = cv_placey(v);
            r->cseen = true;
        }
        return 0;
    }
    case 'I':
    case 'J': {
        int c = in->ch;
        rc = coord(r, in->ch == 'I' ? 2 : 1, &v);
        if (rc < 0)
            return -1;
        if (rc == 0) {
            if (c == 'I')
                r->ci = v;
            else
                r->cj = v;
            r->aseen = true;
        }
        return 0;
    }
    case '*':
        return blockend(r);
    default:
        cv_next(in);
        return 0;
    }
}

} // namespace

void cv_gbreset()
{
    curdnum = curgnum = 0;
}

int readgb(const char *path)
{
    gbreader r{};
    if (cv_open(&r.in, path) != 0) {
        setmsg("Eingabedatei nicht gefunden!");
        return -1;
    }
    cv_warnn = 0;
    cv_warnmsg[0] = 0;
    cv_resetwsifempty();
    r.curdcode = 10;
    r.savedcode = 10;
    r.nolist = true;
    cv_next(&r.in);
    int rc;
    while ((rc = procgerberitem(&r)) == 0)
        ;
    if (rc < 0 && !r.oom && r.in.err[0])
        setmsg(r.in.err);
    if (cv_close(&r.in) != 0 && rc > 0) {
        setmsg("Eingabedatei Dateilesefehler!");
        return -1;
    }
    if (rc < 0)
        return -1;
    if (cv_warnn > 0)
        setmsg(cv_warnmsg);
    else
        setmsg("Es wurden keine Fehler festgestellt.");
    return 0;
}

int readgbset(const char *path, int linelayer, int flashlayer)
{
    FILE *fp = fopen(path, "r");
    if (!fp) {
        setmsg("Eingabedatei nicht gefunden!");
        return -1;
    }
    fclose(fp);
    if (alcinigbdatatab() != 0 || cv_addgbbounds() != 0) {
        setmsg("Nicht genug Speicher!");
        return -1;
    }
    gbsetn = aper[0]->lsetbn;
    if (storedataset(linelayer, flashlayer, gbsetn - 1, CV_GERBER, xoffset, yoffset,
                     inpmirrmode, path) != 0) {
        setmsg("Nicht genug Speicher!");
        return -1;
    }
    return readgb(path);
}

} // namespace camview
