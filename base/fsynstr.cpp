// Scanner and recursive-descent parser of SQL statements (grammar in
// fsynstr.h). The parser keeps a count of the grammar symbols pending on its
// way through a statement, as a shift-reduce parser would hold them on its
// stack, and refuses a statement that would need more than DS_MAXSTACK; this
// also bounds the recursion.
//
// An action that finishes a construct (a table of a statement, a value of an
// insert, a field of a create) runs only once the token after it is one the
// grammar allows there, so that a syntax error right after a name is
// reported before the name is acted on; the closing action of a statement
// runs only when ";" is followed by the end of the text.
#include "base/fsynstr.h"

#include <string.h>

int ds_errstat;
char ds_scanstr[DS_MAXTOKEN + 1];

// ---- Scanner ----------------------------------------------------------------

static const unsigned char *scanp;    // next character of the text

void ds_scaninit(const char *text)
{
    scanp = reinterpret_cast<const unsigned char *>(text ? text : "");
    ds_scanstr[0] = 0;
}

static int isletter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

static int isdigitc(int c)
{
    return c >= '0' && c <= '9';
}

// Blanks and control characters separate tokens.
static int isblankc(int c)
{
    return c != 0 && (c <= ' ' || c == 127);
}

static int iscontrol(int c)
{
    return c < ' ' || c == 127;
}

// Appends c to the token text; a token too long is status DS_ETOKEN.
static int addchar(int *n, int c)
{
    if (*n >= DS_MAXTOKEN) {
        ds_errstat = DS_ETOKEN;
        return -1;
    }
    ds_scanstr[(*n)++] = static_cast<char>(c);
    ds_scanstr[*n] = 0;
    return 0;
}

int ds_scanitem()
{
    int n = 0;
    ds_scanstr[0] = 0;
    for (;;) {
        while (isblankc(*scanp))
            scanp++;
        if (scanp[0] != ds_comment[0][0] || scanp[1] != ds_comment[0][1])
            break;
        const char *end = strstr(reinterpret_cast<const char *>(scanp) + 2, ds_comment[1]);
        if (!end) {
            // A comment left open ends the text.
            scanp += strlen(reinterpret_cast<const char *>(scanp));
            return DS_TEND;
        }
        scanp = reinterpret_cast<const unsigned char *>(end) + 2;
    }
    int c = *scanp;
    if (c == 0)
        return DS_TEND;
    if (isletter(c)) {
        while (isletter(*scanp) || isdigitc(*scanp))
            if (addchar(&n, *scanp++) != 0)
                return -1;
        for (int k = 0; k < DS_NKEYWORDS; k++)
            if (strcmp(ds_scanstr, ds_keywords[k]) == 0)
                return DS_TKEYWORD + k;
        return DS_TNAME;
    }
    if (isdigitc(c)) {
        while (isletter(*scanp) || isdigitc(*scanp) || *scanp == '.') {
            int d = *scanp++;
            if (d >= 'a' && d <= 'z')
                d -= 'a' - 'A';
            if (addchar(&n, d) != 0)
                return -1;
        }
        return DS_TNUMBER;
    }
    if (c == '\'' || c == '"') {
        // A doubled quote stands for one quote character, so that any text
        // can be written as a literal; a backslash is an ordinary character.
        scanp++;
        for (;;) {
            int d = *scanp;
            if (d == 0)
                break;
            scanp++;
            if (d == c) {
                if (*scanp != c)
                    break;
                scanp++;
            } else if (iscontrol(d)) {
                continue;
            }
            if (addchar(&n, d) != 0)
                return -1;
        }
        return c == '\'' ? DS_TSTRING : DS_TDSTRING;
    }
    for (int k = 0; k < DS_NOP2; k++)
        if (scanp[0] == static_cast<unsigned char>(ds_op2[k][0]) &&
            scanp[1] == static_cast<unsigned char>(ds_op2[k][1])) {
            memcpy(ds_scanstr, ds_op2[k], 3);
            scanp += 2;
            return DS_TOP2 + k;
        }
    scanp++;
    ds_scanstr[0] = static_cast<char>(c);
    ds_scanstr[1] = 0;
    const char *p = strchr(ds_op1, c);
    return p ? DS_TOP1 + static_cast<int>(p - ds_op1) : DS_TOTHER;
}

