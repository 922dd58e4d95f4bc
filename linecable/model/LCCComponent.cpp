/*
 * Implements the line/cable component: its settings, the model text made from them, its nodes and
 * icon, and its forms in the binary stream, in XML and in the version 5 text. PrepareRun decides
 * whether the held model can serve or must be made again, and stores the key of a model that
 * passed in GatePassed. GetNodeNames then writes the node names of the circuit into a copy of
 * DataString. Loading ends in settleModelText, which sets NeedsUpdate when no usable text was
 * read. References to a template get their settings from SyncLCCTemplates, matched by Id.
 */
#include "linecable/model/LCCComponent.h"
#include "services/StreamReader.h"

#include "linecable/model/FitDataStream.h"
#include "linecable/model/QlcFile.h"
#include "model/ComponentKind.h"
#include "model/FormLosses.h"
#include "model/ObjectKinds.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/Traversal.h"
#include "model/Variables.h"
#include "services/MsgBoxes.h"
#include "services/ScriptedUiServices.h"
#include "services/StreamHelpers.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <map>

namespace rz {

namespace {

// These bits make up the flags byte that SaveToStream writes and LoadFromStream reads, so a
// changed value would misread records already saved. A new flag needs a free bit, 64 or 128.
enum : uint8_t {
    kTemplateBit = 1,
    kEmbedBit = 2,
    kInternalBit = 4,
    kInheritFreqBit = 8,
    kInheritRhoBit = 16,
    kLengthInIconBit = 32,
};

std::bitset<256> tagSet(std::initializer_list<int> tags)
{
    std::bitset<256> s;
    for (int t : tags)
        s.set(size_t(t));
    return s;
}

std::unique_ptr<TRorazodObject> makeLcc(TRorazodCustomList* ownerList)
{
    return std::make_unique<TRorazodLCC>(ownerList);
}

// A component of this member name has one node more than its two ends need, the HIT node. Its node
// count is therefore odd, and the methods below rely on that.
bool isEgm(const TRorazodComp& c) { return c.MemberName() == QLatin1String("LCC_EGM"); }

// Compares a component with what was read back from a saved form and names the settings that
// differ, as one comma-separated text. The text is empty when nothing differs or when the saved
// component is not a line/cable one. If the read-back component has another class, the comparison
// runs against false and zero, so only settings that were really in use are named.
QString lccSettingsLost(const TRorazodComp& saved, const TRorazodComp& back)
{
    const auto* a = dynamic_cast<const TRorazodLCC*>(&saved);
    if (!a)
        return {};
    // What the form read back holds of the section; a component read back
    // as another class holds none of it.
    const auto* b = dynamic_cast<const TRorazodLCC*>(&back);
    const TLCCData& x = a->LCCData;
    const bool homogenous = b ? b->LCCData.Homogenous : false, ncros = b ? b->LCCData.NCROS : false;
    const uint8_t irsep = b ? b->LCCData.IRSEP : 0, npais = b ? b->LCCData.NPAIS : 0;
    // Both RSG values are worked out with the variables of the saved component, so the same
    // variable name gives the same number on both sides and does not show up as a loss.
    const double rsg = b ? b->LCCData.RSG.GetFloat(a->Vars()) : 0.0;
    const bool printed = b ? (x.StandAlone != b->LCCData.StandAlone || x.IZPR != b->LCCData.IZPR ||
                              x.ICPR != b->LCCData.ICPR || x.NoICAP != b->LCCData.NoICAP)
                           : (x.StandAlone || x.IZPR != 0 || x.ICPR != 0 || x.NoICAP);
    QStringList lost;
    const auto item = [&](bool differs, const QString& what) {
        if (differs)
            lost << what;
    };
    item(x.Homogenous != homogenous, QStringLiteral("Homogenous"));
    item(x.NCROS != ncros, QStringLiteral("Cross bonded"));
    item(x.IRSEP != irsep, x.CableConstant ? QStringLiteral("Short circuit sheath/armour")
                                           : QStringLiteral("the modal impedance calculation"));
    item(x.NPAIS != npais, QStringLiteral("Num sections %1").arg(x.NPAIS));
    item(x.RSG.GetFloat(a->Vars()) != rsg, QStringLiteral("RSG [ohm] ") + x.RSG.GetText());
    item(printed, QStringLiteral("the printed output options"));
    // A fit counts as lost only when the saved component had one and the other has none. Two fits
    // that differ in content are not reported.
    item(x.ModelType == 5 && a->ULMData.NumPhases != 0 && (!b || b->ULMData.NumPhases == 0),
         QStringLiteral("the fitted universal line model (it is made again before a run)"));
    if (lost.isEmpty())
        return {};
    return QStringLiteral("its line/cable settings ") + lost.join(QStringLiteral(", "));
}

} // namespace

void RegisterLCCClass()
{
    // Both functions are local to this file, so other code reaches them only through this
    // registration.
    RegisterObjectMaker(ObjClass::LCC, &makeLcc);
    SetOwnLossNamer(ObjClass::LCC, &lccSettingsLost);
}

TRorazodLCC::TRorazodLCC(TRorazodCustomList* ownerList) : TCompClass(ownerList) {}

TRorazodLCC::~TRorazodLCC() = default;

// ---------------------------------------------------------------- model

void TRorazodLCC::CopyModel(const TRorazodLCC& source)
{
    if (&source == this)
        return;
    DataString = source.DataString;
    ULMData = source.ULMData;
    MatrixData.Assign(source.MatrixData);
    PiSeries = source.PiSeries;
    PiShunt = source.PiShunt;
    ModalTransform = source.ModalTransform;
    ModalLosses.Assign(source.ModalLosses);
    ModalTravelTimes.Assign(source.ModalTravelTimes);
    // The key goes along with the model. HeldModelKey also covers LCCData, so if this section's
    // settings differ from those of the source, the key will not match and the gate is asked
    // again.
    GatePassed = source.GatePassed;
}

// Gives the 1-based position in PhaseConductors that holds conductor i. With {2, 3, 1}, conductor
// 1 stands third, so the result is 3. A number outside the list, one whose own entry is 0 and one
// that is not found come back unchanged.
int TRorazodLCC::phaseOfConductor(int i) const
{
    const auto& pc = LCCData.PhaseConductors;
    if (i >= 1 && i <= int(pc.size()) && pc[size_t(i - 1)] != 0)
        if (const auto it = std::find(pc.begin(), pc.end(), i); it != pc.end())
            return int(it - pc.begin()) + 1;
    return i;
}

bool TRorazodLCC::GetPhaseNodeName(int i, bool atStart, QString& name) const
{
    const int j = phaseOfConductor(i);
    // The halving drops the odd HIT node, so only true pairs are walked. Node k is the start and
    // node k + pairs the end of the same phases.
    const int pairs = NodeCount() / 2;
    int first = 1;
    for (int k = 1; k <= pairs; ++k) {
        const int phases = GetNodeNumPhases(k);
        // Example with a three-phase and a single-phase pair: for phase 4 the first pair covers 1
        // to 3, then `first` becomes 4 and the second pair matches with phase 1 of its node. When
        // no pair matches, `name` is left as it was.
        if (j >= first && j < first + phases) {
            name = GetNodeName(atStart ? k : k + pairs, j - first + 1, true);
            return true;
        }
        first += phases;
    }
    return false;
}

QByteArray TRorazodLCC::conductorName(int i, bool in, const TNodeNames* names) const
{
    QString name;
    if (names) {
        const int j = phaseOfConductor(i);
        name = in ? names->GetIn(j) : names->GetOut(j);
    } else {
        GetPhaseNodeName(i, in, name);
    }
    // The result is exactly six characters, cut or filled with blanks, because it goes into fixed
    // columns and must not move what follows. A conductor for which GetPhaseNodeName finds no node
    // gives six blanks.
    return name.toLatin1().left(6).leftJustified(6, ' ');
}

namespace {

// The data lines of a model text: not blank, not a comment ("C", "c") and
// not a "$" line; "$VINTAGE," lines set the high-precision flag.
class ModelLines {
public:
    explicit ModelLines(const QByteArray& text)
    {
        QByteArray t = text;
        // Line ends are brought to one form so that the split leaves no carriage return on a line;
        // joined() writes CRLF again for the whole text.
        t.replace("\r\n", "\n");
        lines = t.split('\n');
    }
    QList<QByteArray> lines;
    bool highPrecision = false;

