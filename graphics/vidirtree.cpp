// Directory tree chooser: the tree below a root is read once, breadth
// first, and shown in the popup as nested boxes that can be paged and
// zoomed; a click on a directory (or its typed index) chooses it.
//
// Layout: a directory without subdirectories is one text row (its name, and
// "+" when it holds design files); one with subdirectories is a box with its
// name in the top row and its subdirectories one column further right from
// the third row on. Boxes come first (tallest, then widest first), the plain
// directories after them in name order. The displayed directory's boxes are
// placed on shelves of a page and its plain directories in a grid below;
// a box too tall for a page is cut and gets a "...ZOOM" choice.
//
// The scan adds a subdirectory only when neither its parent nor any ancestor
// has the same inode, and symbolic links are never taken for directories, so
// a link back to an ancestor cannot make it endless; a directory whose path
// would pass 200 characters is not read.
#include "graphics/visifmot.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"

#include "base/fdirunix.h"
#include "base/memalloc.h"
#include "base/memlist.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define CANCELANSWER "\x03"

struct dir_tree_node {
    dir_tree_node *first, *last;      // subdirectories in order
    dir_tree_node *next, *prev;
    dir_tree_node *parent;            // null for the root
    long inode;                       // -1 for the root
    int index;                        // position in the directory list
    int shown;                        // the root of the current display
    int hasddb;                       // a design file lies here
    int page;                         // children of the displayed node: their page
    int cut;                          // inside boxes: left out of the display
    int curpage, lastpage;
    int top, left, bottom, right;     // box, relative to the parent's box (placed
                                      // children of the displayed node: popup cells)
    char name[1];
};

static dir_tree_node **scdirl;
static int scdirn, scdircap;

void vi_freedirs()
{
    for (int i = 0; i < scdirn; i++)
        m_free(scdirl[i]);
    m_free(scdirl);
    scdirl = nullptr;
    scdirn = scdircap = 0;
}

static dir_tree_node *newnode(dir_tree_node *parent, const char *name, long inode)
{
    size_t n = strlen(name);
    auto *d = static_cast<dir_tree_node *>(m_malloc(sizeof(dir_tree_node) + n));
    if (!d)
        return nullptr;
    if (m_growlist(&scdirl, scdirn, &scdircap, 20) != 0) {
        m_free(d);
        return nullptr;
    }
    memset(d, 0, sizeof *d);
    memcpy(d->name, name, n + 1);
    d->parent = parent;
    d->inode = inode;
    d->index = scdirn;
    scdirl[scdirn++] = d;
    if (parent) {
        // Children in byte-wise name order.
        dir_tree_node *c = parent->first;
        while (c && strcmp(c->name, name) <= 0)
            c = c->next;
        d->next = c;
        d->prev = c ? c->prev : parent->last;
        if (d->prev)
            d->prev->next = d;
        else
            parent->first = d;
        if (c)
            c->prev = d;
        else
            parent->last = d;
    }
    return d;
}

// Path of a node: the parent's path, the name and a separator (the
// directory end character when full is set). -1 when longer than 200.
static int buildpathname(const dir_tree_node *d, char *out, int full)
{
    const dir_tree_node *chain[VI_MAXPATH];
    int n = 0;
    for (const dir_tree_node *p = d; p && n < VI_MAXPATH; p = p->parent)
        chain[n++] = p;
    size_t len = 0;
    out[0] = 0;
    if (fd_dirstartchar)
        out[len++] = fd_dirstartchar, out[len] = 0;
    for (int i = n - 1; i >= 0; i--) {
        const char *nm = chain[i]->name;
        size_t l = strlen(nm);
        int hasend = l > 0 && (nm[l - 1] == '/' || nm[l - 1] == '\\');
        if (len + l + (hasend ? 0 : 1) > VI_MAXPATH)
            return -1;
        memcpy(out + len, nm, l);
        len += l;
        if (!hasend)
            out[len++] = i == 0 && full ? fd_direndchar : fd_dirsepchar;
        out[len] = 0;
    }
    return 0;
}

static int looping(const dir_tree_node *d, long inode)
{
    if (inode < 0)
        return 0;
    for (; d; d = d->parent)
        if (d->inode == inode)
            return 1;
    return 0;
}

static int hasddbname(const char *name)
{
    char low[256];
    size_t i = 0;
    for (; name[i] && i < sizeof low - 1; i++)
        low[i] = (char)tolower((unsigned char)name[i]);
    low[i] = 0;
    return strstr(low, ".ddb") != nullptr;
}

