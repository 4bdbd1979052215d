// Input waits, the crosshair, cancel requests and the interaction queue.
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"

#include "base/memalloc.h"
#include "base/memlist.h"

#include <Xm/Xm.h>
#include <Xm/SelectioB.h>

#include <stdio.h>
#include <string.h>

// Answers the program's questions for a point, a key or a text, either from answers queued
// beforehand or from live input read while callidle lets events run. Point and key waits use up a
// pending cancel first and then look at the queue; text requests look at the queue first. Escape
// goes through setcancelreq, which empties the queue and arms a count that this wait and later
// ones take down one by one. The crosshair shares its state with the pointer poll, which moves it.
// initmouse sets the pointer, button and cancel state that the polls compare against, so it has to
// run before them.
hg_idlehook hg_idle;
// Owns the array and the items in it; iactn entries are in use, the oldest first, and maxiact is
// the room allocated.
iact_item **iactl;
int iactn, maxiact;
int mcancelreqcnt;
int mswsx, mswsy, mskeys;
double hg_mswsx, hg_mswsy;
int hg_mswschg, hg_msmenuchar = -1, hg_msmenustat, hg_mspopinp;
// chflag is 0 for off, 1 for drawn at chlx, chly, 2 for on but wiped from the screen, and 3 while
// hg_crosshair is switching it on.
int chflag, chlx, chly;
// seldone is 0 while the prompt dialog waits, 1 once answered and 2 when cancelled; selunmap
// becomes 1 when the dialog has left the screen.
int seldone, selunmap;

static int keptx, kepty;       // kept pointer position (work-area pixels)
static int edgelatch;          // an edge was reported or the pointer was outside
static Widget promptw;         // prompt dialog of pull-down mode
static char *promptbuf;        // its answer buffer while it is shown
static int promptmax;

void callidle()
{
    hg_idleactive = 1;
    if (hg_idle.fn)
        hg_idle.fn(hg_idle.ctx);
    else
        hg_waitevent();
    hg_idleactive = 0;
}

// ---- Interaction queue ------------------------------------------------------------

void freeiactitem(iact_item *it)
{
    if (!it)
        return;
    m_free(it->text);
    m_free(it);
}

// Appends an answer with its own copy of the text, so the caller keeps the string passed in.
// Returns -1 when memory runs out; nothing has then been added to the queue.
int hg_storeiactitem(int kind, int valid, double x, double y, const char *text, int selection,
                     int key, int code)
{
    iact_item *it = static_cast<iact_item *>(m_malloc(sizeof(iact_item)));
    if (!it)
        return -1;
    *it = {x, y, nullptr, selection, key, code, kind, valid};
    if (text) {
        size_t n = strlen(text);
        it->text = static_cast<char *>(m_malloc(n + 1));
        if (!it->text) {
            m_free(it);
            return -1;
        }
        memcpy(it->text, text, n + 1);
    }
    // Room is made before the item is entered, so on failure the item still belongs to this
    // function and is freed here.
    if (m_growlist(&iactl, iactn, &maxiact, 20) != 0) {
        freeiactitem(it);
        return -1;
    }
    iactl[iactn++] = it;
    return 0;
}

int hg_clriactqueue()
{
    for (int i = 0; i < iactn; i++)
        freeiactitem(iactl[i]);
    m_free(iactl);
    iactl = nullptr;
    iactn = maxiact = 0;
    return 0;
}

// Takes the oldest answer if it is of the wanted kind; the caller then owns it and must free it
// with freeiactitem. Null means that the question has to be put to the user.
iact_item *getnextqueue(int kind)
{
    if (iactn == 0)
        return nullptr;
    if (iactl[0]->kind != kind) {
        // A mispredicted order of questions loses every queued answer.
        hg_clriactqueue();
        return nullptr;
    }
    iact_item *it = iactl[0];
    memmove(iactl, iactl + 1, (size_t)(iactn - 1) * sizeof *iactl);
    if (--iactn == 0) {
        m_free(iactl);
        iactl = nullptr;
        maxiact = 0;
    }
    // An invalid entry is used up without giving an answer: this one question goes to live input,
    // and the answers behind it stay in step.
    if (!it->valid) {
        freeiactitem(it);
        return nullptr;
    }
    return it;
}

// The count includes the wait that noticed the cancel, so a wait calling this takes one off before
// it returns.
void setcancelreq()
{
    mcancelreqcnt = HG_CANCELWAITS;
    hg_clriactqueue();
}

