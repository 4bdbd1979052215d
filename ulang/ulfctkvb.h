// Suite-wide User Language functions (the kvb_ family) and the key and menu
// program table that decides which User Language program runs for a key, a
// function key, a program event or a User Language menu entry.
//
// Table ulmprgl[0..ulmprgn) (capacity ulmprgmax, grown by 20 entries): one
// entry per assignment, sorted by selection code, then key code (both
// ascending). A menu entry has a selection code from UL_MENUSELBASE and key
// code -1; a key entry has selection code -1 and its key code. Each entry
// owns a copy of its program name.
//
// Key codes: characters 0..255 that are not control characters; function
// key n (1..128) is 0x8000 + (n - 1) * 256; program events 0x4001 toolbar,
// 0x4002 element loaded, 0x4003 element about to be saved, 0x4004 zoom.
//
// Invariants:
//   1. The (selection code, key code) pairs are unique and ascending.
//   2. ulmprgn == 0 implies ulmprgl == null and ulmprgmax == 0.
//
// Status: functions give 0 (or an index) on success and -1 on failure;
// lack of memory sets uli_errstat -1.
#ifndef ULANG_ULFCTKVB_H
#define ULANG_ULFCTKVB_H

#include "ulang/ulfct.h"

#define UL_MENUSELBASE 10000
#define UL_FKEYBASE 0x8000
#define UL_EVENTBASE 0x4000
#define UL_MAXPRGNAME 40

struct ul_mprgentry {
    char *prog;
    int selcode;
    int keycode;
    int menu, line;
};

extern ul_mprgentry *ulmprgl;
extern int ulmprgn, ulmprgmax;

// Empties the table.
void usp_reset();
// Index of the entry of (sel, key), or -1 with *pos the insertion position.
int usp_find(int sel, int key, int *pos);
// Assigns prog to (sel, key), recording menu and line: 0; -1 out of memory.
int usp_setprog(int sel, int key, const char *prog, int menu, int line);
// Removes the assignment: 0; -1 when there was none.
int usp_delprog(int sel, int key);
// The entry of a menu item, or -1.
int usp_findmenuline(int menu, int line);
// The selection code for a new menu entry: one above the largest in the
// table, at least UL_MENUSELBASE.
int usp_nextselcode();

// Menu loop interface of every program.
// Non-zero when a program can run for the key: one is assigned, it is a
// function key or program event, or a letter or digit.
int usp_isulkey(int key);
// Non-zero when a User Language menu entry has the selection code.
int usp_isulselcode(int sel);
// The program for a selection code (key -1) or key (sel -1), or the
// start-up program, named with the program's short name: 0 with the name
// in name (UL_MAXPRGNAME + 1 bytes), -1 when there is none.
int usp_getprgname(int sel, int key, int startup, const char *shortname, char *name);

// Enters the kvb_ functions (those the running program's caller type has).
int ul_regkvb();
// The key and menu program functions (part of ul_regkvb).
int ul_regkvbprog();
// The console functions: printf, puts, askint, ... (ulfctosc.cpp).
int ul_regosc();

#endif
