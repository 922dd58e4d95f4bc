/*
 * Builds the components that the transformer and nonlinear deck tests write out, and runs single
 * writers on them. A shape and a seed together determine a hybrid record, which is attached to a
 * component placed in the bench; characteristics are added to a component afterwards as plain
 * number lists. A test then either writes a whole deck and takes its lines apart, or runs one
 * writer into memory streams after the bench has been prepared for that component.
 */
#include "tests/deck/xfmr/XfmrFixture.h"

#include "deck/transformers/TransformerCards.h"
#include "tests/support/TestFiles.h"

#include <random>

namespace rz::test {

using transformers::tBasedOn;
using transformers::tXFMR;

tXFMR MakeXfmrRecord(const XfmrShape& s, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.1, 9.9);
    // Gives numbers from 0.1 to 9.9 with three decimals, times the scale. Each call advances the
    // generator, so adding, dropping or moving one changes the later values and the goldens that
    // hold them.
    auto digits = [&](double scale) { return std::round(u(rng) * 1000) / 1000 * scale; };
    tXFMR r;
    r.NumPhases = uint8_t(s.phases);
    r.NumWindings = uint8_t(s.coupl.size());
    r.TypeOfCore = uint8_t(s.core);
    r.CoreBasedOn = s.withCore ? tBasedOn::tbTestReport : tBasedOn::tbOmit;
    r.RBasedOn = s.withR ? tBasedOn::tbDesign : tBasedOn::tbOmit;
    r.CBasedOn = s.withC ? tBasedOn::tbTypical : tBasedOn::tbOmit;
    for (size_t k = 0; k < s.coupl.size(); ++k) {
        r.Coupl[k] = uint8_t(s.coupl[k]);
        r.PhaseShift[k] = k < s.shift.size() ? s.shift[k] : 0;
        for (int j = 0; j < 6; ++j)
            r.R[k][size_t(j)] = digits(j < 3 ? 0.01 : 1);
    }
    r.Freq = 50;
    r.RFReqDep = s.foster ? 1 : 0;
    r.Core.TypeInductance = uint8_t(s.inductance);
    for (int c = 0; c < 4; ++c) {
        auto& curve = r.Core.Saturation[size_t(c)];
        // Three to five points, varying by curve: seed 7 gives 4, 5, 3 and 4. The steps below are
        // positive, so x and y both rise strictly.
        curve.Count = uint8_t(3 + (c + seed) % 3);
        double x = 0, y = 0;
        for (int i = 0; i < curve.Count; ++i) {
            x += digits(0.1);
            y += digits(0.01) * (i + 1) * (i + 1);
            curve.X[size_t(i)] = x;
            curve.Y[size_t(i)] = y;
        }
        auto& loss = r.Core.Losses[size_t(c)];
        loss.Count = 1;
        // A loop no wider than its curve allows.
        loss.X[0] = digits(1);
        loss.Y[0] = digits(1e-3);
    }
    r.Core.ZeroInductance = 12.5f;
    r.Core.FinalSlopeInductance = 2.5f;
    r.Core.HystLoss = 30;
    // Matrices of distinct numbers that store energy, as a built model's
    // do: each diagonal entry above the sum of its row's others.
    for (int i = 0; i < transformers::kXfmrMatrixOrder; ++i)
        for (int j = 0; j <= i; ++j) {
            // One draw fills both mirrored cells, which keeps the matrices symmetric. The full
            // order is filled whatever the number of windings.
            r.A[size_t(i)][size_t(j)] = r.A[size_t(j)][size_t(i)] = i == j ? 1000 + digits(100) : -0.1 * digits(100);
            r.C[size_t(i)][size_t(j)] = r.C[size_t(j)][size_t(i)] = i == j ? 0.05 + digits(1e-3) : -0.1 * digits(1e-3);
        }
    return r;
}

