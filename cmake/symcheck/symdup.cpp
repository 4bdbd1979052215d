// One global definition, built into two libraries by the test that shows
// that the symbol check finds a name defined twice.
int kvb_symdup_probe(int x)
{
    return x + 1;
}
