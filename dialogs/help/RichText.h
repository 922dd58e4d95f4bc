#pragma once
// Help texts are rich text kept as 8-bit strings. This reads them into
// paragraphs of styled runs and writes such paragraphs back: fonts, sizes,
// bold, italic, underline, strike-out, bullets, characters through
// Windows-1252 ("\'hh") and Unicode ("\u").
#include <QByteArray>
#include <QString>

#include <vector>

namespace rz {

struct RichRun {
    QString Text;
    QString Font = {};
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    bool SameStyle(const RichRun& o) const
    {
        return Font == o.Font && HalfPoints == o.HalfPoints && Bold == o.Bold && Italic == o.Italic &&
               Underline == o.Underline && Strike == o.Strike;
    }
};

struct RichParagraph {
    bool Bullet = false;
    std::vector<RichRun> Runs;
    QString PlainText() const;
};

using RichDocument = std::vector<RichParagraph>;

// True when the text starts as rich text does ("{\rtf").
bool IsRichText(const QByteArray& text);
// The paragraphs of a rich text; a text that is not rich text gives one
// paragraph per line, unstyled. Malformed input never throws: unknown
// control words and unbalanced groups are passed over.
RichDocument ReadRichText(const QByteArray& text);
// The paragraphs as rich text.
QByteArray WriteRichText(const RichDocument& doc);

} // namespace rz
