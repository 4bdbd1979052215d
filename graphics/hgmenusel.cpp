// Menu choice: the main menu wait of the programs' loops, sub menu choices,
// rows of the programs' own menus; by a marker over the menu rows in
// side-menu mode, by the menu bar and popup menus in pull-down mode.
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"

#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <stdio.h>
#include <string.h>

// Waits for one menu choice and returns it as a selection code or a row, with mouse and key
// details in hg_msmenustat, hg_msmenuchar and hg_msextevtnum. A queued choice is taken first;
// otherwise intmenumskey moves a marker over the rows, or intmenupopkey and popupchoice wait for
// Motif callbacks. msmarkrow is the row of the resting marker, -1 for none. menucodebuf carries a
// callback's answer, -1 while waiting and -2 when closed without a choice, so it must be -1 before
// a wait starts. lastsflag keeps the next wait from moving the pointer.
int msmarkrow = -1, menucodebuf = -1, lastsflag;

static void flushdisplay()
{
    if (gr_dispid)
        XFlush(gr_dispid);
}

// Drawing function 3 toggles pixels, so the same call made twice leaves the menu as it was. To
// remove a marker, repeat the call with the same row and the same moving value, because moving
// picks the colours.
void mmenumarker(int row, int moving)
{
    if (row < 0)
        return;
    int fill = moving ? emarkfilcol : dmarkfilcol;
    int brd = moving ? emarkbrdcol : dmarkbrdcol;
    int x1 = 0, x2 = mareax2 - mareax1;
    int y1 = menurowy(row), y2 = y1 + hg_charysize - 1;
    mmenuviewport();
    if (fill == brd) {
        gr_fillrect(x1, y1, x2, y2, fill, 3);
        return;
    }
    if (fill)
        gr_fillrect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fill, 3);
    if (brd) {
        // Each border pixel toggled once, so that a second drawing removes it.
        mdrawline(x1, y1, x2, y1, brd, 3);
        mdrawline(x1, y2, x2, y2, brd, 3);
        mdrawline(x1, y1 + 1, x1, y2 - 1, brd, 3);
        mdrawline(x2, y1 + 1, x2, y2 - 1, brd, 3);
    }
}

// msmarkrow must match what is on the screen: the old marker is toggled away first, and a wrong
// row would draw a second marker instead.
static void setrestingmarker(int row)
{
    if (msmarkrow >= 0)
        mmenumarker(msmarkrow, 0);
    msmarkrow = row;
    mmenumarker(row, 0);
}

void activatefunc(Widget w, XtPointer, XtPointer)
{
    XtPointer ud = nullptr;
    XtVaGetValues(w, XmNuserData, &ud, nullptr);
    menucodebuf = (int)(intptr_t)ud;
}

// The -2 is set only while no choice has come, and activatefunc overwrites it, so a choice wins in
// whichever order the two callbacks run.
void cancelfunc(Widget, XtPointer, XtPointer)
{
    if (menucodebuf == -1)
        menucodebuf = -2;
}

// Row of the item with a selection code in a menu (rows from base), or -1.
static int rowofsel(menu_descriptor *m, int base, int sel)
{
    for (int i = 0; m && i < m->count; i++)
        if (m->items[i].selection == sel)
            return base + m->items[i].line;
    return -1;
}

// A queued menu choice; 1 with *result set, 0 when none is queued.
static int iactmenumschk(int first, int last, int def, int flags, int lookup,
                         menu_descriptor *m, int base, menu_descriptor *m2, int base2,
                         int *result)
{
    iact_item *it = getnextqueue(HG_IACTMENU);
    if (!it)
        return 0;
    // The button bits are bits 4 to 6 of the item's code, so 32 gives 2. An item without them
    // counts as button 1 unless flags bit 0 accepts keys; then the status is 0 and the item's key
    // is reported.
    int b = (it->code / 16) % 8;
    hg_msmenustat = (flags & 1) || b ? b : 1;
    hg_msmenuchar = hg_msmenustat == 0 ? it->key : -1;
    hg_msextevtnum = -1;
    int dflt = def >= 0 ? def : first;
    int row;
    if (lookup) {
        row = rowofsel(m, base, it->selection);
        if (row < 0)
            row = rowofsel(m2, base2, it->selection);
        // A code found in neither menu is still the answer; the default row only gives the marker
        // a place.
        if (row < 0)
            row = dflt;
    } else {
        row = it->selection;
        if (row < first || row > last)
            row = dflt;
    }
    // The programs' own rows get the row itself.
    *result = lookup ? it->selection : row;
    if (!hg_winmenu) {
        setrestingmarker(row < first || row > last ? dflt : row);
        flushdisplay();
    }
    freeiactitem(it);
    return 1;
}

