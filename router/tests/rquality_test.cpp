// Full routing runs on generated boards with the default parameters.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include "router/testhost/rjobgen.h"
#include "router/tests/rroutefix.h"

namespace {

using Quality = RouteFixture;

TEST_F(Quality, Experiment)
{
    const char *e = getenv("KVB_QEXP");
    if (!e)
        GTEST_SKIP();
    int pins = 0, layers = 2, seed = 1;
    sscanf(e, "%d,%d,%d", &pins, &layers, &seed);
    int status;
    ASSERT_EQ(rj_replay(rj_generate((unsigned)seed, pins, layers, nullptr), &status), 0) << status;
    clock_t t0 = clock();
    ASSERT_EQ(r_route(), 0) << r_errstat << " " << r_interr;
    printf("pins %d layers %d: %d of %d routed, %d vias, highrol %d, swaps %d, %.1f s\n", rv_lpins,
           layers, rv_lroutes, rv_lconn, rv_lvias, rv_highrol, rv_lswaps,
           (double)(clock() - t0) / CLOCKS_PER_SEC);
    if (getenv("KVB_QLOG")) {
        FILE *f = fopen(getenv("KVB_QLOG"), "w");
        fputs(host.log.c_str(), f);
        fclose(f);
    }
}

} // namespace
