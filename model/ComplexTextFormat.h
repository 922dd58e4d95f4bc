#pragma once
// The program's complex-text format: which imaginary symbol the complex
// numbers the program shows and reads carry, and on which side. It starts as
// "i" behind the number; the Z/Y matrix import sets it from its file's
// sample, and it holds until the next import. The program owns one; the
// windows that show complex texts are handed it, and the numeric routines
// take the ComplexFormat it holds.
#include "numerics/Complex.h"

namespace rz {

class TComplexTextFormat {
public:
    const ComplexFormat& Format() const { return format_; }
    // The import's writable slot (ImportMatrixFile sets it on success only).
    ComplexFormat& Slot() { return format_; }
    void Set(const ComplexFormat& f) { format_ = f; }

private:
    ComplexFormat format_ = ComplexFormat::Default();
};

} // namespace rz
