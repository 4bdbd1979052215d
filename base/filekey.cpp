// Key tree of design database files: one B-tree of (class, name) keys per
// file, each key carrying a 32-bit data value, in nodes of one block each.
//
// Key node (block type 254), integers little-endian:
//   bytes     field      meaning
//   0..3      lastchild  subtree of the keys above every entry; -1 in a leaf
//   4..5      used       bytes of entries, 0..504
//   6..509    entries    `used` bytes of packed entries in key order, then zero
//   510       -          zero
//   511       type       254
//
// Entry (16..56 bytes, always even):
//   0..3      left       subtree of the keys below this entry; -1 in a leaf
//   4..7      data       the key's value
//   8..11     class      class code
//   12..13    size       14 + name length + 1, rounded up to even
//   14..      name       1..40 characters, zero-terminated, zero-padded to size
//
// Keys sort by class (signed) and then by name (unsigned bytes). A node other
// than the root is underfull at 195 bytes or less; deletion joins such a node
// with a neighbour or shares a neighbour's entries with it.
//
// Every change sets the handle's keyopflag first and clears it at the end; a
// failure in between leaves it set, and every later key call on the handle,
// or on the file once it is closed and opened again, gives status 6. Blocks
// of a change are written so that every key stays reachable in the file at
// every step (the node that gains entries first, then the parent, then the
// node that loses entries; the header as soon as the root changes), so a
// change cut off by an I/O error leaves duplicates at worst, never a lost
// key.
#include <string.h>

#include "base/filedamage.h"
#include "base/filesys_int.h"

#define IMAXLEVEL 20     // deepest search path; deeper is status 1
#define INODEUSED 504    // entry bytes of a node
#define IUNDERFULL 195   // a non-root node with this many entry bytes or fewer is joined
#define IENTRYHEAD 14    // entry bytes before the name
#define IMAXENTRY 56     // a 40-character name
#define INODEHEAD 6      // node bytes before the entries
#define IWORKSIZE (2 * INODEUSED + IMAXENTRY)

const char *d_lastkey;
int32_t d_lastdrec;

// Shared work state of every key operation.
struct ipathent {
    int32_t block;
    int pos;    // byte position of the entry where the search went down or stopped
    int used;
};

static unsigned char icurbuf[DDB_BLOCKSIZE];    // node where a search ended; parent while rebalancing
static unsigned char inextbuf[DDB_BLOCKSIZE];   // neighbour while rebalancing
static unsigned char inodebuf[DDB_BLOCKSIZE];   // node being changed
static unsigned char iwrbuf[DDB_BLOCKSIZE];     // node image being written
static unsigned char isibbuf[DDB_BLOCKSIZE];    // neighbour image written after its parent
static unsigned char iworkbuf[IWORKSIZE];       // entries of up to two nodes and one more entry
static unsigned char ikeybuf[IMAXENTRY];        // entry being inserted or moved up
static ipathent ipath[IMAXLEVEL];
static int ilevel;        // levels of ipath in use
// The leaf of the last step (d_gtkey, d_gekey, d_ltkey, d_lekey) that found
// its key in a leaf, for the step after it; exact lookups of other keys in
// between leave it. Any change of a key tree, and every create or open,
// forgets it.
static ddb_handle icurh = -1;   // its handle, -1 for none
static unsigned char isteppbuf[DDB_BLOCKSIZE];  // the leaf
static int icurpos;             // byte position of the key found
static int32_t isteppath[IMAXLEVEL];            // blocks of the search path down to the leaf
static int isteplevels;
static int imatch;        // the search stopped at an equal entry
static int imatchlevel;   // shallowest level that stopped at an equal entry, -1 none
static int isplit;        // the last ireplace split a node

// Right parts of split nodes, written after their parents.
struct ipendent {
    int32_t block;
    int32_t lastchild;
    int used;
};
static ipendent ipend[IMAXLEVEL];
static unsigned char ipendbuf[IMAXLEVEL][INODEUSED];

static int ifail(int status)
{
    d_errstat = status;
    return -1;
}

static inline int esize(const unsigned char *e)
{
    return d_get16(e + 12);
}

// Size of the entry of a name of len characters.
static inline int ientrysize(size_t len)
{
    return static_cast<int>((IENTRYHEAD + len + 2) & ~static_cast<size_t>(1));
}