int ds_quotestr(const char *s, char *out, int cap)
{
    int n = 0;
    auto put = [&](char c) {
        if (n + 1 >= cap)
            return -1;
        out[n++] = c;
        return 0;
    };
    if (put('\'') != 0)
        return -1;
    for (; *s; s++) {
        if (*s == '\'' && put('\'') != 0)
            return -1;
        if (put(*s) != 0)
            return -1;
    }
    if (put('\'') != 0)
        return -1;
    out[n] = 0;
    return n;
}

// ---- Parser -----------------------------------------------------------------

// The texts that the leaf parsers (literals, fields, table names) save are
// static: none of them recurses, so the recursion of conditions and
// expressions keeps small frames.
static int tok;             // the current token
static int depth;           // grammar symbols pending, as a shift-reduce parser holds them
static ds_actfunc actf;

// Failures inside the parser unwind with -1; ds_errstat says why.
#define TRY(x)                  \
    do {                        \
        if ((x) != 0)           \
            return -1;          \
    } while (0)

static int act(int action, int arg = 0, const char *text = "")
{
    if (actf(action, arg, text) != 0) {
        ds_errstat = DS_EACTION;
        return -1;
    }
    return 0;
}

static int syntaxerr()
{
    ds_errstat = DS_ESYNTAX;
    return -1;
}

static int pushsym()
{
    if (depth + 1 >= DS_MAXSTACK) {
        ds_errstat = DS_ESTACK;
        return -1;
    }
    depth++;
    return 0;
}

// A nonterminal that began at `base` is complete: its symbols make one.
static int reduceto(int base)
{
    depth = base;
    return pushsym();
}

// Takes the current token and reads the next one.
static int shift()
{
    TRY(pushsym());
    tok = ds_scanitem();
    return tok < 0 ? -1 : 0;
}

static int expect(int t)
{
    if (tok != t)
        return syntaxerr();
    return shift();
}

// Copies the current token's text (before it is shifted) into buf.
static void savetext(char *buf)
{
    memcpy(buf, ds_scanstr, strlen(ds_scanstr) + 1);
}

static int compcode(int t)
{
    switch (t) {
    case DS_OEQ: return 1;
    case DS_ONE: return 254;
    case DS_OGT: return 2;
    case DS_OGE: return 252;
    case DS_OLT: return 3;
    case DS_OLE: return 253;
    case DS_KLIKE: return 4;
    case DS_KNEXTTO: return 5;
    case DS_KPREVTO: return 6;
    default: return 0;
    }
}

