#pragma once
// The one form in which a gate says what is wrong with data a user typed or
// with a model made of them: what kind of fault (one list for every gate,
// which tests and dialogs read), where (the dialog's control or the data
// item, a grid's cell or a file's line), the value, and the words the user
// reads. The words are the gate's own; the rest lets a dialog put the user
// on the control to mend. A gate hands back this value, empty (code None,
// false) when the data pass; a refusal that unwinds through an exception
// carries the same value.
#include <string>
#include <utility>

namespace rz {

enum class EDataFault {
    None,
    NotANumber,   // a text, value or matrix entry that is no (finite) number
    NotAbove,     // not above its lower bound (0 unless the words say)
    Below,        // below the bound it may reach (losses, resistances of 0)
    OutOfRange,   // beyond the bounds its kind or its library range allows
    Order,        // values in an order no member has (an autotransformer's voltages)
    Exceeds,      // more than another value holds (losses above the impedance)
    NotSymmetric, // a matrix that would not be reciprocal
    MakesEnergy,  // a matrix or fit that would make energy
    Unstable,     // poles, a gain or an energisation that grows
    FitMisses,    // a fit that misses its data or cancels itself in rounding
    NoModel,      // no model held, or one of the wrong size
    Unreadable,   // a card or line that cannot be read
    NotTheModel,  // a model whose conductors or terminals are not the component's
    Inconsistent, // values that together make no member of the kind
};

struct TDataFault {
    EDataFault Code = EDataFault::None;
    // The dialog's control ("eFreq", "sgShortPos", ...) or the data item's
    // name; empty where the fault lies in no one control.
    std::string Control;
    // A grid's cell counted with its headings in row and column 0 (the
    // pair or winding from 1); 0 and 0 for an edit. For a file, Row is its
    // line.
    int Col = 0, Row = 0;
    double Value = 0;
    std::string Message;
    // The component's data item (from 1), 0 for none.
    int Item = 0;

    explicit operator bool() const { return Code != EDataFault::None; }
};

// A fault at a control or a record's field, its cell given by row and
// column.
inline TDataFault MakeDataFault(EDataFault code, std::string control, int row, int col, double value,
                                std::string message)
{
    TDataFault f;
    f.Code = code;
    f.Control = std::move(control);
    f.Col = col;
    f.Row = row;
    f.Value = value;
    f.Message = std::move(message);
    return f;
}

} // namespace rz
