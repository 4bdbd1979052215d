// Aperture table, its stored form and the lookup table (see camaper.h).
#include "cam/camaper.h"

#include <math.h>
#include <string.h>

#include "base/fileacc.h"
#include "cam/camset.h"

// Rows keep their position: a free row has dcode -1 and stays in place, and lists and messages
// show the index plus 1.
aperture_entry gbmtab[GBM_ROWS];
// The first egbmtabn rows are sorted by gridx, then gridy, then shape, with no two alike in all
// three. gbfindmask() depends on this order, so rows are added through maskdef() only.
aperture_entry egbmtab[GBM_ROWS];
int egbmtabn;
// Insertion position left behind by a gbfindmask() that found nothing; it holds only until the
// next search or insertion.
int gbminsidx;
// The table that gbrowofdcode(), gblinemask() and gbstdfillmask() search: gbmtab after
// initgbmasktab(), egbmtab after gbnumberdyn().
aperture_entry *curgbmtab = gbmtab;
int curgbmtabn = GBM_ROWS;
char gbmasktabname[41], gbreqtabname[41];
int gbfilldcode = -1;
double gbfillpenwidth;
int gblinedcode = -1;
int gbm_errstat;
char gbm_errmsg[120];

static const double minsize = 0.03779527559055119;   // 0.001 mm
static const double maxsize = 1889.7637795275593;    // 50 mm

// Sets status and message together and returns -1, so that callers can write return fail(...). The
// success paths also use it with status 0 to set their message and drop the result.
static int fail(int status, const char *msg)
{
    gbm_errstat = status;
    snprintf(gbm_errmsg, sizeof gbm_errmsg, "%s", msg);
    return -1;
}

// Reads d_errstat, so it is called before the f_end() and f_close() of an error path, which could
// replace the status that caused the failure.
static int filefail()
{
    int st = d_errstat;
    gbm_errstat = 1;
    snprintf(gbm_errmsg, sizeof gbm_errmsg, "Datei-Fehler (Status %d)!", st);
    return -1;
}

static void freerow(aperture_entry *e)
{
    *e = aperture_entry{};
    e->dcode = -1;
}

void initgbmasktab()
{
    for (auto &e : gbmtab)
        freerow(&e);
    gbclearlookup();
    curgbmtab = gbmtab;
    curgbmtabn = GBM_ROWS;
    gbmasktabname[0] = gbreqtabname[0] = 0;
    gbfilldcode = gblinedcode = -1;
    gbfillpenwidth = 0;
    gbm_errstat = 0;
    gbm_errmsg[0] = 0;
}

// Brings a row into the form the rest of the code expects: known shape and mode codes, equal sizes
// unless it is a rectangle, and either a size within the limits or GBM_SPECIAL with size 0.
void gbnormmask(aperture_entry *e)
{
    if (e->shape > GBM_RECT)
        e->shape = GBM_SPECIAL;
    if (e->mode > GBM_LINE)
        e->mode = GBM_ALL;
    // Done before the range check, so a meaningless second size cannot spoil a round or square
    // aperture.
    if (e->shape != GBM_RECT)
        e->sizey = e->sizex;
    bool ok = e->shape != GBM_SPECIAL && e->sizex >= minsize && e->sizex <= maxsize &&
              e->sizey >= minsize && e->sizey <= maxsize;
    // A round aperture of 60 mm, for example, exceeds the 50 mm limit and ends as GBM_SPECIAL with
    // both sizes 0; its D-code and mode are kept.
    if (!ok) {
        e->shape = GBM_SPECIAL;
        e->sizex = e->sizey = 0;
    }
}

// ---- Stored tables ----------------------------------------------------------

