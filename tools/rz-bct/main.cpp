// rz-bct dump FILE.bct: every field of a BCTRAN file as
// "offset name value" lines, then whether the program takes the record
// (status 0) or refuses it and why (status 1).
#include "transformers/bctran/BctranRecord.h"

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace rz::transformers;

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "dump") {
        std::cerr << "usage: rz-bct dump FILE.bct\n";
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::cerr << "cannot open " << argv[2] << "\n";
        return 1;
    }
    // One byte past the record tells a longer file, which is refused.
    std::vector<uint8_t> b(kBctranBlockSize + 1);
    in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    const std::size_t read = std::size_t(in.gcount());
    if (read < kBctranBlockSize) {
        std::cerr << argv[2] << " holds " << in.gcount() << " bytes, fewer than " << kBctranBlockSize << "\n";
        return 1;
    }
    std::cout << DumpBctran(b.data());
    try {
        TBctranData d;
        BctFromBytes(b.data(), read, argv[2], d);
    } catch (const EBctFileError& e) {
        std::cout << "refused: " << e.what() << "\n";
        return 1;
    }
    std::cout << "accepted\n";
    return 0;
}