// A first-button click inside the toolbar: its choice queued as a text item.
static int toolbarchoice(int x, int y)
{
    // The result is -1 for a click outside the toolbar, 0 if it hit no choice or the answer could
    // not be queued, and 1 if it was queued.
    if (tselitn <= 0 || x <= tareax1 || x >= tareax2 || y <= tareay1 || y >= tareay2)
        return -1;
    const char *a = findtselitem(x - tareax1, y - tareay1);
    if (!a || hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, a, 0, 0, 0) != 0)
        return 0;
    hg_msmenuchar = HG_TOOLBARKEY;
    return 1;
}

// Keys and external events during a menu wait: 1 when they end it. With
// flags bit 0 a waiting key ends it (left to be read); without, keys are
// dropped and Escape cancels. With bit 1 an external event ends it.
static int keysend(int flags, int *keyend, int *esc)
{
    if ((flags & 1) && c_kbhit()) {
        *keyend = 1;
        return 1;
    }
    if ((flags & 2) && hg_exteventflag)
        return 1;
    if (!(flags & 1)) {
        while (c_kbhit())
            if (c_getch() == 27)
                *esc = 1;
    }
    return *esc;
}

// Row choice of side-menu mode.
static int intmenumskey(int first, int last, int def, int flags)
{
    int cy = hg_charysize;
    for (;;) {
        grw_setcursshp(0);
        int row;
        if (msmarkrow >= 0) {
            mmenumarker(msmarkrow, 0);
        }
        // The marker starts on the default row, else where it last rested if that is in range,
        // else on the first row.
        if (def >= 0)
            row = def;
        else if (msmarkrow >= first && msmarkrow <= last)
            row = msmarkrow;
        else
            row = first;
        msmarkrow = -1;
        mmenumarker(row, 1);
        if (!lastsflag)
            ms_setpos((mareax1 + mareax2) / 2, mareay1 + (mrowrange - row - 1) * cy + cy / 2);
        hg_exteventflag = 0;
        hg_msmenustat = 0;
        int keyend = 0, esc = 0, buttons = 0, px = 0, py = 0;
        for (;;) {
            buttons = mkeymouse();
            if (buttons)
                break;
            if (keysend(flags, &keyend, &esc))
                break;
            ms_getpos(&px, &py);
            py = py < 0 ? 0 : (py >= grafyrange ? grafyrange - 1 : py);
            int h = py - mareay1;
            // The pointer height is held within the pixel rows of first..last, so the marker
            // cannot leave them. With mrowrange 30, cy 16 and rows 2 to 10, lo is 304 and hi 447;
            // height 350 gives 350 / 16 = 21 and row 30 - 21 - 1 = 8, while height 470 is cut to
            // 447 and gives row 2.
            int lo = (mrowrange - last - 1) * cy, hi = (mrowrange - first - 1) * cy + cy - 1;
            h = h < lo ? lo : (h > hi ? hi : h);
            int r = mrowrange - h / cy - 1;
            if (r != row) {
                mmenumarker(row, 1);
                row = r;
                mmenumarker(row, 1);
            }
            callidle();
        }
        if (buttons)
            hg_msmenustat = buttons;
        mmenumarker(row, 1);
        setrestingmarker(row);
        flushdisplay();
        if (keyend) {
            hg_msmenuchar = c_getch();
            hg_msmenustat = 0;
            lastsflag = 1;
        } else if (buttons) {
            ms_getpos(&px, &py);
            int tb = (buttons & 1) ? toolbarchoice(px, py) : -1;
            if (tb == 0)
                continue;          // a click on no toolbar choice: wait again
            if (tb == 1) {
                lastsflag = 1;
            } else {
                hg_msmenuchar = -1;
                lastsflag = 0;
            }
        }
        if (!hg_exteventflag)
            hg_msextevtnum = -1;
        grw_setcursshp(1);
        // Escape comes in through esc when keysend drops the keys, and through the key read above
        // when a key ends the wait.
        if (esc || (keyend && hg_msmenuchar == 27)) {
            hg_msmenuchar = -1;
            return -1;
        }
        return row;
    }
}

