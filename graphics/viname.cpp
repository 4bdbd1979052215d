// Name and file requests: the name list and its list popup (side menus),
// the selection boxes (pull-down menus), and the requests for an element,
// a design file, any file, a plot file, a User Language program and a
// library part.
#include "graphics/visifmot.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"

#include "base/chainli.h"
#include "base/fdirunix.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/langload.h"
#include "base/memalloc.h"
#include "base/memlist.h"

#include <Xm/Xm.h>
#include <Xm/FileSB.h>
#include <Xm/SelectioB.h>

#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

// The answer the exit button of the list popup delivers: one character with code 3, which
// iscancel() recognises. Handlers test for it before they normalise a name or fall back to a
// default.
#define CANCELANSWER "\x03"
// Width of one cell of the list popup in text columns; a long name takes several cells.
#define CELLCOLS 18

// ---- Name list ---------------------------------------------------------------------------

static char **namel;
// Parallel to namel, one entry for each name. It lets the popup page backwards, because the number
// of names on a page varies with their lengths.
static unsigned char *pagemark;    // 1: a page of the list popup started here
// namel and pagemark have separate capacities, since one of them can grow while growing the other
// fails.
static int namen, namecap, markcap;
// Both are indexes into namel. Paging starts from them, so they are only meaningful until the list
// is rebuilt.
static int firstidx, nextidx;       // first name of the page shown last, and after its last

// Frees the names and resets list, marks and paging state together, so it can be called again on
// an empty list. Both list builders start with it, and the request functions end with it; there is
// only one list, so a name that is still needed must be copied out first.
void vi_freenames()
{
    for (int i = 0; i < namen; i++)
        m_free(namel[i]);
    m_free(namel);
    m_free(pagemark);
    namel = nullptr;
    pagemark = nullptr;
    namen = namecap = markcap = 0;
    firstidx = nextidx = 0;
}

// Adds a name (sorted: binary insertion, no duplicates); -1 without memory.
static int addname(const char *name, int sorted)
{
    // Unsorted names go to the end, which keeps the order in which the caller delivers them.
    int pos = namen;
    if (sorted) {
        // The search keeps the insertion point within lo..hi. With "a", "c", "e" and the new name
        // "d", mid is 1 ("c" is smaller, lo = 2), then 2 ("e" is larger, hi = 2), so "d" goes to
        // position 2. An equal name counts as success and adds nothing.
        int lo = 0, hi = namen;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            int c = strcmp(namel[mid], name);
            if (c == 0)
                return 0;
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        pos = lo;
    }
    size_t n = strlen(name);
    char *s = static_cast<char *>(m_malloc(n + 1));
    if (!s)
        return -1;
    memcpy(s, name, n + 1);
    int cap = namecap;
    // Both lists must have room for one more entry before anything is moved. If only the second
    // one fails, namel may already have grown, so its new capacity is stored on the failure path
    // as well. The list itself stays as it was.
    if (m_growlist(&namel, namen, &cap, 50) != 0 ||
        m_growlist(&pagemark, namen, &markcap, 50) != 0) {
        namecap = cap;
        m_free(s);
        return -1;
    }
    namecap = cap;
    memmove(namel + pos + 1, namel + pos, sizeof *namel * (size_t)(namen - pos));
    namel[pos] = s;
    // Marks are not shifted along with the names: during building all of them are 0, so clearing
    // the new last entry is enough. Inserting names after a page has been shown would break this.
    pagemark[namen] = 0;
    namen++;
    return 0;
}

// Element names of a class in a design file, in key order. A missing file
// gives an empty list.
static int buildelemlist(const char *fname, int eclass)
{
    // The old list goes first, so every return, including the one for a missing file, leaves no
    // names of an earlier request behind.
    vi_freenames();
    ddb_handle h = f_open(fname, 0);
    if (h < 0) {
        if (d_errstat == DDB_ENOFILE)
            return 0;
        vi_fileerr();
        return -1;
    }
    int r = f_first(h, eclass);
    while (r == 0) {
        if (addname(f_curkey, 0) != 0) {
            f_close(h);
            vi_freenames();
            vi_sizeerr();
            return -1;
        }
        // Each element opened by f_first or f_next is ended before the search goes on; its key has
        // been copied by addname() by then.
        f_end(h);
        r = f_next(h);
    }
    // The status is saved before f_close, which could change it. The loop ends on any nonzero
    // result, and only DDB_ENOTFOUND means that all elements were read; any other status discards
    // the partial list and is put back for vi_fileerr.
    int st = d_errstat;
    f_close(h);
    if (st != DDB_ENOTFOUND) {
        d_errstat = st;
        vi_freenames();
        vi_fileerr();
        return -1;
    }
    return 0;
}

