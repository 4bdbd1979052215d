// Consistency check of design database files. See filecheck.h.
#include "base/filecheck.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "base/filesys_int.h"
#include "base/memalloc.h"
#include "base/memlist.h"

// Finds structural damage by letting every user of a block claim it in the table cb and then
// looking at what is left over. d_check sets up the shared statics, walks the key tree with cnode,
// which hands key values to crecord, then follows the caller's extra records and both kinds of
// free list. Only after that does a sweep over all blocks run csubblock and report lost blocks,
// because it compares the claims gathered before. Findings go through cproblemf into a list that
// outlives the check and is read by index.
#define CMAXLEVEL 20     // deepest key path the key tree allows
#define CNODEUSED 504
#define CTAILMAX 465     // longest last piece kept in slots
#define CPIECE 506

// Who claimed a block.
enum { OWN_NONE, OWN_HEADER, OWN_NODE, OWN_DATA, OWN_SUB, OWN_FREE, OWN_SEEN };

// One entry per block of the file, zeroed at the start of a check. A sub-block block can be shared
// by many records, so its owner says only OWN_SUB and the bits in slots tell the claims apart.
struct cblock {
    unsigned char owner;
    unsigned char inlist;    // free list k+1 holding the block, 0 none
    uint32_t slots;          // slots claimed by records
};

struct cproblem {
    int kind;
    int32_t block;
    char text[120];
};

// A key used as an exclusive bound in the tree walk. With has 0 there is no bound on that side and
// cls and name are not to be read.
struct ckey {
    int has;
    int32_t cls;
    char name[DDB_MAXNAME + 1];
};

static cproblem *cprobs;
static int cnprobs, ccapprobs;
// Can exceed cnprobs, since problems past DCHK_MAXMSG or without memory are counted but not
// stored.
static int ctotal;          // problems found, kept or not

// State of the check under way.
static ddb_handle ch;
static int32_t cblocks;     // blockcount
// Indexed by block number and valid only while d_check runs. The isrecord and onkey callbacks must
// not start another check, which would replace this table and the other statics under the running
// walk.
static cblock *cb;
static const d_checkopt *copt;
// Depth of the first leaf met, -1 until then; every later leaf is measured against it.
static int cleafdepth;
static int cioerr;          // a read failed (status 3)

static void cproblemf(int kind, int32_t block, const char *fmt, ...)
{
    // Counting comes before the limit and the allocation, so d_check returns the true total even
    // when the text is dropped.
    ctotal++;
    if (cnprobs >= DCHK_MAXMSG)
        return;
    int i = m_alloclistelem(&cprobs, &cnprobs, &ccapprobs, static_cast<int>(sizeof(cproblem)), 32);
    if (i < 0)
        return;
    cprobs[i].kind = kind;
    cprobs[i].block = block;
    va_list ap;
    va_start(ap, fmt);
    // Texts longer than 119 characters are cut, which matters for messages quoting a long key
    // name.
    vsnprintf(cprobs[i].text, sizeof cprobs[i].text, fmt, ap);
    va_end(ap);
}

// Reads block n; an I/O failure stops the whole check.
static int cread(int32_t n, unsigned char *b)
{
    if (readrec(ch, n, b) != 0) {
        // A damaged block makes only this read fail; other errors set cioerr, which makes d_check
        // end with -1.
        if (d_errstat != DDB_EDAMAGED)
            cioerr = 1;
        return -1;
    }
    return 0;
}

static int cinrange(int32_t n)
{
    // Block 0 is the header and never a valid target. This test must come before cb is indexed
    // with a number taken from the file.
    return n >= 1 && n < cblocks;
}

static int ckeycmp(int32_t cls, const char *name, const ckey &k)
{
    // The class decides first and the name only within equal classes, giving the order the tree is
    // checked against.
    if (cls != k.cls)
        return cls < k.cls ? -1 : 1;
    return strcmp(name, k.name);
}

// ---- Records ----------------------------------------------------------------