    // The index of the next data line, -1 when there is none.
    int next()
    {
        while (++at_ < int(lines.size())) {
            const QByteArray& l = lines[at_];
            if (l.trimmed().isEmpty())
                continue;
            const char c = l[0];
            if (c == '$') {
                // The flag follows the latest such line passed: "$VINTAGE, 1" turns it on, any
                // other or unreadable number turns it off. It is therefore valid only for the data
                // lines already reached, and callers must read it after next().
                if (l.startsWith("$VINTAGE,"))
                    highPrecision = l.mid(9, 70).trimmed().toInt() == 1;
                continue;
            }
            if (c == 'C' || c == 'c')
                continue;
            return at_;
        }
        return -1;
    }
    // Skips n data lines; false when they run out.
    bool skip(int n)
    {
        for (int k = 0; k < n; ++k)
            if (next() < 0)
                return false;
        return true;
    }
    void put(int line, int col, const QByteArray& field)
    {
        // Overwrites in place at a zero-based column. A short line is first filled with blanks so
        // that the field fits, and a longer one keeps its length, so the columns behind the field
        // stay where they are.
        QByteArray& l = lines[line];
        if (l.size() < col + field.size())
            l = l.leftJustified(col + field.size(), ' ');
        l.replace(col, field.size(), field);
    }
    QByteArray joined() const { return lines.join("\r\n"); }

private:
    int at_ = -1;
};

// The integer of a column range, or false.
bool columnInt(const QByteArray& line, int col, int width, int& v)
{
    bool ok = false;
    // A blank or unreadable field sets v to 0 and returns false, so v is written in either case.
    v = line.mid(col, width).trimmed().toInt(&ok);
    return ok;
}

} // namespace

// Fills `text` with the model text after putting the node names in, leaving DataString untouched.
// The layout to walk depends on ModelType. If the text ends early, the names placed so far stay
// and the result is still true. False comes only when the numbers for internal nodes run out, and
// then `text` is not set.
bool TRorazodLCC::GetNodeNames(int& dummyCounter, QByteArray& text, const TNodeNames* names) const
{
    ModelLines m(DataString);
    const int n = LCCData.NumPhases;
    // The start name fills zero-based columns 2 to 7 and the end name columns 8 to 13, directly
    // behind it.
    auto putNames = [&](int line, int i) {
        m.put(line, 2, conductorName(i, true, names));
        m.put(line, 8, conductorName(i, false, names));
    };
    switch (LCCData.ModelType) {
    case 0:
        for (int i = 1; i <= n; ++i) {
            const int k = m.next();
            if (k < 0)
                break;
            putNames(k, i);
        }
        break;
    case 1:
        if (!LCCData.CableConstant) {
            for (int i = 1; i <= n; ++i) {
                const int k = m.next();
                if (k < 0)
                    break;
                putNames(k, i);
                // Conductor i has i entries, one to a line in high precision and otherwise three
                // to a line. For i = 4 that is 4 lines or (4 + 2) / 3 = 2. The first of them
                // carries the names and is already taken, hence rows - 1.
                const int rows = m.highPrecision ? i : (i + 2) / 3;
                if (!m.skip(rows - 1))
                    break;
            }
            // Here the text also holds placeholders such as IN_012 and OUT012. They are replaced
            // wherever they stand, comment lines included, and since both placeholder and name
            // have six characters the columns do not shift.
            if (LCCData.ExtraCG > 1)
                for (int i = 1; i <= n; ++i) {
                    const QByteArray num = QByteArray::number(i).rightJustified(3, '0');
                    for (QByteArray& l : m.lines) {
                        l.replace("IN_" + num, conductorName(i, true, names));
                        l.replace("OUT" + num, conductorName(i, false, names));
                    }
                }
        } else {
            // Maps each internal node name of this text to its number, so that a name used on
            // several lines stays one node. The counter belongs to the caller and keeps rising
            // from component to component, which keeps the new names distinct.
            std::map<QByteArray, int> dummies;
            for (int k = m.next(); k >= 0; k = m.next())
                for (int col : {2, 8, 14, 20}) {
                    const QByteArray field = m.lines[k].mid(col, 6);
                    if (field.trimmed().isEmpty())
                        continue;
                    int c = 0;
                    if (field.startsWith("CIN") || field.startsWith("COUT")) {
                        // The conductor number is in the last two of the six characters: "COUT 3"
                        // gives 3. An unreadable number leaves c at 0.
                        columnInt(field, 4, 2, c);
                        m.put(k, col, conductorName(c, field.startsWith("CIN"), names));
                        continue;
                    }
                    auto [it, added] = dummies.try_emplace(field, 0);
                    // Four digits name 9999 internal nodes; one more would
                    // repeat a name of another component.
                    if (added && dummyCounter >= 9999)
                        return false;
                    if (added)
                        it->second = ++dummyCounter;
                    // Two letters and four digits fill the six columns exactly; number 42 becomes
                    // XD0042.
                    m.put(k, col, "XD" + QByteArray::number(it->second).rightJustified(4, '0'));
                }
        }
        break;
    case 2: {
        int k = m.next();
        if (k < 0)
            break;
        putNames(k, 1);
        // Between the lines of two conductors stand two blocks, each a count line followed by its
        // values. A count of 7 takes (7 + 2) / 3 = 3 rows of two lines, so 6 lines are skipped.
        for (int i = 2; i <= n; ++i) {
            bool done = false;
            for (int part = 0; part < 2 && !done; ++part) {
                int count = 0;
                k = m.next();
                // The order of the tests matters: the line may be indexed only after k is known to
                // be valid, and the skip needs the count just read. An unreadable count ends the
                // walk, since the next conductor's line could no longer be found.
                done = k < 0 || !columnInt(m.lines[k], 0, 8, count) || !m.skip((count + 2) / 3 * 2);
            }
            if (done || (k = m.next()) < 0)
                break;
            putNames(k, i);
        }
        break;
    }
    case 4: {
        int k = m.next();
        if (k < 0)
            break;
        putNames(k, 1);
        // A field that should hold a number but does not, a blank one included, ends GetNodeNames
        // with an ELCCDataError, because guessing a length here would put names on the wrong
        // lines.
        auto number = [](const QByteArray& b, const char* what) {
            bool ok = false;
            const double v = b.trimmed().toDouble(&ok);
            if (!ok)
                throw ELCCDataError(QStringLiteral("'%1' is not a valid %2").arg(QString::fromLatin1(b.trimmed()), what));
            return v;
        };
        for (int i = 2; i <= n && k >= 0; ++i) {
            const QByteArray named = m.lines[k];
            // The two counts share the conductor's own line, in two fields of three columns. They
            // tell how many entries must be passed before the next conductor's line.
            const int counts[2] = {int(number(named.mid(68, 3), "count")), int(number(named.mid(71, 3), "count"))};
            bool ran = false;
            for (int count : counts)
                for (int taken = 0; taken < count && !ran;) {
                    const int d = m.next();
                    ran = d < 0;
                    // A data line with a nonzero value in this field counts as one entry and one
                    // with zero as two. A count of 5 is used up by three lines that read nonzero,
                    // zero, zero: 1 + 2 + 2.
                    if (!ran)
                        taken += number(m.lines[d].mid(2, 12), "floating point value") != 0 ? 1 : 2;
                }
            if (ran || (k = m.next()) < 0)
                break;
            putNames(k, i);
        }
        break;
    }
    // The other model types carry no names to replace here, so the held text goes out unchanged.
    default:
        text = DataString;
        return true;
    }
    text = m.joined();
    return true;
}

int TRorazodLCC::EgmStruckPhase(double I, double A, double b, double K, double X) const
{
    if (LCCData.LineCablePipe != 1 || LCCData.Lines.empty())
        return 0;
    TVariables* vars = Vars();
    const double r = A * std::pow(I, b);
    double h = 0;
    for (const TLine& l : LCCData.Lines)
        h = std::max(h, l.Vtow.GetFloat(vars));
    const double y0 = h + r;
    for (int s = 0; s <= 100; ++s) {
        const double y = y0 - s * (y0 - K * r) / 100;
        // If several conductors are within reach at the same height, the first in the list wins,
        // not the nearest.
        for (const TLine& l : LCCData.Lines) {
            const double dx = X - l.Horiz.GetFloat(vars);
            const double dy = y - l.Vtow.GetFloat(vars);
            if (dx * dx + dy * dy < r * r)
                return l.PhNo;
        }
    }
    return 0;
}

// Looks for a section with the same Id and the same first three data values, compared exactly. If
// there is one, its model is copied and -1 returned; otherwise the section joins the list and its
// index is returned. The list holds plain pointers, so the components must outlive it.
int AddLccOrCopyModel(TLCC_List& list, TRorazodLCC& lcc)
{
    for (TRorazodLCC* other : list)
        if (other != &lcc && other->Id == lcc.Id && other->GetDataValue(1) == lcc.GetDataValue(1) &&
            other->GetDataValue(2) == lcc.GetDataValue(2) && other->GetDataValue(3) == lcc.GetDataValue(3)) {
            lcc.CopyModel(*other);
            return -1;
        }
    list.push_back(&lcc);
    return int(list.size()) - 1;
}

// isTemplate is set on each call, also when the result is false, so a template of another model
// type is still reported as one.
bool UlmLineCable(const TRorazodComp& c, bool& isTemplate)
{
    const auto* l = dynamic_cast<const TRorazodLCC*>(&c);
    isTemplate = l && l->Template;
    return l && l->LCCData.ModelType == 5;
}

bool ShareLineCableModel(std::vector<TRorazodComp*>& list, TRorazodComp& c)
{
    auto* l = dynamic_cast<TRorazodLCC*>(&c);
    if (!l)
        return false;
    TLCC_List sections;
    sections.reserve(list.size());
    for (TRorazodComp* other : list)
        if (auto* o = dynamic_cast<TRorazodLCC*>(other))
            sections.push_back(o);
    // The list of sections is only a working copy, so the entry this call may add to it is lost. A
    // section without a match must therefore be put into the caller's list below.
    if (AddLccOrCopyModel(sections, *l) < 0)
        return true;
    list.push_back(&c);
    return false;
}

int TLCCTemplateList::AddTemplate(TRorazodLCC& lcc)
{
    // Names are kept in upper case, which makes the lookup ignore case. names_ and items_ grow
    // together, so an index into one is valid for the other; a duplicate is reported and enters
    // neither, leaving the first template in force.
    const QString name = lcc.Id.toUpper();
    if (names_.contains(name)) {
        ShowError(ui_, QStringLiteral("Duplicate LCC Templates ") + lcc.Id);
        return -1;
    }
    items_.push_back(&lcc);
    names_ << name;
    return int(items_.size()) - 1;
}

bool TLCCTemplateList::FindTemplate(const QString& name, TRorazodLCC*& lcc) const
{
    const qsizetype i = names_.indexOf(name.toUpper());
    lcc = i >= 0 ? items_[size_t(i)] : nullptr;
    return lcc != nullptr;
}

// The reference takes over the template's settings and matrices, but its length, value 1, stays
// its own. Frequency (2) and earth resistivity (3) follow only when the reference's own inherit
// flags ask for them.
void TakeTemplateData(TRorazodLCC& reference, const TRorazodLCC& tmpl)
{
    if (&reference == &tmpl)
        return;
    reference.LCCData.Assign(tmpl.LCCData);
    reference.MatrixData.Assign(tmpl.MatrixData);
    // The two flags are joined so that an update already pending on the reference is not lost when
    // the template has none.
    reference.NeedsUpdate = reference.NeedsUpdate || tmpl.NeedsUpdate;
    const auto inherit = [&](int i) {
        if (reference.DataCount() >= i && tmpl.DataCount() >= i)
            reference.GetData(i)->Value = tmpl.GetData(i)->Value;
    };
    if (reference.InheritFreq)
        inherit(2);
    if (reference.InheritRho)
        inherit(3);
}

// Brings each visible reference in line with the template of the same Id. Templates are collected
// over the whole circuit first, because a reference may come before its template. False means that
// the user cancelled or chose nothing; references handled before that keep what they have taken.
bool SyncLCCTemplates(TRorazodCustomList& circuit, UiServices& ui)
{
    TLCCTemplateList templates(ui);
    std::vector<TRorazodLCC*> references;
    TCompScan scan(circuit);
    while (TRorazodComp* c = scan.Next()) {
        // Every line/cable component is of its class: the class passes over
        // the others at no cost, where the cast takes as long as a walk of
        // their class tree.
        auto* l = c->Class() == ObjClass::LCC ? dynamic_cast<TRorazodLCC*>(c) : nullptr;
        if (!l || c->IsHidden())
            continue;
        if (c->Kind == ckLcc && l->Template)
            templates.AddTemplate(*l);
        else if (c->Kind == ckLccReference)
            references.push_back(l);
    }
    // The names stand in the same order as the templates, so the index chosen from the list is
    // also the template's index.
    QStringList names;
    for (int i = 0; i < templates.Count(); ++i)
        names << templates.GetItem(i)->Id;
    for (TRorazodLCC* ref : references) {
        TRorazodLCC* tmpl = nullptr;
        if (templates.FindTemplate(ref->Id, tmpl)) {
            TakeTemplateData(*ref, *tmpl);
            continue;
        }
        const ModalResult r =
            ShowMessageBox2(ui, QStringLiteral("Template name does not exist!"), QStringLiteral("Choose new template?"),
                            DlgType::Warning, mbYes | mbCancel | mbIgnore);
        if (r == ModalResult::Cancel)
            return false;
        // An ignored reference keeps its settings and its unmatched Id, so the question comes
        // again at the next call.
        if (r == ModalResult::Ignore)
            continue;
        ModalResult answer = ModalResult::None;
        const int i = ChooseFromList(ui, QStringLiteral("Template selection"), QStringLiteral("Template"), names, answer);
        if (i < 0 || i >= templates.Count())
            return false;
        tmpl = templates.GetItem(i);
        ref->Id = tmpl->Id;
        TakeTemplateData(*ref, *tmpl);
        // The reference now follows another template, so whatever model it holds must be made
        // again, even if the template itself needs no update.
        ref->NeedsUpdate = true;
    }
    return true;
}

// ---------------------------------------------------------------- component

void TRorazodLCC::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    const auto* l = dynamic_cast<const TRorazodLCC*>(&source);
    // The base part has been copied by now, which is all that a source of another class can give.
    if (!l || l == this)
        return;
    Template = l->Template;
    Embed = l->Embed;
    InternalLCC = l->InternalLCC;
    InheritFreq = l->InheritFreq;
    InheritRho = l->InheritRho;
    LengthInIcon = l->LengthInIcon;
    UseAs = l->UseAs;
    LCCData.Assign(l->LCCData);
    ULMData = l->ULMData;
    MatrixData.Assign(l->MatrixData);
    PiSeries = l->PiSeries;
    PiShunt = l->PiShunt;
    ModalTransform = l->ModalTransform;
    ModalLosses.Assign(l->ModalLosses);
    ModalTravelTimes.Assign(l->ModalTravelTimes);
    GatePassed = l->GatePassed;
}

