/*
 * Builds a complete engine deck from a circuit and puts it in place as one file. A first pass over
 * the components checks their data, prepares them and sets the flags that decide which blocks the
 * deck needs. A second pass sends each component to the card writers for its kind, which fill
 * temporary section files or the deck itself. The sections are then joined in the engine's order
 * with their closing cards. Flags, counters and the current component are shared with the card
 * writers through the object's fields, so the passes must run in this order. Errors travel as
 * exceptions and end in one message.
 */
#include "deck/ZodFile.h"

#include "common/ComponentName.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "common/AtomicFile.h"
#include "deck/HeaderCards.h"
#include "deck/UserDefined.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/RunDataCheck.h"
#include "model/Traversal.h"
#include "model/Variables.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "model/components/USP.h"
#include "transformers/TransformerRecords.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace rz {

namespace {

// Deck items used as counts and codes: halves go to the even neighbour.
int rounded(const TRorazodComp& c, int n) { return static_cast<int>(std::nearbyint(c.GetDataValue(n))); }

// The folder part of a path (without the last delimiter) and the file part.
void splitPath(const QString& path, QString& folder, QString& file)
{
    // Without any delimiter the index is -1, so the folder is empty and mid(0) returns the whole
    // path as the file.
    const int slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    folder = slash >= 0 ? path.left(slash) : QString();
    file = path.mid(slash + 1);
}

QString sameSeparators(QString folder)
{
    folder.replace(u'\\', u'/');
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// The values index the array of section files, so SectionCount must stay last. The order of the
// names has no effect on the deck; assemble sets that.
enum SectionId {
    Control, Branch, Source, Switch, UserDef, M59, UM, Curr, Volt, Flux, Freq, Slave,
    // Blocks that stand after the "$PARAMETER" block but must have named
    // their Variables for it: written before it, put in their places after.
    LoadFlow, RlcF, SectionCount
};

} // namespace

// Needs a component that is not null; the place is given by the first phase of its first node.
QString DeckComponentName(const TRorazodComp* c)
{
    return "component " + c->SupportName + " at node " + c->GetNodeName(1, 1, false).trimmed();
}

// The second argument is ignored; the words come from UnknownMemberRefusal.
void ThrowUnknownMemberName(const TRorazodComp& c, const char*)
{
    throw EDeckError(UnknownMemberRefusal(c).toStdString());
}

void ThrowMissingWriter(const char* writer, const TRorazodComp* c)
{
    QString msg = QStringLiteral("The card writer ") + QLatin1String(writer) + " is not available";
    if (c)
        msg += ": " + DeckComponentName(c) + " cannot be written";
    throw EDeckError(msg.toStdString());
}

namespace {

// The additional cards of one position, as the card groups call them.
TAdditionalCards additionalOf(TZodFile& z)
{
    // The returned function keeps a reference to the writer and must not outlive it.
    return [&z](TCardStream& f, int position, bool before) { z.WriteAdditionalCards(f, position, before); };
}

// Returns the writer itself so that the call can follow directly. An empty one is refused by name
// here, before calling it would throw an error that says nothing of the component.
template <class F>
F& need(F& writer, const char* name, const TRorazodComp* c)
{
    if (!writer)
        ThrowMissingWriter(name, c);
    return writer;
}

} // namespace

// The twelve section files of one call: owner-only temporary files that
// vanish with this object, so a failed call leaves none behind.
struct TZodFile::Sections {
    // The stream is built on the file, so file must be declared first: it is then constructed
    // before out and destroyed after it.
    struct File {
        QTemporaryFile file;
        TCardStream out{file};
    };
    std::array<std::unique_ptr<File>, SectionCount> files;

