#pragma once
// The field texts the card writers of one component build their cards from:
// data fields, plain numbers, rounded codes and node names, all through the
// deck writer, so that variables reach the parameter block and every number
// has the card form.
#include "deck/ZodFile.h"
#include "model/Components.h"

#include <QString>

namespace rz {

class TComponentFields {
public:
    TComponentFields(TZodFile& z, TRorazodComp& c) : z_(z), c_(c) {}

    TZodFile& Zod() const { return z_; }
    TRorazodComp& Comp() const { return c_; }

    // Item n in w columns, zero as blanks (Field) or as "0.0" (FieldZero).
    QString Field(int n, int w = 10) const { return z_.DataField(&c_, w, true, n); }
    QString FieldZero(int n, int w = 10) const { return z_.DataField(&c_, w, false, n); }
    // A fixed number in w columns, zero as blanks (Number) or as "0.0"
    // (NumberZero): for the constants of a card form, which always fit.
    static QString Number(double x, int w = 10);
    static QString NumberZero(double x, int w = 10);
    // A number computed from the component's data in w columns, zero as
    // blanks (Value) or as "0.0" (ValueZero); when the field cannot carry it
    // the deck's warning names the component and `item`.
    QString Value(double x, int w, const QString& item) const { return z_.ComputedField(x, w, true, item); }
    QString ValueZero(double x, int w, const QString& item) const { return z_.ComputedField(x, w, false, item); }
    // The deck name of a node's phase, exactly six characters.
    QString Node(int n, int phase = 1) const { return c_.GetNodeName(n, phase, true); }

    double d(int n) const { return c_.GetDataValue(n); }
    // Item n rounded, halves to the even neighbour.
    int R(int n) const { return Round(d(n)); }
    // Rounded to an int, halves to the even neighbour; a value beyond the
    // int range is held at its end, NaN gives 0.
    static int Round(double x);
    // R(item n) right-justified in two columns, wider when it needs more.
    QString Code(int n) const { return QString::number(R(n)).rightJustified(2); }
    static QString Blanks(int n) { return QString(n, u' '); }
    // The output request code as written in column 80.
    QString Out() const { return QString::number(c_.Output); }
    // The upper-case base name of the support file: the card form's key.
    QString Key() const { return c_.MemberName(); }

    // Stops the deck with a message that leads the user to the component.
    [[noreturn]] void Fail(const QString& why) const;
    // Stops the deck at a member whose name the writer of `family` does not
    // know (ThrowUnknownMemberName).
    [[noreturn]] void UnknownName(const char* family) const { ThrowUnknownMemberName(c_, family); }

private:
    TZodFile& z_;
    TRorazodComp& c_;
};

// Writes 8-bit text, such as the user's own card lines, one card per line
// whatever its line ends were.
void WriteTextLines(TCardStream& f, const QByteArray& text);

// Short forms for writers that build their cards field by field.
namespace cards {
// x in w columns, zero as "0.0".
inline QString F(int w, double x) { return TComponentFields::NumberZero(x, w); }
// x in w columns, zero as blanks.
inline QString Fb(int w, double x) { return TComponentFields::Number(x, w); }
inline QString blanks(int n) { return TComponentFields::Blanks(n); }
} // namespace cards

} // namespace rz