bool TRorazodLCC::SameAs(const TRorazodObject& other) const
{
    const auto* l = dynamic_cast<const TRorazodLCC*>(&other);
    // Beyond the base comparison only the settings count: the template flags, UseAs and the model
    // made from the settings are not compared here.
    return l && TRorazodComp::SameAs(other) && LCCData.SameAs(l->LCCData);
}

bool TRorazodLCC::EditData()
{
    // Both kinds go to the editor their kind has in the circuit: the data
    // dialog for a section, the reference dialog for kind 53.
    return TRorazodComp::EditData();
}

void TRorazodLCC::ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching)
{
    TRorazodComp::ApplyTemplate(t, reset, withHelp, withData, keepMatching);
    int phases = 0;
    for (int k = 1; k <= NodeCount(); ++k)
        phases += GetNodeNumPhases(k);
    // Both ends carry the same phases, so half the sum is the phase count. The single HIT phase
    // falls away in the division: 3 + 3 + 1 = 7 gives 3. Counts outside 1 to 255 do not fit
    // NumPhases and leave it unchanged.
    const int n = phases / 2;
    if (n >= 1 && n <= 255) {
        NumPhases = uint8_t(n);
        LCCData.SetNumPhases(n);
    }
}

int TRorazodLCC::EndNodeCount() const
{
    // Phases are bundled in threes and the rest stay single: 7 phases need 2 + 1 = 3 nodes at each
    // end, or 7 with the single-phase icon.
    return SinglePhaseIcon ? NumPhases : NumPhases / 3 + NumPhases % 3;
}