int gbloadmasks(const char *path, const char *name)
{
    ddb_handle h = f_open(path, 0);
    if (h < 0)
        return filefail();
    if (f_search(h, GBM_CLASS, name) != 0) {
        filefail();
        f_close(h);
        return -1;
    }
    int count;
    if (f_loadint(h, &count) != 0) {
        filefail();
        f_end(h);
        f_close(h);
        return -1;
    }
    // The count comes from the file and bounds the writes to rows[], so it is checked before the
    // first row is read.
    if (count > GBM_ROWS || count < 0) {
        f_end(h);
        f_close(h);
        return fail(2, "Gerber Blendentabelle Ueberlauf!");
    }
    // The rows are collected here and copied to gbmtab only after everything, the close included,
    // has succeeded; a failed load leaves the previous table as it was.
    aperture_entry rows[GBM_ROWS];
    for (auto &e : rows)
        freerow(&e);
    for (int i = 0; i < count; i++) {
        int dcode, sm;
        double sx, sy;
        if (f_loadint(h, &dcode) != 0 || f_loadint(h, &sm) != 0 || f_loaddbl(h, &sx) != 0) {
            filefail();
            f_end(h);
            f_close(h);
            return -1;
        }
        // Looks at the type of the next item to tell whether the row has a second size. If it is a
        // real, it is read as sizey; otherwise the item is left for the next row.
        int t = f_gettype(h);
        if (t == F_TYPEREAL) {
            if (f_loaddbl(h, &sy) != 0) {
                filefail();
                f_end(h);
                f_close(h);
                return -1;
            }
        } else if (t < 0 && d_errstat != DDB_EOLDFMT && d_errstat != DDB_EEND) {
            filefail();
            f_end(h);
            f_close(h);
            return -1;
        } else {
            // An end or old-format status is expected here and must not linger as an error. The
            // single size then counts for both directions.
            d_errstat = 0;
            sy = sx;
        }
        // A free row is skipped but still uses up its index, so the rows after it keep their
        // positions.
        if (dcode == -1)
            continue;
        char msg[120];
        if (dcode < 10 || dcode > 999) {
            snprintf(msg, sizeof msg, "Gerber Blendentabelle: D-Code %d in Zeile %d ungueltig!",
                     dcode, i + 1);
            f_end(h);
            f_close(h);
            return fail(4, msg);
        }
        // Comparing with earlier rows is enough, as each pair is met once. Free rows hold -1 and
        // cannot match a code from 10 to 999.
        for (int j = 0; j < i; j++)
            if (rows[j].dcode == dcode) {
                snprintf(msg, sizeof msg,
                         "Gerber Blendentabelle: D-Code %d doppelt (Zeilen %d und %d)!", dcode,
                         j + 1, i + 1);
                f_end(h);
                f_close(h);
                return fail(3, msg);
            }
        aperture_entry *e = &rows[i];
        e->dcode = dcode;
        // One integer carries both codes, the shape in the low byte and the mode in the next: 513
        // = 2 * 256 + 1 gives shape 1 and mode 2. gbstoremasks() packs them the same way.
        e->shape = static_cast<unsigned char>(sm & 0xff);
        e->mode = static_cast<unsigned char>((sm >> 8) & 0xff);
        e->sizex = sx;
        e->sizey = sy;
        gbnormmask(e);
    }
    f_end(h);
    if (f_close(h) != 0)
        return filefail();
    // Replaces gbmtab alone. The lookup table still holds its former rows until gbbuildlookup() is
    // run.
    memcpy(gbmtab, rows, sizeof rows);
    snprintf(gbmasktabname, sizeof gbmasktabname, "%s", name);
    snprintf(gbreqtabname, sizeof gbreqtabname, "%s", name);
    gbm_errstat = 0;
    snprintf(gbm_errmsg, sizeof gbm_errmsg, "Gerber Blendentabelle geladen.");
    return 0;
}

int gbstoremasks(const char *path, const char *name)
{
    ddb_handle h = f_open(path, 1);
    if (h < 0)
        return filefail();
    // r turns 0 at the first failed write and stops the loop. All GBM_ROWS rows are stored, free
    // ones too, which keeps the row positions across a save and load.
    int r = f_storestart(h, GBM_CLASS, name, 1) == 0 && f_storeint(h, GBM_ROWS) == 0;
    for (int i = 0; r && i < GBM_ROWS; i++) {
        const aperture_entry &e = gbmtab[i];
        r = f_storeint(h, e.dcode) == 0 && f_storeint(h, e.shape + 256 * e.mode) == 0 &&
            f_storedbl(h, e.sizex) == 0 && f_storedbl(h, e.sizey) == 0;
    }
    // f_end() is reached only if every write succeeded; on any failure the status is taken over
    // before the file is closed.
    if (!r || f_end(h) != 0) {
        filefail();
        f_close(h);
        return -1;
    }
    if (f_close(h) != 0)
        return filefail();
    fail(0, "Gerber Blendentabelle gespeichert.");
    return 0;
}

