// List generator: the script compiler (action routines building the command
// tree) and the program; see tabulair.h. The netlist model and the runner
// are in tabrun.cpp.
#include "compilers/tabulair.h"

#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/sysutil.h"
#include "compilers/tabulairtab.h"

namespace compilers {

// Compiles a list script into a tree of commands and runs the whole program around it. The parser
// calls tb_dispatch with action numbers, and the action routines share tb_b: a stack of open
// command lists, a stack of enclosing loops and the place for the next print item. Commands are
// linked into tb_top as soon as they are created, so a failed compile leaves a partial tree that
// freecmds can release. tb_main reads the netlist first, then compiles the script, and writes the
// list last, because the script supplies the extension of the output file.
tb_cmd *tb_top;
// Kept with its leading dot and appended to the project name as it is; empty when the script gives
// none.
char tb_ext[TB_MAXEXT + 1];

namespace {

// Looked up by key through cf_msg and cf_print; the null pair ends the table.
const cf_msgdef tb_msgs[] = {
    {"MSGSTART0", "=====================================\n"},
    {"MSGSTART1", "USER PROGRAMMABLE LIST GENERATOR V4.0\n"},
    {"MSGSTART2", "=====================================\n\n"},
    {"MSGSTART3", "Listengenerator der Leiterplatten-Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: TABULAIR scriptfile projectfile jobname\n"},
    {"MSGPERRRW", "Listenbeschreibung Dateilesefehler"},
    {"MSGPERRSTK", "Listenbeschreibung Ausdruck zu komplex"},
    {"MSGPERRNFILE", "Listenbeschreibung nicht gefunden"},
    {"MSGPERRITLEN", "Listenbeschreibung Dateielement zu lang"},
    {"MSGPERRSYNTX", "Syntaxfehler bei '%s'"},
    {"MSGPERROTHER", "Allgemeiner Listenbeschreibung-Analyser-Fehler"},
    {"MSGREADSTOP", "Abbruch ohne Ausgabe von Daten.\n"},
    {"MSGWRITEFAIL", "Schreibfehler, Ausgabedaten gestoert!\n"},
    {"MSGEXTERR", "Listenbeschreibung fehlerhafte Extension '%s'"},
    {"MSGRANGERR", "Unerlaubte range-Verschachtelung"},
    {"MSGILLFORM", "Unerlaubte Formatangabe fuer dieses Element"},
    {"MSGATTRERR", "Attributwert nicht besetzt"},
    {"MSGNOJOB", "Netzliste '%s' nicht gefunden"},
    {nullptr, nullptr},
};

// The top list takes one entry as well, so 63 bodies can be nested.
#define TB_MAXBLOCKS 64         // nested FOR and IF bodies
#define TB_MAXLOOPS 8           // nested loops (the range rules allow 3)

struct tb_block {
    tb_cmd **tail;              // where the block's next command goes
    // The command whose body is being filled, null for the top list; p_beginelse needs it to reach
    // the else list.
    tb_cmd *owner;
};

// The state of the compile, handed to the action routines.
struct tb_build {
    tb_block blocks[TB_MAXBLOCKS];
    int nblocks;
    // Range numbers of the enclosing loops, outermost first. List prints are entered here too,
    // although they open no block.
    int loops[TB_MAXLOOPS];
    int nloops;
    // Not put back when a nested loop or condition ends, so it serves only while a header or a
    // list print is being read.
    tb_cmd *cur;                // the loop or condition being read
    // Address of the pointer to fill, so that the first item of a list and later ones are appended
    // in the same way.
    tb_item **items;            // where the next print item goes
    tb_item *lastitem;
    int value;                  // value id of the last value keyword
    // Room for the "$", TB_MAXNAME characters and the terminator.
    char valattr[TB_MAXNAME + 2];
    char name[TB_MAXNAME + 1];
    long cardinal;
};

tb_build tb_b;

// Leaves the cause in s_errstat, from which scripterr picks the message.
int fail(int status)
{
    s_errstat = status;
    return -1;
}

// The next pointer is read before the item is freed.
void freeitems(tb_item *it)
{
    while (it) {
        tb_item *n = it->next;
        m_free(it);
        it = n;
    }
}

// Goes along next in a loop and recurses only into bodies and else lists, so the depth follows the
// nesting, which TB_MAXBLOCKS bounds, and not the length of the script.
void freecmds(tb_cmd *c)
{
    while (c) {
        tb_cmd *n = c->next;
        freeitems(c->elems);
        freeitems(c->seps);
        freecmds(c->body);
        freecmds(c->elselist);
        m_free(c);
        c = n;
    }
}

// A new command of kind appended to the current block; null after the
// memory error.
tb_cmd *newcmd(tb_build *b, int kind)
{
    tb_cmd *c = static_cast<tb_cmd *>(m_malloc(sizeof(tb_cmd)));
    if (!c) {
        sizeerr();
        // sizeerr has printed the error already; this status marks it as reported.
        s_errstat = CF_REPORTED;
        return nullptr;
    }
    memset(c, 0, sizeof *c);
    c->kind = kind;
    tb_block *bl = &b->blocks[b->nblocks - 1];
    *bl->tail = c;
    // The tail first points at the list head and then at the next field of the last command, so an
    // empty list needs no special case.
    bl->tail = &c->next;
    return c;
}

// The owner is already linked into the outer list, whose tail now points at the owner's next.
// Popping this block therefore continues right after the owner.
int pushblock(tb_build *b, tb_cmd *owner, tb_cmd **head)
{
    if (b->nblocks == TB_MAXBLOCKS)
        return fail(S_ERRSTACK);
    b->blocks[b->nblocks].tail = head;
    b->blocks[b->nblocks].owner = owner;
    b->nblocks++;
    return 0;
}

tb_item *newitem(tb_build *b, int kind)
{
    tb_item *it = static_cast<tb_item *>(m_malloc(sizeof(tb_item)));
    if (!it) {
        sizeerr();
        s_errstat = CF_REPORTED;
        return nullptr;
    }
    memset(it, 0, sizeof *it);
    it->kind = kind;
    // printitems divides by scale, so an item without a unit needs 1 here, not the 0 of the
    // memset.
    it->scale = 1.0;
    if (b->items) {
        *b->items = it;
        b->items = &it->next;
    } else {
        m_free(it);             // no list open: cannot happen with the tables
        return nullptr;
    }
    b->lastitem = it;
    return it;
}

// Copies the text, since the scanner's token changes as parsing goes on; text longer than the
// item's field is cut.
int textitem(tb_build *b, const char *text)
{
    tb_item *it = newitem(b, 1);
    if (!it)
        return -1;
    snprintf(it->text, sizeof it->text, "%s", text);
    return 0;
}

// 1 when a loop of a range that value id needs encloses it.
int valueset(const tb_build *b, int id)
{
    // Per value id: the ranges of which one must enclose it (bits 1 << range),
    // 0 none needed.
    static const int need[18] = {
        0,
        1 << 3,                 // "$" name: parts
        (1 << 1) | (1 << 4),    // attribute values
        (1 << 1) | (1 << 4),
        (1 << 1) | (1 << 4),
        0,                      // COUNTVALUE
        (1 << 3) | (1 << 5),    // FREEPINS
        (1 << 2) | (1 << 5),    // net values
        (1 << 2) | (1 << 5),
        (1 << 2) | (1 << 5),
        (1 << 2) | (1 << 5),
        (1 << 3) | (1 << 5),    // part values
        (1 << 3) | (1 << 5),
        1 << 5,                 // pin values
        1 << 5,
        (1 << 3) | (1 << 5),    // PINCOUNT
        (1 << 2) | (1 << 5),    // PRIORITY
        0,                      // PROJECTNAME
    };
    // Any enclosing loop counts, not just the innermost. Id 12 needs bit 8 or 32 (parts or pins):
    // inside a loop over parts, 1 << 3 = 8 matches; inside a loop over nets alone, 1 << 2 = 4 does
    // not, and the value is refused.
    if (need[id] == 0)
        return 1;
    for (int i = 0; i < b->nloops; i++)
        if (need[id] & (1 << b->loops[i]))
            return 1;
    return 0;
}

// A cardinal: digits only, at most what an int holds.
int cardinal(tb_build *b, int sign)
{
    const char *s = s_scanstr;
    if (!*s)
        return fail(TB_ERRFORM);
    long v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9')
            return fail(TB_ERRFORM);
        v = v * 10 + (*s - '0');
        // Tested after each digit, so a long run of digits is refused early, before v can outgrow
        // a 64-bit long.
        if (v > INT_MAX)
            return fail(TB_ERRFORM);
    }
    // A negative sign is how a field length asks for left alignment: 8 becomes -8, and printitems
    // builds "%-8s" from it.
    b->cardinal = sign * v;
    return 0;
}

// A decimal number with an optional fraction and exponent.
int decimal(const char *s, double *out)
{
    // The form is checked by hand because strtod alone would also take leading blanks, hexadecimal
    // or "inf". "12.", "1.5E-3" and "7" pass; ".5", "1E" and "1e3" do not, and then *out is left
    // unchanged.
    const char *p = s;
    if (!isdigit(static_cast<unsigned char>(*p)))
        return -1;
    while (isdigit(static_cast<unsigned char>(*p)))
        p++;
    if (*p == '.') {
        p++;
        while (isdigit(static_cast<unsigned char>(*p)))
            p++;
    }
    if (*p == 'E') {
        p++;
        if (*p == '+' || *p == '-')
            p++;
        if (!isdigit(static_cast<unsigned char>(*p)))
            return -1;
        while (isdigit(static_cast<unsigned char>(*p)))
            p++;
    }
    if (*p)
        return -1;
    *out = strtod(s, nullptr);
    return 0;
}

// ---- Action routines ----------------------------------------------------------------

int p_storeextension(tb_build *, int)
{
    size_t n = strlen(s_scanstr);
    if (s_scanstr[0] != '.' || n > TB_MAXEXT)
        return fail(TB_ERREXT);
    // n is at most TB_MAXEXT here, so the copy with its terminator just fits.
    memcpy(tb_ext, s_scanstr, n + 1);
    return 0;
}

// Opens the item list of a plain print; the items that follow are appended to elems.
int p_storeprint(tb_build *b, int)
{
    tb_cmd *c = newcmd(b, 5);
    if (!c)
        return -1;
    b->items = &c->elems;
    return 0;
}

// Separators are read first, so items go to seps until p_endsep turns to elems. No block is
// opened, since a list print contains items but no commands.
int p_storeprintfor(tb_build *b, int)
{
    tb_cmd *c = newcmd(b, 6);
    if (!c)
        return -1;
    b->cur = c;
    b->items = &c->seps;
    return 0;
}

int p_endsep(tb_build *b, int)
{
    b->items = &b->cur->elems;
    return 0;
}

// Takes off the loop that p_range entered; with items null, newitem refuses anything until the
// next print opens a list.
int p_endprintfor(tb_build *b, int)
{
    b->nloops--;
    b->items = nullptr;
    return 0;
}

// Opens the block for the body; the entry in loops comes separately from p_range, once the range
// is known.
int p_storefor(tb_build *b, int)
{
    tb_cmd *c = newcmd(b, 3);
    if (!c)
        return -1;
    b->cur = c;
    return pushblock(b, c, &c->body);
}

// Undoes both p_storefor and p_range, so each loop must have passed through the two of them.
int p_endfor(tb_build *b, int)
{
    b->nblocks--;
    b->nloops--;
    return 0;
}

// A condition opens a block but no loop, so values in its body are still judged by the loops
// around it.
int p_storeif(tb_build *b, int)
{
    tb_cmd *c = newcmd(b, 4);
    if (!c)
        return -1;
    b->cur = c;
    return pushblock(b, c, &c->body);
}

// Stays in the same block and only moves its tail, so p_endif pops one block with or without an
// else part.
int p_beginelse(tb_build *b, int)
{
    tb_block *bl = &b->blocks[b->nblocks - 1];
    bl->tail = &bl->owner->elselist;
    return 0;
}

int p_endif(tb_build *b, int)
{
    b->nblocks--;
    return 0;
}

int p_storecount(tb_build *b, int)
{
    return newcmd(b, 1) ? 0 : -1;
}

int p_storecountup(tb_build *b, int)
{
    return newcmd(b, 2) ? 0 : -1;
}

// The range of the loop being read: attribute instances and nets only
// outermost, parts outermost or in nets, part attributes in parts, pins in
// nets or parts.
int p_range(tb_build *b, int kind)
{
    // The innermost loop decides, 0 meaning none. Pins in parts in nets has loops {2, 3}: the
    // parent is 3 and is allowed, while nets inside any loop are refused.
    int parent = b->nloops > 0 ? b->loops[b->nloops - 1] : 0;
    int ok = kind == 1 || kind == 2 ? parent == 0
             : kind == 3            ? parent == 0 || parent == 2
             : kind == 4            ? parent == 3
                                    : parent == 2 || parent == 3;
    if (!ok || b->nloops == TB_MAXLOOPS)
        return fail(TB_ERRRANGE);
    tb_cmd *c = b->cur;
    c->range = kind;
    c->parent = parent;
    // Lets a pin loop inside parts know that a net loop lies further out, so that loop shows just
    // the part's pins on that net.
    for (int i = 0; i < b->nloops; i++)
        if (b->loops[i] == 2)
            c->innets = 1;
    // The "$" is added because the instance names compared with it carry one, as in "$plname".
    if (kind == 1)
        snprintf(c->rangeattr, sizeof c->rangeattr, "$%s", b->name);
    // Entered once the range is accepted, so values read from now on are checked with this loop
    // included.
    b->loops[b->nloops++] = kind;
    return 0;
}

int p_quotesprint(tb_build *b, int)
{
    return textitem(b, "\"");
}

int p_crprint(tb_build *b, int)
{
    return textitem(b, "\n");
}

int p_tabprint(tb_build *b, int)
{
    return textitem(b, "\t");
}

int p_stringprint(tb_build *b, int)
{
    return textitem(b, s_scanstr);
}

// Checks the value and keeps its id and attribute name, until p_storeattr makes a print item of it
// or p_cstoreattrl or p_cstoreattrr makes it a side of a condition.
int p_value(tb_build *b, int id)
{
    if (!valueset(b, id))
        return fail(TB_ERRATTR);
    b->value = id;
    if (id == 1)
        snprintf(b->valattr, sizeof b->valattr, "$%s", b->name);
    else
        b->valattr[0] = '\0';
    return 0;
}

int p_storeattr(tb_build *b, int)
{
    // Kind 3 marks a part attribute, 2 other values; printitems treats both as values and fetches
    // them by id.
    tb_item *it = newitem(b, b->value == 1 ? 3 : 2);
    if (!it)
        return -1;
    it->value = b->value;
    snprintf(it->text, sizeof it->text, "%s", b->valattr);
    return 0;
}

// Format actions change the item added last, so they have to come after p_storeattr; the length
// itself comes from the preceding cardinal action.
int p_fieldlen(tb_build *b, int)
{
    b->lastitem->len = static_cast<int>(b->cardinal);
    b->lastitem->haslen = 1;
    return 0;
}

int p_zeropad(tb_build *b, int)
{
    b->lastitem->zero = 1;
    return 0;
}

int p_decimals(tb_build *b, int)
{
    b->lastitem->dec = static_cast<int>(b->cardinal);
    b->lastitem->hasdec = 1;
    return 0;
}

// Has effect on float values alone, since printitems does not use the scale for strings and
// integers.
int p_floatmm(tb_build *b, int)
{
    b->lastitem->scale = TB_MMSCALE;
    return 0;
}

int p_floatinch(tb_build *b, int)
{
    b->lastitem->scale = TB_INCHSCALE;
    return 0;
}

int p_cardinal(tb_build *b, int)
{
    return cardinal(b, 1);
}

int p_mcardinal(tb_build *b, int)
{
    return cardinal(b, -1);
}

int p_exists(tb_build *b, int)
{
    b->cur->cmp = 2;
    return 0;
}

// The type of the left value sets how the whole condition is compared; the right side is then read
// as that type.
int p_cstoreattrl(tb_build *b, int)
{
    tb_cmd *c = b->cur;
    c->lval = b->value;
    c->vtype = tb_valtype(b->value);
    snprintf(c->lattr, sizeof c->lattr, "%s", b->valattr);
    return 0;
}

// A nonzero rval makes compare read this value instead of a constant.
int p_cstoreattrr(tb_build *b, int)
{
    tb_cmd *c = b->cur;
    c->rval = b->value;
    snprintf(c->rattr, sizeof c->rattr, "%s", b->valattr);
    return 0;
}

int p_stringvalue(tb_build *b, int)
{
    snprintf(b->cur->sconst, sizeof b->cur->sconst, "%s", s_scanstr);
    return 0;
}

int p_intvalue(tb_build *b, int)
{
    b->cur->iconst = b->cardinal;
    return 0;
}

int p_float(tb_build *b, int)
{
    if (decimal(s_scanstr, &b->cur->fconst) != 0)
        return fail(TB_ERRFORM);
    return 0;
}

// Stored widths and distances are divided by this scale for printing, so a constant is multiplied
// by it to be comparable. It must follow p_float, which sets fconst.
int p_scale(tb_build *b, int unit)
{
    b->cur->fconst *= unit == 1 ? TB_MMSCALE : TB_INCHSCALE;
    return 0;
}

// The tables pass the code of the operator as parameter; compare in tabrun.cpp gives it its
// meaning.
int p_compare(tb_build *b, int cmp)
{
    b->cur->cmp = cmp;
    return 0;
}

// Lower case makes the spelling in the script irrelevant, but the lookup uses strcmp, so a netlist
// attribute with capitals in its name is not found.
int p_name(tb_build *b, int)
{
    size_t n = strnlen(s_scanstr, TB_MAXNAME);
    memcpy(b->name, s_scanstr, n);
    b->name[n] = '\0';
    for (char *p = b->name; *p; p++)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return 0;
}

// The routine of each action number, in the tables' action order.
typedef int (*tb_routine)(tb_build *b, int param);
#define TB_ENTRY(name) name,
// Action numbers index this array, so the order of the macro list must match the tables, and each
// name in it needs a routine above with this signature.
const tb_routine tb_routines[] = {TABULAIRTAB_ROUTINES(TB_ENTRY)};
#undef TB_ENTRY

int tb_dispatch(void *ctx, int action, int param)
{
    return cf_dispatch(tb_routines, ctx, action, param);
}

// The error line of a failed parse: the compile errors with the current
// token as item, the rest as every program prints them.
void scripterr(void)
{
    // Indexed by the distance from TB_ERREXT, so the four status codes must be consecutive and in
    // this order.
    static const char *const keys[] = {"MSGEXTERR", "MSGRANGERR", "MSGILLFORM", "MSGATTRERR"};
    if (s_errstat >= TB_ERREXT && s_errstat <= TB_ERRATTR) {
        strerritem(s_scanstr);
        prterr(cf_msg(keys[s_errstat - TB_ERREXT]));
        return;
    }
    parseerr();
}

int tb_compile(const char *src, int isfile)
{
    // The earlier tree and extension go first, so scripts can be compiled one after another. After
    // a failure the partial tree stays in tb_top until the next compile or tb_freescript.
    freecmds(tb_top);
    tb_top = nullptr;
    tb_ext[0] = '\0';
    memset(&tb_b, 0, sizeof tb_b);
    // The bottom block appends to tb_top itself and has no owner.
    tb_b.blocks[0].tail = &tb_top;
    tb_b.nblocks = 1;
    return cf_parse(&tabulairtab, tb_dispatch, &tb_b, src, isfile, scripterr);
}

} // namespace