// Menu bar wait of pull-down mode.
static int intmenupopkey(int flags)
{
    grw_setcursshp(0);
    hg_exteventflag = 0;
    menucodebuf = -1;
    int keyend = 0, esc = 0, buttons = 0, px = 0, py = 0;
    // The result of this first poll is dropped, so a press it reports does not end the wait.
    mkeymouse();
    hg_msmenustat = 0;
    for (;;) {
        if (menucodebuf != -1)
            break;
        int b = mkeymouse();
        ms_getpos(&px, &py);
        if (b && px >= wareax1 && px <= wareax2 && py >= wareay1 && py <= wareay2) {
            buttons = b;
            break;
        }
        if (keysend(flags, &keyend, &esc))
            break;
        callidle();
    }
    grw_setcursshp(1);
    int code = menucodebuf;
    menucodebuf = -1;
    hg_msmenustat = buttons;
    hg_msmenuchar = -1;
    // Code 0 stands for a wait that ended without a menu choice but with something to report. A
    // code left at -1 makes hg_getmainmenusel wait again.
    if (code < 0 && (buttons & 6))
        code = 0;
    if (keyend) {
        hg_msmenuchar = c_getch();
        if (code < 0)
            code = 0;
        if (hg_msmenuchar == 27)
            esc = 1;
    } else if (buttons & 1) {
        if (toolbarchoice(px, py) == 1 && code < 0)
            code = 0;
    }
    if (!hg_exteventflag)
        hg_msextevtnum = -1;
    else if (code < 0)
        code = 0;
    if (esc) {
        hg_msmenuchar = -1;
        return -1;
    }
    return code;
}

int hg_getmainmenusel(int flags)
{
    reminfowin();
    infoclosed = 0;
    // Cancel requests still pending end here; otherwise the next hg_getsubmenusel would return at
    // once without showing its menu.
    mcancelreqcnt = 0;
    showlastcmd(1);
    menu_descriptor *main = findmenu(menumainmcode);
    if (!main)
        return -1;
    int statl = menustatlines, mainl = menumainlines;
    int defline = -1;
    for (int i = 0; i < main->count; i++)
        if (main->items[i].selection == main->defsel) {
            defline = main->items[i].line;
            break;
        }
    menu_descriptor *pd = findmenu(menulastselmcode);
    int first = statl, last = statl + mainl - 1, defrow;
    if (!pd) {
        defrow = (defline < 0 ? 0 : defline) + statl;
    } else {
        last += pd->lastline + 1;
        if (defline < 0) {
            int r = rowofsel(pd, mainl, main->defsel);
            defline = r < 0 ? 0 : r;
        }
        defrow = defline + statl;
        if (menusubmcode != pd->code && !hg_winmenu) {
            menusubmcode = pd->code;
            drawmenu(pd, 0);
        }
    }
    int code;
    if (iactmenumschk(first, last, defrow, flags, 1, main, statl, pd, statl + mainl, &code)) {
        main->defsel = code;
        // Chosen without button bits: a command the right button repeats.
        if (code >= 0 && hg_msmenustat == 0)
            mmlastselcode = code;
        return code;
    }
    if (hg_winmenu) {
        setmainmenustate(1);
        // Escape gives -1 and only restarts the wait, so the main menu cannot be cancelled.
        do
            code = intmenupopkey(flags);
        while (code < 0);
        setmainmenustate(0);
        if (hg_msmenustat & 2)
            code = mmlastselcode;
    } else {
        int row;
        do
            row = intmenumskey(first, last, defrow, flags);
        while (row < 0);
        int line = row - statl;
        menu_item *it = line < mainl ? finditem(main, line) : finditem(pd, line - mainl);
        code = it ? it->selection : -1;
    }
    if (code >= 0)
        main->defsel = code;
    if (code >= 0 && hg_msmenustat == 0)
        mmlastselcode = code;
    showlastcmd(0);
    return code;
}

