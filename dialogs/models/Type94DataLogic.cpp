/*
 * Drives the dialog of a TYPE94 model on top of the general component dialog. LoadForm and
 * StoreForm call the base class first and then move name, variant, output and protection between
 * the component and the fields. Two paths change the model itself: editing its text, which can
 * rebuild the form's data when the header differs, and choosing a variant, which applies that
 * variant's template and exchanges the header in the text. The editors and the password question
 * come as functions in type94_; an absent one turns its action off.
 */
#include "dialogs/models/Type94DataLogic.h"

#include "dialogs/models/ModelDataLogic.h"
#include "dialogs/models/ModelReader.h"
#include "editor/CircuitDocument.h"
#include "model/RoundEven.h"
#include "model/Template.h"
#include "model/Traversal.h"
#include "model/components/Model.h"
#include "services/MsgBoxes.h"
#include "services/StreamHelpers.h"
#include "services/TextFileHelpers.h"

#include <algorithm>
#include <array>

namespace rz {

namespace {

// Indexed by the variant, in the order of kVariantNames and VariantItems. A new variant needs an
// entry in each, and the clamps to 3 must follow.
constexpr std::array<const char*, 4> kVariantFiles = {"nTYPE94T.sup", "nTYPE94I.sup", "nTYPE94N.sup",
                                                      "nTYPE94NT.sup"};
constexpr std::array<const char*, 4> kVariantNames = {"NTYPE94T", "NTYPE94I", "NTYPE94N", "NTYPE94NT"};

QString type94Text8(const QByteArray& b) { return AnsiToText(std::string_view(b.constData(), size_t(b.size()))); }

// A template's help as the model text it carries (a rich help text is made
// plain first).
QByteArray type94TemplateText(const QByteArray& help)
{
    if (!help.startsWith("{\\rtf"))
        return help;
    QString t = RtfToPlainText(std::string_view(help.constData(), size_t(help.size())));
    // Going through "\n" first keeps a "\r\n" that is already there from becoming "\r\r\n".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QByteArray::fromStdString(TextToAnsi(t));
}

} // namespace

// Takes the part from the start mark up to the end mark from `source`; the text around it and the
// end mark itself stay those of `target`. With S and E for the marks, "aS1Eb" and "cS2Ed" give
// "aS2Eb". If a mark is absent or the two are out of order in either text, `target` comes back
// unchanged.
QByteArray ExchangeModelHeader(const QByteArray& target, const QByteArray& source)
{
    static const QByteArray start("-- Start header");
    static const QByteArray end("-- End header");
    const qsizetype c = target.indexOf(start);
    const qsizetype e = target.indexOf(end);
    const qsizetype s = source.indexOf(start);
    const qsizetype f = source.indexOf(end);
    if (c < 0 || e < 0 || s < 0 || f < 0 || c >= e || s >= f)
        return target;
    return target.left(c) + source.mid(s, f - s) + target.mid(e);
}

Type94DataFormLogic::Type94DataFormLogic(UiServices& ui, CompDataServices services, Type94Services type94)
    : CompDataFormLogic(ui, std::move(services)), type94_(std::move(type94))
{
}

const QStringList& Type94DataFormLogic::VariantItems()
{
    static const QStringList items = {QStringLiteral("THEVENIN"), QStringLiteral("ITERATED"),
                                      QStringLiteral("NORTON"), QStringLiteral("NORTON-transmission")};
    return items;
}

const QStringList& Type94DataFormLogic::OutputItems()
{
    static const QStringList items = {QStringLiteral("0 - No"), QStringLiteral("1 - Current"),
                                      QStringLiteral("2 - Voltage"), QStringLiteral("3 - Current&Voltage"),
                                      QStringLiteral("4 - Power&Energy")};
    return items;
}

QString Type94DataFormLogic::VariantFile(int variant)
{
    return QLatin1String(kVariantFiles[size_t(std::clamp(variant, 0, 3))]);
}

QString Type94DataFormLogic::VariantSupportName(int variant)
{
    return QLatin1String(kVariantNames[size_t(std::clamp(variant, 0, 3))]);
}

// The cast is unchecked, so EditedComp must be a TRorazodModel whenever this is called.
TRorazodModel& Type94DataFormLogic::Model() const { return static_cast<TRorazodModel&>(*EditedComp); }

void Type94DataFormLogic::LoadForm(bool withData, bool withNodes)
{
    CompDataFormLogic::LoadForm(withData, withNodes);
    TRorazodModel& c = Model();
    ProtectChecked = c.IsProtected();
    ModelName = c.GetModelName();
    // A stored value beyond the list is shown as the last item, and StoreForm writes that item
    // back unless another is chosen.
    VariantIndex = std::clamp(int(c.ModelVariant), 0, int(VariantItems().size()) - 1);
    OutputIndex = std::clamp(int(c.Output), 0, int(OutputItems().size()) - 1);
    Caption = QStringLiteral("TYPE94: ") + KindKey;
}

bool Type94DataFormLogic::StoreForm()
{
    // The fields below are stored even if the base class returns false; that result only keeps
    // other components from being changed. An index of -1 is stored as 0.
    bool result = CompDataFormLogic::StoreForm();
    TRorazodModel& c = Model();
    c.Output = uint8_t(std::clamp(OutputIndex, 0, int(OutputItems().size()) - 1));
    c.Id = ModelName.trimmed();
    c.ModelVariant = uint8_t(std::clamp(VariantIndex, 0, int(VariantItems().size()) - 1));
    c.Protected = ProtectChecked;
    // Other components change only for a dialog that is about to close.
    if (result && c.DataString != OpenedDataString)
        result = replaceOthers();
    return result;
}

bool Type94DataFormLogic::replaceOthers() { return ReplaceSameModels(Ui(), Model(), ModelName, false); }

void Type94DataFormLogic::ProtectBoxMouseDown()
{
    if (!type94_.AskPassword)
        return;
    // Wraps the function in the interface that ProtectBoxClick takes. It keeps only a reference,
    // so it must not outlive type94_.AskPassword; here it lives for this one call.
    class Prompt : public PasswordPrompt {
    public:
        explicit Prompt(const std::function<QByteArray(bool)>& ask) : ask_(ask) {}
        QByteArray AskPassword(bool confirm) override { return ask_(confirm); }

    private:
        const std::function<QByteArray(bool)>& ask_;
    } prompt(type94_.AskPassword);
    const TMasterPassword master = type94_.Master ? type94_.Master() : TMasterPassword{};
    ProtectChecked = ProtectBoxClick(prompt, *EditedComp, ProtectChecked, master);
}

void Type94DataFormLogic::EditModfile94Click()
{
    if (!type94_.EditModelText || !EditEnabled())
        return;
    TRorazodModel& c = Model();
    StoreData();
    const TModelReader reader;
    QStringList h1, h2;
    reader.ReadModHeader(type94Text8(c.DataString), h1);
    // The editor works on a copy, so an edit that returns false leaves the model text alone.
    QByteArray text = c.DataString;
    if (!type94_.EditModelText(text))
        return;
    c.DataString = text;
    reader.ReadModHeader(type94Text8(c.DataString), h2);
    // With an unchanged header the new text is all there is to store; name, nodes and data stay.
    if (h2 == h1)
        return;
    // StoreForm writes ModelName to the component's Id, so the old name must not stay in the
    // field.
    ModelName = c.GetModelName();
    TTemplate t;
    t.AssignFromComp(&c);
    // The template starts from the component and is compared with it only after ModStrToSup has
    // succeeded with the new text. Without a difference the component keeps its nodes and data.
    if (type94_.ModStrToSup && type94_.ModStrToSup(type94Text8(c.DataString), t) && reader.ModelHeaderModified(t, c)) {
        t.Image.SetIcon(c.Image.Icon());
        t.Kind = c.Kind;
        c.ApplyTemplate(t, false, true, true, true);
        ResetIndexLists();
        LoadData();
    }
}

void Type94DataFormLogic::RecordBtn2Click()
{
    if (type94_.EditRecord)
        type94_.EditRecord(*EditedComp);
}

void Type94DataFormLogic::Type94TypeClick(int index)
{
    if (index < 0 || index >= int(VariantItems().size()))
        return;
    TRorazodModel& c = Model();
    TTemplate t;
    if (!t.LoadFromFile(Ui(), VariantFile(index), true)) {
        // An empty template would strip nodes and icon: the component and
        // the choice stay as they were.
        return;
    }
    // The component changes only from here on, after the template has loaded. ModelVariant itself
    // follows later, in StoreForm.
    VariantIndex = index;
    c.SupportName = VariantSupportName(index);
    t.SetDataCount(c.DataCount());
    c.ApplyTemplate(t, false, false, false, false);
    // Only the header comes from the template, so changes made in the rest of the model text
    // survive a change of variant.
    c.DataString = ExchangeModelHeader(c.DataString, type94TemplateText(t.Help));
    ResetIndexLists();
    LoadNodes();
}

} // namespace rz
