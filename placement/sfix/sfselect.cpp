// Part selection by name, package or block pattern, and the part list, both
// shown page by page in the work area's text window.
#include "placement/sfix/sitefix.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "base/sysutil.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"

namespace sitefix {

namespace {

const char *macname(int mac)
{
    if (mac < 0 || mac >= pooln || !pooll[mac]->data || pooll[mac]->type != LAY_PT_MACRO)
        return "";
    return static_cast<lay_macro_header *>(pooll[mac]->data)->name;
}

// The message holds one letter per status, indexed by the work byte: with a text "abc", status 2
// gives c. A status outside 0 to 2 or a text too short gives "-".
char statusletter(int work)
{
    const char *s = sfmsg("MSGPARTSTAT");
    return work >= 0 && work <= 2 && (int)strlen(s) > work ? s[work] : '-';
}

// A missing attribute and a null value both become "-", which makes parts without a block an
// ordinary group that a pattern can match and the block list can sort.
const char *blockname(int k)
{
    const char *v;
    return l_findpartattr(k, "$blkname", &v) == 0 && v ? v : "-";
}

// Shows the cells (each width columns, a longer one the next multiple)
// under the heading, then the end mark; a full page asks whether to go on.
// 1 when the end was shown, 0 when the user stopped.
int listcells(const char *head, const std::vector<std::string> &cells, int width)
{
    hg_clrwstext();
    hg_prtwstext(0, 0, head);
    // Row 0 holds the heading and row 1 stays blank. With 25 text rows the last one used for cells
    // is 23.
    int row = 2, col = 0, last = hg_twrows - 2;
    // Runs one turn past the last cell to print the end mark, which thus gets the same wrapping
    // and paging as a cell.
    for (size_t i = 0; i <= cells.size(); i++) {
        const std::string &t = i < cells.size() ? cells[i] : std::string(sfmsg("MSGDIRTERM"));
        int len = (int)t.size();
        // A cell already at column 0 is not wrapped, since a further row would give it no more
        // room.
        if (col > 0 && col + len > hg_twcols) {
            row++;
            col = 0;
        }
        // Checked just before printing, so the question appears only when something is left to
        // show, never after a page that ends exactly with the end mark.
        if (row > last) {
            if (!contdisp())
                return 0;
            hg_clrwstext();
            hg_prtwstext(0, 0, head);
            row = 2;
            col = 0;
        }
        hg_prtwstext(row, col, t.c_str());
        // The advance always exceeds the text length, keeping at least one blank column between
        // cells: with width 15, a length of 14 advances 15, but a length of 15 advances 30.
        col += width * (len / width) + width;
        // Starts a new row when no full column is left. With 80 columns and width 15, column 60
        // still takes a cell, while column 75 wraps.
        if (col + width - 1 >= hg_twcols) {
            row++;
            col = 0;
        }
    }
    return 1;
}

// The message texts serve as format strings, so their placeholders must match these arguments in
// number, type and order.
void heading(char *head, size_t size, int withcount)
{
    if (withcount)
        snprintf(head, size, sfmsg("MSGSFLISTHEAD"), pfname, planname, cpartn);
    else
        snprintf(head, size, sfmsg("MSGSFBLKHEAD"), pfname, planname);
}

int needlayout()
{
    if (planclass != DDB_CL_LAYOUT) {
        illcall();
        return -1;
    }
    return 0;
}

} // namespace

// kind indexes the prompt table unchecked and must be 0 to 2. Changes take effect pattern by
// pattern, so ending the questions keeps what earlier patterns did.
int epgrpname(int kind)
{
    if (needlayout() != 0)
        return -1;
    int select;
    if (askgrpmode(0, &select) != 0)
        return 0;
    static const char *const prompts[] = {"MSGSFASKPART", "MSGSFASKMAC", "MSGSFASKBLK"};
    // The list is rebuilt each round, so the effect of the last pattern is visible before the next
    // is asked for.
    for (;;) {
        std::vector<std::string> cells;
        char cell[64];
        for (int k = 0; k < cpartn; k++)
            if (cpartl[k]->work == 2) {
                snprintf(cell, sizeof cell, " : %-10s ", cpartl[k]->name);
                cells.push_back(cell);
            }
        char head[VOG_MAXPATH + VOG_MAXNAME + 80];
        heading(head, sizeof head, 1);
        // The result is ignored on purpose of flow: stopping the list early still leads to the
        // pattern question.
        listcells(head, cells, 15);
        char pat[VOG_MAXNAME + 1];
        hg_readtext(sfmsg(prompts[kind]), pat, VOG_MAXNAME);
        if (!pat[0] || pat[0] == VF_CANCELCHAR)
            break;
        for (int k = 0; k < cpartn; k++) {
            // Placed parts are skipped, because overwriting their status 1 would make them count
            // as unplaced.
            if (cpartl[k]->work == 1)
                continue;
            const char *what = kind == 0   ? cpartl[k]->name
                               : kind == 1 ? macname(cpartl[k]->macro)
                                           : blockname(k);
            if (su_wccomp(what, pat, 1))
                cpartl[k]->work = select ? 2 : 0;
        }
    }
    updatescreen();
    return 0;
}

// Collects one block name per part, reduces them to a sorted set, then scans all parts once for
// each block, so parts within a block keep their netlist order.
int epblklist()
{
    if (needlayout() != 0)
        return -1;
    std::vector<std::string> blocks;
    for (int k = 0; k < cpartn; k++)
        blocks.push_back(blockname(k));
    // Sorting must come first, as std::unique drops only neighbouring duplicates.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    std::vector<std::string> cells;
    char cell[96];
    for (const std::string &b : blocks) {
        snprintf(cell, sizeof cell, sfmsg("MSGSFBLOCK"), b.c_str());
        cells.push_back(cell);
        for (int k = 0; k < cpartn; k++)
            if (b == blockname(k)) {
                snprintf(cell, sizeof cell, " : %-10s %c ", cpartl[k]->name,
                         statusletter(cpartl[k]->work));
                cells.push_back(cell);
            }
        cells.push_back(" *** ");
    }
    char head[VOG_MAXPATH + VOG_MAXNAME + 80];
    heading(head, sizeof head, 0);
    // After the full list a key press holds the last page; a user who stopped the list goes
    // straight back to the drawing.
    if (listcells(head, cells, 18))
        waitkeypress();
    updatescreen();
    return 0;
}

int epgrplist()
{
    if (needlayout() != 0)
        return -1;
    std::vector<std::string> cells;
    char cell[96];
    for (int k = 0; k < cpartn; k++) {
        // An empty name means the package is not available in the pool, and the list shows "?" for
        // it.
        const char *m = macname(cpartl[k]->macro);
        snprintf(cell, sizeof cell, " : %-10s %-10s %c ", cpartl[k]->name, m[0] ? m : "?",
                 statusletter(cpartl[k]->work));
        cells.push_back(cell);
    }
    char head[VOG_MAXPATH + VOG_MAXNAME + 80];
    heading(head, sizeof head, 1);
    if (listcells(head, cells, 28))
        waitkeypress();
    updatescreen();
    return 0;
}

} // namespace sitefix