// A name of 1 to 40 characters, else status 7.
static int ichkname(const char *name)
{
    if (!name)
        return ifail(DDB_EINVAL);
    size_t len = strnlen(name, DDB_MAXNAME + 1);
    if (len == 0 || len > DDB_MAXNAME)
        return ifail(DDB_EINVAL);
    return 0;
}

// Common start of every key call: an open handle (7) without keyopflag (6),
// unless it was opened for salvage.
static int ikeystart(ddb_handle h)
{
    if (!dcheckhandle(h))
        return -1;
    if (fa[h].keyopflag && !fa[h].salvage)
        return D_DAMAGED();
    return 0;
}

int dkeyentries(const unsigned char *node, int used)
{
    for (int p = 0; p < used;) {
        const unsigned char *e = node + INODEHEAD + p;
        if (used - p < 16)
            return -1;
        int size = esize(e);
        if (size < 16 || size > IMAXENTRY || (size & 1) || size > used - p)
            return -1;
        const void *z = memchr(e + IENTRYHEAD, 0, static_cast<size_t>(size - IENTRYHEAD));
        if (!z)
            return -1;
        size_t len = static_cast<size_t>(static_cast<const unsigned char *>(z) - (e + IENTRYHEAD));
        if (len == 0 || len > DDB_MAXNAME || ientrysize(len) != size)
            return -1;
        p += size;
    }
    return 0;
}

// Reads key node n and checks it: type 254, `used` within minused..504, and
// every entry of an even size 16..56 that fits, holding a zero-terminated
// name of 1..40 characters whose length gives that size. Anything else is
// damage (6); after this the entries can be walked without further checks.
static int irdrec(ddb_handle h, int32_t n, unsigned char *buf, int minused)
{
    if (readrec(h, n, buf) != 0)
        return -1;
    if (buf[DDB_BLOCKSIZE - 1] != DDB_BT_KEYNODE)
        return D_DAMAGED();
    int used = d_get16(buf + 4);
    if (used < minused || used > INODEUSED || dkeyentries(buf, used) != 0)
        return D_DAMAGED();
    return 0;
}

// Builds a node image: lastchild, used, the entries, zero beyond, type 254.
static void ibuildnode(unsigned char *buf, int32_t lastchild, const unsigned char *entries, int used)
{
    d_put32(buf, lastchild);
    d_put16(buf + 4, static_cast<int16_t>(used));
    memcpy(buf + INODEHEAD, entries, static_cast<size_t>(used));
    memset(buf + INODEHEAD + used, 0, static_cast<size_t>(DDB_BLOCKSIZE - INODEHEAD - used));
    buf[DDB_BLOCKSIZE - 1] = DDB_BT_KEYNODE;
}

// Writes key node n (iwrrec); a `used` outside 0..504 is refused with 6.
static int iwrnode(ddb_handle h, int32_t n, int32_t lastchild, const unsigned char *entries, int used)
{
    if (used < 0 || used > INODEUSED)
        return D_DAMAGED();
    ibuildnode(iwrbuf, lastchild, entries, used);
    return writerec(h, n, iwrbuf);
}

// Builds entry e for (cls, name) with the value; left -1.
static void ibuildentry(unsigned char *e, int32_t cls, const char *name, int32_t value)
{
    size_t len = strlen(name);
    int size = ientrysize(len);
    memset(e, 0, static_cast<size_t>(size));
    d_put32(e, -1);
    d_put32(e + 4, value);
    d_put32(e + 8, cls);
    d_put16(e + 12, static_cast<int16_t>(size));
    memcpy(e + IENTRYHEAD, name, len);
}

// Compares the search key with entry e: below zero when the key sorts before
// it. Without a name the key sorts as noname says against its own class.
static inline int icompare(int32_t cls, const char *name, int noname, const unsigned char *e)
{
    int32_t ec = d_get32(e + 8);
    if (cls != ec)
        return cls < ec ? -1 : 1;
    if (!name)
        return noname;
    return strcmp(name, reinterpret_cast<const char *>(e + IENTRYHEAD));
}

