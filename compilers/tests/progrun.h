// Runs a command-line program of this folder as a user does (the suite's
// runprogram, testsupport/progtest.h), and cuts the banner off its output.
#ifndef COMPILERS_TESTS_PROGRUN_H
#define COMPILERS_TESTS_PROGRUN_H

#include <string>

#include "testsupport/progtest.h"

// The output after the banner and its notice line (two empty lines).
inline std::string afterbanner(const std::string &out)
{
    size_t p = out.find("\n\n");
    p = p == std::string::npos ? p : out.find("\n\n", p + 2);
    return p == std::string::npos ? out : out.substr(p + 2);
}

#endif
