// Gerber header, spooling and the writing of the spool (see camgerber.h).
#include "cam/camgerber.h"

#include <math.h>

#include "base/fileacc.h"
#include "cam/camaper.h"
#include "cam/camset.h"
#include "cam/camspool.h"

// Produces a Gerber plot in two passes. gbinit writes the header and opens a spool, the spool
// writers append records under the selected aperture, and gbterm reads the spool back and prints
// coordinates and D-codes. Points stay untransformed doubles in the spool; mirroring, rotation and
// rounding happen in the second pass. The gblast variables, gbpendown and gbareaout follow what
// has been written to the output, while gbbuflmask follows the spooling side, so both passes keep
// their own idea of the current aperture.
double gboutconv = GB_CONV23;
int gblastmask = -1, gblastdcmd = -1, gbpendown, gbareaout, gbbuflmask = -1;
long gblastx, gblasty;
int gblastxval, gblastyval;
long gbflashcnt, gbrfillcnt, gbcfillcnt, gbmfillcnt, gbsfillcnt, gbdrwhtcnt;
long pltfillerrcnt;

// Owned temporary file name, set by gbinit and released by closespool; not null means there may
// still be a file to remove.
static char *gbbuffname;
static int spoolopen;

void gbclrcounts()
{
    gbflashcnt = gbrfillcnt = gbcfillcnt = gbmfillcnt = gbsfillcnt = gbdrwhtcnt = 0;
    pltfillerrcnt = 0;
}

long gbxconv(double v)
{
    return static_cast<long>(floor(v * gboutconv + 0.5));
}

long gbyconv(double v)
{
    return gbxconv(v);
}

// ---- Header -----------------------------------------------------------------

static int wrheader(FILE *fp, double conv)
{
    if (gbextmode != 0) {
        if (fprintf(fp, "G04 KVB OUTPUT*\n") < 0)
            return -1;
        // Stays null when conv matches neither known format; then the format and the unit
        // statement are both left out.
        const char *fs = nullptr;
        if (fabs(conv - GB_CONV23) <= 0.01)
            fs = "%FSLAX23Y23*%\n";
        else if (fabs(conv - GB_CONV24) <= 0.01)
            fs = "%FSLAX24Y24*%\n";
        if (fs && (fputs(fs, fp) < 0 || fputs("%MOIN*%\n", fp) < 0))
            return -1;
        // The macro has to be defined before the ADD lines below refer to it by its name T.
        if (fputs("%AMT*7,0,0,$1,$2,$3,0*%\n", fp) < 0)
            return -1;
        int n = curgbmtab == gbmtab ? GBM_ROWS : curgbmtabn;
        for (int i = 0; i < n; i++) {
            const aperture_entry &e = curgbmtab[i];
            // D-codes below 10 are operations or reserved in Gerber, so such rows define no
            // aperture.
            if (e.dcode < 10 || e.dcode > 999)
                continue;
            int r = 0;
            switch (e.shape) {
            case GBM_ROUND:
                r = fprintf(fp, "%%ADD%dC,%.5f*%%\n", e.dcode, e.sizex / 960);
                break;
            case GBM_SQUARE:
            case GBM_RECT:
                r = fprintf(fp, "%%ADD%dR,%.5fX%.5f*%%\n", e.dcode, e.sizex / 960, e.sizey / 960);
                break;
            case GBM_THERMAL:
                // Outer diameter, inner diameter and gap. With sizex 96 and pltpowplanewd 12 this
                // writes 0.11250, 0.08750 and 0.03333 inch.
                r = fprintf(fp, "%%ADD%dT,%.5fX%.5fX%.5f*%%\n", e.dcode,
                            (e.sizex + pltpowplanewd) / 960, (e.sizex - pltpowplanewd) / 960,
                            e.sizex / 2880);
                break;
            default:
                break;
            }
            if (r < 0)
                return -1;
        }
    }
    if (fputs("G01*\nX0Y0D02*\n", fp) < 0)
        return -1;
    if (gbarcmode == 1 && fputs("G90*\nG75*\n", fp) < 0)
        return -1;
    return 0;
}

// Can be called in any state: the flag and the name are cleared as they are dealt with, so a
// second call does nothing.
static void closespool()
{
    if (spoolopen)
        sr_term();
    spoolopen = 0;
    if (gbbuffname) {
        f_unlink(gbbuffname);    // gone already when the spool closed cleanly
        f_freefname(gbbuffname);
        gbbuffname = nullptr;
    }
}

