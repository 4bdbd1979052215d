// The key and menu program table, the menu loop interface, and the kvb_
// functions that define menus and assign programs to keys and menu entries.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "compiler/wucsearch.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/ulstd.h"

// Keeps one array of program assignments sorted by selection code, then key code, so that lookups
// can halve the range. Key entries carry selection code -1 and menu entries key code -1, which
// puts the keys first. The usp_ functions own the array and its strings, and every insertion or
// deletion must keep the order. The kvb_ functions read a program's arguments, change the table
// through usp_ calls and pass menu changes on to the hg_ functions. ul_regkvbprog enters them into
// the interpreter.
ul_mprgentry *ulmprgl;
// Entries in use and entries allocated; m_growlist raises the second when an insertion needs room.
int ulmprgn, ulmprgmax;

// The strings go before the array that points to them. Clearing the capacity too makes the next
// insertion allocate afresh.
void usp_reset()
{
    for (int i = 0; i < ulmprgn; i++)
        m_free(ulmprgl[i].prog);
    m_free(ulmprgl);
    ulmprgl = nullptr;
    ulmprgn = ulmprgmax = 0;
}

// Gives the index of the pair, or a negative value when it is missing. A non-null pos then
// receives the place where the pair belongs, which usp_setprog uses to insert in order.
int usp_find(int sel, int key, int *pos)
{
    return compiler::wuc_bsearch(
        0, ulmprgn - 1,
        [sel, key](int k) {
            const ul_mprgentry &e = ulmprgl[k];
            if (sel != e.selcode)
                return sel < e.selcode ? -1 : 1;
            return key != e.keycode ? (key < e.keycode ? -1 : 1) : 0;
        },
        pos);
}

static char *copyname(const char *s)
{
    size_t n = strlen(s);
    char *c = static_cast<char *>(m_malloc(n + 1));
    if (!c) {
        uli_errstat = -1;
        return nullptr;
    }
    memcpy(c, s, n + 1);
    return c;
}

int usp_setprog(int sel, int key, const char *prog, int menu, int line)
{
    int pos;
    int i = usp_find(sel, key, &pos);
    // Copied before the old string is freed, so prog may point into the entry being replaced, and
    // a failed allocation leaves the entry as it was.
    char *c = copyname(prog);
    if (!c)
        return -1;
    if (i >= 0) {
        m_free(ulmprgl[i].prog);
        ulmprgl[i].prog = c;
        ulmprgl[i].menu = menu;
        ulmprgl[i].line = line;
        return 0;
    }
    if (m_growlist(&ulmprgl, ulmprgn, &ulmprgmax, 20) != 0) {
        // The table does not own the copy yet, so it has to be freed here.
        m_free(c);
        uli_errstat = -1;
        return -1;
    }
    // Opens a gap at pos: with 5 entries and pos 2, entries 2 to 4 move to 3 to 5. At pos 5
    // nothing moves.
    memmove(ulmprgl + pos + 1, ulmprgl + pos, (size_t)(ulmprgn - pos) * sizeof *ulmprgl);
    ulmprgl[pos] = {c, sel, key, menu, line};
    ulmprgn++;
    return 0;
}

int usp_delprog(int sel, int key)
{
    int i = usp_find(sel, key, nullptr);
    if (i < 0)
        return -1;
    m_free(ulmprgl[i].prog);
    memmove(ulmprgl + i, ulmprgl + i + 1, (size_t)(ulmprgn - i - 1) * sizeof *ulmprgl);
    // Removing the last entry releases the array as well; usp_reset then finds no strings left to
    // free.
    if (--ulmprgn == 0)
        usp_reset();
    return 0;
}

// Scans linearly because the table is not ordered by menu and line. The index holds only until the
// next insertion or deletion, since both shift entries.
int usp_findmenuline(int menu, int line)
{
    for (int i = 0; i < ulmprgn; i++)
        if (ulmprgl[i].keycode == -1 && ulmprgl[i].menu == menu && ulmprgl[i].line == line)
            return i;
    return -1;
}

int usp_nextselcode()
{
    // Menu entries sort after key entries (-1), so the last entry holds the
    // largest selection code.
    int top = ulmprgn > 0 ? ulmprgl[ulmprgn - 1].selcode + 1 : 0;
    // A table of key entries alone gives top 0. Once the entry with the highest code is deleted,
    // that code can be given out again.
    return top < UL_MENUSELBASE ? UL_MENUSELBASE : top;
}