// A literal VALUE at the current token. With `follow`, the token after it
// must be follow[0] or follow[1] before its actions run, and a token that
// begins no literal is an empty value. Without, such a token is left alone
// and 1 returned (no action run).
static int pliteral(const int *follow)
{
    static char text[3][DS_MAXTOKEN + 1];   // the number, or a date's day, month, year
    int kind = tok;
    int base = depth;
    switch (kind) {
    case DS_TSTRING:
    case DS_KTRUE:
    case DS_KFALSE:
    case DS_KNULL:
        savetext(text[0]);
        TRY(shift());
        break;
    case DS_OMINUS:
        TRY(shift());
        if (tok != DS_TNUMBER)
            return syntaxerr();
        savetext(text[0]);
        TRY(shift());
        break;
    case DS_TNUMBER:
        savetext(text[0]);
        TRY(shift());
        if (tok != DS_OSLASH)
            break;
        // NUMBER / NUMBER / NUMBER: a date
        kind = DS_OSLASH;
        for (int i = 1; i < 3; i++) {
            TRY(expect(DS_OSLASH));
            if (tok != DS_TNUMBER)
                return syntaxerr();
            savetext(text[i]);
            TRY(shift());
        }
        break;
    default:
        if (!follow)
            return 1;
        kind = 0;                       // an empty value
        break;
    }
    if (follow && tok != follow[0] && tok != follow[1])
        return syntaxerr();
    switch (kind) {
    case DS_TSTRING:
        TRY(act(DS_ASTRVALUE, 0, text[0]));
        break;
    case DS_KTRUE:
    case DS_KFALSE:
        TRY(act(kind == DS_KTRUE ? DS_ATRUE : DS_AFALSE));
        TRY(act(DS_ABOOLVALUE));
        break;
    case DS_KNULL:
    case 0:
        TRY(act(DS_AEMPTYVALUE));
        break;
    case DS_OMINUS:
        TRY(act(DS_ANUMBER, 0, text[0]));
        TRY(act(DS_ANEGATE));
        TRY(act(DS_ANUMVALUE));
        break;
    case DS_TNUMBER:
        TRY(act(DS_ANUMBER, 0, text[0]));
        TRY(act(DS_ANUMVALUE));
        break;
    case DS_OSLASH:
        TRY(act(DS_ANUMBER, 0, text[0]));
        TRY(act(DS_ADAYVALUE));
        TRY(act(DS_ANUMBER, 0, text[1]));
        TRY(act(DS_AMONTHVALUE));
        TRY(act(DS_ANUMBER, 0, text[2]));
        TRY(act(DS_AYEARVALUE));
        break;
    }
    return kind == 0 ? 0 : reduceto(base);
}

// FIELD at a NAME: NAME, or NAME . NAME; its actions name the field.
static int pfield()
{
    static char name[DS_MAXTOKEN + 1], field[DS_MAXTOKEN + 1];
    int base = depth;
    savetext(name);
    TRY(shift());
    if (tok == DS_ODOT) {
        TRY(shift());
        if (tok != DS_TNAME)
            return syntaxerr();
        savetext(field);
        TRY(shift());
        TRY(act(DS_ATABLENAME, 0, name));
        TRY(act(DS_AFIELDNAME, 0, field));
    } else {
        TRY(act(DS_AFIELDNAME, 0, name));
    }
    return reduceto(base);
}

static int pexpr();

static int pfactor()
{
    int base = depth;
    switch (tok) {
    case DS_TNAME:
        TRY(pfield());
        TRY(act(DS_ASETTERMFIELD));
        TRY(act(DS_AAREND, 0));
        break;
    case DS_OLPAR:
        TRY(shift());
        TRY(pexpr());
        TRY(expect(DS_ORPAR));
        break;
    case DS_KUPPER:
    case DS_KLOWER: {
        int op = tok == DS_KUPPER ? 6 : 7;
        TRY(shift());
        TRY(expect(DS_OLPAR));
        TRY(pexpr());
        TRY(expect(DS_ORPAR));
        TRY(act(DS_AAROP, op));
        TRY(act(DS_AAREND, op));
        break;
    }
    default: {
        int r = pliteral(nullptr);
        if (r < 0)
            return -1;
        if (r == 1)
            TRY(act(DS_AEMPTYVALUE));   // nothing at all: an empty value
        TRY(act(DS_AAREND, 0));
        break;
    }
    }
    return reduceto(base);
}

// The * / % operators after a first factor.
static int ptermrest(int base)
{
    for (;;) {
        int op = tok == DS_OSTAR ? 3 : tok == DS_OSLASH ? 4 : tok == DS_OPERCENT ? 5 : 0;
        if (!op)
            return 0;
        TRY(act(DS_AAROP, op));
        TRY(shift());
        TRY(pfactor());
        TRY(act(DS_AAREND, op));
        TRY(reduceto(base));
    }
}

