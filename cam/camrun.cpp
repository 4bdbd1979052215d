// Gerber plot run (see camrun.h).
#include "cam/camrun.h"

#include <stdio.h>
#include <string.h>

#include "cam/camaper.h"
#include "cam/camdrill.h"
#include "cam/camgbfill.h"
#include "cam/camgerber.h"
#include "cam/camhpgl.h"
#include "cam/camplot.h"
#include "cam/camraster.h"
#include "cam/genpout.h"
#include "cam/camset.h"
#include "layout/laykern.h"

// Carries each output from the request to the closed file or driver: check the request, open,
// write the header, run plotlayer once or once per tool, pen or colour, write the trailer and
// close. A failure returns -1 with its text in cam_errmsg, copied from plt_errmsg or dr_errmsg
// where those hold the cause. The checks come before fopen, since mode "w" empties an existing
// file. Plot settings and counters are module state, so runs must follow one another.
char cam_errmsg[120];
char cam_donemsg[120];

static const char *writefail = "Schreiben der ASCII-Datei fehlgeschlagen!";

static int failmsg(const char *m)
{
    snprintf(cam_errmsg, sizeof cam_errmsg, "%s", m);
    return -1;
}

static int donemsg(const char *m)
{
    snprintf(cam_donemsg, sizeof cam_donemsg, "%s", m);
    return 0;
}

// The checks every output makes first: a loaded element, and optionally a
// sound power-layer selection.
static int chkelement(int withlayers, int code, int plotcode)
{
    // Both texts are cleared here, so this must be the first call of a run; later it would wipe
    // out a message.
    cam_errmsg[0] = cam_donemsg[0] = 0;
    if (planclass < 100 || planclass > 103)
        return failmsg("Befehl fuer dieses Element nicht erlaubt!");
    int idx;
    // Only -1 refuses. A selection without a power layer gives 0 and passes, and idx is not
    // needed, as plotlayer determines it again.
    if (withlayers && plotpowlaychk(code, plotcode, &idx) < 0)
        return failmsg("Die Plot Versorgungslagenauswahl ist fehlerhaft!");
    return 0;
}

// An empty name or a design database file is refused.
static int chkplotfname(const char *path)
{
    size_t n = path ? strlen(path) : 0;
    if (n == 0 || (n >= 4 && strcmp(path + n - 4, ".ddb") == 0))
        return failmsg("Ungueltiger Dateiname!");
    return 0;
}

// A pen plot's file, error marks and overdraw count cleared: the file, or
// null with cam_errmsg.
static FILE *openplot(const char *path)
{
    // A refused name returns before the marks and the count of the previous plot are cleared.
    if (chkplotfname(path) != 0)
        return nullptr;
    clrplterrattr();
    pltfillerrcnt = 0;
    FILE *fp = fopen(path, "w");
    if (!fp)
        failmsg(writefail);
    return fp;
}

// Closes fp; a close failure turns a success into the write message.
static int closeplot(FILE *fp, int r)
{
    // fclose stands first in the condition, so the file is closed after a failure too, and the
    // earlier message is kept.
    if (fclose(fp) != 0 && r == 0)
        r = failmsg(writefail);
    return r;
}

int cam_plotgerber(const char *path, int code, int plotcode, double conv)
{
    if (chkelement(1, code, plotcode) != 0 || chkplotfname(path) != 0)
        return -1;
    // The aperture assignment runs before its codes are tested; a negative fill or line code ends
    // the run before the file is touched.
    if (assgbmasks() != 0)
        return failmsg("Speicher voll!");
    if (gbfilldcode < 0)
        return failmsg("Keine Blende ist zum Fuellen verwendbar!");
    if (gblinedcode < 0)
        return failmsg("Die Standard Linienbreite ist nicht realisierbar!");
    clrplterrattr();
    gbclrcounts();
    FILE *fp = fopen(path, "w");
    if (!fp)
        return failmsg("Schreiben der ASCII-Datei fehlgeschlagen!");
    // A conversion of 0 or less asks for the default of the current unit mode.
    if (conv <= 0)
        conv = gbunitmode == 1 ? GB_CONV24 : GB_CONV23;
    // Each gbinit is followed by exactly one of gbterm and gbabort: gbterm after a complete
    // traversal, gbabort after a failure.
    int r = gbinit(fp, conv);
    if (r == 0) {
        r = plotlayer(PLT_GERBER, fp, code, plotcode, gbfillpenwidth);
        if (r != 0) {
            failmsg(plt_errmsg);
            gbabort();
        } else if (gbterm(fp) != 0) {
            r = failmsg("Schreiben der ASCII-Datei fehlgeschlagen!");
        }
    } else {
        gbabort();
        failmsg("Schreiben der ASCII-Datei fehlgeschlagen!");
    }
    if (fclose(fp) != 0 && r == 0)
        r = failmsg("Schreiben der ASCII-Datei fehlgeschlagen!");
    // Reached by success and failure alike once the file is open, and only after it is closed.
    gbfreeblocks();
    return r;
}