// Walks the record at addr: its data blocks, then its slot tail, claiming
// every block and slot, and compares the pieces with the stored length.
static void crecord(int32_t addr, int32_t kcls, const char *kname)
{
    char what[80];
    if (kname)
        snprintf(what, sizeof what, "Datensatz %d (Schluessel %d \"%s\")", addr, kcls, kname);
    else
        snprintf(what, sizeof what, "Datensatz %d", addr);
    unsigned char b[DDB_BLOCKSIZE];
    int32_t a = addr;
    int first = 1;
    int nblocks = 0, nslots = 0;
    int32_t len = -1;
    for (int32_t steps = 0;; steps++) {
        // An address packs the block number above five bits of slot number: 163 is block 5, slot
        // 3.
        int32_t blk = a >> 5;
        int s = a & 31;
        if (a < 0 || !cinrange(blk)) {
            cproblemf(DCHK_BAD, -1, "%s: Verweis %d ausserhalb der Datei", what, a);
            return;
        }
        // A loop of data blocks already fails at the second claim of a block, so this bound is
        // only a backstop.
        if (steps > cblocks) {
            cproblemf(DCHK_BAD, blk, "%s: Kette ohne Ende", what);
            return;
        }
        if (cread(blk, b) != 0)
            return;
        cblock &c = cb[blk];
        int type = b[DDB_BLOCKSIZE - 1];
        if (type == DDB_BT_DATA) {
            // A data block is addressed as a whole, so its slot part must be 0. Byte 4 is 1 in the
            // first piece and 0 in later ones, which catches a link into the start of another
            // record.
            if (s != 0 || b[4] != (first ? 1 : 0)) {
                cproblemf(DCHK_BAD, blk, "%s: Block %d ist kein gueltiges Stueck", what, blk);
                return;
            }
            if (c.owner != OWN_NONE) {
                cproblemf(DCHK_DOUBLE, blk, "%s: Block %d doppelt belegt", what, blk);
                return;
            }
            c.owner = OWN_DATA;
            if (first)
                len = d_get32(b + 5);
            nblocks++;
            // The link leads to another data block or to the slot tail; -1 means the record ends
            // here without a tail.
            int32_t link = d_get32(b);
            if (link == -1)
                break;
            a = link;
            first = 0;
            continue;
        }
        if (type == DDB_BT_SUBBLOCK) {
            // OWN_SUB is no conflict here, as other records may hold other slots of the block.
            if (c.owner != OWN_NONE && c.owner != OWN_SUB) {
                cproblemf(DCHK_DOUBLE, blk, "%s: Block %d doppelt belegt", what, blk);
                return;
            }
            c.owner = OWN_SUB;
            if (!dchainstart(b, s)) {
                cproblemf(DCHK_BAD, blk, "%s: Slot %d von Block %d ist kein Kettenanfang", what, s, blk);
                return;
            }
            // The length stands at the front of the first piece, so it is read here only when the
            // record lies wholly in slots.
            if (first)
                len = d_get32(b + 16 * s);
            for (;;) {
                if (c.slots & (1u << s)) {
                    cproblemf(DCHK_DOUBLE, blk, "%s: Slot %d von Block %d doppelt belegt", what, s, blk);
                    return;
                }
                c.slots |= 1u << s;
                nslots++;
                // Slot 31 has no link to follow and always ends the chain; 63 is the end mark in
                // the others.
                int nx = s < 31 ? dslotlink(b, s) : 63;
                if (nx == 63)
                    break;
                // Links must rise, so the loop ends after at most 32 slots whatever the block
                // contains.
                if (nx <= s || nx > 31 || !dslotinuse(b, nx)) {
                    cproblemf(DCHK_BAD, blk, "%s: Slotkette in Block %d gebrochen", what, blk);
                    return;
                }
                s = nx;
            }
            break;
        }
        // Marks the block as reached, so that the final sweep does not report it as lost on top of
        // the wrong type.
        if (c.owner == OWN_NONE)
            c.owner = OWN_SEEN;
        cproblemf(DCHK_TYPE, blk, "%s: Block %d hat Typ %d statt Datenblock", what, blk, type);
        return;
    }
    if (len < 0) {
        cproblemf(DCHK_BAD, addr >> 5, "%s: negative Laenge %d", what, len);
        return;
    }
    // The stored length takes 4 bytes of the record itself. Subtracting 1 before dividing keeps
    // last in 1..CPIECE, so an exact multiple ends in a full block, not an empty tail. Length 600:
    // t 604, one full block, last 98, 7 slots. Length 1000: t 1004, last 498 is above CTAILMAX, so
    // two blocks and no slots. Length 0 still needs one slot.
    int64_t t = static_cast<int64_t>(len) + 4;
    int64_t full = (t - 1) / CPIECE;
    int64_t last = t - CPIECE * full;
    int64_t wantblocks = full + (last > CTAILMAX ? 1 : 0);
    int64_t wantslots = last > CTAILMAX ? 0 : (last + 14) / 15;
    if (nblocks != wantblocks || nslots != wantslots)
        cproblemf(DCHK_BAD, addr >> 5, "%s: Laenge %d passt nicht zu %d Bloecken und %d Slots", what,
                  len, nblocks, nslots);
}

