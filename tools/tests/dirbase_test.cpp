// Database listing: the listing of a file with an element of every class
// (times fixed), the runs of the program, and a file left by an interrupted
// change listed read-only.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "compilers/tests/progdir.h"
#include "tools/dirbase.h"
#include "tools/tests/dbfixture.h"

using namespace tools;
using namespace dbfix;

namespace {

// The order is the exact reverse of the one in which golden lists the classes, so a listing that
// merely followed the order of storage would fail.
const int32_t allclasses[] = {1400, 1201, 1200, 511, 500, 510, 501, 502, 700, 401, 400,
                              1052, 1051, 1050, 1002, 1001, 1000, 301, 300, 151, 150, 103,
                              102, 101, 100, 201, 902, 200, 900, 901, 850, 803, 802, 801, 800};

// A file with one element of every class in the table but 402 (an empty
// class), a second plan and layout, and references (one to a class the
// table lacks), stored at a fixed time.
void everyclass(const std::string &path)
{
    setenv("TZ", "UTC", 1);
    tzset();
    // 1700000000 is 14.11.2023 22:13:20 in UTC, the time in each line of golden. The time zone is
    // set first, so that the printed hour does not depend on the machine.
    f_setclock(1700000000);
    ddb_handle h = f_open(path.c_str(), 2);
    ASSERT_GE(h, 0);
    for (int32_t c : allclasses) {
        std::string nm = "e" + std::to_string(c);
        store(h, c, nm.c_str());
    }
    // Class 801 has a name in the listing, while 550 has none and is shown as "?". Neither "odd"
    // nor its class is stored, so the listing must cope with a reference to an element that does
    // not exist.
    store(h, 800, "top", "x", {{801, "e801"}, {550, "odd"}});
    // Stored after e100 but listed before it, since the elements of a class come in name order.
    // The three references appear in the order given here.
    store(h, 100, "board", "x", {{101, "e101"}, {102, "e102"}, {1052, "e1052"}});
    ASSERT_EQ(f_close(h), 0);
    f_setclock(-1);
}

// A small file: a layout and three padstacks, stored at the fixed time.
void withdb(const std::string &path)
{
    setenv("TZ", "UTC", 1);
    tzset();
    f_setclock(1700000000);
    ddb_handle h = f_open(path.c_str(), 2);
    ASSERT_GE(h, 0);
    // Three padstacks, so that a test can damage the middle one and still find a readable
    // neighbour on either side.
    store(h, 102, "s1");
    store(h, 102, "s2");
    store(h, 102, "s3");
    store(h, 100, "lay", "x", {{102, "s1"}});
    ASSERT_EQ(f_close(h), 0);
    f_setclock(-1);
}

// Its listing.
const char *const golden = R"(DDB-Datei 'board.ddb' :

Datenbank Klasse : XSK Plan :
> e800 (14.11.2023 / 22:13:20) :
> top (14.11.2023 / 22:13:20) :
  -: XSK Symbol : e801.
  -: ?          : odd.
---

Datenbank Klasse : XSK Symbol :
> e801 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : XSK Marker :
> e802 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : XSK Label :
> e803 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : XSK Bauteilliste :
> e850 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Logische Netzliste :
> e901 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Logische Bibliothek :
> e900 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Phys. Netzliste :
> e200 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Physik. Bauteil Info :
> e902 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Phys. Zuweisungen :
> e201 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Layout Plan :
> board (14.11.2023 / 22:13:20) :
  -: Layout Bauteil : e101.
  -: Layout Padstack : e102.
  -: IC Autorouter Daten : e1052.
> e100 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Layout Bauteil :
> e101 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Layout Padstack :
> e102 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Layout Pad :
> e103 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Layout Bahnen :
> e150 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Layout Connectivity :
> e151 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Autorouter Daten :
> e300 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Autorouter Parameter :
> e301 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : IC Layout :
> e1000 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : IC Zelle :
> e1001 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : IC Pin :
> e1002 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : IC Bahnen :
> e1050 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : IC Connectivity :
> e1051 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : IC Autorouter Daten :
> e1052 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : KVB Font Daten :
> e400 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : KVB Setup Daten :
> e401 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : KVB Parameter Daten :
---

Datenbank Klasse : KVB Meldungen :
> e700 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : XSK Farbtabelle :
> e502 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Layout Farbtabelle :
> e501 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : IC Farbtabelle :
> e510 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Gerber Blendentabelle :
> e500 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : GDS Struktur :
> e511 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : User Language Programm :
> e1200 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : User Language Library :
> e1201 (14.11.2023 / 22:13:20) :
---

Datenbank Klasse : Design Regel :
> e1400 (14.11.2023 / 22:13:20) :
---

)";

// The tests pass the length of this text to progtail, so that their comparisons cover only what
// the program prints after it.
const std::string banner = "=========================\n"
                           "LIST DESIGN DATABASE V4.0\n"
                           "=========================\n"
                           "\n";

