// The current binary project stream: header, object records, Variables; and
// the rescaling of inserted data when the two circuits count inductances and
// capacitances in different units.
#include "editor/CircuitDocument.h"

#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/StreamBuffer.h"
#include "services/StreamHelpers.h"
#include "services/StreamReader.h"
#include "model/Basics.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectStream.h"
#include "model/Traversal.h"
#include "model/components/Probe.h"
#include "common/ItemScale.h"
#include "common/MathConstants.h"

#include <QIODevice>

#include <cmath>

namespace rz {

namespace {

using rz::math::kTwoPi;
// Widths of the older variable record. Each string takes one byte more than its width, so a record
// is 1 + 6 + 1 + 80 = 88 bytes.
constexpr int kOldNameWidth = 6;
constexpr int kOldExpressionWidth = 80;

// A KSSOUT request once set stays, even when the probe that asked for it
// goes: the writer only ever sets it.
bool HasSteadyStateProbe(const TRorazodCustomList& top)
{
    TCompScan scan(top);
    while (TRorazodComp* c = scan.Next()) {
        if (!InheritsFrom(c->Class(), ObjClass::Probe) || c->IsHidden())
            continue;
        if (static_cast<const TRorazodProbe*>(c)->CaptureSteadyState)
            return true;
    }
    return false;
}

// Gives the factor that turns a value in the read circuit's unit into the window's. Zero stands
// for plain mH or uF, any other number for a reactance or susceptance at that frequency. With
// window 50 and read 60 the factor is 50/60, so 6 ohm becomes 5 ohm; with read 0 and window 50, 10
// mH becomes 10 * 50 * 2pi / 1000, about 3.14 ohm.
double UnitFactor(double window, double read, double scaleWhenReadZero, double scaleWhenWindowZero)
{
    // Must come first: with both settings zero the next test would return 0 and wipe out each
    // value it is applied to.
    if (window == read)
        return 1;
    if (read == 0)
        return window * scaleWhenReadZero;
    if (window == 0)
        return scaleWhenWindowZero / read;
    return window / read;
}

QString CardText(double x)
{
    // A number the card format refuses must still appear in the question put to the user, so the
    // general format takes over.
    try {
        return FormatCardReal(8, false, false, x).trimmed();
    } catch (const ECardFieldError&) {
        return FormatValueNumber(x);
    }
}

} // namespace

// Holds the variables as read, apart from Vars, so that a stream which fails leaves Vars alone.
// Newer tells which form was filled: UseParser and Text, or Records.
struct CircuitDocument::VariablesPart {
    int32_t Count = 0;
    int32_t NumSim = 0;
    uint16_t IOPCVP = 0;
    bool Newer = true;
    bool UseParser = false;
    QString Text;
    std::vector<std::pair<QString, QString>> Records;  // the older form
};

void CircuitDocument::FillProjectHeader(bool selectedOnly)
{
    Header.Magic = {'Z', 'E', 'B', 'P'};
    Header.Version = CurrentVersion;
    // This count has to match the list WriteProjectStream loops over, because the reader passes it
    // to LoadObjectList as the number of records to expect.
    Header.ObjectCount = selectedOnly ? SelectList.Count() : RootList.Count();
    Header.TopLeftX = ViewTopLeft.x();
    Header.TopLeftY = ViewTopLeft.y();
    // The whole circuit is searched here, even when just the selection is written.
    if (HasSteadyStateProbe(RootList))
        Header.KssOut = 1;
}

void CircuitDocument::WriteProjectStream(QIODevice& s, bool selectedOnly)
{
    FillProjectHeader(selectedOnly);
    WriteProjectHeader(s, Header);
    // Each top-level record is whole once written: what lies before it can
    // go on to the file.
    const TRorazodCustomList& list = selectedOnly ? SelectList : static_cast<const TRorazodCustomList&>(RootList);
    for (int i = 0; i < list.Count(); ++i) {
        SaveObjectRecord(s, *list.GetItem(i));
        ReleaseWritten(s);
    }
    // The order and widths of these five writes mirror the newer branch of readVariablesPart;
    // changing one side alone makes the stream unreadable.
    WriteInt32(s, Vars.Count());
    WriteInt32(s, Vars.NumSim());
    WriteUInt16(s, Vars.IOPCVP);
    WriteBool(s, Vars.UseParser());
    WriteWideStr(s, Vars.GetText());
}

void CircuitDocument::readVariablesPart(TStreamReader& s, uint16_t version, VariablesPart& part)
{
    part.Count = s.Int32("variable count");
    part.NumSim = s.Int32("number of simulations");
    part.IOPCVP = s.UInt16("IOPCVP");
    part.Newer = IsAfter74(version);
    // In the newer form the text carries the variables, and Count is not used to read or apply
    // them.
    if (part.Newer) {
        part.UseParser = s.Bool("UseParser flag");
        part.Text = s.WideStr();
        return;
    }
    if (part.Count < 0)
        throw EStreamError("negative variable count");
    constexpr int recordSize = 1 + kOldNameWidth + 1 + kOldExpressionWidth;
    // Asks for the bytes of all records before the first is read, so a false count ends here and
    // not midway. The product is taken in 64 bits because a large 32-bit count times 88 would
    // overflow an int.
    s.Require(qint64(part.Count) * recordSize, "variable records");
    for (int32_t i = 0; i < part.Count; ++i) {
        QString name = ReadShortString(s, kOldNameWidth, "variable name");
        QString expr = ReadShortString(s, kOldExpressionWidth, "variable expression");
        part.Records.emplace_back(std::move(name), std::move(expr));
    }
}

void CircuitDocument::applyVariablesPart(const VariablesPart& part, bool newCir)
{
    // An insertion keeps the window's own simulation count and IOPCVP; they are replaced only when
    // the stream becomes the whole circuit.
    if (newCir) {
        Vars.SetNumSim(part.NumSim);
        Vars.IOPCVP = part.IOPCVP;
    }
    if (part.Newer) {
        Vars.SetUseParser(part.UseParser);
        if (newCir)
            Vars.SetText(part.Text);
        else
            Vars.AddFromText(part.Text);
    } else {
        // The older form stores no parser flag, so the document's own setting decides.
        Vars.SetUseParser(useParser_);
        for (const auto& [name, expr] : part.Records)
            Vars.AddVariable(name, expr, newCir);
        Vars.RebuildText();
    }
    Vars.Evaluate(1, false, -1, -1);
}

void CircuitDocument::rescaleXoptCopt(const TProjectHeader& read, double& xoptFactor, ModalResult& answer,
                                      double& coptFactor)
{
    // These defaults also serve the early return: with equal settings no question is asked, and
    // the answer No makes the caller skip the rescaling.
    answer = ModalResult::No;
    xoptFactor = 1;
    coptFactor = 1;
    if (read.Xopt == Header.Xopt && read.Copt == Header.Copt)
        return;
    answer = ShowMessageBox2(ui_,
                             QStringLiteral("Xopt=") + FormatValueNumber(read.Xopt) + QStringLiteral(" and Copt=") +
                                 FormatValueNumber(read.Copt) + QStringLiteral(" in the imported circuit."),
                             QStringLiteral("Scale all data having XOPT/COPT units?"), DlgType::Confirmation,
                             mbYes | mbNo | mbCancel | mbYesToAll);
    // No and Cancel come to the same here: the factors stay 1 and the inserted data keeps its
    // numbers. The objects are already in the circuit at this point.
    if (answer != ModalResult::Yes && answer != ModalResult::YesToAll)
        return;
    xoptFactor = UnitFactor(Header.Xopt, read.Xopt, kTwoPi / 1000, 1000 / kTwoPi);
    coptFactor = UnitFactor(Header.Copt, read.Copt, kTwoPi, 1 / kTwoPi);
}

// Offers each number with an XOPT or COPT unit for rescaling. The answer is shared with the
// caller's loop, so a Yes to all given for one item silences the questions for the remaining items
// and for later components.
void CircuitDocument::rescaleComponent(TRorazodComp& comp, double xoptFactor, double coptFactor,
                                       ModalResult& answer)
{
    for (int n = 1; n <= comp.DataCount(); ++n) {
        const TData* d = comp.GetData(n);
        // Just plain numbers are scaled; an item whose value is of another kind stays as it is.
        if (!d || d->Value.Kind != TValue::vkNumber)
            continue;
        double factor = 1;
        const common::ItemScale scale =
            common::ItemScaleOf(d->Name.get().toStdString(), d->Unit.get().toStdString());
        if (scale == common::ItemScale::Xopt)
            factor = xoptFactor;
        else if (scale == common::ItemScale::Copt)
            factor = coptFactor;
        // Covers items without such a unit as well as a unit on which both circuits agree. If only
        // Xopt differs, the capacitances pass without a question.
        if (factor == 1)
            continue;
        const double old = comp.GetDataValue(n);
        const double scaled = old * factor;
        if (answer != ModalResult::YesToAll) {
            const ModalResult r = ShowMessageBox2(
                ui_,
                comp.SupportName + QStringLiteral(", Data #") + QString::number(n) + QStringLiteral(", Name=") +
                    d->Name + QStringLiteral(", Value=") + CardText(old),
                QStringLiteral("Replace with Value=") + CardText(scaled), DlgType::Confirmation,
                mbYes | mbNo | mbYesToAll);
            if (r == ModalResult::YesToAll)
                answer = ModalResult::YesToAll;
            else if (r != ModalResult::Yes)
                continue;
        }
        try {
            comp.SetDataValue(n, scaled);
        } catch (const ERangeError&) {
            // A value the item's limits refuse keeps its old number.
        }
    }
}

// Reads a project either as the new content of this document or as an insertion into it. Both ways
// read the stream to its end before they change the open circuit, so an exception from the reading
// leaves that circuit untouched.
bool CircuitDocument::ReadProjectStream(TStreamReader& s, bool newCir, bool keepNames)
{
    TProjectHeader read;
    ReadProjectHeader(s, read);
    if (!read.hasProjectMagic())
        throw EStreamError("the project stream does not begin with ZEBP");
    if (read.ObjectCount < 0)
        throw EStreamError("negative object count");
    const uint16_t version = read.Version;

    TNodeNameList names;
    names.NewCir = newCir;
    TNodeNameList* nodeNames = keepNames ? &names : nullptr;
    // The names already in the circuit have to be known before the inserted objects bring theirs.
    if (keepNames && !newCir)
        names.AddOriginal(RootList);
    TReadContext context;
    context.ObjectRead = Settings.ObjectRead;

    if (newCir) {
        // Everything is read into a fresh document first: a stream that
        // fails halfway leaves this one as it was.
        CircuitDocument fresh(ui_, Settings);
        // The fresh document needs this setting before its variables are applied, since the older
        // form takes the parser flag from it.
        fresh.useParser_ = useParser_;
        fresh.Header = read;
        fresh.StreamVersion = version;
        LoadObjectList(s, context, fresh.RootList, read.ObjectCount, nullptr, nodeNames, version);
        const QStringList taken = TakeMemberDefaults(fresh.RootList);
        VariablesPart part;
        readVariablesPart(s, version, part);
        s.Finish();
        fresh.applyVariablesPart(part, true);
        fresh.ScrollToView(QPoint(read.TopLeftX, read.TopLeftY));
        for (int i = 0; i < fresh.RootList.Count(); ++i)
            fresh.RootList.GetItem(i)->SnapToGrid();
        adopt(fresh);
        // The message waits until the document is in place, so that the box does not come up over
        // a half-finished load.
        ShowMemberDefaults(taken);
        return true;
    }

    // An insertion reads the objects beside the circuit and moves them in
    // only when the whole stream has been read.
    TRorazodObjectList incoming(nullptr, true, nullptr, this);
    LoadObjectList(s, context, incoming, read.ObjectCount, nullptr, nodeNames, version);
    const QStringList taken = TakeMemberDefaults(incoming);
    VariablesPart part;
    readVariablesPart(s, version, part);
    // The last use of the stream. Everything below changes the open circuit, so a step that can
    // fail on bad input belongs above this line.
    s.Finish();

    while (SelectList.Count() > 0) {
        TRorazodObject* o = SelectList.GetItem(0);
        SelectList.ExtractObject(o);
        o->SetSelected(false);
    }
    StreamVersion = version;
    // While Building is set UpdateFrame returns at once, so the frame is computed one time after
    // all objects are in, not once per object.
    SelectList.Building = true;
    MoveObjects(incoming, *ActiveList, &SelectList);
    SelectList.Building = false;
    SelectList.UpdateFrame();
    applyVariablesPart(part, false);

    double xoptFactor = 1, coptFactor = 1;
    ModalResult answer = ModalResult::No;
    rescaleXoptCopt(read, xoptFactor, answer, coptFactor);

    // Keeps the objects where they stood relative to the view's corner. With the view at (500,
    // 300) and a stored corner of (200, 100) the offset is (300, 200), and an object at (250, 150)
    // lands at (550, 350), still 50 units in from both edges.
    const QPoint offset = ViewTopLeft - QPoint(read.TopLeftX, read.TopLeftY);
    // The frame was computed before the objects move, so it has to be shifted by the same amount.
    SelectList.OffsetFrame(offset);
    EditMode = 0;
    for (int i = 0; i < SelectList.Count(); ++i) {
        TRorazodObject* o = SelectList.GetItem(i);
        o->SetSelected(true);
        o->MoveBy(offset, false);
        if ((answer == ModalResult::Yes || answer == ModalResult::YesToAll) && IsComponentClass(o->Class()))
            rescaleComponent(*static_cast<TRorazodComp*>(o), xoptFactor, coptFactor, answer);
    }
    // Kept names are settled once the added part sits where it stays (the
    // connections the dialog makes run between the final node places).
    if (keepNames)
        if (NodeConflictResolver* resolver = services().NodeConflicts()) {
            int objNo = SelectList.Count();
            names.UpdateNames(*resolver, &SelectList, objNo);
        }
    ShowMemberDefaults(taken);
    return true;
}

void CircuitDocument::ShowMemberDefaults(const QStringList& taken)
{
    if (const QString notice = MemberDefaultsNotice(taken); !notice.isEmpty())
        ShowMessageBox(ui_, notice, DlgType::Information, mbOK);
}

} // namespace rz