int TRorazodLCC::NodeCountForPhases() const
{
    return 2 * EndNodeCount() + (isEgm(*this) ? 1 : 0);
}

// Sets up the nodes in the order the other methods count on: 1 to n for the start, n + 1 to 2n for
// the end, then HIT if there is one. It may be called again after a change of phases or icon form.
void TRorazodLCC::ArrangeNodes()
{
    const int n = EndNodeCount();
    const bool egm = isEgm(*this);
    const int count = NodeCountForPhases();
    const int had = NodeCount();
    const bool hadHit = egm && had % 2 == 1;
    const int hadEnds = (had - (hadHit ? 1 : 0)) / 2;
    if (had != count && hadEnds >= 1) {
        // Each end keeps its nodes, names and all, in their order; a node an
        // end gains comes unnamed, for the user to name, and one it loses
        // takes its name along.
        std::vector<TNode> old;
        old.reserve(size_t(had));
        for (int k = 1; k <= had; ++k)
            old.push_back(*GetNode(k));
        // The nodes are blanked before the old ones return, because the end nodes change their
        // index with n. Going from one to two nodes per end, the old node 2 has to become node 3,
        // and node 2 must come up empty.
        SetNodeCount(count);
        for (int k = 1; k <= count; ++k)
            *GetNode(k) = TNode();
        for (int k = 1; k <= std::min(hadEnds, n); ++k) {
            *GetNode(k) = old[size_t(k - 1)];
            *GetNode(n + k) = old[size_t(hadEnds + k - 1)];
        }
        if (hadHit)
            *GetNode(count) = old.back();
    } else {
        SetNodeCount(count);
    }
    const int threePhasePairs = SinglePhaseIcon ? 0 : NumPhases / 3;
    int f = 1;
    for (int k = 1; k <= n; ++k) {
        const bool three = k <= threePhasePairs;
        // Picks the row on the icon: a single node sits in the middle (row 2, y = 0), two sit at
        // rows 1 and 3 (y = -10 and 10), and from three on node k takes row k.
        const int r = n >= 3 ? k : n == 1 ? 2 : (k == 1 ? 1 : 3);
        // f is the first phase of the node. Four phases give IN1-3 and then, with f = 4, IN4.
        const QString suffix = three ? QStringLiteral("%1-%2").arg(f).arg(f + 2) : QString::number(f);
        for (int side = 0; side < 2; ++side) {
            TNode* node = GetNode(side == 0 ? k : n + k);
            node->Name = (side == 0 ? QStringLiteral("IN") : QStringLiteral("OUT")) + suffix;
            node->Kind = uint8_t(k);
            node->Position = QPoint(side == 0 ? -20 : 20, 10 * r - 20);
            node->NumPhases = three ? 3 : 1;
            node->PhaseIndex = three ? 1 : 0;
            node->Enabled = !Template;
        }
        f += three ? 3 : 1;
    }
    if (egm) {
        TNode* hit = GetNode(2 * n + 1);
        hit->Name = QStringLiteral("HIT");
        hit->Kind = uint8_t(2 * n + 1);
        hit->Position = QPoint(0, -20);
        hit->NumPhases = 1;
        hit->PhaseIndex = 0;
        hit->Enabled = true;
    }
}