// Extensions left out of a list of any files.
static int excluded(const char *name)
{
    static const char *const exts[] = {".ddb", ".def", ".wuc", ".usf",
                                       ".con", ".ass", ".fre", ".exe"};
    const char *dot = nullptr;
    // Scans backwards for the last dot of the file name and stops at a path separator, so a dot in
    // a directory name does not count: "a.ddb/readme" has no extension.
    for (const char *p = name + strlen(name); p > name;) {
        --p;
        if (*p == '/' || *p == '\\' || *p == ']')
            break;
        if (*p == '.') {
            dot = p;
            break;
        }
    }
    if (!dot)
        return 0;
    // Compares only the length of the table entry and ignores case, so "X.DDB" is left out and so
    // is "x.ddb1".
    for (const char *e : exts)
        if (strncasecmp(dot, e, strlen(e)) == 0)
            return 1;
    return 0;
}

// Files of a directory with an extension ("-": any file but the excluded
// ones), sorted; directories and names beginning with "." are skipped.
static int buildfilelist(const char *dir, const char *ext)
{
    vi_freenames();
    if (!ext)
        ext = "";
    // For "-" the directory is read without an extension filter and excluded() does the sorting
    // out. An empty ext also reads without a filter, but then nothing is excluded.
    int any = strcmp(ext, "-") == 0;
    const char *name = nullptr;
    if (fd_dirfirst(dir, any ? "" : ext, &name) != 0) {
        fd_dirclose();
        vi_diraccerr();
        return -1;
    }
    while (name) {
        int isdir = 0;
        // An entry whose information can't be read is skipped like a directory, without ending the
        // listing.
        if (name[0] != '.' && fd_dirinfo(&isdir, nullptr) == 0 && !isdir &&
            !(any && excluded(name))) {
            if (addname(name, 1) != 0) {
                fd_dirclose();
                vi_freenames();
                vi_sizeerr();
                return -1;
            }
        }
        // A nonzero result ends the walk, and the names collected so far stand as the list.
        if (fd_dirnext(&name) != 0)
            break;
    }
    fd_dirclose();
    return 0;
}

// ---- List popup --------------------------------------------------------------------------

// Shows a page of the name list in the popup: an element list (eclass > 0)
// of a file, or a file list of a directory. -1 for a class not in the table
// or without memory for the choices.
static int listpopup(const char *where, int eclass, int first, int prev, int proj)
{
    // Setting first wins over prev; with neither, the next page is shown. The caller has to close
    // the popup after a failure, since running out of memory is only noticed once it is open.
    char head[2 * LA_MAXTEXT + 64];
    if (eclass > 0) {
        char cname[LA_MAXTEXT + 1];
        if (vi_classnamemsg(eclass, cname) != 0)
            return -1;
        char f[41];
        snprintf(f, sizeof f, "%s", where ? where : "");
        snprintf(head, sizeof head, vi_msg(VM_PCDIRHEAD), cname, f);
    } else {
        snprintf(head, sizeof head, "%s", vi_msg(VM_PFDIRHEAD));
    }
    if (first) {
        firstidx = 0;
    } else if (prev) {
        // Goes back to the nearest marked page start before the current one. With pages begun at
        // 0, 40 and 85 and the last one shown, this gives 40; without an earlier mark it gives 0.
        int p = 0;
        for (int i = firstidx - 1; i >= 0; i--)
            if (pagemark[i]) {
                p = i;
                break;
            }
        firstidx = p;
    } else {
        // Paging on from the last page wraps around to the first.
        firstidx = nextidx >= namen ? 0 : nextidx;
    }
    // An empty list has no entry to mark.
    if (firstidx < namen)
        pagemark[firstidx] = 1;

    hg_showpop(0.1, 0.5, 0.9, 0.9);
    hg_prtpoptext(0, 0, head);
    // Names fill the rows from 2 to lastrow, between the heading in row 0 and the buttons in the
    // last row. With 25 rows, lastrow is 21 and the buttons are in row 24.
    int cols = hg_tpcols, lastrow = hg_tprows - 4;
    int row = 2, col = 0, i = firstidx;
    int err = 0;
    for (; i < namen && row <= lastrow; i++) {
        char text[256];
        snprintf(text, sizeof text, vi_msg(VM_PDIRENT), namel[i]);
        // The added cell keeps at least one blank column behind the text: 17 characters take one
        // cell, 18 take two.
        int cells = (int)strlen(text) / CELLCOLS + 1;
        // A name that doesn't fit into the rest of the row moves to the next one. At column 0 it
        // is printed however wide it is, otherwise it would never find a place.
        if (col > 0 && col + cells * CELLCOLS > cols) {
            row++;
            col = 0;
            if (row > lastrow)
                break;
        }
        // The displayed text is formatted, but the answer of a click is the bare name. Errors are
        // collected here and for the buttons and checked once at the end.
        err |= hg_prtpopchoice(row, col, text, namel[i]);
        col += cells * CELLCOLS;
        // Starts a new row when not even one cell is left. With 80 columns, four single cells end
        // at column 72 and the remaining 8 are too few.
        if (cols - col < CELLCOLS) {
            row++;
            col = 0;
        }
    }
    // The first name not shown, where the next page begins; leaving the loop by break has not
    // counted it as shown.
    nextidx = i;
    int all = firstidx == 0 && i >= namen;
    if (i >= namen && row <= lastrow)
        hg_prtpoptext(row, col, vi_msg(VM_PDIRTERM));

    int br = hg_tprows - 1;
    hg_prtpoptext(br, 0, vi_msg(VM_PBUTHEAD));
    // Buttons without a function are printed as plain text, so they keep their place but can't be
    // clicked. "Next" is dead only if the whole list fits on one page; on a later last page it
    // stays active for the wrap to the start.
    if (all)
        hg_prtpoptext(br, 2, vi_msg(VM_PNEXTBUT));
    else
        err |= hg_prtpopchoice(br, 2, vi_msg(VM_PNEXTBUT), "?");
    if (firstidx == 0)
        hg_prtpoptext(br, 12, vi_msg(VM_PPREVBUT));
    else
        err |= hg_prtpopchoice(br, 12, vi_msg(VM_PPREVBUT), "<");
    // The project button answers with an empty string, the same as pressing return, and the
    // callers turn that into their default name.
    if (proj)
        err |= hg_prtpopchoice(br, 22, vi_msg(VM_PPROJBUT), "");
    else
        hg_prtpoptext(br, 22, vi_msg(VM_PPROJBUT));
    err |= hg_prtpopchoice(br, 32, vi_msg(VM_PEXITBUT), CANCELANSWER);
    // Only file lists offer a change of directory.
    if (eclass <= 0)
        err |= hg_prtpopchoice(br, 42, vi_msg(VM_PDIRBUT), "+");
    if (err) {
        vi_sizeerr();
        return -1;
    }
    return 0;
}

