// Names and paths: normalising the names a user types, cutting path names,
// and matching names with wildcard patterns. Every function that changes a
// string works in place on a zero-terminated string.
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

// Whole-name wildcard match: the star character matches any run of
// characters (the empty one too), '?' exactly one character, anything else
// itself; with nocase letters compare in lower case. 1 on a match, else 0.
// Time stays within name length x pattern length, whatever the stars.
int su_wcmatch(const char *name, const char *pattern, char star, int nocase);
// su_wcmatch with '*' as the star: the patterns that users type for names.
int su_wccomp(const char *name, const char *pattern, int nocase);
// su_wccomp whose '?' also matches the end of the name ("prog?" matches
// "prog", "?" the empty name): the compiler's source file and element
// name patterns.
int su_wcfilecomp(const char *name, const char *pattern, int nocase);

#endif