int gbdelmasks(const char *path, const char *name)
{
    ddb_handle h = f_open(path, 1);
    if (h < 0)
        return filefail();
    if (f_delete(h, GBM_CLASS, name) != 0) {
        filefail();
        f_close(h);
        return -1;
    }
    if (f_close(h) != 0)
        return filefail();
    fail(0, "Gerber Blendentabelle geloescht.");
    return 0;
}

// Indexed by the shape code, as modeletter is by the mode code, so the letters must stay in the
// order of the GBM_ constants. Index 0 also serves codes out of range.
static const char shapeletter[] = "-RQTA";
static const char modeletter[] = "AFL";

int gbwritemasklist(FILE *fp)
{
    if (fprintf(fp, "/* Index D-Code Typ Dimension(en)(mm) Modus */\n\n") < 0)
        return -1;
    for (int i = 0; i < GBM_ROWS; i++) {
        const aperture_entry &e = gbmtab[i];
        int r;
        int sh = e.shape > GBM_RECT ? 0 : e.shape;
        int md = e.mode > GBM_LINE ? 0 : e.mode;
        // Unused rows are printed as dashes, so the index column runs without gaps.
        if (e.dcode < 10 || e.dcode > 999)
            r = fprintf(fp, "%3d -     - -      -\n", i + 1);
        else if (sh == GBM_RECT)
            r = fprintf(fp, "%3d D %3d %c %6.3f %6.3f %c\n", i + 1, e.dcode, shapeletter[sh],
                        e.sizex / CAM_MM, e.sizey / CAM_MM, modeletter[md]);
        else
            r = fprintf(fp, "%3d D %3d %c %6.3f %c\n", i + 1, e.dcode, shapeletter[sh],
                        e.sizex / CAM_MM, modeletter[md]);
        if (r < 0)
            return -1;
    }
    return fprintf(fp, "\n") < 0 ? -1 : 0;
}

int gboutmasks(const char *path)
{
    size_t n = strlen(path);
    // Refuses an empty name and one ending in ".ddb", so the text list cannot overwrite a database
    // file. The test n >= 4 keeps the pointer from going before the start of a short name.
    if (n == 0 || (n >= 4 && strcmp(path + n - 4, ".ddb") == 0))
        return fail(5, "Ungueltiger Dateiname!");
    FILE *fp = fopen(path, "w");
    if (!fp)
        return fail(6, "Schreiben der ASCII-Datei fehlgeschlagen!");
    int r = gbwritemasklist(fp);
    // fclose() stands first so that it runs even when writing has failed. Its result matters too,
    // since buffered output may fail only when it is flushed.
    if (fclose(fp) != 0 || r != 0)
        return fail(6, "Schreiben der ASCII-Datei fehlgeschlagen!");
    fail(0, "Gerber Tabellendatei geschrieben.");
    return 0;
}

// idx counts from 0 and must lie below GBM_ROWS; it is not checked here.
void dispgbmask(int idx, char *buf, int size)
{
    static const char *shapetext[] = {"spez.", "rund ", "quad.", "ther.", "area."};
    static const char *modetext[] = {"all  ", "flash", "line "};
    const aperture_entry &e = gbmtab[idx];
    int n;
    if (e.dcode >= 10 && e.dcode <= 999) {
        int sh = e.shape > GBM_RECT ? 0 : e.shape;
        int md = e.mode > GBM_LINE ? 0 : e.mode;
        double sx = (sh == 0 || e.sizex < 0) ? 0 : e.sizex / CAM_MM;
        double sy = (sh == 0 || e.sizey < 0) ? 0 : e.sizey / CAM_MM;
        if (sh == GBM_RECT)
            n = snprintf(buf, size, " %3d:D%3d %s %6.3fmm %6.3fmm %s", idx + 1, e.dcode,
                         shapetext[sh], sx, sy, modetext[md]);
        else
            n = snprintf(buf, size, " %3d:D%3d %s %6.3fmm          %s", idx + 1, e.dcode,
                         shapetext[sh], sx, modetext[md]);
    } else {
        n = snprintf(buf, size, " %3d:frei", idx + 1);
    }
    // Padded with blanks to 37 characters.
    for (; n >= 0 && n < 37 && n < size - 1; n++)
        buf[n] = ' ';
    // snprintf returns the length it wanted to write. If that is size or more, the text was cut
    // and already terminated; otherwise the padding has overwritten the terminator and it is set
    // again. " 12:frei" with its leading blank has 9 characters and gets 28 blanks.
    if (n >= 0 && n < size)
        buf[n] = 0;
}

