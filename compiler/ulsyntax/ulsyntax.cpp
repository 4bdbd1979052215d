// Table-driven parser: scanner, input stack and shift/reduce driver.
#include "compiler/ulsyntax/ulsyntax.h"

#include <stdio.h>
#include <string.h>

char s_scanstr[S_MAXTOKEN + 1];
int s_linenumber;
int s_errstat;

namespace {

struct inputlevel {
    FILE *file;        // null for a text level
    const char *text;  // the text being read, for a text level
    long pos;
    int line;          // line number saved while a deeper level is read
    int pushed;        // its pushed-back character, or -3 for none
};

const parser_tables *tables;
const s_actfn *routines;
int (*actcall)(void *, int, int);
void *actctx;

char comeoln[3];
int hexexp;

inputlevel filestack[S_MAXFILES];
int filecount;

int statestack[S_MAXSTATES];
int statesp;

int curscchar;                     // last character read, -2 after the end
int unscflag;                      // curscchar is pushed back
char nscanstr[S_MAXTOKEN + 1];     // text of the token just scanned
int nscanlen;
int nkeywords, ndops, nsops;
int eolnrecog;

bool isletter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isdig(int c)
{
    return c >= '0' && c <= '9';
}

int upper(int c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// Control characters and blanks of the C locale.
bool isblankctl(int c)
{
    return (c >= 0 && c <= ' ') || c == 127;
}

// Input levels.

int openlevel(const char *name, const char *text)
{
    if (filecount >= S_MAXFILES) {
        s_errstat = S_ERRFILES;
        return -1;
    }
    FILE *f = nullptr;
    if (!text) {
        f = name ? fopen(name, "r") : nullptr;
        if (!f) {
            if (filecount == 0)
                s_linenumber = 0;
            s_errstat = S_ERROPEN;
            return -1;
        }
    }
    // A character pushed back belongs to the including level: it is read
    // again when that level resumes, not as the include's first character.
    if (filecount > 0) {
        filestack[filecount - 1].line = s_linenumber;
        filestack[filecount - 1].pushed = unscflag ? curscchar : -3;
        unscflag = 0;
    }
    s_linenumber = 1;
    filestack[filecount++] = {f, text, 0, 1, -3};
    if (filecount == 1) {
        unscflag = 0;
        curscchar = 0;
        nkeywords = ndops = nsops = 0;
        if (tables) {
            if (tables->s_keywords)
                while (tables->s_keywords[nkeywords])
                    nkeywords++;
            if (tables->s_dops)
                while (tables->s_dops[ndops])
                    ndops++;
            if (tables->s_sops)
                nsops = (int)strlen(tables->s_sops);
        }
    }
    return 0;
}

int closelevel()
{
    if (filecount == 0) {
        s_errstat = S_ERRCLOSE;
        return -1;
    }
    inputlevel *l = &filestack[--filecount];
    int bad = l->file && fclose(l->file) != 0;
    l->file = nullptr;
    if (bad) {
        s_errstat = S_ERRCLOSE;
        return -1;
    }
    if (filecount > 0) {
        inputlevel *up = &filestack[filecount - 1];
        if (s_errstat == 0)
            s_linenumber = up->line;
        unscflag = up->pushed != -3;
        curscchar = unscflag ? up->pushed : -2;
    }
    return 0;
}

// Characters, with one character of push-back; -2 is the end of the input.

int scanchar()
{
    int c;
    if (unscflag) {
        unscflag = 0;
        c = curscchar;
    } else {
        c = -2;
        if (filecount > 0) {
            inputlevel *l = &filestack[filecount - 1];
            if (l->file) {
                c = getc_unlocked(l->file);
                if (c == EOF)
                    c = -2;
            } else if (l->text[l->pos]) {
                c = (unsigned char)l->text[l->pos++];
            }
        }
        curscchar = c;
    }
    if (c == '\n')
        s_linenumber++;
    return c;
}

void unscanchar()
{
    unscflag = 1;
    if (curscchar == '\n')
        s_linenumber--;
}

// Adds a character to the token text; a token beyond S_MAXTOKEN fails.
bool collect(int c)
{
    if (nscanlen >= S_MAXTOKEN) {
        s_errstat = S_ERRITLEN;
        return false;
    }
    nscanstr[nscanlen++] = (char)c;
    nscanstr[nscanlen] = 0;
    return true;
}

// A quote ends the string unless an odd number of backslashes stands
// directly before it in the collected text.
bool qstrend()
{
    int n = 0;
    while (n < nscanlen && nscanstr[nscanlen - 1 - n] == '\\')
        n++;
    return n % 2 == 0;
}

// How many characters of c0 c1 a comment marker takes: 2, 1 or 0 (no match).
int markermatch(const char *m, int c0, int c1)
{
    if (!m[0] || (unsigned char)m[0] != c0)
        return 0;
    if (!m[1])
        return 1;
    return (unsigned char)m[1] == c1 ? 2 : 0;
}

// Skips a comment whose start has been read. An empty end runs it to the
// end of the line, whose newline (or the end of input) is pushed back.
int skipcomment(const char *end)
{
    if (!end[0]) {
        int c;
        do
            c = scanchar();
        while (c != '\n' && c != -2);
        unscanchar();
        return 0;
    }
    int prev = -3;
    for (;;) {
        int c = scanchar();
        if (c == -2) {
            s_errstat = S_ERREOF;
            return -1;
        }
        if (end[1] ? (prev == (unsigned char)end[0] && c == (unsigned char)end[1])
                   : c == (unsigned char)end[0])
            return 0;
        prev = c;
    }
}

// Starts a comment at c0 c1 when a marker matches: 1 comment skipped, 0 no
// comment (nothing consumed beyond c1), -1 failure.
int trycomment(int c0, int c1)
{
    const char *starts[2 + 16];
    const char *ends[2 + 16];
    int n = 0;
    if (comeoln[0]) {
        starts[n] = comeoln;
        ends[n++] = "";
    }
    if (tables->s_comst[0]) {
        starts[n] = tables->s_comst;
        ends[n++] = tables->s_comend;
    }
    for (int i = 0; i < tables->nmorecom && n < 18; i++) {
        starts[n] = tables->s_morecom[i].start;
        ends[n++] = tables->s_morecom[i].end;
    }
    for (int i = 0; i < n; i++) {
        int m = markermatch(starts[i], c0, c1);
        if (!m)
            continue;
        if (m == 1)
            unscanchar();
        return skipcomment(ends[i]) < 0 ? -1 : 1;
    }
    return 0;
}

int scanword()
{
    for (;;) {
        int c = scanchar();
        if (!isletter(c) && !isdig(c) && c != '_') {
            unscanchar();
            break;
        }
        if (!collect(c))
            return -1;
    }
    for (int i = 0; i < nkeywords; i++)
        if (strcmp(tables->s_keywords[i], nscanstr) == 0)
            return S_FIRSTKEY + i;
    return S_IDENT;
}

int scannumber()
{
    bool expseen = false;
    bool expok = true;
    for (;;) {
        int c = scanchar();
        if (c >= 0)
            c = upper(c);
        if (!isletter(c) && !isdig(c) && c != '.') {
            unscanchar();
            return S_NUMBER;
        }
        if (!collect(c))
            return -1;
        if (c == 'E' && !expseen && (expok || hexexp)) {
            expseen = true;
            int s = scanchar();
            if (s == '+' || s == '-') {
                if (!collect(s))
                    return -1;
            } else {
                unscanchar();
            }
        } else if (isletter(c) && c != 'E' && !expseen) {
            expok = false;
        }
    }
}

int scanquoted(int quote)
{
    for (;;) {
        int c = scanchar();
        if (c == -2) {
            s_errstat = S_ERREOF;
            return -1;
        }
        if (c == quote && qstrend())
            return quote == '\'' ? S_SQSTR : S_DQSTR;
        if (c >= 0 && c < 256 && isblankctl(c) && c != ' ')
            continue;
        if (!collect(c))
            return -1;
    }
}

// Scans one token; its text is left in nscanstr. -1 on failure.
int scanitem()
{
    for (;;) {
        nscanlen = 0;
        nscanstr[0] = 0;
        int c = scanchar();
        if (c == -2)
            return filecount > 1 ? S_EOFINC : S_EOF;
        if (c == '\n' && eolnrecog) {
            strcpy(nscanstr, "\\n");
            nscanlen = 2;
            return S_EOLN;
        }
        if (isblankctl(c))
            continue;
        if (isletter(c) || c == '_') {
            collect(c);
            return scanword();
        }
        if (isdig(c)) {
            collect(c);
            return scannumber();
        }
        if (c == '\'' || c == '"')
            return scanquoted(c);
        int c1 = scanchar();
        int r = trycomment(c, c1);
        if (r < 0)
            return -1;
        if (r > 0)
            continue;
        for (int j = 0; j < ndops; j++) {
            const char *d = tables->s_dops[j];
            if ((unsigned char)d[0] == c && (unsigned char)d[1] == c1) {
                nscanstr[0] = (char)c;
                nscanstr[1] = (char)c1;
                nscanstr[2] = 0;
                nscanlen = 2;
                return S_FIRSTKEY + nkeywords + j;
            }
        }
        unscanchar();
        nscanstr[0] = (char)c;
        nscanstr[1] = 0;
        nscanlen = 1;
        for (int k = 0; k < nsops; k++)
            if ((unsigned char)tables->s_sops[k] == c)
                return S_FIRSTKEY + nkeywords + ndops + k;
        return S_UNKNOWN;
    }
}

// Whether state st holds nothing but a default entry that accepts.
bool acceptsonly(int st)
{
    if (st < 0 || st >= tables->nstates || tables->s_newstate[st][0] != -1)
        return false;
    int r = -tables->s_newstate[st][1] - 1;
    return r >= 0 && r < tables->nforms && tables->s_formprod[r] == -1;
}

int runaction(int a)
{
    if (a > tables->nactions) {
        s_errstat = S_ERROTHER;
        return -1;
    }
    int param = tables->s_aparams ? tables->s_aparams[a - 1] : -1;
    if (actcall)
        return actcall(actctx, a, param);
    if (routines && routines[a - 1])
        return routines[a - 1](param);
    return 0;
}

void copytext()
{
    memcpy(s_scanstr, nscanstr, (size_t)nscanlen + 1);
}

int parse(const char *name, const char *text)
{
    s_closeall();
    eolnrecog = 0;
    s_scanstr[0] = 0;
    nscanlen = 0;
    nscanstr[0] = 0;
    if (!tables) {
        s_errstat = S_ERROTHER;
        return -1;
    }
    if (openlevel(name, text) < 0)
        return -1;
    statestack[0] = 0;
    statesp = 1;
    bool readflag = true;
    int cur = 0, look = 0;
    // Reductions since the last shift of a token. A grammar in which a
    // nonterminal derives itself (items : items | ;) can reduce for ever
    // without reading on; a parse that terminates makes far fewer.
    long reductions = 0;
    const long maxreductions = (long)S_MAXSTATES * (tables->nforms + 1);
    for (;;) {
        if (readflag) {
            // A state that can only accept needs no look-ahead: nothing
            // after the accepting symbol is read.
            if (cur == look && !acceptsonly(statestack[statesp - 1])) {
                look = scanitem();
                if (look < 0)
                    return -1;
                if (look == S_EOFINC && closelevel() < 0)
                    return -1;
            }
            cur = look;
        }
        int st = statestack[statesp - 1];
        if (st < 0 || st >= tables->nstates) {
            s_errstat = S_ERROTHER;
            return -1;
        }
        const int *e = tables->s_newstate[st];
        while (e[0] != -1 && e[0] != cur)
            e += 3;
        if (e[2] && runaction(e[2]) == -1)
            return -1;
        copytext();
        if (e[1] >= 0) {
            if (statesp >= S_MAXSTATES) {
                s_errstat = S_ERRSTACK;
                return -1;
            }
            statestack[statesp++] = e[1];
            if (cur == look)
                reductions = 0;
            readflag = true;
            continue;
        }
        if (++reductions > maxreductions) {
            s_errstat = S_ERROTHER;
            return -1;
        }
        int r = -e[1] - 1;
        if (r >= tables->nforms || tables->s_formlen[r] >= statesp) {
            s_errstat = S_ERROTHER;
            return -1;
        }
        statesp -= tables->s_formlen[r];
        cur = tables->s_formprod[r];
        if (cur == -1)
            return closelevel() < 0 ? -1 : 0;
        if (cur == -2) {
            s_errstat = S_ERRSYNTAX;
            while (filecount > 1)
                closelevel();
            return -1;
        }
        readflag = false;
    }
}

} // namespace

void s_settables(const parser_tables *t, const s_actfn *r)
{
    tables = t;
    routines = r;
}

void s_setactcall(int (*fn)(void *ctx, int action, int param), void *ctx)
{
    actcall = fn;
    actctx = ctx;
}

void s_setcomeoln(const char *marker)
{
    comeoln[0] = comeoln[1] = comeoln[2] = 0;
    if (marker && marker[0]) {
        comeoln[0] = marker[0];
        comeoln[1] = marker[1];
    }
}

void s_sethexexp(int runtime_rule)
{
    hexexp = runtime_rule != 0;
}

int s_parsefile(const char *name)
{
    return parse(name, nullptr);
}

int s_parsestring(const char *text)
{
    return parse(nullptr, text ? text : "");
}

int s_parseincfile(const char *name)
{
    return openlevel(name, nullptr);
}

int s_eolnflag(int flag)
{
    eolnrecog = flag != 0;
    return 0;
}

int s_errreduction(const parser_tables *t)
{
    for (int r = 0; r < t->nforms; r++)
        if (t->s_formprod[r] == -2)
            return r + 1;
    return -1;
}

void s_closeall(void)
{
    while (filecount > 0) {
        inputlevel *l = &filestack[--filecount];
        if (l->file)
            fclose(l->file);
        l->file = nullptr;
    }
}

int s_scanopen(const char *text)
{
    s_closeall();
    eolnrecog = 0;
    s_scanstr[0] = 0;
    if (!tables) {
        s_errstat = S_ERROTHER;
        return -1;
    }
    return openlevel(nullptr, text ? text : "");
}

int s_scantoken(void)
{
    if (filecount == 0) {
        s_errstat = S_ERRCLOSE;
        return -1;
    }
    int t = scanitem();
    if (t < 0)
        return -1;
    if (t == S_EOFINC && closelevel() < 0)
        return -1;
    copytext();
    return t;
}

void s_reset(void)
{
    s_closeall();
    tables = nullptr;
    routines = nullptr;
    actcall = nullptr;
    actctx = nullptr;
    comeoln[0] = comeoln[1] = comeoln[2] = 0;
    hexexp = 0;
    statesp = 0;
    curscchar = 0;
    unscflag = 0;
    nscanlen = 0;
    nscanstr[0] = 0;
    eolnrecog = 0;
    s_scanstr[0] = 0;
    s_linenumber = 0;
    s_errstat = 0;
}
