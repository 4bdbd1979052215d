// Any bytes as the font file of a program directory: the font "standard" and
// every class 400 element that the key tree names are loaded, each twice,
// and every loaded font draws a text of all character codes in several
// directions and modes. A refused load must leave the font loaded before
// exactly as it was. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "fuzz/fuzzfile.h"
#include "layout/layfont.h"
#include "layout/laykern.h"

namespace {

const int kMaxNames = 16;       // names read from the key tree; it may cycle

std::string g_dir;              // program directory of this process
long g_lines;

int count(double, double, double, double)
{
    g_lines++;
    return 0;
}

void setdir()
{
    if (!g_dir.empty())
        return;
    const char *t = getenv("KVBTMP");
    char buf[512];
    snprintf(buf, sizeof buf, "%s/fontfuzz%d_XXXXXX", t && *t ? t : "/tmp", static_cast<int>(getpid()));
    if (!mkdtemp(buf))
        abort();
    g_dir = buf;
    g_dir += "/";
    snprintf(vs_progdir, sizeof vs_progdir, "%s", g_dir.c_str());
}

void load(const char *name)
{
    std::string before = fontname;
    int cnt = fontcharcnt;
    std::vector<unsigned char> glyphs(fontbuffer, fontbuffer + cnt * LAY_FONTSLOT);
    if (l_readfont(name) != 0) {
        if (before != fontname || cnt != fontcharcnt ||
            (cnt && memcmp(glyphs.data(), fontbuffer, glyphs.size()) != 0))
            abort();
        return;
    }
    if (strcmp(fontname, name) != 0 || fontcharcnt < 1 || fontcharcnt > LAY_FONTMAXCHAR)
        abort();
    char text[256];
    for (int c = 1; c < 256; c++)
        text[c - 1] = static_cast<char>(c);
    text[255] = '\0';
    for (double a : {0.0, 1.5707963267948966, 3.141592653589793, 4.71238898038469, 2.5})
        for (int mode = 0; mode < 6; mode++)
            l_vecttext(10.0, -20.0, a, mode & 1, 0.75, mode < 2, mode / 2, text, count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setdir();
    std::string path = g_dir + LAY_FONTFILE;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);

    load("standard");
    load("standard");
    for (const auto &n : fuzzkeynames(path.c_str(), LAY_FONTCLASS, kMaxNames)) {
        load(n.c_str());
        load(n.c_str());
    }
    li_initfont();
    f_reset();
    d_reset();
    unlink(path.c_str());
    return 0;
}
