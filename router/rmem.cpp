// Router kernel memory: the block layer under every kernel allocation, the
// pointer lists with stable element addresses, and the set-up and release of
// every list the kernel keeps.
//
// A block is a system block (m_sysmalloc) whose length the system keeps;
// resizing copies min(old, new) bytes. Blocks of the kernel and of the rest
// of the program are therefore interchangeable, which the memory hooks rely
// on when a block crosses r_init or r_term.
#include <stdint.h>
#include <string.h>

#include "base/memalloc.h"

#include "router/rkern_int.h"

namespace router {

rt_pad_def *rv_pindefl;
int rv_pindefn, rv_pindefcap;
rt_plist<rt_shape_place> rv_plcoff;
rt_plist<rt_shape> rv_shape;
rt_plist<rt_via_def> rv_viadef;
rt_plist<rt_pin> rv_pin;
int rv_pinfree = -1;
rt_pinid *pinidl;
int pinidn, pinidcap;
rt_plist<rt_part> rv_part;
rt_plist<rt_swap_group> rv_pgswap;
rt_plist<rt_net_class> rv_lec;
int rv_lecmin = -1;
int rv_plevell[R_NLEVELS], rv_pleveln, rv_plevec[R_NPLEVELS];
rt_plist<rt_connection> rv_lcon;
rt_plist<rt_area_poly> rv_areap;
rt_plist<rt_copper_area> rv_cop;
rt_plist<rt_split_area> rv_spa;
int rv_sparoot[R_MAXPLAYERS];
rt_plist<rt_fixed_path> rv_lfixp;
rt_plist<rt_fixpath_rect> rv_lcsh;
rt_plist<rt_exist_path> rv_expath;
rt_plist<rt_exist_via> rv_exvia;
rt_inpoint *rv_pathpl;
int rv_pathpn, rv_pathpcap;
rt_pad_cell *rv_cursl;
int rv_cursn, rv_curssize;

// ---------------------------------------------------------------------------
// Blocks

void *ru_mc_dim(size_t len)
{
    void *p = m_sysmalloc(len);
    if (!p)
        ri_sizeerr();
    return p;
}

void ru_mc_relblk(void *p)
{
    m_sysfree(p);
}

void *ru_mc_redim(void *p, size_t len)
{
    void *q = m_sysrealloc(p, len);
    if (!q)
        ri_sizeerr();           // the old block stays valid
    return q;
}

// ---------------------------------------------------------------------------
// Pointer lists

void *ru_ptrl_grow(void **&ptrs, int n, rt_ptrdesc &d, size_t esize, int step)
{
    if (n >= d.ptrcap) {
        ptrs = static_cast<void **>(ru_mc_redim(ptrs, sizeof(void *) * (size_t)(d.ptrcap + step)));
        if (d.blockn >= d.blockcap) {
            d.blocks = static_cast<void **>(
                ru_mc_redim(d.blocks, sizeof(void *) * (size_t)(d.blockcap + 10)));
            d.blockcap += 10;
        }
        char *blk = static_cast<char *>(ru_mc_dim(esize * (size_t)step));
        d.blocks[d.blockn++] = blk;
        d.lastfirst = d.ptrcap;
        for (int i = 0; i < step; i++)
            ptrs[d.ptrcap + i] = blk + esize * (size_t)i;
        d.ptrcap += step;
    }
    return ptrs[n];
}

void ru_ptrl_trim(void **&ptrs, int n, rt_ptrdesc &d, size_t esize)
{
    int used = n - d.lastfirst;
    if (n >= d.ptrcap || d.blockn == 0 || used <= 0)
        return;
    // The elements in use are the first `used` of the last block, but a list
    // kept in order (the parts) may hold their pointers in any slot: every
    // pointer into the old block moves to the same offset in the new one.
    uintptr_t old = (uintptr_t)d.blocks[d.blockn - 1], end = old + esize * (size_t)used;
    char *blk = static_cast<char *>(ru_mc_redim(d.blocks[d.blockn - 1], esize * (size_t)used));
    d.blocks[d.blockn - 1] = blk;
    for (int i = 0; i < n; i++) {
        uintptr_t q = (uintptr_t)ptrs[i];
        if (q >= old && q < end)
            ptrs[i] = blk + (q - old);
    }
    ptrs = static_cast<void **>(ru_mc_redim(ptrs, sizeof(void *) * (size_t)n));
    d.ptrcap = n;
    d.blocks = static_cast<void **>(ru_mc_redim(d.blocks, sizeof(void *) * (size_t)d.blockn));
    d.blockcap = d.blockn;
}

void ru_ptrl_rel(void **&ptrs, int &n, rt_ptrdesc &d)
{
    for (int i = 0; i < d.blockn; i++)
        ru_mc_relblk(d.blocks[i]);
    ru_mc_relblk(d.blocks);
    ru_mc_relblk(ptrs);
    ptrs = nullptr;
    n = 0;
    d = rt_ptrdesc{};
}

// ---------------------------------------------------------------------------
// Set-up and release

void ru_initstmlists(void)
{
    rv_pindefl = nullptr;
    rv_pindefn = rv_pindefcap = 0;
    rv_plcoff = {};
    rv_shape = {};
    rv_viadef = {};
    rv_pin = {};
    rv_pinfree = -1;
    pinidl = nullptr;
    pinidn = pinidcap = 0;
    rv_part = {};
    rv_pgswap = {};
    rv_lec = {};
    rv_lecmin = -1;
    for (int &v : rv_plevell)
        v = -1;
    for (int &v : rv_plevec)
        v = -1;
    rv_pleveln = 0;
    rv_lcon = {};
    rv_areap = {};
    rv_cop = {};
    rv_spa = {};
    for (int &v : rv_sparoot)
        v = -1;
    rv_lfixp = {};
    rv_lcsh = {};
    rv_expath = {};
    rv_exvia = {};
    rv_pathpl = nullptr;
    rv_pathpn = rv_pathpcap = 0;
    rv_cursl = nullptr;
    rv_cursn = rv_curssize = 0;
    rv_siglays = rv_playern = 0;
    for (int i = 0; i < R_MAXLAYERS; i++)
        rv_lmat[i] = nullptr;
    for (int i = 0; i < R_MAXLAYERS; i++)
        rv_lstat[i] = nullptr;
    rv_lpurmat = nullptr;
    rv_lmalcflag = 0;
}

void ru_freestmem(void)
{
    rs_freeptree();
    rs_relviamemo();
    rf_relviaoffs();
    for (int i = 0; i < rv_areap.n; i++)
        if (!rv_areap[i]->shared)
            ru_mc_relblk(rv_areap[i]->poly);
    ru_mc_relptrl(rv_areap);
    for (int i = 0; i < rv_cop.n; i++)
        ru_mc_relblk(rv_cop[i]->poly);
    ru_mc_relptrl(rv_cop);
    for (int i = 0; i < rv_spa.n; i++) {
        ru_mc_relblk(rv_spa[i]->poly);
        if (rv_spa[i]->dist)
            p_polydfree(rv_spa[i]->dist);
    }
    ru_mc_relptrl(rv_spa);
    for (int i = 0; i < rv_pindefn; i++) {
        rt_pad_def &p = rv_pindefl[i];
        if (p.alllayers) {
            ru_mc_relblk(p.pad[0]);
            continue;
        }
        for (lay_poly_point *pad : p.pad)
            ru_mc_relblk(pad);
    }
    ru_mc_rellist(rv_pindefl, rv_pindefn, rv_pindefcap);
    ru_mc_relptrl(rv_plcoff);
    for (int i = 0; i < rv_shape.n; i++)
        ru_mc_relblk(rv_shape[i]->dots);
    ru_mc_relptrl(rv_shape);
    ru_mc_rellist(rv_cursl, rv_cursn, rv_curssize);
    ru_mc_relptrl(rv_viadef);
    ru_mc_relptrl(rv_pin);
    rv_pinfree = -1;
    ru_mc_relptrl(rv_pgswap);
    for (int i = 0; i < rv_part.n; i++)
        ru_mc_relblk(rv_part[i]->pins);
    ru_mc_relptrl(rv_part);
    ru_mc_rellist(pinidl, pinidn, pinidcap);
    ru_mc_relptrl(rv_lec);
    rv_lecmin = -1;
    ru_mc_relptrl(rv_lcon);
    for (int i = 0; i < rv_lfixp.n; i++)
        ru_mc_relblk(rv_lfixp[i]->pts);
    ru_mc_relptrl(rv_lfixp);
    ru_mc_relptrl(rv_lcsh);
    for (int i = 0; i < rv_expath.n; i++)
        ru_mc_relblk(rv_expath[i]->pts);
    ru_mc_relptrl(rv_expath);
    ru_mc_relptrl(rv_exvia);
    ru_mc_rellist(rv_pathpl, rv_pathpn, rv_pathpcap);
    rd_relbufs();
    ru_relpaths();
    ru_reldotb();
    ru_relstmem();
    ru_initstmlists();
}

// The matrix blocks are never written out.
void ru_iniswap(void)
{
}

void ru_termswap(void)
{
}

} // namespace router
