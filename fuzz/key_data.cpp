// Any bytes, opened as a database file read-only and read/write: the file
// checker walks it, every class that holds keys is stepped through forward
// and backward, every key found is searched again and its data value read
// as a record; on the read/write handle keys are inserted, changed and
// deleted and records written and erased. Nothing may crash, leak or hang:
// every loop here is bounded, since a damaged tree can lead in circles.
#include <stdint.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "base/filecheck.h"
#include "base/filesys.h"
#include "fuzz/fuzzfile.h"

namespace {

const int maxsteps = 500;         // steps per class and direction
const int32_t maxread = 1 << 16;  // bytes read of one record

struct Found {
    std::set<int32_t> classes;
    std::vector<std::string> names;
};

void onkey(int32_t cls, const char *name, int32_t, void *ctx)
{
    Found *f = static_cast<Found *>(ctx);
    if (f->classes.size() < 8)
        f->classes.insert(cls);
    if (f->names.size() < 16)
        f->names.push_back(name);
}

int notrecords(int32_t, const char *, void *)
{
    return 0;
}

void readrecord(int h, int32_t addr)
{
    int32_t len = d_getstart(h, addr);
    if (len < 0)
        return;
    for (int32_t i = 0; i < len && i < maxread; i++)
        if (d_getchar(h) < 0)
            return;   // a failed read has ended the reading
    d_getend(h);
}

// Steps through class cls from its first key forward and from its last key
// backward, searching and reading what each step finds.
void walkclass(int h, int32_t cls, std::vector<std::string> &seen)
{
    if (d_setkeyclass(h, cls) != 0)
        return;
    for (int dir = 0; dir < 2; dir++) {
        int32_t v = dir ? d_ltkey(h, nullptr) : d_gtkey(h, nullptr);
        for (int i = 0; i < maxsteps && v != -1 && d_lastkey; i++) {
            std::string name = d_lastkey;
            if (seen.size() < 64)
                seen.push_back(name);
            d_findkey(h, name.c_str());
            d_gekey(h, name.c_str());
            d_lekey(h, name.c_str());
            readrecord(h, v);
            v = dir ? d_ltkey(h, name.c_str()) : d_gtkey(h, name.c_str());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile f(data, size);
    for (int mode = 0; mode < 2; mode++) {
        int h = d_open(f.path.c_str(), mode);
        if (h < 0)
            continue;
        Found found;
        d_checkopt opt = {nullptr, onkey, &found, nullptr, 0, 0};
        d_check(h, &opt);
        opt.isrecord = notrecords;
        d_check(h, &opt);
        found.classes.insert(0);
        std::vector<std::string> seen;
        for (int32_t cls : found.classes)
            walkclass(h, cls, seen);
        for (const auto &n : found.names) {
            d_findkey(h, n.c_str());
            d_gtkey(h, n.c_str());
            d_ltkey(h, n.c_str());
        }
        if (mode == 1) {
            for (int32_t cls : found.classes) {
                if (d_setkeyclass(h, cls) != 0)
                    break;
                d_inskey(h, "fuzz-new", 1);
                d_modkey(h, "fuzz-new", 2);
                for (size_t i = 0; i < seen.size(); i += 3) {
                    int32_t v = d_findkey(h, seen[i].c_str());
                    if (v >= 0 && i % 2 == 0)
                        d_erase(h, v);
                    d_delkey(h, seen[i].c_str());
                }
            }
            for (int32_t n : {0, 20, 700, 1500}) {
                if (d_putstart(h) != 0)
                    break;
                for (int32_t i = 0; i < n; i++)
                    d_putchar(h, i);
                int32_t a = d_putend(h);
                if (a >= 0) {
                    readrecord(h, a);
                    if (n != 20)
                        d_erase(h, a);
                }
            }
            d_check(h, nullptr);
            d_flush(h);
        }
        d_close(h);
    }
    d_reset();
    d_checkreset();
    return 0;
}
