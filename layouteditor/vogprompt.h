// Prompts of the layout programs: numbers with units, element classes,
// layers of every kind, names of parts, nets and alternative packages,
// texts, grids, group and trace choices, drill classes, mirror visibility,
// and the small keyboard prompts.
//
// Text prompts read the dialog line of the graphics layer (hg_readtext,
// hg_readedittext): a queued text item, a clicked popup choice or the mouse
// text answers them, and the one-character answer 3 is a cancel. Menu
// prompts wait in the popups whose numbers the program gives (vf_prog) with
// stdmenumouse; VF_REPEAT waits again. Unless said otherwise a prompt
// returns 0 when answered and -1 when cancelled or refused, its answer in
// the out argument (left as it was on -1).
//
// Lengths are database units (1/960 inch); a typed length is in millimetres
// unless it ends with an inch mark, and in inches unless it ends with "mm"
// when the setup's unit is inch (defusrunit).
//
// Layer codes: 0..99 signal layers, -1 all layers, -5 the top signal layer,
// -6 the inner layers, 768..779 power layers, 1024 + 16 (n - 1) + side the
// documentary layer n with side 0 (side 1), 1 (side 2) or 2 (both). The
// layer menus start with the setup's layer menu lines (laymlname,
// laymllnum, laymlcnt); the fixed lines behind them are counted from 1.
#ifndef LAYOUTEDITOR_VOGPROMPT_H
#define LAYOUTEDITOR_VOGPROMPT_H

#define VF_MMPERDSU 37.795275590551185   // database units per millimetre
#define VF_INCHDSU 960.0                 // database units per inch
#define VF_CANCELCHAR 3                  // the cancel answer of a text prompt

// Numbers.
// A length: the prompt format filled with *v in millimetres. flags 1 a
// negative value is allowed, 2 the answer "@" is allowed and returns 1.
int getdist(double *v, const char *format, int flags);
// An angle in radians, 0 <= angle < 2 pi; degrees unless the answer ends
// with "r".
int getangle(double *angle, const char *prompt);
// 0 for the empty text, the value of 1 to 4 digits, -1 otherwise.
int strtocard(const char *text);

// Element classes: the class, or -1.
int askpclass(int defline);
int askeclass(int defline);

// Layers (default line of the menu, out code).
int askslayer(int defline, int *code);
int asksigpowlayer(int defline, int *code);
int askpslayer(int defline, int *code);
int asktlayer(int defline, int *code);
int askdslayer(int defline, int *code);
// Documentary layer; the setup's side unless sideflag or it has none.
int askdoclay(int defline, int *code, int sideflag);
// A signal layer typed as its number.
int askcmdllay(int *code);

// Names.
int askrefname(char *name);
int askrefnorest(char *name, int unplaced);
int popupcpartnl(int first, int backwards, int unplaced);
int askpart(char *name);
// Index into the part's list of alternative packages.
int askaltphname(int *index, int part);
// 0 with the net's index, 1 for "-" (no net), -1.
int asktreename(int *net);

// Other values.
int asktextstr(char *text);
int askgridval(int defline, double *x, double *y);
int askgrpelem(int defline, int *kind, int all);
int askgrpmode(int defline, int *mode);
int asktrcitem(int defline, int *item);
int askstdwidth(int defline, int *choice);
int asktrcwidth(double *width);
int askmirrvis(int *mode);
int askdrclass(int *dclass);

// Keyboard: the position of the typed letter in letters (lower case), -1
// for an empty answer, -2 for the cancel answer.
int askchar(const char *prompt, const char *letters);
// 1 to go on (Return), 0 to stop.
int contdisp();
// Waits for the space key (or a zero key) and returns it.
int waitkeypress();

// Back to the start state (tests).
void vf_resetprompts();

#endif