// Byte position of the entry that ends at pos in a checked node, or -1.
static int ientrybefore(const unsigned char *node, int pos)
{
    for (int p = 0; p < pos;) {
        int q = p + esize(node + INODEHEAD + p);
        if (q == pos)
            return p;
        p = q;
    }
    return -1;
}

// Search (isearchkey): mode 0 exact, 1 "less than", 2 "greater than". Fills
// ipath from the root down; the last node read stays in icurbuf. Mode 0 ends
// at an equal entry; the other modes descend to a leaf, mode 2 passing over
// an equal entry. Without a name (modes 1 and 2) the key sorts after (1) or
// before (2) every key of its class.
static int isearchkey(ddb_handle h, int mode, int32_t cls, const char *name)
{
    ilevel = 0;
    imatch = 0;
    imatchlevel = -1;
    int noname = mode == 1 ? 1 : -1;
    int32_t blk = fa[h].keyroot;
    if (blk == -1) {
        ipath[0] = ipathent{-1, 0, 0};
        return 0;
    }
    for (;;) {
        if (ilevel >= IMAXLEVEL)
            return ifail(DDB_ENOMEM);
        if (irdrec(h, blk, icurbuf, 1) != 0)
            return -1;
        int used = d_get16(icurbuf + 4);
        int p = 0;
        int eq = 0;
        while (p < used) {
            const unsigned char *e = icurbuf + INODEHEAD + p;
            int c = icompare(cls, name, noname, e);
            if (c < 0)
                break;
            if (c == 0 && mode != 2) {
                eq = 1;
                break;
            }
            p += esize(e);
        }
        ipath[ilevel++] = ipathent{blk, p, used};
        imatch = eq;
        if (eq && imatchlevel < 0)
            imatchlevel = ilevel - 1;
        if (eq && mode == 0)
            return 0;
        int32_t next = p < used ? d_get32(icurbuf + INODEHEAD + p) : d_get32(icurbuf);
        if (next == -1)
            return 0;
        blk = next;
    }
}

// Returns the value of entry e when it belongs to class cls (d_lastkey names
// it), else 128.
static int32_t ifound(int32_t cls, const unsigned char *e)
{
    if (d_get32(e + 8) != cls)
        return ifail(DDB_ENOTFOUND);
    d_lastkey = reinterpret_cast<const char *>(e + IENTRYHEAD);
    return d_get32(e + 4);
}

// Brings the node of path level lv into icurbuf (the deepest level is there
// already); a node that changed under the path is damage.
static int ipathnode(ddb_handle h, int lv)
{
    if (lv == ilevel - 1)
        return 0;
    if (irdrec(h, ipath[lv].block, icurbuf, 1) != 0)
        return -1;
    if (d_get16(icurbuf + 4) != ipath[lv].used)
        return D_DAMAGED();
    return 0;
}

// The key after the search position: the entry at the stop position of the
// deepest level whose position lies before its end.
static int32_t istepnext(ddb_handle h, int32_t cls)
{
    for (int lv = ilevel - 1; lv >= 0; lv--) {
        if (ipath[lv].pos >= ipath[lv].used)
            continue;
        if (ipathnode(h, lv) != 0)
            return -1;
        return ifound(cls, icurbuf + INODEHEAD + ipath[lv].pos);
    }
    return ifail(DDB_ENOTFOUND);
}

// The key before the search position: the entry just before the stop
// position of the deepest level whose position is above 0.
static int32_t istepprev(ddb_handle h, int32_t cls)
{
    for (int lv = ilevel - 1; lv >= 0; lv--) {
        if (ipath[lv].pos <= 0)
            continue;
        if (ipathnode(h, lv) != 0)
            return -1;
        int p = ientrybefore(icurbuf, ipath[lv].pos);
        if (p < 0)
            return D_DAMAGED();
        return ifound(cls, icurbuf + INODEHEAD + p);
    }
    return ifail(DDB_ENOTFOUND);
}

// First entry byte offset at which a split of `total` bytes of entries in
// the work area puts the middle entry: the left part takes entries while its
// size is below half the total.
static int isplitat(const unsigned char *w, int total)
{
    int half = total / 2;
    int q = 0;
    while (q < half)
        q += esize(w + q);
    return q;
}

