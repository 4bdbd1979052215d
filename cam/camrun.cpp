// Gerber plot run (see camrun.h).
#include "cam/camrun.h"

#include <stdio.h>
#include <string.h>

#include "cam/camaper.h"
#include "cam/camgbfill.h"
#include "cam/camgerber.h"
#include "cam/camplot.h"
#include "cam/camset.h"
#include "layout/laykern.h"

char cam_errmsg[120];

static int failmsg(const char *m)
{
    snprintf(cam_errmsg, sizeof cam_errmsg, "%s", m);
    return -1;
}

int cam_plotgerber(const char *path, int code, int plotcode, double conv)
{
    cam_errmsg[0] = 0;
    if (planclass < 100 || planclass > 103)
        return failmsg("Befehl fuer dieses Element nicht erlaubt!");
    int idx;
    if (plotpowlaychk(code, plotcode, &idx) < 0)
        return failmsg("Die Plot Versorgungslagenauswahl ist fehlerhaft!");
    size_t n = path ? strlen(path) : 0;
    if (n == 0 || (n >= 4 && strcmp(path + n - 4, ".ddb") == 0))
        return failmsg("Ungueltiger Dateiname!");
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
    if (conv <= 0)
        conv = gbunitmode == 1 ? GB_CONV24 : GB_CONV23;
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
    gbfreeblocks();
    return r;
}

void cam_gbreport(char *buf, int size)
{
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
