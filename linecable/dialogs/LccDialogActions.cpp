/*
 * Carries out the line/cable dialog's buttons: OK, Run, Verify, View, Import and Export. The edits
 * live in op_, while xo_ stands for the component in the circuit and supplies the services,
 * variables, result folder and owning list. Control values come in through Fields, and what the
 * window must do goes out through Hooks, each of which may be unset. OK and Verify share
 * RunBtnClick for making a model and read its result from LastRunSucceeded. OK copies Fields into
 * op_ first, then decides whether a new model is needed, and passes a template on to its
 * references last.
 */
#include "linecable/dialogs/LccDialogActions.h"
#include "common/AtomicFile.h"
#include "services/StreamReader.h"
#include "services/BoundedFile.h"

#include "linecable/engine/LccEngine.h"
#include "linecable/model/LCCComponent.h"
#include "model/CircuitContext.h"
#include "model/ComponentKind.h"
#include "model/ObjectStream.h"
#include "model/Traversal.h"
#include "model/Variables.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace rz {

namespace {

// The version word readQlcData falls back on when a file does not fit kObjectStreamVersion.
constexpr uint16_t kStreamForm74 = 0x0704;
const QString kQlcFilter = QStringLiteral("Line/Cable file (*.qlc)");

QString baseName(const QString& fileName)
{
    return QString::fromStdString(ExtractBaseName(fileName.toStdString()));
}

// Writes bytes whole or not at all.
bool writeWhole(const QString& fileName, const QByteArray& bytes, QString& error)
{
    // Through a link to its file; a name that is a loop of links is refused.
    try {
        common::writeFileAtomically(QFile::encodeName(fileName).toStdString(),
                                    std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// The section's stream form read with the given version word into `into`;
// true only when the record read and ended with the data.
bool readStreamForm(const QByteArray& data, uint16_t version, TLCCData& into, QString& error)
{
    TStreamReader b(data);
    try {
        // A failed read may leave the section half filled, so callers pass a scratch object and
        // copy from it only after true.
        into.LoadFromStream(b, version);
    } catch (const EModelError& e) {
        error = e.message();
        return false;
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
        return false;
    }
    // Data left over after the record give false with an empty error; readQlcData tells that case
    // from an exception by the empty text.
    return b.AtEnd();
}

} // namespace

TLccDialogActions::TLccDialogActions(TRorazodLCC& op, TRorazodLCC& xo) : op_(op), xo_(xo) {}

UiServices& TLccDialogActions::ui()
{
    CircuitContext* ctx = xo_.Context();
    // Without a circuit the messages go to quiet_, so callers never have to test for null.
    return ctx ? ctx->Ui() : static_cast<UiServices&>(quiet_);
}

TVariables* TLccDialogActions::vars() const { return xo_.Vars(); }

QString TLccDialogActions::Path() const
{
    // Callers append file names directly, so the folder must bring its own trailing separator.
    // Without a circuit the path is empty and the names become relative ones.
    CircuitContext* ctx = xo_.Context();
    return ctx ? ctx->ResultDir() : QString();
}

// Climbs from the owning list through Parent to the outermost one, so that scans for templates and
// references also reach other groups. A list of another type ends the climb, and a component
// without an owner gives null.
const TRorazodCustomList* TLccDialogActions::circuit() const
{
    const TRorazodCustomList* list = xo_.OwnerList;
    const auto* objects = dynamic_cast<const TRorazodObjectList*>(list);
    while (objects && objects->Parent) {
        objects = objects->Parent;
        list = objects;
    }
    return list;
}

// An unset hook counts as a valid page.
bool TLccDialogActions::validate() { return !Hooks.ValidateCurrentPage || Hooks.ValidateCurrentPage(); }

QString TLccDialogActions::folderForFiles() const
{
    // ExportQlc puts its own slash between folder and name, so trailing ones are cut: "lines//"
    // becomes "lines".
    QString folder = LineCablesFolder;
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return folder;
}

// ---------------------------------------------------------------- OK

bool TLccDialogActions::OkBtnClick()
{
    // False means the OK is refused. What was copied into op_ up to that point stays there, so a
    // later OK compares and checks it afresh.
    if (!validate())
        return false;
    if (Hooks.StoreNodeNames)
        Hooks.StoreNodeNames();
    // The references carry the name the component has in the circuit; the
    // copy's name may already be changed by an import or a refused OK.
    const QString oldName = xo_.Id;
    op_.Template = Fields.Template;
    // A template is never embedded, whatever the box says.
    op_.Embed = Fields.Template ? false : Fields.Embed;
    op_.InternalLCC = Fields.InternalCalculation;
    op_.LengthInIcon = Fields.LengthInIcon;
    op_.Id = Fields.ObjectName;
    // Compared before the comment, label, order and icon settings are copied from Fields, so
    // editing only those here does not bring up the recalculation question.
    const bool same = op_.SameAs(xo_);
    TVariables* v = vars();
    // A component without a variable list counts as evaluated. Otherwise the references are
    // brought up to date before the test below asks whether variables are used.
    const bool evaluated = !v || v->IsEvaluated();
    if (!evaluated)
        op_.UpdateVarRefs(0);
    // A new model is due when the data changed, when there is no model text, or when variables in
    // use were not evaluated. An unchanged component with its text and evaluated variables goes
    // straight on to the name.
    if (!same || op_.DataString.isEmpty() || (!evaluated && op_.UsesVariables(true))) {
        // Data no model can be made of stay in the dialog.
        if (!CheckSectionData())
            return false;
        // Set before the question, so that answering No leaves the component marked; a successful
        // run clears the mark again.
        op_.NeedsUpdate = true;
        const ModalResult r =
            ShowMessageBox2(ui(), QStringLiteral("The model must be recalculated."),
                            QStringLiteral("Do you want to generate it now?"), DlgType::Warning, mbYesNoCancel);
        if (r == ModalResult::Yes) {
            RunBtnClick(TSender::Ok);
            // A model the making refused is no model: the section would be
            // kept with what its text held before (an imported matrix file)
            // and written as its model. The dialog stays open on the page
            // whose data the making refused.
            if (!LastRunSucceeded) {
                if (Hooks.ShowModelPage)
                    Hooks.ShowModelPage();
                return false;
            }
            // The name the run asked for is the component's: not asked again.
            op_.Id = Fields.ObjectName.trimmed();
        } else if (r == ModalResult::No) {
            // The old text no longer belongs to the edited data. Emptied, it also makes the next
            // OK ask again.
            op_.DataString.clear();
        } else {
            return false;
        }
        // Read by propagateTemplate, which then discards the references' model texts as well.
        UpdateLCC = op_.Template;
    }
    if (op_.Id.isEmpty()) {
        QString name;
        if (!ui().inputQuery(QStringLiteral("Name required!"), QStringLiteral("Specify a line/cable name"), name))
            return false;
        op_.Id = name.trimmed();
        Fields.ObjectName = op_.Id;
        if (Hooks.UpdateCaption)
            Hooks.UpdateCaption(op_.Id);
    }
    // An unchanged component is not held back by a name it already shared.
    if (!same && !CheckTemplateName())
        return false;
    op_.Comment = Fields.Comment.left(78);
    op_.Unopened = false;
    op_.Caption = Fields.Label;
    bool isNumber = false;
    const int order = Fields.Order.trimmed().toInt(&isNumber);
    // Text that is no whole number keeps the previous order: " 12 " gives 12, "abc" changes
    // nothing.
    if (isNumber)
        op_.Order = order;
    op_.HiddenFromControls(Fields.Hide, Fields.HideText);
    op_.SinglePhaseIcon = Fields.SinglePhase;
    // Comes after the last point where OK can be refused, so the references in the circuit are not
    // touched while the dialog stays open.
    if (op_.Template)
        propagateTemplate(oldName);
    return true;
}

// Returns true when the section has no fault. Otherwise the message comes first, and then the hook
// may lead the user to the faulty value.
bool TLccDialogActions::CheckSectionData()
{
    const std::optional<TSectionFault> fault = CheckSection(op_.LCCData.ToSectionRecord());
    if (!fault)
        return true;
    ShowError2(ui(), QString::fromStdString(fault->Message),
               QStringLiteral("Please correct the error before you continue."));
    if (Hooks.ShowSectionFault)
        Hooks.ShowSectionFault(*fault);
    return false;
}

// Names are compared trimmed and without regard to case, so " Line1" collides with "LINE1". Both
// op_ and xo_ are left out of the count because they are the same component, and references do not
// count since they share the name by design.
bool TLccDialogActions::CheckTemplateName()
{
    const QString name = op_.Id.trimmed();
    if (!op_.Template || name.isEmpty())
        return true;
    const TRorazodCustomList* top = circuit();
    if (!top)
        return true;
    const QString key = name.toUpper();
    int n = 0;
    TCompScan scan(*top);
    while (TRorazodComp* c = scan.Next()) {
        auto* l = dynamic_cast<TRorazodLCC*>(c);
        if (l && l != &xo_ && l != &op_ && l->Kind == ckLcc && l->Template &&
            l->Id.trimmed().toUpper() == key)
            ++n;
    }
    if (n < 1)
        return true;
    ShowError2(ui(),
               QStringLiteral("This LCC template shares the name ") + baseName(op_.Id) + QStringLiteral(" with (") +
                   QString::number(n) + QStringLiteral(") other template") + (n > 1 ? QStringLiteral("s") : QString()) +
                   QStringLiteral("."),
               QStringLiteral("Rename the template!"));
    return false;
}

void TLccDialogActions::propagateTemplate(const QString& oldName)
{
    const TRorazodCustomList* top = circuit();
    // A template without a name has no references: an unnamed reference
    // names no template.
    if (!top || oldName.isEmpty())
        return;
    // The references are only collected during the scan. Another template of the old name may turn
    // up late in it, and the return must then leave all of them unchanged.
    std::vector<TRorazodLCC*> references;
    TCompScan scan(*top);
    while (TRorazodComp* c = scan.Next()) {
        auto* l = dynamic_cast<TRorazodLCC*>(c);
        if (!l || l == &xo_ || l == &op_)
            continue;
        // Another template with the old name keeps its references.
        if (l->Kind == ckLcc && l->Template && l->Id == oldName)
            return;
        if (l->Kind == ckLccReference && l->Id == oldName)
            references.push_back(l);
    }
    const bool renamed = op_.Id != oldName;
    for (TRorazodLCC* r : references) {
        // When neither the name changed nor a new model was called for, a reference keeps its
        // model text and still receives the data below.
        if (UpdateLCC || renamed) {
            r->DataString.clear();
            r->NeedsUpdate = true;
        }
        r->Id = op_.Id;
        r->LCCData.Assign(op_.LCCData);
        r->MatrixData.Assign(op_.MatrixData);
        r->InternalLCC = op_.InternalLCC;
        r->UpdateIcon();
    }
}

// ---------------------------------------------------------------- Run

void TLccDialogActions::RunBtnClick(TSender sender)
{
    // Cleared first, so that each early return below reads as a failure to OkBtnClick and
    // VerifyBtnClick.
    LastRunSucceeded = false;
    // The other two senders have validated the page before they call.
    if (sender == TSender::Run && !validate())
        return;
    const QString entryName = op_.Id;
    // The run needs the name from the name box in op_.Id, but only for its duration. The
    // destructor puts the entry name back on every way out, exceptions included, which is why
    // OkBtnClick sets the new name itself afterwards.
    struct RestoreName {
        TRorazodLCC& lcc;
        QString name;
        ~RestoreName() { lcc.Id = name; }
    } restore{op_, entryName};

    // Variables are evaluated and their references updated before the check, so that it judges the
    // values the model will be made of.
    if (TVariables* v = vars())
        v->Evaluate(1, false, -1, -1);
    op_.UpdateVarRefs(0);
    if (!CheckSectionData())
        return;

    QString name = Fields.ObjectName.trimmed();
    if (name.isEmpty()) {
        if (!ui().inputQuery(QStringLiteral("Empty object name!"), QStringLiteral("Specify a line/cable name"), name))
            return;
        Fields.ObjectName = name;
        if (Hooks.UpdateCaption)
            Hooks.UpdateCaption(name);
    }
    op_.Id = name;

    // The model making sorts the cables by descending conductor count,
    // keeping the order of equal ones; the panel follows its cable.
    const auto& cables = op_.LCCData.Cables;
    // Must run before PrepareRun, while the cables still have their old order. Each later cable
    // with more conductors moves ahead and each earlier one with fewer falls behind; equal counts
    // change nothing. With counts 1, 3, 2 and cable 1 shown, both others move ahead and the
    // position becomes 3, as in the sorted 3, 2, 1.
    if (Fields.CablePanelShown && Fields.LastCPos >= 1 && Fields.LastCPos <= int(cables.size())) {
        const int p = Fields.LastCPos - 1;
        const int own = cables[size_t(p)].NumCond;
        int pos = Fields.LastCPos;
        for (int j = 0; j < int(cables.size()); ++j) {
            if (j > p && cables[size_t(j)].NumCond > own)
                ++pos;
            if (j < p && cables[size_t(j)].NumCond < own)
                --pos;
        }
        Fields.LastCPos = pos;
        if (Hooks.SetCableNumber)
            Hooks.SetCableNumber(pos);
    }

    op_.InternalLCC = Fields.InternalCalculation;
    const bool ok = op_.PrepareRun(Path(), 0, true, sender == TSender::Verify);
    LastRunSucceeded = ok;
    // A run for Verify shows no success message and does not clear NeedsUpdate here, so OK still
    // has to settle the model.
    if (ok && sender != TSender::Verify) {
        if (op_.InternalLCC)
            ShowInformation(ui(), QStringLiteral("New model has been successfully generated."));
        else
            ShowInformation2(ui(), QStringLiteral("New files have been successfully generated and are located in"),
                             Path());
        op_.NeedsUpdate = false;
    }
}

// ---------------------------------------------------------------- Verify

void TLccDialogActions::VerifyBtnClick()
{
    if (!validate())
        return;
    const bool internal = Fields.InternalCalculation;
    // Only then can the stored text serve as the library file. Any use of variables forces a run,
    // since their values may differ from those in the text.
    const bool upToDate =
        op_.SameAs(xo_) && !op_.DataString.isEmpty() && !op_.UsesVariables(true) && !internal;
    // One library file for the model text and the verification: named as
    // the run names the model, after the name box.
    auto libraryFile = [this](QString& file) {
        QString name = Fields.ObjectName.trimmed();
        if (name.isEmpty())
            name = op_.Id.trimmed();
        const QString base = LccModelBaseName(name);
        if (base.isEmpty()) {
            ShowError2(ui(), QStringLiteral("No file name can be made of the line/cable name \"%1\".").arg(name),
                       QStringLiteral("Specify a line/cable name"));
            return false;
        }
        // Must match the name the run gives its file, or the verification would read another one.
        file = Path() + base + QStringLiteral(".lib");
        return true;
    };
    QString libFile;
    if (upToDate) {
        if (!libraryFile(libFile))
            return;
        QString error;
        if (!writeWhole(libFile, op_.DataString, error)) {
            ShowError2(ui(), QStringLiteral("Cannot write ") + libFile, error);
            return;
        }
    } else {
        // Only the external calculation asks first; an internal one runs at once, and any answer
        // but Yes ends the verification.
        if (!internal && ShowMessageBox2(ui(), QStringLiteral("Zod and LIB files are not up to date."),
                                         QStringLiteral("Do you want to run Zod to generate new files?"),
                                         DlgType::Warning, mbYesNo) != ModalResult::Yes)
            return;
        RunBtnClick(TSender::Verify);
        // The file name is formed after the run, because the run may have asked for a missing name
        // and put it into Fields.
        if (!LastRunSucceeded || !libraryFile(libFile))
            return;
    }
    // For this model type an internal calculation ends with the run, and VerifyModel is not
    // called.
    if (internal && op_.LCCData.ModelType == 5)
        return;
    TLccVerifyOutcome outcome;
    if (!Hooks.VerifyModel || !Hooks.VerifyModel(op_, libFile, outcome))
        return;
    // The outcome's kind picks the result file. The scan's files are deleted only after its
    // results were shown with true returned; the power frequency branch deletes nothing.
    if (outcome.Kind == 1) {
        if (Hooks.ShowPowerFrequencyResults)
            Hooks.ShowPowerFrequencyResults(Path() + QStringLiteral("xVerifyf.lis"));
    } else if (Hooks.ShowScanResults && Hooks.ShowScanResults(Path() + QStringLiteral("xVerify.lis"), outcome.Phases)) {
        DeleteVerifyFiles(Path(), false);
    }
}

// ---------------------------------------------------------------- View, definitions, Help

void TLccDialogActions::ViewBtnClick()
{
    // Imported matrices are shown without validating the page; the cross-section needs valid page
    // data first.
    if (Fields.MatrixImportSelected) {
        if (Hooks.ShowLccMatrices)
            Hooks.ShowLccMatrices(op_);
        return;
    }
    if (validate() && Hooks.ShowCrossSection)
        Hooks.ShowCrossSection(op_);
}

void TLccDialogActions::DefinitionBtnClick()
{
    if (Hooks.EditDefinitions)
        Hooks.EditDefinitions(op_);
}

void TLccDialogActions::HelpBtnClick()
{
    if (Hooks.ShowHelp)
        Hooks.ShowHelp(kLccDialogHelpContext);
}

// ---------------------------------------------------------------- Import, Export

void TLccDialogActions::ImportBtnClick()
{
    QString fileName;
    if (!ImportQlc(fileName))
        return;
    op_.Id = baseName(fileName);
    Fields.ObjectName = op_.Id;
    // Set before the controls load, since the imported section may have fewer cables than the
    // number shown until now.
    Fields.LastCPos = 1;
    if (Hooks.LoadAllControls)
        Hooks.LoadAllControls();
    if (Hooks.ShowModelPage)
        Hooks.ShowModelPage();
    if (Hooks.UpdateCaption)
        Hooks.UpdateCaption(op_.Id);
}

// The file name is handed back only after the section was read; on false it stays as the caller
// had it.
bool TLccDialogActions::ImportQlc(QString& fileName)
{
    const QString chosen = ui().openFileName(QStringLiteral("Import Model"), folderForFiles(), kQlcFilter);
    if (chosen.isEmpty())
        return false;
    QByteArray data;
    try {
        // The size limit keeps a wrongly chosen huge file from being loaded into memory.
        data = ReadBoundedFile(chosen, kMaxSectionFileBytes, "line/cable section file");
    } catch (const common::FileReadError& e) {
        ShowError2(ui(), QStringLiteral("Cannot read ") + chosen, QString::fromStdString(e.what()));
        return false;
    }
    if (data.isEmpty())
        return false;
    if (!readQlcData(data, chosen))
        return false;
    fileName = chosen;
    return true;
}

bool TLccDialogActions::readQlcData(const QByteArray& data, const QString& fileName)
{
    // 0 is an unknown format, and 1 and 2 have readers of their own that fill op_ directly; any
    // other version goes on to the stream form below.
    const int version = TLCCData::QlcVersion(data);
    if (version == 0) {
        ShowError(ui(), QStringLiteral("Incorrect file format"));
        return false;
    }
    try {
        double rho = 0, freq = 0, length = 0;
        if (version == 1) {
            op_.LCCData.ReadQlcOld(data, rho, freq, length);
            return true;
        }
        if (version == 2) {
            op_.LCCData.ReadQlc(data, rho, freq, length);
            return true;
        }
    } catch (const EModelError& e) {
        ShowError2(ui(), fileName, e.message());
        return false;
    }
    // The stream form as Export writes it; a file that does not end with
    // the record is tried in the 7.4 form.
    TLCCData fresh(nullptr);
    QString error;
    // Both attempts read into objects of their own, so op_ keeps its section when neither form
    // fits.
    if (!readStreamForm(data, kObjectStreamVersion, fresh, error)) {
        TLCCData older(nullptr);
        QString olderError;
        if (!readStreamForm(data, kStreamForm74, older, olderError)) {
            // The first attempt's message is shown, as that is the current form. It is empty when
            // the record was read but data followed it, and the general text then takes its place.
            ShowError2(ui(), fileName,
                       error.isEmpty() ? QStringLiteral("Incorrect file format") : error);
            return false;
        }
        fresh.Assign(older);
        fresh.PhaseConductors = older.PhaseConductors;
    }
    const std::vector<int32_t> conductors = fresh.PhaseConductors;
    op_.LCCData.Assign(fresh);
    // The phase conductors are set separately after Assign, here as for the older form, so that
    // they arrive whatever Assign does with them.
    op_.LCCData.PhaseConductors = conductors;
    return true;
}

void TLccDialogActions::ExportBtnClick()
{
    // A nameless component proposes its support name instead.
    const QString proposal = op_.Id.isEmpty() ? op_.SupportName.get() : op_.Id;
    if (!validate())
        return;
    QString fileName;
    ExportQlc(fileName, proposal);
}

bool TLccDialogActions::ExportQlc(QString& fileName, const QString& proposal)
{
    // A name passed in is used as it is, without the file dialog; an empty one is filled with the
    // user's choice.
    if (fileName.isEmpty()) {
        const QString folder = folderForFiles();
        const QString start =
            (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + baseName(proposal) + QStringLiteral(".qlc");
        QString chosen = ui().saveFileName(QStringLiteral("Save Model As"), start,
                                           QStringLiteral("Line/Cable file (*.qlc)|*.qlc|Any file (*.*)|*.*"));
        if (chosen.isEmpty())
            return false;
        // Only a name without a suffix gets one: "line" becomes "line.qlc", while "line.txt"
        // stays.
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".qlc");
        fileName = chosen;
    }
    QString error;
    if (!writeWhole(fileName, op_.LCCData.StreamBytes(), error)) {
        ShowError2(ui(), QStringLiteral("Cannot write ") + fileName, error);
        return false;
    }
    return true;
}

} // namespace rz