// Replaces `drop` bytes at byte position pos of the node at path level lv by
// entry ent (with drop 0 it inserts). A node that overflows is split: the
// left part goes to a new block whose lastchild is the middle entry's old
// left, the right part stays in the old block, and the middle entry (left:
// the new block) goes into the parent where the search went down, by the
// same step; a root that splits gets a new root above it. New left blocks
// and parents are written first, the shrunken old blocks last, top down.
// Sets isplit when a node split.
static int ireplace(ddb_handle h, int lv, int pos, int drop, const unsigned char *ent)
{
    unsigned char e[IMAXENTRY];
    memcpy(e, ent, static_cast<size_t>(esize(ent)));
    int npend = 0;
    int r = 0;
    isplit = 0;
    for (;;) {
        int32_t blk = ipath[lv].block;
        if (irdrec(h, blk, inodebuf, 0) != 0) {
            r = -1;
            break;
        }
        int used = d_get16(inodebuf + 4);
        int32_t last = d_get32(inodebuf);
        if (pos < 0 || drop < 0 || pos + drop > used) {
            r = D_DAMAGED();
            break;
        }
        int es = esize(e);
        int total = used - drop + es;
        const unsigned char *ents = inodebuf + INODEHEAD;
        memcpy(iworkbuf, ents, static_cast<size_t>(pos));
        memcpy(iworkbuf + pos, e, static_cast<size_t>(es));
        memcpy(iworkbuf + pos + es, ents + pos + drop, static_cast<size_t>(used - pos - drop));
        if (total <= INODEUSED) {
            r = iwrnode(h, blk, last, iworkbuf, total);
            break;
        }
        int mid = isplitat(iworkbuf, total);
        int ms = esize(iworkbuf + mid);
        int32_t nb = d_alloc(h);
        if (nb < 0 || iwrnode(h, nb, d_get32(iworkbuf + mid), iworkbuf, mid) != 0) {
            r = -1;
            break;
        }
        int rsize = total - mid - ms;
        ipend[npend] = ipendent{blk, last, rsize};
        memcpy(ipendbuf[npend], iworkbuf + mid + ms, static_cast<size_t>(rsize));
        npend++;
        memcpy(e, iworkbuf + mid, static_cast<size_t>(ms));
        d_put32(e, nb);
        isplit = 1;
        if (lv == 0) {
            int32_t root = d_alloc(h);
            if (root < 0 || iwrnode(h, root, blk, e, ms) != 0) {
                r = -1;
                break;
            }
            // The header names the new root before the old one shrinks.
            fa[h].keyroot = root;
            r = dwrheadrec(h);
            break;
        }
        lv--;
        pos = ipath[lv].pos;
        drop = 0;
    }
    while (r == 0 && npend > 0) {
        npend--;
        r = iwrnode(h, ipend[npend].block, ipend[npend].lastchild, ipendbuf[npend], ipend[npend].used);
    }
    return r;
}

