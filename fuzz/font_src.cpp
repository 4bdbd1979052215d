// Any text as a font description: the font compiler parses it, and what it
// accepts is stored as a font element, loaded through the layout font
// reader, written back as text by the font extraction and compiled again.
// The second element must equal the first, less the trailing one-point
// polyline of a character (which the extraction drops). Nothing may crash,
// leak or hang.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "compilers/glyphmak.h"
#include "fuzz/fuzzfile.h"
#include "layout/layfont.h"
#include "layout/laykern.h"
#include "tools/glyphout.h"

using namespace compilers;

namespace {

// The element values that compiling the extracted text of f must give:
// per code the points less a trailing one-point polyline, and the count
// up to the highest code that had points (a code without points writes no
// character line). Empty when no code had points: the text then holds no
// character and does not compile.
std::vector<int> expected(const gm_font *f)
{
    int count[GM_MAXCHAR], top = -1;
    for (int c = 0; c <= f->highest; c++) {
        int n = f->count[c];
        const int *x = &f->x[c * GM_MAXPT];
        if (n > 0 && (n == 1 || x[n - 2] < 0))
            n--;
        count[c] = n;
        if (f->count[c] > 0)
            top = c;
    }
    std::vector<int> v;
    if (top < 0)
        return v;
    v.push_back(top + 1);
    for (int c = 0; c <= top; c++) {
        v.push_back(count[c]);
        for (int i = 0; i < count[c]; i++) {
            v.push_back(f->x[c * GM_MAXPT + i]);
            v.push_back(f->y[c * GM_MAXPT + i]);
        }
    }
    return v;
}

std::vector<int> values(const gm_font *f)
{
    std::vector<int> v{f->highest + 1};
    for (int c = 0; c <= f->highest; c++) {
        v.push_back(f->count[c]);
        for (int i = 0; i < f->count[c]; i++) {
            v.push_back(f->x[c * GM_MAXPT + i]);
            v.push_back(f->y[c * GM_MAXPT + i]);
        }
    }
    return v;
}

void roundtrip(const std::string &dir)
{
    std::string lib = dir + LAY_FONTFILE, text = dir + "x.fon";
    if (gm_write(&gm_cur, lib.c_str()) != 0)
        abort();
    li_initfont();
    snprintf(vs_progdir, sizeof vs_progdir, "%s", dir.c_str());
    if (l_readfont(gm_cur.name) != 0 || fontcharcnt != gm_cur.highest + 1)
        abort();
    li_initfont();
    vs_progdir[0] = '\0';

    std::vector<int> want = expected(&gm_cur);
    std::string name = gm_cur.name;
    if (tools::go_extract(lib.c_str(), name.c_str(), text.c_str()) != 0)
        abort();
    int r = gm_readfile(&gm_cur, text.c_str());
    if (want.empty() ? r == 0 : r != 0 || values(&gm_cur) != want || name != gm_cur.name)
        abort();
    unlink(text.c_str());
    unlink(lib.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string src(reinterpret_cast<const char *>(data), size);
    cf_init(&gm_program);
    if (gm_readtext(&gm_cur, src.c_str()) == 0) {
        FuzzFile f(data, 0, "");
        std::string dir = f.path + ".d/";
        if (mkdir(dir.c_str(), 0700) != 0)
            abort();
        roundtrip(dir);
        rmdir(dir.c_str());
    }
    gm_free(&gm_cur);
    cf_reset();
    s_reset();
    return 0;
}
