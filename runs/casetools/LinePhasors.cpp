/*
 * Collects the steady-state values of one phase along a chain of line sections from a run's text
 * listing. LoadPhasorLines cuts out the table's lines, and Initialize combines them with the
 * selected components into sections_, calling FindBranchPhasors for each phase. ShowPhaseValues,
 * MakeChart and Csv work from that stored state, so Initialize has to come first. Csv writes what
 * ShowPhaseValues last put in table_, while MakeChart reads sections_ directly and does not depend
 * on the phase shown.
 */
#include "runs/casetools/LinePhasors.h"

#include "common/Cp1252.h"
#include "model/Components.h"
#include "services/CardFields.h"

#include <QIODevice>

#include <cmath>
#include <limits>

namespace rz {

namespace linephasors {

// LoadPhasorLines looks for both marks as parts of a line, with exact case and spacing, so they
// must match the listing's wording character for character.
const char* const kTableMark = "Sinusoidal steady-state phasor solution, branch by branch";
const char* const kLossMark = "Total network loss  P-loss  by summing injections";

// A value as the table shows it; a zero (an angle of 0, a section that
// carries no power) is written as 0, never left blank: a blank cell reads as
// a value that is missing.
QString phasorCell(double x) { return FormatCardReal(8, false, false, x); }

// Item k counts from 0. A line with too few items gives an empty text, which fails the conversion
// and throws just as a garbled number does.
double item(const QStringList& items, int k)
{
    const QString text = k < items.size() ? items[k] : QString();
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw EPhasorConversion(("'" + text + "' is not a valid floating point value").toStdString());
    return v;
}

} // namespace linephasors

using namespace linephasors;

QStringList LoadPhasorLines(QIODevice& listing)
{
    QStringList out;
    int skip = -1;  // lines still to pass over after the mark; -1 before it
    while (!listing.atEnd()) {
        QByteArray raw = listing.readLine();
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QString line =
            QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(raw.constData(), size_t(raw.size()))));
        // Tested before the skip count, so a further mark line met while collecting is itself left
        // out and starts the count of four again.
        if (line.contains(QLatin1String(kTableMark))) {
            skip = 4;
            continue;
        }
        if (skip < 0)
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        // When this line never comes, everything up to the end of the listing is taken.
        if (line.contains(QLatin1String(kLossMark)))
            break;
        out << line;
    }
    return out;
}

bool PhasorNameIn(const QString& line, const QString& name)
{
    const QString n = name.trimmed();
    // An empty text is found in any line, so a blank name would otherwise pass as present, for
    // instance in a line that starts with a blank.
    if (n.isEmpty())
        return false;
    // Later occurrences are tried as well: for B1 in "AB1 B1" the hit at 1 fails because A stands
    // before it, and the hit at 4 succeeds.
    for (int at = line.indexOf(n); at >= 0; at = line.indexOf(n, at + 1)) {
        const int end = at + int(n.size());
        if ((at == 0 || line.at(at - 1) == QLatin1Char(' ')) && (end == line.size() || line.at(end) == QLatin1Char(' ')))
            return true;
    }
    return false;
}

