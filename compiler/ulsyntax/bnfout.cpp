// Output of the generated tables: table module, bison grammar, listing and
// stored records.
#include "compiler/ulsyntax/bnfout.h"

#include <string.h>

#include "compiler/ulsyntax/bnfgen.h"

namespace {

// Separator before element i of a list written n per line.
const char *sep(int i, int n)
{
    return i == 0 ? "\n    " : (i % n ? ", " : ",\n    ");
}

// Terminal texts by final number (null for the fixed classes).
const char *termtext(int t)
{
    int K = bnf_g.classcount[1], D = bnf_g.classcount[2];
    int cls, num;
    if (t < 8)
        return nullptr;
    if (t < 8 + K) {
        cls = 1;
        num = t - 8;
    } else if (t < 8 + K + D) {
        cls = 2;
        num = t - 8 - K;
    } else {
        cls = 3;
        num = t - 8 - K - D;
    }
    for (int i = 0; i < bnf_g.nterms; i++)
        if (bnf_g.terms[i].cls == cls && bnf_g.terms[i].num == num)
            return bnf_g.terms[i].text;
    return nullptr;
}

void putquoted(FILE *out, const char *s)
{
    putc('"', out);
    for (; *s; s++) {
        if (*s == '"' || *s == '\\')
            putc('\\', out);
        putc(*s, out);
    }
    putc('"', out);
}

void putoperators(FILE *out, int cls)
{
    int first = cls == 2 ? 8 + bnf_g.classcount[1]
                         : 8 + bnf_g.classcount[1] + bnf_g.classcount[2];
    for (int i = 0; i < bnf_g.classcount[cls]; i++) {
        const char *t = termtext(first + i);
        fprintf(out, "        %05d : ", i + 1);
        putquoted(out, t ? t : "");
        fprintf(out, " ;\n");
    }
}

void upcase(char *dst, const char *src, size_t size)
{
    size_t i = 0;
    for (; src[i] && i + 1 < size; i++)
        dst[i] = (src[i] >= 'a' && src[i] <= 'z') ? (char)(src[i] - 'a' + 'A') : src[i];
    dst[i] = 0;
}

} // namespace

int bnf_emitheader(FILE *out, const char *tabname, const char *origin)
{
    char up[64];
    upcase(up, tabname, sizeof up);
    fprintf(out, "// Parser tables %s: %s.\n// Generated; do not edit.\n", tabname, origin);
    fprintf(out, "#ifndef %s_H\n#define %s_H\n\n", up, up);
    fprintf(out, "#include \"compiler/ulsyntax/ulsyntax.h\"\n\n");
    fprintf(out, "#define %s_NSTATES %d\n#define %s_NREDUCTIONS %d\n#define %s_NACTIONS %d\n\n", up,
            bnf_g.nstates, up, bnf_g.nreds, up, bnf_g.nactions);
    fprintf(out, "extern const parser_tables %s;\n", tabname);
    fprintf(out, "extern const char *const %s_actnames[%d];\n\n", tabname,
            bnf_g.nactions ? bnf_g.nactions : 1);
    fprintf(out, "// The routine of each action entry, in action order.\n");
    fprintf(out, "#define %s_ROUTINES(X)", up);
    for (int a = 0; a < bnf_g.nactions; a++)
        fprintf(out, " \\\n    X(%s)", bnf_g.actions[a].name);
    fprintf(out, "\n\n#endif\n");
    return ferror(out) ? -1 : 0;
}