// Copies at most max characters and a terminating zero (the areas may overlap).
static void cutcopy(char *dst, const char *src, int max)
{
    // dst needs room for max + 1 characters. The length is taken before anything moves, so a src
    // longer than max is cut and need not be terminated within that range.
    size_t n = strnlen(src, (size_t)max);
    memmove(dst, src, n);
    dst[n] = 0;
}

static int iscancel(const char *a) { return a[0] == 3 && a[1] == 0; }

// Normalises an element name answer into buf: 0, or -1 with "Ungueltiger
// Name!" when nothing is left of it.
static int givename(char *buf, char *ans)
{
    // Works on ans in place, so the caller's answer is changed even on failure; buf is only
    // written on success.
    vi_formname(ans);
    if (!ans[0]) {
        vi_badname();
        return -1;
    }
    cutcopy(buf, ans, VI_MAXNAME);
    return 0;
}

// Shows a page of the list popup and reads an answer of at most max
// characters; "?" and "<" turn the page and read again. 0 with another
// answer in ans (the popup still open), -1 when the popup failed (closed,
// the list freed). *first asks for the first page and is cleared.
static int pagedanswer(const char *where, int eclass, int *first, int proj, const char *prompt,
                       char *ans, int max)
{
    int prev = 0;
    for (;;) {
        if (listpopup(where, eclass, *first, prev, proj) != 0) {
            hg_restpop();
            vi_freenames();
            return -1;
        }
        // The page requests are used up by each read, so a plain "?" then means the next page. Any
        // answer but "?" and "<" goes to the caller, including the cancel character and "+".
        hg_readtext(prompt, ans, max);
        *first = prev = 0;
        if (strcmp(ans, "?") == 0)
            continue;
        if (strcmp(ans, "<") == 0) {
            prev = 1;
            continue;
        }
        return 0;
    }
}

// ---- Selection boxes of pull-down mode ---------------------------------------------------

static Widget filewd, listwd;
// Search mask last used for each kind of filedialog(), indexed by kind, so the user returns to the
// directory and filter left there.
static struct {
    int set;
    char mask[VI_MAXPATH + 64];
    char ext[5];                    // kind 1: the first four characters of its extension
} masks[3];

// Only drops the pointers and masks and destroys no widget. The next request then creates its
// dialog anew and starts from the working directory.
void vi_forgetnamewidgets()
{
    filewd = listwd = nullptr;
    memset(masks, 0, sizeof masks);
}