void cam_gbreport(char *buf, int size)
{
    // The counters are those of the last run, so the report has to be fetched before another plot
    // clears them. A text longer than size is cut off.
    snprintf(buf, size,
             "Plot Gerber-Datei Report :\n\n"
             "Anzahl blitzbelichteter Strukturen .....: %ld\n"
             "Anzahl rechteck-gezeichneter Flaechen ..: %ld\n"
             "Anzahl kreis-gezeichneter Flaechen .....: %ld\n"
             "Anzahl Multiblenden Flaechen ...........: %ld\n"
             "Anzahl liniengefuellter Flaechen .......: %ld\n"
             "Anzahl gezeichneter Waermefallen .......: %ld\n"
             "Anzahl Ueberzeichnungs-Fehler ..........: %ld\n",
             gbflashcnt, gbrfillcnt, gbcfillcnt, gbmfillcnt, gbsfillcnt, gbdrwhtcnt,
             pltfillerrcnt);
}

// ---- Drill data, tool table, insertion data ----------------------------------

int cam_plotdrill(const char *path, int format, int dclass)
{
    if (chkelement(0, 0, 0) != 0)
        return -1;
    if (dclass < 0 || dclass > 26)
        return failmsg("Ungueltige Bohrungsklassenbezeichnung!");
    if (!path || !*path)
        return failmsg("Ungueltiger Dateiname!");
    // These are module variables that the drill functions take no parameters for, so they are set
    // before assdrtools and drinit. Any format other than DR_EXCELLON is treated as DR_TAPE, with
    // the matching conversion.
    drillclass = dclass;
    droutformat = format == DR_EXCELLON ? DR_EXCELLON : DR_TAPE;
    droutconv = droutformat == DR_EXCELLON ? DR_CONVEXC : DR_CONVTAPE;
    if (assdrtools() != 0)
        return failmsg(dr_errmsg);
    if (chkplotfname(path) != 0)
        return -1;
    FILE *fp = fopen(path, "w");
    if (!fp)
        return failmsg(writefail);
    int r = drinit(fp) == 0 ? 0 : failmsg(writefail);
    // One full traversal per tool: three tools walk the figure list three times. The current tool
    // must be set before plotlayer, because plotdrill does not pass it on to droutcoord.
    for (int n = 0; n < drtcnt && r == 0; n++) {
        dracttidx = drttab[n].order;
        dracttool = n;
        if (plotlayer(PLT_DRILL, fp, PLT_DRILLONLY, -1, 0) != 0)
            r = failmsg(plt_errmsg);
    }
    if (r == 0 && drterm(fp) != 0)
        r = failmsg(writefail);
    r = closeplot(fp, r);
    // The drill blocks are freed only after the last traversal and the trailer.
    drfreeblocks();
    return r == 0 ? donemsg("Bohrdaten geschrieben.") : -1;
}

int cam_plottools(const char *path)
{
    if (chkelement(0, 0, 0) != 0)
        return -1;
    if (!path || !*path)
        return failmsg("Ungueltiger Dateiname!");
    // Reset so that the tool table does not depend on the class of an earlier drill plot.
    drillclass = 0;
    if (assdrtools() != 0)
        return failmsg(dr_errmsg);
    // Freed before writing, so drwritetools must get by without these blocks.
    drfreeblocks();
    if (chkplotfname(path) != 0)
        return -1;
    FILE *fp = fopen(path, "w");
    if (!fp)
        return failmsg(writefail);
    int r = drwritetools(fp) == 0 ? 0 : failmsg(writefail);
    r = closeplot(fp, r);
    return r == 0 ? donemsg("Bohrdaten geschrieben.") : -1;
}

int cam_plotinsert(const char *path, int code, int plotcode)
{
    if (chkelement(1, code, plotcode) != 0 || chkplotfname(path) != 0)
        return -1;
    FILE *fp = fopen(path, "w");
    if (!fp)
        return failmsg(writefail);
    int r = 0;
    if (fprintf(fp, "/* Name X(mm) Y(mm) Winkel(Grad) */\n\n") < 0)
        r = failmsg(writefail);
    // Only texts produce lines here: plottext writes them through inscommand, while plotplist
    // drops all shapes in this format.
    if (r == 0 && plotlayer(PLT_INSERT, fp, code, plotcode, 0) != 0)
        r = failmsg(plt_errmsg);
    if (r == 0 && fprintf(fp, "\n") < 0)
        r = failmsg(writefail);
    r = closeplot(fp, r);
    return r == 0 ? donemsg("Bestueckungsdaten geschrieben.") : -1;
}

// ---- Pen plots and printers ---------------------------------------------------

