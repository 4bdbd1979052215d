/*
 * Reads drill tables and drill files into a table of tools, each holding its own holes and milling
 * paths. readsmtools loads the tools that the DRF_SIEBMEIER format needs beforehand, while an
 * Excellon file may define its own through storetool. readdrl then runs one item handler until the
 * end of the file: a coordinate stays pending until its line ends, and is then stored under the
 * current tool. For each data set, every tool records where its holes and paths start, so those
 * lists must stay in step with drlsetn. Table, current tool and unit settings are globals that
 * outlive a single file.
 */
#include "camview/cvdrill.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "camview/cvmodel.h"
#include "camview/cvtoken.h"

namespace camview {

// The table grows as tools are added and may move then, so keep an index into it rather than a
// pointer across a call of storetool.
drill_tool *dtabl;
int dtabn, dtabcap;

// Frees the single paths before the list that holds their pointers. Pointer and counts are reset
// afterwards, so the table can be filled again or freed twice.
void freetooltab()
{
    for (int t = 0; t < dtabn; t++) {
        drill_tool &d = dtabl[t];
        for (int i = 0; i < d.pathn; i++)
            m_free(d.paths[i]);
        m_free(d.paths);
        m_free(d.pathcnt);
        m_free(d.pathcomp);
        m_free(d.psetb);
        m_free(d.holes);
        m_free(d.hsetb);
    }
    m_free(dtabl);
    dtabl = nullptr;
    dtabn = dtabcap = 0;
}

} // namespace camview

