// Replays a fuzz target's corpus: every regular file of the directory given
// as the first argument is handed to LLVMFuzzerTestOneInput once. A crash or
// sanitizer report fails the test; otherwise it prints how many inputs ran.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <vector>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static int readfile(const std::string &path, std::vector<uint8_t> &out)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    DIR *d = opendir(argv[1]);
    if (!d) {
        fprintf(stderr, "cannot open corpus %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());

    int ran = 0;
    std::vector<uint8_t> data;
    for (const auto &n : names) {
        if (readfile(std::string(argv[1]) + "/" + n, data) < 0)
            continue;
        LLVMFuzzerTestOneInput(data.data(), data.size());
        ran++;
    }
    if (ran == 0) {
        fprintf(stderr, "corpus %s holds no inputs\n", argv[1]);
        return 1;
    }
    printf("%d passed, 0 failed\n", ran);
    return 0;
}
