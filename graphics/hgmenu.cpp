// Menus: the menu model and its definition blocks, the menu column of
// side-menu mode, the menu bar and info window of pull-down mode, and the
// window title that names the command the right button repeats.
#include "graphics/hgmenu.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"

#include "base/memalloc.h"
#include "base/memlist.h"

#include <Xm/BulletinB.h>
#include <Xm/CascadeB.h>
#include <Xm/Label.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <stdio.h>
#include <string.h>

// Kept in ascending order of code for the halving search. It holds pointers, so a descriptor stays
// at its address when the list grows or shifts; the item array inside a descriptor does not.
menu_descriptor **menul;
int menun, maxmenu;
// Codes of the status, main and sub menu now shown, -1 for none. drawmenu compares against them to
// choose between a full drawing and single lines.
int menustatmcode = -1, menumainmcode = -1, menusubmcode = -1;
// menusublines is the height of the sub menu drawn last; menumaxsublines is the tallest one found
// by hg_enddef and sets the size of section 2.
int menustatlines, menumainlines, menusublines, menumaxsublines;
// menulastselmcode remembers the last drawn menu of area 100 or above, to fall back on when a sub
// menu goes away.
int menulastselmcode = -1, mmlastselcode = HG_NOLASTCMD;
// An item is enabled when its classbits share at least one bit with this mask.
uint32_t curclassena = HG_ALLCLASSES;

// mgenerrflag stays set after a failed allocation: later definition calls return null, and
// hg_enddef then drops the menus.
static int mgendefflag, mgenredefmode, mgenerrflag;
static menu_descriptor *menudefptr;
// The position in this list is the class bit: entry i stands for 1u << i.
static int regclassl[31], regclassn;
// menughostreq asks setmainmenustate to set the sensitivity of the pull-down buttons again;
// menureqredraw makes drawmenu draw menus in full even when they are already shown.
static int menughostreq, menureqredraw;
static int maxsectdef;                 // highest menu section ever defined
static const char *titleprefix = "KVB";
static char titlebuf[200];

// Pull-down mode widgets.
static Widget cascl[HG_NPULLDOWN], pulldl[HG_NPULLDOWN];
static Widget infowin, infolabl[HG_NPULLDOWN];
// Mirrors what each info label displays, so that openinfowin sets a label only when its text
// differs.
static char infotext[HG_NPULLDOWN][HG_MENUTEXTMAX + 1];
// While set, openinfowin leaves the info window closed.
int infoclosed;

// ---- Texts --------------------------------------------------------------------------------

void extractmnemonic(const char *text, char *out, char *mnem)
{
    // Copies the text without its marks and reports the first marked character. "&Open && Close"
    // gives "Open & Close" with mnemonic O. Null text gives an empty string and mnemonic 0, and
    // output stops after HG_MENUTEXTMAX characters plus the end byte.
    int n = 0;
    char m = 0;
    int marked = 0;
    for (const char *p = text ? text : ""; *p && n < HG_MENUTEXTMAX; p++) {
        if (*p == '&') {
            if (p[1] == '&') {
                out[n++] = '&';
                p++;
                continue;
            }
            // Later single marks are dropped without effect, and so is a mark at the very end of
            // the text, which has no character to name.
            if (!marked && p[1]) {
                marked = 1;
                m = p[1];
            }
            continue;
        }
        out[n++] = *p;
    }
    out[n] = 0;
    if (mnem)
        *mnem = m;
}

// Short texts live inside the item itself, longer ones in an owned heap copy. The old text is
// freed before the new one is read, so the argument must not be the item's own text. Null clears
// the text, and a failed allocation also leaves it null.
static void settext(menu_item *it, const char *text)
{
    if (it->owned)
        m_free(it->text);
    it->text = nullptr;
    it->owned = 0;
    if (!text)
        return;
    size_t n = strlen(text);
    if (n <= HG_MENUINLINE) {
        memcpy(it->inltext, text, n + 1);
        it->text = it->inltext;
        return;
    }
    char *c = static_cast<char *>(m_malloc(n + 1));
    if (!c)
        return;
    memcpy(c, text, n + 1);
    it->text = c;
    it->owned = 1;
}

// Tells a failed copy from a deliberately null text: only a given text that could not be stored
// yields -1.
static int copytext(menu_item *it, const char *text)
{
    settext(it, text);
    return text && !it->text ? -1 : 0;
}

// ---- Finding ----------------------------------------------------------------------------

