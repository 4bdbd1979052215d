// Any bytes, opened as a database file: every element the key nodes name is
// found and loaded value by value (every kind, sections skipped, references
// with ids, the checksum running) and its stream checked whole, the classes
// are walked with f_first and f_next, and a few elements are copied with
// what they reference into a new file. The same bytes opened for salvage:
// a few elements are copied out, and the new file must pass the file check
// with every element decoding. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <utility>
#include <vector>

#include "base/filecheck.h"
#include "base/fileacc.h"
#include "fuzz/fuzzfile.h"

namespace {

const int kMaxKeys = 64;
const int kMaxValues = 200000;

// The (class, name) pairs of every block that looks like a key node; the
// layer itself decides what is damaged.
std::vector<std::pair<int32_t, std::string>> scankeys(const uint8_t *data, size_t size)
{
    std::vector<std::pair<int32_t, std::string>> keys;
    for (size_t b = 512; b + 512 <= size && keys.size() < kMaxKeys; b += 512) {
        const uint8_t *p = data + b;
        if (p[511] != 254)
            continue;
        int used = p[4] | p[5] << 8;
        for (int off = 0; off + 16 <= used && off + 16 <= 504 && keys.size() < kMaxKeys;) {
            const uint8_t *e = p + 6 + off;
            int esize = e[12] | e[13] << 8;
            int32_t cls = static_cast<int32_t>(e[8] | e[9] << 8 | e[10] << 16 | static_cast<uint32_t>(e[11]) << 24);
            size_t room = 504 - off - 14;
            std::string name(reinterpret_cast<const char *>(e + 14), strnlen(reinterpret_cast<const char *>(e + 14), room));
            if (!name.empty() && name.size() <= 40)
                keys.push_back({cls, name});
            if (esize < 16)
                break;
            off += esize;
        }
    }
    return keys;
}

// Loads the values of the element under way until the first failure.
void loadall(int h, unsigned mix)
{
    if (mix & 1)
        f_loadbufmode(h, 1);
    int s, mi, ho, da, mo, ye;
    f_getupdtime(h, &s, &mi, &ho, &da, &mo, &ye);
    int32_t cls;
    char name[41];
    for (int i = 0; i < f_getrefcount(h); i++)
        f_getrefentry(h, i, &cls, name);
    if (mix & 2)
        f_chksumstart(h);
    char buf[1025];
    int v;
    double x;
    if (f_getformat(h) == 0) {
        // No kinds in the old format: the caller's choice, here by position.
        for (int i = 0; i < kMaxValues; i++) {
            int r;
            switch ((i + mix) % 4) {
            case 0:
                r = f_loadint(h, &v);
                break;
            case 1:
                r = f_loaddbl(h, &x);
                break;
            case 2:
                r = f_loadstr(h, buf, 1024);
                break;
            default:
                r = f_loadref(h, &cls, name);
                break;
            }
            if (r != 0)
                break;
        }
    } else {
        for (int i = 0; i < kMaxValues; i++) {
            if (f_loadskipsect(h) == 0)
                continue;
            int t = f_gettype(h);
            int r = -1;
            if (t == F_TYPEINT)
                r = f_loadint(h, &v);
            else if (t == F_TYPEREAL)
                r = f_loaddbl(h, &x);
            else if (t == F_TYPESTR)
                r = f_loadstr(h, buf, 1024);
            else if (t == F_TYPEREF) {
                ddb_ref_entry *e;
                int32_t id;
                r = f_loadrid(h, &cls, &e, &id);
                if (r == 0 && id < 0)
                    f_setlastid(h, i);
            }
            if (r != 0)
                break;
        }
    }
    int32_t ck;
    f_chksumend(h, &ck);
}

void collectkey(int32_t cls, const char *name, int32_t, void *ctx)
{
    static_cast<std::vector<std::pair<int32_t, std::string>> *>(ctx)->push_back({cls, name});
}

// Copies a few elements out of the salvage handle s into a new file, which
// must then be sound and hold only elements that decode.
void salvagecopy(int s, const std::vector<std::pair<int32_t, std::string>> &keys)
{
    char *tmp = nullptr;
    if (keys.empty() || f_tempfname(&tmp) != 0)
        return;
    int dst = f_open(tmp, 2);
    if (dst >= 0) {
        f_setsalvagereport([](int32_t, const char *, void *) {}, nullptr);
        for (size_t i = 0; i < keys.size() && i < 4; i++)
            if (f_refcopy(dst, s, keys[i].first, keys[i].second.c_str(), 1) != 0 &&
                d_errstat != DDB_ENOTFOUND && d_errstat != DDB_EDAMAGED)
                break;
        f_setsalvagereport(nullptr, nullptr);
        f_close(dst);
        dst = f_open(tmp, 0);
        if (dst >= 0) {
            std::vector<std::pair<int32_t, std::string>> copied;
            d_checkopt opt = {nullptr, collectkey, &copied, nullptr, 0, 0};
            if (d_check(dst, &opt) != 0)
                abort();
            for (const auto &k : copied) {
                if (f_search(dst, k.first, k.second.c_str()) != 0 || f_loadverify(dst) != 0)
                    abort();
                f_end(dst);
            }
            f_close(dst);
        }
    }
    f_unlink(tmp);
    f_freefname(tmp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile f(data, size);
    auto keys = scankeys(data, size);
    unsigned mix = size ? data[size - 1] : 0;
    int h = f_open(f.path.c_str(), 0);
    if (h >= 0) {
        for (const auto &k : keys) {
            if (f_search(h, k.first, k.second.c_str()) == 0)
                loadall(h, mix++);
            f_end(h);
            if (f_search(h, k.first, k.second.c_str()) == 0)
                f_loadverify(h);
            f_end(h);
        }
        // Walk the classes seen, a bounded number of steps each.
        for (size_t i = 0; i < keys.size() && i < 8; i++) {
            int n = 0;
            for (int r = f_first(h, keys[i].first); r == 0 && n < 100; r = f_next(h), n++)
                f_end(h);
            f_end(h);
        }
        // Copy a few elements with what they reference into a new file.
        char *tmp = nullptr;
        if (!keys.empty() && f_tempfname(&tmp) == 0) {
            int dst = f_open(tmp, 2);
            if (dst >= 0) {
                for (size_t i = 0; i < keys.size() && i < 4; i++)
                    if (f_refcopy(dst, h, keys[i].first, keys[i].second.c_str(), 1) != 0 && d_errstat != DDB_ENOTFOUND)
                        break;
                f_close(dst);
            }
            f_unlink(tmp);
            f_freefname(tmp);
        }
        f_close(h);
    }
    h = f_opensalvage(f.path.c_str());
    if (h >= 0) {
        salvagecopy(h, keys);
        f_close(h);
    }
    f_reset();
    d_reset();
    return 0;
}
