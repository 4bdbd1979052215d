// Schematic editor: the small dialogs -- text prompts for names, distances,
// angles, sheet sizes and plot values, the choice popups, the net list
// popup, the status line outputs and the one-line error messages. Every
// text is an entry of the message table (xskmsgtab.cpp).
//
// Answers: the single character 3 is the cancel answer of every prompt (-1,
// or -2 for askchar). A name is reduced with vi_formname (first word, lower
// case; '?', '*' or a control character empty it); an empty result shows
// "Ungueltiger Name!" and fails. A number is digits with at most one '.',
// a leading '-' only where allowed; anything else shows the dialog layer's
// bad-value message and fails.
//
// Lengths are database units (1/960 inch, XSK_DSUPERMM per millimetre);
// angles radians. Name buffers hold XSK_MAXNAME characters plus the NUL.
//
// Net list popup state (module-level): the first index of the page shown
// and the first indexes of the pages before it, so that "(Zurueck)" finds
// its page again; reset by xskpromptreset.
#ifndef SCHEMATIC_XSK_XSKPROMPT_H
#define SCHEMATIC_XSK_XSKPROMPT_H

namespace xsk {

#define XSK_DSUPERMM 37.795275590551185
#define XSK_DSUPERINCH 960.0
#define XSK_CANCELCHAR '\003'

// ---- Numbers ---------------------------------------------------------------------

// Distance prompt; format shows the current value in millimetres (a prompt
// without one number conversion is shown as it is). flags 1 allows a
// leading '-', 2 the polar switch "@" (result 1). A trailing '"' means
// inches. 0 with *v set; -1 empty, cancelled or invalid.
int getdist(double *v, const char *format, int flags);
// Angle prompt: degrees, or radians with a trailing 'r'; normalised into
// 0 .. 2 pi. 0 or -1.
int getangle(double *angle, const char *prompt);
// "" 0, one to four digits their value, anything else -1.
int strtocard(const char *text);
// A number within min..max (both included) with the current value shown:
// 0 with *v set, -1 otherwise.
int askscale(double *v, const char *format, double min, double max);

// ---- Names and texts -------------------------------------------------------------

// Part name; an empty answer gives 0 with the empty name.
int askrefname(char *name);
// Net name: "?" shows the net list (next page), "<" its previous page; an
// empty answer takes the last net name when there is one.
int asknetnorest(char *name);
// The same, then the net list popup is taken down again.
int asknetname(char *name);
// Net name with an optional range: name "(" first "-" last ")" suffix,
// first and last one to four digits, first <= last. range 0 without "(".
int asknetrange(char *name, char *suffix, int *range, int *first, int *last);
// Attribute name, returned with a leading "$" (at most 39 characters).
int askattrname(char *name);
// Attribute value: any text, also empty; -1 only on cancel.
int askattrval(char *value);
// Name pattern with the current one shown: empty answer -1, else the
// answer reduced by formnpat (possibly empty).
int asknamepat(char *pattern, const char *current);
// Text with the current one as editable default: empty -1.
int asktextstr(char *text);
// Any name with the current one shown: empty -1, else reduced.
int getanyname(char *name, const char *format);
// Reduces a name pattern: first word, lower case; a control character,
// '*' or '$', no '?' at all, or two runs of '?' empty it.
void formnpat(char *pattern);
// 0 for a usable plot file name, -1 ("Ungueltiger Name!") for a design
// file name (at least four characters ending in ".ddb").
int chkplotfname(const char *name);

// ---- Sheets and plot values ------------------------------------------------------

// Sheet size of a plan, symbol or label from the sheet table, or manual
// ("m": width and height asked). 0 with both set, -1.
int askxsksize(double *width, double *height);
int asksymsize(double *width, double *height);
int asklabsize(double *width, double *height);
// Plotter pen 1..10 (other answers ask again): 0 or -1.
int askpen(int *pen);
// Plotter speed 0..99 cm/s, or "s" for the standard speed (-1.0). 0 or -1.
int askspeed(double *speed);

// ---- Keyboard --------------------------------------------------------------------

// The position of the answer's (lower-case) character in answers; another
// character asks again. -1 empty answer, -2 cancel.
int askchar(const char *prompt, const char *answers);
// 1 to go on (Return), 0 to stop.
int contdisp();
// Waits for the space key (or an input without a key): the key.
int waitkeypress();

// ---- Choice popups ---------------------------------------------------------------

// Element class of a plan-type element (800, 801, 803, 802) or of any
// element kind (800, 850, 801, 803, 802, 200, 900, 502); -1 cancel.
int askpclass();
int askeclass();
// Grid in both directions: 0 with the values, -1 no change or cancel.
int askgridval(double *x, double *y);
// Colour item of the display (0..13): 0 or -1.
int askitdisp(int *item);
// Group element kind (3, 18, 16, 17; -1 all with the all flag): 0, -1.
int askgrpelem(int *kind, int all);
// Group mode: 1 select, 0 deselect: 0, or -1.
int askgrpmode(int *mode);
// Tag pin type 0..3, the current one offered first: 0 or -1.
int asktagpintyp(int *type);
// The attribute names listed for askmenuattr (filled by the attribute
// functions): 0 with the chosen name, -1.
extern char menuattrnames[12][41];
extern int menuattrcnt;
int askmenuattr(char *name);
// Orthogonal angle 0, 90, 180, 270 degrees in radians: 0, or -1.
int getortang(double *angle);

// The net list popup over the lower half of the work area: 0, or -1 after
// a memory error.
int popupnetnl(int firstpage, int back);

// ---- Status lines and messages -----------------------------------------------------

// "Zoom : %4.2f" in status line 0, line 1 empty.
void prtzoom(double zoom);
// Design file and element name in the dialog line (cleared without both).
void prtprojname();
// "Winkel n Grad." for quarter 0..3.
void prtangnum(int quarter);
// The tag of type 1..3 with its name.
void prttagpinname(const char *tag, int type);

void textwrerr();
void badplotdaterr();
void emptypickerr();
void misscharfont();
void incompmacs();
void noliberr();
void nopartfound();
void badbound();
void badpolyerr();
void outbounderr();
void tagasserr();
void illcall();
void chainerr();

void xskpromptreset();

} // namespace xsk

#endif