// The text of an XmString resource of a widget, cut to max characters.
static void getxmtext(Widget w, const char *res, char *out, int max)
{
    // out must hold max + 1 bytes. A missing string gives an empty text. The string got from the
    // widget and the converted text are both copies that are freed here.
    XmString xs = nullptr;
    XtVaGetValues(w, res, &xs, nullptr);
    char *s = xs ? static_cast<char *>(XmStringUnparse(xs, nullptr, XmCHARSET_TEXT,
                                                       XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL))
                 : nullptr;
    snprintf(out, (size_t)max + 1, "%s", s ? s : "");
    XtFree(s);
    if (xs)
        XmStringFree(xs);
}

static void setxmtext(Widget w, const char *res, const char *text)
{
    // The widget keeps its own copy of a compound string, so this one can be freed at once. A null
    // text clears the field.
    XmString xs = XmStringCreateLocalized(const_cast<char *>(text ? text : ""));
    XtVaSetValues(w, res, xs, nullptr);
    XmStringFree(xs);
}

// The file selection dialog: kind 0 design files, 1 files of ext, 2 any
// file. 0 with the chosen path in out (max characters), -1 cancelled.
static int filedialog(int kind, const char *ext, const char *text, const char *prompt, char *out,
                      int max)
{
    // The dialog is created once and reused, so everything that depends on the request is set
    // again on each call below.
    if (!filewd) {
        filewd = XmCreateFileSelectionDialog(gr_toplevel, const_cast<char *>("filedialog"),
                                             nullptr, 0);
        XtUnmanageChild(XmFileSelectionBoxGetChild(filewd, XmDIALOG_HELP_BUTTON));
        vi_modalcallbacks(filewd);
    }
    char cwd[VI_MAXPATH + 1];
    if (!getcwd(cwd, sizeof cwd))
        strcpy(cwd, ".");
    char mask[VI_MAXPATH + 64];
    // Only the first four characters of the extension are compared, because no more are stored in
    // masks[1].ext.
    if (kind == 1 && masks[1].set && strncmp(masks[1].ext, ext, 4) != 0)
        masks[1].set = 0;           // another extension: build the mask anew
    if (masks[kind].set)
        snprintf(mask, sizeof mask, "%s", masks[kind].mask);
    else
        snprintf(mask, sizeof mask, "%s/*%s", cwd, kind == 0 ? ".ddb" : kind == 1 ? ext : "");
    XmString xm = XmStringCreateLocalized(mask);
    XmFileSelectionDoSearch(filewd, xm);
    XmStringFree(xm);
    setxmtext(filewd, XmNtextString, text);
    setxmtext(filewd, XmNdialogTitle, prompt);
    int r = vi_modal(filewd, 1);
    // Read before the result is checked, so a directory the user changed to is remembered even
    // after cancelling.
    getxmtext(filewd, XmNdirMask, masks[kind].mask, (int)sizeof masks[kind].mask - 1);
    masks[kind].set = 1;
    if (kind == 1)
        snprintf(masks[1].ext, sizeof masks[1].ext, "%.4s", ext);
    if (r != 1)
        return -1;
    getxmtext(filewd, XmNtextString, out, max);
    return 0;
}

// The list selection box with the name list: 0 with the answer, -1 cancelled.
static int listdialog(const char *text, const char *prompt, char *out, int max)
{
    if (!listwd) {
        XmString t = XmStringCreateLocalized(const_cast<char *>(prompt));
        Arg a[1];
        XtSetArg(a[0], XmNdialogTitle, t);
        listwd = XmCreateSelectionDialog(gr_toplevel, const_cast<char *>("listbox"), a, 1);
        XmStringFree(t);
        XtUnmanageChild(XmSelectionBoxGetChild(listwd, XmDIALOG_HELP_BUTTON));
        XtUnmanageChild(XmSelectionBoxGetChild(listwd, XmDIALOG_APPLY_BUTTON));
        vi_modalcallbacks(listwd);
    }
    // An empty name list leaves items null with a count of 0, which clears the names of the
    // previous request from the reused box.
    XmString *items = nullptr;
    if (namen > 0) {
        items = static_cast<XmString *>(m_malloc(sizeof(XmString) * (size_t)namen));
        if (!items) {
            vi_sizeerr();
            // Callers treat this like a cancel; only the message shown differs.
            return -2;
        }
        for (int i = 0; i < namen; i++)
            items[i] = XmStringCreateLocalized(namel[i]);
    }
    // The count is cast because XtVaSetValues fetches each value as an XtArgVal, which can be
    // wider than int. The list copies its items, so they are freed right after.
    XtVaSetValues(listwd, XmNlistItems, items, XmNlistItemCount, (XtArgVal)namen, nullptr);
    for (int i = 0; i < namen; i++)
        XmStringFree(items[i]);
    m_free(items);
    setxmtext(listwd, XmNtextString, text);
    int r = vi_modal(listwd, 1);
    if (r != 1)
        return -1;
    getxmtext(listwd, XmNtextString, out, max);
    return 0;
}

