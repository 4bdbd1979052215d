// The plain walk of the level search (levwalk.h).
#include "testsupport/levwalk.h"

#include "layout/laykern.h"

void bg_levplainwalk(lay_figure_node *stop, lay_levvisit visit, void *ctx)
{
    for (lay_figure_node *c = figlend; c; c = c->prev)
        if (visit(ctx, c) || c == stop)
            return;
}
