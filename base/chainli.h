// Start arguments and program switching. The interactive programs run one at
// a time: each is started with its run marker and the program directory and
// ends by replacing its own process image with the next program.
//
// State: the program directory vs_progdir (ending with '/'), the remembered
// project file, and the prepared next program: its path (program directory
// followed by the module name) and its argument list.
//
// Start arguments of an interactive program:
//   argv[1]  run marker, compared exactly ("*runvog*", "*runsh*", ...)
//   argv[2]  program directory
//   argv[3]  optional project database file
//   argv[4]  optional element to load at start (only with argv[3])
#ifndef BASE_CHAINLI_H
#define BASE_CHAINLI_H

#define CH_MAXDIR 200      // program directory and project file
#define CH_MAXPATH 400     // path of the next program
#define CH_MAXARGS 10      // arguments of the next program
#define CH_MAXARG 200      // characters of one argument

// Exit status of a process whose replacement by the next program failed; the
// module loader reports it as "module not available".
#define CH_EXECFAILED 15

extern char vs_progdir[CH_MAXDIR + 1];

// Hands the program's own argument count and vector back to it.
void ch_getprgparams(int argc, char **argv, int *count, char ***vector);
// The window number that names window position records: always 0.
int ch_getwinnum();
// Nothing to prepare; 0.
int ch_newmod();

// Checks the start arguments against the program's run marker. On success the
// program directory is in vs_progdir and 0 is returned; otherwise msg (the
// program's "Ungueltiger Aufruf!\n") is printed and the program ends with -1.
int ch_startargs(int argc, char **argv, const char *marker, const char *msg);

// Remembers the project file (cut to 200 characters) for the main menu.
void ch_setprojfn(const char *name);
const char *ch_getprojfn();

// Prepares the switch to module: its path is the program directory followed
// by module; args is a null-terminated list copied as it is, except that an
// argument equal to "%pdir%" becomes the program directory. 0.
int ch_prepmod(const char *module, const char *const *args);
// Prepares the switch to the main menu: "shell", "*runsh*", the program
// directory and, when one is remembered, the project file. 0.
int ch_prepshell();

// The prepared path and arguments (for tests and for the loader).
const char *ch_preppath();
const char *const *ch_prepargs();

// Replaces the process image with the prepared program. Returns only in
// that it does not: a failed replacement prints the reason on standard error
// and ends the process at once with CH_EXECFAILED.
[[noreturn]] void ch_dochain();
// Ends the program normally with status (0 normal end, -1 error end).
[[noreturn]] void ch_exit(int status);

// Clears the program directory, project file and prepared switch.
void ch_reset();

#endif