// Rebalancing walk upward from path level lv (the first part of
// itreebalance). An underfull non-root node is joined with its right
// neighbour, or with its left one when it is its parent's last child: with L
// and R the pair and S the parent entry between them, L's entries, S (left:
// L's lastchild) and R's entries either all go into R's block (L is freed,
// S leaves the parent) or are split again, the middle entry replacing S in
// the parent. *end receives the level where the walk stopped.
static int iwalk(ddb_handle h, int lv, int *end)
{
    for (;;) {
        int32_t nblk = ipath[lv].block;
        if (irdrec(h, nblk, inodebuf, 0) != 0)
            return -1;
        int nused = d_get16(inodebuf + 4);
        if (lv == 0) {
            if (nused == 0) {
                // An empty root hands the tree to its only child; the header
                // names the child before the old root is freed.
                fa[h].keyroot = d_get32(inodebuf);
                if (dwrheadrec(h) != 0 || d_free(h, nblk) != 0)
                    return -1;
            }
            *end = 0;
            return 0;
        }
        if (nused > IUNDERFULL) {
            *end = lv;
            return 0;
        }
        int32_t pblk = ipath[lv - 1].block;
        int ppos = ipath[lv - 1].pos;
        if (irdrec(h, pblk, icurbuf, 0) != 0)
            return -1;
        int pused = d_get16(icurbuf + 4);
        int32_t plast = d_get32(icurbuf);
        int sp, nisleft;
        int32_t lblk, rblk;
        if (ppos < pused) {
            sp = ppos;
            if (d_get32(icurbuf + INODEHEAD + sp) != nblk)
                return D_DAMAGED();
            nisleft = 1;
            lblk = nblk;
            int after = sp + esize(icurbuf + INODEHEAD + sp);
            rblk = after < pused ? d_get32(icurbuf + INODEHEAD + after) : plast;
        } else {
            if (ppos != pused || plast != nblk || pused == 0)
                return D_DAMAGED();   // no left neighbour
            sp = ientrybefore(icurbuf, pused);
            if (sp < 0)
                return D_DAMAGED();
            nisleft = 0;
            lblk = d_get32(icurbuf + INODEHEAD + sp);
            rblk = nblk;
        }
        int32_t sib = nisleft ? rblk : lblk;
        if (sib == -1 || sib == nblk || sib == pblk)
            return D_DAMAGED();
        if (irdrec(h, sib, inextbuf, 0) != 0)
            return -1;
        const unsigned char *lb = nisleft ? inodebuf : inextbuf;
        const unsigned char *rb = nisleft ? inextbuf : inodebuf;
        int lused = d_get16(lb + 4);
        int rused = d_get16(rb + 4);
        int32_t rlast = d_get32(rb);
        const unsigned char *s = icurbuf + INODEHEAD + sp;
        int ss = esize(s);
        int total = lused + ss + rused;
        memcpy(iworkbuf, lb + INODEHEAD, static_cast<size_t>(lused));
        memcpy(iworkbuf + lused, s, static_cast<size_t>(ss));
        d_put32(iworkbuf + lused, d_get32(lb));
        memcpy(iworkbuf + lused + ss, rb + INODEHEAD, static_cast<size_t>(rused));
        if (total <= INODEUSED) {
            // Everything into R; S leaves the parent; L's block is freed.
            if (iwrnode(h, rblk, rlast, iworkbuf, total) != 0)
                return -1;
            memmove(icurbuf + INODEHEAD + sp, icurbuf + INODEHEAD + sp + ss,
                    static_cast<size_t>(pused - sp - ss));
            if (iwrnode(h, pblk, plast, icurbuf + INODEHEAD, pused - ss) != 0)
                return -1;
            if (d_free(h, lblk) != 0)
                return -1;
            lv--;
            continue;
        }
        // Shared anew: the left part into L, the right part into R, and the
        // middle entry in place of S. The underfull node gains and is written
        // first, its neighbour loses and is written after the parent.
        int mid = isplitat(iworkbuf, total);
        int ms = esize(iworkbuf + mid);
        int32_t mleft = d_get32(iworkbuf + mid);
        memcpy(ikeybuf, iworkbuf + mid, static_cast<size_t>(ms));
        d_put32(ikeybuf, lblk);
        const unsigned char *right = iworkbuf + mid + ms;
        int rsize = total - mid - ms;
        if (nisleft) {
            if (iwrnode(h, lblk, mleft, iworkbuf, mid) != 0)
                return -1;
            ibuildnode(isibbuf, rlast, right, rsize);
        } else {
            if (iwrnode(h, rblk, rlast, right, rsize) != 0)
                return -1;
            ibuildnode(isibbuf, mleft, iworkbuf, mid);
        }
        if (ireplace(h, lv - 1, sp, ss, ikeybuf) != 0)
            return -1;
        if (writerec(h, sib, isibbuf) != 0)
            return -1;
        if (isplit) {
            *end = lv - 1;
            return 0;
        }
        lv--;
    }
}

// Rebalancing (itreebalance) from path level lv upward. When the deletion
// replaced an entry of an inner node by its predecessor (pname given) and
// the walk stopped below that node, it resumes at the node now holding the
// predecessor.
static int itreebalance(ddb_handle h, int lv, int inner, int32_t pcls, const char *pname)
{
    int end;
    if (iwalk(h, lv, &end) != 0)
        return -1;
    if (inner < 0 || end <= inner)
        return 0;
    if (isearchkey(h, 0, pcls, pname) != 0)
        return -1;
    if (!imatch)
        return D_DAMAGED();
    return iwalk(h, ilevel - 1, &end);
}