TEST(Dirbase, ListingOfEveryClass)
{
    ProgDir d(DIRBASE_PROGRAM, "dirbase");
    everyclass(d.file("board.ddb"));
    // The database is named without its extension, yet the first line of golden shows 'board.ddb',
    // so this run also covers the added ".ddb".
    ProgRun r = d.run("board board.lst");
    EXPECT_EQ(progtail(r.out, banner.size()), "Es wurden keine Fehler festgestellt.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(d.file("board.lst")), golden);
}

TEST(Dirbase, RunsAndTheirTexts)
{
    ProgDir d(DIRBASE_PROGRAM, "dirbase");
    withdb(d.file("board.ddb"));
    // A file that exists but holds no database, to tell the message for wrong content from the one
    // for a missing file.
    d.write("notddb.ddb", std::string(1024, 'x'));
    // The link has another name than the database, so comparing the two file names as text would
    // not show that the listing is about to overwrite its own source.
    ASSERT_EQ(symlink("board.ddb", d.file("alias").c_str()), 0);
    const std::string fail = "Eingabedatei nicht gefunden/keine DDB-Datei!\n";
    // The cases share one directory and run on the same database. The last one is the only one
    // that succeeds, and it writes the file "out" that is examined below.
    progcases(d, banner, {
        {"one argument", "board", "Aufruf: DIRBASE ddbfile listfile\n", 255},
        {"two dots", "board.a.b out", "Dateiname ungueltig/zu lang!\n", 255},
        {"name over 200", std::string(201, 'a') + " out", "Dateiname ungueltig/zu lang!\n",
         255},
        {"missing file", "nothere out", "FEHLER : Datei nicht gefunden!\n" + fail, 255},
        {"not a database", "notddb out", "FEHLER : Datei ist keine Datenbank!\n" + fail, 255},
        {"list over the database", "board board.ddb",
         "Listingdateiname identisch mit Quelldateiname!\n", 255},
        {"list over the database under a link", "board alias",
         "Listingdateiname identisch mit Quelldateiname!\n", 255},
        {"name with its extension", "board.ddb out", "Es wurden keine Fehler festgestellt.\n", 0},
    });
    // Two of the cases named the database itself as the listing file. That the layout can still be
    // read shows that the refusal came before anything was written.
    EXPECT_EQ(names(d.file("board.ddb"), 100), std::vector<std::string>{"lay"});
    // rfind with position 0 can match at the very start only, so this tests how the listing begins
    // without searching the rest of it.
    EXPECT_EQ(slurp(d.file("out")).rfind("DDB-Datei 'board.ddb' :\n\n", 0), 0u);
}

TEST(Dirbase, CrashedFileListedReadOnly)
{
    ProgDir d(DIRBASE_PROGRAM, "dirbase");
    withdb(d.file("board.ddb"));
    // Both changes are made to the bytes of the closed file. The flags have to come after withdb,
    // because f_open refuses a file that carries them, as the end of this test shows.
    garble(d.file("board.ddb"), 102, "s2");
    setcrashflags(d.file("board.ddb"));
    // The whole file is kept for comparison, so that even a run that merely reset the two flags
    // would be noticed.
    const std::string before = slurp(d.file("board.ddb"));
    ProgRun r = d.run("board out");
    // One unreadable element gives its own message and the closing remark that the list is
    // incomplete, and the run ends with 255 although a listing was written.
    EXPECT_EQ(progtail(r.out, banner.size()),
              "WARNUNG : Datei unvollstaendig geschlossen, nur Lesen!\n"
              "FEHLER : Element 's2' nicht lesbar!\n"
              "Lesefehler, die Liste ist unvollstaendig!\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(slurp(d.file("board.ddb")), before);
    // The string runs from s1 straight to s3 and on to the closing dashes, so it proves two
    // things: s2 is left out, and the class is still listed to its end after the failure.
    const std::string list = slurp(d.file("out"));
    EXPECT_NE(list.find("Datenbank Klasse : Layout Padstack :\n"
                        "> s1 (14.11.2023 / 22:13:20) :\n"
                        "> s3 (14.11.2023 / 22:13:20) :\n---\n"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("> lay (14.11.2023 / 22:13:20) :\n"), std::string::npos);
    // The other programs still refuse the file.
    EXPECT_LT(f_open(d.file("board.ddb").c_str(), 0), 0);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
}

// An element of the old format (no time in its header, untagged values)
// is listed without a time, with its references.
TEST(Dirbase, OldFormatElementWithoutTime)
{
    ProgDir d(DIRBASE_PROGRAM, "dirbase");
    withdb(d.file("board.ddb"));
    ddb_handle h = f_open(d.file("board.ddb").c_str(), 1);
    ASSERT_GE(h, 0);
    // Class 102 as a two-byte integer, the name, one reference (class 103,
    // "p1"), the end -1, then the value 1 and the end of the list.
    const unsigned char old[] = {0x80, 0x66, 'o', 'l', 'd', 0, 0x80, 0x67, 'p', '1', 0, 0x7F,
                                 0x01, 0x00};
    // The f_store functions used by store would write an element in the current format. The bytes
    // are therefore written with the lower d_ calls, which take them as they are.
    ASSERT_EQ(d_putstart(h), 0);
    ASSERT_EQ(d_putbytes(h, old, sizeof old), 0);
    int32_t addr = d_putend(h);
    ASSERT_GE(addr, 0);
    // d_inskey has no class parameter, so the class has to be chosen first. The key then ties the
    // name "old" to the address that d_putend returned; without it the bytes would be in the file
    // but not found by name.
    ASSERT_EQ(d_setkeyclass(h, 102), 0);
    ASSERT_EQ(d_inskey(h, "old", addr), 0);
    ASSERT_EQ(f_close(h), 0);
    ProgRun r = d.run("board out");
    EXPECT_EQ(progtail(r.out, banner.size()), "Es wurden keine Fehler festgestellt.\n");
    const std::string list = slurp(d.file("out"));
    // The blank and colon follow the name directly where s1 has its time. "old" comes first
    // because it sorts before s1, and p1 is listed although no element of class 103 is stored.
    EXPECT_NE(list.find("> old :\n  -: Layout Pad : p1.\n> s1 (14.11.2023 / 22:13:20) :\n"),
              std::string::npos)
        << list;
}

} // namespace