int bnf_emitcpp(FILE *out, const char *tabname, const char *header, const char *origin)
{
    int K = bnf_g.classcount[1], D = bnf_g.classcount[2], S = bnf_g.classcount[3];
    fprintf(out, "// Parser tables %s: %s.\n// Generated; do not edit.\n", tabname, origin);
    fprintf(out, "// %d states, %d reductions, %d actions; %d keywords, %d two-character and %d "
                 "one-character operators.\n",
            bnf_g.nstates, bnf_g.nreds, bnf_g.nactions, K, D, S);
    fprintf(out, "#include \"%s\"\n\nnamespace {\n\n", header);
    for (int s = 0; s < bnf_g.nstates; s++) {
        const bnf_state *st = &bnf_g.states[s];
        fprintf(out, "const int news%d[] = {", s);
        for (int i = 0; i < bnf_g.termcount; i++)
            if (st->term[i].target >= 0)
                fprintf(out, "%d, %d, %d, ", i, st->term[i].target, st->term[i].action);
        for (int i = 0; i < bnf_g.nrules; i++)
            if (st->nont[i].target >= 0)
                fprintf(out, "%d, %d, %d, ", bnf_g.termcount + i, st->nont[i].target,
                        st->nont[i].action);
        fprintf(out, "-1, %d, %d};\n", -(st->red + 1), st->redact);
    }
    fprintf(out, "\nconst int *const newstate[] = {");
    for (int s = 0; s < bnf_g.nstates; s++)
        fprintf(out, "%snews%d", sep(s, 10), s);
    fprintf(out, "};\n\nconst int formlen[] = {");
    for (int r = 0; r < bnf_g.nreds; r++)
        fprintf(out, "%s%d", sep(r, 20), bnf_g.reds[r].len);
    fprintf(out, "};\n\nconst int formprod[] = {");
    for (int r = 0; r < bnf_g.nreds; r++) {
        int lhs = bnf_g.reds[r].lhs;
        fprintf(out, "%s%d", sep(r, 20), lhs < 0 ? lhs : bnf_g.termcount + lhs);
    }
    fprintf(out, "};\n\nconst int aparams[] = {");
    for (int a = 0; a < bnf_g.nactions; a++)
        fprintf(out, "%s%d", sep(a, 20), bnf_g.actions[a].param);
    if (bnf_g.nactions == 0)
        fprintf(out, "0");
    fprintf(out, "};\n\nconst char *const keywords[] = {");
    for (int k = 0; k < K; k++) {
        fprintf(out, k % 8 ? " " : "\n    ");
        putquoted(out, termtext(8 + k));
        putc(',', out);
    }
    fprintf(out, "\n    nullptr};\n\nconst char *const dops[] = {");
    for (int d = 0; d < D; d++) {
        fprintf(out, d % 8 ? " " : "\n    ");
        putquoted(out, termtext(8 + K + d));
        putc(',', out);
    }
    fprintf(out, "\n    nullptr};\n\n} // namespace\n\n");
    char sops[512];
    int n = 0;
    for (int s = 0; s < S && n < (int)sizeof sops - 1; s++) {
        const char *t = termtext(8 + K + D + s);
        sops[n++] = t ? t[0] : ' ';
    }
    sops[n] = 0;
    const char *cs = "/*", *ce = "*/";
    if (bnf_g.ncomments > 0) {
        cs = bnf_g.comments[0].start;
        ce = bnf_g.comments[0].end;
    }
    fprintf(out, "const parser_tables %s = {\n    keywords, dops, ", tabname);
    putquoted(out, sops);
    fprintf(out, ", ");
    putquoted(out, cs);
    fprintf(out, ", ");
    putquoted(out, ce);
    fprintf(out, ", nullptr, 0,\n    newstate, %d, formlen, formprod, %d, aparams, %d};\n\n",
            bnf_g.nstates, bnf_g.nreds, bnf_g.nactions);
    fprintf(out, "const char *const %s_actnames[%d] = {", tabname,
            bnf_g.nactions ? bnf_g.nactions : 1);
    for (int a = 0; a < bnf_g.nactions; a++) {
        fprintf(out, a % 6 ? " " : "\n    ");
        putquoted(out, bnf_g.actions[a].name);
        putc(',', out);
    }
    fprintf(out, "\n};\n");
    return ferror(out) ? -1 : 0;
}

int bnf_emitbison(FILE *out, const char *prefix)
{
    fprintf(out, "/* Grammar without actions, generated from the parser generator's rules. */\n");
    fprintf(out, "%%define api.prefix {%s}\n", prefix);
    fprintf(out, "%%{\nint %slex(void);\nvoid %serror(const char *);\n%%}\n", prefix, prefix);
    for (int t = 0; t < bnf_g.termcount; t++)
        fprintf(out, "%%token T%d %d\n", t, 300 + t);
    fprintf(out, "%%start n_%s\n%%%%\n", bnf_rulename_of(0));
    for (int r = 0; r < bnf_g.nrules; r++) {
        // A rule that no other rule uses yields no state; bison would only
        // warn about it.
        bool used = r == 0;
        for (int q = 0; q < bnf_g.nrules && !used; q++)
            for (int f = 0; f < bnf_g.rules[q].n && !used; f++)
                for (int k = 0; k < bnf_g.rules[q].forms[f].n && !used; k++) {
                    const bnf_symbol *x = &bnf_g.rules[q].forms[f].syms[k];
                    used = q != r && x->nonterm && x->num == r;
                }
        if (!used)
            continue;
        fprintf(out, "n_%s:", bnf_rulename_of(r));
        const bnf_rule *rl = &bnf_g.rules[r];
        for (int f = 0; f < rl->n; f++) {
            if (f)
                fprintf(out, "\n    |");
            const bnf_form *fm = &rl->forms[f];
            if (fm->n == 0)
                fprintf(out, " %%empty");
            for (int k = 0; k < fm->n; k++) {
                const bnf_symbol *x = &fm->syms[k];
                if (x->nonterm) {
                    fprintf(out, " n_%s", bnf_rulename_of(x->num));
                } else {
                    int t = x->num;
                    if (x->cls == 1)
                        t += 8;
                    else if (x->cls == 2)
                        t += 8 + bnf_g.classcount[1];
                    else if (x->cls == 3)
                        t += 8 + bnf_g.classcount[1] + bnf_g.classcount[2];
                    fprintf(out, " T%d", t);
                }
            }
        }
        fprintf(out, "\n    ;\n");
    }
    fprintf(out, "%%%%\n");
    return ferror(out) ? -1 : 0;
}

