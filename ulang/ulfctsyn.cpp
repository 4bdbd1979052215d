// Grammar functions: a program that carries grammar tables (its "#bnf"
// section, stored with it and read by the loader) parses a text file or a
// string with them. A table-driven scanner cuts the input into tokens, the
// LR driver shifts and reduces over the state lists, and the tables' actions
// call the program's own functions with an integer argument; an action may
// read the current token text and line and open an include file.
//
// Token numbers: 0 end of input, 1 a character that is no operator, 2
// identifier, 3 number, 4 single-quoted string, 5 double-quoted string, 6
// end of line (only while line ends are recognised), 7 end of an include
// file, 8 + k keyword k, 8 + K + j two-character operator j, 8 + K + D + j
// one-character operator j (K keywords, D two-character operators).
//
// Module state (one parse at a time): the status of the last parse, the line
// of the current input, the running flag, the line-end switch, the scanner's
// token text and the text of the current token, the state stack, and the
// input levels (file or text, saved line number and push-back state), with
// the current character and its push-back flag.
//
// Invariants while a parse runs: 1 <= statesp <= SYN_MAXSTATES; 1 <=
// filecount <= SYN_MAXLEVELS; token texts are terminated and at most
// SYN_MAXTOKEN characters. Table entries are checked against the table
// sizes before use, since the tables come from a file.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "ulang/ulfctsyn.h"
#include "ulang/ulstd.h"

#define SYN_MAXSTATES 2000
#define SYN_MAXLEVELS 20
#define SYN_MAXTOKEN 80
#define SYN_ENDMARK (-2)
// Reductions between two tokens taken: sound tables stay far below it even
// when a full stack of unit productions unwinds; damaged ones can reduce and
// go to the same state for ever.
#define SYN_MAXCHAIN (10 * SYN_MAXSTATES + 10000)
// Ends of the input handed to the parser: a sound parse takes the end once
// and may look at it once more; damaged tables can take it for ever.
#define SYN_MAXENDS 100

