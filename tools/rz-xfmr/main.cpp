// rz-xfmr dump FILE.xfr: every field of a hybrid transformer file as
// "offset name value" lines, then whether the program takes the record
// (status 0) or refuses it and why (status 1).
// rz-xfmr build IN.xfr OUT.xfr: rebuilds the model matrices of the record
// (the typical values not edited derived again from the ratings, as the
// dialog derives them) and writes it to OUT; the matrix order goes to stdout as "order N", then,
// for frequency-dependent resistances, "residual W E" with the objective the
// cell fit of winding W reached; the model's messages go to stderr. Status 1 when the file is refused or the build
// fails (OUT is then not written).
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace rz::transformers;

namespace {

int Dump(const char* file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "cannot open " << file << "\n";
        return 1;
    }
    // One byte past the record tells a longer file, which is refused.
    std::vector<uint8_t> b(kXfmrRecordSize + 1);
    in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    const std::size_t read = std::size_t(in.gcount());
    if (read < kXfmrRecordSize) {
        std::cerr << file << " holds " << in.gcount() << " bytes, fewer than " << kXfmrRecordSize << "\n";
        return 1;
    }
    std::cout << DumpXfmr(b.data());
    try {
        XfrFromBytes(b.data(), read, file);
    } catch (const EXfrFileError& e) {
        std::cout << "refused: " << e.what() << "\n";
        return 1;
    }
    std::cout << "accepted\n";
    return 0;
}

int Build(const char* inFile, const char* outFile)
{
    try {
        tXFMR rec = ReadXfrFile(inFile);
        // The typical values the user did not edit follow the ratings, as
        // the dialog derives them before its build.
        DeriveTypicalValues(rec);
        TModelBuild result;
        if (!BuildModel(rec, result, {[](std::string_view text) { std::cerr << text << "\n"; }, {}, {}}))
            return 1;
        WriteXfrFile(outFile, rec);
        std::cout << "order " << int(result.order) << "\n";
        if (rec.RFReqDep != 0) {
            std::cout.precision(17);
            for (int w = 1; w <= rec.NumWindings; ++w)
                std::cout << "residual " << w << " " << result.resistance.residual[std::size_t(w - 1)] << "\n";
        }
    } catch (const EXfrFileError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "dump")
        return Dump(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "build")
        return Build(argv[2], argv[3]);
    std::cerr << "usage: rz-xfmr dump FILE.xfr\n       rz-xfmr build IN.xfr OUT.xfr\n";
    return 2;
}
