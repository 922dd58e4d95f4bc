// lcc-model CASE bergeron|pi [--fields]
// Makes the Bergeron or nominal PI model of a section case text inside the
// program and writes its model text (8-bit, CR LF) to standard output. With
// --fields it prints instead, to 17 digits, what the model was made from and
// what the component keeps: "system S" (the section's LineCablePipe),
// "f0 F", "length M", "Z i j re im",
// "Y i j re im", and "T i j re im", "ModalLosses i re im", "TravelTime i t"
// (Bergeron). Errors and refusals go to standard error (exit 1).
#include "linecable/fitting/InternalModels.h"
#include "linecable/params/SectionText.h"
#include "common/BoundedRead.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace rz;

namespace {

class StderrServices : public FitServices {
public:
    void Status(const std::string&, int) override {}
    bool Cancelled() override { return false; }
    void ErrorMessage(const std::string& text) override { std::fprintf(stderr, "error %s\n", text.c_str()); }
    void InfoMessage(const std::string& text) override { std::fprintf(stderr, "info %s\n", text.c_str()); }
};

void PrintTMatrix(const char* name, const TMatrix& m) {
    for (int32_t i = 0; i < m.Rows; ++i)
        for (int32_t j = 0; j < m.Cols; ++j)
            std::printf("%s %d %d %.17g %.17g\n", name, i, j, m.GetValue(i, j), m.GetImag(i, j));
}

int Usage() {
    std::fprintf(stderr, "usage: lcc-model CASE bergeron|pi [--fields]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4)
        return Usage();
    const std::string kind = argv[2];
    const bool fields = argc == 4 && std::strcmp(argv[3], "--fields") == 0;
    if ((kind != "bergeron" && kind != "pi") || (argc == 4 && !fields))
        return Usage();
    TSectionData section;
    try {
        section = ReadSectionText(common::ReadBoundedFile(argv[1], kMaxSectionTextBytes, "line/cable section case"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lcc-model: %s\n", e.what());
        return 1;
    }
    section.ModelType = kind == "bergeron" ? 0 : 1;
    StderrServices services;
    std::string failure;
    TBergeronModel bergeron;
    TPiModel pi;
    const bool ok = kind == "bergeron" ? MakeBergeronModel(section, nullptr, services, bergeron, failure)
                                       : MakePiModel(section, nullptr, services, pi, failure);
    if (!ok) {
        std::fprintf(stderr, "lcc-model: %s\n", failure.c_str());
        return 1;
    }
    if (!fields) {
        const std::string& text = kind == "bergeron" ? bergeron.Text : pi.Text;
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    // The Bergeron model keeps no Z and Y: the PI model of the same section
    // gives them.
    if (kind == "bergeron" && !MakePiModel(section, nullptr, services, pi, failure)) {
        std::fprintf(stderr, "lcc-model: %s\n", failure.c_str());
        return 1;
    }
    std::printf("system %d\nf0 %.17g\nlength %.17g\n", section.LineCablePipe, pi.Frequency, pi.LengthM);
    PrintTMatrix("Z", pi.PiSeries);
    PrintTMatrix("Y", pi.PiShunt);
    if (kind == "pi")
        return 0;
    PrintTMatrix("T", bergeron.ModalTransform);
    for (int32_t i = 0; i < bergeron.ModalLosses.Count; ++i)
        std::printf("ModalLosses %d %.17g %.17g\nTravelTime %d %.17g\n", i, bergeron.ModalLosses.GetValue(i),
                    bergeron.ModalLosses.GetImag(i), i, bergeron.ModalTravelTimes.GetValue(i));
    return 0;
}
