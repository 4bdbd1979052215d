// Any bytes as a Gerber file of the CAM view, read twice (mirrored the second
// time) as two data sets. Nothing may crash or leak, and the model keeps its
// invariants: every line string has a start point, point kinds are 0..2,
// arcs are followed by an end point, and the set boundaries ascend. Then the
// line optimiser runs over every D-code and set (it keeps a count for every
// held point array), and the result is written as extended Gerber, in which
// every D-code used is defined.
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "base/memalloc.h"
#include "camview/cvgerber.h"
#include "camview/cvlineopt.h"
#include "camview/cvmodel.h"
#include "camview/cvwrite.h"
#include "fuzz/fuzzfile.h"

using namespace camview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cv_freeall();
    cv_initsettings();
    cv_gbreset();
    if (alcinigbdatatab() != 0)
        abort();
    initgbmasktab();
    FuzzFile file(data, size, ".gbr");
    readgbset(file.path.c_str(), 0, 0);
    inpmirrmode = 3;
    readgbset(file.path.c_str(), 1, 1);
    for (int d = 0; d < CV_DCODES; d++) {
        const dcode_record *r = aper[d];
        if (r->linen != r->pcntn || r->lsetbn != gbsetn || r->fsetbn != gbsetn)
            abort();
        for (int k = 1; k < r->lsetbn; k++)
            if (r->lsetb[k] < r->lsetb[k - 1] || r->fsetb[k] < r->fsetb[k - 1])
                abort();
        for (int i = 0; i < r->linen; i++) {
            if (r->pcnt[i] < 1)
                abort();
            for (int p = 0; p < r->pcnt[i]; p++)
                if (r->lines[i][p].kind > 2 || (r->lines[i][p].kind != 0 && p == r->pcnt[i] - 1))
                    abort();
        }
    }
    for (int d = 10; d < CV_DCODES; d++)
        for (int k = 0; k < gbsetn; k++)
            if (optlines(d, k) != 0)
                abort();
    for (int d = 0; d < CV_DCODES; d++) {
        const dcode_record *r = aper[d];
        for (int i = 0; i < r->linen; i++) {
            if ((r->pcnt[i] == 0) != (r->lines[i] == nullptr))
                abort();
            int n = r->pcnt[i] < 0 ? -r->pcnt[i] : r->pcnt[i];
            for (int p = 0; p < n; p++)
                if (r->lines[i][p].kind > 2)
                    abort();
        }
    }
    gbextmode = 1;
    std::string out = file.path + ".out";
    if (writegb(out.c_str(), 0) == 0) {
        FILE *fp = fopen(out.c_str(), "r");
        std::string text;
        char buf[4096];
        for (size_t n; fp && (n = fread(buf, 1, sizeof buf, fp)) > 0;)
            text.append(buf, n);
        if (fp)
            fclose(fp);
        for (size_t p = text.find("G54D"); p != std::string::npos; p = text.find("G54D", p + 1)) {
            std::string d = text.substr(p + 4, text.find('*', p) - p - 4);
            bool defined = d == "10";
            for (size_t q = text.find("%ADD" + d); !defined && q != std::string::npos;
                 q = text.find("%ADD" + d, q + 1))
                defined = !isdigit(static_cast<unsigned char>(text[q + 4 + d.size()]));
            if (!defined)
                abort();
        }
    }
    unlink(out.c_str());
    cv_freeall();
    return 0;
}
