// Damaged design files through the listing and the salvage copy: a file
// closed normally after a failed change, files cut short by a byte and by a
// block, elements whose stored streams do not decode, and a damaged key
// root. The listing shows what can be read and names what is damaged; the
// salvage copies exactly the elements whose blocks are there and whose
// streams decode, and its file passes the file check with every element
// decoding.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/filecheck.h"
#include "base/tests/elemtest.h"
#include "compilers/tests/progdir.h"
#include "tools/tests/dbfixture.h"

using namespace dbfix;

namespace {

using Key = std::pair<int32_t, std::string>;
using Keys = std::set<Key>;

const int32_t kPart = 101, kStack = 102;

// Padstacks s1 and s2, parts p01..p40 (p02 references s2, the others s1),
// each with an integer, a real, a string and its reference; the part zz
// last, long enough to fill the last blocks of the file.
void fixture(const std::string &path)
{
    ddb_handle h = f_open(path.c_str(), 2);
    ASSERT_GE(h, 0);
    for (const char *s : {"s1", "s2"}) {
        ASSERT_EQ(f_storestart(h, kStack, s, 0), 0);
        f_storeint(h, 1);
        f_storedbl(h, 0.5);
        f_storestr(h, "text", 40);
        ASSERT_EQ(f_end(h), 0);
    }
    for (int i = 1; i <= 40; i++) {
        char nm[16];
        snprintf(nm, sizeof nm, "p%02d", i);
        ASSERT_EQ(f_storestart(h, kPart, nm, 0), 0);
        f_storeint(h, i);
        f_storedbl(h, 1.5);
        f_storestr(h, "text", 40);
        f_storeref(h, kStack, i == 2 ? "s2" : "s1");
        ASSERT_EQ(f_end(h), 0);
    }
    ASSERT_EQ(f_storestart(h, kPart, "zz", 0), 0);
    for (int i = 0; i < 600; i++)
        f_storeint(h, 5000 + i);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
}

Keys everything()
{
    Keys k = {{kStack, "s1"}, {kStack, "s2"}, {kPart, "zz"}};
    for (int i = 1; i <= 40; i++) {
        char nm[16];
        snprintf(nm, sizeof nm, "p%02d", i);
        k.insert({kPart, nm});
    }
    return k;
}

Keys without(Keys k, const Key &gone)
{
    k.erase(gone);
    return k;
}

// Replaces the stored stream of element (cls, name) by what patch makes of
// it (the record is rewritten whole, so the file's structure stays sound).
void patchstream(const std::string &path, int32_t cls, const char *name,
                 void (*patch)(std::vector<uint8_t> &))
{
    ddb_handle h = f_open(path.c_str(), 1);
    ASSERT_GE(h, 0);
    std::vector<uint8_t> rec = rawrecord(h, cls, name);
    patch(rec);
    writeraw(h, cls, name, rec);
    ASSERT_EQ(f_close(h), 0);
}

// The offset of the first occurrence of bytes in rec.
size_t at(const std::vector<uint8_t> &rec, std::vector<uint8_t> bytes)
{
    auto it = std::search(rec.begin(), rec.end(), bytes.begin(), bytes.end());
    EXPECT_NE(it, rec.end());
    return static_cast<size_t>(it - rec.begin());
}

// The string "text" loses its tag: 0xE3 is no lead byte.
void badlead(std::vector<uint8_t> &rec)
{
    rec[at(rec, {0xE4, 't', 'e', 'x', 't', 0})] = 0xE3;
}

// The last value becomes a real with only three bytes before the end.
void cutreal(std::vector<uint8_t> &rec)
{
    rec.resize(at(rec, {0xE4, 't', 'e', 'x', 't', 0}));
    for (uint8_t b : {0xE2, 0x3F, 0x80, 0x00})
        rec.push_back(b);
}

// The reference points past the element's reference table.
void badref(std::vector<uint8_t> &rec)
{
    rec[at(rec, {'t', 'e', 'x', 't', 0, 0xE5}) + 6] = 0x05;
}

void setbytes(const std::string &path, size_t off, std::vector<uint8_t> bytes)
{
    std::string b = slurp(path);
    ASSERT_LE(off + bytes.size(), b.size());
    for (size_t i = 0; i < bytes.size(); i++)
        b[off + i] = static_cast<char>(bytes[i]);
    spill(path, b);
}

void cut(const std::string &path, size_t n)
{
    std::string b = slurp(path);
    spill(path, b.substr(0, b.size() - n));
}

struct Damage {
    const char *what;
    void (*apply)(const std::string &path);
    Keys readable;                        // what the salvage copies
    std::vector<const char *> damaged;    // what both programs name
    bool keytree;                         // the key tree is reported damaged
};

const std::string listbanner = "=========================\n"
                               "LIST DESIGN DATABASE V4.0\n"
                               "=========================\n"
                               "\n";

// The element names listed in a listing file.
std::set<std::string> listed(const std::string &list)
{
    std::set<std::string> out;
    for (size_t p = 0; (p = list.find("\n> ", p)) != std::string::npos;) {
        p += 3;
        out.insert(list.substr(p, list.find_first_of(" \n", p) - p));
    }
    return out;
}

// Every key of the file, and whether each element's stream decodes.
Keys checkedkeys(const std::string &path, bool *alldecode)
{
    Keys k;
    *alldecode = true;
    ddb_handle h = f_open(path.c_str(), 0);
    EXPECT_GE(h, 0);
    if (h < 0)
        return k;
    EXPECT_EQ(d_check(h, nullptr), 0) << (d_checkcount() > 0 ? d_checkmsg(0) : "");
    for (int32_t cls : {kPart, kStack})
        for (int r = f_first(h, cls); r == 0; r = f_next(h)) {
            k.insert({cls, f_curkey});
            if (f_loadverify(h) != 0)
                *alldecode = false;
            f_end(h);
        }
    f_close(h);
    return k;
}

TEST(Salvage, DamagedFilesAreListedAndSalvaged)
{
    const Keys all = everything();
    const Damage cases[] = {
        {"closed normally after a failed change",
         [](const std::string &p) { setbytes(p, 154, {1, 0, 0xFF, 0xFF}); }, all, {}, false},
        {"cut by one byte", [](const std::string &p) { cut(p, 1); }, without(all, {kPart, "zz"}),
         {"zz"}, false},
        {"cut by one block", [](const std::string &p) { cut(p, 512); },
         without(all, {kPart, "zz"}), {"zz"}, false},
        {"bad lead byte", [](const std::string &p) { patchstream(p, kPart, "p05", badlead); },
         without(all, {kPart, "p05"}), {"p05"}, false},
        {"cut-off real", [](const std::string &p) { patchstream(p, kPart, "p06", cutreal); },
         without(all, {kPart, "p06"}), {"p06"}, false},
        {"bad reference index", [](const std::string &p) { patchstream(p, kPart, "p07", badref); },
         without(all, {kPart, "p07"}), {"p07"}, false},
        {"a referenced element that does not decode",
         [](const std::string &p) { patchstream(p, kStack, "s2", cutreal); },
         without(all, {kStack, "s2"}), {"s2"}, false},
        {"damaged key root",
         [](const std::string &p) {
             std::string b = slurp(p);
             int32_t root;
             memcpy(&root, b.data() + 24, 4);
             setbytes(p, static_cast<size_t>(root) * 512 + 511, {0});
         },
         {}, {}, true},
    };
    for (const Damage &c : cases) {
        SCOPED_TRACE(c.what);
        ProgDir d(DIRBASE_PROGRAM, "dirbase");
        ASSERT_EQ(symlink(DUPBASE_PROGRAM, d.file("dupbase").c_str()), 0);
        const std::string src = d.file("src.ddb");
        fixture(src);
        {
            // The fixture's last block belongs to zz alone.
            std::string b = slurp(src);
            ASSERT_EQ(static_cast<unsigned char>(b[b.size() - 1]), DDB_BT_DATA);
        }
        c.apply(src);
        const std::string before = slurp(src);

        // The listing: the warning, every element whose header reads, the
        // damaged ones named once, the read failure text when any.
        ProgRun r = d.run("src out");
        const std::string tail = progtail(r.out, listbanner.size());
        EXPECT_EQ(tail.rfind("WARNUNG : Datei unvollstaendig geschlossen, nur Lesen!\n", 0), 0u)
            << tail;
        bool bad = !c.damaged.empty() || c.keytree;
        EXPECT_EQ(r.status, bad ? 255 : 0) << tail;
        EXPECT_NE(tail.find(bad ? "Lesefehler, die Liste ist unvollstaendig!\n"
                                : "Es wurden keine Fehler festgestellt.\n"),
                  std::string::npos)
            << tail;
        EXPECT_EQ(tail.find("Schreibfehler"), std::string::npos) << tail;
        std::set<std::string> want;
        if (!c.keytree)
            for (const Key &k : all)
                want.insert(k.second);
        EXPECT_EQ(listed(slurp(d.file("out"))), want);
        for (const char *e : c.damaged) {
            std::string line = std::string("FEHLER : Element '") + e + "' ist beschaedigt!\n";
            EXPECT_NE(tail.find(line), std::string::npos) << tail;
        }
        const std::string keyline = "Der Schluesselbaum der Datei ist beschaedigt";
        size_t k = tail.find(keyline);
        EXPECT_EQ(k != std::string::npos, c.keytree) << tail;
        if (k != std::string::npos) {
            EXPECT_EQ(tail.find(keyline, k + 1), std::string::npos) << tail;
        }
        EXPECT_EQ(tail.find("''"), std::string::npos) << tail;

        // The salvage: exactly the readable elements, each damaged one
        // named once, a file that passes the check.
        r = runprogram(d.path, "./dupbase", "src new -ms -a -salvage");
        EXPECT_EQ(r.status, bad ? 255 : 0) << r.out;
        for (const char *e : c.damaged) {
            std::string line = std::string("FEHLER : \"") + e + "\" konnte nicht kopiert werden !\n";
            size_t p = r.out.find(line);
            EXPECT_NE(p, std::string::npos) << r.out;
            EXPECT_EQ(r.out.find(line, p + 1), std::string::npos) << r.out;
        }
        k = r.out.find(keyline);
        EXPECT_EQ(k != std::string::npos, c.keytree) << r.out;
        if (k != std::string::npos) {
            EXPECT_EQ(r.out.find(keyline, k + 1), std::string::npos) << r.out;
        }
        EXPECT_EQ(slurp(src), before);
        if (c.readable.empty()) {
            // Nothing to copy: the destination the run made is gone again.
            EXPECT_NE(access(d.file("new.ddb").c_str(), F_OK), 0);
        } else {
            bool decode;
            EXPECT_EQ(checkedkeys(d.file("new.ddb"), &decode), c.readable);
            EXPECT_TRUE(decode);
        }
    }
}

} // namespace