// Reads the tree below root; -1 with the message shown.
static int scandirs(const char *root)
{
    vi_freedirs();
    if (!newnode(nullptr, root, -1)) {
        vi_sizeerr();
        return -1;
    }
    for (int i = 0; i < scdirn; i++) {
        dir_tree_node *d = scdirl[i];
        char path[VI_MAXPATH + 1];
        if (buildpathname(d, path, 0) != 0)
            continue;
        const char *name = nullptr;
        if (fd_dirfirst(path, "", &name) != 0) {
            fd_dirclose();
            vi_freedirs();
            vi_diraccerr();
            return -1;
        }
        while (name) {
            int isdir = 0;
            long ino = -1;
            if (fd_dirinfo(&isdir, &ino) == 0) {
                if (isdir) {
                    if (!looping(d, ino) && !newnode(d, name, ino)) {
                        fd_dirclose();
                        vi_freedirs();
                        vi_sizeerr();
                        return -1;
                    }
                    d = scdirl[i];      // the list may have moved, not the nodes
                } else if (hasddbname(name)) {
                    d->hasddb = 1;
                }
            }
            if (fd_dirnext(&name) != 0)
                break;
        }
        fd_dirclose();
    }
    return 0;
}

// ---- Box layout ------------------------------------------------------------------------------

static int boxh(const dir_tree_node *d) { return d->bottom - d->top + 1; }
static int boxw(const dir_tree_node *d) { return d->right - d->left + 1; }
static int labellen(const dir_tree_node *d) { return (int)strlen(d->name) + (d->hasddb ? 1 : 0); }

static int zoomlen() { return (int)strlen(vi_msg(VM_PZOOMBUT)); }

// Moves a computed box to a new top left corner.
static void moveto(dir_tree_node *d, int top, int left)
{
    d->bottom += top - d->top;
    d->right += left - d->left;
    d->top = top;
    d->left = left;
}

static int boxorder(const void *a, const void *b)
{
    const dir_tree_node *x = *static_cast<dir_tree_node *const *>(a);
    const dir_tree_node *y = *static_cast<dir_tree_node *const *>(b);
    int bx = x->first != nullptr, by = y->first != nullptr;
    if (bx != by)
        return by - bx;
    if (bx) {
        if (boxh(x) != boxh(y))
            return boxh(y) - boxh(x);
        if (boxw(x) != boxw(y))
            return boxw(y) - boxw(x);
    }
    return strcmp(x->name, y->name);
}

// Computes a node's box in its own coordinates, reordering its children.
// -1 without memory.
static int calcdirboxes(dir_tree_node *d)
{
    d->top = d->left = 0;
    d->cut = 0;
    d->curpage = 0;
    if (!d->first) {
        d->bottom = 0;
        d->right = labellen(d) - 1;
        return 0;
    }
    int n = 0;
    for (dir_tree_node *c = d->first; c; c = c->next) {
        if (calcdirboxes(c) != 0)
            return -1;
        n++;
    }
    auto **v = static_cast<dir_tree_node **>(m_malloc(sizeof(dir_tree_node *) * (size_t)n));
    if (!v)
        return -1;
    n = 0;
    for (dir_tree_node *c = d->first; c; c = c->next)
        v[n++] = c;
    qsort(v, (size_t)n, sizeof *v, boxorder);
    d->first = v[0];
    d->last = v[n - 1];
    for (int i = 0; i < n; i++) {
        v[i]->prev = i > 0 ? v[i - 1] : nullptr;
        v[i]->next = i + 1 < n ? v[i + 1] : nullptr;
    }
    m_free(v);
    int row = 2, width = (int)strlen(d->name);
    for (dir_tree_node *c = d->first; c; c = c->next) {
        moveto(c, row, 1);
        if (c->right + 1 > width)
            width = c->right + 1;
        row = c->bottom + 1;
        if (c->first && c->next)
            row++;
    }
    d->bottom = row - 1;
    d->right = width;
    return 0;
}

static void cutfrom(dir_tree_node *c)
{
    for (; c; c = c->next)
        c->cut = 1;
}

static void widenzoom(dir_tree_node *d)
{
    if (d->right - d->left < zoomlen() + 1)
        d->right = d->left + zoomlen() + 1;
}

