// lcc-fit CASE --model ulm|jmarti|semlyen [--show] [--text [--const]]
// Reads a section case text, fits the chosen line model inside the program
// and prints, as they happen, the calls the fit makes on its services, then
// the fitted model, all numbers to 17 significant digits. With --show the fit
// also hands over its matrices and fitted curves, which are printed in full.
//
// Lines: "status TEXT PERCENT", "error TEXT", "info TEXT" (line feeds as \n);
// "zy YASC COUNT" followed by "f F" (or "fx K" for the K-th matrix past the
// frequencies) and "Z i j re im" / "Y i j re im" per matrix; "fit TITLE"
// followed by "size ROWS COLS", "s k F", "data r k re im", "fitted r k re im".
// Then "result ok" or "result failed TEXT" and the model.
// With --text the service lines go to standard error and standard output gets
// the model text alone, as its 8-bit bytes with CR LF; --const writes a
// universal line model as MODELS constants instead of its data text.
#include "linecable/fitting/FitModal.h"
#include "linecable/fitting/FitULM.h"
#include "linecable/fitting/ModalText.h"
#include "linecable/params/SectionText.h"
#include "common/BoundedRead.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace rz;

namespace {

std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    return out;
}

void PrintTMatrix(const char* name, const TMatrix& m) {
    for (int32_t i = 0; i < m.Rows; ++i)
        for (int32_t j = 0; j < m.Cols; ++j)
            std::printf("%s %d %d %.17g %.17g\n", name, i, j, m.GetValue(i, j), m.GetImag(i, j));
}

void PrintMatrix(const char* name, const Matrix& m) {
    for (int32_t i = 0; i < m.Rows; ++i)
        for (int32_t j = 0; j < m.Cols; ++j)
            std::printf("%s %d %d %.17g %.17g\n", name, i, j, m.Get(i, j), m.GetIm(i, j));
}

void PrintVector(const char* name, const Vector& v) {
    for (int32_t i = 0; i < v.Count; ++i)
        std::printf("%s %d %.17g %.17g\n", name, i, v.Get(i), v.GetIm(i));
}

class PrintingFitServices : public FitServices {
public:
    explicit PrintingFitServices(bool quiet) : quiet_(quiet) {}
    void Status(const std::string& text, int percent) override { Say("status %s %d\n", text.c_str(), percent); }
    void ErrorMessage(const std::string& text) override { Say("error %s\n", OneLine(text).c_str()); }
    void InfoMessage(const std::string& text) override { Say("info %s\n", OneLine(text).c_str()); }
    bool Cancelled() override { return false; }
    void ShowFitResults(const Matrix& f, const Matrix& fit, const Vector& s, const std::string& title) override {
        if (quiet_)
            return;
        std::printf("fit %s\nsize %d %d\n", title.c_str(), f.Rows, f.Cols);
        for (int32_t k = 0; k < s.Count; ++k)
            std::printf("s %d %.17g\n", k, s.Get(k));
        PrintMatrix("data", f);
        PrintMatrix("fitted", fit);
    }
    void ShowZYMatrices(const Vector& freq, const TMatrixList& z, const TMatrixList& y, bool yAsC) override {
        if (quiet_)
            return;
        std::printf("zy %d %d\n", yAsC ? 1 : 0, z.Count());
        for (int32_t m = 0; m < z.Count(); ++m) {
            if (m < freq.Count)
                std::printf("f %.17g\n", freq.Get(m));
            else
                std::printf("fx %d\n", m - freq.Count);
            PrintTMatrix("Z", z.GetItem(m));
            if (m < y.Count())
                PrintTMatrix("Y", y.GetItem(m));
        }
    }

private:
    template <class... A> void Say(const char* format, A... args) {
        std::fprintf(quiet_ ? stderr : stdout, format, args...);
    }
    bool quiet_;
};

void PrintSettings(const TULMSettings& c) {
    std::printf("Settings %d %d %d %d %.17g %.17g %.17g %d %.17g\n", c.HMin, c.HMax, c.YMin, c.YMax, c.EpsH, c.EpsY,
                c.EpsDeg, c.Nitr, c.DischargeTime);
}

void PrintULM(const TULMData& u, const TULMFitSummary& s) {
    std::printf("NumPhases %d\nPolesY %d\nModesH %d\nPolesH %d\n", u.NumPhases, u.PolesY, u.ModesH, u.PolesH);
    for (size_t g = 0; g < u.GroupPoles.size(); ++g)
        std::printf("GroupPoles %zu %d\n", g, u.GroupPoles[g]);
    PrintVector("Tau", u.Tau);
    PrintVector("YcPoles", u.YcPoles);
    PrintMatrix("YcResidues", u.YcResidues);
    PrintVector("YcD", u.YcD);
    PrintVector("HPoles", u.HPoles);
    PrintMatrix("HResidues", u.HResidues);
    PrintMatrix("SteadyYc", u.SteadyYc);
    PrintMatrix("SteadyY", u.SteadyY);
    PrintMatrix("SteadyInv", u.SteadyInv);
    std::printf("AccuracyY %.17g\nAccuracyH %.17g\nTraceErrorY %.17g\n", s.AccuracyY, s.AccuracyH, s.TraceErrorY);
    std::printf("ErrorH %.17g %.17g\nErrorY %.17g %.17g\n", s.ErrorH, s.ErrorHAt, s.ErrorY, s.ErrorYAt);
    for (size_t g = 0; g < s.GroupErrorsH.size(); ++g)
        std::printf("GroupErrorH %zu %.17g\n", g, s.GroupErrorsH[g]);
    std::printf("CountsY");
    for (int32_t c : s.CountsY)
        std::printf(" %d", c);
    std::printf("\n");
    for (size_t g = 0; g < s.CountsH.size(); ++g) {
        std::printf("CountsH %zu", g);
        for (int32_t c : s.CountsH[g])
            std::printf(" %d", c);
        std::printf("\n");
    }
    PrintVector("freq", s.Frequencies);
    std::printf("FreqMatrix %.17g\nFreqSS %.17g\nLengthKm %.17g\n", s.FreqMatrix, s.FreqSS, s.LengthKm);
}