// Copies at most maxlen characters and a terminating zero.
static void copyanswer(char *buffer, int maxlen, const char *text)
{
    // A null text counts as empty. The buffer needs maxlen + 1 bytes: with maxlen 3, "abcde"
    // becomes "abc" and a zero in the fourth byte.
    int n = text ? (int)strlen(text) : 0;
    if (n > maxlen)
        n = maxlen;
    if (n > 0)
        memcpy(buffer, text, (size_t)n);
    buffer[n < 0 ? 0 : n] = 0;
}

// The answer of a cancelled text request: the one-character text of code 3.
static void canceltext(char *buffer, int maxlen)
{
    copyanswer(buffer, maxlen, "\x03");
}

// Returns 1 with the queued answer in the buffer, or 0 with the buffer untouched, so
// hg_readedittext can still offer its old text for editing.
int hg_qrytextiact(char *buffer, int maxlen)
{
    hg_msmenustat = 0;
    iact_item *it = getnextqueue(HG_IACTTEXT);
    if (!it)
        return 0;
    copyanswer(buffer, maxlen, it->text);
    freeiactitem(it);
    hg_clrselitems();
    hg_mspopinp = 0;
    return 1;
}

// ---- Pointer and buttons ----------------------------------------------------------

void drawcrosshair(int x, int y)
{
    mworkviewport();
    mdrawline(0, y, wsxrange - 1, y, 7, 3);
    mdrawline(x, 0, x, wsyrange - 1, 7, 3);
    chlx = x;
    chly = y;
}

// Polls the pointer, clamps it to the work area, moves the crosshair and returns edge bits: 1
// left, 2 right, 4 top, 8 bottom. With wsxrange 640, x = 700 becomes 639 and sets bit 2; the top
// left corner gives 1 + 4 = 5.
int mwsmouse()
{
    int x, y;
    ms_getpos(&x, &y);
    x -= wareax1;
    y -= wareay1;
    int bits = 0, outside = 0;
    if (x <= 9)
        bits |= 1;
    if (x < 0) {
        x = 0;
        outside = 1;
    }
    if (x >= wsxrange - 10)
        bits |= 2;
    if (x >= wsxrange) {
        x = wsxrange - 1;
        outside = 1;
    }
    if (y <= 9)
        bits |= 4;
    if (y < 0) {
        y = 0;
        outside = 1;
    }
    if (y >= wsyrange - 10)
        bits |= 8;
    if (y >= wsyrange) {
        y = wsyrange - 1;
        outside = 1;
    }
    // In state 2 the old lines are already gone, so drawing them again would leave a stray cross;
    // only state 1 removes them first.
    if (chflag == 2 || (chflag == 1 && (x != chlx || y != chly))) {
        if (chflag == 1)
            drawcrosshair(chlx, chly);
        chflag = 1;
        drawcrosshair(x, y);
    }
    hg_mswschg = x != mswsx || y != mswsy;
    mswsx = x;
    mswsy = y;
    // An edge counts once when the pointer enters its band from the inside.
    if (outside)
        edgelatch = 1;
    // Moving x from 50 to 5 returns 1 and sets the latch; staying at 5 returns 0. Back at 50 the
    // latch opens, and the next visit to the edge counts again. A pointer outside also has an edge
    // bit, so it cannot open the latch.
    if (edgelatch) {
        if (!bits)
            edgelatch = 0;
        return 0;
    }
    if (bits)
        edgelatch = 1;
    return bits;
}

// Returns only buttons pressed since the last call: with 1 held before and 3 now, 3 & ~1 gives 2.
// A call whose result is dropped makes buttons already down count as old.
int mkeymouse()
{
    int b = ms_keystat();
    int n = b & ~mskeys;
    mskeys = b;
    return n;
}

// Makes one poll and does not wait for a press. The result holds the edge bits, new buttons
// shifted up by four, and 128 when hg_msmenuchar holds a key; a cancel returns 32 alone.
int hg_wsmouse()
{
    if (mcancelreqcnt > 0) {
        mcancelreqcnt--;
        return 32;
    }
    if (iact_item *it = getnextqueue(HG_IACTPOINT)) {
        int code = it->code;
        // An answer that stands for a selection leaves the last world position as it was.
        if (!it->selection) {
            hg_mswsx = it->x;
            hg_mswsy = it->y;
        }
        if (code & 128)
            hg_msmenuchar = it->key;
        freeiactitem(it);
        return code;
    }
    hg_exteventflag = 0;
    callidle();
    int r = mwsmouse();
    // Pixels become world units: with wxconv 2 and hg_wlx 10, pixel 100 gives 100 / 2 + 10 = 60.
    hg_mswsx = mswsx / wxconv + hg_wlx;
    hg_mswsy = mswsy / wyconv + hg_wly;
    r |= mkeymouse() << 4;
    hg_msmenuchar = -1;
    if (c_kbhit()) {
        hg_msmenuchar = c_getch();
        r |= 128;
        if (hg_msmenuchar == 27) {
            setcancelreq();
            mcancelreqcnt--;
            return 32;
        }
    }
    return r;
}

