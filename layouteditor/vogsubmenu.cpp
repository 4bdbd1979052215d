// Sub menus of the layout programs.
#include "layouteditor/vogsubmenu.h"

#include <stdint.h>
#include <stdio.h>

#include "graphics/hgmenu.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"

// Builds the lines of the sub menus out of message texts, setup layer names and dynamic lines. The
// small helpers return the next free line, so that a builder can chain blocks, and lines behind
// the setup's layers shift with the number of layers. Except for blddynmenu, the builders of
// single menus expect a menu already opened with hg_defmenu; vf_defstdpopups does this opening and
// closing for a whole table of them.
#define VF_MAXDOCMENU 12      // documentary layers offered in their menu

// The text of key "<prefix>NN", NN the two digits of i.
static const char *numbered(const char *prefix, int i)
{
    char key[LA_MAXKEY + 1];
    // The prefix is cut to 12 characters and the number kept to two digits: "MSGGIN" and 3 give
    // "MSGGIN03".
    snprintf(key, sizeof key, "%.12s%02u", prefix, (unsigned)i % 100u);
    return vogmsg(key);
}

// Lines first.. of the keys "<prefix>00", "<prefix>01", ... (count keys).
static int keylines(int first, const char *prefix, int count)
{
    for (int i = 0; i < count; i++)
        hg_dmenutext(first + i, numbered(prefix, i));
    return first + count;
}

static int keyline(int line, const char *key)
{
    hg_dmenutext(line, vogmsg(key));
    return line + 1;
}

// The setup's layer menu lines from line first; the next line.
static int setuplayers(int first)
{
    // These names come from the setup, not from the message table; with no layers the block is
    // empty and first is returned.
    for (int i = 0; i < laymlcnt; i++)
        hg_dmenutext(first + i, laymlname[i]);
    return first + laymlcnt;
}

// Layer lines up to the power layers (displayermenu, disptlaymenu).
static int layerlines(int withpower)
{
    // With 4 setup layers the fixed lines are 4 and 5, the top layer 6 and the inner layers 7; the
    // return value is then 8, or 11 with the power layers. Code that decodes a choice has to count
    // with laymlcnt in the same way.
    int l = setuplayers(0);
    l = keyline(l, "MSGLAY00");
    l = keyline(l, "MSGLAY01");
    hg_dmenutext(l++, toplayname);
    l = keyline(l, "MSGLAY02");
    if (withpower) {
        l = keyline(l, "MSGLAY03");
        l = keyline(l, "MSGLAY04");
        l = keyline(l, "MSGLAY05");
    }
    return l;
}

static void dynlines(int first, int last)
{
    // last is included, unlike the counts that keylines takes.
    for (int l = first; l <= last; l++)
        hg_dmenudyn(l);
}

void blddynmenu()
{
    // Opens and closes its own menu, so it must not be called while another one is being defined.
    hg_defmenu(VF_DYNMENU, 3);
    dynlines(0, VF_DYNLINES - 1);
    hg_dmenuend();
}

void displayermenu(int withpower)
{
    // The cancel line follows directly, so its number depends on withpower as well as on the layer
    // count.
    keyline(layerlines(withpower), "MSGLAY06");
}

void disptlaymenu(int withpower)
{
    int l = keyline(layerlines(withpower), "MSGDLAY00");
    keyline(l, "MSGLAY06");
}

void disppurelaymenu()
{
    int l = keyline(setuplayers(0), "MSGPLAY00");
    keyline(l, "MSGPLAY01");
}

// The count of each builder covers keys 00 to count - 1 without a gap; an added text needs a
// higher count too.
void dispginmenu() { keylines(0, "MSGGIN", 8); }
void dispplacemenu() { keylines(0, "MSGPLC", 10); }
void disppointmenu() { keylines(0, "MSGPOIT", 5); }
void dispgridmenu() { keylines(0, "MSGGRID", 12); }
void dispdefangmenu() { keylines(0, "MSGANG", 9); }
void disptxplcmenu() { keylines(0, "MSGTXP", 10); }
void disphlplcmenu() { keylines(0, "MSGHPL", 7); }
void dispadvtrcmenu() { keylines(0, "MSGATRC", 7); }
void dispgrpmodemenu() { keylines(0, "MSGGRPM", 3); }
void disptrccutmenu() { keylines(0, "MSGTCUT", 6); }
void dispstdwidthmenu() { keylines(0, "MSGPWST", 3); }
void displockanggrid() { keylines(0, "MSGAGLK", 7); }
void disppadplcmenu() { keylines(0, "MSGPADP", 11); }
void dispundomenu() { keylines(0, "MSGUNDO", 3); }
void dispdocsidemenu() { keylines(0, "MSGDSID", 4); }
void disptrcitemmenu() { keylines(0, "MSGTITM", 3); }
void dispgrpnposmenu() { keylines(0, "MSGGRPN", 11); }
void dispplanclassmenu() { keylines(0, "MSGCLSP", 5); }
void dispextclassmenu() { keylines(0, "MSGCLSE", 7); }
void dispmirrvismenu() { keylines(0, "MSGMVIS", 4); }
void dispgrpdmodemenu() { keylines(0, "MSGGRDS", 3); }
void dispgrpquadmenu() { keylines(0, "MSGGRPQ", 5); }

void dispmconmenu()
{
    int l = keylines(0, "MSGMCON", 10);
    l = keyline(l, "MSGTLAY11");
    keyline(l, "MSGTLAY12");
}

void disptracemenu()
{
    int l = keylines(0, "MSGTRC", 3);
    l = setuplayers(l);
    for (int i = 3; i <= 8; i++)
        hg_dmenutext(l++, numbered("MSGTRC", i));
}

