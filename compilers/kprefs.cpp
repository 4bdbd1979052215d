// Setup compiler; see kprefs.h.
#include "compilers/kprefs.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/sysutil.h"
#include "compilers/kprefstab.h"

namespace compilers {

// Turns a setup definition into four keyed database elements. kp_main parses the source into
// kp_cur and writes only when that parse succeeded. During the parse, small action routines leave
// the parts of a statement in scratch fields of kp_setup, and an end routine then moves them into
// the lasting values, so the parts have to be set before the end routine runs. Values out of range
// stop the parse, while a second definition is reported and the first one kept. Defaults are
// filled in after the parse, and each element is written through its own open and close.
kp_setup kp_cur;

namespace {

// Texts are fetched by key through cf_msg, and the null pair ends the table. MSGDEFLML is no error
// text: kp_setunspecdef uses it as the format of a default layer name, so it has to keep its
// single %d.
const cf_msgdef kp_msgs[] = {
    {"MSGSTART0", "=========================\n"},
    {"MSGSTART1", "ZANDROK LAYOUT SETUP V4.0\n"},
    {"MSGSTART2", "=========================\n\n"},
    {"MSGSTART3", "Setup-Compiler der Leiterplatten-Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: KPREFS setupfile\n"},
    {"MSGPERRRW", "Eingabedatei Dateilesefehler"},
    {"MSGPERRSTK", "Eingabedatei Ausdruck zu komplex"},
    {"MSGPERRNFILE", "Eingabedatei nicht gefunden"},
    {"MSGPERRITLEN", "Eingabedatei Dateielement zu lang"},
    {"MSGPERRSYNTX", "Syntaxfehler bei '%s' "},
    {"MSGPERROTHER", "Allgemeiner Verbindungslisten-Analyser-Fehler"},
    {"MSGREADSTOP", "Abbruch ohne Veraenderung der Datenbank.\n"},
    {"MSGWRITEFAIL", "Schreibfehler, die Datenbank ist gestoert!\n"},
    {"MSGDBLDEF", "Doppelt definierter Setup Wert"},
    {"MSGDBLLAY", "Doppelt definierte Lage"},
    {"MSGDBLMLINE", "Doppelt definierte Menuezeile"},
    {"MSGDEFLML", "Lage %d"},
    {"MSGDEFTOPL", "Bestueckungslage"},
    {"MSGINVCOLNUM", "Ungueltige Farbnummer"},
    {"MSGINVDOCLN", "Ungueltige Dokumentar-Lagennummer"},
    {"MSGINVENAME", "Ungueltiger Elementname"},
    {"MSGINVFNAME", "Ungueltiger Dateiname"},
    {"MSGINVLMLINE", "Ungueltige Lagen Menue Zeilennummer"},
    {"MSGINVLNAME", "Ungueltige Lagenbezeichnung"},
    {"MSGINVSIGLN", "Ungueltige Signal-Lagennummer"},
    {nullptr, nullptr},
};

// Values that a statement sets at most once (index into kp_setup.defined).
enum {
    V_PAD, V_TOP, V_PLTMARK, V_GRPDISP, V_DEFLIB, V_DEFELEM, V_XSKLIB, V_PROJROOT,
    V_UNITS, V_ROUTER, V_WINMENU, V_XSKLOGLIB, V_COUNT
};
// The twelve numbers before V_COUNT fill defined[12] exactly, so one more value stops the build
// here until the array in kprefs.h grows with it.
static_assert(V_COUNT <= sizeof kp_setup::defined / sizeof(int), "defined[] too small");

// Copies at most cap characters of src into dst (cap + 1 bytes).
void cpytext(char *dst, size_t cap, const char *src)
{
    // At most cap bytes of src are looked at, so p_layname can pass a length that ends before the
    // trailing blanks. The regions must not overlap, as memcpy copies them.
    size_t n = strnlen(src, cap);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// A value check failed: the message, and the parse stops.
int stoperr(const char *key, const char *item)
{
    strerritem(item);
    prterr(cf_msg(key));
    // Marks the failure as already reported, so that the -1 does not bring a general message on
    // top of this one.
    s_errstat = CF_REPORTED;
    return -1;
}

int stopnum(const char *key, int n)
{
    // 24 bytes hold the sign, ten digits and terminator of a 32-bit int with room to spare.
    char item[24];
    snprintf(item, sizeof item, "%d", n);
    return stoperr(key, item);
}

// A value defined twice: reported, the first one kept, the parse goes on.
int dblerr(const char *key, const char *item)
{
    strerritem(item);
    prterr(cf_msg(key));
    return 0;
}

// Sets a value once: 1 when it may be set now, 0 after reporting a second
// definition.
int setonce(kp_setup *st, int v, const char *item)
{
    if (st->defined[v]) {
        dblerr("MSGDBLDEF", item);
        return 0;
    }
    // The mark is separate from the value because a value may legitimately be -1: a plot marker
    // layer given as none still counts as defined, and a second statement for it is reported.
    st->defined[v] = 1;
    return 1;
}

// ---- Action routines ---------------------------------------------------------

int p_cardinal(kp_setup *st, int)
{
    // Clamping keeps a huge number out of range instead of letting it wrap into range. With a
    // 64-bit long, 5000000000 becomes 2147483647, which p_doclaynum then refuses.
    long v = strtol(s_scanstr, nullptr, 10);
    st->cardinal = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return 0;
}

int p_string(kp_setup *st, int)
{
    // The name routines work on this copy and quote it in their error messages, so it stays
    // unedited.
    snprintf(st->string, sizeof st->string, "%s", s_scanstr);
    return 0;
}

int p_doclaynum(kp_setup *st, int)
{
    // The source counts layers from 1 and the arrays from 0: 1 is stored as 0 and 100 as 99. The
    // check is what keeps p_doclayend inside its arrays.
    if (st->cardinal < 1 || st->cardinal > KP_NDOCLAY)
        return stopnum("MSGINVDOCLN", st->cardinal);
    st->doclay = st->cardinal - 1;
    return 0;
}

int p_doclaynone(kp_setup *st, int)
{
    // The plot marker and group display statements store this -1 as their value; it is not an
    // index.
    st->doclay = -1;
    return 0;
}

int p_laymenuline(kp_setup *st, int)
{
    if (st->cardinal < 1 || st->cardinal > KP_NMENULINES)
        return stopnum("MSGINVLMLINE", st->cardinal);
    st->mline = st->cardinal - 1;
    return 0;
}

int p_siglaynum(kp_setup *st, int)
{
    if (st->cardinal < 1 || st->cardinal > KP_NDOCLAY)
        return stopnum("MSGINVSIGLN", st->cardinal);
    st->siglay = st->cardinal - 1;
    return 0;
}

int p_colornum(kp_setup *st, int)
{
    // Colour 0 is refused along with everything above 15, so a stored colour is at least 1 and
    // cannot be taken for the -1 of an undefined one.
    if (st->cardinal < 1 || st->cardinal > 15)
        return stopnum("MSGINVCOLNUM", st->cardinal);
    st->colour = st->cardinal;
    return 0;
}

// A layer name without its leading and trailing blanks, cut to its limit.
int p_layname(kp_setup *st, int)
{
    const char *s = st->string;
    while (*s == ' ')
        s++;
    // The blanks are skipped by pointer and length, leaving st->string whole for the message. "
    // Top  " gives s at "Top  " and n shrinking from 5 to 3.
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        n--;
    // A name of blanks only, or an empty one, stops the parse; kp_setunspecdef can therefore read
    // an empty top layer name as undefined.
    if (n == 0)
        return stoperr("MSGINVLNAME", st->string);
    cpytext(st->layname, n < KP_MAXLAYNAME ? n : KP_MAXLAYNAME, s);
    return 0;
}

int p_filename(kp_setup *st, int)
{
    // Here the text is cut to its limit first and normalised afterwards, in place in fname. An
    // empty result means the name was not usable.
    cpytext(st->fname, KP_MAXFNAME, st->string);
    su_formename(st->fname);
    if (st->fname[0] == '\0')
        return stoperr("MSGINVFNAME", st->string);
    return 0;
}

int p_elemname(kp_setup *st, int)
{
    // The full token is normalised in a local copy and cut to 40 characters only afterwards, the
    // reverse of p_filename. The copy keeps st->string intact for the error message.
    char name[S_MAXTOKEN + 1];
    snprintf(name, sizeof name, "%s", st->string);
    su_formdname(name);
    if (name[0] == '\0')
        return stoperr("MSGINVENAME", st->string);
    cpytext(st->ename, KP_MAXENAME, name);
    return 0;
}

// The side routines only leave a pending value. p_doclayend takes whatever was set last and does
// not reset it, so one of them has to run for each layer statement.
int p_laynoside(kp_setup *st, int)
{
    st->side = -1;
    return 0;
}

int p_lay1side(kp_setup *st, int)
{
    st->side = 0;
    return 0;
}

int p_lay2side(kp_setup *st, int)
{
    st->side = 1;
    return 0;
}

int p_laybside(kp_setup *st, int)
{
    st->side = 2;
    return 0;
}

// The text mode is pending in the same way as the side, until p_doclayend copies it.
int p_textphys(kp_setup *st, int)
{
    st->textmode = 0;
    return 0;
}

int p_textlog(kp_setup *st, int)
{
    st->textmode = 1;
    return 0;
}

int p_textnorot(kp_setup *st, int)
{
    st->textmode = 2;
    return 0;
}

// One flag serves the pad layer, units, router and window menu statements; the end routine that
// runs next decides which value it becomes.
int p_flagtrue(kp_setup *st, int)
{
    st->flag = 1;
    return 0;
}

int p_flagfalse(kp_setup *st, int)
{
    st->flag = 0;
    return 0;
}

// The parameter comes from the action table and is the array index. The target number tells
// p_framecolorend which of the three colour arrays it belongs to.
int p_coloritem(kp_setup *st, int i)
{
    st->coltarget = 0;
    st->colindex = i;
    return 0;
}

int p_colorsect(kp_setup *st, int j)
{
    st->coltarget = 1;
    st->colindex = j;
    return 0;
}

int p_colorbacksect(kp_setup *st, int j)
{
    st->coltarget = 2;
    st->colindex = j;
    return 0;
}

int p_doclayend(kp_setup *st, int)
{
    int i = st->doclay;
    // Nothing of a second definition is stored, neither name nor side nor text mode. dblerr
    // returns 0, so the parse goes on and can report further errors.
    if (st->docdef[i])
        return dblerr("MSGDBLLAY", st->layname);
    st->docdef[i] = 1;
    cpytext(st->docname[i], KP_MAXLAYNAME, st->layname);
    st->docside[i] = st->side;
    st->doctext[i] = st->textmode;
    return 0;
}

int p_laypadend(kp_setup *st, int)
{
    if (setonce(st, V_PAD, "LAYPADLAYER"))
        st->padlaysel = st->flag;
    return 0;
}

int p_menutoplayend(kp_setup *st, int)
{
    if (setonce(st, V_TOP, st->layname))
        cpytext(st->toplayname, KP_MAXLAYNAME, st->layname);
    return 0;
}

int p_menusiglayend(kp_setup *st, int)
{
    int i = st->mline;
    if (st->mldef[i])
        return dblerr("MSGDBLMLINE", st->layname);
    st->mldef[i] = 1;
    cpytext(st->mlname[i], KP_MAXLAYNAME, st->layname);
    st->mllayer[i] = st->siglay;
    if (st->mlcount < i + 1)
        st->mlcount = i + 1;
    return 0;
}

int p_pltmarklayend(kp_setup *st, int)
{
    if (setonce(st, V_PLTMARK, "LAYPLTMARKLAY"))
        st->pltmarklay = st->doclay;
    return 0;
}

int p_grpdisplayend(kp_setup *st, int)
{
    if (setonce(st, V_GRPDISP, "LAYGRPDISPLAY"))
        st->grpdisplay = st->doclay;
    return 0;
}

int p_defllibnameend(kp_setup *st, int)
{
    if (setonce(st, V_DEFLIB, st->fname))
        cpytext(st->deflibname, KP_MAXFNAME, st->fname);
    return 0;
}

int p_deflelemnameend(kp_setup *st, int)
{
    if (setonce(st, V_DEFELEM, st->ename))
        cpytext(st->defelemname, KP_MAXENAME, st->ename);
    return 0;
}

int p_defslibnameend(kp_setup *st, int)
{
    if (setonce(st, V_XSKLIB, st->fname))
        cpytext(st->xsklibname, KP_MAXFNAME, st->fname);
    return 0;
}

int p_defloglibnameend(kp_setup *st, int)
{
    if (setonce(st, V_XSKLOGLIB, st->fname))
        cpytext(st->xskloglname, KP_MAXFNAME, st->fname);
    return 0;
}

int p_projrootnameend(kp_setup *st, int)
{
    if (setonce(st, V_PROJROOT, st->fname))
        cpytext(st->projroot, KP_MAXFNAME, st->fname);
    return 0;
}

int p_framecolorend(kp_setup *st, int)
{
    // The three arrays need no entry in defined[]: kp_initsetup sets them to -1 and p_colornum
    // lets only 1..15 through, so a value of 0 or more means already set.
    int *c = st->coltarget == 0   ? &st->itemcolour[st->colindex]
             : st->coltarget == 1 ? &st->sectcolour[st->colindex]
                                  : &st->backcolour[st->colindex];
    if (*c >= 0)
        return dblerr("MSGDBLDEF", "FRAMECOLOR");
    *c = st->colour;
    return 0;
}

int p_usrunitend(kp_setup *st, int)
{
    if (setonce(st, V_UNITS, "USERUNITS"))
        st->usrunits = st->flag;
    return 0;
}

int p_advroutend(kp_setup *st, int)
{
    if (setonce(st, V_ROUTER, "LAYROUTERMODE"))
        st->routermode = st->flag;
    return 0;
}

int p_winmenuend(kp_setup *st, int)
{
    if (setonce(st, V_WINMENU, "WINMENUMODE"))
        st->winmenumode = st->flag;
    return 0;
}

// The routine of each action number, in the tables' action order.
typedef int (*kp_routine)(kp_setup *st, int param);
#define KP_ENTRY(name) name,
// The list comes from the generated table header, so an action number and its routine stay in
// step; a routine named there must exist above with this signature.
const kp_routine kp_routines[] = {KPREFSTAB_ROUTINES(KP_ENTRY)};
#undef KP_ENTRY

int kp_dispatch(void *ctx, int action, int param)
{
    return cf_dispatch(kp_routines, ctx, action, param);
}

// Parses the file (isfile) or the text into st; see kp_readfile.
int kp_read(kp_setup *st, const char *src, int isfile)
{
    kp_initsetup(st);
    if (cf_parse(&kprefstab, kp_dispatch, st, src, isfile) != 0)
        return -1;
    // Defaults come only after a successful parse. Set earlier, they would make undefined colours,
    // lines or modes look as if the source had given them.
    kp_setunspecdef(st);
    return 0;
}

// ---- Writing -------------------------------------------------------------------

// Stores one element through a handle open on the setup file; a failure
// marks the writer and skips the rest.
using kp_writer = cf_writer;

// The put routines write a key, then its values, and end with key 0. They need no checks of their
// own, because a failed writer skips what follows.
void put_xsk(kp_writer &w, const kp_setup *st)
{
    w.put(7);
    w.put(st->xsklibname, KP_MAXSTR);
    w.put(13);
    w.put(st->xskloglname, KP_MAXSTR);
    w.put(0);
}

void put_lay(kp_writer &w, const kp_setup *st)
{
    w.put(1);
    w.put(KP_NDOCLAY);
    // All 100 layers are written, defined or not; an undefined one has an empty name and -1 for
    // side and text mode. The count before the loop has to match the entries.
    for (int i = 0; i < KP_NDOCLAY; i++) {
        w.put(st->docname[i], KP_MAXNAMEREC);
        w.put(st->docside[i]);
        w.put(st->doctext[i]);
    }
    w.put(2);
    w.put(st->padlaysel);
    w.put(3);
    w.put(st->mlcount);
    // Only the first mlcount lines are written. kp_setunspecdef has closed the gaps among them, so
    // each has a name and a layer.
    for (int i = 0; i < st->mlcount; i++) {
        w.put(st->mlname[i], KP_MAXNAMEREC);
        w.put(st->mllayer[i]);
    }
    w.put(4);
    w.put(st->toplayname, KP_MAXNAMEREC);
    w.put(5);
    w.put(st->pltmarklay);
    w.put(6);
    w.put(st->grpdisplay);
    w.put(7);
    w.put(st->deflibname, KP_MAXSTR);
    w.put(8);
    w.put(st->defelemname, KP_MAXNAMEREC);
    w.put(11);
    w.put(st->usrunits);
    w.put(15);
    w.put(st->routermode);
    w.put(0);
}

// Repeats keys 7 and 8 of put_lay from the same fields, so the two elements agree on the default
// library and element.
void put_pack(kp_writer &w, const kp_setup *st)
{
    w.put(7);
    w.put(st->deflibname, KP_MAXSTR);
    w.put(8);
    w.put(st->defelemname, KP_MAXNAMEREC);
    w.put(0);
}

void put_frm(kp_writer &w, const kp_setup *st)
{
    w.put(14);
    w.put(st->projroot, KP_MAXSTR);
    w.put(16);
    w.put(st->winmenumode);
    // Colours are sparse: each record carries its own index and undefined ones are left out. If
    // only item 3 has colour 5, this loop writes 9, 3, 5.
    for (int i = 0; i < KP_NFRAMEITEMS; i++)
        if (st->itemcolour[i] >= 0) {
            w.put(9);
            w.put(i);
            w.put(st->itemcolour[i]);
        }
    for (int j = 0; j < KP_NSECTIONS; j++)
        if (st->sectcolour[j] >= 0) {
            w.put(10);
            w.put(j);
            w.put(st->sectcolour[j]);
        }
    for (int k = 0; k < KP_NSECTIONS; k++)
        if (st->backcolour[k] >= 0) {
            w.put(12);
            w.put(k);
            w.put(st->backcolour[k]);
        }
    w.put(0);
}

} // namespace

const cf_program kp_program = {"kprefmsg", kp_msgs, 2, KP_MAXFNAME};

void kp_initsetup(kp_setup *st)
{
    // Zeroing also clears the definition marks and empties the names. The -1 values must follow
    // it, since 0 is a real choice for side, text mode, modes, layers and flags.
    memset(st, 0, sizeof *st);
    for (int i = 0; i < KP_NDOCLAY; i++) {
        st->docside[i] = -1;
        st->doctext[i] = -1;
    }
    st->padlaysel = -1;
    st->pltmarklay = -1;
    st->grpdisplay = -1;
    for (int &c : st->itemcolour)
        c = -1;
    for (int &c : st->sectcolour)
        c = -1;
    for (int &c : st->backcolour)
        c = -1;
    st->usrunits = st->routermode = st->winmenumode = -1;
}

void kp_setunspecdef(kp_setup *st)
{
    if (st->padlaysel < 0)
        st->padlaysel = 0;
    if (st->mlcount < 4)
        st->mlcount = 4;
    for (int i = 0; i < st->mlcount; i++)
        if (!st->mldef[i]) {
            // The loaded text takes the conversions of "Lage %d".
            char name[LA_MAXTEXT + 24];
            snprintf(name, sizeof name, cf_msg("MSGDEFLML"), i + 1);
            cpytext(st->mlname[i], KP_MAXLAYNAME, name);
            st->mllayer[i] = i;
        }
    if (st->toplayname[0] == '\0')
        cpytext(st->toplayname, KP_MAXLAYNAME, cf_msg("MSGDEFTOPL"));
    if (st->usrunits < 0)
        st->usrunits = 0;
    if (st->routermode < 0)
        st->routermode = 0;
    if (st->winmenumode < 0)
        st->winmenumode = 0;
}

int kp_readfile(kp_setup *st, const char *path)
{
    return kp_read(st, path, 1);
}

int kp_readtext(kp_setup *st, const char *text)
{
    return kp_read(st, text, 0);
}

int kp_write(const kp_setup *st, const char *path)
{
    static const struct {
        const char *name;
        void (*put)(kp_writer &, const kp_setup *);
    } elems[] = {
        {"xsksetup", put_xsk},
        {"laysetup", put_lay},
        {"packsetup", put_pack},
        {"frmsetup", put_frm},
    };
    // Every element gets its own open and close, so a failure in the third leaves the first two
    // stored and the fourth untouched.
    for (const auto &e : elems) {
        ddb_handle h = f_open(path, 1);
        if (h < 0)
            return -1;
        kp_writer w = {h, 0};
        if (f_storestart(h, KP_SETUPCLASS, e.name, 1) != 0)
            w.failed = 1;
        // Called even when the start failed; the mark makes the writes do nothing, and the handle
        // is still closed below.
        e.put(w, st);
        if (!w.failed && f_end(h) != 0)
            w.failed = 1;
        if (cf_closewrite(h, w.failed) != 0)
            return -1;
    }
    return 0;
}

int kp_main(int argc, char **argv)
{
    if (cf_start(&kp_program, argc, argv) != 0)
        return -1;
    // Four bytes beyond the KP_MAXFNAME + 1 given to cf_formname leave room for ".def".
    char name[KP_MAXFNAME + 5];
    if (cf_formname(argv[1], su_formename, name, KP_MAXFNAME + 1) != 0)
        return -1;
    strcat(name, ".def");
    char out[CH_MAXDIR + sizeof KP_SETUPFILE];
    snprintf(out, sizeof out, "%s%s", vs_progdir, KP_SETUPFILE);
    if (kp_readfile(&kp_cur, name) != 0) {
        cf_print("MSGREADSTOP");
        return -1;
    }
    // What can fail from here on concerns the output file, so the messages should not point at a
    // source line.
    s_linenumber = 0;
    // An output file that cannot be opened or created is reported as such:
    // nothing has been written, the database is as it was.
    ddb_handle h = f_open(out, 1);
    if (h < 0 || f_close(h) != 0) {
        dberr();
        cf_print("MSGREADSTOP");
        return -1;
    }
    if (kp_write(&kp_cur, out) != 0) {
        dberr();
        cf_print("MSGWRITEFAIL");
        return -1;
    }
    cf_print("MSGNOERRS");
    return 0;
}

} // namespace compilers
