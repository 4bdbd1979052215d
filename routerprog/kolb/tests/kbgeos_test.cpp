// The routed copper of a generated board after a full routing run, checked
// independently with GEOS (kbgeos.h).
#include "routerprog/kolb/tests/kbgeos.h"

using namespace kolbrin;

namespace {

using KbGeos = KbHeadless;

TEST_F(KbGeos, RoutedCopperConnectsEveryNetAndKeepsTheClearance)
{
    board(400);
    ASSERT_EQ(efullrouter(), 0) << dialog();
    int nets, open, tooclose;
    kbgeos::copcheck(8.0, &nets, &open, &tooclose);
    EXPECT_GT(nets, 10);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(tooclose, 0);
}

} // namespace