int bnf_list(FILE *out)
{
    fprintf(out, "\nBNF PARSER/SCANNER STATE MACHINE DEFINITION {\n");
    fprintf(out, "    Productions Count : %d ;\n", bnf_g.nrules);
    fprintf(out, "    Terminals Count   : %d ;\n", bnf_g.termcount);
    fprintf(out, "    States Count      : %d ;\n", bnf_g.nstates);
    fprintf(out, "    Reductions Count  : %d ;\n", bnf_g.nreds);
    fprintf(out, "    COMMENTS {\n");
    for (int i = 0; i < bnf_g.ncomments; i++) {
        const s_compair *c = &bnf_g.comments[i];
        fprintf(out, "        %05d : \"%s\" \"%s\" ;\n", i + 1, c->start,
                c->end[0] ? c->end : "EOLN");
    }
    fprintf(out, "        }\n    ACTIONS {\n");
    for (int a = 0; a < bnf_g.nactions; a++)
        fprintf(out, "        %05d : %s\t( %4d ) ;\n", a + 1, bnf_g.actions[a].name,
                bnf_g.actions[a].param);
    fprintf(out, "        }\n    KEYWORDS {\n");
    for (int k = 0; k < bnf_g.classcount[1]; k++) {
        const char *t = termtext(8 + k);
        fprintf(out, "        %05d : \"%s\" ;\n", k + 1, t ? t : "");
    }
    fprintf(out, "        }\n    DOUBLE CHAR OPERATORS {\n");
    putoperators(out, 2);
    fprintf(out, "        }\n    SINGLE CHAR OPERATORS {\n");
    putoperators(out, 3);
    fprintf(out, "        }\n    }\n");
    return ferror(out) ? -1 : 0;
}

int bnf_store(ddb_handle h, bnf_funclookup lookup, void *ctx)
{
    int K = bnf_g.classcount[1], D = bnf_g.classcount[2], S = bnf_g.classcount[3];
    if (S > 1024) {
        bnf_errstat = BNF_ERRINTERN;
        bnf_errkey = "ERRINTERNAL";
        snprintf(bnf_errarg, sizeof bnf_errarg, "wuc_bnfstore");
        return -1;
    }
    int ncom = bnf_g.ncomments > 0 ? bnf_g.ncomments : 1;
    int head[] = {bnf_g.nstates, bnf_g.nreds, bnf_g.nactions, K, D, S, ncom};
    for (int v : head)
        if (f_storeint(h, v) < 0)
            return -1;
    for (int s = 0; s < bnf_g.nstates; s++) {
        const bnf_state *st = &bnf_g.states[s];
        int n = 1;
        for (int i = 0; i < bnf_g.termcount; i++)
            n += st->term[i].target >= 0;
        for (int i = 0; i < bnf_g.nrules; i++)
            n += st->nont[i].target >= 0;
        if (f_storeint(h, n) < 0)
            return -1;
        for (int i = 0; i < bnf_g.termcount + bnf_g.nrules; i++) {
            const bnf_trans *t = i < bnf_g.termcount ? &st->term[i] : &st->nont[i - bnf_g.termcount];
            if (t->target < 0)
                continue;
            if (f_storeint(h, i) < 0 || f_storeint(h, t->target) < 0 ||
                f_storeint(h, t->action) < 0)
                return -1;
        }
        if (f_storeint(h, -1) < 0 || f_storeint(h, -(st->red + 1)) < 0 ||
            f_storeint(h, st->redact) < 0)
            return -1;
    }
    for (int r = 0; r < bnf_g.nreds; r++) {
        int lhs = bnf_g.reds[r].lhs;
        if (f_storeint(h, bnf_g.reds[r].len) < 0 ||
            f_storeint(h, lhs < 0 ? lhs : bnf_g.termcount + lhs) < 0)
            return -1;
    }
    for (int a = 0; a < bnf_g.nactions; a++) {
        int lib = -1, fn = -1;
        if (!lookup || lookup(ctx, bnf_g.actions[a].name, &lib, &fn) < 0) {
            bnf_errstat = BNF_ERRINTERN;
            bnf_errkey = "ERRINTERNAL";
            snprintf(bnf_errarg, sizeof bnf_errarg, "bnfstore");
            return -1;
        }
        if (f_storeint(h, lib) < 0 || f_storeint(h, fn) < 0 ||
            f_storeint(h, bnf_g.actions[a].param) < 0)
            return -1;
    }
    for (int t = 8; t < 8 + K + D; t++)
        if (f_storestr(h, termtext(t), 1025) < 0)
            return -1;
    char sops[1025];
    for (int s = 0; s < S; s++) {
        const char *t = termtext(8 + K + D + s);
        sops[s] = t ? t[0] : ' ';
    }
    sops[S] = 0;
    if (f_storestr(h, sops, 1025) < 0)
        return -1;
    if (bnf_g.ncomments == 0)
        return f_storestr(h, "/*", 1025) < 0 || f_storestr(h, "*/", 1025) < 0 ? -1 : 0;
    for (int i = 0; i < bnf_g.ncomments; i++)
        if (f_storestr(h, bnf_g.comments[i].start, 1025) < 0 ||
            f_storestr(h, bnf_g.comments[i].end, 1025) < 0)
            return -1;
    return 0;
}