void TRorazodLCC::UpdateIcon()
{
    // The icon is built anew from the component's own template each time, so that stretching and
    // added wires do not pile up over repeated calls. Without a template the icon and the nodes
    // stay as they are.
    const std::unique_ptr<TTemplate> t = LoadOwnTemplate();
    if (!t)
        return;
    TRorazodIcon& icon = Image.EditIcon();
    icon.Assign(t->Image.Icon());
    const int n = EndNodeCount();
    const int d = std::max(10 * n, 30);
    TIconElementList& el = icon.Elements;
    // Elements 0 and 2 are the body and the label in the template's own order, so they must be
    // adjusted before the wires are inserted in front of them. The type is checked before each
    // cast.
    if (el.Count() >= 1 && el.GetItem(0)->type() == TIconElement::Type::Shape) {
        auto* body = static_cast<TIconShape*>(el.GetItem(0));
        body->SetPoint(2, QPoint(body->GetPoint(2).x(), body->GetPoint(1).y() + d));
    }
    if (el.Count() >= 3 && el.GetItem(2)->type() == TIconElement::Type::Text) {
        auto* text = static_cast<TIconText*>(el.GetItem(2));
        text->PosY = d - 10;
        text->Text = QStringLiteral("length");
    }
    // The wires below are drawn between node positions, so the nodes must be arranged first.
    ArrangeNodes();
    const bool egm = isEgm(*this);
    const int threePhasePairs = SinglePhaseIcon ? 0 : NumPhases / 3;
    for (int k = 1; k <= n; ++k) {
        auto wire = std::make_unique<TIconShape>();
        wire->Visible = true;
        wire->Points = {GetNode(k)->Position, GetNode(n + k)->Position};
        wire->PenWidth = k <= threePhasePairs ? 3 : 1;
        el.Insert(k - 1, std::move(wire));
    }
    if (egm) {
        auto wire = std::make_unique<TIconShape>();
        wire->Visible = true;
        wire->Points = {QPoint(0, -20), QPoint(0, -13)};
        wire->PenWidth = 1;
        el.Insert(2 * n, std::move(wire));
    }
    // The lower edge follows the last node: 6 nodes give 60 - 20 = 40, the y of node 6. Up to 4
    // nodes it stays at 20.
    icon.BRect = IconRect{-20, -20, 20, std::max(40, 10 * n) - 20};
    if (!icon.IsVector)
        return;
    // Exactly one of the tags 1, 2, 3 and 5 is shown for the kind of section. Tag 4 is left out
    // because it belongs to the length label handled below.
    switch (LCCData.LineCablePipe) {
    case 1: icon.ShowHideTags(tagSet({1}), tagSet({2, 3, 5})); break;
    case 2: icon.ShowHideTags(tagSet({2}), tagSet({1, 3, 5})); break;
    case 3: icon.ShowHideTags(tagSet({3}), tagSet({1, 2, 5})); break;
    case 4: icon.ShowHideTags(tagSet({5}), tagSet({1, 2, 3})); break;
    default: break;
    }
    if (!LengthInIcon && !Template) {
        icon.ShowHideTags({}, tagSet({4}));
        return;
    }
    icon.ShowHideTags(tagSet({4}), {});
    QString text;
    if (Template) {
        text = QStringLiteral("Template");
    } else if (IsDataVariable(1)) {
        text = GetDataText(1);
    } else {
        const uint8_t type = LCCData.LineCablePipe;
        const double length = GetDataValue(1);
        // Kinds 1 and 4 hold their length in kilometres or miles already. The others hold metres,
        // and from 1000 on the value is divided for display: 1500 becomes 1.5 with the unit km.
        if (type == 1 || type == 4)
            text = CardText(5, false, length).trimmed() +
                   (LCCData.MetricUnit || type == 4 ? QStringLiteral(" km") : QStringLiteral(" mi"));
        else if (length < 1000)
            text = FormatValueNumber(length) + QStringLiteral(" m");
        else
            text = FormatValueNumber(length / 1000) + QStringLiteral(" km");
    }
    for (int i = 0; i < el.Count(); ++i)
        if (el.GetItem(i)->Tag == 4 && el.GetItem(i)->type() == TIconElement::Type::Text) {
            static_cast<TIconText*>(el.GetItem(i))->Text = text.trimmed();
            break;
        }
}

