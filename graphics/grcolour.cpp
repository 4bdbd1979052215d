// Colours of the X device layer: the two palettes, the palette file, the
// pixel values of TrueColor masks and of allocated colour planes, and the
// cached colour and raster function of the graphics context.
#include "graphics/mwingraf_int.h"

#include "base/chainli.h"

#include <stdio.h>
#include <string.h>

const unsigned char gr_pseudopal[16][3] = {
    {0, 0, 0},       {0, 0, 176},     {0, 176, 0},     {0, 128, 144},
    {176, 0, 0},     {160, 0, 160},   {160, 112, 0},   {160, 160, 160},
    {80, 80, 80},    {96, 96, 255},   {96, 255, 96},   {96, 255, 255},
    {255, 96, 96},   {255, 96, 255},  {255, 255, 96},  {255, 255, 255},
};

const unsigned char gr_truepal[16][3] = {
    {0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
    {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {128, 128, 128},
    {64, 64, 64},    {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 128}, {255, 255, 255},
};

#define DEFROP2 7      // GXor
#define MAXPALLINE 200 // longer lines are cut (they do not parse then)

// One line "%d,%d,%d" with each component 0..255; 0 when it does not parse.
static int parsergb(const char *line, unsigned char rgb[3])
{
    int r, g, b;
    if (sscanf(line, "%d,%d,%d", &r, &g, &b) != 3)
        return 0;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
        return 0;
    rgb[0] = (unsigned char)r;
    rgb[1] = (unsigned char)g;
    rgb[2] = (unsigned char)b;
    return 1;
}

int gr_parsepal(const char *text, int len, unsigned char pal[16][3])
{
    char line[MAXPALLINE + 1];
    int pos = 0, n = 0, rop = DEFROP2;
    while (pos < len) {
        int l = 0;
        while (pos < len && text[pos] != '\n') {
            if (l < MAXPALLINE)
                line[l++] = text[pos];
            pos++;
        }
        pos++;
        line[l] = 0;
        if (n < 16) {
            unsigned char rgb[3];
            if (!parsergb(line, rgb))
                break;
            memcpy(pal[n++], rgb, 3);
        } else {
            int v;
            // Raster operations are the 16 codes 0..15.
            if (sscanf(line, "%d", &v) == 1 && v >= 0 && v <= 15)
                rop = v;
            break;
        }
    }
    return rop;
}

int gr_readpalfile(const char *path, unsigned char pal[16][3])
{
    FILE *f = fopen(path, "r");
    if (!f)
        return DEFROP2;
    // Sixteen colour lines and a code fit easily; anything past this is not
    // read, as a well-formed file ends well before.
    char buf[18 * (MAXPALLINE + 1)];
    int len = (int)fread(buf, 1, sizeof buf, f);
    fclose(f);
    return gr_parsepal(buf, len, pal);
}

void gr_loadpalette(int truecol, unsigned char pal[16][3])
{
    memcpy(pal, truecol ? gr_truepal : gr_pseudopal, sizeof gr_truepal);
    char path[CH_MAXDIR + 16];
    snprintf(path, sizeof path, "%skvb.col", vs_progdir);
    grs.rop2 = gr_readpalfile(path, pal);
}

// Shift of an 8-bit component into a mask: lowest set bit plus the run of
// set bits from there, minus 8.
static int maskshift(unsigned long mask)
{
    if (!mask)
        return 0;
    int low = 0, run = 0;
    while (!(mask & (1UL << low)))
        low++;
    while (low + run < (int)(8 * sizeof mask) && (mask & (1UL << (low + run))))
        run++;
    return low + run - 8;
}

static unsigned long shifted(unsigned c, int s)
{
    return s < 0 ? (unsigned long)c >> -s : (unsigned long)c << s;
}

unsigned long gr_truepixel(const unsigned char rgb[3], unsigned long rmask,
                           unsigned long gmask, unsigned long bmask)
{
    return (shifted(rgb[0], maskshift(rmask)) & rmask) | (shifted(rgb[1], maskshift(gmask)) & gmask) |
           (shifted(rgb[2], maskshift(bmask)) & bmask);
}

void gr_planepixels(unsigned long base, const unsigned long planes[4])
{
    grs.colbase = base;
    grs.colpmask = 0;
    for (int p = 0; p < 4; p++) {
        grs.colptab[p] = planes[p];
        grs.colpmask |= planes[p];
    }
    for (int i = 0; i < 16; i++) {
        unsigned long px = base;
        for (int p = 0; p < 4; p++)
            if (i & (1 << p))
                px |= planes[p];
        grs.colttab[i] = px;
    }
    grs.ncolours = planes[3] ? 16 : 8;
}

int gr_ropof(int func)
{
    switch (func) {
    case 0: return GXcopy;
    case 1: return GXandInverted;
    case 2: return grs.rop2;
    case 3: return GXxor;
    default: return -1;
    }
}

void gr_setcolfunc(int col, int func)
{
    if (func < 0 || func > 3 || col < 0 || col >= GR_NCOLOURS)
        return;
    if (col == grs.lastdcol && func == grs.lastdfunc)
        return;
    unsigned long px = grs.colttab[col];
    if (func != 0)
        px &= col < 16 ? grs.colpmask : ~0UL;
    gr_dev->setgc(gr_dev->ctx, px, grs.colttab[0], gr_ropof(func), grs.colpmask);
    grs.lastdcol = col;
    grs.lastdfunc = func;
}

void gr_resetcolcache()
{
    grs.lastdcol = -1;
    grs.lastdfunc = -1;
}

void gr_setvpclip()
{
    gr_dev->setclip(gr_dev->ctx, grs.vpxbase, grs.windysize - grs.vpybase - grs.vpysize,
                    grs.vpxsize, grs.vpysize);
}

void gr_clearwindow()
{
    grs.vpxbase = grs.vpybase = 0;
    grs.vpxsize = grs.windxsize;
    grs.vpysize = grs.windysize;
    grs.tbflag = 0;
    gr_setvpclip();
    gr_dev->setgc(gr_dev->ctx, grs.colttab[0], grs.colttab[0], GXcopy, ~0UL);
    gr_dev->fillrect(gr_dev->ctx, gr_devwindow, 0, 0, grs.windxsize, grs.windysize);
    if (grs.bufdcnt > 0 && grs.bufpmid)
        gr_dev->fillrect(gr_dev->ctx, grs.bufpmid, 0, 0, grs.windxsize, grs.windysize);
    gr_resetcolcache();
}
