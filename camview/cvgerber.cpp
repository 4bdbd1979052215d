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
    long commands;              // blocks and parameters that are Gerber
    bool binary;                // the running block holds a byte no text has
    bool circdecl;              // the file set the circle mode itself
    bool digits;                // the running block has a number with digits
    bool extknown;              // the running parameter block has a known name
    int extlast;                // and the last visible character read in it
    bool extbinary;             // and a binary byte
    unsigned warned;            // kinds warned about (bit per GW_*)
};

// Kinds of skipped constructs: each is warned about once per file.
enum { GW_MACRO, GW_STEP, GW_CLEAR, GW_NEGATIVE, GW_IMAGE, GW_OBLONG, GW_POLYGON,
       GW_MACROAPER, GW_HOLE, GW_BINARY, GW_CIRCLE, GW_BADSIZE };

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

// A warning of kind k with the current line, unless the file had one of
// that kind already.
void warnonce(gbreader *r, int k, const char *text, int line = 0)
{
    if (r->warned & (1u << k))
        return;
    r->warned |= 1u << k;
    cv_warn(line ? line : r->in.line, "%s", text);
}

// The effect of one block with D number d.
int storedcmd(gbreader *r, int d)
{
    if (d == 1 && r->nolist && openline(r) != 0)
        return -1;
    if (d == 1 && r->aseen && !r->circdecl)
        warnonce(r, GW_CIRCLE, gbcircmode == 1
                                   ? "Kreisbogen ohne G74/G75, Viertelkreismodus (G74) verwendet!"
                                   : "Kreisbogen ohne G74/G75, Vollkreismodus (G75) verwendet!");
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
            r->circdecl = true;
        } else if (curgnum == 75) {
            gbcircmode = 0;
            r->circdecl = true;
        }
    }
    if (r->digits && !r->binary)
        r->commands++;
    r->binary = r->digits = false;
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

// A byte that no Gerber text holds: a control character other than the
// white space and the end-of-text mark of old systems, or a byte above 127.
bool binarybyte(int c)
{
    return c != EOF && ((c < ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' &&
                         c != '\v' && c != 0x1a) ||
                        c > 126);
}

// The next character of a parameter block; the last visible one and any
// binary byte are noted.
void extnext(gbreader *r)
{
    int c = r->in.ch;
    if (c > ' ')
        r->extlast = c;
    if (binarybyte(c))
        r->extbinary = true;
    cv_next(&r->in);
}

// Skips to the character after the closing "%": 0, or 1 at the end of the
// file. A known parameter block closed by "*%" and free of binary bytes
// counts as a Gerber command.
int skipext(gbreader *r)
{
    while (r->in.ch != EOF && r->in.ch != '%')
        extnext(r);
    if (r->in.ch == EOF)
        return 1;
    if (r->extknown && r->extlast == '*' && !r->extbinary)
        r->commands++;
    cv_next(&r->in);
    return 0;
}

// One size of an aperture definition: a decimal number that the block goes
// on after ("X" for the next one, "*" or "%" at its end). 0 and the value, 1
// refused with a warning (negative, an exponent, out of range), -1 error.
int apersize(gbreader *r, long n, double *v)
{
    int bad;
    if (cv_readfloat(&r->in, v, &bad) != 0)
        return -1;
    if (bad)
        return 1;
    while (r->in.ch == ' ' || r->in.ch == '\t' || r->in.ch == '\r' || r->in.ch == '\n')
        cv_next(&r->in);
    int c = r->in.ch;
    if (*v < 0 || !cv_tokany || (c != 'X' && c != '*' && c != '%')) {
        char text[96];
        snprintf(text, sizeof text, "Blendendefinition D%ld mit ungueltiger Groesse uebergangen!",
                 n);
        cv_warn(r->in.line, "%s", text);
        return 1;
    }
    return 0;
}

int aperturedef(gbreader *r)
{
    long n;
    int bad;
    if (cv_readcard(&r->in, 0, &n, &bad) != 0)
        return -1;
    // The aperture type: one letter of a standard aperture, or the name of a
    // macro.
    char type[32];
    int tn = 0;
    while (r->in.ch != EOF && r->in.ch != ',' && r->in.ch != '*' && r->in.ch != '%') {
        if (tn < static_cast<int>(sizeof type) - 1)
            type[tn++] = static_cast<char>(r->in.ch);
        cv_next(&r->in);
    }
    type[tn] = 0;
    if (r->in.ch == EOF)
        return 1;
    if (bad || n < 10 || n >= CV_DCODES) {
        if (!bad)
            cv_warn(r->in.line, "Blendendefinition D%ld ausserhalb 10..999 uebergangen!", n);
        return skipext(r);
    }
    int shape = tn == 1 ? type[0] : 0;
    if (shape != 'C' && shape != 'R' && shape != 'T') {
        char text[96];
        int kind = shape == 'O' ? GW_OBLONG : shape == 'P' ? GW_POLYGON : GW_MACROAPER;
        snprintf(text, sizeof text, "Blende D%ld vom Typ %.20s nicht unterstuetzt, uebergangen!",
                 n, type);
        warnonce(r, kind, text);
        return skipext(r);
    }
    if (r->in.ch != ',')
        return skipext(r);
    cv_next(&r->in);
    double v[3] = {0, 0, 0};
    int nv = shape == 'C' ? 1 : shape == 'R' ? 2 : 3;
    for (int k = 0; k < nv; k++) {
        if (k > 0 && r->in.ch != 'X')
            break;
        if (k > 0)
            cv_next(&r->in);
        int rc = apersize(r, n, &v[k]);
        if (rc < 0)
            return -1;
        if (rc > 0)
            return skipext(r);
    }
    if (r->in.ch == 'X' && shape != 'T') {
        char text[96];
        snprintf(text, sizeof text, "Blende D%ld mit Loch nicht unterstuetzt, Loch uebergangen!",
                 n);
        warnonce(r, GW_HOLE, text);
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
    } else {
        rec->shape = CVS_THERMAL;
        rec->sizex = rec->sizey = (v[0] + v[1]) / 2 * 960;
        gbextmode = 1;
    }
    return skipext(r);
}

