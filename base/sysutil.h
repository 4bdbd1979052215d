// Names and paths: normalising the names a user types and cutting path names.
// Every function works in place on a zero-terminated string.
#ifndef BASE_SYSUTIL_H
#define BASE_SYSUTIL_H

// Normalises a typed element name: the first blank-separated word, in lower
// case. The result is empty when the input holds a control character (tab
// included), '?' or '*', or when the word's last path component (after the
// last '/', '\' or ']') contains a '.' (a file name, not an element name).
void su_formename(char *name);

// As su_formename, without the rule on '.'.
void su_formdname(char *name);

// Normalises a typed file or directory name: as su_formdname, but the case
// is kept.
void su_formfname(char *name);

// Cuts the path after its last directory separator ('/', ':', '\' or ']'),
// keeping the separator; 0. Without one the path becomes empty and -1.
int su_getpathname(char *path);

// Removes the extension: the last '.' and what follows it, provided the '.'
// lies after the last '/', '\' or ']'.
void su_remext(char *path);

void su_lowercase(char *s);
void su_uppercase(char *s);

#endif
