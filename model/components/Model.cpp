/*
 * Keeps a model component's text, name and variant in step with its support file and stores them.
 * Help text coming from a template or support becomes the plain DataString, and GetModelName reads
 * the name back out of that string, so DataString has to be set before the name is asked for.
 * RecordText, WriteText, ModelVariant and UseAs travel together in the binary stream, while the
 * XML element carries only UseAs and RecordText.
 */
#include "model/components/Model.h"
#include "services/StreamReader.h"

#include "services/StreamHelpers.h"
#include "services/TextFileHelpers.h"
#include "common/Cp1252.h"
#include "model/ComponentKind.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/DrawColors.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace rz {

namespace {

// Plain text of rich help text, with the CR LF line ends of model texts.
QByteArray plainModelText(const QByteArray& rich)
{
    QString t = RtfToPlainText(std::string_view(rich.constData(), size_t(rich.size())));
    // Pairs are reduced to LF first; otherwise the second replacement would turn an existing CR LF
    // into CR CR LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QByteArray::fromStdString(TextToAnsi(t));
}

// XML gives line ends as LF; the texts keep CR LF.
QByteArray crlfText(QString t)
{
    // The pair must go before the lone CR, or each CR LF would count as two line ends.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QByteArray::fromStdString(TextToAnsi(t));
}

bool drawsTextCaption(const QString& support)
{
    return support == QLatin1String("WRITESCREEN") || support == QLatin1String("EXTRACT1") ||
           support == QLatin1String("EXTRACT3");
}

} // namespace

QString TRorazodModel::GetModelName() const
{
    // The name never runs past the first line: a line end ends it as a blank does.
    const QString text = AnsiToText(std::string_view(DataString.constData(), size_t(DataString.size())));
    qsizetype end = text.size();
    for (QChar c : {QChar(u'\r'), QChar(u'\n')}) {
        const qsizetype p = text.indexOf(c);
        if (p >= 0 && p < end)
            end = p;
    }
    // Drops the first six characters unchecked, the length of "MODEL" and a blank, then cuts at a
    // blank or a "--" comment. "MODEL ramp--test" gives "ramp"; a shorter line gives an empty
    // name.
    QString name = text.left(end).trimmed().mid(6).trimmed();
    if (const qsizetype b = name.indexOf(QLatin1Char(' ')); b >= 0)
        name = name.left(b).trimmed();
    if (const qsizetype d = name.indexOf(QStringLiteral("--")); d >= 0)
        name = name.left(d).trimmed();
    return name;
}

uint8_t TRorazodModel::VariantOfSupportName(const QString& supportName)
{
    if (supportName.size() < 8)
        return 0;
    const QChar c = supportName.at(7).toUpper();
    return c == QLatin1Char('I') ? 1 : c == QLatin1Char('T') ? 0 : 2;
}

void TRorazodModel::Draw(ObjectCanvas& g, int nodeSize, int mode)
{
    if (IsHidden() || !drawsTextCaption(BareSupportName(SupportName))) {
        TRorazodComp::Draw(g, nodeSize, mode);
        return;
    }
    // The caption is emptied so that the base class does not draw it too, then restored and drawn
    // here as multi-line text.
    const QString caption = Caption;
    Caption.clear();
    TRorazodComp::Draw(g, nodeSize, mode);
    Caption = caption;
    CircuitContext* ctx = Context();
    if (ctx && !ctx->View().ShowComponents)
        return;
    g.SetFont(Font());
    DrawMultilineText(Caption, Pos + CapPos, g, mode, kGreen);
}

void TRorazodModel::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    const auto* m = dynamic_cast<const TRorazodModel*>(&source);
    if (!m || m == this)
        return;
    RecordText = m->RecordText;
    WriteText = m->WriteText;
    ModelVariant = m->ModelVariant;
    UseAs = m->UseAs;
}

bool TRorazodModel::SameAs(const TRorazodObject& other) const
{
    const auto* m = dynamic_cast<const TRorazodModel*>(&other);
    // Beyond the base comparison only RecordText counts; differences in WriteText, ModelVariant or
    // UseAs are not looked at here.
    return m && TRorazodComp::SameAs(other) && RecordText == m->RecordText;
}

void TRorazodModel::LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary)
{
    TRorazodComp::LoadSupport(supName, pos, withHelp, fromLibrary);
    // The help text moves into DataString and is cleared from Help. With no help, DataString stays
    // as the base class left it.
    if (!Help.isEmpty())
        DataString = plainModelText(QByteArray::fromStdString(TextToAnsi(Help)));
    Help.clear();
    // The template was applied before the support name was set; the variant
    // follows the name the component now has.
    if (Kind == ckType94)
        ModelVariant = VariantOfSupportName(MemberName());
}

void TRorazodModel::ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching)
{
    TRorazodComp::ApplyTemplate(t, reset, withHelp, withData, keepMatching);
    // Existing text survives unless a full reset is asked for. UseAs is cut to 12 characters and
    // depends on the DataString set just before.
    if (reset && !keepMatching) {
        DataString = plainModelText(t.Help);
        UseAs.setText(GetModelName().left(12));
    }
    if (t.Kind == ckType94)
        ModelVariant = VariantOfSupportName(MemberName());
}

void TRorazodModel::SaveToStream(QIODevice& s) const
{
    TRorazodComp::SaveToStream(s);
    WriteAnsiStr(s, std::string_view(RecordText.constData(), size_t(RecordText.size())));
    WriteAnsiStr(s, std::string_view(WriteText.constData(), size_t(WriteText.size())));
    WriteUInt8(s, ModelVariant);
    // UseAs is written as its whole fixed-size buffer without a length, so changing that size
    // changes the stream layout.
    WriteBytes(s, UseAs.raw.data(), qint64(UseAs.raw.size()));
}

void TRorazodModel::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    // The length is passed on explicitly, so a zero byte inside the text does not cut it short.
    const std::string rec = s.AnsiStr();
    RecordText = QByteArray(rec.data(), qsizetype(rec.size()));
    const std::string wr = s.AnsiStr();
    WriteText = QByteArray(wr.data(), qsizetype(wr.size()));
    ModelVariant = s.UInt8("model variant");
    s.Bytes(UseAs.raw.data(), qint64(UseAs.raw.size()), "model use-as name");
}

void TRorazodModel::WriteXML(QXmlStreamWriter& w) const
{
    TRorazodComp::WriteXML(w);
    w.writeStartElement(QStringLiteral("Model"));
    w.writeAttribute(QStringLiteral("UseAs"), UseAs.text());
    w.writeCharacters(AnsiToText(std::string_view(RecordText.constData(), size_t(RecordText.size()))));
    w.writeEndElement();
}

void TRorazodModel::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    QString useAs, record;
    ReadCompXmlWithChild(*this, r, version, report, QStringLiteral("Model"), [&](QXmlStreamReader& e, const QString&) {
        useAs = e.attributes().value(QLatin1String("UseAs")).toString();
        // Reading the text also consumes the element's end, so no separate skip is needed.
        record = e.readElementText(QXmlStreamReader::SkipChildElements);
    });
    // Runs after the component has been read, since it depends on the loaded Standard and
    // SupportName.
    if (Standard && BareSupportName(SupportName) == QLatin1String("MODEL"))
        RebuildDefaultVectorIcon(*this);
    RecordText = crlfText(record);
    UseAs.setText(useAs.left(12));
}

} // namespace rz
