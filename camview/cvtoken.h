// Character input and number tokens of the CAM view's text readers (Gerber,
// Excellon, Sieb & Meier): one character of look-ahead, a line counter, and
// the integer and decimal tokens with their length and range checks.
//
// Invariants:
//   1. ch is the current character (EOF at the end); every token routine
//      leaves the first character after the token in it.
//   2. line counts the newline characters read so far, from 1.
#ifndef CAMVIEW_CVTOKEN_H
#define CAMVIEW_CVTOKEN_H

#include <stdio.h>

namespace camview {

#define CV_TOKMAX 80

struct cv_tokin {
    FILE *fp;
    int ch;
    int line;
    char err[80];               // the error of a failed token
};

int cv_open(cv_tokin *in, const char *path);
int cv_close(cv_tokin *in);
void cv_next(cv_tokin *in);
// Integer token: blanks and tabs skipped, then "+", "-", "&" (as "+") and
// digits, padded at the right with "0" to pad digits. 0 and the value; bad
// set (with a warning) when the number has more than 9 digits. -1 on a token
// over 80 characters or the end of the file inside it (err).
int cv_readcard(cv_tokin *in, int pad, long *value, int *bad);
// Decimal token of digits, signs and "."; bad when it is no finite number
// (with a warning).
int cv_readfloat(cv_tokin *in, double *value, int *bad);
// A coordinate after its letter (the letter is the current character):
// integer padded to pad digits, negated when mirror, divided by conv. 0 and
// the value, 1 skipped (too long), -1 error.
int cv_readcoord(cv_tokin *in, int pad, double conv, bool mirror, double *v);
// Whether the last token collected any character.
extern int cv_tokany;

} // namespace camview

#endif