// Deletes entry D (at byte position pos of the inner node of path level lv,
// dsize bytes, left child `child`): the last entry P of the rightmost leaf
// below D takes D's place with D's left child, then leaves its leaf, and the
// tree is rebalanced from that leaf.
static int idelinner(ddb_handle h, int lv, int pos, int dsize, int32_t child)
{
    for (int32_t b = child; b != -1;) {
        if (ilevel >= IMAXLEVEL)
            return ifail(DDB_ENOMEM);
        if (irdrec(h, b, inodebuf, 1) != 0)
            return -1;
        int u = d_get16(inodebuf + 4);
        ipath[ilevel++] = ipathent{b, u, u};
        b = d_get32(inodebuf);
    }
    int32_t leaf = ipath[ilevel - 1].block;
    int lp = ientrybefore(inodebuf, d_get16(inodebuf + 4));
    if (lp < 0)
        return D_DAMAGED();
    const unsigned char *p = inodebuf + INODEHEAD + lp;
    if (d_get32(p) != -1)
        return D_DAMAGED();
    int32_t pcls = d_get32(p + 8);
    char pname[DDB_MAXNAME + 1];
    strcpy(pname, reinterpret_cast<const char *>(p + IENTRYHEAD));
    memcpy(ikeybuf, p, static_cast<size_t>(esize(p)));
    d_put32(ikeybuf, child);
    if (ireplace(h, lv, pos, dsize, ikeybuf) != 0)
        return -1;
    // The path to the leaf, through wherever P now sits: P stops the walk
    // down, its left subtree is followed along the last children.
    if (isearchkey(h, 1, pcls, pname) != 0)
        return -1;
    int inner = imatchlevel;
    int lvl = ilevel - 1;
    if (inner < 0 || inner == lvl || ipath[lvl].block != leaf || ipath[lvl].pos != lp)
        return D_DAMAGED();
    if (iwrnode(h, leaf, -1, icurbuf + INODEHEAD, lp) != 0)
        return -1;
    return itreebalance(h, lvl, inner, pcls, pname);
}

// ---- Public calls -----------------------------------------------------------

int d_setkeyclass(ddb_handle h, int32_t keyclass)
{
    if (ikeystart(h) != 0)
        return -1;
    fa[h].keyclass = keyclass;
    return 0;
}

// Search and step of the lookup calls: mode 0 returns an exact match (and
// without `step` nothing else); modes 1 and 2 (and mode 0 without a match)
// return the key after (step 1) or before (step -1) the search position.
// Only mode 0 requires a name.
static int32_t ilookup(ddb_handle h, const char *name, int mode, int step)
{
    if (ikeystart(h) != 0 || ((name || mode == 0) && ichkname(name) != 0))
        return -1;
    int32_t cls = fa[h].keyclass;
    if (isearchkey(h, mode, cls, name) != 0)
        return -1;
    int32_t r;
    if (mode == 0 && imatch)
        r = ifound(cls, icurbuf + INODEHEAD + ipath[ilevel - 1].pos);
    else if (step > 0)
        r = istepnext(h, cls);
    else if (step < 0)
        r = istepprev(h, cls);
    else
        return ifail(DDB_ENOTFOUND);
    // A step that found its key in a leaf keeps the leaf for the next step.
    if (step != 0 && r != -1 && d_get32(icurbuf) == -1) {
        icurh = h;
        memcpy(isteppbuf, icurbuf, DDB_BLOCKSIZE);
        icurpos = static_cast<int>(reinterpret_cast<const unsigned char *>(d_lastkey) - IENTRYHEAD -
                                   (icurbuf + INODEHEAD));
        d_lastkey = reinterpret_cast<const char *>(isteppbuf + INODEHEAD + icurpos + IENTRYHEAD);
        for (int lv = 0; lv < ilevel; lv++)
            isteppath[lv] = ipath[lv].block;
        isteplevels = ilevel;
    }
    return r;
}

int32_t d_findkey(ddb_handle h, const char *name)
{
    return ilookup(h, name, 0, 0);
}