// Each call uses up one pending request, so a count of 2 answers two sub menu calls.
static int cancelanswer()
{
    if (mcancelreqcnt > 0)
        mcancelreqcnt--;
    hg_msmenustat = 1;
    hg_msmenuchar = -1;
    hg_msextevtnum = -1;
    return HG_CANCELSEL;
}

// The popup menu of a sub menu at the pointer: the chosen code, or -2 when
// it was closed without a choice.
static int popupchoice(menu_descriptor *m)
{
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(gr_dispid, XtWindow(gr_toplevel), &root, &child, &rx, &ry, &wx, &wy, &mask);
    Widget pop = XmCreatePopupMenu(gr_toplevel, const_cast<char *>("popup"), nullptr, 0);
    // Closing the popup without a choice runs this callback; without it the loop below would go on
    // waiting.
    XtAddCallback(pop, XmNunmapCallback, cancelfunc, nullptr);
    int n = 0;
    for (int i = 0; i < m->count && n < HG_NPULLDOWN; i++) {
        menu_item *it = &m->items[i];
        if (it->line >= menusublines)
            break;
        Widget b = menubutton(pop, it);
        if (it->selection == m->defsel) {
            Pixel shadow = 0;
            XtVaGetValues(pop, XmNbottomShadowColor, &shadow, nullptr);
            XtVaSetValues(pop, XmNmenuHistory, b, nullptr);
            XtVaSetValues(b, XmNbackground, shadow, nullptr);
        }
        n++;
    }
    // Placed 10 pixels left of and above the pointer, as a press there would.
    XButtonPressedEvent at = {};
    at.type = ButtonPress;
    at.display = gr_dispid;
    at.window = XtWindow(gr_toplevel);
    at.root = root;
    at.x_root = rx - 10;
    at.y_root = ry - 10;
    at.button = Button3;
    at.time = CurrentTime;
    XmMenuPosition(pop, &at);
    menucodebuf = -1;
    XtManageChild(pop);
    grw_setcursshp(0);
    while (menucodebuf == -1)
        callidle();
    if (XtIsManaged(pop))
        XtUnmanageChild(pop);
    XtDestroyWidget(pop);
    // Events still waiting are handled before the code is read, so a choice reported only now
    // still replaces the -2.
    callidle();
    grw_setcursshp(1);
    hg_msmenuchar = -1;
    int code = menucodebuf;
    menucodebuf = -1;
    return code;
}

int hg_getsubmenusel(int code, int flags)
{
    reminfowin();
    if (mcancelreqcnt > 0)
        return cancelanswer();
    menu_descriptor *m = findmenu(code);
    if (!m || (m->area != 2 && m->area != 3))
        return -1;
    int defline = -1;
    for (int i = 0; i < m->count; i++)
        if (m->items[i].selection == m->defsel) {
            defline = m->items[i].line;
            break;
        }
    if (menusubmcode != code || m->changed)
        drawmenu(m, 1);
    menusubmcode = code;
    int base = msectab[2].first;
    int first = base, last = base + m->lastline;
    int defrow = base + (defline < 0 ? 0 : defline);
    int sel;
    if (iactmenumschk(first, last, defrow, flags, 1, m, base, nullptr, 0, &sel))
        return sel;
    int cancel = 0;
    if (hg_winmenu && gr_toplevel) {
        sel = popupchoice(m);
        cancel = sel == -2;
    } else {
        int row = intmenumskey(first, last, defrow, flags);
        if (row < 0) {
            cancel = 1;
        } else {
            menu_item *it = finditem(m, row - base);
            sel = it ? it->selection : -1;
        }
    }
    // The request is raised and one count of it used up here; any count left cancels the sub menu
    // calls that follow.
    if (cancel) {
        setcancelreq();
        return cancelanswer();
    }
    return sel;
}

// Rows, not selection codes, go in and come out. Escape only restarts the wait, so callers never
// get it as -1.
int hg_menumskey(int first, int last, int def, int flags)
{
    int r;
    if (iactmenumschk(first, last, def, flags, 0, nullptr, 0, nullptr, 0, &r))
        return r;
    do
        r = intmenumskey(first, last, def, flags);
    while (r < 0);
    return r;
}

// With flags 0, keys are read and dropped and external events do not end the wait; a click or a
// queued choice does.
int hg_menumouse(int first, int last, int def)
{
    return hg_menumskey(first, last, def, 0);
}
