/*
 * Stores fitted models and matrix sets as binary records and writes a model's pole counts and mode
 * groups as XML. Saving gathers a whole record in memory and writes it in one go; loading decodes
 * a copy of the remaining bytes and then advances the caller's stream by the amount used. Records
 * carry no field names, so each loader must read in exactly the order its saver writes. Both
 * loaders fill a local object and hand it over at the end, so a failed load leaves the target
 * unchanged.
 */
#include "linecable/model/FitDataStream.h"

#include "linecable/model/LCCData.h"
#include "services/StreamHelpers.h"
#include "services/StreamReader.h"

#include <QIODevice>
#include <QXmlStreamWriter>

#include <sstream>
#include <string>

namespace rz {

namespace {

// The numeric records read and write standard streams; this bridges them to
// the stream, reading from what is left of it and skipping what was used.
class NumericReader {
public:
    explicit NumericReader(TStreamReader& s) : s_(s)
    {
        std::string rest(size_t(s.Left()), '\0');
        // Trims the buffer to the bytes actually delivered, so that reading past them fails
        // instead of returning the zero filling.
        rest.resize(size_t(s.CopyAhead(rest.data(), qint64(rest.size()))));
        in_.str(std::move(rest));
    }
    std::istream& in() { return in_; }
    // Takes the four bytes in the machine's own order, as PutInt32 writes them. A short read
    // throws, with the field named in the message.
    int32_t Int32(const char* what)
    {
        int32_t v = 0;
        if (!in_.read(reinterpret_cast<char*>(&v), 4))
            throw ELCCDataError(QStringLiteral("Line/cable model data: %1 beyond the end of the record").arg(what));
        return v;
    }
    uint8_t Byte(const char* what)
    {
        char c = 0;
        if (!in_.read(&c, 1))
            throw ELCCDataError(QStringLiteral("Line/cable model data: %1 beyond the end of the record").arg(what));
        return uint8_t(c);
    }
    // Valid only while no read has failed, since tellg() gives -1 afterwards; Int32 and Byte throw
    // in that case.
    qint64 Left() { return qint64(in_.str().size()) - qint64(in_.tellg()); }
    // Moves the stream past what was read.
    void Finish() { s_.Skip(qint64(in_.tellg()), "line/cable model data"); }

private:
    TStreamReader& s_;
    std::istringstream in_;
};

template <class T> void Put(std::ostream& o, const T& x) { x.SaveToStream(o); }

void PutInt32(std::ostream& o, int32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); }

// The length is passed explicitly because the record may contain zero bytes.
void Flush(QIODevice& s, const std::ostringstream& o)
{
    const std::string b = o.str();
    WriteBytes(s, b.data(), qint64(b.size()));
}

// Turns the numeric classes' exception into ELCCDataError, the type the other read failures here
// use, so callers need to catch only one for damaged records.
template <class T> void Get(NumericReader& r, T& x)
{
    try {
        x.LoadFromStream(r.in());
    } catch (const ENumericStreamError& e) {
        throw ELCCDataError(QStringLiteral("Line/cable model data: %1").arg(QString::fromStdString(e.what())));
    }
}

} // namespace

void SaveULMData(QIODevice& s, const TULMData& d)
{
    std::ostringstream o;
    PutInt32(o, d.NumPhases);
    PutInt32(o, d.PolesY);
    PutInt32(o, d.ModesH);
    PutInt32(o, d.PolesH);
    // Writes exactly ModesH counts, because the loader reads that many. Missing entries become 0:
    // three groups with counts {5, 4} are stored as 5, 4, 0.
    for (int32_t i = 0; i < d.ModesH; ++i)
        PutInt32(o, i < int32_t(d.GroupPoles.size()) ? d.GroupPoles[size_t(i)] : 0);
    for (const Matrix* m : {&d.SteadyY, &d.SteadyInv, &d.SteadyYc, &d.YcResidues, &d.HResidues})
        Put(o, *m);
    for (const Vector* v : {&d.YcPoles, &d.HPoles, &d.YcD, &d.Tau})
        Put(o, *v);
    // Spare3 comes last, after Spare5; LoadULMData repeats this order.
    Put(o, d.Spare1);
    Put(o, d.Spare2);
    Put(o, d.Spare4);
    Put(o, d.Spare5);
    Put(o, d.Spare3);
    Flush(s, o);
}