void TRorazodLCC::UpdateVarRefs(int count)
{
    // Every item of the shielding evaluation is a number it reads: a
    // Variable named in any of them is resolved (added when missing), not
    // read as 0 past the third.
    TRorazodComp::UpdateVarRefs(count);
    LCCData.UpdateVarRefs();
}

// Sets length, frequency and resistivity together or not at all: if one of them is refused, the
// earlier values and the value count are put back before the error goes on.
void TRorazodLCC::SetStandardData(double length, double freq, double rho)
{
    std::vector<TValue> was;
    for (int i = 1; i <= std::min(3, DataCount()); ++i)
        was.push_back(GetData(i)->Value);
    const int count = DataCount();
    try {
        SetDataValue(1, length);
        SetDataValue(2, freq);
        SetDataValue(3, rho);
    } catch (...) {
        // The count is raised first so that each saved value has a slot to return to, and only
        // then set back to what it was.
        SetDataCount(std::max(count, int(was.size())));
        for (size_t i = 0; i < was.size(); ++i)
            GetData(int(i) + 1)->Value = was[i];
        SetDataCount(count);
        throw;
    }
}

// ---------------------------------------------------------------- runs

QString TRorazodLCC::runLogLine(int runNumber) const
{
    // runNumber counts from 0, so the first run is logged as KNT=1.
    return QStringLiteral("New punch file created for ") + Id + QStringLiteral(", Length=") +
           FormatValueNumber(GetDataValue(1)) + QStringLiteral(", Freq=") + GetDataText(2) + QStringLiteral(", Rho=") +
           GetDataText(3) + QStringLiteral(", KNT=") + QString::number(runNumber + 1);
}

