// Text terminal of the packager programs: one plain Xlib window (no
// toolkit) with a header line at the top, a work area of printed lines and
// a dialogue line at the bottom. Drawing goes through the graphics layer's
// pixel primitives (gr_viewport, gr_fillrect, gr_printtext, gr_drawpoly),
// whose state (grs) this window layer fills as the toolkit window does.
//
// Geometry in window pixels, y up from the bottom (W, H window size; cw, ch
// character cell):
//   header    x 4..W-5, y H-4-ch..H-5
//   dialogue  x 4..W-5, y 4..ch+3
//   work area x 4..W-5, y ch+5..H-ch-6; rows = height / ch, row r drawn at
//             y = (rows - r - 1) * ch; columns (W-8) / cw
//   frame     rectangle (3,3)-(W-4,H-4), lines at y = ch+4 and H-5-ch,
//             colour 7
// The work area does not scroll: a line printed after the last row clears
// it and goes to the top.
//
// Colours (frmsetup of "kprefs.dat" in the program directory, key 9 with
// id 4 dialogue, 5 work area, 6 header): defaults 2, 12 and 14.
//
// Every work area line is appended to "kvb.log" in the current directory;
// the first failed write ends logging silently.
//
// Keys: the character a key gives; F1..F20 give (128 + n) * 256 for F(n+1);
// other keys 0, which c_kbhit drops.
#ifndef PACKAGER_TERM_HTERM_H
#define PACKAGER_TERM_HTERM_H

#include "base/langload.h"
#include "packager/packdlg.h"

namespace packager {

#define HT_MAXTEXT 80          // remembered header and dialogue texts

extern int grafxrange, grafyrange, charxsize, charysize;
extern int hareax1, hareay1, hareax2, hareay2;
extern int dareax1, dareay1, dareax2, dareay2;
extern int wareax1, wareay1, wareax2, wareay2;
extern int dcolrange, ht_twcols, ht_twrows;
extern int wscrow, wsccol;
extern char headtext[HT_MAXTEXT + 1], dialtext[HT_MAXTEXT + 1];
extern int dialogcol, wstextcol, headercol;

// Colours from "frmsetup"; 0 read, -1 defaults.
int framesetup();
void ht_init();
void ht_term();
void ht_prtheader(const char *text);
void ht_clrheader();
void ht_prtdialog(const char *text);
void ht_clrdialog();
void ht_prtterm(const char *text);
void ht_prtwstext(int row, int col, const char *text);
void ht_clrwstext();
// One line of at most max characters into buf (max + 1 bytes); Escape
// gives PK_ABORT.
void ht_readtext(const char *prompt, char *buf, int max);
int ht_waitkey();
int ht_testresize();
void ht_resize();
int c_kbhit();
int c_getch();
// The terminal as the runs use it.
const pk_term *ht_xterm();

// ---- Window layer (htwin.cpp) -----------------------------------------------

void gr_initgraph();
void gr_termgraph();
// Waits for an event, dropping focus changes.
void gr_waitevent();
// Sets *flag when a rebuild is due.
void gr_testrsize(int *flag);
// Measures the window again (after a resize).
void getwinsizedim(int first);
// Pixel densities for the line drawing.
extern long ht_wxdots, ht_wydots;
// The key code of an X key press.
int getcharcode(void *xkeyevent);

// The start and end of a terminal program: the start arguments (marker,
// program directory, optional project file), the message table tabname
// loaded into tab, the setup, the terminal, run(t), the wait for a key and
// the switch to the main menu. Returns only by ending the process.
[[noreturn]] void pk_progmain(int argc, char **argv, const char *marker, const char *tabname,
                              lang_msg_entry *tab, int (*run)(const pk_term *t));

} // namespace packager

#endif