// The key after the one the last step found in a leaf, when name is that
// key: the next entry of the same leaf, without a search from the root.
int32_t d_gtkey(ddb_handle h, const char *name)
{
    if (name && h == icurh && ikeystart(h) == 0) {
        int32_t cls = fa[h].keyclass;
        const unsigned char *e = isteppbuf + INODEHEAD + icurpos;
        int next = icurpos + esize(e);
        const unsigned char *n = isteppbuf + INODEHEAD + next;
        // The next entry is the answer a search would give only when it
        // sorts after the key and has no subtree before it.
        if (next < d_get16(isteppbuf + 4) && d_get32(e + 8) == cls &&
            strcmp(name, reinterpret_cast<const char *>(e + IENTRYHEAD)) == 0 && d_get32(n) == -1 &&
            icompare(cls, name, -1, n) < 0) {
            // The nodes of the path stay as used as a search would leave
            // them, so that the search after the leaf finds them cached.
            for (int lv = 0; lv < isteplevels; lv++)
                dtouchcache(h, isteppath[lv]);
            int32_t r = ifound(cls, n);
            icurpos = next;
            if (r == -1)
                icurh = -1;
            return r;
        }
    }
    return ilookup(h, name, 2, 1);
}

// Walks the keys of the class after `after` in key order, from one search
// and then along the tree, each node read once: the nodes of the path stay
// in wbuf, one per level, with the position of the entry whose subtree the
// walk is in. Every key must sort after the one before it (else the tree is
// damaged: 6), which also ends a walk that a damaged link sends in a
// circle.
static unsigned char iwalkbuf[IMAXLEVEL][DDB_BLOCKSIZE];

int dkeywalk(ddb_handle h, const char *after, int inclusive, dkeywalkfn fn, void *ctx)
{
    icurh = -1;
    if (ikeystart(h) != 0 || (after && ichkname(after) != 0))
        return -1;
    int32_t cls = fa[h].keyclass;
    // From a key on, the search stops at an equal entry and goes down its
    // left subtree: every level then stands at its first entry not below
    // the key.
    inclusive = inclusive && after;
    if (isearchkey(h, inclusive ? 1 : 2, cls, after) != 0)
        return -1;
    int levels = ilevel;
    int pos[IMAXLEVEL], used[IMAXLEVEL];
    for (int lv = 0; lv < levels; lv++) {
        pos[lv] = ipath[lv].pos;
        used[lv] = ipath[lv].used;
        if (lv == levels - 1)
            memcpy(iwalkbuf[lv], icurbuf, DDB_BLOCKSIZE);
        else if (irdrec(h, ipath[lv].block, iwalkbuf[lv], 1) != 0)
            return -1;
        else if (d_get16(iwalkbuf[lv] + 4) != used[lv])
            return D_DAMAGED();
    }
    const char *prev = after;
    int lv = levels - 1;
    while (lv >= 0) {
        if (pos[lv] >= used[lv]) {
            lv--;
            continue;
        }
        const unsigned char *e = iwalkbuf[lv] + INODEHEAD + pos[lv];
        if (d_get32(e + 8) != cls)
            return 0;
        const char *name = reinterpret_cast<const char *>(e + IENTRYHEAD);
        if (prev && strcmp(prev, name) >= 0 && !(inclusive && prev == after && strcmp(prev, name) == 0))
            return D_DAMAGED();
        // The entry stays in its level's buffer until the walk has passed
        // its right subtree: the next key is compared with it there.
        prev = name;
        d_lastkey = name;
        if (fn(ctx, name, d_get32(e + 4)) != 0)
            return 1;
        // On to the subtree after the entry, down its leftmost path.
        pos[lv] += esize(e);
        int32_t child = pos[lv] < used[lv] ? d_get32(iwalkbuf[lv] + INODEHEAD + pos[lv]) : d_get32(iwalkbuf[lv]);
        while (child != -1) {
            if (++lv >= IMAXLEVEL)
                return ifail(DDB_ENOMEM);
            if (irdrec(h, child, iwalkbuf[lv], 1) != 0)
                return -1;
            pos[lv] = 0;
            used[lv] = d_get16(iwalkbuf[lv] + 4);
            child = d_get32(iwalkbuf[lv] + INODEHEAD);
        }
    }
    return 0;
}

int32_t d_gekey(ddb_handle h, const char *name)
{
    return ilookup(h, name, 0, 1);
}

int32_t d_ltkey(ddb_handle h, const char *name)
{
    return ilookup(h, name, 1, -1);
}

int32_t d_lekey(ddb_handle h, const char *name)
{
    return ilookup(h, name, 0, -1);
}