int gbinit(FILE *fp, double conv)
{
    gboutconv = conv;
    if (wrheader(fp, conv) != 0)
        return -1;
    // Ends a spool left by an earlier plot before its file name is overwritten; otherwise that
    // file could no longer be removed.
    closespool();
    if (f_tempfname(&gbbuffname) != 0)
        return -1;
    if (sr_init(gbbuffname) != 0) {
        closespool();
        return -1;
    }
    spoolopen = 1;
    gblastmask = gblastdcmd = -1;
    gblastxval = gblastyval = 0;
    gbpendown = gbareaout = 0;
    gbbuflmask = -1;
    return 0;
}

void gbabort()
{
    closespool();
}

// ---- Spooling ---------------------------------------------------------------

int gbselmask(int aperture)
{
    if (aperture == gbbuflmask)
        return 0;
    // The select record goes under the new key ahead of its points, so reading by key meets the
    // aperture before anything drawn with it.
    if (sr_storestart(aperture) != 0 || sr_storeint(0) != 0 || sr_storeint(aperture) != 0)
        return -1;
    // Noted only after all three stores succeeded, so a failed selection is not taken as done by
    // the next call.
    gbbuflmask = aperture;
    return 0;
}

static int storept(int code, double x, double y)
{
    if (gbbuflmask < 0)
        return -1;          // no aperture selected: a broken back end
    return sr_storeint(code) == 0 && sr_storedbl(x) == 0 && sr_storedbl(y) == 0 ? 0 : -1;
}

int gbflash(double x, double y) { return storept(1, x, y); }
int gbfpoint(double x, double y) { return storept(2, x, y); }
int gbnpoint(double x, double y) { return storept(3, x, y); }

int gbarc(double sx, double sy, double ex, double ey, double cx, double cy, int clockwise)
{
    if (gbbuflmask < 0)
        return -1;
    // The order of fields is a contract with case 4 of wrbufgbdata, which reads the flag and then
    // six doubles into v[0] to v[5].
    return sr_storeint(4) == 0 && sr_storeint(clockwise != 0) == 0 && sr_storedbl(sx) == 0 &&
                   sr_storedbl(sy) == 0 && sr_storedbl(ex) == 0 && sr_storedbl(ey) == 0 &&
                   sr_storedbl(cx) == 0 && sr_storedbl(cy) == 0
               ? 0
               : -1;
}

// ---- Writing the spool ------------------------------------------------------

static int wrgbxcoord(FILE *fp, long v)
{
    // Compares rounded values, so points that differ by less than a unit count as equal. With
    // gboptmode 1, going from 100,200 to 100,300 writes only Y300.
    if (!(gboptmode == 1 && gblastxval && gblastx == v) && fprintf(fp, "X%ld", v) < 0)
        return -1;
    gblastx = v;
    gblastxval = 1;
    return 0;
}

static int wrgbycoord(FILE *fp, long v)
{
    if (!(gboptmode == 1 && gblastyval && gblasty == v) && fprintf(fp, "Y%ld", v) < 0)
        return -1;
    gblasty = v;
    gblastyval = 1;
    return 0;
}

// Only a D01 that follows a D01 may be dropped; D02 and D03 are written each time. d must be a
// single digit.
static int wrgbdcmd(FILE *fp, int d)
{
    if (!(gboptmode == 1 && d == 1 && gblastdcmd == 1) && fprintf(fp, "D0%d", d) < 0)
        return -1;
    if (fputs("*\n", fp) < 0)
        return -1;
    gblastdcmd = d;
    return 0;
}

static int wrcoords(FILE *fp, double x, double y, int d)
{
    // The transform needs both coordinates together, so it comes before either is rounded or
    // compared.
    trpltcoord(&x, &y);
    if (wrgbxcoord(fp, gbxconv(x)) != 0 || wrgbycoord(fp, gbyconv(y)) != 0)
        return -1;
    return wrgbdcmd(fp, d);
}

static int lightoff(FILE *fp)
{
    if (!gbpendown)
        return 0;
    gblastdcmd = -1;
    if (wrgbdcmd(fp, 2) != 0)
        return -1;
    gbpendown = 0;
    return 0;
}

static int endarea(FILE *fp)
{
    if (!gbareaout)
        return 0;
    gbareaout = 0;
    return fputs("G37*\n", fp) < 0 ? -1 : 0;
}

static int wrgbmask(FILE *fp, int aperture)
{
    if (aperture == gblastmask)
        return 0;
    // The light goes off while the old aperture is still selected, so no draw is carried over into
    // the new one.
    if (lightoff(fp) != 0)
        return -1;
    if (aperture != GB_AREAMASK && fprintf(fp, "G54D%d*\n", aperture) < 0)
        return -1;
    gblastmask = aperture;
    gbpendown = 0;
    return 0;
}