const cf_program tb_program = {"tabulmsg", tb_msgs, 4, TB_MAXFNAME};

// 0 string, 1 integer, 2 float; an id outside the table counts as string. It must agree with
// strvalue, intvalue and floatvalue, because an id sent to the wrong one yields just "" or 0.
int tb_valtype(int id)
{
    static const int types[18] = {0, 0, 1, 0, 0, 1, 1, 2, 0, 1, 1, 1, 0, 0, 2, 1, 1, 0};
    return id >= 0 && id < 18 ? types[id] : 0;
}

void tb_freescript(void)
{
    freecmds(tb_top);
    tb_top = nullptr;
    tb_ext[0] = '\0';
}

int tb_compilefile(const char *path)
{
    return tb_compile(path, 1);
}

int tb_compiletext(const char *text)
{
    return tb_compile(text, 0);
}

int tb_main(int argc, char **argv)
{
    if (cf_start(&tb_program, argc, argv) != 0)
        return -1;
    // The 5 extra bytes hold a four-character extension, such as the ".usf" appended below, and
    // the terminator.
    char script[TB_MAXFNAME + 5], project[TB_MAXFNAME + 5], job[TB_MAXFNAME + 1];
    if (cf_formname(argv[1], su_formename, script, TB_MAXFNAME + 1) != 0 ||
        cf_formname(argv[2], su_formename, project, TB_MAXFNAME + 1) != 0 ||
        cf_formname(argv[3], su_formdname, job, TB_MAXFNAME + 1) != 0)
        return -1;
    char db[sizeof project + 4], list[sizeof project + TB_MAXEXT];
    snprintf(db, sizeof db, "%s.ddb", project);
    strcat(script, ".usf");
    s_linenumber = 0;
    errflag = 0;
    // A missing job is found out before the script is compiled, and no output file has been opened
    // by then.
    if (tb_readnet(db, job) != 0) {
        // A project without the job's netlist: the job is named, not a
        // general database fault.
        if (d_errstat == DDB_ENOTFOUND) {
            strerritem(job);
            prterr(cf_msg("MSGNOJOB"));
        } else
            dberr();
        cf_print("MSGREADSTOP");
        tb_reset();
        return -1;
    }
    // cf_parse was given scripterr for the error line, so only the closing line is added here.
    if (tb_compilefile(script) != 0) {
        cf_print("MSGREADSTOP");
        tb_reset();
        return -1;
    }
    // The extension is known only after the compile; the list takes the project's name, so jobs of
    // one project with the same extension write the same file.
    snprintf(list, sizeof list, "%s%s", project, tb_ext);
    int r = tb_writelist(list, job);
    // Tree and netlist are no longer needed once the list is written, so they go before the result
    // is judged, on both paths.
    tb_reset();
    if (r != 0) {
        cf_print("MSGWRITEFAIL");
        return -1;
    }
    cf_print("MSGNOERRS");
    return 0;
}

} // namespace compilers