// ---- Key tree ---------------------------------------------------------------

// Checks key node blk at depth (root 0) whose keys must lie between lo and
// hi (unset: unbounded), then its subtrees in key order.
static void cnode(int32_t blk, int depth, const ckey &lo, const ckey &hi, int32_t from)
{
    if (!cinrange(blk)) {
        cproblemf(DCHK_BAD, from, "Schluesselknoten %d verweist auf Block %d ausserhalb der Datei", from, blk);
        return;
    }
    // Each level of the recursion holds a whole block on the stack; this limit bounds that as well
    // as the tree.
    if (depth >= CMAXLEVEL) {
        cproblemf(DCHK_BAD, blk, "Schluesselbaum tiefer als %d Ebenen", CMAXLEVEL);
        return;
    }
    cblock &c = cb[blk];
    // A child link back to an ancestor ends here too, since a node is claimed before its children
    // are visited.
    if (c.owner != OWN_NONE) {
        cproblemf(DCHK_DOUBLE, blk, "Schluesselknoten %d doppelt belegt", blk);
        return;
    }
    unsigned char b[DDB_BLOCKSIZE];
    if (cread(blk, b) != 0)
        return;
    c.owner = OWN_NODE;
    if (b[DDB_BLOCKSIZE - 1] != DDB_BT_KEYNODE) {
        cproblemf(DCHK_TYPE, blk, "Block %d hat Typ %d statt Schluesselknoten", blk, b[DDB_BLOCKSIZE - 1]);
        return;
    }
    int used = d_get16(b + 4);
    // The entry loop below steps by stored entry sizes and copies names without a bound, so it
    // relies on damaged entries being turned away here.
    if (used < 0 || used > CNODEUSED || dkeyentries(b, used) != 0) {
        cproblemf(DCHK_BAD, blk, "Schluesselknoten %d: Eintraege beschaedigt (used %d)", blk, used);
        return;
    }
    // An empty node is left only by a change that was cut off; its last
    // child still holds keys.
    if (used == 0)
        cproblemf(DCHK_BAD, blk, "Schluesselknoten %d ist leer", blk);
    // The last byte is the block type and is left out. One report per node is enough, hence the
    // break.
    for (int i = 6 + used; i < DDB_BLOCKSIZE - 1; i++)
        if (b[i] != 0) {
            cproblemf(DCHK_BAD, blk, "Schluesselknoten %d: Byte %d hinter den Eintraegen nicht null", blk, i);
            break;
        }
    int32_t lastchild = d_get32(b);
    int leaf = lastchild == -1;
    if (leaf) {
        if (cleafdepth < 0)
            cleafdepth = depth;
        else if (cleafdepth != depth)
            cproblemf(DCHK_BAD, blk, "Schluesselknoten %d: Blatt in Tiefe %d statt %d", blk, depth, cleafdepth);
    }
    // Starts at the lower bound from the parent, so the first key is tested against it like any
    // later key against its predecessor.
    ckey prev = lo;
    for (int p = 0; p < used;) {
        const unsigned char *e = b + 6 + p;
        int32_t left = d_get32(e);
        int32_t value = d_get32(e + 4);
        ckey k;
        k.has = 1;
        k.cls = d_get32(e + 8);
        strcpy(k.name, reinterpret_cast<const char *>(e + 14));
        if (leaf != (left == -1))
            cproblemf(DCHK_BAD, blk, "Schluesselknoten %d: Blatt und innerer Knoten gemischt", blk);
        // Equal keys count as out of order, because both bounds are exclusive.
        if ((prev.has && ckeycmp(k.cls, k.name, prev) <= 0) || (hi.has && ckeycmp(k.cls, k.name, hi) >= 0))
            cproblemf(DCHK_BAD, blk, "Schluesselknoten %d: Schluessel %d \"%s\" ausser der Reihe", blk, k.cls,
                      k.name);
        // The left subtree holds the keys between the previous entry and this one. Visiting it
        // before onkey is what gives the callback tree order.
        if (left != -1)
            cnode(left, depth + 1, prev, k, blk);
        if (copt && copt->onkey)
            copt->onkey(k.cls, k.name, value, copt->ctx);
        if (!copt || !copt->isrecord || copt->isrecord(k.cls, k.name, copt->ctx))
            crecord(value, k.cls, k.name);
        prev = k;
        p += d_get16(e + 12);
    }
    // The last child covers everything above the last entry. In an empty node prev is still lo, so
    // the child inherits the full range.
    if (!leaf)
        cnode(lastchild, depth + 1, prev, hi, blk);
}

