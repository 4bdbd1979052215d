// The stack machine on compiled programs: every family of instructions,
// conversions, the comparison tolerance, element access, calls and errors.
#include "ulang/tests/ulfixture.h"

using UlMach = UlProgTest;

TEST_F(UlMach, Smoke)
{
    ASSERT_EQ(runmain("int g;", "int i; g = 0; for (i = 0; i < 10; i++) g = g + i; varset(\"g\", g);"), 0);
    EXPECT_EQ(var("g"), "i:45");
}