static void dropkeys()
{
    while (c_kbhit())
        c_getch();
}

// Returns 0 for a cancel. Other keys come back as signed char from both the queue and the
// keyboard, so key 200 gives -56.
int hg_waitkey()
{
    if (mcancelreqcnt > 0) {
        mcancelreqcnt--;
        return 0;
    }
    if (iact_item *it = getnextqueue(HG_IACTKEY)) {
        int k = it->key;
        freeiactitem(it);
        return (signed char)k;
    }
    grw_setcursshp(0);
    // Keys typed before the question are thrown away, so that they cannot answer it.
    dropkeys();
    gr_focus focus = {};
    while (!c_kbhit()) {
        if (gr_dwin)
            gr_takefocus(&focus, XtWindow(gr_dwin));
        callidle();
    }
    gr_givefocus(&focus);
    int k = c_getch();
    grw_setcursshp(1);
    if (k == 27) {
        setcancelreq();
        mcancelreqcnt--;
        return 0;
    }
    return (signed char)k;
}

// ---- Text requests -------------------------------------------------------------------

// A click on a popup choice while a text request waits: its answer, or null.
static const char *popupclick()
{
    // Without choices the buttons are not polled, so a press stays new for the next mkeymouse.
    if (selitn <= 0)
        return nullptr;
    int x, y;
    ms_getpos(&x, &y);
    x -= pareax1;
    y -= pareay1;
    int w = pareax2 - pareax1, h = pareay2 - pareaygap - pareay1;
    // A click outside the popup area counts as one on its nearest border.
    x = x < 0 ? 0 : (x > w ? w : x);
    y = y < 0 ? 0 : (y > h ? h : y);
    int b = mkeymouse();
    if (!b)
        return nullptr;
    const char *a = findselitem(x, y);
    if (a)
        hg_msmenustat = b;
    return a;
}

// The dialog line of a text request: the prompt, the answer typed so far
// and, while it is typed, the cursor "_". A line too narrow for all of it
// scrolls to the left so that the end of the answer stays in sight: a long
// prompt never leaves the answer without room.
static void showanswer(const char *prompt, int n, const char *answer, int len, int cursor)
{
    char line[2 * HG_MAXDIALTEXT + 512];
    snprintf(line, sizeof line, "%.*s%.*s%s", n, prompt ? prompt : "", len, answer,
             cursor ? "_" : "");
    int cols = dcolrange > 1 ? dcolrange : 1;
    // With a prompt of 30, an answer of 60 and 80 columns, the shift is 30 + 60 + 1 - 80 = 11. The
    // one extra column is counted even without the cursor, so the text does not jump when the
    // cursor goes.
    int shift = n + len + 1 - cols;
    int shown = (int)strlen(line);
    if (shift < 0)
        shift = 0;
    // The line buffer may have cut the text, so the shift must not pass its end.
    if (shift > shown)
        shift = shown;
    mdialogviewport();
    gr_fillrect(0, 0, dareax2 - dareax1, dareay2 - dareay1, dialogbcol, 0);
    gr_printtext(0, 0, line + shift, dialogcol, hg_winmenu ? dialogbcol : -1);
}