// ---- Free lists and sub-block blocks ----------------------------------------

static void cfreeruns()
{
    unsigned char b[DDB_BLOCKSIZE];
    // List k links the blocks with exactly k+1 free slots. Each address names a block and its
    // first free slot, where the next address is stored at offset 0 and the previous one at offset
    // 4.
    for (int k = 0; k < DDB_FREERUNS; k++) {
        int32_t a = fa[ch].freeruns[k];
        int32_t prev = -1;
        for (int32_t steps = 0; a != -1 && !cioerr; steps++) {
            int32_t blk = a >> 5;
            int s = a & 31;
            if (a < 0 || !cinrange(blk)) {
                cproblemf(DCHK_BAD, -1, "Freiliste %d: Verweis %d ausserhalb der Datei", k, a);
                break;
            }
            if (cread(blk, b) != 0)
                break;
            cblock &c = cb[blk];
            if (b[DDB_BLOCKSIZE - 1] != DDB_BT_SUBBLOCK) {
                if (c.owner == OWN_NONE)
                    c.owner = OWN_SEEN;
                cproblemf(DCHK_TYPE, blk, "Freiliste %d: Block %d hat Typ %d", k, blk, b[DDB_BLOCKSIZE - 1]);
                break;
            }
            // Blocks already claimed by records are expected here; OWN_NONE means that no record
            // reached the block.
            if (c.owner != OWN_NONE && c.owner != OWN_SUB) {
                cproblemf(DCHK_DOUBLE, blk, "Freiliste %d: Block %d doppelt belegt", k, blk);
                break;
            }
            c.owner = OWN_SUB;
            // Catches a block in two lists and also a loop within one list.
            if (c.inlist) {
                cproblemf(DCHK_DOUBLE, blk, "Freiliste %d: Block %d schon in Freiliste %d", k, blk, c.inlist - 1);
                break;
            }
            c.inlist = static_cast<unsigned char>(k + 1);
            int m = 0, firstfree = -1;
            for (int i = 0; i < 32; i++)
                if (!dslotinuse(b, i)) {
                    if (firstfree < 0)
                        firstfree = i;
                    m++;
                }
            // Block 7 with slots 5, 9 and 10 free belongs in list 2 and must be entered as 7 * 32
            // + 5 = 229.
            if (firstfree != s || m != k + 1)
                cproblemf(DCHK_BAD, blk, "Freiliste %d: Block %d hat %d freie Slots ab %d, Verweis auf Slot %d", k,
                          blk, m, firstfree, s);
            if (d_get32(b + 16 * s + 4) != prev)
                cproblemf(DCHK_BAD, blk, "Freiliste %d: Rueckverweis in Block %d falsch", k, blk);
            if (steps > cblocks)
                break;
            prev = a;
            a = d_get32(b + 16 * s);
        }
    }
}