// The + - operators after a first term.
static int pexprrest(int base)
{
    for (;;) {
        int op = tok == DS_OPLUS ? 1 : tok == DS_OMINUS ? 2 : 0;
        if (!op)
            return 0;
        TRY(act(DS_AAROP, op));
        TRY(shift());
        int tbase = depth;
        TRY(pfactor());
        TRY(ptermrest(tbase));
        TRY(act(DS_AAREND, op));
        TRY(reduceto(base));
    }
}

static int pexpr()
{
    int base = depth;
    TRY(pfactor());
    TRY(ptermrest(base));
    return pexprrest(base);
}

static int pcond(int allowexpr);

// NOT-part. Returns 0 for a condition; with allowexpr (directly inside
// parentheses) 1 for a bare expression, which the caller must close with
// ")" to make it a factor. "(" is both a parenthesised condition and the
// start of an expression; which one shows inside.
static int pnotpart(int allowexpr)
{
    int base = depth;
    if (tok == DS_KNOT) {
        TRY(shift());
        if (pnotpart(0) < 0)
            return -1;
        TRY(act(DS_AEXPROP, 4));
        return reduceto(base);
    }
    if (tok == DS_OLPAR) {
        TRY(shift());
        int r = pcond(1);
        if (r < 0)
            return -1;
        TRY(expect(DS_ORPAR));
        TRY(reduceto(base));
        if (r == 0)
            return 0;
        TRY(ptermrest(base));
        TRY(pexprrest(base));
    } else {
        TRY(pexpr());
    }
    int op = compcode(tok);
    if (!op)
        return allowexpr ? 1 : syntaxerr();
    TRY(act(DS_ACOMPOP, op));
    TRY(shift());
    TRY(pexpr());
    TRY(act(DS_ACOMPEND));
    TRY(act(DS_AEXPREND, 1));
    TRY(reduceto(base));
    return 0;
}

static int pandpart(int allowexpr)
{
    int base = depth;
    int r = pnotpart(allowexpr);
    if (r != 0)
        return r;
    while (tok == DS_KAND) {
        TRY(act(DS_AEXPROP, 2));
        TRY(shift());
        if (pnotpart(0) < 0)
            return -1;
        TRY(act(DS_AEXPREND, 2));
        TRY(reduceto(base));
    }
    return 0;
}

static int pcond(int allowexpr)
{
    int base = depth;
    int r = pandpart(allowexpr);
    if (r != 0)
        return r;
    if (tok == DS_KOR) {
        TRY(act(DS_AEXPROP, 3));
        TRY(shift());
        if (pcond(0) < 0)
            return -1;
        TRY(act(DS_AEXPREND, 3));
    }
    return reduceto(base);
}

// ";" and the end of the text close a statement; then its last action runs.
static int pend(int action, const char *text = "")
{
    TRY(expect(DS_OSEMI));
    if (tok != DS_TEND)
        return syntaxerr();
    return act(action, 0, text);
}

// A table NAME of an insert, delete or select, acted on once the token
// after it is one of the two allowed there (or a third, when given).
static int ptable(int f1, int f2, int f3 = -2)
{
    char name[DS_MAXTOKEN + 1];
    if (tok != DS_TNAME)
        return syntaxerr();
    savetext(name);
    TRY(shift());
    if (tok != f1 && tok != f2 && tok != f3)
        return syntaxerr();
    return act(DS_ATABLE, 0, name);
}

// NAME { , NAME } [ where COND ] ; of a delete or select.
static int ptablesandcond(int endaction)
{
    for (;;) {
        TRY(ptable(DS_OCOMMA, DS_KWHERE, DS_OSEMI));
        if (tok != DS_OCOMMA)
            break;
        TRY(shift());
    }
    if (tok == DS_KWHERE) {
        TRY(shift());
        if (pcond(0) < 0)
            return -1;
    }
    return pend(endaction);
}

