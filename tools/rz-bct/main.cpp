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
    std::vector<uint8_t> b(kBctranBlockSize);
    in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    if (std::size_t(in.gcount()) < b.size()) {
        std::cerr << argv[2] << " holds " << in.gcount() << " bytes, fewer than " << kBctranBlockSize << "\n";
        return 1;
    }
    std::cout << DumpBctran(b.data());
    try {
        TBctranData d;
        BctFromBytes(b.data(), b.size(), argv[2], d);
    } catch (const EBctFileError& e) {
        std::cout << "refused: " << e.what() << "\n";
        return 1;
    }
    std::cout << "accepted\n";
    return 0;
}