// The rest of a parameter block up to its closing "%" (not taken) into buf;
// the blocks that only name or declare, and those with a default value,
// change nothing.
void paramtext(gbreader *r, char *buf, int size)
{
    int n = 0;
    while (r->in.ch != EOF && r->in.ch != '%') {
        if (n < size - 1 && r->in.ch > ' ' && r->in.ch < 127)
            buf[n++] = static_cast<char>(r->in.ch);
        extnext(r);
    }
    buf[n] = 0;
}

// Whether a parameter text holds a number after one of the letters in
// `letters` other than def.
bool nondefault(const char *text, const char *letters, double def)
{
    for (const char *p = text; *p; p++)
        if (strchr(letters, *p) && (isdigit(static_cast<unsigned char>(p[1])) || p[1] == '-' ||
                                    p[1] == '+' || p[1] == '.')) {
            double v = strtod(p + 1, nullptr);
            if (v != def)
                return true;
        }
    return false;
}

// Parameter blocks that the reader does not take: a warning when they would
// change the image.
void otherparam(gbreader *r, const char *word)
{
    char rest[96], text[128];
    int line = r->in.line;
    int n = snprintf(rest, sizeof rest, "%s", word + 2);
    paramtext(r, rest + n, static_cast<int>(sizeof rest) - n);
    if (strncmp(word, "AM", 2) == 0) {
        // The macro "T" is the thermal that "T" apertures stand for.
        int name = static_cast<int>(strcspn(rest, "*"));
        if (name == 1 && rest[0] == 'T')
            return;
        snprintf(text, sizeof text, "Blendenmakro %%AM%.*s nicht unterstuetzt, uebergangen!",
                 name < 20 ? name : 20, rest);
        warnonce(r, GW_MACRO, text, line);
    } else if (strncmp(word, "SR", 2) == 0) {
        if (nondefault(rest, "XY", 1))
            warnonce(r, GW_STEP,
                     "Schritt und Wiederholung (%SR) nicht unterstuetzt, uebergangen!", line);
    } else if (strncmp(word, "LP", 2) == 0) {
        if (strncmp(rest, "C", 1) == 0)
            warnonce(r, GW_CLEAR,
                     "Loeschende Polaritaet (%LPC) nicht unterstuetzt, uebergangen!", line);
    } else if (strncmp(word, "IP", 2) == 0) {
        if (strncmp(rest, "NEG", 3) == 0)
            warnonce(r, GW_NEGATIVE,
                     "Negatives Bild (%IPNEG) nicht unterstuetzt, uebergangen!", line);
    } else if ((strncmp(word, "OF", 2) == 0 && nondefault(rest, "AB", 0)) ||
               (strncmp(word, "MI", 2) == 0 && nondefault(rest, "AB", 0)) ||
               (strncmp(word, "SF", 2) == 0 && nondefault(rest, "AB", 1)) ||
               (strncmp(word, "IR", 2) == 0 && strtod(rest, nullptr) != 0) ||
               (strncmp(word, "AS", 2) == 0 && strncmp(rest, "AXBY", 4) != 0)) {
        snprintf(text, sizeof text, "Bildparameter %%%.2s%.20s nicht unterstuetzt, uebergangen!",
                 word, rest);
        warnonce(r, GW_IMAGE, text, line);
    }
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
    static const char *const known[] = {"AD", "AM", "AS", "FS", "IC", "IN", "IP", "IR", "KO",
                                        "LN", "LP", "MI", "MO", "OF", "SF", "SR", "TA", "TD",
                                        "TF", "TO"};
    r->extknown = false;
    r->extlast = 0;
    r->extbinary = false;
    for (const char *k : known)
        r->extknown = r->extknown || (n >= 2 && strncmp(word, k, 2) == 0);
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
    } else if (n >= 2) {
        otherparam(r, word);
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
        r->digits = r->digits || cv_tokany;
        if (c == 'G' && n == 4 && cv_tokany) {
            // A comment: its text up to the block end is no data, and it
            // leaves the modal G number alone.
            while (in->ch != EOF && in->ch != '*')
                cv_next(in);
            return 0;
        }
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
        r->digits = r->digits || (rc == 0 && cv_tokany);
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
        if (binarybyte(in->ch)) {
            r->binary = true;
            warnonce(r, GW_BINARY, "Ungueltige Zeichen in der Eingabedatei uebergangen!");
        }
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
    if (r.commands == 0) {
        setmsg("Eingabedatei enthaelt keine Gerberdaten!");
        return -1;
    }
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