void disptrcsegmenu()
{
    int l = keylines(0, "MSGTSEG", 2);
    l = setuplayers(l);
    for (int i = 2; i <= 8; i++)
        hg_dmenutext(l++, numbered("MSGTSEG", i));
}

void dispgrpelemmenu(int all)
{
    int l = keylines(0, "MSGGRPE", 4);
    if (all) {
        l = keyline(l, "MSGGRPE04");
        l = keyline(l, "MSGTRC09");
        l = keyline(l, "MSGTRC10");
    }
    keyline(l, "MSGGRPE05");
}

void dispdoclaymenu()
{
    int l = 0;
    for (int i = 0; i < LS_NDOCLAY && l < VF_MAXDOCMENU; i++)
        if (doclayname[i][0])
            hg_dmenutext(l++, doclayname[i]);
    keyline(l, "MSGLAY06");
}

void disppartairlmenu()
{
    // The inner call runs first and returns 3, which becomes the line of the cancel text.
    keyline(keylines(0, "MSGPARL", 3), "MSGLAY06");
}

void dispcoordunitmenu()
{
    keyline(keylines(0, "MSGCUNI", 2), "MSGLAY06");
}

void disppowplanemenu()
{
    dynlines(0, 11);
    keyline(12, "MSGPOWPTR");
}

void dispivrefsmenu()
{
    // Here the fixed line comes first, so dynamic entry i is on line i + 1.
    keyline(0, "MSGIVIA00");
    dynlines(1, 12);
}

void dispaltphtabmenu()
{
    dynlines(0, 12);
}

void dispqryemptymenu() { keylines(0, "MSGQRYX", 3); }

// A query menu: its two heading lines, then dynamic lines up to last.
static void querymenu(const char *prefix, int last)
{
    keylines(0, prefix, 2);
    dynlines(2, last);
}

void dispqrypinmenu() { querymenu("MSGQRYP", 6); }
void dispqrytracemenu() { querymenu("MSGQRYT", 4); }
void dispqrytextmenu() { querymenu("MSGQRYJ", 4); }
void dispqryareamenu() { querymenu("MSGQRYC", 5); }

namespace {

// All class bits except the highest.
#define VF_ELEMENTMASK 0x7fffffffu

const char *progmsg(const char *key)
{
    // A missing table or key gives an empty text, so the line still exists and the lines after it
    // keep their numbers.
    const char *t = vf_prog.msgtab ? la_findmsg(vf_prog.msgtab, key) : nullptr;
    return t ? t : "";
}

uint32_t classmask(const char *classes)
{
    // A and E count only as the first letter and stand for the whole list.
    if (classes[0] == 'A')
        return HG_ALLCLASSES;
    if (classes[0] == 'E')
        return VF_ELEMENTMASK;
    uint32_t m = 0;
    // Each L adds the layout bit and every other letter the part bit, so "LP" enables the line for
    // both; an empty list gives the mask 0.
    for (const char *c = classes; *c; c++)
        m |= *c == 'L' ? classflay : classfpart;
    return m;
}

} // namespace

void vf_masklines(const char *prefix, const char *const *classes, int n)
{
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "%.12s%02u", prefix, (unsigned)i % 100u);
        hg_dmenuctext(i, progmsg(key), classmask(classes[i]));
    }
}

void vf_popuplines(int menu, int n)
{
    for (int i = 0; i < n; i++) {
        char key[LA_MAXKEY + 1];
        snprintf(key, sizeof key, "MSGKP%03dL%02d", menu % 1000, i % 100);
        hg_dmenutext(i, progmsg(key));
    }
}

void vf_dispdispmenu(int popup)
{
    // One class list per line, in line order; the count passed below must equal the length of this
    // table.
    static const char *const m[] = {"A", "E", "E", "E", "E", "E", "A", "A", "A", "A", "A", "LP"};
    vf_masklines("MSGDISP", m, 12);
    if (popup)
        hg_dmenuctext(12, progmsg("MSGDISP13"), HG_ALLCLASSES);
}

void vf_defstdpopups(int dispmenu)
{
    struct sub {
        int menu;
        void (*build)();
    };
    // -1 marks the row whose number is only known at the call, the display popup. The lambdas fix
    // the argument of builders that take one; they capture nothing, so they convert to the plain
    // function pointer of the table.
    static const sub subs[] = {
        {-1, [] { vf_dispdispmenu(1); }},
        {100, [] { displayermenu(0); }},
        {101, dispginmenu},
        {102, dispplacemenu},
        {103, disppointmenu},
        {104, dispgridmenu},
        {105, dispdefangmenu},
        {106, disppurelaymenu},
        {107, [] { displayermenu(1); }},
        {109, dispmconmenu},
        {113, [] { dispgrpelemmenu(1); }},
        {114, [] { dispgrpelemmenu(0); }},
        {115, dispgrpmodemenu},
        {118, [] { disptlaymenu(0); }},
        {119, dispstdwidthmenu},
        {120, displockanggrid},
        {121, disptrcitemmenu},
        {122, dispundomenu},
        {123, dispdoclaymenu},
        {124, dispdocsidemenu},
        {125, disppartairlmenu},
        {126, dispcoordunitmenu},
        {127, [] { vf_popuplines(127, 3); }},
        {128, dispextclassmenu},
    };
    for (const sub &s : subs) {
        // Each builder adds to the menu opened just before it, so it has to run between these two
        // calls.
        hg_defmenu(s.menu < 0 ? dispmenu : s.menu, 2);
        s.build();
        hg_dmenuend();
    }
}
