// Writes a rule database for the tests that run programs against rules:
// the rules of `text` (rule language source) compiled by the rule compiler
// into the file at path. Apart from the tests that include the interpreter,
// whose headers clash with the compiler's.
#ifndef SCHEMATIC_TESTS_RULEFILE_H
#define SCHEMATIC_TESTS_RULEFILE_H

#include <string>

// 0, or -1 when the text does not compile or the file cannot be written.
int writerulefile(const std::string &path, const char *text);

#endif
