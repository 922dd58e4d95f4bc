/*
 * Saves fitted-model and matrix records to bytes, loads them back and compares the bytes of a
 * second save, so a field lost on either side shows without naming it. FitBytes and FitLoadFrom
 * are the two halves of that round trip, and FittedModel supplies a small record whose counts
 * agree with each other. Records cut short at each length and a forged count must throw
 * ELCCDataError. The XML form is only written here, and is compared with literal text.
 */
#include "linecable/model/FitDataStream.h"
#include "services/StreamReader.h"
#include "linecable/model/LCCData.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QXmlStreamWriter>

using namespace rz;

namespace {

template <class T, class Save> QByteArray FitBytes(const T& d, Save save)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    save(b, d);
    return bytes;
}

template <class T, class Load> void FitLoadFrom(const QByteArray& bytes, T& d, Load load)
{
    QByteArray copy = bytes;
    TStreamReader b(copy);
    load(b, d, uint16_t(0x0705));
    // A loader that stops early could still give a plausible record, so the read position must
    // also reach the end.
    EXPECT_EQ(b.Pos(), bytes.size());
}

TULMData FittedModel()
{
    TULMData d;
    d.NumPhases = 2;
    d.PolesY = 3;
    d.ModesH = 2;
    d.PolesH = 5;
    // One entry for each of the two modes, and 2 + 3 gives the 5 of PolesH.
    d.GroupPoles = {2, 3};
    d.SteadyY.SetSize(2, 2, true);
    d.YcResidues.SetSize(3, 3, false);
    d.YcPoles.SetSize(3, false);
    d.Tau.SetSize(2, false);
    d.Tau.Re[0] = 1e-5;
    d.Tau.Re[1] = 2e-5;
    return d;
}

} // namespace

TEST(ULMStream, FreshRecordIsCountsAndEmptyRecords)
{
    const QByteArray bytes = FitBytes(TULMData{}, SaveULMData);
    // Four counts, eight empty matrices (sizes and flag), six empty vectors (count and flag).
    EXPECT_EQ(bytes.size(), 16 + 8 * 9 + 6 * 5);
    EXPECT_EQ(bytes.left(16), QByteArray(16, '\0'));
    TULMData back;
    FitLoadFrom(bytes, back, LoadULMData);
    EXPECT_EQ(FitBytes(back, SaveULMData), bytes);
}

TEST(ULMStream, FittedModelRoundTripsAndEveryPrefixFails)
{
    const QByteArray bytes = FitBytes(FittedModel(), SaveULMData);
    TULMData back;
    FitLoadFrom(bytes, back, LoadULMData);
    EXPECT_EQ(FitBytes(back, SaveULMData), bytes);
    EXPECT_EQ(back.GroupPoles, (std::vector<int32_t>{2, 3}));
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        // Loading into a filled record shows that a failed load changes nothing: after the throw
        // it must still save to the same bytes.
        TULMData d = FittedModel();
        QByteArray part = bytes.left(n);
        TStreamReader b(part);
        EXPECT_THROW(LoadULMData(b, d, 0x0705), ELCCDataError) << n;
        EXPECT_EQ(FitBytes(d, SaveULMData), bytes) << n;
    }
}

TEST(ULMStream, LyingGroupCountIsRefused)
{
    QByteArray bytes = FitBytes(FittedModel(), SaveULMData);
    const int32_t lie = 0x40000000;
    // Offset 8 is the third of the four leading 32-bit counts. 0x40000000 entries of four bytes
    // make 2^32 bytes, which wraps to 0 in 32-bit arithmetic.
    std::memcpy(bytes.data() + 8, &lie, 4);
    TULMData d;
    TStreamReader b(bytes);
    EXPECT_THROW(LoadULMData(b, d, 0x0705), ELCCDataError);
}

TEST(ULMStream, AssignIsDeep)
{
    const TULMData src = FittedModel();
    TULMData copy = src;
    copy.Tau.Re[0] = 9;
    EXPECT_EQ(src.Tau.Get(0), 1e-5);
}

TEST(ULMXml, CountsModesAndEmptyResidues)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartElement(QStringLiteral("LCC"));
    WriteULMXml(w, FittedModel());
    w.writeEndElement();
    // The name Mode0 repeats for both modes, so only their order tells them apart.
    EXPECT_EQ(out, "<LCC NumPhases=\"2\" PolesY=\"3\" ModesH=\"2\" PolesH=\"5\"><ModesH>"
                   "<Mode0 Poles=\"2\" Tau=\"1E-5\"/><Mode0 Poles=\"3\" Tau=\"2E-5\"/></ModesH>"
                   "<ResiduesY><Real></Real><Imag></Imag></ResiduesY></LCC>");
}

TEST(MatrixStream, CapacitanceFormKeepsBothCounts)
{
    TMatrixData d;
    // Three impedance matrices go with a single real admittance matrix here, so neither count can
    // be derived from the other.
    d.YIsCapacitance = 1;
    d.Frequencies.SetSize(3, false);
    for (int i = 0; i < 3; ++i) {
        auto z = std::make_unique<TMatrix>();
        z->SetSize(2, 2, true);
        d.ZMatrices.Add(std::move(z));
    }
    auto c = std::make_unique<TMatrix>();
    c->SetSize(2, 2, false);
    d.YMatrices.Add(std::move(c));
    const QByteArray bytes = FitBytes(d, SaveMatrixData);
    TMatrixData back;
    FitLoadFrom(bytes, back, LoadMatrixData);
    EXPECT_EQ(back.ZMatrices.Count(), 3);
    EXPECT_EQ(back.YMatrices.Count(), 1);
    EXPECT_EQ(back.YIsCapacitance, 1);
    EXPECT_EQ(FitBytes(back, SaveMatrixData), bytes);
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        TMatrixData part;
        QByteArray p = bytes.left(n);
        TStreamReader b(p);
        EXPECT_THROW(LoadMatrixData(b, part, 0x0705), ELCCDataError) << n;
        EXPECT_EQ(part.ZMatrices.Count(), 0);
    }
}
