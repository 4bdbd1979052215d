// Attributes: shared definitions, value chains, "$" texts, their release by
// the purge and running out of memory.
#include "layout/tests/layfix.h"

#include <string>
#include <vector>

#include "layout/layattr.h"

using LayAttr = LayModel;

static std::vector<std::string> values(int chain)
{
    std::vector<std::string> v;
    for (int i = chain; i >= 0; i = pooll[i]->next)
        v.push_back(static_cast<char *>(pooll[i]->data));
    return v;
}

TEST_F(LayAttr, OwnersShareOneDefinitionPerName)
{
    int part1 = -1, part2 = -1;
    ASSERT_EQ(li_addattr(&part1, "wert", "10k"), 0);
    ASSERT_EQ(li_addattr(&part2, "wert", "4k7"), 0);
    ASSERT_EQ(li_addattr(&part2, "typ", "smd"), 0);
    int def = li_fcattrdef("wert");
    EXPECT_EQ(pooll[part1]->sub, def);
    EXPECT_EQ(pooll[pooll[part2]->next]->sub, def);
    EXPECT_EQ(pooll[def]->refs, 2);
    EXPECT_EQ(pooll[li_fcattrdef("typ")]->refs, 1);
    EXPECT_STREQ(static_cast<char *>(pooll[def]->data), "wert");
}

TEST_F(LayAttr, ChainListsNewestFirstSoTheLastValueOfANameWins)
{
    int chain = -1;
    const char *file[][2] = {{"a", "1"}, {"b", "2"}, {"a", "3"}};
    for (auto &f : file)
        ASSERT_EQ(li_addattr(&chain, f[0], f[1]), 0);
    EXPECT_EQ(values(chain), (std::vector<std::string>{"3", "2", "1"}));
    const char *v = nullptr;
    EXPECT_EQ(l_findattr(chain, "a", &v), 0);
    EXPECT_STREQ(v, "3");
    EXPECT_EQ(l_findattr(chain, "b", &v), 0);
    EXPECT_STREQ(v, "2");
    EXPECT_EQ(l_findattr(chain, "c", &v), -1);
    EXPECT_EQ(l_findattr(-1, "a", &v), -1);
}

TEST_F(LayAttr, DollarTextsBindToTheDefinitionOfTheirWholeString)
{
    const struct {
        const char *text;
        const char *def;        // null: stays unbound
    } cases[] = {
        {"$wert", "$wert"},
        {"$", "$"},
        {"wert", nullptr},
        {"", nullptr},
        {"x$", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int t = lf_text(c.text);
        ASSERT_EQ(li_assattrdef(t), 0);
        if (!c.def) {
            EXPECT_EQ(pooll[t]->sub, -1);
            continue;
        }
        int def = li_fcattrdef(c.def);
        EXPECT_EQ(pooll[t]->sub, def);
        EXPECT_EQ(pooll[def]->refs, 1);
        ASSERT_EQ(li_assattrdef(t), 0);     // bound already: no second count
        EXPECT_EQ(pooll[def]->refs, 1);
    }
    // Only texts bind.
    int d = lf_drill();
    EXPECT_EQ(li_assattrdef(d), 0);
    EXPECT_EQ(pooll[d]->sub, -1);
}

TEST_F(LayAttr, DefinitionsLiveAsLongAsAValueOrTextUsesThem)
{
    int net = -1, pin = -1;
    li_addattr(&net, "strom", "2A");
    li_addattr(&pin, "strom", "1A");
    li_addattr(&pin, "farbe", "rot");
    int text = lf_text("$farbe");
    li_assattrdef(text);
    int strom = li_fcattrdef("strom"), farbe = li_fcattrdef("farbe");
    int dfarbe = li_fcattrdef("$farbe");

    l_poolrel(pin);         // the pin's record lets its chain go
    l_purgepool();
    EXPECT_TRUE(lf_isfree(pin));
    EXPECT_TRUE(lf_isfree(farbe));
    EXPECT_EQ(pooll[strom]->refs, 1);
    EXPECT_EQ(pooll[dfarbe]->refs, 1);
    EXPECT_EQ(lf_liveentries(), 4);  // net's value, text, two definitions

    l_poolrel(text);
    l_poolrel(net);
    l_purgepool();
    EXPECT_EQ(lf_liveentries(), 0);
}

// Each allocation of adding a value or binding a text fails in turn: the
// call reports it, the chain or text is unchanged, and what was made is
// unowned so that the next purge leaves exactly the earlier entries.
TEST_F(LayAttr, OutOfMemoryLeavesOwnersUnchanged)
{
    int chain = -1;
    ASSERT_EQ(li_addattr(&chain, "alt", "1"), 0);
    int text = lf_text("$neu");
    // Fill the pool's first block so that new slots need new blocks too.
    while (pooln < LAY_BLOCKSTEP)
        lf_drill();
    int live = lf_liveentries();
    int failures = 0;
    for (long limit = 0;; limit++) {
        SCOPED_TRACE(limit);
        m_setfaillimit(limit);
        int r = li_addattr(&chain, "neu", "2");
        m_setfaillimit(-1);
        if (r == 0)
            break;
        failures++;
        EXPECT_EQ(values(chain), (std::vector<std::string>{"1"}));
        l_purgepool();
        EXPECT_EQ(lf_liveentries(), live);
    }
    EXPECT_GE(failures, 4);     // value block, its slot (block, table), definition
    EXPECT_EQ(values(chain), (std::vector<std::string>{"2", "1"}));

    while (pooln % LAY_BLOCKSTEP)
        lf_drill();
    live = lf_liveentries();
    for (long limit = 0; limit < 3; limit++) {  // name, slot block, table
        SCOPED_TRACE(limit);
        m_setfaillimit(limit);
        EXPECT_EQ(li_assattrdef(text), -1);
        m_setfaillimit(-1);
        EXPECT_EQ(pooll[text]->sub, -1);
        l_purgepool();
        EXPECT_EQ(lf_liveentries(), live);
    }
    EXPECT_EQ(li_assattrdef(text), 0);
    EXPECT_EQ(pooll[text]->sub, li_fcattrdef("$neu"));
}
