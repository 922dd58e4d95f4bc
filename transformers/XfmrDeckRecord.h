#pragma once
// What the deck writer reads of a drawn hybrid transformer beyond the record
// the solver takes (TXfmrComponent): the rated voltages, the hysteresis
// correction order, the core output choices and the winding numbering. A
// component that does not offer it is written with no core outputs, no
// correction order and winding number 1 at position 1.
#include <array>
#include <cstdint>

namespace rz::transformers {

struct tXfmrDeckData {
    std::array<double, 6> Ur{}; // kV line to line, per winding position
    int8_t FrolichOrder = 0;    // the loss resistor's hysteresis share applies when not negative
    uint8_t CurrentOutput = 0;  // 0 no output, 1 main leg, 2 all legs
    uint8_t FluxOutput = 0;     // 0 no output, 1 main leg, 2 all legs
};

class TXfmrDeckComponent {
public:
    virtual ~TXfmrDeckComponent() = default;
    virtual const tXfmrDeckData& XfmrDeckData() const = 0;
    // The 1-based position of winding number n in the transformer's
    // winding-number list; 1 when the list lacks it.
    virtual int WindingIndex(int n) const = 0;
};

} // namespace rz::transformers
