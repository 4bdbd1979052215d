// Code dump: the job's own code cells as text, one instruction a line, for
// tests and for reading what the code generators emit.
//
// Line form: "<address, 5 digits> <opcode>" and, for an opcode with an
// operand, a blank and the operand by its kind: a number (int, stack slot,
// member, address), a character as its code, a double constant's value
// ("%g"), a string constant in double quotes, a global variable, user
// function, system function or index type by name. A cell that is not an
// opcode where one is expected prints as "? <value>".
#include <stdio.h>
#include <string.h>

#include "base/memalloc.h"
#include "compiler/wuc_if.h"
#include "compiler/wuccode.h"
#include "compiler/wucparse.h"

namespace compiler {

// Appends formatted text to a growing buffer.
struct wuc_dumpbuf {
    char *text;
    size_t len, cap;
    int failed;
};

static void wuc_dumpadd(wuc_dumpbuf *b, const char *s)
{
    size_t n = strlen(s);
    if (b->failed)
        return;
    if (b->len + n + 1 > b->cap) {
        size_t cap = b->cap ? b->cap * 2 : 1024;
        while (cap < b->len + n + 1)
            cap *= 2;
        char *t = static_cast<char *>(wuc_realloc(b->text, cap));
        if (!t) {
            b->failed = 1;
            return;
        }
        b->text = t;
        b->cap = cap;
    }
    memcpy(b->text + b->len, s, n + 1);
    b->len += n;
}

static void wuc_dumpoperand(const wuc_prog *pp, const wuc_cmd &c, char *out, size_t size)
{
    int v = c.value;
    switch (c.kind) {
    case UL_OKCHR:
        snprintf(out, size, "%d", static_cast<signed char>(v));
        return;
    case UL_OKDBL:
        if (v >= 0 && v < pp->cdbln)
            snprintf(out, size, "%g", pp->cdbll[v]->value);
        else
            snprintf(out, size, "dbl#%d", v);
        return;
    case UL_OKSTR:
        if (v >= 0 && v < pp->cstrn)
            snprintf(out, size, "\"%.60s\"", pp->cstrl[v]->text);
        else
            snprintf(out, size, "str#%d", v);
        return;
    case UL_OKGVAR:
        if (v >= 0 && v < pp->gvarn)
            snprintf(out, size, "%s", pp->gvarl[v]->name);
        else
            snprintf(out, size, "gvar#%d", v);
        return;
    case UL_OKUFCT:
        if (v >= 0 && v < pp->ufctn)
            snprintf(out, size, "%s", pp->ufctl[v]->name);
        else
            snprintf(out, size, "ufct#%d", v);
        return;
    case UL_OKSFCT:
        if (v >= 0 && v < UL_FCTMAX)
            snprintf(out, size, "%s", ul_fcttab[v].name);
        else
            snprintf(out, size, "sfct#%d", v);
        return;
    case UL_OKIDX:
        if (v >= 0 && v < UL_IDXMAX)
            snprintf(out, size, "%s", ul_idxtab[v].name);
        else
            snprintf(out, size, "idx#%d", v);
        return;
    default:
        snprintf(out, size, "%d", v);
        return;
    }
}

char *wuc_codedump(const wuc_prog *pp)
{
    wuc_dumpbuf b = {nullptr, 0, 0, 0};
    wuc_dumpadd(&b, "");
    char line[160], opnd[100];
    for (int i = pp->libcmdbase; i < pp->cmdn && i < pp->maxcmd; i++) {
        const wuc_cmd &c = pp->cmdl[i];
        if (c.kind != UL_OKNONE || c.value < 0 || c.value >= UL_OPCOUNT) {
            snprintf(line, sizeof line, "%05d ? %d\n", i, c.value);
            wuc_dumpadd(&b, line);
            continue;
        }
        const ul_opcdesc &d = ul_opctab[c.value];
        if (d.operand != UL_OKNONE && i + 1 < pp->cmdn && i + 1 < pp->maxcmd) {
            wuc_dumpoperand(pp, pp->cmdl[i + 1], opnd, sizeof opnd);
            snprintf(line, sizeof line, "%05d %s %s\n", i, d.name, opnd);
            i++;
        } else {
            snprintf(line, sizeof line, "%05d %s\n", i, d.name);
        }
        wuc_dumpadd(&b, line);
    }
    if (b.failed) {
        m_free(b.text);
        return nullptr;
    }
    return b.text;
}

} // namespace compiler
