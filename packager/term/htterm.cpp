// The text terminal on the window layer: colours, areas, frame, the three
// kinds of text, reading a line, waiting for a key, the rebuild after an
// exposure and the log file; see hterm.h.
#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "graphics/mwingraf_int.h"
#include "packager/term/hterm.h"

namespace packager {

// Prints into three strips of one window by switching the viewport before each draw, and runs the
// loops that wait for keys. ht_init must come first, because it fills the geometry the printing
// depends on; ht_term closes the log and the window. While no key is there, reading and waiting
// block in the window layer and rebuild the window when an exposure asks for it. Header and
// dialogue texts are remembered for that rebuild, work area lines are not.
int grafxrange, grafyrange, charxsize, charysize;
int hareax1, hareay1, hareax2, hareay2;
int dareax1, dareay1, dareax2, dareay2;
int wareax1, wareay1, wareax2, wareay2;
int dcolrange, ht_twcols, ht_twrows;
int wscrow, wsccol;
char headtext[HT_MAXTEXT + 1], dialtext[HT_MAXTEXT + 1];
int dialogcol = 2, wstextcol = 12, headercol = 14;

namespace {

int curview = -1;              // 0 work, 1 header, 2 dialogue, -1 window
FILE *logfile;
int logopflag;

void defaultcolours()
{
    dialogcol = 2;
    wstextcol = 12;
    headercol = 14;
}

// Reads key and value records until key 0. Each case must take exactly the values of its record,
// because the next integer is read as a key; an unknown key therefore fails, as its length is not
// known.
int readframe(ddb_handle h)
{
    if (f_search(h, 401, "frmsetup") != 0)
        return -1;
    for (;;) {
        int key, a, b;
        char s[CH_MAXDIR + 1];
        if (f_loadint(h, &key) != 0)
            return -1;
        switch (key) {
        case 0:
            return f_end(h);
        case 9:
            if (f_loadint(h, &a) != 0 || f_loadint(h, &b) != 0)
                return -1;
            if (a == 4)
                dialogcol = b;
            else if (a == 5)
                wstextcol = b;
            else if (a == 6)
                headercol = b;
            break;
        case 10:
        case 12:
            if (f_loadint(h, &a) != 0 || f_loadint(h, &b) != 0)
                return -1;
            break;
        // The project root and the menu mode, as the setup compiler writes
        // them for every program; the terminal has no use for them.
        case 14:
            if (f_loadstr(h, s, CH_MAXDIR) != 0)
                return -1;
            break;
        case 16:
            if (f_loadint(h, &a) != 0)
                return -1;
            break;
        default:
            return -1;
        }
    }
}

void logopen()
{
    logfile = fopen("kvb.log", "w");
    logopflag = logfile != nullptr;
}

void logprint(const char *text)
{
    if (!logopflag)
        return;
    if (fprintf(logfile, "%s\n", text) < 0 || fflush(logfile) != 0)
        logopflag = 0;
}

void logclose()
{
    if (logfile)
        fclose(logfile);
    logfile = nullptr;
    logopflag = 0;
}

void setview(int v)
{
    if (v == curview)
        return;
    curview = v;
    switch (v) {
    case 0: gr_viewport(wareax1, wareay1, wareax2, wareay2); break;
    case 1: gr_viewport(hareax1, hareay1, hareax2, hareay2); break;
    case 2: gr_viewport(dareax1, dareay1, dareax2, dareay2); break;
    default: gr_viewport(0, 0, grafxrange - 1, grafyrange - 1); break;
    }
}

void clrarea(int v, int x1, int y1, int x2, int y2)
{
    setview(v);
    gr_fillrect(0, 0, x2 - x1, y2 - y1, 0, 0);
}

void line(int x1, int y1, int x2, int y2)
{
    gr_polypt p[2] = {{x1, y1, GR_CORNER}, {x2, y2, GR_CORNER}};
    gr_drawpoly(p, 2, 2, ht_wxdots, ht_wydots, 7, 0);
}

// Example for a window of 808 by 600 with cells of 8 by 16: dialogue y 4..19, work area 21..578,
// header 580..595, 800 / 8 = 100 columns, 558 / 16 = 34 rows. Pixel rows 20 and 579 stay free for
// the dividing lines, so clearing an area leaves the frame intact.
void initwindim()
{
    int w = grafxrange, h = grafyrange, cw = charxsize, ch = charysize;
    hareax1 = dareax1 = wareax1 = 4;
    hareax2 = dareax2 = wareax2 = w - 5;
    hareay1 = h - 4 - ch;
    hareay2 = h - 5;
    dareay1 = 4;
    dareay2 = ch + 3;
    wareay1 = ch + 5;
    wareay2 = h - ch - 6;
    dcolrange = ht_twcols = cw > 0 ? (w - 8) / cw : 0;
    ht_twrows = ch > 0 ? (wareay2 - wareay1 + 1) / ch : 0;
    if (ht_twrows < 0)
        ht_twrows = 0;
    // Squared dots per unit, scaled to a whole number: 4 dots per unit give 16 * 100000 = 1600000.
    // An unknown physical size gives 0 instead of a division by zero.
    double xd = grs.winxdim > 0 ? w / (PK_MMPERUNIT * grs.winxdim) : 0;
    double yd = grs.winydim > 0 ? h / (PK_MMPERUNIT * grs.winydim) : 0;
    ht_wxdots = static_cast<long>(xd * xd * 100000);
    ht_wydots = static_cast<long>(yd * yd * 100000);
    // Matches no view, so the next setview sets the viewport even when it asks for the same area,
    // whose corners may have moved.
    curview = -2;
}

void mprepscreen()
{
    int w = grafxrange, h = grafyrange, ch = charysize;
    setview(-1);
    line(3, 3, w - 4, 3);
    line(w - 4, 3, w - 4, h - 4);
    line(w - 4, h - 4, 3, h - 4);
    line(3, h - 4, 3, 3);
    line(3, ch + 4, w - 4, ch + 4);
    line(3, h - 5 - ch, w - 4, h - 5 - ch);
}

void settext(char *dst, const char *src)
{
    snprintf(dst, HT_MAXTEXT + 1, "%s", src ? src : "");
}

// Waits for the next event and rebuilds the window when that is due.
void idle()
{
    gr_waitevent();
    if (ht_testresize())
        ht_resize();
}

void discardkeys()
{
    while (c_kbhit())
        c_getch();
}

// ---- The terminal as the runs see it ----------------------------------------

void xheader(void *, const char *t) { ht_prtheader(t); }
void xdialog(void *, const char *t) { ht_prtdialog(t); }
void xterm(void *, const char *t) { ht_prtterm(t); }
void xread(void *, const char *p, char *b, int m) { ht_readtext(p, b, m); }
int xwait(void *) { return ht_waitkey(); }
const pk_term xtermtab = {nullptr, xheader, xdialog, xterm, xread, xwait};

void termline(void *, const char *line)
{
    ht_prtterm(line);
}

} // namespace

int framesetup()
{
    defaultcolours();
    char path[CH_MAXDIR + 16];
    snprintf(path, sizeof path, "%skprefs.dat", vs_progdir);
    ddb_handle h = f_open(path, 0);
    int r = h < 0 ? -1 : readframe(h);
    if (h >= 0)
        f_close(h);
    // A failed read may already have replaced some of the colours, so a partly read setup counts
    // for nothing.
    if (r != 0)
        defaultcolours();
    return r;
}

void ht_init()
{
    framesetup();
    gr_initgraph();
    grafxrange = grs.windxsize;
    grafyrange = grs.windysize;
    charxsize = grs.charxsize;
    charysize = grs.charysize;
    initwindim();
    mprepscreen();
    headtext[0] = dialtext[0] = '\0';
    wscrow = wsccol = 0;
    logopen();
}

void ht_term()
{
    logclose();
    gr_termgraph();
}

void ht_prtheader(const char *text)
{
    settext(headtext, text);
    clrarea(1, hareax1, hareay1, hareax2, hareay2);
    gr_printtext(0, 0, headtext, headercol, 0);
}

void ht_clrheader()
{
    headtext[0] = '\0';
    clrarea(1, hareax1, hareay1, hareax2, hareay2);
}

void ht_prtdialog(const char *text)
{
    settext(dialtext, text);
    clrarea(2, dareax1, dareay1, dareax2, dareay2);
    gr_printtext(0, 0, dialtext, dialogcol, 0);
}

void ht_clrdialog()
{
    dialtext[0] = '\0';
    clrarea(2, dareax1, dareay1, dareax2, dareay2);
}

void ht_prtwstext(int row, int col, const char *text)
{
    setview(0);
    gr_printtext(col * charxsize, (ht_twrows - row - 1) * charysize, text, wstextcol, 0);
}

void ht_clrwstext()
{
    clrarea(0, wareax1, wareay1, wareax2, wareay2);
    wscrow = wsccol = 0;
}

void ht_prtterm(const char *text)
{
    // Tested before printing, not after, so a full page stays on the screen until the next line
    // needs room.
    if (wscrow >= ht_twrows)
        ht_clrwstext();
    ht_prtwstext(wscrow, wsccol, text);
    wsccol = 0;
    wscrow++;
    logprint(text);
}

// Collects characters in buf, with n as the length so far, and echoes each with the cursor mark
// behind it. buf must also have room for PK_ABORT, which replaces the typed text on Escape.
void ht_readtext(const char *prompt, char *buf, int max)
{
    discardkeys();
    ht_prtdialog(prompt);
    int plen = static_cast<int>(strlen(prompt));
    // One column is kept for the cursor: 100 columns and a prompt of 20 leave 79 characters. If
    // the prompt fills the line, the limit is zero or less and just Return and Escape still have
    // an effect.
    int room = dcolrange - plen - 1;
    int usable = max < room ? max : room;
    int n = 0;
    auto show = [plen](int at, const char *s) {
        setview(2);
        gr_printtext((plen + at) * charxsize, 0, s, dialogcol, 0);
    };
    show(0, "_");
    for (;;) {
        while (!c_kbhit())
            idle();
        int c = c_getch();
        if (c == 27) {
            show(n, " ");
            strcpy(buf, PK_ABORT);
            return;
        }
        if (c == 13 || c == 10) {
            show(n, " ");
            break;
        }
        if (c == 8 || c == 127) {
            if (n > 0) {
                n--;
                // The mark overwrites the erased character and the blank wipes the old mark.
                show(n, "_ ");
            }
            continue;
        }
        // Drops control codes in both ranges and function keys, whose codes start at 128 * 256 =
        // 32768.
        if (c < 32 || c > 255 || (c >= 128 && c < 160) || n >= usable)
            continue;
        buf[n] = static_cast<char>(c);
        char s[3] = {static_cast<char>(c), '_', '\0'};
        show(n, s);
        n++;
    }
    buf[n] = '\0';
}

int ht_waitkey()
{
    discardkeys();
    while (!c_kbhit())
        idle();
    return c_getch();
}

int ht_testresize()
{
    int flag = 0;
    gr_testrsize(&flag);
    return flag;
}

// The new size must be in grafxrange and grafyrange before the view is set, since the viewport for
// clearing the whole window is made from them.
void ht_resize()
{
    getwinsizedim(0);
    grafxrange = grs.windxsize;
    grafyrange = grs.windysize;
    curview = -2;
    setview(-1);
    gr_clearwindow();
    initwindim();
    mprepscreen();
    char h[HT_MAXTEXT + 1], d[HT_MAXTEXT + 1];
    // ht_prtheader and ht_prtdialog write into headtext and dialtext; passing those arrays
    // themselves would make snprintf copy a buffer onto itself, which is undefined.
    strcpy(h, headtext);
    strcpy(d, dialtext);
    if (h[0])
        ht_prtheader(h);
    if (d[0])
        ht_prtdialog(d);
    wscrow = wsccol = 0;
}

const pk_term *ht_xterm()
{
    return &xtermtab;
}

// The result of run is not looked at: the key wait and the switch to the menu follow in either
// case. A wrong call or a message table that does not load ends the process before a window
// exists.
void pk_progmain(int argc, char **argv, const char *marker, const char *tabname,
                 lang_msg_entry *tab, int (*run)(const pk_term *t))
{
    pk_usemsgtab(tab);
    if (argc < 3 || argc > 4 || strcmp(argv[1], marker) != 0) {
        fputs(la_findmsg(tab, "MSGINVCALL"), stdout);
        fflush(stdout);
        ch_exit(-1);
    }
    ch_startargs(argc, argv, marker, "");
    snprintf(projfname, sizeof projfname, "%s", argc > 3 ? argv[3] : "");
    if (la_loadlexttab(tabname, tab) != 0)
        ch_exit(-1);
    packsetup(vs_progdir);
    ht_init();
    pk_setoutput(termline, nullptr);
    run(ht_xterm());
    ht_prtdialog(pk_msg("MSGWAITKEY"));
    ht_waitkey();
    ch_setprojfn(projfname);
    if (ch_prepshell() == 0) {
        ht_term();
        ch_dochain();
    }
    // Reached when the switch cannot be prepared or when ch_dochain comes back; in the latter case
    // this second ht_term finds log and display already closed and does nothing.
    ht_term();
    fputs(pk_msg("MSGCHAINERR"), stdout);
    fflush(stdout);
    ch_exit(-1);
}

} // namespace packager