int usp_isulkey(int key)
{
    if (usp_find(-1, key, nullptr) >= 0)
        return 1;
    if (key & (UL_FKEYBASE | UL_EVENTBASE))
        return 1;
    // The range test comes first because isalnum is defined only for unsigned char values and EOF.
    return key >= 0 && key <= 255 && isalnum(key);
}

int usp_isulselcode(int sel)
{
    return sel >= 0 && usp_find(sel, -1, nullptr) >= 0;
}

// Looks for a name in fixed order: the startup name, the table entry, then for keys a default
// built from shortname. A menu selection without an entry has no default and fails. The caller's
// name buffer needs UL_MAXPRGNAME + 1 bytes and is empty on failure.
int usp_getprgname(int sel, int key, int startup, const char *shortname, char *name)
{
    name[0] = 0;
    if (startup) {
        snprintf(name, UL_MAXPRGNAME + 1, "%s_st", shortname);
        return 0;
    }
    int i = sel >= 0 ? usp_find(sel, -1, nullptr) : usp_find(-1, key, nullptr);
    if (i >= 0) {
        snprintf(name, UL_MAXPRGNAME + 1, "%s", ulmprgl[i].prog);
        return 0;
    }
    if (sel >= 0 || key < 0)
        return -1;
    if (key & UL_FKEYBASE) {
        // Reverses the coding of kvb_deffuncprog: function key 3 is stored as the base plus 512,
        // and 512 / 256 + 1 gives 3 again, hence "_f3".
        snprintf(name, UL_MAXPRGNAME + 1, "%s_f%d", shortname, ((key / 256) % 128) + 1);
        return 0;
    }
    if (key & UL_EVENTBASE) {
        static const char *const ev[] = {"tool", "load", "save", "zoom"};
        // The low seven bits number the event from 1, so 2 gives "_load".
        int n = key & 0x7f;
        if (n < 1 || n > 4)
            return -1;
        snprintf(name, UL_MAXPRGNAME + 1, "%s_%s", shortname, ev[n - 1]);
        return 0;
    }
    if (key > 255 || iscntrl(key))
        return -1;
    // Upper and lower case share one default name, 'A' and 'a' both giving "_a", although the
    // table keeps them as separate keys.
    snprintf(name, UL_MAXPRGNAME + 1, "%s_%c", shortname, tolower(key));
    return 0;
}

// ---- Menu definition ------------------------------------------------------------

// Redefines the text and class bits of an existing item.
static void redeftext(int menu, int line, const char *text, uint32_t bits)
{
    hg_startdef(1);
    if (hg_defmenu(menu, -1))
        hg_dmenuctext(line, text, bits);
    // Both closing calls also run when hg_defmenu fails, so the definition opened by hg_startdef
    // does not stay open.
    hg_dmenuend();
    hg_enddef();
}

// kvb_defmenuprog (menu, line, text, program, class bits)
static int ul_kvb_defmenuprog(ul_program_image *img, ul_value *result)
{
    int menu = ul_argint(img, 1), line = ul_argint(img, 2);
    const char *text = ul_argstr(img, 3), *prog = ul_argstr(img, 4);
    uint32_t bits = static_cast<uint32_t>(ul_argint(img, 5));
    // Preset so that the early exits report failure to the program while the return value 0 lets
    // the run go on.
    uli_setint(result, -1);
    if (menu < 0 || line < 0)
        return 0;
    // An empty program name removes the binding; the menu item itself stays unchanged.
    if (!*prog) {
        int i = usp_findmenuline(menu, line);
        if (i >= 0) {
            usp_delprog(ulmprgl[i].selcode, -1);
            uli_setint(result, 0);
        }
        return 0;
    }
    // Drawn while the old entry is still in the table, so a rebound item gets a code different
    // from its former one.
    int sel = usp_nextselcode();
    if (*text)
        redeftext(menu, line, text, bits);
    hg_setmenucselcode(menu, line, sel, bits);
    // An item already bound gets its new code: the old entry goes.
    int old = usp_findmenuline(menu, line);
    // Without this deletion two entries would name the same line, and usp_findmenuline would
    // return the one with the lower, outdated code.
    if (old >= 0)
        usp_delprog(ulmprgl[old].selcode, -1);
    if (usp_setprog(sel, -1, prog, menu, line) < 0)
        return -1;
    uli_setint(result, 0);
    return 0;
}

