// Tessiva: plot file to COMTRADE. Placeholder until the converter lands.
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: %s PLOT-FILE [1991|1999|2013] [ASCII|BINARY|BINARY32|FLOAT32] [CFF]\n", argv[0]);
        return 2;
    }
    return 0;
}