// Returns true when the section may go into the run. A model still in force only has to pass the
// gate; otherwise it is made again, either inside the program or by writing a data case and
// running it for its punch file. On a false result ModelFailure holds the cause.
bool TRorazodLCC::PrepareRun(const QString& folder, int runNumber, bool force, bool messages)
{
    CircuitContext* ctx = Context();
    // Stands in for the user interface when the component belongs to no circuit, so that the calls
    // below need no null checks.
    ScriptedUiServices quiet;
    UiServices& ui = ctx ? ctx->Ui() : static_cast<UiServices&>(quiet);
    if (Id.isEmpty() && !Embed) {
        QString name;
        if (ui.inputQuery(QStringLiteral("Name missing"), QStringLiteral("Specify a line/cable name"), name))
            Id = name;
    }
    TVariables* vars = Vars();
    TLCCModelMaker* maker = ctx ? ctx->LccModelMaker() : nullptr;
    // A universal line model whose fitted functions the form it was read
    // from does not carry (the XML form) is made again: its text alone
    // cannot run.
    const bool fitMissing = LCCData.ModelType == 5 && ULMData.NumPhases == 0 && !Template;
    // With the parser on, a section that uses variables may have other values in this run than the
    // held model was made with, so it is made again even if nothing was edited.
    const bool needed =
        force || NeedsUpdate || fitMissing || (vars && vars->UseParser() && UsesVariables(runNumber > 0));
    // A template passes without the gate being asked; any other section must show that its held
    // model is accepted.
    if (!needed)
        return Template || checkHeldModel(ui);
    QStringList* log = ctx ? ctx->RunLog() : nullptr;
    ModelFailure.clear();
    // The cause as the model making knows it, for the deck to name.
    const auto failed = [this](const TLccError& e) {
        // The message, detail and hint are joined into one line. The fallback text keeps
        // ModelFailure from being empty after a failure. The lambda returns false so that callers
        // can return its result directly.
        ModelFailure = e.Message.trimmed();
        for (const QString& more : {e.Detail, e.Hint})
            if (!more.trimmed().isEmpty())
                ModelFailure += QLatin1Char(' ') + more.trimmed();
        if (ModelFailure.isEmpty())
            ModelFailure = QStringLiteral("the model making gave no cause");
        return false;
    };
    if (!maker) {
        // Without model making nothing is reported as made.
        ShowError2(ui, QStringLiteral("No line/cable model making for LCC model ") + Id,
                   QStringLiteral("The model was not made."));
        if (InternalLCC)
            NeedsUpdate = true;
        return failed(TLccError{QStringLiteral("no line/cable model making is set up"), QString(), QString()});
    }
    if (InternalLCC) {
        const bool ok = maker->MakeInternalModel(*this, messages);
        NeedsUpdate = !ok;
        // A model just made has passed its fit's gate.
        GatePassed = ok ? HeldModelKey() : QByteArray();
        if (log)
            log->append(runLogLine(runNumber));
        return ok || failed(maker->GetLccError());
    }
    if (log)
        log->append(runLogLine(runNumber));
    // The data case has to be written before it can be run for the punch file. A failure in either
    // step returns before NeedsUpdate is cleared, so a pending update stays pending.
    if (!maker->MakeLccDataCase(*this, folder, runNumber)) {
        // With the cause when the model making knows it (a refused value).
        const QString cause = maker->GetLccError().Message.trimmed();
        ShowMessageBox(ui,
                       QStringLiteral("Failed to generate Zod file for LCC model ") + Id +
                           (cause.isEmpty() ? QString() : QStringLiteral("\nCAUSE: ") + cause),
                       DlgType::Error, mbAbort | mbIgnore);
        return failed(maker->GetLccError());
    }
    if (!maker->RunZodForPunch(*this, folder, runNumber)) {
        // The cause with what the model making knows beside it.
        const TLccError error = maker->GetLccError();
        QString cause = QStringLiteral("CAUSE: ") + error.Message;
        for (const QString& more : {error.Detail, error.Hint})
            if (!more.trimmed().isEmpty())
                cause += QLatin1Char('\n') + more.trimmed();
        ShowError2(ui, QStringLiteral("Failed to generate PCH file for LCC model ") + Id, cause);
        return failed(error);
    }
    if (messages)
        ShowInformation2(ui, QStringLiteral("New files have been successfully generated and are located in"), folder);
    NeedsUpdate = false;
    // The engine's punch has passed the punch gate.
    GatePassed = HeldModelKey();
    return true;
}

// Joins the bytes of the model text, the settings, the fit if there is one, and the first three
// data values. Equal keys therefore mean that nothing the gate has judged has changed. Anything
// new that affects the verdict has to be added here, or a stale pass would stand.
QByteArray TRorazodLCC::HeldModelKey() const
{
    QByteArray key;
    QBuffer b(&key);
    b.open(QIODevice::WriteOnly);
    WriteBytes(b, DataString.get().constData(), qint64(DataString.get().size()));
    LCCData.SaveToStream(b);
    if (LCCData.ModelType == 5)
        SaveULMData(b, ULMData);
    for (int i = 1; i <= std::min(3, DataCount()); ++i) {
        const double v = GetDataValue(i);
        WriteBytes(b, reinterpret_cast<const char*>(&v), qint64(sizeof v));
    }
    return key;
}

bool TRorazodLCC::HeldModelPasses(QString* fault)
{
    CircuitContext* ctx = Context();
    TLCCModelMaker* maker = ctx ? ctx->LccModelMaker() : nullptr;
    // Without model making there is no gate to ask: nothing is run either.
    if (!maker)
        return true;
    const QByteArray key = HeldModelKey();
    // The gate is skipped for a model that has already passed with the same key. In that case
    // `fault` is not touched, so callers should pass in an empty text.
    if (!GatePassed.isEmpty() && key == GatePassed)
        return true;
    const QString why = maker->HeldModelFault(*this);
    // Only a pass is remembered; a refused model is put to the gate again at the next call.
    GatePassed = why.isEmpty() ? key : QByteArray();
    if (fault)
        *fault = why;
    return why.isEmpty();
}

bool TRorazodLCC::checkHeldModel(UiServices& ui)
{
    QString fault;
    if (HeldModelPasses(&fault))
        return true;
    ModelFailure = QStringLiteral("the model section ") + Id + QStringLiteral(" holds is refused: ") + fault +
                   QStringLiteral("; make it again (the section's dialog: OK after a change, or Run)");
    ShowError2(ui, QStringLiteral("The model held for LCC model ") + Id + QStringLiteral(" is refused."),
               QStringLiteral("CAUSE: ") + fault);
    return false;
}

// ---------------------------------------------------------------- stream and XML

QByteArray TRorazodLCC::V50DataText() const
{
    const TQlcWriteResult r = WriteQlc(LCCData);
    CircuitContext* ctx = Context();
    // The data is returned even when rows or cables had to be left out. The user is warned only if
    // the component belongs to a circuit, since the message needs its interface.
    if (ctx && (r.LinesLeftOut > 0 || r.CablesLeftOut > 0))
        ShowMessageBox(ctx->Ui(),
                       QStringLiteral("Line/cable component %1: %2 conductor rows and %3 cables do not fit the version 5 "
                                      "form and are left out.")
                           .arg(Id)
                           .arg(r.LinesLeftOut)
                           .arg(r.CablesLeftOut),
                       DlgType::Warning, mbOK);
    return r.Data;
}

void TRorazodLCC::SetV50DataText(const QByteArray& text)
{
    // An empty text leaves the settings as they are and is not an error, unlike a text without the
    // record's mark.
    if (text.isEmpty())
        return;
    double rho = 0, freq = 0, length = 0;
    const int version = TLCCData::QlcVersion(text);
    // Without the record's mark the text is no section at all.
    if (version == 0)
        throw ELCCDataError(QStringLiteral("Illegal QLC file format!"));
    if (version == 1)
        LCCData.ReadQlcOld(text, rho, freq, length);
    else
        LCCData.ReadQlc(text, rho, freq, length);
    settleModelText();
}

