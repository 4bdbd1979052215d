// BNF text reader: a grammar written as the body of a BNF section -- comment
// declarations COMMENT("start", "end"); then rules
//     name : symbol symbol (action) symbol (action(3)) | other form | ;
// with quoted terminals, the token classes EOF UNKNOWN IDENT NUMBER SQSTR
// DQSTR EOLN EOFINC, and a trailing "|" for an empty last alternative --
// read with the table-driven parser into the generator (bnfgen.h), which
// then generates the tables.
//
// 0 on success; -1 with bnf_errstat: a generator code, or BNF_ERRPARSE with
// s_errstat, s_linenumber and s_scanstr telling what the parser met. The
// reader's own tables stay installed in the parser afterwards.
#ifndef COMPILER_BNFREAD_H
#define COMPILER_BNFREAD_H

int bnf_readfile(const char *path);
int bnf_readtext(const char *text);

#endif