    Sections()
    {
        // If one file cannot be opened, the exception destroys the array, and the files already
        // made go with it.
        for (auto& f : files) {
            f = std::make_unique<File>();
            f->file.setFileTemplate(QDir::tempPath() + QStringLiteral("/ZodXXXXXX"));
            if (!f->file.open())
                throw EDeckError("Unable to create temporary file.");
            f->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    TCardStream& operator[](SectionId id) { return files[id]->out; }

    // The file's own words where it has them, else the system's.
    static QString reason(const QFileDevice& f)
    {
        // The code is read first, since the calls below could change errno.
        const int code = errno;
        if (f.error() != QFileDevice::NoError && f.errorString() != QLatin1String("Unknown error"))
            return f.errorString();
        return code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : f.errorString();
    }

    // Copies the section to the end of the deck. A section left in high
    // precision is switched back, so the cards after it are read narrow.
    void append(SectionId id, TCardStream& deck)
    {
        QTemporaryFile& f = files[id]->file;
        // The cards wait in the file's buffer: a full disk shows here first.
        errno = 0;
        // Cleared beforehand so that reason cannot report an error left over from an earlier call.
        if (!f.flush())
            throw EDeckError(("Writing the section file " + f.fileName() + " failed: " + reason(f)).toStdString());
        // After writing, the position is at the end, and reading from there would copy nothing.
        if (!f.seek(0))
            throw EDeckError(("Reading the section file " + f.fileName() + " failed: " + reason(f)).toStdString());
        char buffer[65536];
        for (;;) {
            const qint64 n = f.read(buffer, sizeof buffer);
            if (n < 0)
                throw EDeckError(("Reading the section file " + f.fileName() + " failed: " + reason(f)).toStdString());
            if (n == 0)
                break;
            deck.WriteBytes(buffer, n);
        }
        // The bytes were copied without going through the deck's own card methods, so its
        // precision flag knows nothing of the wide cards. It is set by hand first, to let the
        // switch back start from the true state.
        if (files[id]->out.NowHighPr) {
            deck.NowHighPr = true;
            deck.SwitchVintage(false);
        }
    }
};

// With an owner the variables are the document's own, reached by pointer, so the document must
// outlive this object.
TZodFile::TZodFile(CircuitDocument& owner) : FOwner(&owner), vars_(&owner.Vars) {}

// Without a document there is no user interface, and WriteZodFile returns false at once. The
// caller's variables are not copied and must stay alive.
TZodFile::TZodFile(const TVariables& vars, TZodOptions options) : vars_(&vars), options_(std::move(options)) {}

UiServices* TZodFile::Ui() const { return FOwner ? &FOwner->Ui() : nullptr; }

// Returns true once the file is in place, even when warnings are shown. With bodyOnly the header,
// the request cards and the closing blocks are left out; with markedOnly just the selected
// components take part.
bool TZodFile::WriteZodFile(const QString& fileName, bool markedOnly, bool bodyOnly, int knt)
{
    if (!FOwner)
        return false;
    CircuitDocument& doc = *FOwner;
    // The settings are taken from the document at each call, so changes made between two runs take
    // effect.
    Header = doc.Header;
    KNT = knt;
    FileName = fileName;
    ObjectList = &doc.RootList;
    ActiveList = doc.ActiveList;
    vars_ = &doc.Vars;
    aUseParser = doc.Vars.UseParser();
    aResultDir = doc.ResultDir();
    ProjectName = doc.FileName;
    options_.SortByCard = Header.SortByCard;
    options_.HighResolution = Header.HighResolution;
    options_.ResultDir = aResultDir;

    FieldWarnings.clear();
    TypedFieldWarnings.clear();
    EmptyNotes.clear();
    // A Variable added since the last evaluation (a word typed where a
    // number belongs) has its deck name only once they are made again.
    if (!aUseParser)
        doc.Vars.MakeDeckNames();
    // A null error stands for success below, so each handler must put text into it.
    QString error;
    try {
        // The deck is made in memory and put in place whole, so a failed
        // call leaves the file from before as it was.
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        TCardStream deck(bytes);
        // Must come before the header: the request cards already need the machine count and the
        // load-flow flag found here. It also precedes the section files, so a circuit refused for
        // its data creates none.
        prepareComponents(markedOnly);
        Sections sections;
        const TAdditionalCards additional = additionalOf(*this);
        if (!bodyOnly) {
            WriteDeckHeader(deck, Today(), ProjectName, additional);
            WriteRequestCards(deck, Header, UMNo, LoadFlowPresent, ActiveList ? *ActiveList : *ObjectList);
        }
        WritePathRequests(deck, Header.AutoPath, FileName, USPPresent, StatSwitchLinearPresent);
        if (!bodyOnly)
            WriteMiscCards(deck, Header, *ObjectList, additional);
        // TACS cards go into the control section ahead of the MODELS cards, which are added to the
        // same file.
        if (TACSPresent || Header.TACSHybrid)
            need(Writers.WriteTacsSection, "WriteTacsSection", nullptr)(*this, sections[Control], Header.AutoPath);
        if (ModelPresent && !need(Writers.WriteModelsSection, "WriteModelsSection", nullptr)(*this, sections[Control]))
            throw EDeckError("Error generating MODELS.");

        TCircuitIterator it(*ObjectList, ObjClass::Comp, true, Header.SortByGroup, Header.SortByXpos);
        // Iterator points to a local object. It is cleared after the loop, and again below the
        // handlers for the case that an exception skipped that line.
        Iterator = &it;
        while (it.Next()) {
            TRorazodComp* c = it.CurrentComp();
            if (c && (!markedOnly || c->IsSelected()))
                writeComponent(*c, sections, deck);
        }
        Iterator = nullptr;
        // Cleared so that a field error in the blocks that follow is not blamed on the last
        // component.
        Cmp = nullptr;
        if (!bodyOnly) {
            if (LoadFlowPresent || HasAdditionalCards(9))
                WriteLoadFlowBlock(*this, sections[LoadFlow], Header, *ObjectList, additional);
            WriteRlcFBlock(*this, sections[RlcF], Header.SimType, *ObjectList);
        }
        // Cards written straight into the deck may have left it wide; what
        // follows must be read narrow.
        deck.SwitchVintage(false);
        assemble(sections, deck, bodyOnly);
        // Tested before the file is written, so a refusal leaves the earlier deck untouched.
        // Duplicates are removed because one value can be reported more than once.
        if (RefuseTypedFieldWarnings && !TypedFieldWarnings.isEmpty()) {
            TypedFieldWarnings.removeDuplicates();
            throw EDeckError(("these typed data values do not fit their card fields as typed:\n" +
                              TypedFieldWarnings.join(u'\n'))
                                 .toStdString());
        }
        common::writeFileAtomically(QFile::encodeName(fileName).toStdString(),
                                    std::string_view(bytes.data().constData(), size_t(bytes.data().size())));
    } catch (const ECardFieldError& e) {
        // Field errors raised in writeComponent arrive already named as EDeckError; this handler
        // serves those from the other steps.
        error = (Cmp ? DeckComponentName(Cmp) + ": " : QString()) + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        // A section file in the temporary folder may be what failed: the
        // message says which deck it was for.
        error = QStringLiteral("The deck %1 was not written: %2").arg(fileName, QString::fromUtf8(e.what()));
    }
    // Reached after success and failure alike, so neither pointers nor lists of this run are
    // carried into the next.
    Cmp = nullptr;
    Iterator = nullptr;
    ParamList.clear();
    TACSinputs.clear();
    if (error.isNull()) {
        if (!EmptyNotes.isEmpty())
            ShowMessageBox(doc.Ui(),
                           QStringLiteral("The deck was written with these data values empty, each taken as 0:\n") +
                               EmptyNotes.join(u'\n'),
                           DlgType::Warning, mbOK);
        if (!FieldWarnings.isEmpty()) {
            FieldWarnings.removeDuplicates();
            ShowMessageBox(doc.Ui(),
                           QStringLiteral("The deck was written, but these values do not fit their card fields as "
                                          "they are:\n") +
                               FieldWarnings.join(u'\n'),
                           DlgType::Warning, mbOK);
        }
        return true;
    }
    ShowError2(doc.Ui(), QStringLiteral("Error generating Zod file."), error);
    return false;
}

// Works through the components that take part: check the data, prepare the run, then raise the
// flags for the blocks they need. The flags only go up, apart from TacsStandAlone, which starts
// true and falls with the first component outside the TACS kinds.
void TZodFile::prepareComponents(bool markedOnly)
{
    // Counters and flags start anew, otherwise a second run with the same object would number on
    // from the first and keep blocks it no longer needs.
    TrafoNo = 0;
    NumSour1 = 0;
    Sour1Data.clear();
    UMNo = 0;
    NumLCC = 0;
    FLCCDummyNode = 0;
    TACSinputs.clear();
    SwitchPresent = SourcePresent = TACSPresent = ModelPresent = USPPresent = LoadFlowPresent = false;
    UnivMachPresent = VoltFileExist = CurrFileExist = FluxFileExist = StatSwitchLinearPresent = false;
    RecordPresent = false;
    TacsStandAlone = true;
    ParamList.clear();
    LCCList.clear();

    // The destructor does this work so that it also happens when a check throws. Machines are thus
    // numbered after the components have been prepared, whichever way the pass ends.
    struct NumberAtEnd {
        TZodFile& z;
        ~NumberAtEnd()
        {
            z.LCCList.clear();
            NumberMachines(*z.ObjectList, z.Header.SortByGroup, z.Header.SortByXpos);
        }
    } numberAtEnd{*this};

    // Names a component in the messages by its identifier and its bare support name.
    const auto head = [](const TRorazodComp& c) {
        return common::ComponentHead(c.Id.toStdString(), TRorazodComp::BareSupportName(c.SupportName).toStdString());
    };
    TCompScan scan(*ObjectList);
    while (TRorazodComp* c = scan.Next()) {
        if (c->IsHidden() || (markedOnly && !c->IsSelected()))
            continue;
        // A value the cards would not carry as typed, or a member its data
        // cannot make, stops the deck with the words the built-in solver
        // refuses it with.
        TRunDataCheck check = CheckRunData(*c);
        QString why = QString::fromStdString(check.Fault.Message);
        // The engine copies a reference branch's data from a branch of the
        // circuit; one that names none would stop the engine's run.
        if (why.isEmpty() && c->MemberName() == QLatin1String("REFOBJ1"))
            ReferencedBranch(*ObjectList, *c, why);
        // The first component with a fault ends the pass; those after it are not examined.
        if (!why.isEmpty())
            throw EDeckError("Component " + head(*c) + ": its " + why.toStdString() + ", so no deck is written.");
        EmptyNotes << check.EmptyNotes;
        const int kind = c->Kind;
        // For additional cards the first data value is the position in the deck: 1 asks for TACS,
        // 2 for MODELS, 9 for load flow and 11 for a universal machine. Other kinds get -1, which
        // matches none of these tests.
        const int b = kind == ckAdditional ? rounded(*c, 1) : -1;
        if (kind == ckStatSwitch && rounded(*c, 1) == 1 && rounded(*c, 5) == 2)
            StatSwitchLinearPresent = true;
        // A reference that can share a model already made skips PrepareRun altogether.
        const bool shared = kind == ckLccReference && Writers.ShareLineCableModel && Writers.ShareLineCableModel(*this, *c);
        // PrepareRun runs for the other components too, but its failure stops the deck only for a
        // line/cable that is no template and gives a reason.
        if (!shared && !c->PrepareRun(aResultDir, KNT, false, false) && (kind == ckLcc || kind == ckLccReference) &&
            Writers.LineCable) {
            // A line/cable whose model was not made would name a model file
            // that does not exist, and the engine would stop far from the
            // cause.
            const std::unique_ptr<TDeckLineCable> lcc = Writers.LineCable(*c);
            if (lcc && !lcc->Template() && !lcc->ModelFailure().isEmpty())
                throw EDeckError("Component " + head(*c) + ": the line/cable model was not made (" +
                                 lcc->ModelFailure().toStdString() + "), so no deck is written.");
        }
        if (kind == ckUserSpec || kind == ckLib || kind == ckLcc || kind == ckLccReference)
            USPPresent = true;
        if (kind == ckUnivMach || kind == ckTorvaneI || b == 11) {
            UnivMachPresent = true;
            // The count is written on the request cards, so each machine must be met once.
            ++UMNo;
        }
        // The cast gives null for components that are no such transformer, so its record is read
        // only behind the test of hybrid.
        const auto* hybrid = dynamic_cast<const transformers::TXfmrComponent*>(c);
        if (kind == ckProbeTacs || kind == ckTacs || kind == ckTacsTrans || kind == ckTacsFortran || kind == ckTorvaneI || (kind == ckNonlinInit && c->Nonlin.Flag != 0) ||
            b == 1 || (hybrid && hybrid->XfmrRecord().Core.FluxOutput != 0))
            TACSPresent = true;
        const bool modelKind = kind == ckModel || kind == ckType94 || kind == ckModelWrite || kind == ckComtrade;
        // The MODELS section records the probes that capture, by the value
        // of their time, a Variable's as a number's: so is it opened.
        const bool probeModel =
            dynamic_cast<const TRorazodProbe*>(c) && c->DataCount() >= 3 && c->GetDataValue(3) > 0;
        const auto* usp = dynamic_cast<const TRorazodUSP*>(c);
        // UlmLineCable sets this flag during its call. The left-to-right order of && makes sure
        // the flag is read after that.
        bool lccTemplate = false;
        const bool ulmLine = (kind == ckLcc || kind == ckLccReference) && Writers.UlmLineCable &&
                             Writers.UlmLineCable(*c, lccTemplate) && !lccTemplate;
        if (modelKind || b == 2 || probeModel || ulmLine || (usp && usp->UspMethod == 3))
            ModelPresent = true;
        // Groups are passed over: they neither keep nor end the stand-alone state.
        if (kind != ckProbeTacs && kind != ckTacs && kind != ckTacsTrans && kind != ckTacsFortran && kind != ckGroup)
            TacsStandAlone = false;
        if (modelKind) {
            const auto* m = dynamic_cast<const TRorazodModel*>(c);
            if (m && !m->RecordText.trimmed().isEmpty())
                RecordPresent = true;
        }
        if (kind == ckLoadFlow || b == 9)
            LoadFlowPresent = true;
    }
}

// Chooses writers and target streams by kind. A writer that is needed but absent stops the deck,
// while kinds without a case write nothing here.
void TZodFile::writeComponent(TRorazodComp& c, Sections& s, TCardStream& deck)
{
    // Set before anything else, because the writers take their component from Cmp and not from an
    // argument.
    Cmp = &c;
    checkPhaseLetters(c);
    TCardWriters& w = Writers;
    const bool sorted = Header.SortByCard;
    const bool autoPath = Header.AutoPath;
    TCardStream& br = s[Branch];
    // Unsorted, switch and source cards go straight into the deck and so stand ahead of the
    // sections that assemble adds. Sorted, they wait in their own sections.
    TCardStream& swOut = sorted ? s[Switch] : deck;
    TCardStream& srcOut = sorted ? s[Source] : deck;
    auto comment = [&](TCardStream& f) {
        if (!c.Comment.isEmpty())
            f.WriteLine("C " + c.Comment);
    };
    // The precision is set before the comment, so the comment follows the switch card and stands
    // directly above the component's cards.
    auto branchStart = [&] {
        // A multimass writes only wide cards: one after another keeps the
        // stream wide rather than switching it back and forth.
        if (!(c.Kind == ckMultiMass && br.NowHighPr))
            SetVintage(&c, br);
        comment(br);
    };
    auto transformer = [&] {
        branchStart();
        need(w.WriteTransformerCards, "WriteTransformerCards", &c)(*this, br, s[Switch], s[Control], TrafoNo,
                                                                    autoPath);
    };
    auto source = [&] {
        // Only the deck is switched here, because unsorted it receives cards of many kinds one
        // after another.
        if (!sorted)
            SetVintage(&c, deck);
        comment(srcOut);
        need(w.WriteSourceCards, "WriteSourceCards", &c)(*this, srcOut);
    };
    try {
        switch (c.Kind) {
        case ckAdditional:
            need(w.WriteAdditionalCardsComp, "WriteAdditionalCardsComp", &c)(*this, br, s[Source], s[Switch], s[Freq],
                                                                          s[M59], s[UM]);
            break;
        case ckBranch:
        case ckType94:
        case ckBus3:
        case ckMultiMass: {
            branchStart();
            const QString bare = c.MemberName();
            // These two members send their cards to the Freq section, which assemble adds after
            // the branches and the user-defined cards.
            const bool cigre = bare == QLatin1String("CIGRE_1") || bare == QLatin1String("CIGRE_3");
            need(w.WriteBranchCards, "WriteBranchCards", &c)(*this, cigre ? s[Freq] : br, s[Curr], s[Volt]);
            if (c.Kind == ckBus3) {
                // The branch writer has used the same stream in between, so the precision is set
                // once more before the nonlinear cards.
                SetVintage(&c, br);
                need(w.WriteNonlinear, "WriteNonlinear", &c)(*this, br, s[Source], s[Switch], s[Flux], autoPath);
            } else if (c.Kind == ckMultiMass) {
                need(w.WriteMultiMass, "WriteMultiMass", &c)(*this, br, s[Source], s[Switch]);
            }
            break;
        }
        case ckBranchNLin:
        case ckNonlinInit:
        case ckDiodeN:
            branchStart();
            need(w.WriteNonlinear, "WriteNonlinear", &c)(*this, br, s[Source], s[Switch], s[Flux], autoPath);
            // The n-diode is made of three parts: nonlinear, branch and switch cards. Its switch
            // goes to the Switch section even when the deck is unsorted.
            if (c.Kind == ckDiodeN) {
                need(w.WriteBranchCards, "WriteBranchCards", &c)(*this, br, s[Curr], s[Volt]);
                need(w.WriteSwitchCards, "WriteSwitchCards", &c)(*this, s[Switch], s[Slave]);
            }
            break;
        case ckTrafoNLin:
        case ckSatTrafo:
        case ckBctran:
        case ckXfmr:
            transformer();
            break;
        case ckSwitch:
        case ckProbeI:
        case ckSystSwitch:
        case ckStatSwitch:
            if (!sorted)
                SetVintage(&c, deck);
            comment(swOut);
            need(w.WriteSwitchCards, "WriteSwitchCards", &c)(*this, swOut, s[Slave]);
            break;
        case ckSource:
        case ckHarmonicSource:
        case ckLoadFlow:
            source();
            break;
        case ckTrafoIdeal:
            // The second data value decides the form: above 0 the ideal transformer is written by
            // the transformer writer, otherwise by the source writer.
            if (c.GetDataValue(2) > 0)
                transformer();
            else
                source();
            break;
        case ckMachine:
        case ckUnivMach:
        case ckTorvaneI: {
            TCardStream& m = c.Kind == ckMachine ? s[M59] : s[UM];
            comment(m);
            need(w.WriteMachineCards, "WriteMachineCards", &c)(*this, m, s[Source], s[Volt], s[Curr]);
            break;
        }
        case ckUserSpec:
        case ckLib:
        case ckLibRef:
        case ckLcc:
        case ckLccReference:
            comment(s[UserDef]);
            need(w.WriteUserDefined, "WriteUserDefined", &c)(*this, s[UserDef], s[Switch], autoPath, KNT);
            break;
        case ckLineRL:
        case ckLinePI:
        case ckLineZ:
        case ckLine3:
            branchStart();
            need(w.WriteLineCards, "WriteLineCards", &c)(*this, br);
            // This line also has breakers or fault switches, which follow the same sorted or
            // unsorted route as ordinary switches.
            if (c.Kind == ckLine3) {
                if (!sorted)
                    SetVintage(&c, deck);
                need(w.WriteSwitchCards, "WriteSwitchCards", &c)(*this, swOut, s[Slave]);
            }
            break;
        default:
            // Probes, TACS and MODELS kinds and "RLC_F" go into their own
            // sections, written elsewhere.
            break;
        }
    } catch (const ECardFieldError& e) {
        // A field error does not know its component, so the name is added here while c is still at
        // hand.
        throw EDeckError((DeckComponentName(&c) + ": " + QString::fromUtf8(e.what())).toStdString());
    }
}

// Compares the deck names of the first two phases of each node. BUS01 gives BUS01A and BUS01B, but
// a name of six characters fills the field and both phases come out the same. Short-circuited
// nodes, nodes with PhaseIndex 0 and unnamed nodes are passed over.
void TZodFile::checkPhaseLetters(const TRorazodComp& c) const
{
    for (int n = 1; n <= c.NodeCount(); ++n) {
        const TNode* node = c.GetNode(n);
        if (!node || node->ShortCir || node->PhaseIndex == 0 || c.GetNodeNumPhases(n) < 2)
            continue;
        const QString first = c.GetNodeName(n, 1, false);
        if (first.isEmpty() || first != c.GetNodeName(n, 2, false))
            continue;
        throw EDeckError((DeckComponentName(&c) + ": node " + QString::number(n) + " (" + node->Name.get().trimmed() +
                          ") of " + QString::number(c.GetNodeNumPhases(n)) + " phases is named \"" + first +
                          "\", which leaves no room for the phase letter: every phase would be the same node. "
                          "Give it a name of at most 5 characters.")
                             .toStdString());
    }
}

// The order of the calls is the order of the deck, and each section may be appended just once. The
// headings for sorted cards are plain additions; the sections themselves come in the same order
// either way.
void TZodFile::assemble(Sections& s, TCardStream& deck, bool bodyOnly)
{
    const bool sorted = Header.SortByCard;
    // Comes ahead of the sections because their cards may use the names defined here. All sections
    // have been filled by now, so the variables they need are known.
    if (!aUseParser)
        WriteParameters(deck);
    s.append(Control, deck);
    WriteColumnRulers(deck);
    if (sorted)
        WriteBranchClassHeader(deck, Header.HighResolution);
    s.append(Branch, deck);
    s.append(UserDef, deck);
    s.append(Freq, deck);
    if (sorted)
        WriteSwitchClassHeader(deck);
    s.append(Switch, deck);
    // Slave switches follow the whole switch section, so their masters have been defined before
    // them.
    s.append(Slave, deck);
    const TAdditionalCards additional = additionalOf(*this);
    if (Header.Nenerg != 0)
        WriteStatisticsBlock(deck, StatisticalTabulation(), additional);
    // The flag is merely cleared in the first pass, so it can be tested only now, after the source
    // writers have run.
    if (sorted && SourcePresent)
        WriteSourceClassHeader(deck, Header.SimType, Header.OutputCode);
    s.append(Source, deck);
    s.append(M59, deck);
    // The machine block's opening and its closing card hang on the same flag; one without the
    // other would leave the block open or close nothing.
    if (UnivMachPresent)
        WriteUniversalMachineBlock(deck, Header);
    s.append(UM, deck);
    if (UnivMachPresent)
        deck.WriteLine(QStringLiteral("BLANK UM"));
    if (bodyOnly)
        return; // the initial-condition files go unread
    // Evaluated once and used twice, so the opening card here and the closing card further down
    // cannot disagree.
    const bool initial = VoltFileExist || CurrFileExist || FluxFileExist || HasAdditionalCards(7);
    if (initial) {
        deck.WriteLine(QStringLiteral("/INITIAL"));
        WriteAdditionalCards(deck, 7, true);
        s.append(Volt, deck);
        s.append(Curr, deck);
        s.append(Flux, deck);
        WriteAdditionalCards(deck, 7, false);
    }
    deck.WriteLine(QStringLiteral("/OUTPUT"));
    WriteAdditionalCards(deck, 8, true);
    writeOutputRequests(deck);
    WriteAdditionalCards(deck, 8, false);
    s.append(LoadFlow, deck);
    // The same condition as for writing the TACS section, so that the section is closed exactly
    // when it was asked for.
    if (TACSPresent || Header.TACSHybrid)
        deck.WriteLine(QStringLiteral("BLANK TACS"));
    if (ModelPresent)
        deck.WriteLine(QStringLiteral("BLANK MODELS"));
    // These closing cards are written even when the circuit has no branch, switch or source, since
    // the engine expects the end of each class.
    deck.WriteLine(QStringLiteral("BLANK BRANCH"));
    deck.WriteLine(QStringLiteral("BLANK SWITCH"));
    deck.WriteLine(QStringLiteral("BLANK SOURCE"));
    s.append(RlcF, deck);
    if (initial)
        deck.WriteLine(QStringLiteral("BLANK INITIAL"));
    deck.WriteLine(QStringLiteral("BLANK OUTPUT"));
    // The inserts stand between the end of the output requests and the end of the plot cards.
    if (NumSour1 > 0)
        need(Writers.WriteSourceInserts, "WriteSourceInserts", nullptr)(*this, deck, KNT);
    deck.WriteLine(QStringLiteral("BLANK PLOT"));
    if (Header.Nenerg != 0)
        deck.WriteLine(QStringLiteral("BLANK STATISTICS"));
    deck.WriteLine(QStringLiteral("BEGIN NEW DATA CASE"));
    deck.WriteLine(QStringLiteral("BLANK"));
}

void TZodFile::writeOutputRequests(TCardStream& deck)
{
    // Prefix, probe kind and names per card. With two columns of prefix, thirteen names of six
    // columns fill the card: 2 + 13 * 6 = 80.
    static const struct {
        const char* prefix;
        int kind;
        int perLine;
    } groups[] = {{"  ", ckProbeV, 13}, {"-5", ckProbeD, 6}, {"-5", ckProbeBranch, 6}};
    for (const auto& g : groups) {
        if (!Writers.WriteNodeOutputs) {
            // Without the writer a circuit without such probes still has a
            // complete deck.
            const int kind = g.kind;
            // The kind is copied into a local so that the test can capture it by value.
            if (anyVisible([kind](const TRorazodComp& c) { return c.Kind == kind; }))
                ThrowMissingWriter("WriteNodeOutputs", nullptr);
            continue;
        }
        Writers.WriteNodeOutputs(*this, deck, QLatin1String(g.prefix), g.kind, g.perLine);
    }
}

bool TZodFile::anyVisible(const std::function<bool(const TRorazodComp&)>& test) const
{
    // Without a circuit there is nothing to find, so the answer is false. Hidden components are
    // skipped, and the search ends at the first match.
    if (!ObjectList)
        return false;
    TCompScan scan(*ObjectList);
    while (const TRorazodComp* c = scan.Next())
        if (!c->IsHidden() && test(*c))
            return true;
    return false;
}

void TZodFile::WriteAdditionalCards(TCardStream& f, int position, bool before)
{
    // With a writer in place the decision is left to it. Without one, the call passes quietly
    // unless a visible component asks for this very position, whose cards would otherwise be lost.
    if (Writers.WriteAdditionalCards) {
        Writers.WriteAdditionalCards(*this, f, position, before);
        return;
    }
    if (anyVisible([position](const TRorazodComp& c) { return c.Kind == ckAdditional && rounded(c, 1) == position; }))
        ThrowMissingWriter("WriteAdditionalCards", nullptr);
}

// Looks for additional cards whose rounded first data value equals position; without a circuit the
// answer is false.
bool TZodFile::HasAdditionalCards(int position) const
{
    if (!ObjectList)
        return false;
    TCompScan scan(*ObjectList);
    while (const TRorazodComp* c = scan.Next())
        if (c->Kind == ckAdditional && rounded(*c, 1) == position)
            return true;
    return false;
}

bool TZodFile::CountsPeriods() const
{
    // The rz:: is needed: inside the class the plain name finds this member, which takes no
    // argument.
    return rz::CountsPeriods(Header);
}

namespace {

[[noreturn]] void throwNoFrequency()
{
    throw EDeckError("DeltaT and Tmax count samples per period and periods (IntegerDT), but SysFreq or DeltaT is "
                     "not positive: the time step in seconds is unknown");
}

} // namespace

double TZodFile::StepSeconds() const
{
    if (!CountsPeriods())
        return Header.DeltaT;
    // Written as a negated comparison so that a value that is not a number is refused as well as
    // zero and negatives.
    if (!(Header.SysFreq > 0) || !(Header.DeltaT > 0))
        throwNoFrequency();
    // DeltaT is the number of samples per period here: 50 Hz with 400 samples gives 1 / 20000, or
    // 50 microseconds.
    return 1.0 / (Header.SysFreq * Header.DeltaT);
}

double TZodFile::EndSeconds() const
{
    if (!CountsPeriods())
        return Header.Tmax;
    if (!(Header.SysFreq > 0))
        throwNoFrequency();
    // Tmax is a number of periods here: 5 periods at 50 Hz end at 0.1 seconds.
    return Header.Tmax / Header.SysFreq;
}

int64_t TZodFile::StepCount() const
{
    if (Header.DeltaT == 0)
        throw EDeckError("The time step DeltaT is 0: the number of time steps cannot be counted");
    // Counting periods, 400 samples times 5 periods make 2000 steps, and the frequency drops out.
    // In seconds, 0.1 divided by 0.00005 gives the same.
    const double s = CountsPeriods() ? Header.DeltaT * Header.Tmax : Header.Tmax / Header.DeltaT;
    // Beyond this no list of samples could be held anyway.
    if (!std::isfinite(s) || std::fabs(s) > 1e15)
        throw EDeckError("The number of time steps Tmax / DeltaT is not a usable number");
    // Rounded, not cut off: 0.3 / 0.1 comes out just below 3 in binary arithmetic and would lose a
    // step. The limit above keeps the value well inside 64 bits.
    return static_cast<int64_t>(std::nearbyint(s));
}

QString TZodFile::StatisticalTabulation()
{
    // Without a writer the tabulation is an empty string, which is no error.
    return Writers.StatisticalTabulation ? Writers.StatisticalTabulation(*this) : QString();
}

// Returns the name for an include card. With autoPath, a .lib file in the deck's own folder is cut
// to its base name, so X.lib beside the deck becomes X. In other cases the user decides, and an
// empty result means that no name was chosen.
QString TZodFile::LibraryPath(const QString& path, bool autoPath) const
{
    QString folder, file;
    splitPath(path, folder, file);
    // Searched in the file part alone, so a dot in a folder name is not taken for an extension.
    const int dot = file.lastIndexOf(u'.');
    const QString base = dot >= 0 ? file.left(dot) : file;
    const QString ext = dot >= 0 ? file.mid(dot) : QString();
    if (!autoPath || (folder.isEmpty() && ext.isEmpty()))
        return path;
    QString deckFolder, deckFile;
    splitPath(FileName, deckFolder, deckFile);
    // Case and the style of separators are ignored, so two spellings of one folder do not raise
    // the question.
    const bool otherFolder =
        !folder.isEmpty() && sameSeparators(folder).compare(sameSeparators(deckFolder), Qt::CaseInsensitive) != 0;
    const bool otherExt = !ext.isEmpty() && ext.compare(QLatin1String(".LIB"), Qt::CaseInsensitive) != 0;
    if (!otherFolder && !otherExt)
        return base;
    UiServices* ui = Ui();
    const ModalResult r =
        ui ? ShowMessageBox3(*ui, "Unable to resolve path or extension of library file " + path + "!",
                             QStringLiteral("When Zod option \"Auto Path\" is on, library files must be located in "
                                            "the Result"),
                             QStringLiteral("directory and given the extension \".LIB\". Strip off file path and "
                                            "extension?"),
                             DlgType::Confirmation, mbYesNoCancel)
           : ModalResult::Cancel;
    // Stripping the name relies on the user having the file where the engine will look for it;
    // nothing is moved or renamed here.
    if (r == ModalResult::Yes)
        return base;
    if (r == ModalResult::No)
        return path;
    // Reached on cancel, and also when there is no user interface; WriteUserDefined turns the
    // empty name into an error.
    return QString();
}

// Ends a branch card that the caller has begun. The file is named on the first conductor's card;
// the others are simply closed.
void TZodFile::WriteNodaTail(int a, const QString& includeFile, TCardStream& f) const
{
    QString folder, name;
    splitPath(includeFile, folder, name);
    if (name.size() > 12 && Ui())
        ShowError2(*Ui(), "Name of file too long " + name,
                   QStringLiteral("Consider Zod|Setting/Format-Insert prefix/suffix or a shorter component name"));
    if (a == 1)
        f.WriteLine(QString(10, u' ') + QStringLiteral("NODA LINE ") + name.leftJustified(12) +
                    QStringLiteral("SHOW 1"));
    else
        f.EndLine();
}

// Looks through the connections in the component's own list for one that ends exactly at the node.
// Position and phase must both agree.
bool TZodFile::NodePhaseConnected(const TRorazodComp* cmp, int nodeNo, int phase)
{
    if (!cmp || !cmp->OwnerList)
        return false;
    const QPoint at = cmp->GetNodePos(nodeNo);
    const TRorazodCustomList& list = *cmp->OwnerList;
    for (int i = 0; i < list.Count(); ++i) {
        const auto* conn = dynamic_cast<const TRorazodConn*>(list.GetItem(i));
        if (!conn || conn->IsHidden())
            continue;
        // An offset of 0 counts as phase 1, so such a connection does not join phase 2 or 3 of the
        // node.
        const int carried = conn->PhaseOffs == 0 ? 1 : conn->PhaseOffs;
        if ((conn->End1 == at || conn->End2 == at) && carried == phase)
            return true;
    }
    return false;
}

} // namespace rz
