/*
 * Writes the user's free card blocks, the output requests of probes and the sample file that the
 * deck pulls in by an $INSERT card, and keeps a list of TACS inputs without repeats. Free blocks
 * go out in two ways: gathered from the object list by position and order, or taken from the
 * current component and sent to the stream its position selects. Both share the same decoding and
 * line splitting. The probe and source writers first collect what they need, so a count or a bad
 * sample is known before output starts. Presence flags and consumed samples are kept in the
 * TZodFile.
 */
#include "deck/AdditionalCards.h"

#include "services/CardFields.h"
#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "model/components/Probe.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rz {

namespace {

// Positions are stored as doubles. Under the default rounding mode a half goes to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int roundedItem(const TRorazodComp& c, int n) { return static_cast<int>(std::nearbyint(c.GetDataValue(n))); }

// The card lines of a block: its line breaks, whatever their form, become
// card ends, so the deck keeps CR LF throughout; trailing blanks and control
// characters go.
QStringList blockLines(QString text)
{
    int end = int(text.size());
    while (end > 0 && text.at(end - 1).unicode() <= 0x20)
        --end;
    text.truncate(end);
    // CR LF must be replaced first: if lone CRs went first, each pair would turn into two line
    // ends and put a blank card between the lines. A text that is empty after trimming still
    // yields one empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n');
}

QString dataText(const TRorazodComp& c)
{
    const QByteArray& b = c.DataString;
    return QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(b.constData(), size_t(b.size()))));
}

void writeLines(TCardStream& f, const QStringList& lines)
{
    for (const QString& line : lines)
        f.WriteLine(line);
}

} // namespace

// The blocks are copied as lines before any is written, because sorting needs them together. With
// order 0 a block passes for before = true, with order 5 for before = false, so two calls for one
// position cover its blocks without overlap.
void WriteAdditionalCards(TZodFile& z, TCardStream& f, int position, bool before)
{
    if (!z.ObjectList)
        return;
    struct TOrderStr {
        int32_t Order;
        QStringList Lines;
    };
    std::vector<TOrderStr> blocks;
    TCompScan scan(*z.ObjectList);
    while (const TRorazodComp* c = scan.Next()) {
        if (c->Kind != ckAdditional || c->IsHidden() || roundedItem(*c, 1) != position || (c->Order <= 0) != before)
            continue;
        QString text = dataText(*c);
        // The limit of 80 counts the "C " too, so 78 characters of the comment remain. If the
        // block itself is empty, the line break added here is trimmed again and the comment card
        // stands alone.
        if (!c->Comment.trimmed().isEmpty())
            text = (QStringLiteral("C ") + c->Comment).left(80) + QStringLiteral("\r\n") + text;
        blocks.push_back({c->Order, blockLines(text)});
    }
    // The sort is stable, so blocks of equal order keep the order of the object list; without the
    // header flag that order holds for them all.
    if (z.Header.SortByGroup)
        std::stable_sort(blocks.begin(), blocks.end(),
                         [](const TOrderStr& a, const TOrderStr& b) { return a.Order < b.Order; });
    for (const TOrderStr& b : blocks)
        writeLines(f, b.Lines);
}

// Needs z.Cmp set. The presence flags for switches and sources are raised by the position alone,
// whatever the block holds.
void WriteAdditionalCardsComp(TZodFile& z, TCardStream& branch, TCardStream& source, TCardStream& sw,
                              TCardStream& freq, TCardStream& m59, TCardStream& um)
{
    const TRorazodComp& c = *z.Cmp;
    TCardStream* f = nullptr;
    switch (roundedItem(c, 1)) {
    case 3: f = &branch; break;
    case 4: f = &sw; z.SwitchPresent = true; break;
    case 6: f = &source; z.SourcePresent = true; break;
    case 10: f = &m59; break;
    case 11: f = &um; break;
    case 12: f = &freq; break;
    default: return;
    }
    if (!c.Comment.isEmpty())
        f->WriteLine(QStringLiteral("C ") + c.Comment);
    writeLines(*f, blockLines(dataText(c)));
}