// ---- Lookup table -----------------------------------------------------------

static int togrid(double size)
{
    // Rounds to whole steps of 1/10000 inch, with 960 units to the inch. 1 mm is 37.795 units, or
    // 393.7 steps, and gives 394; 1.001 mm gives 394 as well, so the two count as the same size.
    return static_cast<int>(floor(size * 10000.0 / 960.0 + 0.5));
}

void gbclearlookup()
{
    egbmtabn = 0;
    gbminsidx = 0;
}

// Binary search over the sorted rows in the half-open range lo to hi. It returns the index of the
// match, or -1 with gbminsidx set to the place where the row belongs.
int gbfindmask(int shape, int gridx, int gridy)
{
    int lo = 0, hi = egbmtabn;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        const aperture_entry &e = egbmtab[mid];
        int c = e.gridx != gridx ? (e.gridx < gridx ? -1 : 1)
                : e.gridy != gridy ? (e.gridy < gridy ? -1 : 1)
                : e.shape != shape ? (e.shape < shape ? -1 : 1)
                                   : 0;
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    gbminsidx = lo;
    return -1;
}

int gbmaskget(int shape, double sizex, double sizey)
{
    return gbfindmask(shape, togrid(sizex), togrid(sizey));
}

int maskdef(int shape, double sizex, double sizey)
{
    // Keeps the memmove below within the array, which needs one free row at the end.
    if (egbmtabn >= GBM_ROWS)
        return -1;
    int gx = togrid(sizex), gy = togrid(sizey);
    int i = gbfindmask(shape, gx, gy);
    if (i >= 0)
        return i;
    // The rows from here on move up by one, so indices returned by earlier calls may no longer
    // name the same aperture.
    i = gbminsidx;
    memmove(&egbmtab[i + 1], &egbmtab[i], (egbmtabn - i) * sizeof(aperture_entry));
    aperture_entry &e = egbmtab[i];
    e = aperture_entry{};
    // A new row has no D-code yet; gbbuildlookup() or gbnumberdyn() assigns it.
    e.dcode = -1;
    e.shape = static_cast<unsigned char>(shape);
    e.sizex = sizex;
    e.sizey = sizey;
    e.gridx = gx;
    e.gridy = gy;
    egbmtabn++;
    return i;
}

static bool hasdcode(const aperture_entry &e)
{
    return e.dcode >= 10 && e.dcode <= 999;
}

int gbrowofdcode(int dcode)
{
    for (int i = 0; i < curgbmtabn; i++)
        if (curgbmtab[i].dcode == dcode)
            return i;
    return -1;
}

// Picks the widest round aperture, not reserved for flashes, that does not exceed width by more
// than 0.01. With sizes 6, 9 and 12, a width of 10 selects 9. A nonzero check rejects the choice
// if it falls short of width by more than pltaccuracy. outwidth may be null and gets 0 when
// nothing fits.
int gblinemask(double width, double *outwidth, int check)
{
    int best = -1;
    double bestsize = 0;
    for (int i = 0; i < curgbmtabn; i++) {
        const aperture_entry &e = curgbmtab[i];
        if (!hasdcode(e) || e.shape != GBM_ROUND || e.mode == GBM_FLASH)
            continue;
        if (e.sizex <= width + 0.01 && (best < 0 || e.sizex > bestsize)) {
            best = i;
            bestsize = e.sizex;
        }
    }
    if (best >= 0 && check && bestsize < width - pltaccuracy)
        best = -1;
    if (outwidth)
        *outwidth = best >= 0 ? bestsize : 0;
    return best >= 0 ? curgbmtab[best].dcode : -1;
}

// Chooses the narrowest round aperture that may draw lines, the first one among equals, as the
// fill pen. Without one, the code is -1 and the width 0.
void gbstdfillmask()
{
    int best = -1;
    for (int i = 0; i < curgbmtabn; i++) {
        const aperture_entry &e = curgbmtab[i];
        if (!hasdcode(e) || e.shape != GBM_ROUND || e.mode == GBM_FLASH)
            continue;
        if (best < 0 || e.sizex < curgbmtab[best].sizex)
            best = i;
    }
    gbfilldcode = best >= 0 ? curgbmtab[best].dcode : -1;
    gbfillpenwidth = best >= 0 ? curgbmtab[best].sizex : 0;
}