// ---- Element names -----------------------------------------------------------------------

int vi_askpname(char *buf, const char *fname, int eclass)
{
    return vi_asksppname(buf, fname, eclass, nullptr);
}

int vi_asksppname(char *buf, const char *fname, int eclass, const char *prompt)
{
    if (!prompt || !*prompt)
        prompt = vi_msg(VM_ASKPLAN);
    // Only classes 100 and 1000 have a default, the element name of the project, and only if one
    // is set.
    const char *def =
        (eclass == 100 || eclass == 1000) && vi_projpname()[0] ? vi_projpname() : nullptr;
    char ans[VI_MAXPATH + 1];
    // An answer obtained here needs no list or dialog. It is copied without vi_formname, and if it
    // is empty and there is no default, buf becomes empty.
    if (hg_qrytextiact(ans, VI_MAXNAME)) {
        cutcopy(buf, !ans[0] && def ? def : ans, VI_MAXNAME);
        return 0;
    }
    if (buildelemlist(fname, eclass) != 0)
        return -1;
    if (vi_dialsupport()) {
        int r = listdialog(def ? def : "", prompt, ans, VI_MAXNAME);
        if (r != 0) {
            vi_freenames();
            return -1;
        }
    } else {
        int first = 1;
        // On failure pagedanswer() has already closed the popup and freed the list; on success
        // both are still to be done here.
        if (pagedanswer(fname, eclass, &first, def != nullptr, prompt, ans, VI_MAXNAME) != 0)
            return -1;
        hg_restpop();
    }
    vi_freenames();
    // Must come before the default and givename(), so that the cancel character is not handled as
    // a name.
    if (iscancel(ans))
        return -1;
    if (!ans[0] && def)
        cutcopy(ans, def, VI_MAXNAME);
    return givename(buf, ans);
}

// ---- File lists of side-menu mode ----------------------------------------------------------

// The side-menu loop of the file requests: lists the files of dir with ext,
// pages and changes the directory on "+"; the answer read (at most max
// characters) is in ans and the directory listed last in dir. -1 on a
// listing failure (its message shown).
static int filelistloop(const char *prompt, const char *ext, int proj, int max, char *ans,
                        char *dir)
{
    // dir is an output of VI_MAXPATH + 1 bytes; the caller needs it for prefixdir(), because the
    // listed names carry no path.
    strcpy(dir, ".");
    if (buildfilelist(dir, ext) != 0)
        return -1;
    int first = 1;
    for (;;) {
        if (pagedanswer(dir, 0, &first, proj, prompt, ans, max) != 0)
            return -1;
        if (strcmp(ans, "+") == 0) {
            // The request works on a copy, so a cancelled one leaves dir as it was. The list is
            // only rebuilt for a different directory, and either way the display starts again at
            // the first page.
            char p[VI_MAXPATH + 1];
            strcpy(p, dir);
            // The popup is closed before the directory request and opened again by the next
            // pagedanswer().
            hg_restpop();
            if (vi_askpathname(p, hg_projrootname, nullptr) == 0 && strcmp(p, dir) != 0) {
                strcpy(dir, p);
                if (buildfilelist(dir, ext) != 0)
                    return -1;
            }
            first = 1;
            continue;
        }
        break;
    }
    hg_restpop();
    vi_freenames();
    return 0;
}

// Puts the listed directory before a relative name: -1 when too long.
static int prefixdir(char *name, const char *dir)
{
    // Absolute names and names beginning with fd_dirstartchar stay as they are, and "." needs no
    // prefix. fd_dirstartchar is tested for zero first, since a zero would match the end of an
    // empty name.
    if (strcmp(dir, ".") == 0 || name[0] == '/' || name[0] == '\\' ||
        (fd_dirstartchar && name[0] == fd_dirstartchar))
        return 0;
    // No separator is inserted, so dir has to end with one: "/lib/" and "a.ddb" give "/lib/a.ddb".
    // name must have room for VI_MAXPATH + 1 bytes; its text is moved up with the terminating zero
    // before dir is copied in front.
    size_t dl = strlen(dir), nl = strlen(name);
    if (dl + nl > VI_MAXPATH)
        return -1;
    memmove(name + dl, name, nl + 1);
    memcpy(name, dir, dl);
    return 0;
}

// ---- Design files ------------------------------------------------------------------------

