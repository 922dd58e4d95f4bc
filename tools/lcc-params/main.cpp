// lcc-params CASE [f ...]
// Reads a section case text and prints, per frequency, the per-unit-length
// series impedance (ohm/km) and shunt admittance (S/km) reduced to the
// phases, to 17 significant digits. Without frequencies the section's own
// list is used (F, or the fitting range with FreqMatrix and FreqSS after it).
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"
#include "common/BoundedRead.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

using namespace rz;

namespace {

void PrintMatrix(const char* name, const TMatrix& m) {
    for (int32_t i = 0; i < m.Rows; ++i)
        for (int32_t j = 0; j < m.Cols; ++j)
            std::printf("%s %d %d %.17g %.17g\n", name, i, j, m.GetValue(i, j), m.GetImag(i, j));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lcc-params CASE [f ...]\n");
        return 2;
    }
    TLCCMessages messages;
    auto printMessages = [&messages] {
        for (const std::string& m : messages.Lines())
            std::printf("message %s\n", m.c_str());
        messages.Clear();
    };
    try {
        TSectionData section =
            ReadSectionText(common::ReadBoundedFile(argv[1], kMaxSectionTextBytes, "line/cable section case"));
        // An empty case reads as a section without conductors, whose
        // matrices would be empty: nothing to answer with.
        if ((section.LineCablePipe == 1 && section.Lines.empty()) ||
            ((section.LineCablePipe == 2 || section.LineCablePipe == 3) && section.Cables.empty()))
            throw std::runtime_error(std::string(argv[1]) + ": the section has no " +
                                     (section.LineCablePipe == 1 ? "conductor rows" : "cables"));

        Vector f;
        for (int i = 2; i < argc; ++i) {
            char* end = nullptr;
            const double v = std::strtod(argv[i], &end);
            if (end == argv[i] || *end != '\0')
                throw std::runtime_error(std::string("not a frequency: ") + argv[i]);
            f.SetSize(f.Count + 1, false);
            f.Re[f.Count - 1] = v;
        }
        TLCCParams params(messages);
        TMatrixList z3, y3;
        double fmtx = 0, fss = 0, length = 0;
        int32_t ng = 0;
        bool balanced = false;
        params.GetLCCParams(section, f, fmtx, fss, length, z3, y3, ng, balanced, 1);
        printMessages();
        std::printf("TRLength %.17g\nNG %d\nSystemBalanced %d\n", length, ng, balanced ? 1 : 0);
        for (int32_t k = 0; k < z3.Count(); ++k) {
            const double fk = k < f.Count ? f.Re[k] : (k == f.Count ? fmtx : fss);
            std::printf("f %.17g\n", fk);
            PrintMatrix("Z", z3.GetItem(k));
            PrintMatrix("Y", y3.GetItem(k));
        }
    } catch (const std::exception& e) {
        // What the calculation noticed before it stopped still belongs to
        // the answer.
        printMessages();
        std::fflush(stdout);
        std::fprintf(stderr, "lcc-params: %s\n", e.what());
        return 1;
    }
    return 0;
}