int cam_plothpgl(const char *path, int code, int pen)
{
    // With the layer table, plotcode -1 counts power layers across all pens, so two enabled ones
    // refuse the plot even if their pens differ.
    if (chkelement(1, code, -1) != 0)
        return -1;
    // The pen argument matters only for a single layer; a table plot takes its pens from the plot
    // codes.
    if (code != PLT_LAYTAB && (pen < 1 || pen > 10))
        return failmsg("Ungueltiger numerischer Wert!");
    FILE *fp = openplot(path);
    if (!fp)
        return -1;
    // The traversal works in element units: the pen's physical width at
    // the plot's scale.
    double pw = hpcurpenwidth / hpcurscaling;
    int r = hpinit(fp) == 0 && hpspeed(fp, hpcurspeed) == 0 ? 0 : failmsg(writefail);
    if (code == PLT_LAYTAB) {
        // Each used pen gets its own selection and traversal, which keeps its lines together in
        // the file. Codes above 10 are not reached.
        for (int p = 1; p <= 10 && r == 0; p++) {
            if (!testplottabcode(p))
                continue;
            if (hppen(fp, p) != 0)
                r = failmsg(writefail);
            else if (plotlayer(PLT_HPGL, fp, code, p, pw) != 0)
                r = failmsg(plt_errmsg);
        }
    } else if (r == 0) {
        if (hppen(fp, pen) != 0)
            r = failmsg(writefail);
        else if (plotlayer(PLT_HPGL, fp, code, -1, pw) != 0)
            r = failmsg(plt_errmsg);
    }
    // The trailer is written only after a complete plot, whereas closing below happens in either
    // case.
    if (r == 0 && hpterm(fp) != 0)
        r = failmsg(writefail);
    r = closeplot(fp, r);
    if (r != 0)
        return -1;
    char m[120];
    snprintf(m, sizeof m, "HP-GL Plot beendet (%ld Fehler).", pltfillerrcnt);
    return donemsg(m);
}

int cam_plotps(const char *path, int code, int plotcode)
{
    if (chkelement(1, code, plotcode) != 0)
        return -1;
    FILE *fp = openplot(path);
    if (!fp)
        return -1;
    int r = psinit(fp) == 0 ? 0 : failmsg(writefail);
    // The pen width is passed without dividing by hpcurscaling, unlike in cam_plothpgl.
    if (r == 0 && plotlayer(PLT_PS, fp, code, plotcode, hpcurpenwidth) != 0)
        r = failmsg(plt_errmsg);
    if (r == 0 && psterm(fp) != 0)
        r = failmsg(writefail);
    r = closeplot(fp, r);
    return r == 0 ? donemsg("Postscript Ausgabe beendet.") : -1;
}

int cam_plotlaser(const char *path, int code, int plotcode)
{
    if (chkelement(1, code, plotcode) != 0 || chkplotfname(path) != 0)
        return -1;
    clrplterrattr();
    pltfillerrcnt = 0;
    if (bpinit(path) != 0)
        return -1;
    // There is no file handle, as the raster back end draws through its driver. With a pen of
    // 0.01, practically every wider line is drawn as filled polygons by plotwideline.
    if (plotlayer(PLT_LASER, nullptr, code, plotcode, 0.01) != 0) {
        failmsg(plt_errmsg);
        // After a failed traversal the driver is ended by bp_abort instead of bpterm, so the
        // message just set is not replaced.
        bp_abort();
        return -1;
    }
    if (bpterm() != 0)
        return -1;
    return donemsg("HP Laser Ausgabe beendet.");
}

int cam_plotgeneric(int code, int plotcode)
{
    if (chkelement(1, code, plotcode) != 0)
        return -1;
    clrplterrattr();
    pltfillerrcnt = 0;
    if (gpinit() != 0)
        return -1;
    int r = 0;
    if (code == PLT_LAYTAB) {
        // The colour is set before the traversal that uses it. In this branch the plotcode
        // argument has served only for the check above.
        for (int c = 1; c <= 16 && r == 0; c++) {
            if (!testplottabcode(c))
                continue;
            gp_setcolor(c);
            if (plotlayer(PLT_GENERIC, nullptr, code, c, 0.01) != 0)
                r = failmsg(plt_errmsg);
        }
    } else if (plotlayer(PLT_GENERIC, nullptr, code, plotcode, 0.01) != 0) {
        r = failmsg(plt_errmsg);
    }
    // gpterm stands first so that the opened driver is closed even after a failed plot. If closing
    // fails as well, its message replaces the earlier one.
    if (gpterm() != 0 || r != 0)
        return -1;
    // A reduced scale still counts as success; only the text differs.
    return donemsg(genpscaleadj ? "Achtung: Drucker Massstab angepasst."
                                : "Generic Drucker Ausgabe beendet.");
}