XfmrComp* AddXfmr(CardBench& b, const XfmrShape& s, unsigned seed, const QString& prefix, bool namedNeutral)
{
    const int p = s.phases;
    std::vector<std::string> names = {"H", "X", "HN", "XN", "Y", "YN", "C", "K", "Q", "QN"};
    std::vector<std::string> full;
    for (const std::string& n : names)
        full.push_back(prefix.toStdString() + n);
    if (!namedNeutral)
        full[3].clear();
    std::vector<CardNode> nodes;
    // The strings are final before c_str() is taken, since changing `full` later would invalidate
    // the pointers. H, X, Y, Q and C follow the phase count; the neutrals and K are single nodes.
    for (size_t i = 0; i < full.size(); ++i) {
        const bool bus = i == 0 || i == 1 || i == 4 || i == 8 || i == 6;
        nodes.push_back({full[i].c_str(), bus ? p : 1});
    }
    auto* c = b.Add<XfmrComp>(42, "XFMR", nodes, {}, 1);
    c->NumPhases = uint8_t(p);
    c->Record = MakeXfmrRecord(s, seed);
    // Must follow the assignment of the record, which would overwrite it.
    c->Record.Ur = {110, 20, 10, 6, 0, 0};
    return c;
}

BctranComp* AddBctran(CardBench& b, const QByteArray& punch, bool single)
{
    const int p = single ? 1 : 3;
    auto* c = b.Add<BctranComp>(39, "BCTRAN3",
                                {{"BH", p}, {"BL", p}, {"BHN"}, {"BLN"}, {"BT", p}, {"BTN"}}, {});
    c->DataString = punch;
    c->Id = QStringLiteral("TR1");
    // Holds 0 for one phase and 1 for three here, not the count itself.
    c->Data.NumPhases = single ? 0 : 1;
    c->Data.CurvePointCount = 3;
    c->Data.Magnetizing = {{0.5, 100}, {1.5, 110}, {10, 120}};
    c->Data.CoreLoss = {{90, 1.1}, {100, 1.5}, {110, 2.2}};
    return c;
}

// xy must hold whole pairs. Values are numbered from 1 with x and y alternating: in {0.1, 1.0,
// 0.5, 1.2} there are two points and value 3 is 0.5.
void SetPoints(TRorazodComp& c, const std::vector<double>& xy)
{
    c.Nonlinear = true;
    c.Nonlin.SetPointCount(int(xy.size() / 2));
    for (size_t i = 0; i < xy.size(); ++i)
        c.Nonlin.SetValueText(int(i) + 1, QString::number(xy[i], 'g', 17));
}

QStringList DeckLines(const CardBench& b, const std::string& name)
{
    // Latin-1 keeps one character per byte, so columns can be counted in the string. The final
    // line end is cut off because split would turn it into an empty last line.
    QString text = QString::fromLatin1(QByteArray::fromStdString(testsupport::readFile(b.DeckPath(name))));
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// If `to` does not follow, the result runs to the end of the list.
QStringList Between(const QStringList& lines, const QString& from, const QString& to)
{
    const qsizetype at = lines.indexOf(from);
    if (at < 0)
        return {};
    QStringList out;
    for (qsizetype i = at + 1; i < lines.size() && lines[i] != to; ++i)
        out << lines[i];
    return out;
}

// The writer is not handed c, so Prepare has to come first. The flux stream is not passed on and
// stays empty.
CardStreams RunTransformerWriter(CardBench& b, TRorazodComp* c, uint32_t trafoNo)
{
    CardStreams s;
    b.Prepare(c);
    WriteTransformerCards(b.zod, s[0], s[1], s[2], trafoNo, false);
    return s;
}

CardStreams RunNonlinearWriter(CardBench& b, TRorazodComp* c)
{
    CardStreams s;
    b.Prepare(c);
    WriteNonlinear(b.zod, s[0], s[1], s[2], s[3], false);
    return s;
}

} // namespace rz::test
