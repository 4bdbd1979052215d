// A stand-in for an interactive module in the loader tests. Called as
// <name>, it appends one line to "calls.txt" in the current directory: its
// name (the file it runs as) and its arguments separated by "|". Then, when
// "<name>.do" exists, it takes that file as its orders and deletes it: the
// first line is its exit status, the rest is written as the argument file
// "pcbchn$$.tmp". Without orders it exits with 0.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

int main(int argc, char **argv, char **)
{
    std::string self = "?";
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    (void)n;
    // Each stand-in is its own copy of this program, named after the
    // module it stands for.
    if (n > 0) {
        buf[n] = '\0';
        const char *s = strrchr(buf, '/');
        self = s ? s + 1 : buf;
    }
    FILE *calls = fopen("calls.txt", "a");
    if (calls) {
        fputs(self.c_str(), calls);
        for (int i = 0; i < argc; i++)
            fprintf(calls, "|%s", argv[i]);
        fputc('\n', calls);
        fclose(calls);
    }
    std::string orders = self + ".do";
    FILE *o = fopen(orders.c_str(), "rb");
    if (!o)
        return 0;
    int status = 0;
    if (fscanf(o, "%d", &status) != 1)
        status = 0;
    int c = getc(o);        // the line end after the status
    (void)c;
    std::string rest;
    while ((c = getc(o)) != EOF)
        rest.push_back(static_cast<char>(c));
    fclose(o);
    unlink(orders.c_str());
    if (!rest.empty()) {
        FILE *a = fopen("pcbchn$$.tmp", "wb");
        if (a) {
            fwrite(rest.data(), 1, rest.size(), a);
            fclose(a);
        }
    }
    return status;
}