// Cuts a box's children that do not end above the limit L (rows relative
// to the box's top).
static void restrictdirbox(dir_tree_node *d, int L)
{
    // Children's rows are relative to the box's top.
    for (dir_tree_node *c = d->first; c; c = c->next) {
        if (c->top > L - 2 && !(c == d->last && c->bottom < L)) {
            cutfrom(c);
            widenzoom(d);
            if (c->prev && !c->prev->cut)
                d->bottom = d->top + c->prev->bottom + 3;
            break;
        }
        if (c->first && c->bottom > L - 2) {
            restrictdirbox(c, L - 3 - c->top);
            if (c->cut) {
                widenzoom(d);
                if (c->prev && !c->prev->cut)
                    d->bottom = d->top + c->prev->bottom + 3;
                break;
            }
            d->bottom = d->top + c->bottom + 2;
            if (d->right - d->left < c->right + 1)
                d->right = d->left + c->right + 1;
        }
    }
    if (d->first && d->first->cut) {
        if (3 < L)
            d->bottom = d->top + 3;
        else
            cutfrom(d);
    }
}

// Places the displayed node's children on the pages of the popup.
static void plcdirboxes(dir_tree_node *disp)
{
    int R = hg_tprows - 2, W = hg_tpcols - 2, L = R - 5;
    int page = 0, e = 2, c = 2, lowest = 1, shelflow = 1, maxlab = 0;
    for (dir_tree_node *b = disp->first; b; b = b->next) {
        b->page = -1;
        if (b->first) {
            if (2 + boxh(b) - 1 > L)
                restrictdirbox(b, L - 2);
            b->cut = 0;
        } else if (labellen(b) > maxlab) {
            maxlab = labellen(b);
        }
    }
    for (dir_tree_node *b = disp->first; b && b->first; b = b->next) {
        if (b->page >= 0)
            continue;
        int h = boxh(b), w = boxw(b);
        if (c > 2 && w > W - c) {
            e = lowest + 2;
            c = 2;
            shelflow = e - 1;
        }
        if (e + h + 2 > R && !(e == 2 && c == 2)) {
            page++;
            e = c = 2;
            lowest = shelflow = 1;
        }
        moveto(b, e, c);
        b->page = page;
        c += w + 2;
        if (b->bottom > shelflow)
            shelflow = b->bottom;
        if (b->bottom > lowest)
            lowest = b->bottom;
        // Narrower boxes below a box that ends above the shelf's lowest row.
        int y = b->bottom + 2;
        for (dir_tree_node *s = b->next; s && s->first; s = s->next) {
            if (s->page >= 0 || boxw(s) > w)
                continue;
            if (y + boxh(s) - 1 >= shelflow)
                break;
            moveto(s, y, b->left);
            s->page = page;
            y = s->bottom + 2;
        }
    }
    int row = lowest + 1 < 2 ? 2 : lowest + 1, col = 2, cellw = maxlab + 2;
    for (dir_tree_node *b = disp->first; b; b = b->next) {
        if (b->first)
            continue;
        if (col > 2 && col + cellw > W) {
            row++;
            col = 2;
        }
        if (row > R - 2) {
            page++;
            row = 2;
            col = 2;
        }
        moveto(b, row, col);
        b->page = page;
        col += cellw;
        if (row > lowest)
            lowest = row;
    }
    disp->lastpage = page;
    if (disp->curpage > page)
        disp->curpage = 0;
    int bottom = 0;
    for (dir_tree_node *b = disp->first; b; b = b->next)
        if (b->page == disp->curpage && b->bottom > bottom)
            bottom = b->bottom;
    disp->top = disp->left = 0;
    disp->bottom = bottom;
    disp->right = hg_tpcols - 1;
}

// ---- Display ---------------------------------------------------------------------------------

static int choice(int row, int col, const char *text, char kind, int index)
{
    char ans[16];
    snprintf(ans, sizeof ans, "%c%d", kind, index);
    return hg_prtpopchoice(row, col, text, ans);
}

// Draws a child box (or row) with its top left corner at popup cell (T, C).
static int dispdir(const dir_tree_node *d, int T, int C)
{
    int err = 0;
    if (!d->first) {
        char lab[300];
        snprintf(lab, sizeof lab, "%s%s", d->name, d->hasddb ? "+" : "");
        return choice(T, C, lab, '+', d->index);
    }
    hg_drawpopcolbar(T, C, T + boxh(d) - 1, C + boxw(d) - 1, hg_getpopfillcol());
    err |= choice(T, C, d->name, '+', d->index);
    int anycut = 0;
    for (const dir_tree_node *c = d->first; c; c = c->next) {
        if (c->cut) {
            anycut = 1;
            continue;
        }
        err |= dispdir(c, T + c->top, C + c->left);
    }
    if (anycut)
        err |= choice(T + boxh(d) - 2, C + 1, vi_msg(VM_PZOOMBUT), '-', d->index);
    return err;
}

