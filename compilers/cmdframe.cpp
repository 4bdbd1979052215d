// Frame of the command-line compilers and converters; see cmdframe.h.
#include "compilers/cmdframe.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/chainli.h"
#include "base/filesys.h"
#include "base/sysutil.h"
#include "compiler/ulsyntax/ulsyntax.h"

namespace compilers {

// Keeps the message table of the running program and carries its start, its parse runs and its
// error output. cf_init fills the table from the shared and the program's own rows and sorts it,
// and cf_load then lets the language table replace the texts; before that cf_msg finds nothing and
// returns "". Errors pass from parseerr, dberr and the like through cf_msg to prterr, which adds
// erritem and sets errflag. cf_parse clears that flag first and reads it at the end, so a reported
// error fails the run even if the parser returns 0.
int errflag;
char erritem[CF_MAXITEM + 1];

namespace {

const cf_msgdef cf_shared[] = {
    {"MSGFNAMELEN", "Ein Dateiname ist zu lang!\n"},
    {"MSGFNAMECHR", "Ein Dateiname enthaelt ungueltige Zeichen!\n"},
    {"MSGPRTERR", "Zeile %4d : FEHLER : %s!\n"},
    {"MSGOUTOFMEM", "Zu wenig Speicherplatz"},
    {"MSGFERRCREAT", "Datenbankdatei kann nicht angelegt werden"},
    {"MSGFERRRW", "Datenbank Schreib-/Lesefehler"},
    {"MSGFERRNODDB", "Datei ist keine Datenbank"},
    {"MSGFERRSTRUC", "Die Datenbankstruktur ist beschaedigt"},
    {"MSGFERRWDATA", "Der Dateiaufbau ist fehlerhaft"},
    {"MSGFERRNAFMT", "Funktion fuer altes Format nicht verfuegbar"},
    {"MSGFERRLIMIT", "Datenbank Limit ueberschritten"},
    {"MSGFERRICFMT", "Datei ist zur Programmversion inkompatibel"},
    {"MSGFERRNFILE", "Datei nicht gefunden"},
    {"MSGFERROTHER", "Allgemeiner Datenbankfehler"},
    {"MSGASCWRERR", "ASCII-Datei Schreibfehler"},
    {"MSGNOERRS", "Es wurden keine Fehler festgestellt.\n"},
    {nullptr, nullptr},
};

const cf_program *cf_prog;
char cf_text[CF_MAXMSGS][LA_MAXTEXT + 1];
// One row more than CF_MAXMSGS, for the end row that sortrows writes behind the last message.
lang_msg_entry cf_tab[CF_MAXMSGS + 1];
int cf_count;
int cf_lineless;

// Sets the row of key to text, adding the row when the key is new.
void setrow(const char *key, const char *text)
{
    int i = 0;
    while (i < cf_count && strcmp(cf_tab[i].key, key) != 0)
        i++;
    if (i == cf_count) {
        // A new key is dropped when the table is full; replacing the text of a known key still
        // works.
        if (cf_count == CF_MAXMSGS)
            return;
        cf_count++;
        snprintf(cf_tab[i].key, sizeof cf_tab[i].key, "%s", key);
        cf_tab[i].text = cf_text[i];
    }
    // Row i uses buffer i only until the table is sorted. After sortrows a row's text may lie in
    // another buffer, so rows may be set only before it.
    snprintf(cf_text[i], sizeof cf_text[i], "%s", text);
}

// Sorts the rows by key (the loader and la_findmsg need the order); the
// text pointers move with their rows.
void sortrows(void)
{
    for (int i = 1; i < cf_count; i++)
        for (int j = i; j > 0 && strcmp(cf_tab[j - 1].key, cf_tab[j].key) > 0; j--) {
            lang_msg_entry t = cf_tab[j];
            cf_tab[j] = cf_tab[j - 1];
            cf_tab[j - 1] = t;
        }
    // The end row, with null text and an empty key, marks where the used rows stop.
    cf_tab[cf_count].text = nullptr;
    cf_tab[cf_count].key[0] = '\0';
}

// Log file that receives a copy of everything printed (null: none).
FILE *cf_log;

void vprint(const char *fmt, va_list ap)
{
    if (cf_log) {
        // Printing uses up an argument list, so the log gets a copy and ap stays intact for
        // standard output.
        va_list cp;
        va_copy(cp, ap);
        vfprintf(cf_log, fmt, cp);
        va_end(cp);
    }
    vprintf(fmt, ap);
}

} // namespace

// Also drops the log and switches the line numbers back on. As cf_init and cf_load pass through
// here, cf_setlog and cf_setlineless must be called after them.
void cf_reset(void)
{
    cf_prog = nullptr;
    cf_count = 0;
    cf_lineless = 0;
    cf_log = nullptr;
    cf_tab[0].text = nullptr;
    cf_tab[0].key[0] = '\0';
    errflag = 0;
    erritem[0] = '\0';
}

void cf_init(const cf_program *prog)
{
    cf_reset();
    cf_prog = prog;
    // The shared rows go in first so that a program row with the same key overwrites the text. A
    // program without rows of its own may give a null list.
    for (const cf_msgdef *d = cf_shared; d->key; d++)
        setrow(d->key, d->text);
    for (const cf_msgdef *d = prog->own; d && d->key; d++)
        setrow(d->key, d->text);
    sortrows();
}

const char *cf_msg(const char *key)
{
    const char *t = la_findmsg(cf_tab, key);
    return t ? t : "";
}

void cf_print(const char *key, ...)
{
    va_list ap;
    // The text found under key is the format, so the arguments must match its conversions, also
    // when a program or the language table has replaced it.
    va_start(ap, key);
    vprint(cf_msg(key), ap);
    va_end(ap);
    fflush(stdout);
}

int chkenamelen(const char *name, int limit)
{
    return strlen(name) <= static_cast<size_t>(limit);
}

int cf_load(const cf_program *prog, int argc, char **argv)
{
    cf_init(prog);
    s_linenumber = 0;
    snprintf(vs_progdir, sizeof vs_progdir, "%s", argc > 0 && argv[0] ? argv[0] : "");
    su_getpathname(vs_progdir);
    return la_loadlngtab(prog->msgtable, cf_tab) != 0 ? -1 : 0;
}

void cf_banner(void)
{
    cf_print("MSGSTART0");
    cf_print("MSGSTART1");
    cf_print("MSGSTART2");
    cf_print("MSGSTART3");
}

void cf_setlog(FILE *log)
{
    cf_log = log;
}

int cf_start(const cf_program *prog, int argc, char **argv)
{
    // When loading fails nothing is printed here; with a wrong call the banner still appears
    // before the usage line.
    if (cf_load(prog, argc, argv) != 0)
        return -1;
    cf_banner();
    // No program of the frame has an option first: "-h", "--help" or any
    // other word with a leading '-' there asks for the usage, and is never
    // taken as a name (it would make files such as "-h.ddb").
    if (argc != prog->nargs || (argc > 1 && argv[1][0] == '-')) {
        cf_print("MSGBADCALL");
        return -1;
    }
    return 0;
}

int cf_formname(const char *arg, void (*form)(char *), char *out, size_t size)
{
    // Without a program the limit is 0, and only an empty name passes the length check.
    int limit = cf_prog ? cf_prog->namelimit : 0;
    // The second test keeps snprintf from silently cutting a name that meets the program's limit
    // but not the buffer.
    if (!chkenamelen(arg, limit) || strlen(arg) >= size) {
        cf_print("MSGFNAMELEN");
        return -1;
    }
    snprintf(out, size, "%s", arg);
    form(out);
    if (out[0] == '\0') {
        cf_print("MSGFNAMECHR");
        return -1;
    }
    return 0;
}

void cf_setlineless(int on)
{
    cf_lineless = on;
}

void strerritem(const char *text)
{
    // A longer text is cut to its first CF_MAXITEM characters; the buffer has one more for the
    // terminator.
    size_t n = strnlen(text, CF_MAXITEM);
    memcpy(erritem, text, n);
    erritem[n] = '\0';
}

// Formats a message text with the error item into buf. The texts take at
// most the one "%s" of the item (a loaded text keeps the conversions of the
// default it replaces).
static void formtext(char *buf, size_t size, const char *text, ...)
{
    va_list ap;
    va_start(ap, text);
    vsnprintf(buf, size, text, ap);
    va_end(ap);
}

void prterr(const char *text)
{
    char line[LA_MAXTEXT + CF_MAXITEM + 1];
    formtext(line, sizeof line, text, erritem);
    // In this mode the program's MSGPRTERR row must take a single string; the shared default
    // expects the line number first.
    if (cf_lineless)
        cf_print("MSGPRTERR", line);
    else
        cf_print("MSGPRTERR", s_linenumber, line);
    errflag = 1;
}

void parseerr(void)
{
    const char *key;
    switch (s_errstat) {
    // The action that set this status has already printed its error, so a second line is avoided.
    case CF_REPORTED:
        return;
    case S_ERRCLOSE:
        key = "MSGPERRRW";
        break;
    case S_ERRSTACK:
        key = "MSGPERRSTK";
        break;
    case S_ERROPEN:
        key = "MSGPERRNFILE";
        break;
    case S_ERRITLEN:
        key = "MSGPERRITLEN";
        break;
    case S_ERRSYNTAX:
        key = "MSGPERRSYNTX";
        // A syntax error shows the text last scanned; the other cases leave the error item as it
        // was.
        strerritem(s_scanstr);
        break;
    default:
        key = "MSGPERROTHER";
        break;
    }
    prterr(cf_msg(key));
}

void dberr(void)
{
    static const struct {
        int status;
        const char *key;
    } keys[] = {
        {DDB_ENOMEM, "MSGOUTOFMEM"},   {DDB_ECREATE, "MSGFERRCREAT"},
        {DDB_EIO, "MSGFERRRW"},        {DDB_EMAGIC, "MSGFERRNODDB"},
        {DDB_EDAMAGED, "MSGFERRSTRUC"}, {DDB_ETYPE, "MSGFERRWDATA"},
        {DDB_EOLDFMT, "MSGFERRNAFMT"}, {DDB_ELIMIT, "MSGFERRLIMIT"},
        {DDB_EFORMAT, "MSGFERRICFMT"}, {DDB_ENOFILE, "MSGFERRNFILE"},
    };
    // Stays in force for a status that the table does not list. d_errstat must still hold the
    // failure when dberr is called, which is why cf_closewrite preserves it.
    const char *key = "MSGFERROTHER";
    for (const auto &k : keys)
        if (k.status == d_errstat)
            key = k.key;
    prterr(cf_msg(key));
}

int cf_parse(const parser_tables *tables, int (*dispatch)(void *ctx, int action, int param),
             void *ctx, const char *src, int isfile, void (*report)(void))
{
    s_reset();
    errflag = 0;
    s_settables(tables, nullptr);
    s_setactcall(dispatch, ctx);
    int r = isfile ? s_parsefile(src) : s_parsestring(src);
    // The report comes before s_closeall because the error line needs the current line of the
    // source.
    if (r != 0)
        (report ? report : parseerr)();
    s_closeall();
    // Takes the caller's ctx out of the parser, so no pointer to it remains after the return.
    s_setactcall(nullptr, nullptr);
    return r != 0 || errflag ? -1 : 0;
}

void sizeerr(void)
{
    prterr(cf_msg("MSGOUTOFMEM"));
}

void fwrerr(void)
{
    prterr(cf_msg("MSGASCWRERR"));
}

int cf_closewrite(ddb_handle h, int failed)
{
    // The close may change d_errstat, so the status of the write is saved first. If a write failed
    // with DDB_ELIMIT and the close then fails with DDB_EIO, DDB_ELIMIT is what remains; the
    // close's status counts only after a good write.
    int err = d_errstat;
    if (f_close(h) != 0 && !failed) {
        err = d_errstat;
        failed = 1;
    }
    d_errstat = err;
    return failed ? -1 : 0;
}

int cf_fileexists(const char *path)
{
    struct stat st;
    // lstat does not follow links, so a link whose target is missing still counts as existing.
    return lstat(path, &st) == 0;
}

void cf_dropcreated(const char *path, int created)
{
    // The caller has to find out whether the file exists before opening it for writing, since
    // afterwards a new file and an old one look the same.
    if (created)
        unlink(path);
}

} // namespace compilers