static int wrgbarc(FILE *fp, int cw, double sx, double sy, double ex, double ey, double cx,
                   double cy)
{
    // All three points are transformed first, so that the centre offsets and the direction flag
    // below belong to the mirrored and rotated picture.
    trpltcoord(&sx, &sy);
    trpltcoord(&ex, &ey);
    trpltcoord(&cx, &cy);
    cw = trpltcwflag(cw);
    long lsx = gbxconv(sx), lsy = gbyconv(sy);
    int moved = 0;
    // An arc that continues from the last written point needs no move. The comparison is made in
    // output units, the same precision the file holds.
    if (!gbpendown || !gblastxval || !gblastyval || lsx != gblastx || lsy != gblasty) {
        if (fprintf(fp, "X%ldY%ldD02*\n", lsx, lsy) < 0)
            return -1;
        moved = 1;
    }
    long lex = gbxconv(ex), ley = gbyconv(ey);
    if (fprintf(fp, "%sX%ldY%ldI%ldJ%ld", cw ? "G02" : "G03", lex, ley, gbxconv(cx - sx),
                gbyconv(cy - sy)) < 0)
        return -1;
    if (!(gboptmode == 1 && gbpendown && !moved) && fputs("D01", fp) < 0)
        return -1;
    // Back to linear mode at once, because wrcoords writes no G code and relies on G01 being in
    // force.
    if (fputs("*\nG01*\n", fp) < 0)
        return -1;
    gblastx = lex;
    gblasty = ley;
    gblastxval = gblastyval = 1;
    gblastdcmd = 1;
    gbpendown = 1;
    return 0;
}

static int wrbufgbdata(FILE *fp)
{
    // The end record's key lies above the highest D-code the header accepts, 999, so it is read
    // after the data of those apertures.
    if (sr_storestart(GB_ENDKEY) != 0 || sr_storeint(-1) != 0 || sr_readstart() != 0)
        return -1;
    for (;;) {
        int code;
        double v[6];
        if (sr_readint(&code) != 0)
            return -1;
        switch (code) {
        case 0: {
            int ap;
            if (endarea(fp) != 0 || sr_readint(&ap) != 0 || wrgbmask(fp, ap) != 0)
                return -1;
            gblastxval = gblastyval = 0;
            gblastdcmd = -1;
            break;
        }
        case 1:
            if (endarea(fp) != 0 || sr_readdbl(&v[0]) != 0 || sr_readdbl(&v[1]) != 0 ||
                lightoff(fp) != 0 || wrcoords(fp, v[0], v[1], 3) != 0)
                return -1;
            break;
        case 2:
            if (endarea(fp) != 0)
                return -1;
            // In an area each move closes the previous G36 and opens another. A triangle becomes
            // G36, a D02 move, its D01 draws, and a G37 when the next select, move, flash or end
            // arrives.
            if (gblastmask == GB_AREAMASK) {
                if (fputs("G36*\n", fp) < 0)
                    return -1;
                gbareaout = 1;
            }
            gblastxval = gblastyval = 0;
            if (sr_readdbl(&v[0]) != 0 || sr_readdbl(&v[1]) != 0 ||
                wrcoords(fp, v[0], v[1], 2) != 0)
                return -1;
            gbpendown = 0;
            break;
        case 3:
            if (sr_readdbl(&v[0]) != 0 || sr_readdbl(&v[1]) != 0 ||
                wrcoords(fp, v[0], v[1], 1) != 0)
                return -1;
            gbpendown = 1;
            break;
        case 4: {
            int cw;
            if (sr_readint(&cw) != 0)
                return -1;
            for (double &d : v)
                if (sr_readdbl(&d) != 0)
                    return -1;
            if (wrgbarc(fp, cw, v[0], v[1], v[2], v[3], v[4], v[5]) != 0)
                return -1;
            break;
        }
        case -1: {
            if (endarea(fp) != 0)
                return -1;
            int extra;
            // One more read must fail with SR_EEND; further data or a different error makes the
            // plot fail.
            if (sr_readint(&extra) == 0 || sr_errstat != SR_EEND)
                return -1;
            return 0;
        }
        // Records differ in length, so an unknown code cannot be skipped.
        default:
            return -1;
        }
    }
}

int gbterm(FILE *fp)
{
    if (!spoolopen)
        return -1;
    // The spool is closed even when writing failed, and both results are kept. With spoolopen
    // cleared, closespool only removes the file and does not terminate the spool twice.
    int r = wrbufgbdata(fp);
    int s = sr_term();
    spoolopen = 0;
    closespool();
    if (r != 0 || s != 0)
        return -1;
    // Flushing here brings buffered write errors to light while they can still be returned; the
    // stream itself stays open for the caller.
    if (fputs("X0Y0D02*\nM02*\n*\n", fp) < 0 || fflush(fp) != 0 || ferror(fp))
        return -1;
    return 0;
}