static int popupdtree(dir_tree_node *disp, int recalc)
{
    for (int i = 0; i < scdirn; i++)
        scdirl[i]->shown = 0;
    disp->shown = 1;
    hg_showpop(0.1, 0.1, 0.9, 0.9);
    if (recalc) {
        int keep = disp->curpage;
        if (calcdirboxes(disp) != 0)
            return -1;
        disp->curpage = keep;
        plcdirboxes(disp);
    }
    int err = choice(0, 0, disp->name, '+', disp->index);
    for (dir_tree_node *c = disp->first; c; c = c->next)
        if (c->page == disp->curpage)
            err |= dispdir(c, c->top, c->left);
    int br = hg_tprows - 1, col = 2;
    hg_prtpoptext(br, 0, vi_msg(VM_PBUTHEAD));
    if (disp->lastpage > 0)
        err |= choice(br, col, vi_msg(VM_PNEXTBUT), '-', disp->index);
    else
        hg_prtpoptext(br, col, vi_msg(VM_PNEXTBUT));
    col += 10;
    if (disp->parent) {
        err |= hg_prtpopchoice(br, col, vi_msg(VM_PPARBUT), "=");
        col += 10;
    }
    err |= hg_prtpopchoice(br, col, vi_msg(VM_PEXITBUT), CANCELANSWER);
    return err ? -1 : 0;
}

// ---- Dialogue --------------------------------------------------------------------------------

// The index of an answer "+N" or "-N": N, or -1 when the rest is not a
// number; *inlist tells whether it names a directory of the list.
static long answerindex(const char *a, int *inlist)
{
    *inlist = 0;
    const char *p = a + 1;
    if (!*p || strspn(p, "0123456789") != strlen(p) || strlen(p) > 9)
        return -1;
    long n = strtol(p, nullptr, 10);
    *inlist = n < scdirn;
    return n;
}

int vi_askpathname(char *buf, const char *root, const char *prompt)
{
    if (!prompt || !*prompt)
        prompt = vi_msg(VM_PUPRDIR);
    if (!root || !*root)
        root = ".";
    if (scandirs(root) != 0)
        return -1;
    if (scdirn < 2) {
        vi_freedirs();
        hg_prtdialog(vi_msg(VM_NOSUBDIR));
        return -1;
    }
    dir_tree_node *disp = scdirl[0];
    disp->curpage = 0;
    if (popupdtree(disp, 1) != 0) {
        hg_restpop();
        vi_freedirs();
        vi_sizeerr();
        return -1;
    }
    char ans[VI_MAXPATH + 1], path[VI_MAXPATH + 1];
    int r = 0, havepath = 0;
    for (;;) {
        hg_readtext(prompt, ans, VI_MAXPATH);
        int inlist;
        if (!ans[0] || (ans[0] == 3 && !ans[1]))
            break;
        if ((ans[0] == '+' || ans[0] == '-') && answerindex(ans, &inlist) >= 0) {
            long i = answerindex(ans, &inlist);
            if (!inlist) {
                snprintf(path, sizeof path, "%s", ans);
                havepath = 1;
                break;
            }
            dir_tree_node *d = scdirl[i];
            if (ans[0] == '+') {
                if (buildpathname(d, path, 1) != 0) {
                    vi_badname();
                    r = -1;
                    break;
                }
                havepath = 1;
                break;
            }
            if (d == disp) {
                disp->curpage = disp->curpage >= disp->lastpage ? 0 : disp->curpage + 1;
            } else {
                disp = d;
                disp->curpage = 0;
            }
        } else if (strcmp(ans, "=") == 0) {
            disp = disp->parent ? disp->parent : scdirl[0];
            disp->curpage = 0;
        } else {
            vi_formfname(ans);
            size_t n = strlen(ans);
            if (!n) {
                vi_badname();
                r = -1;
                break;
            }
            char e = ans[n - 1];
            if (e != '/' && e != '\\' && e != fd_direndchar) {
                if (n + 1 > VI_MAXPATH) {
                    vi_badname();
                    r = -1;
                    break;
                }
                ans[n] = fd_direndchar;
                ans[n + 1] = 0;
            }
            snprintf(path, sizeof path, "%s", ans);
            havepath = 1;
            break;
        }
        if (popupdtree(disp, 1) != 0) {
            vi_sizeerr();
            r = -1;
            break;
        }
    }
    hg_restpop();
    vi_freedirs();
    if (havepath && r == 0)
        snprintf(buf, VI_MAXPATH + 1, "%s", path);
    return r;
}
