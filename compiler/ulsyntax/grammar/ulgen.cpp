// ulgen: turns a grammar written as a BNF text into a parser table module.
//
//   ulgen GRAMMAR TABNAME OUT.cpp OUT.h [OUT.y]
//
// Writes the tables as the C++ module OUT.cpp declaring `TABNAME`, its
// header OUT.h, and optionally the grammar without actions as a bison input
// (for the tests that check the tables against bison). Exit status 0, or 1
// with the reason on standard error.
#include <stdio.h>
#include <string.h>

#include "compiler/ulsyntax/bnfgen.h"
#include "compiler/ulsyntax/bnfout.h"
#include "compiler/ulsyntax/bnfread.h"
#include "compiler/ulsyntax/ulsyntax.h"

static int writefile(const char *path, int (*emit)(FILE *, const char *, const char *),
                     const char *a, const char *b)
{
    FILE *f = fopen(path, "w");
    if (!f) {
        fprintf(stderr, "ulgen: cannot write %s\n", path);
        return -1;
    }
    int r = emit(f, a, b);
    if (fclose(f) != 0 || r < 0) {
        fprintf(stderr, "ulgen: cannot write %s\n", path);
        return -1;
    }
    return 0;
}

static const char *cpp_tab, *cpp_header;

static int emitcpp(FILE *f, const char *tab, const char *origin)
{
    return bnf_emitcpp(f, tab, cpp_header, origin);
}

static int emitbison(FILE *f, const char *prefix, const char *)
{
    return bnf_emitbison(f, prefix);
}

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 6) {
        fprintf(stderr, "usage: ulgen GRAMMAR TABNAME OUT.cpp OUT.h [OUT.y]\n");
        return 1;
    }
    const char *grammar = argv[1];
    if (bnf_readfile(grammar) < 0) {
        if (bnf_errstat == BNF_ERRPARSE)
            fprintf(stderr, "%s:%d: parser status %d at '%s'\n", grammar, s_linenumber,
                    s_errstat, s_scanstr);
        else
            fprintf(stderr, "%s:%d: %s\n", grammar, s_linenumber, bnf_errtext());
        return 1;
    }
    const char *base = strrchr(grammar, '/');
    base = base ? base + 1 : grammar;
    char origin[300];
    snprintf(origin, sizeof origin, "made by ulgen from the grammar %s", base);
    const char *hbase = strrchr(argv[4], '/');
    cpp_tab = argv[2];
    cpp_header = hbase ? hbase + 1 : argv[4];
    if (writefile(argv[3], emitcpp, cpp_tab, origin) < 0 ||
        writefile(argv[4], bnf_emitheader, cpp_tab, origin) < 0)
        return 1;
    if (argc == 6 && writefile(argv[5], emitbison, "ulb", "") < 0)
        return 1;
    printf("ulgen: %s: %d states, %d reductions, %d actions\n", base, bnf_g.nstates,
           bnf_g.nreds, bnf_g.nactions);
    return 0;
}