namespace ulang {

int s_errstat;
int s_linenumber;
int s_scanactive;
int eolnrecog;
char nscanstr[SYN_MAXTOKEN + 1];
char s_scanstr[SYN_MAXTOKEN + 1];
int statestack[SYN_MAXSTATES];
int statesp;

struct syn_level {
    FILE *file;
    char *string;                // own copy of a text input, or null
    size_t pos;
    int line;                    // saved while a deeper level reads
    int curchar, unsc;           // saved push-back state
};
syn_level filestack[SYN_MAXLEVELS];
int filecount;
int curscchar;
int unscflag;

namespace {

const parser_tables *gram;
ul_program_image *parseimg;

// ---- Input levels ---------------------------------------------------------------

syn_level *curlevel()
{
    return filecount > 0 ? &filestack[filecount - 1] : nullptr;
}

// Opens a file (or, with an empty name, the text) as a new level: 0, or -1
// with the status 3 (cannot open) or 4 (too many levels). Sets no status
// when `quiet`.
int openlevel(const char *name, const char *text, int quiet)
{
    if (filecount >= SYN_MAXLEVELS) {
        if (!quiet)
            s_errstat = 4;
        return -1;
    }
    syn_level lv = {nullptr, nullptr, 0, 1, 0, 0};
    if (name && *name) {
        lv.file = fopen(name, "r");
        if (!lv.file) {
            if (!quiet)
                s_errstat = 3;
            return -1;
        }
    } else {
        size_t n = strlen(text ? text : "");
        lv.string = static_cast<char *>(m_malloc(n + 1));
        if (!lv.string) {
            if (!quiet)
                s_errstat = 3;
            return -1;
        }
        memcpy(lv.string, text ? text : "", n + 1);
    }
    if (syn_level *below = curlevel()) {
        below->line = s_linenumber;
        below->curchar = curscchar;
        below->unsc = unscflag;
    }
    unscflag = 0;
    curscchar = 0;
    s_linenumber = 1;
    filestack[filecount++] = lv;
    return 0;
}

// Closes the current level: 0, or -1 with status 5 when closing fails.
int closelevel()
{
    syn_level *lv = curlevel();
    if (!lv)
        return 0;
    int r = 0;
    if (lv->file && fclose(lv->file) != 0)
        r = -1;
    m_free(lv->string);
    filecount--;
    if (r < 0 && s_errstat == 0)
        s_errstat = 5;
    if (filecount > 0 && s_errstat == 0) {
        syn_level *below = curlevel();
        s_linenumber = below->line;
        curscchar = below->curchar;
        unscflag = below->unsc;
    }
    return r;
}

void closeall()
{
    while (filecount > 0)
        closelevel();
}

// ---- Characters -------------------------------------------------------------------

// The next character, or SYN_ENDMARK at the end of the current level (again
// on every further read). A read error sets status 5 and reads as the end.
int nextch()
{
    int c;
    if (unscflag) {
        unscflag = 0;
        c = curscchar;
    } else {
        syn_level *lv = curlevel();
        if (!lv) {
            c = SYN_ENDMARK;
        } else if (lv->file) {
            c = getc(lv->file);
            if (c == EOF) {
                if (ferror(lv->file) && s_errstat == 0)
                    s_errstat = 5;
                c = SYN_ENDMARK;
            }
        } else {
            c = static_cast<unsigned char>(lv->string[lv->pos]);
            if (c == 0)
                c = SYN_ENDMARK;
            else
                lv->pos++;
        }
        curscchar = c;
    }
    if (c == '\n')
        s_linenumber++;
    return c;
}

// Pushes the last character back.
void unreadch()
{
    unscflag = 1;
    if (curscchar == '\n')
        s_linenumber--;
}

// ---- Scanner ----------------------------------------------------------------------

bool isletter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isdigitc(int c)
{
    return c >= '0' && c <= '9';
}

int toklen;

// Appends to the token text: false (status 6) when it grows too long.
bool addch(int c)
{
    if (toklen >= SYN_MAXTOKEN) {
        s_errstat = 6;
        return false;
    }
    nscanstr[toklen++] = static_cast<char>(c);
    nscanstr[toklen] = 0;
    return true;
}

int nkeys()
{
    return gram->nkey;
}

int scanident()
{
    for (;;) {
        int c = nextch();
        if (!isletter(c) && !isdigitc(c)) {
            unreadch();
            break;
        }
        if (!addch(c))
            return -1;
    }
    for (int k = 0; k < gram->nkey; k++)
        if (gram->keywords[k] && strcmp(gram->keywords[k], nscanstr) == 0)
            return 8 + k;
    return 2;
}

// Letters, digits and '.' continue a number (upper-cased), so hexadecimal
// forms are one token; a sign directly after the first E is the exponent's.
int scannumber()
{
    int ecount = 0, aftere = 0;
    for (;;) {
        int c = nextch();
        int u = c >= 0 ? toupper(c) : c;
        if ((u >= 'A' && u <= 'Z') || isdigitc(u) || u == '.') {
            if (!addch(u))
                return -1;
            aftere = u == 'E' && ++ecount == 1;
        } else if ((u == '-' || u == '+') && aftere) {
            if (!addch(u))
                return -1;
            aftere = 0;
        } else {
            unreadch();
            return 3;
        }
    }
}

int scanquoted(int quote)
{
    int backslashes = 0;
    for (;;) {
        int c = nextch();
        if (c == SYN_ENDMARK) {
            if (s_errstat == 0)
                s_errstat = 8;
            return -1;
        }
        if (c == quote && backslashes % 2 == 0)
            return quote == '\'' ? 4 : 5;
        backslashes = c == '\\' ? backslashes + 1 : 0;
        if (c < ' ' && c >= 0)
            continue;
        if (!addch(c))
            return -1;
    }
}

// Skips a comment whose start has been read: to the end of the line (the
// line feed is pushed back) or up to the end delimiter. false with status 8
// at the end of the input inside a delimited comment.
bool skipcomment(const char *end)
{
    if (!end[0]) {
        for (;;) {
            int c = nextch();
            if (c == '\n') {
                unreadch();
                return true;
            }
            if (c == SYN_ENDMARK)
                return true;
        }
    }
    for (;;) {
        int c = nextch();
        if (c == SYN_ENDMARK) {
            if (s_errstat == 0)
                s_errstat = 8;
            return false;
        }
        if (c != static_cast<unsigned char>(end[0]))
            continue;
        if (!end[1])
            return true;
        int d = nextch();
        if (d == static_cast<unsigned char>(end[1]))
            return true;
        unreadch();
    }
}

// The next token's number with its text in nscanstr; -1 with s_errstat.
int scantoken()
{
    for (;;) {
        toklen = 0;
        nscanstr[0] = 0;
        int c = nextch();
        if (s_errstat)
            return -1;
        if (c == SYN_ENDMARK)
            return filecount > 1 ? 7 : 0;
        if (c == '\n' && eolnrecog) {
            strcpy(nscanstr, "\\n");
            return 6;
        }
        if (c <= ' ' || c == 127)
            continue;
        if (isletter(c)) {
            addch(c);
            return scanident();
        }
        if (isdigitc(c)) {
            addch(c);
            return scannumber();
        }
        if (c == '\'' || c == '"')
            return scanquoted(c);
        int d = nextch();
        bool comment = false;
        for (int k = 0; k < gram->ncomment && !comment; k++) {
            const char *st = gram->comments[k][0];
            if (!st[0] || static_cast<unsigned char>(st[0]) != c)
                continue;
            if (st[1] && static_cast<unsigned char>(st[1]) != d)
                continue;
            if (!st[1])
                unreadch();
            if (!skipcomment(gram->comments[k][1]))
                return -1;
            comment = true;
        }
        if (comment)
            continue;
        addch(c);
        if (d >= 0) {
            for (int j = 0; j < gram->nop2; j++) {
                const char *op = gram->ops2[j];
                if (op && static_cast<unsigned char>(op[0]) == c &&
                    static_cast<unsigned char>(op[1]) == d && !op[2]) {
                    addch(d);
                    return 8 + nkeys() + j;
                }
            }
        }
        unreadch();
        const char *p = gram->ops1 ? strchr(gram->ops1, c) : nullptr;
        if (p && c != 0)
            return 8 + nkeys() + gram->nop2 + static_cast<int>(p - gram->ops1);
        return 1;
    }
}

// ---- Driver -----------------------------------------------------------------------

// The entry of state s for symbol sym, or its default entry; null when the
// list has neither.
const ul_gram_entry *findentry(int s, int sym)
{
    const ul_gram_entry *list = gram->states[s];
    int n = gram->statecnt[s];
    for (int k = 0; k < n; k++)
        if (list[k].token == sym || list[k].token == -1)
            return &list[k];
    return nullptr;
}

// Runs action a (1-based): 0, 1 when it returned -1 (status 11), -1 when its
// function failed (status 12, the run stops).
int runaction(int a)
{
    if (a < 1 || a > gram->naction) {
        s_errstat = 10;
        return 1;
    }
    ul_value arg = nullval;
    uli_setint(&arg, gram->actions[a - 1].arg);
    int res = 0;
    if (uli_callback(parseimg, gram->actions[a - 1].fct, 1, &arg, &res) < 0) {
        s_errstat = 12;
        return -1;
    }
    if (res == -1) {
        s_errstat = 11;
        return 1;
    }
    return 0;
}

// Parses the first input (file name, or the text when the name is empty).
// The parse status; -1 only when an action's function failed.
int parse(ul_program_image *img, const char *name, const char *text)
{
    s_errstat = 0;
    s_linenumber = 0;
    s_scanstr[0] = 0;
    nscanstr[0] = 0;
    if (!img->grammar) {
        s_errstat = 1;
        return 1;
    }
    gram = img->grammar;
    parseimg = img;
    s_scanactive = 1;
    int failed = 0;
    if (openlevel(name, text, 0) == 0) {
        statesp = 0;
        statestack[statesp++] = 0;
        int pending = 0, pendvalid = 0, sym = 0, havesym = 0, fromtoken = 0, chain = 0;
        int ends = 0;
        for (;;) {
            if (!havesym) {
                if (!pendvalid) {
                    pending = scantoken();
                    if (pending < 0)
                        break;
                    if (pending == 0 && ++ends > SYN_MAXENDS) {
                        s_errstat = 10;
                        break;
                    }
                    if (pending == 7 && closelevel() < 0)
                        break;
                    pendvalid = 1;
                }
                sym = pending;
                fromtoken = 1;
                havesym = 1;
            }
            int s = statestack[statesp - 1];
            const ul_gram_entry *e = s >= 0 && s < gram->nstate ? findentry(s, sym) : nullptr;
            if (!e) {
                s_errstat = 10;
                break;
            }
            if (e->action) {
                int r = runaction(e->action);
                if (r < 0)
                    failed = 1;
                if (r)
                    break;
            }
            memcpy(s_scanstr, nscanstr, sizeof s_scanstr);
            if (e->next >= 0) {
                if (statesp >= SYN_MAXSTATES) {
                    s_errstat = 9;
                    break;
                }
                statestack[statesp++] = e->next;
                if (fromtoken) {
                    pendvalid = 0;
                    chain = 0;
                }
                havesym = 0;
                continue;
            }
            int p = -e->next - 1;
            if (p >= gram->nprod || ++chain > SYN_MAXCHAIN) {
                s_errstat = 10;
                break;
            }
            int len = gram->prodlen[p];
            if (len < 0 || statesp - len < 1) {
                s_errstat = 10;
                break;
            }
            statesp -= len;
            int lhs = gram->prodlhs[p];
            if (lhs == -1) {
                while (filecount > 1)
                    closelevel();
                closelevel();
                break;
            }
            if (lhs == -2) {
                s_errstat = 7;
                break;
            }
            sym = lhs;
            fromtoken = 0;
            havesym = 1;
        }
    }
    closeall();
    s_scanactive = 0;
    gram = nullptr;
    parseimg = nullptr;
    return failed ? -1 : s_errstat;
}

// ---- System functions -----------------------------------------------------------

int ul_synparsefile(ul_program_image *img, ul_value *result)
{
    if (s_scanactive) {
        uli_setint(result, 2);
        return 0;
    }
    const char *name = ul_argstr(img, 1);
    if (!*name) {
        uli_setint(result, 3);
        return 0;
    }
    int r = parse(img, name, nullptr);
    if (r < 0)
        return -1;
    uli_setint(result, r);
    return 0;
}

int ul_synparsestring(ul_program_image *img, ul_value *result)
{
    if (s_scanactive) {
        uli_setint(result, 2);
        return 0;
    }
    const char *text = ul_argstr(img, 1);
    if (!*text) {
        uli_setint(result, 3);
        return 0;
    }
    int r = parse(img, "", text);
    if (r < 0)
        return -1;
    uli_setint(result, r);
    return 0;
}

int ul_synparseincfile(ul_program_image *img, ul_value *result)
{
    if (!s_scanactive) {
        uli_setint(result, -2);
        return 0;
    }
    const char *name = ul_argstr(img, 1);
    uli_setint(result, *name && openlevel(name, nullptr, 1) == 0 ? 0 : -1);
    return 0;
}

int ul_synscaneoln(ul_program_image *img, ul_value *result)
{
    if (ul_callargc(img) == 0 || !ul_arg(img, 1)) {
        uli_setint(result, -1);
        return 0;
    }
    eolnrecog = ul_argint(img, 1) != 0;
    uli_setint(result, 0);
    return 0;
}

int ul_synscanstring(ul_program_image *, ul_value *result)
{
    return uli_setstr(result, s_scanstr) < 0 ? -1 : 0;
}

int ul_synscanline(ul_program_image *, ul_value *result)
{
    uli_setint(result, s_linenumber);
    return 0;
}

const ul_stdentry syntab[] = {
    {"synparsefile", ul_synparsefile},   {"synparsestring", ul_synparsestring},
    {"synparseincfile", ul_synparseincfile}, {"synscaneoln", ul_synscaneoln},
    {"synscanstring", ul_synscanstring}, {"synscanline", ul_synscanline},
};

} // namespace

} // namespace ulang

void ul_synreset()
{
    using namespace ulang;
    closeall();
    s_errstat = 0;
    s_linenumber = 0;
    s_scanactive = 0;
    eolnrecog = 0;
    nscanstr[0] = s_scanstr[0] = 0;
    statesp = 0;
    curscchar = 0;
    unscflag = 0;
}

int ul_regsyn()
{
    ul_synreset();
    return ul_regnamed(ulang::syntab, static_cast<int>(sizeof ulang::syntab / sizeof ulang::syntab[0]));
}