// Halving search: the index of code, or -(insertion position) - 1.
static int menuindex(int code)
{
    int lo = 0, hi = menun - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (menul[mid]->code == code)
            return mid;
        if (menul[mid]->code < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // The extra -1 keeps a miss at position 0 apart from a hit at index 0. With codes 10, 20, 30 a
    // search for 25 ends with lo = 2 and returns -3; the caller gets the position back as -(-3) -
    // 1 = 2.
    return -lo - 1;
}

// Same search and same result form as menuindex, over the line numbers of one menu. Lines may have
// gaps, so an index is not a line number.
static int itemindex(menu_descriptor *m, int line)
{
    int lo = 0, hi = m->count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (m->items[mid].line == line)
            return mid;
        if (m->items[mid].line < line)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -lo - 1;
}

menu_descriptor *findmenu(int code)
{
    int i = menuindex(code);
    return i >= 0 ? menul[i] : nullptr;
}

// Takes a null menu so that it can be fed straight from findmenu. The pointer leads into the item
// array and goes stale once a line is inserted or the menu is emptied.
menu_item *finditem(menu_descriptor *m, int line)
{
    if (!m)
        return nullptr;
    int i = itemindex(m, line);
    return i >= 0 ? &m->items[i] : nullptr;
}

// An inline text pointer aims into its own item, so it is wrong as soon as the array is
// reallocated or shifted. Owned texts lie outside the array and keep their address.
static void relink(menu_descriptor *m)
{
    for (int i = 0; i < m->count; i++)
        if (m->items[i].text && !m->items[i].owned)
            m->items[i].text = m->items[i].inltext;
}

// Empties the menu but keeps its descriptor in the list. Count and capacity are zeroed together
// with the array, so a following definition grows it from nothing.
static void freeitems(menu_descriptor *m)
{
    for (int i = 0; i < m->count; i++) {
        if (m->items[i].owned)
            m_free(m->items[i].text);
        if (m->items[i].widget)
            XtDestroyWidget(m->items[i].widget);
    }
    m_free(m->items);
    m->items = nullptr;
    m->count = m->capacity = 0;
}

// The codes of the shown menus are left alone; callers must reset them, as they would name menus
// that are gone.
static void freemenus()
{
    for (int i = 0; i < menun; i++) {
        freeitems(menul[i]);
        m_free(menul[i]);
    }
    m_free(menul);
    menul = nullptr;
    menun = maxmenu = 0;
}

// ---- Definition ----------------------------------------------------------------------------

int hg_startdef(int redefine)
{
    // Clearing the error flag here lets a new block begin after one that failed. No menu is open
    // until hg_defmenu or hg_defselmenu succeeds.
    mgendefflag = 1;
    mgenredefmode = redefine != 0;
    mgenerrflag = 0;
    menudefptr = nullptr;
    return mgenredefmode;
}

// Opens the menu of a code (new, kept in redefine mode, or emptied).
static menu_descriptor *gcmenudes(int code, int area, int slot)
{
    if (!mgendefflag || mgenerrflag || code < 0)
        return nullptr;
    int i = menuindex(code);
    menu_descriptor *m;
    if (i < 0) {
        // A negative area means "keep the area and slot of the existing menu", which needs an
        // existing menu.
        if (area < 0)
            return nullptr;
        m = static_cast<menu_descriptor *>(m_malloc(sizeof(menu_descriptor)));
        // Both allocations are done before the list is touched, so a failure leaves menul intact
        // and only the new descriptor has to be released.
        if (!m || m_growlist(&menul, menun, &maxmenu, 20) != 0) {
            m_free(m);
            mgenerrflag = 1;
            return nullptr;
        }
        *m = {};
        m->code = code;
        // With lastline at -1 the menu counts as having no lines, and drawmenu and hg_enddef pass
        // over it until hg_dmenuend sets the real value.
        m->lastline = m->deflines = -1;
        m->rebuild = 1;
        i = -i - 1;
        // Opens a gap at the insertion position, which keeps the list sorted for menuindex.
        memmove(menul + i + 1, menul + i, (size_t)(menun - i) * sizeof *menul);
        menul[i] = m;
        menun++;
    } else {
        m = menul[i];
        // In redefine mode the old items stay, so lines that are not defined again survive.
        // Otherwise the menu is emptied and its buttons are destroyed with the items.
        if (mgenredefmode) {
            m->lastline = m->deflines = -1;
            m->defsel = 0;
            m->changed = 0;
        } else {
            freeitems(m);
            m->lastline = m->deflines = -1;
            m->defsel = 0;
            m->rebuild = 1;
        }
        if (area < 0) {
            menudefptr = m;
            return m;
        }
    }
    m->area = area;
    m->slot = slot;
    menudefptr = m;
    return m;
}

// Area -1 is accepted only in redefine mode and for a menu that exists; the other valid areas are
// 0 to 3. These menus get slot -1, as they hang under no bar button.
menu_descriptor *hg_defmenu(int code, int area)
{
    if (area == -1 ? !mgenredefmode : (area < 0 || area > 3))
        return nullptr;
    if (area == -1 && !findmenu(code))
        return nullptr;
    return gcmenudes(code, area, -1);
}

// Areas 100 to 119 are the menus opened from the main menu. The slot is the main menu line they
// belong to; buildpulldown checks its range.
menu_descriptor *hg_defselmenu(int code, int area, int slot)
{
    if (area < 100 || area > 119)
        return nullptr;
    return gcmenudes(code, area, slot);
}

// Defines or replaces the item of a line of the open menu.
static menu_item *gcmnitemdes(int line, const char *text, int selection, uint32_t bits, int dyn)
{
    menu_descriptor *m = menudefptr;
    if (!mgendefflag || mgenerrflag || !m || line < 0)
        return nullptr;
    int i = itemindex(m, line);
    if (i < 0) {
        i = -i - 1;
        if (m_growlist(&m->items, m->count, &m->capacity, 5) != 0) {
            mgenerrflag = 1;
            return nullptr;
        }
        // Makes room at the insertion position so that items stay sorted by line.
        memmove(m->items + i + 1, m->items + i, (size_t)(m->count - i) * sizeof *m->items);
        m->count++;
        // After the shift this place still holds a byte copy of its neighbour. Zeroing it clears
        // the owned flag, or else settext would free the text the neighbour still uses.
        m->items[i] = {};
        m->items[i].line = line;
        // Needed after the growth as well as the shift, since both move inline texts.
        relink(m);
    } else if (m->items[i].classbits != bits) {
        // A changed class can turn an existing button on or off, so the buttons have to be gone
        // through again.
        menughostreq = 1;
    }
    menu_item *it = &m->items[i];
    it->selection = selection;
    it->classbits = bits;
    it->dynamic = (unsigned char)dyn;
    // Single lines are marked only in redefine mode; a fresh definition makes hg_enddef lay out
    // and draw the menus in full.
    it->redraw = (unsigned char)mgenredefmode;
    if (copytext(it, text) != 0) {
        mgenerrflag = 1;
        return nullptr;
    }
    m->rebuild = 1;
    return it;
}

menu_item *hg_dmenuctext(int line, const char *text, uint32_t classbits)
{
    menu_descriptor *m = menudefptr;
    if (!m)
        return nullptr;
    int sel = m->area >= 100 ? line + m->area * 100 - 9900 : line;
    return gcmnitemdes(line, text, sel, classbits, 0);
}

menu_item *hg_dmenutext(int line, const char *text)
{
    return hg_dmenuctext(line, text, HG_ALLCLASSES);
}

// Dynamic lines exist only in areas 0 and 3. The text starts as null, so drawmenu skips the line
// until hg_setdyntext fills it.
menu_item *hg_dmenudyn(int line)
{
    menu_descriptor *m = menudefptr;
    if (!m || (m->area != 0 && m->area != 3))
        return nullptr;
    return gcmnitemdes(line, nullptr, line, HG_ALLCLASSES, 1);
}

menu_descriptor *hg_dmenuend()
{
    menu_descriptor *m = menudefptr;
    if (!mgendefflag || mgenerrflag || !m)
        return nullptr;
    int last = m->count ? m->items[m->count - 1].line : -1;
    if (mgenredefmode && last != m->lastline)
        m->changed = 1;
    // deflines keeps the defined height while hg_setdynlinecnt may lower lastline.
    m->lastline = m->deflines = last;
    menudefptr = nullptr;
    return m;
}

// ---- Pull-down widgets -----------------------------------------------------------------------

Widget menubutton(Widget parent, menu_item *it)
{
    // Creates one managed button for an item. The selection code travels in XmNuserData, the same
    // place buildmainbar puts it for bar buttons that act as commands.
    char shown[HG_MENUTEXTMAX + 1], mn;
    extractmnemonic(it->text, shown, &mn);
    Widget b = XmCreatePushButtonGadget(parent, shown[0] ? shown : const_cast<char *>(" "),
                                        nullptr, 0);
    XmString s = XmStringCreateLocalized(shown);
    XtVaSetValues(b, XmNlabelString, s, XmNuserData, (XtPointer)(intptr_t)it->selection,
                  nullptr);
    if (mn)
        XtVaSetValues(b, XmNmnemonic, (KeySym)(unsigned char)mn, nullptr);
    // Motif keeps its own copy of the label, so this one has to be released here.
    XmStringFree(s);
    XtAddCallback(b, XmNactivateCallback, activatefunc, nullptr);
    XtManageChild(b);
    return b;
}

// Reuses the fixed set of bar buttons made by initmenu: all are hidden first, then those with an
// item in the main menu are labelled and shown again.
static void buildmainbar(menu_descriptor *main)
{
    if (!gr_menubar)
        return;
    for (Widget c : cascl)
        XtUnmanageChild(c);
    // Width resizing stays off while the buttons change and is turned on again at the end.
    XtVaSetValues(gr_menubar, XmNresizeHeight, True, XmNresizeWidth, False, nullptr);
    for (int i = 0; i < main->count; i++) {
        menu_item *it = &main->items[i];
        int l = it->line;
        if (l < 0 || l >= HG_NPULLDOWN)
            continue;
        char shown[HG_MENUTEXTMAX + 1], mn;
        extractmnemonic(it->text, shown, &mn);
        XmString s = XmStringCreateLocalized(shown);
        // Buttons start insensitive; setmainmenustate(1) enables those whose class allows it.
        XtVaSetValues(cascl[l], XmNlabelString, s, XmNmnemonic, (KeySym)(unsigned char)mn,
                      XmNsensitive, False, nullptr);
        XmStringFree(s);
        // The button may carry the callback of an earlier build, which would otherwise run a
        // second time or on a button that now opens a menu.
        XtRemoveAllCallbacks(cascl[l], XmNactivateCallback);
        // A bar button opens a pull-down if some menu of area 100 or above has this line as its
        // slot; if not, it is a command of its own.
        int opens = 0;
        for (int k = 0; k < menun; k++)
            if (menul[k]->area >= 100 && menul[k]->slot == l)
                opens = 1;
        if (opens) {
            XtVaSetValues(cascl[l], XmNsubMenuId, pulldl[l], nullptr);
        } else {
            XtVaSetValues(cascl[l], XmNsubMenuId, nullptr, XmNuserData,
                          (XtPointer)(intptr_t)it->selection, nullptr);
            XtAddCallback(cascl[l], XmNactivateCallback, activatefunc, nullptr);
        }
        XtManageChild(cascl[l]);
    }
    XtVaSetValues(gr_menubar, XmNresizeWidth, True, nullptr);
}

// Replaces the buttons of the menu. As items are sorted by line, creating them in array order puts
// them in line order.
static void buildpulldown(menu_descriptor *m)
{
    if (!gr_menubar || m->slot < 0 || m->slot >= HG_NPULLDOWN)
        return;
    for (int i = 0; i < m->count; i++) {
        if (m->items[i].widget)
            XtDestroyWidget(m->items[i].widget);
        m->items[i].widget = nullptr;
    }
    for (int i = 0; i < m->count; i++) {
        menu_item *it = &m->items[i];
        it->widget = menubutton(pulldl[m->slot], it);
        XtSetSensitive(it->widget, (it->classbits & curclassena) != 0);
    }
}

// Enables the main menu entries only for on == 1, and then only those whose class is in
// curclassena; other values disable them all.
void setmainmenustate(int on)
{
    if (!gr_menubar)
        return;
    menu_descriptor *main = findmenu(menumainmcode);
    for (int i = 0; main && i < main->count; i++) {
        int l = main->items[i].line;
        if (l < 0 || l >= HG_NPULLDOWN)
            continue;
        Boolean s = on == 1 && (main->items[i].classbits & curclassena) != 0;
        if (XtIsManaged(pulldl[l]))
            XtSetSensitive(pulldl[l], s);
        if (XtIsManaged(cascl[l]))
            XtSetSensitive(cascl[l], s);
    }
    // The walk over the pull-down buttons is made only after a class change, and the request is
    // cleared once it has been met.
    if (menughostreq) {
        for (int k = 0; k < menun; k++)
            for (int i = 0; i < menul[k]->count; i++)
                if (menul[k]->items[i].widget)
                    XtSetSensitive(menul[k]->items[i].widget,
                                   (menul[k]->items[i].classbits & curclassena) != 0);
        menughostreq = 0;
    }
}

// Notes a closing that did not come from this code. openinfowin and reminfowin take this callback
// off around their own calls, so that theirs do not count.
static void infounmapped(Widget, XtPointer, XtPointer)
{
    infoclosed = 1;
}

void openinfowin(menu_descriptor *m)
{
    if (!infowin || infoclosed)
        return;
    int n = m->lastline + 1;
    // There are only HG_NPULLDOWN labels; further lines are not shown, and labels beyond the line
    // count are hidden.
    if (n > HG_NPULLDOWN)
        n = HG_NPULLDOWN;
    for (int i = 0; i < HG_NPULLDOWN; i++) {
        if (i >= n) {
            XtUnmanageChild(infolabl[i]);
            continue;
        }
        menu_item *it = i < m->count ? &m->items[i] : nullptr;
        char t[HG_MENUTEXTMAX + 1] = "";
        if (it && it->text)
            snprintf(t, sizeof t, "%s", it->text);
        if (strcmp(t, infotext[i]) != 0) {
            memcpy(infotext[i], t, sizeof t);
            XmString s = XmStringCreateLocalized(t);
            XtVaSetValues(infolabl[i], XmNlabelString, s, nullptr);
            XmStringFree(s);
        }
        XtManageChild(infolabl[i]);
    }
    XtRemoveCallback(infowin, XmNunmapCallback, infounmapped, nullptr);
    XtManageChild(infowin);
    XtAddCallback(infowin, XmNunmapCallback, infounmapped, nullptr);
}

void reminfowin()
{
    if (!infowin)
        return;
    XtRemoveCallback(infowin, XmNunmapCallback, infounmapped, nullptr);
    XtUnmanageChild(infowin);
    XtAddCallback(infowin, XmNunmapCallback, infounmapped, nullptr);
}

// ---- Menu column -------------------------------------------------------------------------

int menurowy(int row)
{
    // Rows count from the top while y grows upwards. With mrowrange 40 and hg_charysize 16, row 0
    // starts at 39 * 16 = 624 and row 39 at 0.
    return (mrowrange - row - 1) * hg_charysize;
}

// The section whose rows hold a row, or null.
static hg_msection *rowsection(int row)
{
    // An empty section has last below first and matches no row. If sections overlap, the lowest
    // number wins.
    for (int n = 0; n <= maxsectdef && n < HG_NSECTIONS; n++)
        if (row >= msectab[n].first && row <= msectab[n].last)
            return &msectab[n];
    return nullptr;
}

// Takes the selection marker off before its row is painted over, and forgets the row so that it is
// not unmarked later on top of new contents.
static void removemarkerin(int first, int last)
{
    if (msmarkrow >= first && msmarkrow <= last) {
        mmenumarker(msmarkrow, 0);
        msmarkrow = -1;
    }
}

void hg_defmenusect(int n, int first, int last)
{
    if (n < 0 || n >= HG_NSECTIONS)
        return;
    msectab[n].first = first;
    msectab[n].last = last;
    if (n > maxsectdef)
        maxsectdef = n;
    // The test matters for empty sections: hg_clrmenu reads a negative last as "down to the
    // bottom", so a section 0 of rows 0 to -1 would clear the whole column.
    if (last >= first)
        hg_clrmenu(first, last);
}

void hg_qrymenusect(int n, int *first, int *last)
{
    if (n < 0 || n >= HG_NSECTIONS)
        return;
    *first = msectab[n].first;
    *last = msectab[n].last;
}

// Clears whole rows in side-menu mode and does nothing in pull-down mode. A negative last stands
// for the last row.
void hg_clrmenu(int first, int last)
{
    if (hg_winmenu)
        return;
    if (last < 0)
        last = mrowrange - 1;
    if (first < 0)
        first = 0;
    if (last < first)
        return;
    removemarkerin(first, last);
    // The whole range takes the background of the section that holds its first row.
    hg_msection *s = rowsection(first);
    // From row 0 the fill reaches the upper edge of the menu area, covering pixels left over above
    // the first row. Elsewhere it ends one pixel below the row before: with 40 rows of 16 pixels,
    // row 5 spans 544 to 559.
    int top = first == 0 ? mareay2 - mareay1 : menurowy(first) + hg_charysize - 1;
    mmenuviewport();
    gr_fillrect(0, menurowy(last), mareax2 - mareax1, top, s ? s->backcol : 0, 0);
}

void hg_prtmenu(int row, int col, const char *text)
{
    if (hg_winmenu)
        return;
    removemarkerin(row, row);
    char shown[HG_MENUTEXTMAX + 1];
    extractmnemonic(text, shown, nullptr);
    hg_msection *s = rowsection(row);
    mmenuviewport();
    gr_printtext(col * hg_charxsize, menurowy(row), shown, s ? s->textcol : 7,
                 s ? s->backcol : 0);
}

void hg_prtmline(int row, const char *text)
{
    hg_clrmenu(row, row);
    hg_prtmenu(row, 0, text);
}

void hg_linemenu(int row, int top)
{
    if (hg_winmenu)
        return;
    // The line lies on the uppermost pixel row of the text row if top is set, and on its lowest
    // otherwise.
    int y = menurowy(row) + (top ? hg_charysize - 1 : 0);
    mmenuviewport();
    mdrawline(0, y, mareax2 - mareax1, y, 7, 0);
}

// Status line of pull-down mode: the first five texts joined by ", ".
static void drawstatusline(menu_descriptor *m)
{
    char line[100] = "";
    size_t n = 0;
    for (int i = 0; i < m->count && i < 5 && i < menustatlines; i++) {
        char t[HG_MENUINLINE + 1];
        snprintf(t, sizeof t, "%s", m->items[i].text ? m->items[i].text : "");
        size_t l = strlen(t);
        while (l > 0 && t[l - 1] == ' ')
            t[--l] = 0;
        // snprintf returns the length it wanted to write, so n can pass the end of the buffer. At
        // n = 95 an addition of 8 characters gives 103; it is set back to 99, the index of the end
        // byte, and the loop stops.
        n += (size_t)snprintf(line + n, sizeof line - n, "%s%s", i ? ", " : "", t);
        if (n >= sizeof line - 1) {
            n = sizeof line - 1;
            break;
        }
    }
    // Empty texts at the end leave separators behind: "A" followed by an empty text gives "A, ",
    // which is cut back to "A".
    while (n > 0 && (line[n - 1] == ',' || line[n - 1] == ' '))
        line[--n] = 0;
    mmenuviewport();
    gr_fillrect(0, 0, mareax2 - mareax1, mareay2 - mareay1, popbackcol, 0);
    gr_printtext(0, 0, line, poptextcol, popbackcol);
}

// Draws a menu in full when another one was shown in its area or a redraw is requested, and
// otherwise only the lines marked redraw. The explicitly flag matters in pull-down mode, where
// only hg_showmenu opens the info window and makes a menu the current sub menu.
void drawmenu(menu_descriptor *m, int explicitly)
{
    if (!m || m->lastline < 0)
        return;
    int lines = m->lastline + 1;
    int base, full;
    if (m->area >= 100)
        menulastselmcode = m->code;
    if (m->area == 0) {
        // The comparison must come before the assignment, which overwrites the code shown until
        // now.
        full = menustatmcode != m->code || menureqredraw;
        menustatmcode = m->code;
        base = msectab[0].first;
        if (hg_winmenu) {
            drawstatusline(m);
            m->changed = 0;
            return;
        }
        if (full)
            hg_clrmenu(base, base + menustatlines - 1);
    } else if (m->area == 1) {
        full = menumainmcode != m->code || menureqredraw;
        menumainmcode = m->code;
        base = msectab[1].first;
        if (full)
            hg_clrmenu(base, base + menumainlines - 1);
    } else {
        // A changed height also forces a full drawing, because the closing line moves and rows may
        // have to disappear.
        full = menusubmcode != m->code || menureqredraw || menusublines != lines;
        if (!hg_winmenu || explicitly)
            menusubmcode = m->code;
        menusublines = lines;
        base = msectab[2].first;
        if (hg_winmenu && explicitly && m->area == 3)
            openinfowin(m);
        if (full)
            hg_clrmenu(base, -1);
    }
    // The closing line is drawn after a full drawing, or when the last row was printed again, as
    // clearing that row can wipe it.
    int lastdone = full;
    for (int i = 0; i < m->count; i++) {
        menu_item *it = &m->items[i];
        if (it->text && it->line < lines && (full || it->redraw)) {
            // A line printed alone is cleared first: a shorter text must not
            // leave the end of the one before it standing.
            if (full)
                hg_prtmenu(base + it->line, 0, it->text);
            else
                hg_prtmline(base + it->line, it->text);
            if (it->line == lines - 1)
                lastdone = 1;
        }
        it->redraw = 0;
    }
    if (lastdone) {
        if (m->area == 0)
            hg_linemenu(base + menustatlines - 1, 0);
        else if (m->area == 1)
            menumaxsublines > 0 ? hg_linemenu(base + menumainlines - 1, 0)
                                : hg_linemenu(base + menumainlines, 1);
        else
            hg_linemenu(base + lines, 1);
    }
    m->changed = 0;
}

void hg_showmenu(int code)
{
    drawmenu(findmenu(code), 1);
}

// Draws the shown menus again, in full if asked. Without a current sub menu the last selection
// menu takes its place. The former redraw request is put back at the end.
void restmenu(int full)
{
    if (full)
        hg_clrmenu(0, -1);
    int old = menureqredraw;
    menureqredraw = full;
    drawmenu(findmenu(menustatmcode), 0);
    drawmenu(findmenu(menumainmcode), 0);
    int sub = menusubmcode >= 0 ? menusubmcode : menulastselmcode;
    drawmenu(findmenu(sub), 0);
    menureqredraw = old;
}

// Closes the definition block: counts the rows each area needs, places the sections, draws the
// menus again and, in pull-down mode, renews the widgets. Returns -1 if a definition failed.
int hg_enddef()
{
    mgendefflag = 0;
    menudefptr = nullptr;
    // The old height of section 2 has to be read before the sections are placed anew.
    int oldsub = mgenredefmode ? msectab[2].last - msectab[2].first + 1 : -1;
    int oldsubcode = menusubmcode;
    menustatlines = menumainlines = menusublines = 0;
    menustatmcode = menumainmcode = menusubmcode = -1;
    // After a failed allocation no menu is kept, not even those of earlier blocks, and so no shown
    // code may remain set.
    if (mgenerrflag) {
        freemenus();
        menulastselmcode = -1;
        return -1;
    }
    int layout = !mgenredefmode;
    for (int i = 0; i < menun; i++) {
        menu_descriptor *m = menul[i];
        int lines = m->lastline + 1;
        if (lines <= 0)
            continue;
        // Several status menus share one section sized for the tallest. The one with the highest
        // code is shown, as the list runs in code order.
        if (m->area == 0) {
            if (lines > menustatlines)
                menustatlines = lines;
            menustatmcode = m->code;
        } else if (m->area == 1) {
            menumainlines = lines;
            menumainmcode = m->code;
        } else if (lines > menusublines) {
            menusublines = lines;
        }
        if (m->changed && m->area <= 1)
            layout = 1;
    }
    menumaxsublines = menusublines;
    int subchanged = layout;
    // Stacks the sections without gaps: 2 status, 8 main and 5 sub lines give rows 0 to 1, 2 to 9
    // and 10 to 14.
    if (layout) {
        hg_defmenusect(0, 0, menustatlines - 1);
        hg_defmenusect(1, menustatlines, menustatlines + menumainlines - 1);
        hg_defmenusect(2, menustatlines + menumainlines,
                       menustatlines + menumainlines + menumaxsublines - 1);
    } else if (oldsub != menumaxsublines) {
        // Only the sub menu height changed, so the status and main sections keep their rows and
        // need no clearing.
        hg_defmenusect(2, msectab[2].first, msectab[2].first + menumaxsublines - 1);
        subchanged = 1;
    }
    menu_descriptor *ls = findmenu(menulastselmcode);
    if (!ls || ls->area < 100)
        menulastselmcode = -1;
    // The shown menus are drawn again: the status and main menu found above
    // count as shown, so a layout forces their full drawing.
    int st = menustatmcode, mn = menumainmcode;
    menustatmcode = menumainmcode = -1;
    if (!layout) {
        menustatmcode = st;
        menumainmcode = mn;
    }
    if (layout)
        hg_clrmenu(0, -1);
    drawmenu(findmenu(st), 0);
    drawmenu(findmenu(mn), 0);
    menu_descriptor *sub = findmenu(oldsubcode);
    if (!sub)
        sub = findmenu(menulastselmcode);
    if (sub) {
        // With -1 drawmenu sees a different menu and draws it in full; with the old code it can
        // get by with the changed lines.
        menusubmcode = subchanged ? -1 : oldsubcode;
        drawmenu(sub, 0);
    }
    if (hg_winmenu) {
        for (int i = 0; i < menun; i++) {
            menu_descriptor *m = menul[i];
            if (m->lastline < 0 || !m->rebuild)
                continue;
            if (m->area == 1 && m->code == menumainmcode) {
                m->rebuild = 0;
            } else if (m->area >= 100) {
                buildpulldown(m);
                m->rebuild = 0;
            }
        }
        // After the pull-down menus, so that each bar button knows whether it opens one.
        if (layout && findmenu(menumainmcode))
            buildmainbar(findmenu(menumainmcode));
    }
    return 0;
}

// ---- Classes -----------------------------------------------------------------------------

uint32_t hg_registerclass(int cls)
{
    // A class registered before gets its old bit back, so repeated calls use up no entry. The
    // first class gets 1, the second 2, the fifth 16.
    for (int i = 0; i < regclassn; i++)
        if (regclassl[i] == cls)
            return 1u << i;
    // With the list full, the item is bound to no single class and gets the common bits instead.
    if (regclassn >= 31)
        return HG_ALLCLASSES;
    regclassl[regclassn] = cls;
    return 1u << regclassn++;
}

// Makes one registered class current in addition to the common bits, replacing the class set
// before. Buttons follow at the next setmainmenustate.
uint32_t hg_defelemclass(int cls)
{
    for (int i = 0; i < regclassn; i++)
        if (regclassl[i] == cls) {
            curclassena = HG_ALLCLASSES | (1u << i);
            menughostreq = 1;
            return 1u << i;
        }
    curclassena = HG_ALLCLASSES;
    menughostreq = 1;
    return (uint32_t)cls;
}

// ---- Changing and querying ----------------------------------------------------------------

int hg_setdyntext(int code, int line, const char *text)
{
    menu_descriptor *m = findmenu(code);
    menu_item *it = finditem(m, line);
    if (!it || !it->dynamic)
        return 0;
    // Only stores the text; the next drawmenu of this menu prints it. Since 0 is also returned for
    // a missing or fixed line, the result reports nothing but a failed copy.
    int r = copytext(it, text);
    it->redraw = 1;
    m->rebuild = 1;
    return r;
}

void hg_setdynlinecnt(int code, int n)
{
    menu_descriptor *m = findmenu(code);
    if (!m || m->area != 3 || n <= 0 || n > m->deflines + 1)
        return;
    m->lastline = n - 1;
    m->changed = 1;
}

// A negative selection keeps the old code, while the class bits are set in either case.
void hg_setmenucselcode(int code, int line, int selection, uint32_t classbits)
{
    menu_item *it = finditem(findmenu(code), line);
    if (!it)
        return;
    if (selection >= 0)
        it->selection = selection;
    if (it->classbits != classbits) {
        it->classbits = classbits;
        menughostreq = 1;
    }
}

// Also resets the line to HG_ALLCLASSES, undoing a class given to it before.
void hg_setmenuselcode(int code, int line, int selection)
{
    hg_setmenucselcode(code, line, selection, HG_ALLCLASSES);
}

void hg_setdefmenusel(int code, int selection)
{
    menu_descriptor *m = findmenu(code);
    if (m && selection >= 0)
        m->defsel = selection;
}

// Returns the item's own storage, which is valid only until the text changes or the items move.
// Null means a missing line as well as a line without text.
const char *hg_getmenutext(int code, int line)
{
    menu_item *it = finditem(findmenu(code), line);
    return it ? it->text : nullptr;
}

uint32_t hg_getmenubitfield(int code, int line)
{
    menu_item *it = finditem(findmenu(code), line);
    return it ? it->classbits : 0;
}

const char *hg_getselname()
{
    return nullptr;
}

// Acts only if the code is the current sub menu and belongs to area 2 or 3. The last selection
// menu takes its place, or the section is cleared if there is none.
void hg_remmenu(int code)
{
    if (code < 0 || code != menusubmcode)
        return;
    menu_descriptor *m = findmenu(code);
    if (m && (m->area == 2 || m->area == 3)) {
        if (m->area == 3)
            reminfowin();
        menu_descriptor *pd = findmenu(menulastselmcode);
        // Must precede drawmenu, which then draws the selection menu in full over the removed one.
        menusubmcode = -1;
        if (pd) {
            drawmenu(pd, 0);
            // drawmenu does not set this code in pull-down mode when called without explicitly, so
            // it is set here for both modes.
            menusubmcode = pd->code;
        } else {
            hg_clrmenu(msectab[2].first, -1);
        }
    }
}

// Removes the main menu and the selection menus; status and sub menus stay. Running backwards
// keeps the entries still to be visited in place when one is taken out.
void hg_delmainmenu()
{
    for (int i = menun - 1; i >= 0; i--) {
        menu_descriptor *m = menul[i];
        if (m->area != 1 && m->area < 100)
            continue;
        freeitems(m);
        m_free(m);
        memmove(menul + i, menul + i + 1, (size_t)(menun - i - 1) * sizeof *menul);
        menun--;
    }
    // The bar buttons are only hidden, because buildmainbar uses them again.
    for (Widget c : cascl)
        if (c)
            XtUnmanageChild(c);
    menumainmcode = -1;
    menumainlines = 0;
    menulastselmcode = -1;
    // The current sub menu may itself have been one of the selection menus just freed.
    if (menusubmcode >= 0 && !findmenu(menusubmcode))
        menusubmcode = -1;
}

// ---- Window title ----------------------------------------------------------------------------

void hg_deftitle(const char *text)
{
    // Keeps the pointer, not a copy, so the string must stay valid as long as titles are built
    // from it.
    if (text)
        titleprefix = text;
}

const char *hg_gettitle()
{
    return titlebuf;
}

// The item with a selection code in the main menu or a pull-down menu.
static menu_item *findcommand(int sel, menu_descriptor **in)
{
    // If a selection code occurs more than once, the menu with the lowest code wins, and within it
    // the lowest line.
    for (int i = 0; i < menun; i++) {
        menu_descriptor *m = menul[i];
        if (m->lastline < 0 || (m->code != menumainmcode && m->area < 100))
            continue;
        for (int k = 0; k < m->count; k++)
            if (m->items[k].selection == sel) {
                *in = m;
                return &m->items[k];
            }
    }
    return nullptr;
}

// Builds the title from the prefix, cut to 40 characters, and the last command. With prefix KVB
// and the entry Open under File it reads "KVB - RM:File, Open" while waiting and "KVB - [File,
// Open]" otherwise. An unknown command leaves the prefix alone.
void showlastcmd(int waiting)
{
    const char *p = titleprefix;
    if (hg_winmenu == 0 && waiting) {
        snprintf(titlebuf, sizeof titlebuf, "%-.40s", p);
    } else if (mmlastselcode >= 0 && mmlastselcode != HG_NOLASTCMD &&
               (waiting || (hg_msmenuchar < 0 && hg_msextevtnum < 0))) {
        menu_descriptor *in = nullptr;
        menu_item *it = findcommand(mmlastselcode, &in);
        if (!it) {
            snprintf(titlebuf, sizeof titlebuf, "%-.40s", p);
        } else {
            char c[HG_MENUINLINE + 1];
            extractmnemonic(it->text, c, nullptr);
            // A selection menu's slot is a line of the main menu, which supplies the heading put
            // before the command.
            menu_item *mi = in->area >= 100 ? finditem(findmenu(menumainmcode), in->slot)
                                            : nullptr;
            if (mi && mi->text) {
                char mt[HG_MENUINLINE + 1];
                extractmnemonic(mi->text, mt, nullptr);
                snprintf(titlebuf, sizeof titlebuf,
                         waiting ? "%-.40s - RM:%s, %s" : "%-.40s - [%s, %s]", p, mt, c);
            } else {
                snprintf(titlebuf, sizeof titlebuf, waiting ? "%-.40s - RM:%s" : "%-.40s - [%s]",
                         p, c);
            }
        }
    } else if (waiting || hg_msmenuchar < 0) {
        snprintf(titlebuf, sizeof titlebuf, "%-.40s", p);
    } else {
        snprintf(titlebuf, sizeof titlebuf, "%-.40s - [WUC]", p);
    }
    if (gr_toplevel)
        XtVaSetValues(gr_toplevel, XmNtitle, titlebuf, nullptr);
}

// ---- Start ------------------------------------------------------------------------------------

void initmenu()
{
    // Widgets of an earlier window went with it: forget them, do not destroy.
    for (int i = 0; i < menun; i++)
        for (int k = 0; k < menul[i]->count; k++)
            menul[i]->items[k].widget = nullptr;
    freemenus();
    menustatmcode = menumainmcode = menusubmcode = -1;
    menustatlines = menumainlines = menusublines = menumaxsublines = 0;
    menulastselmcode = -1;
    mgendefflag = mgenredefmode = mgenerrflag = 0;
    menudefptr = nullptr;
    mcancelreqcnt = 0;
    mmlastselcode = HG_NOLASTCMD;
    menughostreq = menureqredraw = 0;
    // Sections 0 to 2 are the ones hg_enddef places, so rowsection has to search at least these.
    maxsectdef = 2;
    msmarkrow = -1;
    lastsflag = 0;
    infoclosed = 0;
    infowin = nullptr;
    for (int i = 0; i < HG_NPULLDOWN; i++)
        cascl[i] = pulldl[i] = infolabl[i] = nullptr;
    // Class bits handed out before this point lose their meaning; classes must be registered
    // again.
    regclassn = 0;
    curclassena = HG_ALLCLASSES;
    titlebuf[0] = 0;
    // The rest is for pull-down mode. Otherwise the widget pointers stay null, which is why the
    // functions using them test for that.
    if (!hg_winmenu || !gr_menubar)
        return;
    // Motif creates these unmanaged; a bar button appears only when buildmainbar manages it.
    for (int i = 0; i < HG_NPULLDOWN; i++) {
        char name[24];
        snprintf(name, sizeof name, "pulld%d", i);
        pulldl[i] = XmCreatePulldownMenu(gr_menubar, name, nullptr, 0);
        cascl[i] = XmCreateCascadeButton(gr_menubar, name, nullptr, 0);
    }
    Arg a[3];
    XmString t = XmStringCreateLocalized(const_cast<char *>("Info"));
    XtSetArg(a[0], XmNdialogTitle, t);
    XtSetArg(a[1], XmNresizePolicy, XmRESIZE_GROW);
    XtSetArg(a[2], XmNnoResize, True);
    infowin = XmCreateBulletinBoardDialog(gr_toplevel, const_cast<char *>("info"), a, 3);
    XmStringFree(t);
    int y = 10;
    for (int i = 0; i < HG_NPULLDOWN; i++) {
        char name[24];
        snprintf(name, sizeof name, "info%d", i);
        XmString s = XmStringCreateLocalized(const_cast<char *>("------------------"));
        infolabl[i] = XtVaCreateWidget(name, xmLabelWidgetClass, infowin, XmNlabelString, s,
                                       XmNx, 10, XmNy, y, nullptr);
        XmStringFree(s);
        // Must match the label text just set, or openinfowin would wrongly take a label as up to
        // date.
        snprintf(infotext[i], sizeof infotext[i], "------------------");
        y += hg_charysize + 4;
    }
    XtAddCallback(infowin, XmNunmapCallback, infounmapped, nullptr);
}