void gbbuildlookup()
{
    gbclearlookup();
    for (int i = 0; i < GBM_ROWS; i++) {
        const aperture_entry &e = gbmtab[i];
        if (e.dcode < 10 || e.dcode > 999)
            continue;
        // maskdef() also returns rows that already exist, so only a grown count shows a new one.
        // When two rows of gbmtab round to the same shape and grid size, the first keeps its
        // D-code.
        int before = egbmtabn;
        int r = maskdef(e.shape, e.sizex, e.sizey);
        if (r >= 0 && egbmtabn > before) {
            egbmtab[r].dcode = e.dcode;
            egbmtab[r].mode = e.mode;
        }
    }
}

// Numbers the lookup rows from 10 in sorted order, three rows becoming D10, D11 and D12, and makes
// them the current table. As curgbmtabn is a copy of the count and insertions shift rows, it has
// to run again after further maskdef() calls.
void gbnumberdyn()
{
    for (int j = 0; j < egbmtabn; j++)
        egbmtab[j].dcode = 10 + j;
    for (int j = egbmtabn; j < GBM_ROWS; j++)
        egbmtab[j].dcode = -1;
    curgbmtab = egbmtab;
    curgbmtabn = egbmtabn;
}

// Tests whether a closed outline of four points can be given as one aperture. Returns 1 with shape
// and sizes set, or 0 with the outputs untouched.
int gbchkshape(const lay_poly_point *p, int n, int *shape, double *x, double *y)
{
    if (n != 4)
        return 0;
    int arcs = 0;
    for (int i = 0; i < 4; i++)
        arcs += p[i].kind != 0;
    // A circle is two arc points of equal kind and position, its centre, alternating with two
    // points on the rim. Centre (5,5) with rim points (8,5) and (2,5) gives radius 3 and size 6.
    // The radii are compared exactly.
    if (arcs == 2) {
        for (int a = 0; a < 2; a++) {
            const lay_poly_point &c1 = p[a], &c2 = p[a + 2];
            if (!c1.kind || !c2.kind || c1.kind != c2.kind || c1.x != c2.x || c1.y != c2.y)
                continue;
            // The modulo wraps to p[0] when the centres are p[1] and p[3].
            const lay_poly_point &k1 = p[a + 1], &k2 = p[(a + 3) % 4];
            double d1 = hypot(k1.x - c1.x, k1.y - c1.y);
            double d2 = hypot(k2.x - c1.x, k2.y - c1.y);
            if (d1 != d2)
                return 0;
            *shape = GBM_ROUND;
            *x = *y = 2 * d1;
            return 1;
        }
        return 0;
    }
    if (arcs)
        return 0;
    // Consecutive corners share x, then y, alternately (either phase).
    for (int ph = 0; ph < 2; ph++) {
        // Phase 0 expects the first side to be vertical, phase 1 horizontal; an outline may start
        // with either.
        bool ok = true;
        for (int i = 0; i < 4 && ok; i++) {
            const lay_poly_point &a = p[i], &b = p[(i + 1) % 4];
            ok = ((i + ph) % 2 == 0) ? a.x == b.x : a.y == b.y;
        }
        if (!ok)
            continue;
        // Of two adjacent sides one adds nothing in x and the other nothing in y, so each sum is
        // one side's length. Corners (0,0), (0,2), (5,2), (5,0) give w = 5 and h = 2, a rectangle.
        double w = fabs(static_cast<double>(p[1].x) - p[2].x) + fabs(static_cast<double>(p[0].x) - p[1].x);
        double h = fabs(static_cast<double>(p[1].y) - p[2].y) + fabs(static_cast<double>(p[0].y) - p[1].y);
        // Opposite sides equal follows from the alternation; the four
        // corners must still span a rectangle (no zero side).
        if (w <= 0 || h <= 0)
            return 0;
        *shape = fabs(w - h) <= 0.01 ? GBM_SQUARE : GBM_RECT;
        *x = w;
        *y = h;
        return 1;
    }
    return 0;
}