// A design file name: with the project default and existence check (source
// 0) or without them (source 1).
static int askdesign(char *buf, int mustexist, const char *prompt, int source)
{
    // Without a default, an empty answer is an invalid name in each of the three input modes
    // below.
    const char *def = !source && vi_projfname()[0] ? vi_projfname() : nullptr;
    char ans[VI_MAXPATH + 64];
    char dir[VI_MAXPATH + 1] = ".";
    if (hg_qrytextiact(ans, VI_MAXPATH)) {
        if (ans[0] || !def) {
            vi_formfname(ans);
            if (!ans[0]) {
                vi_badname();
                return -1;
            }
            // Leaves room for the four characters of ".ddb" before vi_catext is called.
            if (strlen(ans) + 4 > VI_MAXPATH) {
                vi_badname();
                return -1;
            }
            vi_catext(ans, ".ddb");
        } else {
            cutcopy(ans, def, VI_MAXPATH);
        }
    } else if (vi_dialsupport()) {
        if (filedialog(0, ".ddb", def ? def : "", prompt, ans, VI_MAXPATH) != 0) {
            vi_badname();
            return -1;
        }
        vi_formfname(ans);
        if (!ans[0] || strlen(ans) + 4 > VI_MAXPATH) {
            vi_badname();
            return -1;
        }
        vi_catext(ans, ".ddb");
    } else {
        if (filelistloop(prompt, ".ddb", def != nullptr, VI_MAXPATH - 4, ans, dir) != 0)
            return -1;
        // A cancel in the side menu returns silently, whereas a cancelled dialog above reports a
        // bad name.
        if (iscancel(ans))
            return -1;
        // The default is taken unchanged: the listed directory is not put before it and no
        // extension is added.
        if (!ans[0] && def) {
            cutcopy(ans, def, VI_MAXPATH);
        } else {
            vi_formfname(ans);
            if (!ans[0] || prefixdir(ans, dir) != 0 || strlen(ans) + 4 > VI_MAXPATH) {
                vi_badname();
                return -1;
            }
            vi_catext(ans, ".ddb");
        }
    }
    // Opening the file is the existence test; the handle is closed again at once. buf is written
    // only after this, so a failure leaves it untouched.
    if (mustexist && !source) {
        ddb_handle h = f_open(ans, 0);
        if (h < 0) {
            vi_fileerr();
            return -1;
        }
        f_close(h);
    }
    cutcopy(buf, ans, VI_MAXPATH);
    return 0;
}

int vi_askpfname(char *buf, int mustexist)
{
    return vi_asksppfname(buf, mustexist, nullptr);
}

int vi_asksppfname(char *buf, int mustexist, const char *prompt)
{
    if (!prompt || !*prompt)
        prompt = vi_msg(VM_ASKPFILE);
    return askdesign(buf, mustexist, prompt, 0);
}

// Source 1: no project default is offered and the file need not exist.
int vi_asksfname(char *buf)
{
    return askdesign(buf, 0, vi_msg(VM_ASKSFILE), 1);
}

// ---- Any file, plot file ---------------------------------------------------------------------

int vi_askfilename(char *buf, const char *ext, const char *prompt)
{
    if (!ext)
        ext = "";
    if (!prompt || !*prompt)
        prompt = vi_msg(VM_ASKFILE);
    char ans[VI_MAXPATH + 64];
    // Such an answer is passed on unchanged, even if it is empty.
    if (hg_qrytextiact(ans, VI_MAXPATH)) {
        cutcopy(buf, ans, VI_MAXPATH);
        return 0;
    }
    if (vi_dialsupport()) {
        // The dialog treats "-" and an empty extension alike and shows all files. The side-menu
        // list tells them apart: only "-" leaves out the excluded extensions.
        int any = strcmp(ext, "-") == 0 || !*ext;
        if (filedialog(any ? 2 : 1, ext, "", prompt, ans, VI_MAXPATH) != 0) {
            vi_badname();
            return -1;
        }
        vi_formfname(ans);
        if (!ans[0]) {
            vi_badname();
            return -1;
        }
    } else {
        char dir[VI_MAXPATH + 1];
        if (filelistloop(prompt, ext, 0, VI_MAXPATH, ans, dir) != 0)
            return -1;
        // An empty answer counts as a cancel here, because there is no default to take its place.
        if (iscancel(ans) || !ans[0])
            return -1;
        vi_formfname(ans);
        if (!ans[0] || prefixdir(ans, dir) != 0) {
            vi_badname();
            return -1;
        }
    }
    cutcopy(buf, ans, VI_MAXPATH);
    return 0;
}