bool TRorazodLCC::V50RecordBytes(std::vector<uint8_t>& bytes) const
{
    // One byte per phase. Phases beyond the list get their own number: {2, 1} with three phases
    // gives 2, 1, 3. Values are limited to 0 to 255 to fit the byte.
    bytes.clear();
    for (int p = 0; p < NumPhases; ++p) {
        const int32_t c = p < int(LCCData.PhaseConductors.size()) ? LCCData.PhaseConductors[size_t(p)] : p + 1;
        bytes.push_back(uint8_t(std::clamp<int32_t>(c, 0, 255)));
    }
    return true;
}

void TRorazodLCC::SetV50RecordBytes(const std::vector<uint8_t>& bytes)
{
    // The settings are brought to the component's phase count before the bytes are placed, so
    // NumPhases must be set by then. Bytes beyond the end of the list are ignored.
    if (LCCData.NumPhases != NumPhases && NumPhases >= 1)
        LCCData.SetNumPhases(NumPhases);
    auto& pc = LCCData.PhaseConductors;
    for (size_t p = 0; p < bytes.size() && p < pc.size(); ++p)
        pc[p] = bytes[p];
}

void TRorazodLCC::settleModelText()
{
    // The order matters: a text cleared by the first test is empty for the second, which then
    // marks the model to be made again.
    if (DataString.contains("KARD"))
        DataString.clear();
    if (DataString.trimmed().isEmpty())
        NeedsUpdate = true;
}

void TRorazodLCC::SaveToStream(QIODevice& s) const
{
    // LoadFromStream reads these parts in the same order. LCCData must come before the matrices
    // and the fit, because its LineCablePipe and ModelType tell the reader whether those parts
    // follow.
    TRorazodComp::SaveToStream(s);
    const uint8_t flags = uint8_t((Template ? kTemplateBit : 0) | (Embed ? kEmbedBit : 0) |
                                  (InternalLCC ? kInternalBit : 0) | (InheritFreq ? kInheritFreqBit : 0) |
                                  (InheritRho ? kInheritRhoBit : 0) | (LengthInIcon ? kLengthInIconBit : 0));
    WriteUInt8(s, flags);
    WriteBytes(s, UseAs.raw.data(), qint64(UseAs.raw.size()));
    LCCData.SaveToStream(s);
    if (LCCData.LineCablePipe == 4)
        SaveMatrixData(s, MatrixData);
    if (LCCData.ModelType == 5)
        SaveULMData(s, ULMData);
}

void TRorazodLCC::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    const QString who = QStringLiteral("Line/cable component ") + (Id.isEmpty() ? QStringLiteral("(no name)") : Id) +
                        QStringLiteral(": ");
    try {
        // Flags and use-as name go into locals and are taken over only after everything else has
        // been read, so a damaged record leaves these members unchanged. The base part and the
        // settings may already have been replaced by then.
        const uint8_t flags = s.UInt8("line/cable flags");
        ShortName12 useAs;
        s.Bytes(useAs.raw.data(), qint64(useAs.raw.size()), "line/cable use-as name");
        // The first raw byte is the length of the name and only 12 characters follow, so a larger
        // value would make later readers run past the end.
        if (useAs.raw[0] > 12)
            throw ELCCDataError(QStringLiteral("the use-as name claims %1 characters, at most 12 fit").arg(useAs.raw[0]));
        LCCData.LoadFromStream(s, version);
        if (LCCData.LineCablePipe == 4)
            LoadMatrixData(s, MatrixData, version);
        if (LCCData.ModelType == 5)
            LoadULMData(s, ULMData, version);
        Template = flags & kTemplateBit;
        Embed = flags & kEmbedBit;
        InternalLCC = flags & kInternalBit;
        InheritFreq = flags & kInheritFreqBit;
        InheritRho = flags & kInheritRhoBit;
        LengthInIcon = flags & kLengthInIconBit;
        UseAs = useAs;
    } catch (const EModelError& e) {
        // Errors from the parts do not say which component they belong to, so they are thrown
        // again with its Id in front.
        throw ELCCDataError(who + e.message());
    } catch (const EStreamError& e) {
        throw ELCCDataError(who + QString::fromStdString(e.what()));
    }
    settleModelText();
}

void TRorazodLCC::WriteXML(QXmlStreamWriter& w) const
{
    TRorazodComp::WriteXML(w);
    w.writeStartElement(QStringLiteral("LCC"));
    const std::pair<const char*, bool> flags[] = {{"Template", Template},       {"Embed", Embed},
                                                  {"InternalLCC", InternalLCC}, {"LengthInIcon", LengthInIcon},
                                                  {"InheritFreq", InheritFreq}, {"InheritRho", InheritRho}};
    // Only flags that are on are written, so a missing attribute stands for off.
    for (const auto& [name, on] : flags)
        if (on)
            w.writeAttribute(QLatin1String(name), XmlBoolText(true));
    const bool ulm = LCCData.ModelType == 5;
    // The stream writer takes attributes only before the first child of an element. All
    // attributes, those of the fit included, must therefore come before any children, which is why
    // the fit is written in two halves.
    LCCData.WriteXMLAttributes(w);
    if (ulm)
        WriteULMXmlAttributes(w, ULMData);
    LCCData.WriteXMLChildren(w);
    if (ulm)
        WriteULMXmlChildren(w, ULMData);
    w.writeEndElement();
}

void TRorazodLCC::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    ReadCompXmlWithChild(*this, r, version, report, QStringLiteral("LCC"), [&](QXmlStreamReader& e, const QString& where) {
        const QXmlStreamAttributes a = e.attributes();
        Template = XmlBool(a, "Template");
        Embed = XmlBool(a, "Embed");
        InternalLCC = XmlBool(a, "InternalLCC");
        LengthInIcon = XmlBool(a, "LengthInIcon");
        InheritFreq = XmlBool(a, "InheritFreq");
        InheritRho = XmlBool(a, "InheritRho");
        // The fitted model is not kept in this form: it is made again.
        ULMData = TULMData{};
        LCCData.ReadXML(e, &report, where);
    });
    settleModelText();
    // A universal line model's fitted functions are not in this form: the
    // text beside them cannot run, so the model is made again.
    if (LCCData.ModelType == 5)
        NeedsUpdate = true;
}

} // namespace rz
