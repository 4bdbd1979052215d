// Input of the graphics layer: the point, key and text waits, the
// crosshair of point input, cancel requests and the interaction queue.
//
// What it keeps (module-level):
//   - the interaction queue iactl[0..iactn) of owned items, consumed from the
//     front; the array is freed when the last item leaves it;
//   - mcancelreqcnt, the pending cancel count: while above 0 every wait
//     gives its cancel answer at once and counts it down;
//   - the pointer (work-area pixels) and buttons of the last poll, the
//     world position of the last point wait, the key of the last wait;
//   - the crosshair state chflag (0 off, 1 drawn at chlx, chly, 2 on but
//     not drawn) and the kept pointer position of side-menu mode.
//
// Invariants:
//   1. iactn == 0 implies iactl == null and maxiact == 0.
//   2. chflag == 1 exactly when the crosshair lines are on the screen.
//
// Every wait calls the program's idle hook hg_idle between polls. Results of
// hg_wsmouse: bits 1, 2, 4, 8 the pointer entered the left, right, bottom,
// top edge band; 16, 32, 64 first, third, second button newly pressed; 128 a
// key (in hg_msmenuchar); 32 alone also means cancel.
#ifndef GRAPHICS_HGINPUT_H
#define GRAPHICS_HGINPUT_H

#define HG_IACTPOINT 0
#define HG_IACTTEXT 1
#define HG_IACTMENU 2
#define HG_IACTKEY 3
#define HG_CANCELWAITS 6

struct iact_item {
    double x, y;
    char *text;        // owned copy or null
    int selection;
    int key;
    int code;
    int kind;
    int valid;
};

// The program's idle hook: called between polls of every wait.
struct hg_idlehook {
    void *ctx;
    void (*fn)(void *ctx);
};
// Null fn: wait for the next window event (hg_waitevent).
extern hg_idlehook hg_idle;

extern iact_item **iactl;
extern int iactn, maxiact;
extern int mcancelreqcnt;
extern int mswsx, mswsy, mskeys;
extern double hg_mswsx, hg_mswsy;
extern int hg_mswschg, hg_msmenuchar, hg_msmenustat, hg_mspopinp;
extern int chflag, chlx, chly;
extern int seldone, selunmap;

int hg_storeiactitem(int kind, int valid, double x, double y, const char *text, int selection,
                     int key, int code);
int hg_clriactqueue();
int hg_qrytextiact(char *buffer, int maxlen);
int hg_wsmouse();
int hg_waitkey();
// A line of at most maxlen characters typed into the dialog line after the
// prompt; a line too narrow for prompt and answer scrolls left.
void hg_readtext(const char *prompt, char *buffer, int maxlen);
void hg_readedittext(const char *prompt, char *buffer, int maxlen);
void hg_crosshair(int on);
void hg_setwsmouse(double x, double y);

// For the other pieces of the layer.
// The next queued item of a kind (the caller frees it with freeiactitem), or
// null; an item of another kind discards the whole queue.
iact_item *getnextqueue(int kind);
void freeiactitem(iact_item *it);
void setcancelreq();
int mwsmouse();
int mkeymouse();
void initmouse();
void redrawmouse();
void drawcrosshair(int x, int y);
// Calls the idle hook with hg_idleactive set.
void callidle();
// The crosshair is no longer on the screen (the work area was cleared).
void mcrosserased();

#endif