static int pcreate()
{
    char name[DS_MAXTOKEN + 1];
    TRY(shift());
    TRY(expect(DS_KTABLE));
    TRY(act(DS_AOPEN, 1));
    if (tok != DS_TNAME)
        return syntaxerr();
    savetext(name);
    TRY(shift());
    if (tok != DS_OLPAR)
        return syntaxerr();
    TRY(act(DS_ATABSTART, 0, name));
    TRY(shift());
    for (;;) {
        if (tok != DS_TNAME)
            return syntaxerr();
        savetext(name);
        TRY(shift());
        if (tok < DS_KINTEGER || tok > DS_KBOOLEAN)
            return syntaxerr();
        int type = tok - DS_KINTEGER + 2;
        TRY(shift());
        if (tok != DS_OCOMMA && tok != DS_ORPAR)
            return syntaxerr();
        TRY(act(DS_ATYPE, type));
        TRY(act(DS_ATABENTRY, 0, name));
        if (tok == DS_ORPAR)
            break;
        TRY(shift());
    }
    TRY(shift());
    return pend(DS_ATABEND);
}

static int pdrop()
{
    char name[DS_MAXTOKEN + 1];
    TRY(shift());
    TRY(expect(DS_KTABLE));
    TRY(act(DS_AOPEN, 1));
    if (tok != DS_TNAME)
        return syntaxerr();
    savetext(name);
    TRY(shift());
    return pend(DS_ATABDROP, name);
}

static int pinsert()
{
    static const int follow[2] = {DS_OCOMMA, DS_ORPAR};
    TRY(shift());
    TRY(expect(DS_KINTO));
    TRY(act(DS_AOPEN, 1));
    TRY(ptable(DS_KVALUES, DS_KVALUES));
    TRY(shift());
    if (tok != DS_OLPAR)
        return syntaxerr();
    TRY(act(DS_AVALUEINIT));
    TRY(shift());
    for (;;) {
        TRY(pliteral(follow));
        TRY(act(DS_ASTOREVALUE));
        if (tok == DS_ORPAR)
            break;
        TRY(shift());
    }
    TRY(shift());
    return pend(DS_AENDVALUES);
}

static int pdelete()
{
    TRY(shift());
    TRY(expect(DS_KFROM));
    TRY(act(DS_AOPEN, 1));
    return ptablesandcond(DS_AENDDELETE);
}

static int pselect()
{
    TRY(shift());
    if (tok != DS_TNAME && tok != DS_KFROM)
        return syntaxerr();
    TRY(act(DS_AOPEN, 0));
    TRY(act(DS_AINITSELECT));
    if (tok == DS_TNAME)
        for (;;) {
            TRY(pfield());
            if (tok != DS_OCOMMA && tok != DS_KFROM)
                return syntaxerr();
            TRY(act(DS_ASELFIELD));
            if (tok == DS_KFROM)
                break;
            TRY(shift());
            if (tok != DS_TNAME)
                return syntaxerr();
        }
    TRY(shift());
    return ptablesandcond(DS_AENDSELECT);
}

static int phelp()
{
    char name[DS_MAXTOKEN + 1];
    TRY(shift());
    if (tok != DS_OSEMI && tok != DS_TNAME)
        return syntaxerr();
    TRY(act(DS_AOPEN, 0));
    if (tok == DS_OSEMI)
        return pend(DS_AHELP);
    savetext(name);
    TRY(shift());
    return pend(DS_AHELPTAB, name);
}

int ds_parsestr(const char *text, ds_actfunc act)
{
    ds_errstat = 0;
    actf = act;
    depth = 0;
    ds_scaninit(text);
    tok = ds_scanitem();
    if (tok < 0)
        return -1;
    switch (tok) {
    case DS_KCREATE: return pcreate();
    case DS_KDROP: return pdrop();
    case DS_KINSERT: return pinsert();
    case DS_KDELETE: return pdelete();
    case DS_KSELECT: return pselect();
    case DS_KHELP: return phelp();
    default: return syntaxerr();
    }
}

void ds_reset()
{
    ds_errstat = 0;
    ds_scanstr[0] = 0;
    ds_scaninit("");
    tok = DS_TEND;
    depth = 0;
    actf = nullptr;
}