// The last argument is unnamed because the layout read does not depend on it.
void LoadULMData(TStreamReader& s, TULMData& d, uint16_t)
{
    NumericReader r(s);
    TULMData n;
    n.NumPhases = r.Int32("number of phases");
    n.PolesY = r.Int32("number of poles");
    n.ModesH = r.Int32("number of mode groups");
    n.PolesH = r.Int32("number of poles");
    // Checked before the resize so that a damaged count cannot demand a huge allocation. Each
    // group needs four bytes: 100 groups with 200 bytes left are refused. The product is taken in
    // 64 bits, as a large count times 4 would overflow 32.
    if (n.ModesH < 0 || qint64(n.ModesH) * 4 > r.Left())
        throw ELCCDataError(QStringLiteral("Line/cable model data: %1 mode groups beyond the end of the record")
                                .arg(n.ModesH));
    n.GroupPoles.resize(size_t(n.ModesH));
    for (auto& g : n.GroupPoles)
        g = r.Int32("poles of a mode group");
    for (Matrix* m : {&n.SteadyY, &n.SteadyInv, &n.SteadyYc, &n.YcResidues, &n.HResidues})
        Get(r, *m);
    for (Vector* v : {&n.YcPoles, &n.HPoles, &n.YcD, &n.Tau})
        Get(r, *v);
    Get(r, n.Spare1);
    Get(r, n.Spare2);
    Get(r, n.Spare4);
    Get(r, n.Spare5);
    Get(r, n.Spare3);
    r.Finish();
    // The time step is not part of the record, so the target's present value is carried over
    // before the target is replaced.
    n.TimeStep = d.TimeStep;
    d = std::move(n);
}

// The flag byte and the frequencies come first, then the Z list and the Y list, each with its own
// count.
void SaveMatrixData(QIODevice& s, const TMatrixData& d)
{
    std::ostringstream o;
    o.put(char(d.YIsCapacitance));
    Put(o, d.Frequencies);
    for (const TMatrixList* list : {&d.ZMatrices, &d.YMatrices}) {
        PutInt32(o, list->Count());
        for (int32_t i = 0; i < list->Count(); ++i)
            Put(o, list->GetItem(i));
    }
    Flush(s, o);
}

void LoadMatrixData(TStreamReader& s, TMatrixData& d, uint16_t)
{
    NumericReader r(s);
    TMatrixData n;
    n.YIsCapacitance = r.Byte("capacitance flag");
    Get(r, n.Frequencies);
    for (TMatrixList* list : {&n.ZMatrices, &n.YMatrices}) {
        // Passing this check is no promise of enough data, as it uses the smallest possible
        // matrix: 10 matrices need at least 90 bytes. Get still throws if a larger one is cut
        // short.
        const int32_t count = r.Int32("number of matrices");
        // A stored matrix is at least its two sizes and its flag.
        if (count < 0 || qint64(count) * 9 > r.Left())
            throw ELCCDataError(
                QStringLiteral("Line/cable model data: %1 matrices beyond the end of the record").arg(count));
        for (int32_t i = 0; i < count; ++i) {
            // The pointer owns the matrix until the list takes it over, so nothing leaks if Get
            // throws.
            auto m = std::make_unique<TMatrix>();
            Get(r, *m);
            list->Add(std::move(m));
        }
    }
    r.Finish();
    d.Assign(n);
}

// The caller must have just opened the element and must close it afterwards. Attributes go first
// because QXmlStreamWriter accepts them only directly after a start tag.
void WriteULMXml(QXmlStreamWriter& w, const TULMData& d)
{
    w.writeAttribute(QStringLiteral("NumPhases"), QString::number(d.NumPhases));
    WriteULMXmlAttributes(w, d);
    WriteULMXmlChildren(w, d);
}

// Leaves out NumPhases, which WriteULMXml adds itself.
void WriteULMXmlAttributes(QXmlStreamWriter& w, const TULMData& d)
{
    w.writeAttribute(QStringLiteral("PolesY"), QString::number(d.PolesY));
    w.writeAttribute(QStringLiteral("ModesH"), QString::number(d.ModesH));
    w.writeAttribute(QStringLiteral("PolesH"), QString::number(d.PolesH));
}

void WriteULMXmlChildren(QXmlStreamWriter& w, const TULMData& d)
{
    w.writeStartElement(QStringLiteral("ModesH"));
    // Every group gets an element of the same name, Mode0, so only their order tells them apart. A
    // missing pole count is written as 0, as in the binary record.
    for (int32_t i = 0; i < d.ModesH; ++i) {
        w.writeStartElement(QStringLiteral("Mode0"));
        w.writeAttribute(QStringLiteral("Poles"),
                         QString::number(i < int32_t(d.GroupPoles.size()) ? d.GroupPoles[size_t(i)] : 0));
        w.writeAttribute(QStringLiteral("Tau"), FormatValueNumber(d.Tau.Get(i)));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("ResiduesY"));
    w.writeTextElement(QStringLiteral("Real"), QString());
    w.writeTextElement(QStringLiteral("Imag"), QString());
    w.writeEndElement();
}

} // namespace rz