void PrintCounts(const char* name, size_t mode, const std::vector<int32_t>& counts) {
    std::printf("%s %zu", name, mode);
    for (int32_t c : counts)
        std::printf(" %d", c);
    std::printf("\n");
}

// Per mode "Mode k Tau DelayIndex CharConstant CharRms HRms", the counts
// tried, then the poles and residues as "NAME k i re im".
void PrintModal(const TModalModel& m) {
    std::printf("NumPhases %d\nU %d\n", m.NumPhases, m.U ? 1 : 0);
    for (size_t k = 0; k < m.Modes.size(); ++k) {
        const TModeFit& mode = m.Modes[k];
        std::printf("Mode %zu %.17g %d %.17g %.17g %.17g\n", k, mode.Tau, mode.DelayIndex, mode.CharConstant,
                    mode.CharRms, mode.HRms);
        PrintCounts("CharCounts", k, mode.CharCounts);
        PrintCounts("HCounts", k, mode.HCounts);
        const std::string key = " " + std::to_string(k);
        PrintVector(("CharPoles" + key).c_str(), mode.CharPoles);
        PrintVector(("CharResidues" + key).c_str(), mode.CharResidues);
        PrintVector(("HPoles" + key).c_str(), mode.HPoles);
        PrintVector(("HResidues" + key).c_str(), mode.HResidues);
    }
    PrintTMatrix("N", m.N);
    for (int32_t k = 0; k < m.zSS.Count; ++k)
        std::printf("zSS %d %.17g %.17g\nySS %d %.17g %.17g\n", k, m.zSS.GetValue(k), m.zSS.GetImag(k), k,
                    m.ySS.GetValue(k), m.ySS.GetImag(k));
    PrintMatrix("CharData", m.CharData);
    PrintMatrix("HData", m.HData);
    std::printf("AccuracyY %.17g\nAccuracyH %.17g\n", m.AccuracyY, m.AccuracyH);
    PrintVector("freq", m.Frequencies);
    std::printf("FreqMatrix %.17g\nFreqSS %.17g\nLengthKm %.17g\n", m.FreqMatrix, m.FreqSS, m.LengthKm);
}

int Usage() {
    std::fprintf(stderr, "usage: lcc-fit CASE --model ulm|jmarti|semlyen [--show] [--text [--const]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* casePath = nullptr;
    std::string model;
    bool show = false;
    bool text = false;
    bool constants = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--show") == 0)
            show = true;
        else if (std::strcmp(argv[i], "--text") == 0)
            text = true;
        else if (std::strcmp(argv[i], "--const") == 0)
            constants = true;
        else if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc)
            model = argv[++i];
        else if (!casePath && argv[i][0] != '-')
            casePath = argv[i];
        else
            return Usage();
    }
    if (!casePath || model.empty())
        return Usage();
    if (model != "ulm" && model != "jmarti" && model != "semlyen")
        return Usage();

    TSectionData section;
    try {
        section = ReadSectionText(common::ReadBoundedFile(casePath, kMaxSectionTextBytes, "line/cable section case"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lcc-fit: %s\n", e.what());
        return 1;
    }
    PrintingFitServices services(text);
    TMatrixData imported;
    TULMData ulm;
    TULMFitSummary summary;
    TModalModel modal;
    std::string failure;
    bool ok = false;
    if (model == "ulm") {
        section.ModelType = 5;
        if (!text)
            PrintSettings(ULMSettings(section));
        ok = FitULM(section, imported, show, services, ulm, summary, failure);
    } else if (model == "jmarti") {
        section.ModelType = 2;
        ok = FitJMarti(section, imported, show, services, modal, failure);
    } else {
        section.ModelType = 4;
        ok = FitSemlyen(section, show, services, modal, failure);
    }
    if (!ok) {
        if (!text)
            std::printf("result failed %s\n", OneLine(failure).c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "lcc-fit: %s\n", failure.c_str());
        return 1;
    }
    if (text) {
        std::string out;
        if (model == "ulm") {
            out = WriteULMText(ulm, !constants);
        } else if (!MakeModalText(section, modal, out, failure)) {
            std::fprintf(stderr, "lcc-fit: %s\n", failure.c_str());
            return 1;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    std::printf("result ok\n");
    if (model == "ulm")
        PrintULM(ulm, summary);
    else
        PrintModal(modal);
    return 0;
}