bool WriteNodeOutputs(TZodFile& z, TCardStream& f, const QString& prefix, int kind, int perLine)
{
    if (!z.ObjectList)
        return false;
    std::vector<const TRorazodProbe*> probes;
    // Monitored phases are counted over all matching probes first: the count tells whether any
    // card is due and, while writing, whether more entries follow.
    int n = 0;
    TCompScan scan(*z.ObjectList);
    while (const TRorazodComp* c = scan.Next()) {
        const auto* p = dynamic_cast<const TRorazodProbe*>(c);
        if (!p || c->Kind != kind || c->IsHidden())
            continue;
        probes.push_back(p);
        for (int k = 1; k <= p->PhaseCount(); ++k)
            n += p->GetMonitor(k) ? 1 : 0;
    }
    if (n == 0)
        return false;
    // A perLine of 0 would make the remainder below divide by zero.
    perLine = std::max(perLine, 1);
    QString card = prefix;
    int j = 0;
    for (const TRorazodProbe* p : probes) {
        const int phases = p->PhaseCount();
        for (int k = 1; k <= phases; ++k) {
            if (!p->GetMonitor(k))
                continue;
            if (kind == ckProbeD) {
                if (phases == 1) {
                    card += p->GetNodeName(1, 1, true) + QString(6, u' ');
                } else {
                    // "Lag" pairs each phase with the next one, else with the one before.
                    const int m = p->CaptureSteadyState ? (k == phases ? 1 : k + 1) : (k == 1 ? phases : k - 1);
                    // For three phases the flag gives the pairs 1-2, 2-3, 3-1; without it they are
                    // 1-3, 2-1, 3-2.
                    card += p->GetNodeName(1, k, true) + p->GetNodeName(1, m, true);
                }
            } else if (kind == ckProbeBranch) {
                card += p->GetNodeName(1, k, true) + p->GetNodeName(2, k, true);
            } else {
                card += p->GetNodeName(1, k, true);
            }
            ++j;
            // The last entry never flushes here, which keeps a card with nothing but the prefix
            // out of the deck. With six a card, 6 entries leave one card to the final write, and 7
            // give a full card and one with a single entry.
            if (j % perLine == 0 && j < n) {
                f.WriteLine(card);
                card = prefix;
            }
        }
    }
    f.WriteLine(card);
    return true;
}

void WriteSourceInserts(TZodFile& z, TCardStream& deck, int knt)
{
    const int64_t s = z.StepCount();
    QString folder = z.aResultDir;
    // The run folder is appended directly, so aResultDir must already end with a separator.
    if (knt > 0)
        folder += QString::number(knt) + u'/';
    const QString path = folder + QStringLiteral("Type1.src");

    // Each source's samples as numbers first: a sample that is not one stops
    // the deck before any file is touched.
    std::vector<std::vector<double>> samples;
    for (size_t i = 0; i < z.Sour1Data.size(); ++i) {
        std::vector<double> values;
        values.reserve(size_t(z.Sour1Data[i].size()));
        for (const QString& text : z.Sour1Data[i]) {
            bool ok = false;
            const double x = text.trimmed().toDouble(&ok);
            if (!ok)
                throw EDeckError(QStringLiteral("Type-1 source %1: the sample \"%2\" is not a number")
                                     .arg(i + 1)
                                     .arg(text)
                                     .toStdString());
            values.push_back(x);
        }
        samples.push_back(std::move(values));
    }

    std::string bytes;
    // With a negative step count or no sources the text stays empty, yet the file is still written
    // and inserted.
    if (s >= 0 && !samples.empty()) {
        auto cell = [&bytes](double x) {
            const QString t = FormatCardReal(8, false, false, x);
            bytes += common::utf16ToCp1252(t.toStdU16String());
        };
        const std::vector<double>& last = samples.back();
        // One row per step plus one for the start, a column per source, with 0 where a source has
        // run out. The last source's length sets the end: with 2 samples there and 5 steps, rows 1
        // and 2 carry them, row 3 has 0 in that column, then a row with 9999 closes the file. With
        // 1 step the loop ends after row 2 and writes no 9999.
        for (int64_t r = 1; r <= s + 1; ++r) {
            for (const auto& v : samples)
                cell(size_t(r) <= v.size() ? v[size_t(r - 1)] : 0.0);
            bytes += "\r\n";
            if (size_t(r) > last.size()) {
                cell(9999);
                bytes += "\r\n";
                break;
            }
        }
    }
    try {
        common::writeFileAtomically(QFile::encodeName(path).toStdString(), bytes);
    } catch (const std::exception& e) {
        throw EDeckError(("Cannot create " + path + ": " + QString::fromUtf8(e.what())).toStdString());
    }
    // Reached only after the file was written: a failed write throws above, leaving the samples in
    // place and the deck without the $INSERT card.
    z.Sour1Data.clear();
    z.NumSour1 = 0;
    deck.WriteLine(QStringLiteral("$INSERT, Type1.src"));
}

// True means nothing was added, because the name is blank or already listed with this kind. Names
// are compared by their first six characters, so SOURCE1 and SOURCE2 of one kind count as the same
// input.
bool TZodFile::AddTacsInput(const QString& name, uint8_t kind)
{
    const QString key = name.left(6);
    if (key.trimmed().isEmpty())
        return true;
    for (const TTacsInput& t : TACSinputs)
        if (t.Name == key && t.Kind == kind)
            return true;
    TACSinputs.push_back({key, kind});
    return false;
}

} // namespace rz