// kvb_redefmenu (menu, line, text, code, class bits)
static int ul_kvb_redefmenu(ul_program_image *img, ul_value *result)
{
    int menu = ul_argint(img, 1), line = ul_argint(img, 2), code = ul_argint(img, 4);
    const char *text = ul_argstr(img, 3);
    uint32_t bits = static_cast<uint32_t>(ul_argint(img, 5));
    if (menu < 0 || line < 0 || !finditem(findmenu(menu), line)) {
        uli_setint(result, -1);
        return 0;
    }
    if (*text)
        redeftext(menu, line, text, bits);
    // Sets the caller's code on the item only; the program table is not changed.
    hg_setmenucselcode(menu, line, code, bits);
    uli_setint(result, 0);
    return 0;
}

// Assigns or removes a key's program.
static int setkeyprog(int key, const char *prog, ul_value *result)
{
    // An empty name removes the key's entry, and the result is -1 if there was none.
    if (!*prog) {
        uli_setint(result, usp_delprog(-1, key));
        return 0;
    }
    if (usp_setprog(-1, key, prog, -1, -1) < 0)
        return -1;
    uli_setint(result, 0);
    return 0;
}

static int ul_kvb_deffuncprog(ul_program_image *img, ul_value *result)
{
    int n = ul_argint(img, 1);
    // The limit of 128 matches the modulo in usp_getprgname, which could not tell higher numbers
    // apart.
    if (n < 1 || n > 128) {
        uli_setint(result, -1);
        return 0;
    }
    return setkeyprog(UL_FKEYBASE + (n - 1) * 256, ul_argstr(img, 2), result);
}

static int ul_kvb_defkeyprog(ul_program_image *img, ul_value *result)
{
    // The mask turns a negative character value into its byte, -28 into 228, which also keeps the
    // argument of iscntrl in range.
    int key = ul_argint(img, 1) & 0xff;
    if (iscntrl(key)) {
        uli_setint(result, -1);
        return 0;
    }
    return setkeyprog(key, ul_argstr(img, 2), result);
}

// A negative index, meaning no entry, becomes the empty text, so the getters can pass their search
// result on directly.
static int setprogresult(ul_value *result, int i)
{
    return uli_setstr(result, i >= 0 ? ulmprgl[i].prog : "") < 0 ? -1 : 0;
}

static int ul_kvb_getfuncprog(ul_program_image *img, ul_value *result)
{
    int n = ul_argint(img, 1);
    int i = n >= 1 && n <= 128 ? usp_find(-1, UL_FKEYBASE + (n - 1) * 256, nullptr) : -1;
    return setprogresult(result, i);
}

static int ul_kvb_getkeyprog(ul_program_image *img, ul_value *result)
{
    // Uses the same mask as kvb_defkeyprog, so both reach the same entry.
    return setprogresult(result, usp_find(-1, ul_argint(img, 1) & 0xff, nullptr));
}

static int ul_kvb_getmenuprog(ul_program_image *img, ul_value *result)
{
    return setprogresult(result, usp_findmenuline(ul_argint(img, 1), ul_argint(img, 2)));
}

static int ul_kvb_resetmenuprog(ul_program_image *, ul_value *)
{
    // Drops key assignments as well as menu ones, and does so before the main menu is built again.
    usp_reset();
    uif_bldmainmenu();
    return 0;
}

static int ul_kvb_redefmainmenu(ul_program_image *, ul_value *result)
{
    hg_delmainmenu();
    // Opens a definition that stays open across calls until kvb_endmainmenu closes it with
    // hg_enddef; the menus and texts are defined in between.
    hg_startdef(0);
    uli_setint(result, 0);
    return 0;
}

static int ul_kvb_defmenu(ul_program_image *img, ul_value *result)
{
    int code = ul_argint(img, 1), area = ul_argint(img, 2);
    uli_setint(result, code >= 0 && area >= 0 && hg_defmenu(code, area) ? 0 : -1);
    return 0;
}

static int ul_kvb_defselmenu(ul_program_image *img, ul_value *result)
{
    int code = ul_argint(img, 1), area = ul_argint(img, 2), slot = ul_argint(img, 3);
    uli_setint(result,
               code >= 0 && area >= 0 && slot >= 0 && hg_defselmenu(code, area, slot) ? 0 : -1);
    return 0;
}

static int ul_kvb_defmenutext(ul_program_image *img, ul_value *result)
{
    int line = ul_argint(img, 1);
    uint32_t bits = static_cast<uint32_t>(ul_argint(img, 3));
    uli_setint(result, line >= 0 && hg_dmenuctext(line, ul_argstr(img, 2), bits) ? 0 : -1);
    return 0;
}