// Reads an answer of up to maxlen characters into a buffer of at least maxlen + 1 bytes, whose old
// content is dropped. Enter, Escape, a pending cancel or a click on a popup choice ends it.
void hg_readtext(const char *prompt, char *buffer, int maxlen)
{
    hg_prtdialog(prompt);
    if (hg_qrytextiact(buffer, maxlen))
        return;
    int bypopup = 0;
    mkeymouse();
    dropkeys();
    int n = prompt ? (int)strlen(prompt) : 0;
    hg_exteventflag = 0;
    int len = 0;
    buffer[0] = 0;
    showanswer(prompt, n, buffer, len, 1);
    grw_setcursshp(0);
    // The keys are read in the drawing area: it takes the keyboard focus.
    gr_focus focus = {};
    for (;;) {
        while (mcancelreqcnt <= 0 && !c_kbhit()) {
            if (gr_dwin)
                gr_takefocus(&focus, XtWindow(gr_dwin));
            callidle();
            if (const char *a = popupclick()) {
                copyanswer(buffer, maxlen, a);
                bypopup = 1;
                break;
            }
        }
        // The break after a popup click leaves only the inner loop; this one ends the request.
        if (bypopup)
            break;
        // With a cancel pending there may be no key to read, so c_getch is not called.
        int k = mcancelreqcnt > 0 ? 0 : c_getch();
        if (mcancelreqcnt > 0 || k == 27 || k == 13 || k == 10) {
            // A cancel already pending is not armed again, which would put its count back to the
            // full value.
            if (k == 27 && mcancelreqcnt <= 0)
                setcancelreq();
            showanswer(prompt, n, buffer, len, 0);
            break;
        }
        if (k == 8 || k == 127) {
            if (len > 0)
                buffer[--len] = 0;
        } else if (k >= 32 && k < 256 && k != 127 && len < maxlen) {
            // Bytes from 128 to 255 are accepted too; len stays at most maxlen, which leaves room
            // for the zero.
            buffer[len++] = (char)k;
            buffer[len] = 0;
        }
        showanswer(prompt, n, buffer, len, 1);
        // The dialog line as a redraw shows it.
        int pl = n < HG_MAXDIALTEXT ? n : HG_MAXDIALTEXT;
        memcpy(dialtext, prompt, (size_t)pl);
        // The prompt takes its room in dialtext first, and the answer gets what is left, cut at
        // its end.
        int al = len < HG_MAXDIALTEXT - pl ? len : HG_MAXDIALTEXT - pl;
        memcpy(dialtext + pl, buffer, (size_t)al);
        dialtext[pl + al] = 0;
    }
    gr_givefocus(&focus);
    grw_setcursshp(1);
    // A cancel wins over a popup answer already copied: the buffer is overwritten and bypopup
    // cleared.
    if (mcancelreqcnt > 0) {
        mcancelreqcnt--;
        canceltext(buffer, maxlen);
        bypopup = 0;
    }
    hg_clrselitems();
    hg_mspopinp = bypopup;
}