// Start of a change: the checks of every key call, a writable handle (7,
// so that a refused change on a read-only handle leaves no keyopflag), and
// the exact search for the key, whose result is in imatch and ipath.
static int ichangestart(ddb_handle h, const char *name)
{
    icurh = -1;
    if (ikeystart(h) != 0 || ichkname(name) != 0)
        return -1;
    if (!fa[h].writable)
        return ifail(DDB_EINVAL);
    return isearchkey(h, 0, fa[h].keyclass, name);
}

// Inserts the entry at the position the exact search ended (no imatch).
static int iinsert(ddb_handle h, const char *name, int32_t value)
{
    fa_entry &e = fa[h];
    e.keyopflag = 1;
    ibuildentry(ikeybuf, e.keyclass, name, value);
    if (ilevel == 0) {
        // An empty tree gets a root leaf holding the one entry.
        int32_t n = d_alloc(h);
        if (n < 0 || iwrnode(h, n, -1, ikeybuf, esize(ikeybuf)) != 0)
            return -1;
        e.keyroot = n;
    } else if (ireplace(h, ilevel - 1, ipath[ilevel - 1].pos, 0, ikeybuf) != 0) {
        return -1;
    }
    e.keyopflag = 0;
    return 0;
}

int d_inskey(ddb_handle h, const char *name, int32_t value)
{
    if (ichangestart(h, name) != 0)
        return -1;
    if (imatch) {
        d_lastdrec = d_get32(icurbuf + INODEHEAD + ipath[ilevel - 1].pos + 4);
        return ifail(DDB_EEXISTS);
    }
    return iinsert(h, name, value);
}

// Sets the value of the entry the exact search found (imatch).
static int isetmatch(ddb_handle h, int32_t value)
{
    fa_entry &e = fa[h];
    e.keyopflag = 1;
    const ipathent &pe = ipath[ilevel - 1];
    d_put32(icurbuf + INODEHEAD + pe.pos + 4, value);
    if (iwrnode(h, pe.block, d_get32(icurbuf), icurbuf + INODEHEAD, pe.used) != 0)
        return -1;
    e.keyopflag = 0;
    return 0;
}

int d_modkey(ddb_handle h, const char *name, int32_t value)
{
    if (ichangestart(h, name) != 0)
        return -1;
    if (!imatch)
        return ifail(DDB_ENOTFOUND);
    return isetmatch(h, value);
}

int d_setkey(ddb_handle h, const char *name, int32_t value, int32_t *old)
{
    *old = -1;
    if (ichangestart(h, name) != 0)
        return -1;
    if (!imatch)
        return iinsert(h, name, value);
    *old = d_get32(icurbuf + INODEHEAD + ipath[ilevel - 1].pos + 4);
    return isetmatch(h, value) == 0 ? 1 : -1;
}

int d_delkey(ddb_handle h, const char *name)
{
    if (ichangestart(h, name) != 0)
        return -1;
    fa_entry &e = fa[h];
    if (!imatch)
        return ifail(DDB_ENOTFOUND);
    int lv = ilevel - 1;
    const ipathent pe = ipath[lv];
    const unsigned char *d = icurbuf + INODEHEAD + pe.pos;
    int dsize = esize(d);
    int32_t child = d_get32(d);
    d_lastdrec = d_get32(d + 4);
    e.keyopflag = 1;
    if (child != -1) {
        if (idelinner(h, lv, pe.pos, dsize, child) != 0)
            return -1;
    } else {
        memcpy(iworkbuf, icurbuf + INODEHEAD, static_cast<size_t>(pe.pos));
        memcpy(iworkbuf + pe.pos, d + dsize, static_cast<size_t>(pe.used - pe.pos - dsize));
        if (iwrnode(h, pe.block, d_get32(icurbuf), iworkbuf, pe.used - dsize) != 0)
            return -1;
        if (itreebalance(h, lv, -1, 0, nullptr) != 0)
            return -1;
    }
    e.keyopflag = 0;
    return 0;
}

void dkeyforget(ddb_handle h)
{
    if (h < 0 || h == icurh)
        icurh = -1;
}

void dkeyreset()
{
    icurh = -1;
    d_lastkey = nullptr;
    d_lastdrec = 0;
    ilevel = 0;
}