static int ul_kvb_endmenu(ul_program_image *, ul_value *result)
{
    uli_setint(result, hg_dmenuend() ? 0 : -1);
    return 0;
}

static int ul_kvb_endmainmenu(ul_program_image *, ul_value *result)
{
    uli_setint(result, hg_enddef());
    return 0;
}

static int ul_kvb_getmenutext(ul_program_image *img, ul_value *result)
{
    const char *t = hg_getmenutext(ul_argint(img, 1), ul_argint(img, 2));
    return uli_setstr(result, t ? t : "") < 0 ? -1 : 0;
}

static int ul_kvb_getmenubitfield(ul_program_image *img, ul_value *result)
{
    uli_setint(result, static_cast<int>(hg_getmenubitfield(ul_argint(img, 1), ul_argint(img, 2))));
    return 0;
}

static int ul_kvb_getclassbitfield(ul_program_image *img, ul_value *result)
{
    uli_setint(result, static_cast<int>(hg_registerclass(ul_argint(img, 1))));
    return 0;
}

// kvb_askmenu (n, texts ...): the program's dynamic choice menu.
#define UL_ASKMENU 52
// Shows up to 15 texts and returns the index of the chosen one, counted from 0. The result stays
// -1 for a bad count, a missing menu or a selection outside the texts.
static int ul_kvb_askmenu(ul_program_image *img, ul_value *result)
{
    int n = ul_argint(img, 1);
    uli_setint(result, -1);
    if (n < 1 || n > 15 || !findmenu(UL_ASKMENU))
        return 0;
    int argc = ul_callargc(img);
    for (int k = 0; k < n; k++) {
        // Text k is argument k + 2 because the first is the count, so n = 3 reads arguments 2 to
        // 4. When the argument count is known, positions past it become empty lines instead of
        // being read.
        const char *t = argc < 0 || k + 2 <= argc ? ul_argstr(img, k + 2) : "";
        if (hg_setdyntext(UL_ASKMENU, k, t) < 0) {
            uli_errstat = -1;
            return -1;
        }
    }
    hg_setdynlinecnt(UL_ASKMENU, n);
    int sel = hg_getsubmenusel(UL_ASKMENU, 0);
    if (sel >= 0 && sel < n)
        uli_setint(result, sel);
    return 0;
}

static int ul_kvb_callmenu(ul_program_image *img, ul_value *result)
{
    int code = ul_argint(img, 1);
    if (uif_ultextflag)
        uif_updatescreen();
    uli_setint(result, runmenufct(code, code, 1));
    return 0;
}

static int ul_kvb_getactmenu(ul_program_image *, ul_value *result)
{
    uli_setint(result, menufctentnum);
    return 0;
}

// Each name is looked up separately, so the order of the table is free, but one unknown name makes
// the whole registration fail.
int ul_regkvbprog()
{
    static const ul_stdentry tab[] = {
        {"kvb_askmenu", ul_kvb_askmenu},
        {"kvb_callmenu", ul_kvb_callmenu},
        {"kvb_defmenuprog", ul_kvb_defmenuprog},
        {"kvb_deffuncprog", ul_kvb_deffuncprog},
        {"kvb_defkeyprog", ul_kvb_defkeyprog},
        {"kvb_defmenu", ul_kvb_defmenu},
        {"kvb_defmenutext", ul_kvb_defmenutext},
        {"kvb_defselmenu", ul_kvb_defselmenu},
        {"kvb_endmainmenu", ul_kvb_endmainmenu},
        {"kvb_endmenu", ul_kvb_endmenu},
        {"kvb_getactmenu", ul_kvb_getactmenu},
        {"kvb_getclassbitfield", ul_kvb_getclassbitfield},
        {"kvb_getfuncprog", ul_kvb_getfuncprog},
        {"kvb_getkeyprog", ul_kvb_getkeyprog},
        {"kvb_getmenubitfield", ul_kvb_getmenubitfield},
        {"kvb_getmenuprog", ul_kvb_getmenuprog},
        {"kvb_getmenutext", ul_kvb_getmenutext},
        {"kvb_redefmainmenu", ul_kvb_redefmainmenu},
        {"kvb_redefmenu", ul_kvb_redefmenu},
        {"kvb_resetmenuprog", ul_kvb_resetmenuprog},
    };
    return ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0]));
}
