// Compiler diagnostics; see wucmsg.h.
#include "compiler/wucmsg.h"

#include <stdlib.h>
#include <string.h>

#include "base/filesys.h"

namespace compiler {

#define WUC_MSGDEF(key, text) {#key, text},
// Both this array and enum wuc_msgid expand WUC_MESSAGES, so row i holds the key string and text
// of message number i without any separate numbering.
static const char *const wuc_msgdefault[WUC_MSGCOUNT][2] = {WUC_MESSAGES(WUC_MSGDEF)};
#undef WUC_MSGDEF

// Storage behind the text pointers of la_msgtab. Each row takes LA_MAXTEXT characters plus the
// terminator; a longer built-in text would be cut by snprintf.
static char wuc_msgbuf[WUC_MSGCOUNT][LA_MAXTEXT + 1];

// One row more than there are messages, for the end row. As a static it starts zeroed, so a null
// text in row 0 means that wuc_msginit has not run yet.
lang_msg_entry la_msgtab[WUC_MSGCOUNT + 1];
int wuc_errcount;
int wuc_wrncount;
int wuc_errflag;
int wuc_fatalflag;
int warnlevel;
int passnum = 1;
FILE *wuclogfile;
char cursfname[WUC_MAXSRCNAME + 1];

void wuc_msginit()
{
    for (int i = 0; i < WUC_MSGCOUNT; i++) {
        snprintf(wuc_msgbuf[i], sizeof wuc_msgbuf[i], "%s", wuc_msgdefault[i][1]);
        la_msgtab[i].text = wuc_msgbuf[i];
        snprintf(la_msgtab[i].key, sizeof la_msgtab[i].key, "%s", wuc_msgdefault[i][0]);
    }
    // The end row has a null text and an empty key, which no real message has.
    la_msgtab[WUC_MSGCOUNT].text = nullptr;
    la_msgtab[WUC_MSGCOUNT].key[0] = '\0';
    wuc_errcount = wuc_wrncount = 0;
    wuc_errflag = wuc_fatalflag = 0;
    warnlevel = 0;
    passnum = 1;
    wuclogfile = nullptr;
    cursfname[0] = '\0';
}

int wuc_loadmsg()
{
    if (!la_msgtab[0].text)
        wuc_msginit();
    return la_loadlngtab(WUC_MSGTABLE, la_msgtab);
}

const char *wuc_msgtext(int msg)
{
    // First use fills the table on demand. That also resets the counters, warnlevel, wuclogfile
    // and cursfname, so wuc_msginit has to run before a caller sets any of these.
    if (!la_msgtab[0].text)
        wuc_msginit();
    // WUC_MSGCOUNT itself is rejected too, because the end row holds a null text that must not
    // reach printf.
    if (msg < 0 || msg >= WUC_MSGCOUNT)
        return "";
    return la_msgtab[msg].text;
}

void wuc_setsrcname(const char *name)
{
    snprintf(cursfname, sizeof cursfname, "%s", name ? name : "");
}

// One finished text to standard output and the log. Output is flushed at
// once so that it interleaves correctly with the output of called programs.
static void wuc_emit(const char *text)
{
    fputs(text, stdout);
    fflush(stdout);
    if (wuclogfile) {
        fputs(text, wuclogfile);
        fflush(wuclogfile);
    }
}

// Formats one message text with a string argument.
static void wuc_format(char *buf, size_t size, const char *format, const char *arg)
{
    snprintf(buf, size, format, arg ? arg : "");
}

// The common path of errors and warnings: line prefix, then the message
// inside its frame (MSGERROR or MSGWARNING).
static void wuc_report(int frame, int msg, int line, const char *arg)
{
    char cut[WUC_MAXMSGARG + 1];
    // The cut applies to the argument alone, before formatting, so a 25-character name shows its
    // first 20 characters and the words around it stay whole.
    snprintf(cut, sizeof cut, "%s", arg ? arg : "");
    char text[512], out[600];
    if (line > 0) {
        snprintf(out, sizeof out, wuc_msgtext(MSGLINECNT), cursfname, line);
        wuc_emit(out);
    }
    wuc_format(text, sizeof text, wuc_msgtext(msg), cut);
    wuc_format(out, sizeof out, wuc_msgtext(frame), text);
    wuc_emit(out);
}

void wuc_prterr(int msg, int line, const char *arg)
{
    // Reporting comes before the flag and counter change: if this is the first use of the table,
    // the report runs wuc_msginit, which would clear both again.
    wuc_report(MSGERROR, msg, line, arg);
    wuc_errflag = 1;
    wuc_errcount++;
}

void wuc_fatalerr(int msg, int line, const char *arg)
{
    wuc_prterr(msg, line, arg);
    wuc_fatalflag = 1;
}

void wuc_prtwrn(int pass, int msg, int level, int line, const char *arg)
{
    // With warnlevel 2, warnings of level 1 and 2 pass and level 3 is dropped without being
    // counted.
    if (warnlevel < level)
        return;
    // Code that runs in both passes can name one of them and so have its warning shown once; any
    // value other than 1 and 2 skips this test.
    if ((pass == 1 || pass == 2) && pass != passnum)
        return;
    wuc_report(MSGWARNING, msg, line, arg);
    wuc_wrncount++;
}

void wuc_prtmsg(const char *format, const char *arg)
{
    char out[1024];
    wuc_format(out, sizeof out, format, arg);
    wuc_emit(out);
}

void wuc_prtlog(const char *format, const char *arg)
{
    if (!wuclogfile)
        return;
    char out[1024];
    wuc_format(out, sizeof out, format, arg);
    fputs(out, wuclogfile);
    fflush(wuclogfile);
}

// One summary part: the text for none, for one, or for n with the count.
static void wuc_sumpart(int count, int none, int one, int many)
{
    char out[128];
    // The texts for none and one go through "%s" as they take no number; only the third is used as
    // a format, with the count for its %d.
    if (count == 0)
        snprintf(out, sizeof out, "%s", wuc_msgtext(none));
    else if (count == 1)
        snprintf(out, sizeof out, "%s", wuc_msgtext(one));
    else
        snprintf(out, sizeof out, wuc_msgtext(many), count);
    wuc_emit(out);
}

int wuc_endrun()
{
    // The error part ends in a comma and the warning part in a line feed, so this order yields one
    // line such as "1 Fehler, 2 Warnungen."
    wuc_sumpart(wuc_errcount, MSGERRSUM0, MSGERRSUM1, MSGERRSUMN);
    wuc_sumpart(wuc_wrncount, MSGWRNSUM0, MSGWRNSUM1, MSGWRNSUMN);
    wuc_emit(wuc_msgtext(wuc_errcount == 0 ? MSGWUCDONE : MSGWUCSTOP));
    // The log is closed only after the closing line has been written to it, and the pointer is
    // cleared so that later output skips the closed file.
    if (wuclogfile) {
        fclose(wuclogfile);
        wuclogfile = nullptr;
    }
    return wuc_errcount == 0 ? 0 : -1;
}

void wuc_term()
{
    // On POSIX systems exit passes on only the low eight bits, so the -1 of a failed run reaches
    // the caller as 255.
    exit(wuc_endrun());
}

void wuc_dberr(const char *fname, const char *ename)
{
    enum { NONE, FILE_, ELEM };
    // Maps a d_errstat value to its message, whether it is fatal, and which name fills the text:
    // the file, the element or none. The choice in the last column must suit the %s in the message
    // text.
    static const struct {
        int status, msg, fatal, arg;
    } dbtab[] = {
        {1, ERROUTOFMEM, 1, NONE},    {2, ERRDDBCREAT, 1, FILE_},  {3, ERRDDBRW, 1, FILE_},
        {4, ERRDDBTMF, 1, NONE},      {5, ERRDDBTYPE, 1, FILE_},   {6, ERRDDBSTRUC, 1, FILE_},
        {7, ERRDDBPARAM, 1, NONE},    {8, ERRDDBWDATA, 1, FILE_},  {9, ERRDDBNAFMT, 1, NONE},
        {10, ERRDDBLIMIT, 1, NONE},   {11, ERRDDBICFMT, 1, FILE_}, {128, ERRDDBNOKEY, 0, ELEM},
        {129, ERRDDBEXKEY, 0, ELEM},  {130, ERRDDBNFILE, 0, FILE_}, {131, ERRDDBEOREC, 1, NONE},
    };
    if (d_errstat == 0)
        return;
    // These values stand for a status without a row, such as 50: the general database error, fatal
    // and without a name.
    int msg = ERRDDBOTHER, fatal = 1, arg = NONE;
    for (const auto &r : dbtab)
        if (r.status == d_errstat) {
            msg = r.msg;
            fatal = r.fatal;
            arg = r.arg;
        }
    const char *a = arg == FILE_ ? fname : arg == ELEM ? ename : "";
    if (fatal)
        wuc_fatalerr(msg, 0, a);
    else
        wuc_prterr(msg, 0, a);
}

void wuc_parseerr(const char *srcname, int status, int line, const char *scanned)
{
    switch (status) {
    case 0:
    case 256:
        return;
    case 1:
    case 128:
        if (line <= 0)
            wuc_prterr(ERRPRSNFILE, 0, srcname);
        else
            wuc_prterr(ERRPRSNFILE, line, scanned);
        return;
    case 2:
        wuc_prterr(ERRPRSSTK, line, scanned);
        return;
    case 129:
        wuc_prterr(ERRPRSITLEN, line, scanned);
        return;
    case 130:
        wuc_prterr(ERRPRSSYNTX, line, scanned);
        return;
    case 131:
        // The text for this status has no %s, so the scanned text is not passed on.
        wuc_prterr(ERRPRSUEOF, line, "");
        return;
    case 132:
        wuc_prterr(ERRPRSTMF, line, "");
        return;
    default:
        wuc_prterr(ERRPRSOTHER, line, "");
        return;
    }
}

} // namespace compiler