static void cfreeblocks()
{
    unsigned char b[DDB_BLOCKSIZE];
    int32_t n = fa[ch].freeblock;
    while (n != -1 && !cioerr) {
        if (!cinrange(n)) {
            cproblemf(DCHK_BAD, -1, "Liste freier Bloecke: Verweis %d ausserhalb der Datei", n);
            return;
        }
        cblock &c = cb[n];
        // Also ends a loop, as each block is claimed before its link is followed. The blocks
        // behind a break stay unclaimed and can show up as lost later.
        if (c.owner != OWN_NONE) {
            cproblemf(DCHK_DOUBLE, n, "Liste freier Bloecke: Block %d doppelt belegt", n);
            return;
        }
        if (cread(n, b) != 0)
            return;
        c.owner = OWN_FREE;
        if (b[DDB_BLOCKSIZE - 1] != DDB_BT_FREE) {
            cproblemf(DCHK_TYPE, n, "Liste freier Bloecke: Block %d hat Typ %d", n, b[DDB_BLOCKSIZE - 1]);
            return;
        }
        // Bytes 0 to 3 hold the link to the next free block and the last byte the type; the rest
        // must be zero.
        for (int i = 4; i < DDB_BLOCKSIZE - 1; i++)
            if (b[i] != 0) {
                cproblemf(DCHK_BAD, n, "Freier Block %d nicht leer", n);
                break;
            }
        n = d_get32(b);
    }
}

// Slots in use that no record reached, the free chain, the content of free
// slots and the free list membership of every sub-block block.
static void csubblock(int32_t blk)
{
    unsigned char b[DDB_BLOCKSIZE];
    if (cread(blk, b) != 0)
        return;
    const cblock &c = cb[blk];
    int lost = 0, nfree = 0, firstfree = -1, prevfree = -1;
    for (int s = 0; s < 32; s++) {
        if (s < 30 && (b[16 * s + 15] & 0x40))
            cproblemf(DCHK_BAD, blk, "Block %d: Bit 6 in Slot %d gesetzt", blk, s);
        if (dslotinuse(b, s)) {
            // Needs all records walked beforehand. A record walk that stopped at a broken chain
            // leaves its remaining slots unclaimed, so one break can be counted again here.
            if (!(c.slots & (1u << s)))
                lost++;
            continue;
        }
        // The first free slot carries the two free list links in its first 8 bytes, so only the
        // bytes after them must be zero. Byte 15 of a slot is not part of this test.
        for (int i = firstfree < 0 ? 8 : 0; i < 15; i++)
            if (b[16 * s + i] != 0) {
                cproblemf(DCHK_BAD, blk, "Block %d: freier Slot %d nicht leer", blk, s);
                break;
            }
        // Free slots must be chained in rising order with none left out, so each one links to the
        // next free slot found.
        if (prevfree >= 0 && dslotlink(b, prevfree) != s)
            cproblemf(DCHK_BAD, blk, "Block %d: Kette freier Slots bei Slot %d gebrochen", blk, prevfree);
        if (firstfree < 0)
            firstfree = s;
        prevfree = s;
        nfree++;
    }
    if (prevfree >= 0 && prevfree < 31 && dslotlink(b, prevfree) != 63)
        cproblemf(DCHK_BAD, blk, "Block %d: Kette freier Slots endet nicht bei Slot %d", blk, prevfree);
    if (lost)
        cproblemf(DCHK_LOST, blk, "Block %d: %d belegte Slots von keinem Datensatz erreicht", blk, lost);
    // There is no free list for 32 free slots; such a block should have gone to the free block
    // list.
    if (nfree == 32)
        cproblemf(DCHK_BAD, blk, "Block %d: alle Slots frei, Block nicht freigegeben", blk);
    else if (nfree > 0 && c.inlist != nfree)
        cproblemf(DCHK_BAD, blk, "Block %d: %d freie Slots, aber nicht in Freiliste %d", blk, nfree, nfree - 1);
}