// buf is both input and output: it brings the default name for the prompt and receives the answer.
// An answer of "-" stands for no name and returns 0 with buf empty.
int vi_askplotfname(char *buf, const char *format)
{
    char def[VI_MAXNAME + 1];
    // Copied first, so the prompt can be built independently of buf, which is overwritten at the
    // end.
    snprintf(def, sizeof def, "%s", buf ? buf : "");
    char prompt[VI_MAXPATH + 1];
    // The caller's format takes the default name or nothing.
    if (format && *format && (la_sameformat(format, "%s") || la_sameformat(format, "")))
        snprintf(prompt, sizeof prompt, format, def[0] ? def : "-");
    else if (def[0])
        snprintf(prompt, sizeof prompt, vi_msg(VM_ASKPLOTF), def);
    else
        snprintf(prompt, sizeof prompt, "%s", vi_msg(VM_ASKPLOTN));
    char ans[VI_MAXPATH + 1];
    // "-" as extension lists any file but the excluded kinds.
    if (vi_askfilename(ans, "-", prompt) != 0)
        return -1;
    if (strcmp(ans, "-") == 0)
        ans[0] = 0;
    cutcopy(buf, ans, VI_MAXNAME);
    return 0;
}

// ---- User Language programs ----------------------------------------------------------------

int vi_askulpname(char *buf)
{
    // The name can be typed without a list at first. An empty answer or "?" then opens the popup
    // with the class 1200 elements of the setup file; the list is built only at that moment and
    // only once.
    char ans[VI_MAXPATH + 1];
    if (hg_qrytextiact(ans, VI_MAXNAME)) {
        return givename(buf, ans);
    }
    char setup[CH_MAXDIR + 16];
    snprintf(setup, sizeof setup, "%s%s", vs_progdir, HG_SETUPFILE);
    int built = 0, shown = 0, first = 1, prev = 0;
    vi_freenames();
    for (;;) {
        if (shown) {
            if (listpopup(setup, 1200, first, prev, 0) != 0) {
                hg_restpop();
                vi_freenames();
                return -1;
            }
        } else {
            hg_setmousetext("");
        }
        hg_readtext(vi_msg(VM_ULASKPN), ans, VI_MAXNAME);
        first = prev = 0;
        // The first time, first becomes 1 and the list opens at its start. Once it is shown, "?"
        // leaves first at 0 and turns to the next page, and an empty answer ends the request
        // instead.
        if (strcmp(ans, "?") == 0 || (!ans[0] && !shown)) {
            if (!built) {
                if (buildelemlist(setup, 1200) != 0) {
                    hg_restpop();
                    return -1;
                }
                built = 1;
            }
            first = !shown;
            shown = 1;
            continue;
        }
        // With no popup open there is no page to go back to, so "<" is then taken as a name.
        if (strcmp(ans, "<") == 0 && shown) {
            prev = 1;
            continue;
        }
        break;
    }
    vi_freenames();
    hg_restpop();
    // An empty answer can only get here with the list open and counts as a cancel.
    if (iscancel(ans) || !ans[0])
        return -1;
    return givename(buf, ans);
}

// ---- Library parts -------------------------------------------------------------------------

// Makes the library file path of a typed or clicked file: directory + file,
// ".ddb" appended unless it has an extension; an empty file is the project
// file (empty path). -1 invalid.
static int libpath(const char *dir, const char *file, char *out)
{
    char f[VI_MAXPATH + 1];
    snprintf(f, sizeof f, "%s", file);
    vi_formfname(f);
    if (!f[0]) {
        out[0] = 0;
        // An empty input is valid and means the project file, but an input of which vi_formfname
        // leaves nothing is an error.
        return file[0] ? -1 : 0;
    }
    size_t dl = strlen(dir), fl = strlen(f);
    // Reserves four characters for ".ddb". dir is put in front as it is, so it must be empty or
    // end with a separator; out needs VI_MAXPATH + 1 bytes.
    if (dl + fl > VI_MAXPATH - 4)
        return -1;
    memcpy(out, dir, dl);
    memcpy(out + dl, f, fl + 1);
    vi_catext(out, ".ddb");
    return 0;
}

