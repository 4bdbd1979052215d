// Writes the seed files of fuzz/corpus/ulang_gram: grammars generated from
// BNF texts, stored as a program stores them (every action naming the
// program's function 0), each with a text to parse: accepted texts, syntax
// errors, open strings and comments, over-long tokens, a missing include
// file and line ends.
//
//   build-test/tests-bin/gen_ulang_gram fuzz/corpus/ulang_gram
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "compiler/ulsyntax/bnfgen.h"
#include "compiler/ulsyntax/bnfout.h"
#include "compiler/ulsyntax/bnfread.h"

namespace {

// Callback for bnf_store. It ignores the action's name and reports success with library -1 and
// function 0, so no action name can fail to resolve.
int lookup(void *, const char *, int *library, int *function)
{
    *library = -1;
    *function = 0;
    return 0;
}

// The stored tables of the BNF text as seed lines.
std::string tables(const char *prog, const char *bnf)
{
    // The grammar read here is kept in the generator's global state: bnf_store writes it out
    // further down, and bnf_reset clears it before the next call.
    if (bnf_readtext(bnf) < 0) {
        fprintf(stderr, "%s: grammar fails: %s (%d, parser %d at line %d, '%s')\n", prog,
                bnf_errtext(), bnf_errstat, s_errstat, s_linenumber, s_scanstr);
        exit(1);
    }
    // An array and not a pointer to a literal, because mkstemp overwrites the six X characters.
    char path[] = "/tmp/gen_ulang_gram_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        exit(1);
    close(fd);
    // mkstemp serves only to find an unused name; the file goes away again so that the store
    // begins without one.
    unlink(path);
    ddb_handle h = f_open(path, 1);
    // The checks run from left to right and stop at the first failure, so nothing is stored in an
    // element that was not started. Class 1200 and name "g" must match the search below.
    if (h < 0 || f_storestart(h, 1200, "g", 1) < 0 || bnf_store(h, lookup, nullptr) < 0 ||
        f_end(h) < 0 || f_close(h) < 0) {
        fprintf(stderr, "%s: store failed\n", prog);
        exit(1);
    }
    std::string out;
    h = f_open(path, 0);
    if (h < 0 || f_search(h, 1200, "g") != 0)
        exit(1);
    // The type of the next value decides which loader may read it. An integer 5 becomes the line
    // "i 5", a string abc the line "s abc"; any other type or a failed load ends the list.
    for (;;) {
        int t = f_gettype(h);
        if (t == F_TYPEINT) {
            int v;
            if (f_loadint(h, &v) != 0)
                break;
            out += "i " + std::to_string(v) + "\n";
        } else if (t == F_TYPESTR) {
            // One byte larger than the limit passed to f_loadstr.
            char buf[1026];
            if (f_loadstr(h, buf, 1025) != 0)
                break;
            out += std::string("s ") + buf + "\n";
        } else {
            break;
        }
    }
    f_end(h);
    f_close(h);
    unlink(path);
    bnf_reset();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    const char *settings =
        "COMMENT(\"#\"); COMMENT(\"/*\", \"*/\");\n"
        "input : lines EOF ;\n"
        "lines : lines line | ;\n"
        "line : IDENT (a(1)) \"=\" value \";\" | \"include\" DQSTR (a(2)) \";\" | EOFINC (a(3)) ;\n"
        "value : NUMBER (a(4)) | SQSTR (a(5)) | \"-\" NUMBER | \"<=\" IDENT ;\n";
    // Here line ends are tokens: a line is complete only when EOLN follows its words.
    const char *eolns =
        "COMMENT(\"//\");\n"
        "text : lines EOF ;\n"
        "lines : lines line | ;\n"
        "line : words EOLN (a(1)) ;\n"
        "words : words word | ;\n"
        "word : IDENT (a(2)) | NUMBER | \"begin\" | UNKNOWN | DQSTR ;\n";
    struct seed {
        const char *name, *bnf, *text, *mode;
    };
    // Line ends inside the texts are written as a backslash and an n, because a real one would
    // split the seed's first line.
    const seed seeds[] = {
        {"settings", settings, "a = 1; # c\\nb = 'x\\'y'; /* c */ c = -0x1e-5; d = <= e;", "-"},
        {"settings_syntax", settings, "a = ;", "-"},
        {"settings_open", settings, "a = 'open", "-"},
        {"settings_comment", settings, "a = 1; /* open", "-"},
        {"settings_long", settings,
         "a = 1234567890123456789012345678901234567890123456789012345678901234567890123456789012;",
         "-"},
        {"settings_include", settings, "include \"/nonexistent/file\";", "-"},
        {"eoln", eolns, "Begin begin x // c\\n0x1f y \"q\" @\\n\\n", "eoln"},
        {"eoln_off", eolns, "a b\\n", "-"},
    };
    for (const seed &s : seeds) {
        // Seed layout: the text on line one, the mode on line two, then the tables, one value per
        // line.
        std::string body = std::string(s.text) + "\n" + s.mode + "\n" + tables(argv[0], s.bnf);
        std::string path = std::string(argv[1]) + "/" + s.name;
        FILE *f = fopen(path.c_str(), "wb");
        // fclose is checked too, since buffered bytes may reach the disk only then.
        if (!f || fwrite(body.data(), 1, body.size(), f) != body.size() || fclose(f) != 0) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
