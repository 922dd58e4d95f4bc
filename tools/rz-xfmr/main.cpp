// rz-xfmr dump FILE.xfr: every field of a hybrid transformer file as
// "offset name value" lines, then whether the program takes the record
// (status 0) or refuses it and why (status 1).
#include "transformers/hybrid/XfmrRecord.h"

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace rz::transformers;

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "dump") {
        std::cerr << "usage: rz-xfmr dump FILE.xfr\n";
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::cerr << "cannot open " << argv[2] << "\n";
        return 1;
    }
    std::vector<uint8_t> b(kXfmrRecordSize);
    in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    if (std::size_t(in.gcount()) < b.size()) {
        std::cerr << argv[2] << " holds " << in.gcount() << " bytes, fewer than " << kXfmrRecordSize << "\n";
        return 1;
    }
    std::cout << DumpXfmr(b.data());
    try {
        XfrFromBytes(b.data(), b.size(), argv[2]);
    } catch (const EXfrFileError& e) {
        std::cout << "refused: " << e.what() << "\n";
        return 1;
    }
    std::cout << "accepted\n";
    return 0;
}