// Runs as a small state machine over shown (what the popup displays) and chosen (whether a library
// is settled). An empty lib stands for the project file. name and libfile are only written on
// success, and every exit after the setup goes through done.
int vi_asksym(char *name, char *libfile, int eclass, const char *libdir, const char *deflib,
              const char *defname, int withfiles)
{
    char dir[VI_MAXPATH + 1], lib[VI_MAXPATH + 1], ans[VI_MAXPATH + 1];
    snprintf(dir, sizeof dir, "%s", libdir ? libdir : "");
    snprintf(lib, sizeof lib, "%s", deflib ? deflib : "");
    if (!defname)
        defname = "";
    int shown = 0;                  // 0 nothing, 1 file list, 2 element list
    // A default library counts as chosen, so "?" leads straight to its elements. r stays -1 until
    // a valid name has been stored.
    int chosen = lib[0] != 0, first = 1, prev = 0, r = -1;
    const char *prompt = vi_msg(VM_ASKSYM);
    vi_freenames();
    if (withfiles) {
        if (buildfilelist(dir[0] ? dir : ".", ".ddb") != 0)
            goto done;
        shown = 1;
    }
    for (;;) {
        if (shown == 1) {
            if (listpopup(dir[0] ? dir : ".", 0, first, prev, 0) != 0)
                goto done;
        } else if (shown == 2) {
            const char *f = lib[0] ? lib : vi_projfname();
            if (listpopup(f, eclass, first, prev, 0) != 0)
                goto done;
        } else {
            hg_setmousetext("");
        }
        first = prev = 0;
        hg_readtext(prompt, ans, VI_MAXNAME);
        // Taken right after the read, because a click and the same typed text mean different
        // things while the file list is open.
        int clicked = hg_mspopinp;
        if (iscancel(ans) || strcmp(ans, "-") == 0)
            goto done;
        if (!ans[0]) {
            // With a list open, an empty answer selects the default name in the current library.
            // With nothing open it is turned into "?" and opens a list.
            if ((shown == 1 && !clicked) || shown == 2) {
                snprintf(ans, sizeof ans, "%s", defname);
                if (!ans[0]) {
                    vi_badname();
                    goto done;
                }
                break;
            }
            if (shown == 0)
                snprintf(ans, sizeof ans, "?");
        }
        if (strcmp(ans, "+") == 0) {
            // The popup is closed while the directory is asked for. Cancelling that request ends
            // the whole library request, unlike in filelistloop().
            char p[VI_MAXPATH + 1];
            snprintf(p, sizeof p, "%s", dir);
            hg_restpop();
            if (vi_askpathname(p, hg_projrootname, nullptr) != 0)
                goto done;
            snprintf(dir, sizeof dir, "%s", p);
            if (buildfilelist(dir[0] ? dir : ".", ".ddb") != 0)
                goto done;
            shown = first = 1;
            continue;
        }
        if (strcmp(ans, "<") == 0) {
            // Without an open list there is nothing to turn back, and the prompt is simply
            // repeated.
            prev = shown != 0;
            continue;
        }
        if (strcmp(ans, "?") == 0) {
            // With a library chosen, "?" opens its element list, or turns the page if that list is
            // already shown. Without one it does the same with the file list. first is only set
            // after a new list was built, so otherwise the next page follows.
            if (chosen) {
                const char *f = lib[0] ? lib : vi_projfname();
                if (!f[0]) {
                    vi_badname();
                    goto done;
                }
                if (shown != 2) {
                    if (buildelemlist(f, eclass) != 0)
                        goto done;
                    shown = 2;
                    first = 1;
                }
            } else if (shown != 1) {
                if (buildfilelist(dir[0] ? dir : ".", ".ddb") != 0)
                    goto done;
                shown = 1;
                first = 1;
            }
            continue;
        }
        // Only a click picks a library; text typed while the file list is open is taken as an
        // element name below.
        if (shown == 1 && clicked) {
            // A library file from the list: show its elements.
            if (libpath(dir, ans, lib) != 0) {
                vi_badname();
                goto done;
            }
            chosen = 1;
            if (buildelemlist(lib[0] ? lib : vi_projfname(), eclass) != 0)
                goto done;
            shown = 2;
            first = 1;
            continue;
        }
        // Handles "file/element" in one answer: "ic/7400" with the directory "/lib/" sets lib to
        // "/lib/ic.ddb" and leaves "7400" as the name. "ic/" has no element and opens the list of
        // that library instead. A leading slash is refused, as the file part would be empty.
        if (char *slash = strchr(ans, '/')) {
            if (slash == ans) {
                vi_badname();
                goto done;
            }
            *slash = 0;
            if (libpath(dir, ans, lib) != 0) {
                vi_badname();
                goto done;
            }
            chosen = 1;
            // The rest is moved to the front within the same buffer, terminating zero included, so
            // the areas overlap.
            memmove(ans, slash + 1, strlen(slash + 1) + 1);
            if (!ans[0]) {
                if (buildelemlist(lib[0] ? lib : vi_projfname(), eclass) != 0)
                    goto done;
                shown = 2;
                first = 1;
                continue;
            }
        }
        break;
    }
    // Typed, clicked and default names all meet here and are normalised alike.
    vi_formname(ans);
    if (!ans[0]) {
        vi_badname();
        goto done;
    }
    cutcopy(name, ans, VI_MAXNAME);
    // An empty path tells the caller that the element belongs to the project file.
    cutcopy(libfile, lib, VI_MAXPATH);
    r = 0;
// Shared exit for success and failure: the list is freed and the popup closed whatever state the
// loop was in.
done:
    vi_freenames();
    hg_restpop();
    return r;
}
