#pragma once
// What the line card forms share: the card head, the packing of matrix
// elements into row and continuation cards, and the sequence-to-phase rule.
#include "deck/ComponentFields.h"

#include <QStringList>

#include <initializer_list>

namespace rz {

class TLineWriter : public TComponentFields {
public:
    TLineWriter(TZodFile& z, TCardStream& out);

    // The wide layout: the stream reads high-precision cards.
    bool Wide() const { return out_.NowHighPr; }
    // The field width of pi and R-L values in the current layout.
    int W() const { return Wide() ? 16 : 6; }
    TCardStream& Stream() const { return out_; }
    void Line(const QString& card) const { out_.WriteLine(card); }

    // Type code, two node names and the twelve blank reference columns.
    static QString Head(const QString& code, const QString& bus1, const QString& bus2)
    {
        return code + bus1 + bus2 + Blanks(12);
    }
    // Blanks up to column 79 and the output code in column 80.
    QString WithOut(const QString& card) const { return card.leftJustified(79, u' ') + TComponentFields::Out(); }

    // One matrix row: the head card and its continuation cards (26 blank
    // columns), `perCard` elements a card; `gap` stands between two elements
    // of a card, `tail` ends every card.
    void Row(const QString& head, const QStringList& elements, int perCard, const QString& gap = {},
             const QString& tail = {}) const;

    // Item n times the scale item s in w columns, zero as blanks.
    QString Scaled(int w, int s, int n) const { return Zod().ScaledDataField(&Comp(), w, true, s, n); }

    // The phase values of a transposed circuit from its zero- and
    // positive-sequence values per unit length.
    static double Self(double l, double x0, double x1) { return l * (x0 + 2 * x1) / 3; }
    static double Mutual(double l, double x0, double x1) { return l * (x0 - x1) / 3; }

    // A coupled-pi element (R, L, C) as printed numbers in the current width.
    QString PiElement(double r, double l, double c) const
    {
        return NumberZero(r, W()) + NumberZero(l, W()) + NumberZero(c, W());
    }

private:
    TCardStream& out_;
};

// Whether the key is one of the names.
inline bool KeyIs(const QString& key, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (key == QLatin1String(n))
            return true;
    return false;
}

// The family writers; each writes the model cards of the current component.
void WritePiCards(TLineWriter& w, const QString& key);
void WriteRLCards(TLineWriter& w, const QString& key);
void WriteDistributedCards(TLineWriter& w, const QString& key);
void WriteLine3Cards(TLineWriter& w);

// Whether a key belongs to a family.
bool IsPiKey(const QString& key);
bool IsRLKey(const QString& key);
bool IsDistributedKey(const QString& key);

} // namespace rz
