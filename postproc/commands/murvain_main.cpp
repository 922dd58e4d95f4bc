// Murvain: the plot post-processor. Placeholder until its start-up lands.
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [PLOT-FILE | @@COMMAND-FILE]\n", argv[0]);
        return 2;
    }
    return 0;
}