// ---- Public calls -----------------------------------------------------------

int d_check(ddb_handle h, const d_checkopt *opt)
{
    // Runs before the handle is tested, so even a call with a bad handle discards the previous
    // results.
    d_checkreset();
    if (!dcheckhandle(h))
        return -1;
    fa_entry &e = fa[h];
    ch = h;
    cblocks = e.blockcount;
    copt = opt;
    cleafdepth = -1;
    cioerr = 0;
    cb = static_cast<cblock *>(m_malloc(sizeof(cblock) * static_cast<size_t>(cblocks)));
    if (!cb) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    memset(cb, 0, sizeof(cblock) * static_cast<size_t>(cblocks));
    cb[0].owner = OWN_HEADER;
    if (e.keyopflag)
        cproblemf(DCHK_BAD, -1, "keyopflag gesetzt: eine Schluesseloperation wurde nicht beendet");
    if (e.dataopstate != 0)
        cproblemf(DCHK_BAD, -1, "dataopstate %d: eine Datensatzoperation ist nicht beendet", e.dataopstate);

    // The tree and the records go first: the free list walks then meet their claims and report
    // blocks that are both used and free.
    if (e.keyroot != -1) {
        ckey none;
        none.has = 0;
        cnode(e.keyroot, 0, none, none, -1);
    }
    if (opt)
        for (int i = 0; i < opt->nrecords && !cioerr; i++)
            crecord(opt->records[i], 0, nullptr);
    if (!cioerr)
        cfreeruns();
    if (!cioerr)
        cfreeblocks();
    unsigned char b[DDB_BLOCKSIZE];
    for (int32_t n = 1; n < cblocks && !cioerr; n++) {
        // An unclaimed sub-block block does not get here; it is reported below as lost as a whole,
        // without a look at its slots.
        if (cb[n].owner == OWN_SUB) {
            csubblock(n);
        } else if (cb[n].owner == OWN_NONE && cread(n, b) == 0) {
            int type = b[DDB_BLOCKSIZE - 1];
            // Raw blocks have no claimant in the file, so they pass only if the caller declared
            // them its own with rawok.
            if (!(type <= DDB_BT_RAWMAX && opt && opt->rawok))
                cproblemf(DCHK_LOST, n, "Block %d (Typ %d) verloren", n, type);
        }
    }
    m_free(cb);
    cb = nullptr;
    // Problems found before the failed read stay available through the calls below.
    if (cioerr) {
        d_errstat = DDB_EIO;
        return -1;
    }
    return ctotal;
}

int d_checkcount()
{
    return cnprobs;
}

int d_checkkind(int i)
{
    // 0 is no DCHK_ kind, so it marks an index out of range.
    return i >= 0 && i < cnprobs ? cprobs[i].kind : 0;
}

int32_t d_checkblock(int i)
{
    // -1 also stands for a problem with no particular block, so test the index against
    // d_checkcount instead.
    return i >= 0 && i < cnprobs ? cprobs[i].block : -1;
}

const char *d_checkmsg(int i)
{
    // The text lies in the problem list itself and is gone after the next d_check or d_checkreset.
    return i >= 0 && i < cnprobs ? cprobs[i].text : "";
}

void d_checkreset()
{
    m_free(cprobs);
    cprobs = nullptr;
    cnprobs = 0;
    ccapprobs = 0;
    ctotal = 0;
}