namespace camview {

namespace {

// Reader state of the running drill file.
struct drreader {
    cv_tokin in;
    int dclass;
    // Set when x or y holds a value not stored yet. An axis missing from a line keeps its last
    // value, so "X100Y200" followed by "X300" gives a second hole at the same y.
    bool pending;
    // arca is the radius from the last A code; it stays in force until the next one and starts at
    // 0.
    double x, y, xo, yo, arca;
    int gnum;                   // modal G number, -1 drilling
    // Both are indexes, since the tool table and the path lists may move when they grow.
    int pathtool, pathidx;      // open milling path, -1 none
    // Capacity of the open path's point list alone. It is not kept per path, so points can be
    // added only to the path opened last.
    int pathcap;
    int tooldefs;               // tools defined in this file so far
    int toolunit;               // the unit the first of them was read in
    int fmtint, fmtdec;         // digit format the file declares, -1 none
    bool fmtchecked, unitwarned, binwarned;
};

int curtool;                    // index into dtabl, kept between files
// Milling tools are numbered -1 - n to keep them apart from drills: milling tool 3 is stored as
// -4, and -1 - (-4) gives 3 again for messages.
int lastt;                      // number of the last T code
// toolundef says that no tool of this file is in force yet, or that the last T code named an
// unknown one. While it is false, curtool is a valid index. millflag makes later T codes mean
// milling tools.
bool toolundef, millflag;

void setmsg(const char *s)
{
    snprintf(cv_msg, sizeof cv_msg, "%s", s);
}

int findtool(int n)
{
    for (int t = 0; t < dtabn; t++)
        if (dtabl[t].number == n)
            return t;
    return -1;
}

// Returns -2 without a usable tool and -1 when memory runs out, so that smflush can give the
// fitting message.
int storedrill(drreader *r)
{
    if (curtool < 0 || curtool >= dtabn)
        return -2;
    drill_tool &t = dtabl[curtool];
    if (m_growlist(&t.holes, t.holen, &t.holecap, 2) != 0)
        return -1;
    t.holes[t.holen++] = drill_hole{static_cast<float>(r->x), static_cast<float>(r->y), r->dclass};
    return 0;
}

// Needs an open path. kind is 0 for a corner, 1 or 2 for the centre of an arc between the corners
// on either side.
int pathpoint(drreader *r, double x, double y, int kind)
{
    drill_tool &t = dtabl[r->pathtool];
    lay_poly_point **pp = &t.paths[r->pathidx];
    int *cnt = &t.pathcnt[r->pathidx];
    if (m_growlist(pp, *cnt, &r->pathcap, 2) != 0)
        return -1;
    (*pp)[(*cnt)++] = lay_poly_point{static_cast<float>(x), static_cast<float>(y),
                                     static_cast<unsigned char>(kind)};
    return 0;
}

int openpath(drreader *r, double x, double y)
{
    drill_tool &t = dtabl[curtool];
    // The three parallel lists share one capacity. Each is grown from a copy of the old value,
    // because the first call would otherwise raise it and the other two lists would seem large
    // enough already. pathcap is updated once all three have succeeded.
    int cap = t.pathcap;
    if (m_growlist(&t.paths, t.pathn, &cap, 100) != 0)
        return -1;
    int cap2 = t.pathcap;
    if (m_growlist(&t.pathcnt, t.pathn, &cap2, 100) != 0)
        return -1;
    int cap3 = t.pathcap;
    if (m_growlist(&t.pathcomp, t.pathn, &cap3, 100) != 0)
        return -1;
    t.pathcap = cap;
    // The new path starts as an empty list with capacity 0, which pathpoint then allocates.
    t.paths[t.pathn] = nullptr;
    t.pathcnt[t.pathn] = 0;
    // 40 stands for G40, no cutter compensation, until a G41 or G42 arrives for this path.
    t.pathcomp[t.pathn] = 40;
    r->pathtool = curtool;
    r->pathidx = t.pathn++;
    r->pathcap = 0;
    return pathpoint(r, x, y, 0);
}

// Turns the point of a finished line into data according to the modal G number: 0 starts a path, 1
// to 3 extend it and are ignored without one, 32 makes a circle. Other numbers, including the
// initial -1, drill a hole.
int storedrillcmd(drreader *r)
{
    int rc = 0;
    switch (r->gnum) {
    case 0:
        rc = openpath(r, r->x, r->y);
        break;
    case 1:
        if (r->pathtool >= 0)
            rc = pathpoint(r, r->x, r->y, 0);
        break;
    case 2:
    case 3: {
        if (r->pathtool < 0)
            break;
        const drill_tool &t = dtabl[r->pathtool];
        // The last point is the arc's start. It exists, as openpath stores a first point and each
        // arc ends with a corner. The reference may go stale once pathpoint grows the list, so the
        // centre is worked out before that call.
        const lay_poly_point &p = t.paths[r->pathidx][t.pathcnt[r->pathidx] - 1];
        int kind = r->gnum == 3 ? 1 : 2;
        // Mirroring one axis reverses the sense of rotation, so 1 and 2 are exchanged. Mirroring
        // both axes is a half turn and leaves it alone.
        if (inpmirrmode == 1 || inpmirrmode == 2)
            kind = 3 - kind;
        double dx = r->x - p.x, dy = r->y - p.y;
        double h = hypot(dx, dy);
        // Start and end coincide: there is no chord to construct a centre from, and h is a divisor
        // below.
        if (h <= 0.01)
            break;
        double a2 = r->arca * r->arca, h4 = h * h / 4;
        // The centre lies on the chord's perpendicular bisector, and q is its distance from the
        // midpoint divided by the chord length. From (0,0) to (6,0) with radius 5, q is 4/6 and
        // the centre (3,4) for kind 1, (3,-4) for kind 2. A radius shorter than half the chord
        // gives q = 0, the midpoint itself.
        double q = a2 < h4 ? 0 : sqrt(a2 - h4) / h;
        double mx = (p.x + r->x) / 2, my = (p.y + r->y) / 2;
        double cx = kind == 1 ? mx - q * dy : mx + q * dy;
        double cy = kind == 1 ? my + q * dx : my - q * dx;
        rc = pathpoint(r, cx, cy, kind);
        if (rc == 0)
            rc = pathpoint(r, r->x, r->y, 0);
        break;
    }
    case 32: {
        // A full circle becomes a path of its own: two semicircles from the left end over the
        // right end and back, with the current point as the centre of both.
        double a = r->arca;
        rc = openpath(r, r->x - a, r->y);
        if (rc == 0)
            rc = pathpoint(r, r->x, r->y, 1);
        if (rc == 0)
            rc = pathpoint(r, r->x + a, r->y, 0);
        if (rc == 0)
            rc = pathpoint(r, r->x, r->y, 1);
        if (rc == 0)
            rc = pathpoint(r, r->x - a, r->y, 0);
        break;
    }
    default:
        rc = storedrill(r);
        break;
    }
    r->xo = r->x;
    r->yo = r->y;
    return rc;
}

// A coordinate: integer padded to pad digits, divided by conv, mirrored,
// offset. 0 set, 1 skipped, -1 error.
int drcoord(drreader *r, int pad, double conv, bool isx)
{
    double v;
    // Bit 2 of inpmirrmode mirrors x and bit 1 mirrors y. A skipped number leaves the position and
    // the pending flag as they were.
    int rc = cv_readcoord(&r->in, pad, conv, (inpmirrmode & (isx ? 2 : 1)) != 0, &v);
    if (rc != 0)
        return rc;
    if (isx)
        r->x = cv_placex(v);
    else
        r->y = cv_placey(v);
    r->pending = true;
    return 0;
}

int oomerr()
{
    setmsg("Nicht genug Speicher!");
    return -1;
}

int notool(int n)
{
    snprintf(cv_msg, sizeof cv_msg, "Bohrer %d nicht in Werkzeugtabelle!", n);
    return -1;
}

// The pending coordinate of a finished line; 0 or -1.
int smflush(drreader *r)
{
    if (!r->pending)
        return 0;
    r->pending = false;
    int rc = storedrill(r);
    if (rc == -2)
        return notool(0);
    return rc < 0 ? oomerr() : 0;
}

// Handles one item and returns 0 to go on, 1 at the end of the file, -1 on an error whose message
// is set. As the hole is stored at the line end, a T code behind the coordinates still applies to
// them: "X100Y200T3" drills with tool 3.
int procsmdrlitem(drreader *r)
{
    cv_tokin *in = &r->in;
    while (in->ch == '\t' || in->ch == '\n' || in->ch == ' ' || in->ch == '&') {
        if (in->ch == '\n' && smflush(r) != 0)
            return -1;
        cv_next(in);
    }
    long n;
    int bad, c = in->ch;
    switch (c) {
    case EOF:
        // The last line may lack its line end, so the pending hole is stored here as well.
        return smflush(r) != 0 ? -1 : 1;
    case 'M':
    case 'T':
        cv_next(in);
        // The number after M is read as well, but only to get past it.
        if (cv_readcard(in, 0, &n, &bad) != 0)
            return -1;
        if (c == 'T' && !bad) {
            int t = findtool(static_cast<int>(n));
            if (t < 0)
                return notool(static_cast<int>(n));
            curtool = t;
        }
        return 0;
    case 'X':
    case 'Y':
        return drcoord(r, 0, DRCONVTAPE, c == 'X') < 0 ? -1 : 0;
    default:
        cv_next(in);
        return 0;
    }
}

// The pending coordinate of a finished Excellon line.
int excflush(drreader *r)
{
    if (!r->pending)
        return 0;
    // A missing tool becomes an error here, when something is to be drilled with it, and not at
    // the T code.
    if (toolundef)
        return notool(lastt < 0 ? -1 - lastt : lastt);
    r->pending = false;
    return storedrillcmd(r) != 0 ? oomerr() : 0;
}

// Leaves the line end unread, since the item loop stores the pending coordinate when it meets it.
void skipline(cv_tokin *in)
{
    while (in->ch != EOF && in->ch != '\n')
        cv_next(in);
}

// The upper-case letters at the cursor into w (at most n - 1).
void word(cv_tokin *in, char *w, int n)
{
    int k = 0;
    // Letters beyond the buffer are read past but dropped, so the cursor ends behind the whole
    // word and w stays terminated.
    while (in->ch >= 'A' && in->ch <= 'Z') {
        if (k < n - 1)
            w[k++] = static_cast<char>(in->ch);
        cv_next(in);
    }
    w[k] = 0;
}

void setinch()
{
    // Inch coordinates are scaled like those of the Gerber format in force, so that format must be
    // set before the drill file is read.
    excunitmode = 1;
    excoutconv = gboutconv;
    excpadzeros = exczeromode == 1 ? (gbunitmode == 0 ? 5 : gbunitmode == 1 ? 6 : 0) : 0;
}

void setmetric()
{
    // Metric numbers count hundredths of a millimetre: 2540 of them are one inch, which comes out
    // as 960 units.
    excoutconv = 2540.0 / 960;
    excunitmode = 0;
    excpadzeros = exczeromode ? 5 : 0;
}

// A unit command: tools that the file defined before it in the other unit
// were scaled wrong.
void unitcommand(drreader *r, bool inch, int line)
{
    int u = inch ? 1 : 0;
    // Sizes already stored are not converted; the user is told once per file in which unit they
    // were read.
    if (r->tooldefs > 0 && r->toolunit != u && !r->unitwarned) {
        r->unitwarned = true;
        cv_warn(line, "Werkzeuge vor der Masseinheit definiert, Groessen in %s gelesen!",
                r->toolunit ? "Zoll" : "mm");
    }
    if (inch)
        setinch();
    else
        setmetric();
}

// Leading zeros kept: numbers are padded at the right to the digits of the
// unit's format, as a unit command after LZ pads them (inch: those of the
// Gerber format).
void setlz()
{
    exczeromode = 1;
    excpadzeros = excunitmode ? (gbunitmode == 0 ? 5 : gbunitmode == 1 ? 6 : 0) : 5;
}

void settz()
{
    exczeromode = 0;
    // With leading zeros dropped, the right-hand digits are complete and the integer can be taken
    // as it stands.
    excpadzeros = 0;
}

// A digit format "<int>.<dec>" or "<int>:<dec>" at the cursor, or a mask
// such as "000.000".
bool digitformat(cv_tokin *in, int *ni, int *nd)
{
    int a = 0, b = 0;
    // "000.000" is counted zero by zero and gives 3 and 3, while "2:4" takes one digit on either
    // side. What has been read is not put back on failure, but the caller's values stay untouched.
    bool mask = in->ch == '0';
    if (mask) {
        while (in->ch == '0')
            a++, cv_next(in);
    } else if (in->ch >= '1' && in->ch <= '9') {
        a = in->ch - '0';
        cv_next(in);
    }
    if (in->ch != '.' && in->ch != ':')
        return false;
    cv_next(in);
    if (mask) {
        while (in->ch == '0')
            b++, cv_next(in);
    } else if (in->ch >= '1' && in->ch <= '9') {
        b = in->ch - '0';
        cv_next(in);
    }
    if (b == 0)
        return false;
    *ni = a;
    *nd = b;
    return true;
}

// The fields after INCH or METRIC: ",LZ", ",TZ" and a digit mask.
void unitfields(drreader *r)
{
    cv_tokin *in = &r->in;
    while (in->ch == ',') {
        cv_next(in);
        if (in->ch == 'L' || in->ch == 'T') {
            int c = in->ch;
            cv_next(in);
            if (in->ch == 'Z') {
                cv_next(in);
                if (c == 'L')
                    setlz();
                else
                    settz();
            }
        } else {
            int a, b;
            if (digitformat(in, &a, &b))
                r->fmtint = a, r->fmtdec = b;
        }
    }
}

// A comment line; one that names the digit format ("FORMAT" followed by
// "3.3", "2:4", ...) declares it.
void comment(drreader *r)
{
    cv_tokin *in = &r->in;
    char buf[96];
    int n = 0;
    while (in->ch != EOF && in->ch != '\n') {
        // Upper-cased so that "format" is found in any spelling. The text is cut at 95 characters,
        // yet the line is read to its end.
        if (n < static_cast<int>(sizeof buf) - 1)
            buf[n++] = static_cast<char>(toupper(in->ch));
        cv_next(in);
    }
    buf[n] = 0;
    const char *f = strstr(buf, "FORMAT");
    if (!f)
        return;
    f += 6;
    while (*f == ' ' || *f == '=' || *f == ':' || *f == '\t')
        f++;
    int a, b;
    char dot;
    // In ";FILE_FORMAT=3:3" the search ends behind FORMAT, the loop passes the "=", and the two
    // digits give 3 and 3.
    if (sscanf(f, "%1d%c%1d", &a, &dot, &b) == 3 && (dot == '.' || dot == ':') && b > 0)
        r->fmtint = a, r->fmtdec = b;
}

// At the first coordinate: a declared digit format that the reader would
// scale wrong in the current unit and zero mode is a warning.
void checkformat(drreader *r)
{
    // Without a declaration the check is not marked as done, so a format declared later is still
    // compared at the next coordinate.
    if (r->fmtchecked || r->fmtdec < 0)
        return;
    r->fmtchecked = true;
    int dec;
    if (excunitmode == 0)
        dec = 2;
    else if (fabs(gboutconv - 1000.0 / 960) <= 0.01)
        dec = 3;
    else if (fabs(gboutconv - 10000.0 / 960) <= 0.01)
        dec = 4;
    else
        return;
    // Decimals must match, and with leading zeros kept the total number of digits too. In metric,
    // 3.2 fits (2 decimals, 5 digits) while 3.3 brings the warning; reading goes on either way.
    if (r->fmtdec != dec || (exczeromode == 1 && r->fmtint + r->fmtdec != excpadzeros))
        cv_warn(r->in.line, "Zahlenformat %d.%d (%s) nicht unterstuetzt!", r->fmtint, r->fmtdec,
                excunitmode ? "Zoll" : "mm");
}

// Same return values as procsmdrlitem. Codes that are not understood are passed over, so that
// headers of differing dialects do not stop the reading.
int procexcdrlitem(drreader *r)
{
    cv_tokin *in = &r->in;
    while (in->ch == '\t' || in->ch == '\n' || in->ch == ' ' || in->ch == '&') {
        if (in->ch == '\n' && excflush(r) != 0)
            return -1;
        cv_next(in);
    }
    long n;
    int bad, c = in->ch;
    double d;
    char w[8];
    switch (c) {
    case EOF:
        return excflush(r) != 0 ? -1 : 1;
    case 'F':
        // A feed rate (in a tool definition before its size), or a header
        // line.
        cv_next(in);
        if (in->ch >= '0' && in->ch <= '9') {
            if (cv_readcard(in, 0, &n, &bad) != 0)
                return -1;
            return 0;
        }
        skipline(in);
        return 0;
    case ';':
        comment(r);
        return 0;
    case '%':
    case '/':
    case 'V':
        skipline(in);
        return 0;
    case 'A':
        cv_next(in);
        if (cv_readcard(in, excpadzeros, &n, &bad) != 0)
            return -1;
        // The radius is written in the coordinate format, so it takes the same padding and scale
        // as X and Y.
        if (!bad)
            r->arca = static_cast<double>(n) / excoutconv;
        return 0;
    case 'C': {
        cv_next(in);
        if (cv_readfloat(in, &d, &bad) != 0)
            return -1;
        if (bad)
            return 0;
        int tool = lastt;
        // A number directly after C is the size of the tool from the last T code. Without one, the
        // form "CP,3,1.2" defines milling tool 3 with size 1.2, and later T codes then refer to
        // milling tools.
        if (!cv_tokany) {
            if (in->ch != 'P')
                return 0;
            cv_next(in);
            if (in->ch != ',')
                return 0;
            cv_next(in);
            if (cv_readcard(in, 0, &n, &bad) != 0)
                return -1;
            if (bad || in->ch != ',' || n < 0)
                return 0;
            cv_next(in);
            if (cv_readfloat(in, &d, &bad) != 0)
                return -1;
            if (bad)
                return 0;
            tool = static_cast<int>(-1 - n);
            millflag = true;
        }
        // Sizes are decimal numbers in inches or millimetres, independent of the digit format of
        // the coordinates.
        if (storetool(tool, d * (excunitmode ? 960 : CV_MM)) != 0)
            return -1;
        if (r->tooldefs++ == 0)
            r->toolunit = excunitmode;
        // storetool selects a tool only when it adds one, so a repeated definition has to be
        // looked up.
        curtool = findtool(tool);
        toolundef = false;
        return 0;
    }
    case 'G':
        cv_next(in);
        if (cv_readcard(in, 0, &n, &bad) != 0)
            return -1;
        if (bad)
            return 0;
        r->gnum = static_cast<int>(n);
        if (n == 90)
            excincmode = 0;
        else if (n == 91)
            excincmode = 1;
        else if (n >= 40 && n <= 42 && r->pathtool >= 0) {
            int &comp = dtabl[r->pathtool].pathcomp[r->pathidx];
            // The first G41 or G42 on a path decides; a G40 at its end does not take it back.
            if (comp == 40)
                comp = static_cast<int>(n);
        }
        return 0;
    case 'I': {
        // Noted before reading on, so that a warning names the line of the command itself.
        int line = in->line;
        word(in, w, sizeof w);
        if (strcmp(w, "INCH") == 0) {
            unitcommand(r, true, line);
            unitfields(r);
        }
        return 0;
    }
    case 'L':
        cv_next(in);
        if (in->ch == 'Z') {
            setlz();
            cv_next(in);
        }
        return 0;
    case 'M': {
        int line = in->line;
        cv_next(in);
        if (in->ch == 'E') {
            word(in, w, sizeof w);
            // The M has been read already, so the rest of METRIC is compared.
            if (strcmp(w, "ETRIC") == 0) {
                unitcommand(r, false, line);
                unitfields(r);
            }
            return 0;
        }
        if (cv_readcard(in, 0, &n, &bad) != 0)
            return -1;
        if (bad || !cv_tokany)
            return 0;
        // M47 carries a message for the operator, whose letters must not be taken for commands.
        if (n == 47)
            skipline(in);
        else if (n == 71)
            unitcommand(r, false, line);
        else if (n == 72)
            unitcommand(r, true, line);
        return 0;
    }
    case 'T':
        cv_next(in);
        if (in->ch == 'Z') {
            settz();
            cv_next(in);
            return 0;
        }
        if (cv_readcard(in, 0, &n, &bad) != 0)
            return -1;
        if (bad || !cv_tokany)
            return 0;
        lastt = static_cast<int>(millflag ? -1 - n : n);
        if (findtool(lastt) >= 0) {
            curtool = findtool(lastt);
            toolundef = false;
        } else {
            // Not an error yet: a C code behind it may define the tool, as in "T1C0.8".
            toolundef = true;
        }
        return 0;
    case 'X':
    case 'Y':
        checkformat(r);
        // A second X on the same line starts another point, so the previous one is stored first:
        // "X100Y100X200Y100" drills two holes.
        if (c == 'X' && r->pending) {
            if (toolundef)
                return notool(lastt < 0 ? -1 - lastt : lastt);
            if (storedrill(r) != 0)
                return oomerr();
        }
        return drcoord(r, excpadzeros, excoutconv, c == 'X') < 0 ? -1 : 0;
    default:
        // Bytes that no drill text holds (a binary drill format).
        if ((c < ' ' && c != '\t' && c != '\r' && c != '\f' && c != 0x1a) || c > 126) {
            if (!r->binwarned)
                cv_warn(in->line, "Ungueltige Zeichen in der Eingabedatei uebergangen!");
            r->binwarned = true;
        }
        cv_next(in);
        return 0;
    }
}

} // namespace

int storetool(int n, double d)
{
    int t = findtool(n);
    if (t >= 0) {
        // Several files may define the same tool number, but they share one entry, so the
        // diameters must agree within 0.01 units.
        if (fabs(dtabl[t].diameter - d) > 0.01) {
            setmsg("Werkzeugdefinitionen inkonsistent!");
            return -1;
        }
        return 0;
    }
    if (m_growlist(&dtabl, dtabn, &dtabcap, 2) != 0)
        return oomerr();
    drill_tool &nt = dtabl[dtabn];
    memset(&nt, 0, sizeof nt);
    nt.number = n;
    nt.diameter = d;
    dtabn++;
    // A tool that turns up late gets a start of 0 for the data sets so far, including the one
    // being read. One first met in the third file starts with three zeros, and set k can then be
    // looked up by its index in each tool.
    for (int k = 0; k < drlsetn; k++) {
        if (m_growlist(&nt.hsetb, nt.hsetbn, &nt.hsetbcap, 2) != 0 ||
            m_growlist(&nt.psetb, nt.psetbn, &nt.psetbcap, 2) != 0)
            return oomerr();
        nt.hsetb[nt.hsetbn++] = 0;
        nt.psetb[nt.psetbn++] = 0;
    }
    curtool = dtabn - 1;
    return 0;
}

int readsmtools(const char *path)
{
    // Drops the old tools together with their holes and paths, even if the new file then cannot be
    // opened.
    freetooltab();
    cv_tokin in;
    if (cv_open(&in, path) != 0) {
        setmsg("Eingabedatei nicht gefunden!");
        return -1;
    }
    cv_warnn = 0;
    cv_warnmsg[0] = 0;
    cv_next(&in);
    int rc = 0;
    // The first two lines are a heading and are not searched for tools.
    for (int l = 0; l < 2 && in.ch != EOF; l++) {
        skipline(&in);
        if (in.ch != EOF)
            cv_next(&in);
    }
    for (;;) {
        // One tool per line: the line ends between the tools are blanks here.
        while (in.ch == ' ' || in.ch == '\t' || in.ch == '\n' || in.ch == '\r')
            cv_next(&in);
        if (in.ch == EOF)
            break;
        long n;
        double d;
        int bad, badd;
        if (cv_readcard(&in, 0, &n, &bad) != 0 || cv_readfloat(&in, &d, &badd) != 0) {
            setmsg(in.err);
            rc = -1;
            break;
        }
        if (bad || badd)
            continue;
        // A tool number of zero or below ends the table, whatever follows.
        if (n <= 0)
            break;
        // Such a tool does not enter the table, so a drill file that selects it will later be
        // refused.
        if (d <= 0) {
            cv_warn(in.line, "Bohrer %ld ohne Durchmesser uebergangen!", n);
            continue;
        }
        if (storetool(static_cast<int>(n), d * CV_MM) != 0) {
            rc = -1;
            break;
        }
    }
    curtool = 0;
    // A read error found on closing is reported only if nothing failed before, so the earlier
    // message survives.
    if (cv_close(&in) != 0 && rc == 0) {
        setmsg("Eingabedatei Dateilesefehler!");
        return -1;
    }
    if (rc == 0)
        setmsg(cv_warnn ? cv_warnmsg : "Es wurden keine Fehler festgestellt.");
    return rc;
}

int readdrl(const char *path, int dclass, int format)
{
    if (format != DRF_SIEBMEIER && format != DRF_EXCELLON) {
        setmsg("Ungueltiges Bohrdatenformat!");
        return -1;
    }
    // This format carries no diameters, so its tools must have been loaded by readsmtools.
    if (format == DRF_SIEBMEIER && dtabn == 0) {
        setmsg("Werkzeugtabelle nicht geladen!");
        return -1;
    }
    drreader r{};
    if (cv_open(&r.in, path) != 0) {
        setmsg("Eingabedatei nicht gefunden!");
        return -1;
    }
    cv_warnn = 0;
    cv_warnmsg[0] = 0;
    cv_resetwsifempty();
    int rc = 0;
    for (int t = 0; t < dtabn && rc == 0; t++) {
        drill_tool &d = dtabl[t];
        if (m_growlist(&d.hsetb, d.hsetbn, &d.hsetbcap, 2) != 0 ||
            m_growlist(&d.psetb, d.psetbn, &d.psetbcap, 2) != 0) {
            rc = oomerr();
            break;
        }
        // Everything stored from here on belongs to the new data set; its index in these lists is
        // the present drlsetn.
        d.hsetb[d.hsetbn++] = d.holen;
        d.psetb[d.psetbn++] = d.pathn;
    }
    if (rc == 0 && storedataset(dclass, 0, drlsetn, CV_DRILL, xoffset, yoffset, inpmirrmode,
                                path) != 0)
        rc = oomerr();
    if (rc != 0) {
        cv_close(&r.in);
        return -1;
    }
    // Must be raised before the items are read, because storetool gives a new tool one start per
    // data set and this one has to be counted.
    drlsetn++;
    r.dclass = dclass;
    r.gnum = -1;
    r.pathtool = -1;
    r.fmtint = r.fmtdec = -1;
    // An Excellon file must select or define its own tool; the one left over from the previous
    // file does not count.
    toolundef = true;
    millflag = false;
    // Here the tool of the previous file stays in force, with the first one as a fallback if the
    // index no longer fits the table.
    if (format == DRF_SIEBMEIER && (curtool < 0 || curtool >= dtabn))
        curtool = 0;
    cv_next(&r.in);
    while ((rc = format == DRF_SIEBMEIER ? procsmdrlitem(&r) : procexcdrlitem(&r)) == 0)
        ;
    // A message from the token reader takes precedence; otherwise the one set by the item handler
    // stands.
    if (rc < 0 && r.in.err[0])
        setmsg(r.in.err);
    if (cv_close(&r.in) != 0 && rc > 0) {
        setmsg("Eingabedatei Dateilesefehler!");
        return -1;
    }
    if (rc < 0)
        return -1;
    setmsg(cv_warnn ? cv_warnmsg : "Es wurden keine Fehler festgestellt.");
    return 0;
}

} // namespace camview
