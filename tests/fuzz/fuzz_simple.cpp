// Control-block statement texts (from others' projects): compiled as an
// expression and as statements with a few names bound, every message placed
// at its line and column, then evaluated twice (the first pass folds).
#include "solver/simple/SimpleParser.h"

#include <cstdint>
#include <string>

namespace fuzz_simple {

namespace {

class TFuzzOwner : public rz::simple::TSimpleOwner {
public:
    void Write(const std::string& text) override { written += text.size(); }
    double Uniform() override {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    }
    std::size_t written = 0;
    uint64_t state = 1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool expression : {true, false}) {
        TFuzzOwner owner;
        rz::simple::TVectorBank cells;
        cells.Cells = {0.5, -2, 3, 1e3};
        rz::simple::TSimpleParser parser(owner, text);
        parser.AddVariable("TIMEX", cells, 0);
        parser.AddVariable("A", cells, 1, 3);
        parser.AddVariable("B", cells, 2, 2);
        parser.SetConstant("PI", 3.141592653589793);
        try {
            parser.Compile(expression);
        } catch (const rz::simple::EParserError&) {
            continue;
        }
        for (int i = 0; i < parser.Errors.Count(); ++i)
            (void)rz::simple::PosToLineCol(parser.Text, parser.Errors.Objects(i).Pos);
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < parser.Statements.Count(); ++i) {
                bool ok = false;
                try {
                    (void)parser.Evaluate(i, ok);
                } catch (const rz::simple::EMathError&) {
                }
            }
    }
    return 0;
}

} // namespace fuzz_simple