// Prompt dialog callbacks: they only set the answer and the state.
static void selectdone(Widget, XtPointer, XtPointer call)
{
    auto *cb = static_cast<XmSelectionBoxCallbackStruct *>(call);
    char *s = nullptr;
    if (cb && cb->value)
        s = static_cast<char *>(XmStringUnparse(cb->value, nullptr, XmCHARSET_TEXT,
                                                XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    // promptbuf is null outside the wait, so a late callback cannot write into a buffer the caller
    // may have given up.
    if (promptbuf)
        copyanswer(promptbuf, promptmax, s ? s : "");
    XtFree(s);
    seldone = 1;
}

static void selectcancel(Widget, XtPointer, XtPointer)
{
    // An answer already given stays 1, even when the dialog is unmapped after it.
    if (seldone == 0)
        seldone = 2;
}

static void selectunmap(Widget, XtPointer, XtPointer)
{
    selunmap = 1;
    if (seldone == 0)
        seldone = 2;
}

// Uses the prompt dialog in pull-down mode and hg_readtext otherwise. In the dialog the text
// already in the buffer is offered for editing.
void hg_readedittext(const char *prompt, char *buffer, int maxlen)
{
    if (!hg_winmenu || !gr_toplevel) {
        hg_readtext(prompt, buffer, maxlen);
        return;
    }
    if (hg_qrytextiact(buffer, maxlen))
        return;
    int bypopup = 0;
    mkeymouse();
    dropkeys();
    grw_setcursshp(0);
    // The dialog is created once and used again for later requests, so its callbacks are added
    // only here.
    if (!promptw) {
        promptw = XmCreatePromptDialog(gr_toplevel, const_cast<char *>("prompt"), nullptr, 0);
        XtUnmanageChild(XmSelectionBoxGetChild(promptw, XmDIALOG_HELP_BUTTON));
        XtUnmanageChild(XmSelectionBoxGetChild(promptw, XmDIALOG_SELECTION_LABEL));
        XtAddCallback(promptw, XmNokCallback, selectdone, nullptr);
        XtAddCallback(promptw, XmNcancelCallback, selectcancel, nullptr);
        XtAddCallback(promptw, XmNunmapCallback, selectunmap, nullptr);
    }
    XmString v = XmStringCreateLocalized(buffer);
    XmString t = XmStringCreateLocalized(const_cast<char *>(prompt ? prompt : ""));
    XtVaSetValues(promptw, XmNtextString, v, XmNdialogTitle, t, nullptr);
    XmStringFree(v);
    XmStringFree(t);
    grw_setbuffer(1);
    XtManageChild(promptw);
    // Values left from the last request would end the wait at once.
    seldone = selunmap = 0;
    buffer[0] = 0;
    hg_exteventflag = 0;
    promptbuf = buffer;
    promptmax = maxlen;
    // The dialog takes the keyboard focus once it is on the screen.
    gr_focus focus = {};
    while (seldone == 0 && mcancelreqcnt <= 0) {
        gr_takefocus(&focus, XtWindow(XtParent(promptw)));
        callidle();
        if (const char *a = popupclick()) {
            copyanswer(buffer, maxlen, a);
            bypopup = 1;
            break;
        }
    }
    promptbuf = nullptr;
    // This has to be tested before the dialog is taken down: after a popup click seldone is still
    // 0, and the unmapping below turns it into 2, which must not count as a cancel.
    if (seldone == 2)
        setcancelreq();
    grw_setcursshp(1);
    if (mcancelreqcnt > 0) {
        mcancelreqcnt--;
        canceltext(buffer, maxlen);
        bypopup = 0;
    }
    if (!selunmap) {
        XtUnmanageChild(promptw);
        // Events run until selectunmap has been called; if it came later, it could cancel the next
        // request.
        while (!selunmap)
            callidle();
    }
    gr_givefocus(&focus);
    grw_setbuffer(0);
    hg_exteventflag = 0;
    hg_clrselitems();
    hg_mspopinp = bypopup;
}

// ---- Crosshair and start-up -----------------------------------------------------------

void hg_crosshair(int on)
{
    if (!on) {
        if (chflag == 1)
            drawcrosshair(chlx, chly);
        chflag = 0;
    } else if (chflag == 0) {
        // Outside pull-down mode the pointer jumps to the kept position before it is read below.
        if (!hg_winmenu)
            ms_setpos(keptx + wareax1, kepty + wareay1);
        chflag = 3;                  // not drawn by the poll below
        int oldx = mswsx, oldy = mswsy;
        int x, y;
        ms_getpos(&x, &y);
        x -= wareax1;
        y -= wareay1;
        x = x < 0 ? 0 : (x >= wsxrange ? wsxrange - 1 : x);
        y = y < 0 ? 0 : (y >= wsyrange ? wsyrange - 1 : y);
        mswsx = x;
        mswsy = y;
        // The position is worked out here as in a poll, so the crosshair and the world coordinates
        // agree before the next one.
        double wx = x / wxconv + hg_wlx, wy = y / wyconv + hg_wly;
        if (wx != hg_mswsx || wy != hg_mswsy || x != oldx || y != oldy)
            hg_mswschg = 1;
        hg_mswsx = wx;
        hg_mswsy = wy;
        drawcrosshair(x, y);
        chflag = 1;
    }
    grw_setcursshp(chflag ? 0 : 1);
}

// Only notes the position; the pointer moves there when hg_crosshair next switches on. Points
// outside the workspace are ignored.
void hg_setwsmouse(double x, double y)
{
    if (hg_winmenu || !hg_withinws(x, y))
        return;
    keptx = clxftodot(x);
    kepty = clyftodot(y);
}

// To be called when the lines have been wiped from the screen; the next mwsmouse then draws them
// without trying to remove the old ones.
void mcrosserased()
{
    if (chflag == 1)
        chflag = 2;
}

void initmouse()
{
    int x, y;
    ms_getpos(&x, &y);
    mswsx = keptx = x - wareax1;
    mswsy = kepty = y - wareay1;
    // A button held down at start-up counts as a new press in the first mkeymouse.
    mskeys = 0;
    chflag = 0;
    edgelatch = 0;
    hg_msmenuchar = -1;
    hg_msmenustat = 0;
    mcancelreqcnt = 0;
    promptw = nullptr;           // a new window has no prompt dialog yet
}

// Draws the crosshair without removing an old one, so the work area must have been cleared before.
// With the crosshair off, the stored position goes to the middle instead.
void redrawmouse()
{
    if (chflag == 0) {
        mswsx = wsxrange / 2;
        mswsy = wsyrange / 2;
    } else {
        drawcrosshair(mswsx, mswsy);
        chflag = 1;
    }
}