bool FindBranchPhasors(const QStringList& lines, const QString& from, const QString& to, TBranch& b)
{
    if (lines.size() < 4)
        return false;
    bool found = false;
    for (int i = 0; i + 3 < lines.size(); ++i) {
        // An entry is recognised by from on line i and to three lines below, so direction matters:
        // a branch listed as to..from is not found. The values stand on lines i and i + 1.
        if (!PhasorNameIn(lines[i], from) || !PhasorNameIn(lines[i + 3], to))
            continue;
        const QStringList first = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList second = lines[i + 1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Dividing by the square root of 2 turns a peak value into the rms value that the chart
        // titles announce: 141.42 becomes about 100. P and Q are taken as listed.
        b.Vabs = item(first, 2) / std::sqrt(2.0);
        b.Iabs = item(first, 4) / std::sqrt(2.0);
        b.P = item(first, 5);
        b.Vang = item(second, 1);
        b.Iang = item(second, 3);
        b.Q = item(second, 4);
        found = true;
    }
    return found;
}

bool TLinePhasors::Initialize(const std::vector<TRorazodComp*>& objects, const TPhasorLineSectionOf& sectionOf,
                              const QStringList& lines)
{
    // Earlier results are dropped first, so a false return leaves an empty state and not the
    // previous selection's sections.
    sections_.clear();
    table_.clear();
    numPhases_ = 0;
    struct Candidate {
        TRorazodComp* comp;
        std::unique_ptr<TPhasorLineSection> lcc;
    };
    std::vector<Candidate> found;
    for (TRorazodComp* c : objects) {
        if (!c || c->IsHidden() || !sectionOf)
            continue;
        auto lcc = sectionOf(*c);
        if (!lcc || lcc->Template())
            continue;
        numPhases_ = std::max(numPhases_, lcc->PhaseCount());
        found.push_back({c, std::move(lcc)});
    }
    if (found.empty() || numPhases_ == 0)
        return false;
    // Left to right: each time the first of the smallest X beyond the last.
    std::vector<const Candidate*> order;
    double last = -1e300;
    bool first = true;
    for (;;) {
        const Candidate* next = nullptr;
        // With X values 40, 10 and 40 the passes pick 10, then the first 40, and stop: the strict
        // comparison passes over a component at an X already used.
        for (const Candidate& c : found) {
            const int x = c.comp->Pos.x();
            if ((first || x > last) && (!next || x < next->comp->Pos.x()))
                next = &c;
        }
        if (!next)
            break;
        // These pointers lead into found, which must not grow or be reordered from here on.
        order.push_back(next);
        last = next->comp->Pos.x();
        first = false;
    }
    double sum = 0;
    for (const Candidate* c : order) {
        double length = c->comp->GetDataValue(1);
        // System types 2 and up have their length divided by 1000, so 2500 counts as 2.5 in the
        // label and in the running sum.
        if (c->lcc->SystemType() >= 2)
            length /= 1000;
        Section s;
        // Sized by the widest section, so a section with fewer phases has empty slots at its end.
        s.Text.resize(size_t(numPhases_));
        s.Phase.resize(size_t(numPhases_));
        for (int k = 1; k <= c->lcc->PhaseCount() && k <= numPhases_; ++k) {
            const QString from = c->lcc->PhaseNodeName(k, true), to = c->lcc->PhaseNodeName(k, false);
            TBranch b;
            if (FindBranchPhasors(lines, from, to, b)) {
                b.position = sum;
                s.Phase[size_t(k - 1)] = b;
                s.Text[size_t(k - 1)] = from.trimmed() + QLatin1Char('-') + to.trimmed() + QStringLiteral(" [") +
                                        FormatCardReal(4, true, false, length).trimmed() + QLatin1Char(']');
            }
        }
        // Added after the phases are stored, so position is the section's start: lengths 10, 2.5
        // and 5 give 0, 10 and 12.5. A section without listed values still counts here.
        sum += length;
        sections_.push_back(std::move(s));
    }
    // Row 0 is for the header and row r + 1 for section r; ShowPhaseValues writes by that
    // numbering.
    table_.assign(sections_.size() + 1, QStringList(7, QString()));
    return true;
}

const std::vector<QStringList>& TLinePhasors::ShowPhaseValues(int k)
{
    if (table_.empty())
        table_.assign(1, QStringList(7, QString()));
    table_[0] = {QStringLiteral("Sect.\\Ph. ") + QString::number(k), QStringLiteral("Volt. magn."),
                 QStringLiteral("Volt. angl."), QStringLiteral("Curr. magn."), QStringLiteral("Curr. angl."),
                 QStringLiteral("Power P"), QStringLiteral("Power Q")};
    for (size_t r = 0; r < sections_.size(); ++r) {
        const Section& s = sections_[r];
        if (k < 1 || k > int(s.Phase.size()) || !s.Phase[size_t(k - 1)])
            continue;
        const TBranch& b = *s.Phase[size_t(k - 1)];
        table_[r + 1] = {QString::number(r) + QLatin1Char(':') + s.Text[size_t(k - 1)],
                         phasorCell(b.Vabs),
                         phasorCell(b.Vang),
                         phasorCell(b.Iabs),
                         phasorCell(b.Iang),
                         phasorCell(b.P),
                         phasorCell(b.Q)};
    }
    return table_;
}

TLinePhasors::Chart TLinePhasors::MakeChart(int phase, int type, int unitIndex) const
{
    static const char* const units[3][4] = {
        {"mV", "V", "kV", "MV"}, {"mA", "A", "kA", "MA"}, {"mVA", "VA", "kVA", "MVA"}};
    const int t = std::clamp(type, 0, 2);
    const int u = std::clamp(unitIndex, 0, 3);
    // Indexes 0 to 3 give 0.001, 1, 1000 and 1000000, so 12500 with index 2 is plotted as 12.5.
    // Angles are not scaled, while P and Q both are.
    const double factor = std::pow(10.0, 3 * u - 3);
    const QString unit = QString::fromLatin1(units[t][u]);
    Chart c;
    switch (t) {
    case 0:
        c.Left.Name = QStringLiteral("|V|");
        c.Right.Name = QStringLiteral("Vang");
        c.LeftTitle = QStringLiteral("Voltage magnitude [") + unit + QStringLiteral("]rms");
        c.RightTitle = QStringLiteral("Voltage angle [deg]");
        break;
    case 1:
        c.Left.Name = QStringLiteral("|I|");
        c.Right.Name = QStringLiteral("Iang");
        c.LeftTitle = QStringLiteral("Current magnitude [") + unit + QStringLiteral("]rms");
        c.RightTitle = QStringLiteral("Current angle [deg]");
        break;
    default:
        c.Left.Name = QStringLiteral("P");
        c.Right.Name = QStringLiteral("Q");
        c.LeftTitle = QStringLiteral("Active power [") + unit + QLatin1Char(']');
        c.RightTitle = QStringLiteral("Reactive power [") + unit + QLatin1Char(']');
        c.RightGrid = true;
        break;
    }
    for (const Section& s : sections_) {
        // A section without values for the phase adds no point, and the points after it keep their
        // true distance.
        if (phase < 1 || phase > int(s.Phase.size()) || !s.Phase[size_t(phase - 1)])
            continue;
        const TBranch& b = *s.Phase[size_t(phase - 1)];
        switch (t) {
        case 0:
            c.Left.Points.emplace_back(b.position, b.Vabs / factor);
            c.Right.Points.emplace_back(b.position, b.Vang);
            break;
        case 1:
            c.Left.Points.emplace_back(b.position, b.Iabs / factor);
            c.Right.Points.emplace_back(b.position, b.Iang);
            break;
        default:
            c.Left.Points.emplace_back(b.position, b.P / factor);
            c.Right.Points.emplace_back(b.position, b.Q / factor);
            break;
        }
    }
    return c;
}

// Reflects the last ShowPhaseValues call; after Initialize alone the rows hold only blank cells.
QString TLinePhasors::Csv() const
{
    QString out;
    for (const QStringList& row : table_)
        out += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    return out;
}

} // namespace rz
