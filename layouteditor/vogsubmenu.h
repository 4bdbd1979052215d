// Sub menus of the layout programs: each builder adds the lines of one sub
// menu to the menu being defined (between hg_defmenu and hg_dmenuend of the
// graphics layer); the program chooses the menu's number and area. All lines
// are always enabled. Texts come from the program's message table; the
// layer lines from the layout setup (laymlname, toplayname, doclayname).
//
// Line layouts (n = laymlcnt, the setup's layer menu lines):
//   displayermenu(p)  0..n-1 layers, n other signal layer, n+1 all layers,
//                     n+2 top layer, n+3 inner layers; with p n+4, n+5
//                     power layers 1 and 2, n+6 other power layer; cancel
//   disptlaymenu(p)   as displayermenu(p), then documentary layer, cancel
//   disppurelaymenu   0..n-1 layers, n other signal layer, n+1 cancel
//   disptracemenu     0-2, 3..n+2 layers, n+3..n+8
//   disptrcsegmenu    0-1, 2..n+1 layers, n+2..n+8
//   dispdoclaymenu    the named documentary layers (at most 12), cancel
//   dispgrpelemmenu(a) 0-3 kinds; with a 4 all, 5 all visible, 6 all
//                     invisible; cancel
//   dispmconmenu      0-9 airline modes, 10 net visible, 11 net invisible
//   dispqry*menu      two heading lines, then dynamic lines
//   blddynmenu        (its own menu 52, area 3) 15 dynamic lines
#ifndef LAYOUTEDITOR_VOGSUBMENU_H
#define LAYOUTEDITOR_VOGSUBMENU_H

#define VF_DYNMENU 52
#define VF_DYNLINES 15

void blddynmenu();

void displayermenu(int withpower);
void disptlaymenu(int withpower);
void disppurelaymenu();
void dispginmenu();
void dispplacemenu();
void disppointmenu();
void dispgridmenu();
void dispdefangmenu();
void disptxplcmenu();
void dispmconmenu();
void disphlplcmenu();
void disptracemenu();
void dispadvtrcmenu();
void dispgrpelemmenu(int all);
void dispgrpmodemenu();
void disptrcsegmenu();
void disptrccutmenu();
void dispstdwidthmenu();
void displockanggrid();
void disppadplcmenu();
void dispundomenu();
void dispdoclaymenu();
void dispdocsidemenu();
void disppartairlmenu();
void dispcoordunitmenu();
void disptrcitemmenu();
void dispgrpnposmenu();
void disppowplanemenu();
void dispplanclassmenu();
void dispextclassmenu();
void dispmirrvismenu();
void dispivrefsmenu();
void dispgrpdmodemenu();
void dispaltphtabmenu();
void dispgrpquadmenu();
void dispqryemptymenu();
void dispqrypinmenu();
void dispqrytracemenu();
void dispqrytextmenu();
void dispqryareamenu();

// Lines of the programs' own menus, texts from the program's message table
// ("" for a missing key). vf_masklines: n lines from the keys prefix00..,
// enabled by class list classes[i] ("A" always, "E" any element, "L" a
// layout, "LP" a layout or part). vf_popuplines: n lines from the keys
// "MSGKPmmmL00".. of popup menu. vf_dispdispmenu: the display functions'
// twelve lines, as popup with the thirteenth (end of the popup).
void vf_masklines(const char *prefix, const char *const *classes, int n);
void vf_popuplines(int menu, int n);
void vf_dispdispmenu(int popup);
// Defines the display popup (number dispmenu) and the frame's popups 100 to
// 128 that the prompts of the router and placement programs show, in that
// order.
void vf_defstdpopups(int dispmenu);

#endif
