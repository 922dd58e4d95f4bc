/*
 * Writes the MODELS section of a deck: the input and output variables, the model texts, the USE
 * cards and the RECORD requests. A builder walks the visible circuit order once and turns each
 * model component, qualifying probe and fitted line into one use, then compares it with the uses
 * before it to find repeated texts and shared inputs. The finished list is gone over several
 * times, one pass for each part of the section, so the whole list has to exist before the first
 * INPUT line is written. The position of a use in the list gives its default name and its IDX
 * number, and some of these numbers are stored back in the components.
 */
#include "deck/ModelsSection.h"

#include "services/CardFields.h"
#include "services/TextFileHelpers.h"
#include "common/AtomicFile.h"
#include "common/ComponentName.h"
#include "common/Cp1252.h"
#include "deck/ZodFile.h"
#include "model/ComponentKind.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "model/components/USP.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace rz {

namespace {

// Model and record texts are held as Windows-1252 bytes, so they are converted here instead of by
// QString's own default, which takes bytes as UTF-8.
QString from8(const QByteArray& b)
{
    return QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(b.constData(), size_t(b.size()))));
}

QByteArray to8(const QString& s)
{
    return QByteArray::fromStdString(common::utf16ToCp1252(s.toStdU16String()));
}

// The model text of a library model: its help text as plain text; empty
// when the library lacks the member.
QByteArray libraryModel(const TModelsSources& src, const QString& member)
{
    QByteArray help;
    if (!src.LibraryHelp || !src.LibraryHelp(member, help))
        return {};
    return to8(RtfToPlainText(std::string_view(help.constData(), size_t(help.size()))));
}

// The index counts from 0 and the names from 1: the use at index 4 becomes M5. Uses with a name of
// their own take up a number too, so the M names of a deck can have gaps.
QString useName(int s) { return QStringLiteral("M") + QString::number(s + 1); }

// Inputs of these uses may be shared with later uses.
bool sharesInputs(uint8_t kind) { return kind == ckProbeI || kind == ckProbeV || kind == ckModel || kind == ckModelWrite || kind == ckComtrade; }

// Uses whose USE card the component's own writer writes.
bool ownUse(const TModelZod& u) { return u.Kind == ckType94; }

// A blank name is an input joined to nothing: the INPUT list leaves it out and the USE card gives
// it the value 0.0.
bool blankName(const QString& name) { return name.trimmed().isEmpty(); }

// Kinds 0 and 8 have no word here, and WriteModels skips both before it asks: 0 marks an output,
// and an input of kind 8 is written in the USE card by its bare name.
QString inputType(uint8_t kind)
{
    switch (kind) {
    case 1: return QStringLiteral("i");
    case 2: return QStringLiteral("v");
    case 3: return QStringLiteral("switch");
    case 4: return QStringLiteral("mach");
    case 5: return QStringLiteral("tacs");
    case 6: return QStringLiteral("imssv");
    case 7: return QStringLiteral("imssi");
    case 9: return QStringLiteral("zod");
    case 10: return QStringLiteral("pl4");
    default: return {};
    }
}

// Input number 7 gives MM0007. The INPUT list and the USE cards both form the name here, which
// keeps the two in step.
QString inputVariable(int32_t n) { return QStringLiteral("MM") + IntToZeroPadded(n, 4); }

// Pads only: a text already longer than the width comes back uncut.
QString padWith(QString s, int width, QChar c)
{
    while (s.size() < width)
        s += c;
    return s;
}

// The uses of one deck in the order of the deck's component walk.
class ProbeModelBuilder {
public:
    // Both arguments are kept as references and must outlive the builder.
    ProbeModelBuilder(TZodFile& z, const TModelsSources& src) : z_(z), src_(src) {}

    // Good for one call, since the list is moved out at the end. Each use is settled before it is
    // appended, so it is compared with earlier uses only, and s() is still its own index while it
    // is being made.
    TModelUses Build()
    {
        // The order of this walk decides the M names, the MM numbers and which of several equal
        // models writes its text, so the header's sort settings change all three.
        TCircuitIterator it(*z_.ObjectList, ObjClass::Comp, true, z_.Header.SortByGroup, z_.Header.SortByXpos);
        while (it.Next()) {
            TRorazodComp* c = it.CurrentComp();
            if (!c)
                continue;
            std::unique_ptr<TModelZod> use = makeUse(*c);
            if (!use)
                continue;
            settle(*use);
            uses_.push_back(std::move(use));
        }
        if (src_.ULMFMAvail && ulm_ > 0)
            writeUlmList();
        // The list is a member and holds unique pointers, so it has to be moved explicitly; it
        // cannot be copied.
        return std::move(uses_);
    }

private:
    // The index (from 0) that the use being built takes in the list.
    int s() const { return int(uses_.size()); }

    // Null means that the component has no part in the section. Class and kind are both tested,
    // and a probe of kind 8 or 9 counts only when its third data value is above 0.
    std::unique_ptr<TModelZod> makeUse(TRorazodComp& c)
    {
        const int k = c.Kind;
        if (auto* m = dynamic_cast<TRorazodModel*>(&c); m && (k == 22 || k == 46 || k == 48 || k == 56))
            return modelUse(*m);
        auto* p = dynamic_cast<TRorazodProbe*>(&c);
        if (p && k == 8 && c.GetDataValue(3) > 0)
            return currentProbeUse(*p);
        if (p && k == 9 && c.GetDataValue(3) > 0)
            return voltageProbeUse(*p);
        bool isTemplate = false;
        const auto* usp = dynamic_cast<const TRorazodUSP*>(&c);
        if (usp && usp->UspMethod == 3)
            return foreignLineUse(c, true);
        // A USP component of another method than 3 stops short of this test. The callback may be
        // unset, hence the check before the call; a template yields a use but is not counted.
        if (!usp && src_.UlmLineCable && src_.UlmLineCable(c, isTemplate))
            return foreignLineUse(c, !isTemplate);
        return nullptr;
    }

    // A sliding Fourier series shows each harmonic on a phase of its node
    // MAG: more harmonics than it has would be dropped without a word.
    static void checkHarmonics(const TRorazodModel& c)
    {
        // Stays 0 when there is no node MAG, and then an NHARM of 1 is already too many. With a
        // MAG of three phases, 3 passes and 4 throws.
        int shown = 0;
        for (int v = 1; v <= c.NodeCount(); ++v)
            if (c.GetNode(v)->Name.get().trimmed().compare(QLatin1String("MAG"), Qt::CaseInsensitive) == 0)
                shown = c.GetNodeNumPhases(v);
        for (int w = 1; w <= c.DataCount(); ++w) {
            const QString name = c.GetData(w)->Name.get().trimmed();
            // Rounded to the nearest whole number before the comparison, so 3.2 asks for 3
            // harmonics.
            const double asked = std::nearbyint(c.GetDataValue(w));
            if (name.compare(QLatin1String("NHARM"), Qt::CaseInsensitive) == 0 && asked > shown)
                throw EDeckError(QStringLiteral("Component %1 (HARMONICS): %2 = %3 asks for more harmonics than its "
                                                "%4 outputs MAG show.")
                                     .arg(c.Id, name)
                                     .arg(asked)
                                     .arg(shown)
                                     .toStdString());
        }
    }

    std::unique_ptr<TModelZod> modelUse(TRorazodModel& c)
    {
        // The most entries the use can need: one for each phase of each node, and at least one for
        // a node. Nodes of 3, 1 and 0 phases take 3 + 1 + 1 = 5.
        int room = 0;
        for (int v = 1; v <= c.NodeCount(); ++v)
            room += std::max(1, c.GetNodeNumPhases(v));
        auto u = std::make_unique<TModelZod>(&c, c.DataCount(), room);
        u->Kind = c.Kind;
        u->ModelName = c.GetModelName().toUpper();
        // A use of no model would be a card the engine stops on far from
        // the component that made it.
        if (u->ModelName.isEmpty())
            throw EDeckError(QStringLiteral("Component %1: its model text names no model (it must begin with "
                                            "\"MODEL name\"). Edit the model's text.")
                                 .arg(QString::fromStdString(common::IdOrNoId(c.Id.toStdString())))
                                 .toStdString());
        const QString useAs = c.UseAs.text();
        u->UseAsStr = useAs.isEmpty() ? useName(s()) : useAs;
        u->IsProtected = c.IsProtected();
        u->ModelStr = c.DataString;
        u->RecordStr = c.RecordText;

        int n = 0;
        for (int v = 1; v <= c.NodeCount(); ++v) {
            const TNode* node = c.GetNode(v);
            // Outputs (kind 0) are kept even when nothing is joined to them; an input is kept only
            // when it is referenced or the user has named it.
            if (!node || !(c.IsNodeReferenced(v) || c.IsNodeUserNamed(v) || node->Kind == 0))
                continue;
            const int phases = c.GetNodeNumPhases(v);
            for (int r = 1; r <= std::max(1, phases); ++r) {
                // Counts the entries kept, not the nodes, so that skipped nodes leave no holes in
                // the list.
                ++n;
                // 0 stands for no number yet; settle gives the number and clears the first mark
                // when an earlier use already reads the same input.
                u->SetnNum(n, 0);
                u->SetnFirst(n, 1);
                u->SetnKind(n, node->Kind);
                u->SetnName(n, c.GetNodeName(v, r, true));
                // A node X of three phases becomes X[1], X[2] and X[3]; with a single phase it
                // stays X.
                u->SetniName(n, phases > 1 ? node->Name + u'[' + QString::number(r) + u']' : node->Name.get());
                (node->Kind == 0 ? u->OutputPresent : u->InputPresent) = true;
            }
        }
        // Cuts the list from the room reserved to the entries filled, since later passes go by
        // NumNodes.
        u->SetNumNodes(n);

        for (int w = 1; w <= c.DataCount(); ++w) {
            TData* d = c.GetData(w);
            // 0 digits means that no width was set. The 8 is stored in the component, not just
            // used for this card.
            if (d->Digits == 0)
                d->Digits = 8;
            const bool idx = d->Name.get().trimmed().compare(QLatin1String("IDX"), Qt::CaseInsensitive) == 0;
            // Has to come before the data text is formed below, which then shows the new value:
            // the position of the use, counted from 1.
            if ((c.Kind == ckModelWrite || c.Kind == ckComtrade) && idx)
                c.SetDataValue(w, s() + 1);
            // The 15 characters hold a name of up to 12 together with the assignment sign and its
            // blank.
            u->SetDataStr(w, (d->Name + QStringLiteral(":= ")).left(15) + z_.DataFieldText(&c, d->Digits, false, w));
        }
        if (u->ModelName == QLatin1String("HARMONICS"))
            checkHarmonics(c);
        // A component that brings the probe model itself marks it as seen, so a probe later in the
        // walk does not write that text again.
        if (u->ModelName == QLatin1String("WRITEPROBEI"))
            probeI_ = true;
        if (u->ModelName == QLatin1String("WRITEPROBEV"))
            probeV_ = true;
        return u;
    }

    // Fills the five data lines that probeUse made room for. The sampling frequency is eight times
    // the probe's frequency: 50 gives 400.
    void probeData(TModelZod& u, TRorazodProbe& p, int phases)
    {
        const double f = p.GetDataValue(2);
        const struct {
            const char* name;
            double x;
        } lines[5] = {{"N:= ", double(phases)},
                      {"FREQ:= ", f},
                      {"TIME:= ", p.GetDataValue(3)},
                      {"SampleFreq:= ", 8 * f},
                      {"IDX:= ", double(s() + 1)}};
        for (int i = 0; i < 5; ++i)
            u.SetDataStr(i + 1, QLatin1String(lines[i].name) + FormatCardReal(8, false, false, lines[i].x));
        // The same number as IDX in the data lines, so the probe and its USE card point to one
        // position in the list.
        p.AuxNumber = s() + 1;
    }

    // The caller's flag for this model is passed by reference: the first probe finds it false and
    // carries the text, and later ones are marked as duplicates.
    std::unique_ptr<TModelZod> probeUse(TRorazodProbe& p, const char* name, int nodes, bool& seen)
    {
        auto u = std::make_unique<TModelZod>(&p, 5, nodes);
        u->ModelName = QLatin1String(name);
        u->UseAsStr = useName(s());
        u->ModelStr = libraryModel(src_, u->ModelName + QStringLiteral(".SUP"));
        u->Kind = p.Kind;
        u->Duplicate = seen;
        seen = true;
        u->InputPresent = true;
        u->MultiPhase = true;
        return u;
    }

    std::unique_ptr<TModelZod> currentProbeUse(TRorazodProbe& p)
    {
        // Each phase takes two entries, first all voltages and then all currents. With three
        // phases, entries 1 to 3 are V[1] to V[3] and 4 to 6 are I[1] to I[3]. Both halves bear
        // the same node names and differ only in kind.
        const int t = std::max(1, p.GetNodeNumPhases(3));
        auto u = probeUse(p, "WRITEPROBEI", 2 * t, probeI_);
        int n = 0;
        for (int i = 1; i <= 2; ++i) {
            for (int w = 1; w <= t; ++w) {
                ++n;
                // Numbers are handed out before settle looks for shared inputs. Where it finds
                // one, the number given here is replaced and stays unused, so the MM numbers can
                // have gaps.
                u->SetnNum(n, ++counter_);
                u->SetnKind(n, i == 1 ? 2 : 1);
                u->SetnName(n, p.GetNodeName(3, w, false));
                u->SetnFirst(n, 1);
                u->SetniName(n, (i == 1 ? QStringLiteral("V[") : QStringLiteral("I[")) + QString::number(w) + u']');
            }
        }
        probeData(*u, p, t);
        return u;
    }

    std::unique_ptr<TModelZod> voltageProbeUse(TRorazodProbe& p)
    {
        const int phases = std::max(1, p.GetNodeNumPhases(1));
        auto u = probeUse(p, "WRITEPROBEV", phases, probeV_);
        for (int v = 1; v <= phases; ++v) {
            u->SetnKind(v, 2);
            u->SetnName(v, p.GetNodeName(1, v, true));
            u->SetniName(v, QStringLiteral("V[") + QString::number(v) + u']');
            u->SetnFirst(v, 1);
        }
        for (int v = 1; v <= phases; ++v)
            if (u->GetnNum(v) == 0)
                u->SetnNum(v, ++counter_);
        probeData(*u, p, phases);
        return u;
    }

    // A fitted line read through a foreign model or through the engine's
    // fitted-data model; counted marks a section that needs its own data file.
    std::unique_ptr<TModelZod> foreignLineUse(TRorazodComp& c, bool counted)
    {
        // No nodes and no data: the kind set below keeps this use out of the INPUT, OUTPUT and USE
        // passes, and only its model text is written.
        auto u = std::make_unique<TModelZod>(&c, 0, 0);
        u->Kind = ckType94;
        if (src_.ULMFMAvail) {
            // The count is also the number of the section's data file, kept in AuxNumber below. A
            // section that is not counted takes the count as it stands, 0 when none came before
            // it.
            if (counted)
                ++ulm_;
            u->ModelName = QStringLiteral("ULMFM1");
            u->ModelStr = libraryModel(src_, QStringLiteral("ULMFM1.SUP"));
            c.AuxNumber = ulm_;
        } else {
            u->ModelName = QStringLiteral("TLPDVF");
            u->ModelStr = libraryModel(src_, QStringLiteral("TLPDVF.SUP"));
            u->UseAsStr = useName(s());
            static const QByteArray include = "$INCLUDE, FITDATA.TXT";
            // The upper-case copy has the same length as the text, so a position found in it holds
            // in the text as well. The include line gives way to the component's own fitted data.
            const qsizetype at = u->ModelStr.toUpper().indexOf(include);
            if (at >= 0)
                u->ModelStr.replace(at, include.size(), c.DataString.get());
        }
        return u;
    }

    // Duplicate texts and shared inputs against the uses before it.
    void settle(TModelZod& u)
    {
        // The text a MODELS component holds is its own; a probe's and a
        // foreign line's come from the library under the library's name.
        const bool ownText = dynamic_cast<const TRorazodModel*>(u.Cmp) != nullptr;
        // An earlier use of the same name with another text. It matters only when no earlier use
        // under that name has an equal text, as the rename below asks for both.
        const TModelZod* other = nullptr;
        for (const auto& e : uses_) {
            if (e->ModelName != u.ModelName)
                continue;
            if (!ownText || sameModelText(e->ModelStr, u.ModelStr))
                u.Duplicate = true;
            else
                other = e.get();
        }
        // Two components that hold different texts under one name each run
        // their own: the engine knows one model a name, so the later text
        // goes under a name of its own.
        if (!u.Duplicate && other)
            renameModel(u, *other);
        // The component's own writer names the inputs of such a use, so it neither shares nor
        // takes MM numbers.
        if (u.Kind == ckType94)
            return;
        for (const auto& e : uses_) {
            if (!sharesInputs(e->Kind))
                continue;
            for (int i = 1; i <= e->NumNodes(); ++i) {
                if (e->GetnKind(i) == 0)
                    continue;
                for (int j = 1; j <= u.NumNodes(); ++j) {
                    // The kind must match as well as the name, because the voltage and the current
                    // of one node are different inputs.
                    if (u.GetnKind(j) != 0 && u.GetnName(j) == e->GetnName(i) && u.GetnKind(j) == e->GetnKind(i)) {
                        // Two probes on node BUSA: the first takes number 1, the second is given 1
                        // as well and loses its first mark. The INPUT list then declares MM0001
                        // once and both USE cards refer to it.
                        u.SetnNum(j, e->GetnNum(i));
                        u.SetnFirst(j, 0);
                    }
                }
            }
        }
        // Inputs that found no earlier partner and have no number yet take the next free one.
        for (int j = 1; j <= u.NumNodes(); ++j)
            if (u.GetnKind(j) != 0 && u.GetnNum(j) == 0)
                u.SetnNum(j, ++counter_);
    }

    // Blanks and line ends around a text do not make it a different model.
    static bool sameModelText(const QByteArray& a, const QByteArray& b) { return a.trimmed() == b.trimmed(); }

    static QString componentName(const TModelZod& u)
    {
        return QString::fromStdString(common::IdOrNoId(u.Cmp ? u.Cmp->Id.toStdString() : std::string()));
    }

    void renameModel(TModelZod& u, const TModelZod& other)
    {
        // A type-94 component's own card names the model as its text does.
        if (ownUse(u))
            throw EDeckError(QStringLiteral("Components %1 and %2 hold different texts of the model %3; the engine "
                                            "takes one model of a name. Make the texts the same or give one of "
                                            "them another name.")
                                 .arg(componentName(other), componentName(u), u.ModelName)
                                 .toStdString());
        QString name;
        // Tries RELAY_2, RELAY_3 and so on until no use so far has the name; counting from 2
        // leaves the plain name to the first.
        for (int k = 2;; ++k) {
            name = u.ModelName + QLatin1Char('_') + QString::number(k);
            const bool taken = std::any_of(uses_.begin(), uses_.end(),
                                           [&name](const auto& e) { return e->ModelName == name; });
            if (!taken)
                break;
        }
        // The header's name is the model's: "MODEL RELAY" becomes "MODEL
        // RELAY_2" and the use follows.
        const qsizetype lineEnd = [&] {
            // The first line ends at whichever of CR and LF comes first, or at the end of the text
            // when it has neither.
            const qsizetype cr = u.ModelStr.indexOf('\r'), lf = u.ModelStr.indexOf('\n');
            return cr < 0 ? (lf < 0 ? u.ModelStr.size() : lf) : (lf < 0 ? cr : std::min(cr, lf));
        }();
        QByteArray head = u.ModelStr.left(lineEnd);
        const qsizetype keyword = head.toUpper().indexOf("MODEL");
        // The search starts behind the five letters of the keyword, or a model named MODE would be
        // found inside MODEL itself. The name is already in upper case, so the line is compared in
        // upper case too.
        const qsizetype at = keyword < 0 ? -1 : head.toUpper().indexOf(to8(u.ModelName), keyword + 5);
        if (at < 0)
            return;
        // Lengths are taken from the converted bytes, as the text is bytes; all after the first
        // line is kept as it was.
        head.replace(at, to8(u.ModelName).size(), to8(name));
        u.ModelStr = head + u.ModelStr.mid(lineEnd);
        u.ModelName = name;
    }

    // One line for each counted section, numbered from 1 as in AuxNumber. With KNT at 3 the data
    // files are looked for in subfolder 3 of the result folder, while the list itself stays in the
    // result folder with 3 in its name.
    void writeUlmList()
    {
        const QString runDir = z_.KNT > 0 ? z_.aResultDir + QString::number(z_.KNT) + u'/' : z_.aResultDir;
        QByteArray text;
        for (int u = 1; u <= ulm_; ++u)
            text += to8(runDir + QStringLiteral("ULMData") + QString::number(u) + QStringLiteral(".dat$")) + "\r\n";
        const QString name = z_.aResultDir + QStringLiteral("ULM") + IntToZeroPadded(z_.KNT, 6) + QStringLiteral(".in");
        try {
            common::writeFileAtomically(QFile::encodeName(name).toStdString(),
                                        std::string_view(text.constData(), size_t(text.size())));
        } catch (const std::exception& e) {
            throw EDeckError(("Unable to write " + name + ": " + QString::fromUtf8(e.what())).toStdString());
        }
    }

    TZodFile& z_;
    const TModelsSources& src_;
    TModelUses uses_;
    // The last MM number given out. Numbers start at 1, which leaves 0 free to mean none.
    int32_t counter_ = 0;
    int ulm_ = 0;
    bool probeI_ = false, probeV_ = false;
};

void writeModelText(TCardStream& f, const TModelZod& u)
{
    const std::string text =
        SplitLongLines(std::string_view(u.ModelStr.constData(), size_t(u.ModelStr.size())), 80);
    if (text.empty())
        return;
    // The engine leaves the lines between $LISTOFF and $LISTON out of its listing, so a protected
    // text is framed by the pair.
    if (u.IsProtected)
        f.WriteLine(QStringLiteral("$LISTOFF"));
    size_t p = 0;
    while (p < text.size()) {
        const size_t e = text.find('\n', p);
        f.WriteBytes(text.data() + p, qint64(e - p));
        f.WriteBytes("\r\n", 2);
        p = e + 1;
    }
    if (u.IsProtected)
        f.WriteLine(QStringLiteral("$LISTON"));
}

// Needs a use with a component, whose comment goes first. INPUT, DATA and OUTPUT appear only when
// the use has such entries.
void writeUse(TCardStream& f, const TModelZod& u)
{
    if (!u.Cmp->Comment.isEmpty())
        f.WriteLine("C " + u.Cmp->Comment);
    f.WriteLine("USE " + u.ModelName + " AS " + u.UseAsStr);
    if (u.InputPresent) {
        f.WriteLine(QStringLiteral("INPUT"));
        for (int i = 1; i <= u.NumNodes(); ++i) {
            const uint8_t k = u.GetnKind(i);
            if (k == 0)
                continue;
            // Kind 8 passes its name as the value itself, and this is tested first, so the blank
            // rule does not touch it. An input V[1] numbered 3 is set to MM0003.
            const QString value = k == 8                    ? u.GetnName(i)
                                  : blankName(u.GetnName(i)) ? QStringLiteral("0.0")
                                                             : inputVariable(u.GetnNum(i));
            f.WriteLine("  " + u.GetniName(i) + ":= " + value);
        }
    }
    if (u.NumData() > 0) {
        f.WriteLine(QStringLiteral("DATA"));
        for (int i = 1; i <= u.NumData(); ++i)
            f.WriteLine("  " + u.GetDataStr(i));
    }
    if (u.OutputPresent) {
        f.WriteLine(QStringLiteral("OUTPUT"));
        // Stored node names have at most 6 characters, so with the assignment sign they fit the 8
        // columns and the model's own names line up.
        for (int i = 1; i <= u.NumNodes(); ++i)
            if (u.GetnKind(i) == 0)
                f.WriteLine("  " + (u.GetnName(i) + QStringLiteral(":=")).leftJustified(8) + u.GetniName(i));
    }
    f.WriteLine(QStringLiteral("ENDUSE"));
}

// The record prefix of a type-94 component: its node names and its name,
// each padded with '_' to a fixed column.
QString type94Prefix(const TRorazodModel& c)
{
    // The widths are totals, not widths of each part: nodes A1 and B1 with the name line1 give
    // A1____B1____LINE1_. Variant 2 has no second node here, so its name starts right after the
    // first six characters.
    QString prefix = padWith(c.GetNodeName(1, 1, false).trimmed(), 6, u'_');
    if (c.ModelVariant != 2)
        prefix = padWith(prefix + c.GetNodeName(2, 1, false).trimmed(), 12, u'_');
    return padWith(prefix + c.Id.toUpper(), 18, u'_');
}

void writeRecords(TZodFile& z, TCardStream& f, const TModelUses& uses)
{
    // The RECORD heading comes before its lines, so a first scan finds out whether a visible
    // models probe exists.
    bool modelsProbe = false;
    TCompScan scan(*z.ObjectList);
    while (TRorazodComp* c = scan.Next())
        if (c->Kind == ckProbeModels && !c->IsHidden() && dynamic_cast<TRorazodProbe*>(c))
            modelsProbe = true;
    if (!modelsProbe && !z.RecordPresent)
        return;
    f.WriteLine(QStringLiteral("RECORD"));
    for (const auto& u : uses) {
        // Probes and fitted lines drop out here: only model components carry record texts.
        const auto* m = dynamic_cast<const TRorazodModel*>(u->Cmp);
        if (!m || u->RecordStr.isEmpty())
            continue;
        const bool plain = m->Kind == ckModel || m->Kind == ckModelWrite || m->Kind == ckComtrade;
        const QString prefix = plain ? u->UseAsStr.trimmed() : type94Prefix(*m);
        // Trimming also removes a CR left by the split at LF, and blank lines are skipped, so each
        // line written names a variable after the prefix.
        for (const QString& line : from8(u->RecordStr).split(u'\n')) {
            const QString l = line.trimmed();
            if (!l.isEmpty())
                f.WriteLine("  " + prefix + u'.' + l);
        }
    }
    TCompScan probes(*z.ObjectList);
    while (TRorazodComp* c = probes.Next()) {
        auto* p = dynamic_cast<TRorazodProbe*>(c);
        if (!p || p->Kind != ckProbeModels || p->IsHidden())
            continue;
        for (int ph = 1; ph <= p->PhaseCount(); ++ph) {
            if (!p->GetMonitor(ph))
                continue;
            const QString name = p->GetNodeName(1, ph, true);
            f.WriteLine("  " + name + " AS " + name);
        }
    }
}

} // namespace

// Negative counts are taken as 0 instead of turning into huge sizes in the conversion.
TModelZod::TModelZod(TRorazodComp* cmp, int numData, int numNodes)
    : Cmp(cmp), node_(size_t(std::max(0, numNodes))), data_(size_t(std::max(0, numData)))
{
}

void TModelZod::SetNumNodes(int n) { node_.resize(size_t(std::max(0, n))); }

// Entries are counted from 1. An index out of range gives null, which the getters turn into 0 or
// an empty text and the setters into no action.
TModelNode* TModelZod::node(int i) { return i >= 1 && i <= NumNodes() ? &node_[size_t(i - 1)] : nullptr; }
const TModelNode* TModelZod::node(int i) const
{
    return i >= 1 && i <= NumNodes() ? &node_[size_t(i - 1)] : nullptr;
}

QString TModelZod::GetDataStr(int i) const { return i >= 1 && i <= NumData() ? data_[size_t(i - 1)] : QString(); }
void TModelZod::SetDataStr(int i, const QString& v)
{
    if (i >= 1 && i <= NumData())
        data_[size_t(i - 1)] = v;
}

int32_t TModelZod::GetnNum(int i) const { return node(i) ? node(i)->nNum : 0; }
uint8_t TModelZod::GetnFirst(int i) const { return node(i) ? node(i)->nFirst : 0; }
// An index out of range reads as 0, the kind of an output, so loops over the entries have to stop
// at NumNodes.
uint8_t TModelZod::GetnKind(int i) const { return node(i) ? node(i)->nKind : 0; }
QString TModelZod::GetnName(int i) const { return node(i) ? node(i)->nName : QString(); }
QString TModelZod::GetniName(int i) const { return node(i) ? node(i)->niName : QString(); }
void TModelZod::SetnNum(int i, int32_t v)
{
    if (TModelNode* n = node(i))
        n->nNum = v;
}
void TModelZod::SetnFirst(int i, uint8_t v)
{
    if (TModelNode* n = node(i))
        n->nFirst = v;
}
void TModelZod::SetnKind(int i, uint8_t v)
{
    if (TModelNode* n = node(i))
        n->nKind = v;
}
// Names are cut as they are stored, so settle compares the first 6 characters only.
void TModelZod::SetnName(int i, const QString& v)
{
    if (TModelNode* n = node(i))
        n->nName = v.left(6);
}
// The 12 characters include a phase index such as [2].
void TModelZod::SetniName(int i, const QString& v)
{
    if (TModelNode* n = node(i))
        n->niName = v.left(12);
}

// Does more than return the list: it sets AuxNumber and IDX values in the components and may write
// the ULM list file.
TModelUses WriteProbeModels(TZodFile& z, const TModelsSources& sources)
{
    return ProbeModelBuilder(z, sources).Build();
}

bool WriteModels(TZodFile& z, TCardStream& f, const TModelsSources& sources)
{
    // These lines are already in the stream when the uses are built, so an EDeckError thrown there
    // leaves a section begun but not ended.
    f.WriteLine(QStringLiteral("/MODELS"));
    f.WriteLine(QStringLiteral("MODELS"));
    z.WriteAdditionalCards(f, 2, true);
    const TModelUses uses = WriteProbeModels(z, sources);

    bool first = true;
    for (const auto& u : uses) {
        if (ownUse(*u))
            continue;
        for (int i = 1; i <= u->NumNodes(); ++i) {
            const uint8_t k = u->GetnKind(i);
            if (k == 0 || k == 8)
                continue;
            // The heading is written with the first input met, so a deck without inputs gets none.
            // The flag is set again below for OUTPUT.
            if (std::exchange(first, false))
                f.WriteLine(QStringLiteral("INPUT"));
            // A shared variable is declared by its first use only. A voltage input gives a line
            // such as MM0001 {v(BUSA)}.
            if (u->GetnFirst(i) && !blankName(u->GetnName(i)))
                f.WriteLine("  " + inputVariable(u->GetnNum(i)) + " {" + inputType(k) + "(" + u->GetnName(i) + ")}");
        }
    }
    first = true;
    for (const auto& u : uses) {
        if (ownUse(*u))
            continue;
        for (int i = 1; i <= u->NumNodes(); ++i) {
            if (u->GetnKind(i) != 0)
                continue;
            if (std::exchange(first, false))
                f.WriteLine(QStringLiteral("OUTPUT"));
            f.WriteLine("  " + u->GetnName(i));
        }
    }
    // Type-94 uses are included here, unlike in the other passes: their own cards name a model
    // whose text has to stand in this section.
    for (const auto& u : uses)
        if (!u->Duplicate)
            writeModelText(f, *u);
    for (const auto& u : uses)
        if (!ownUse(*u))
            writeUse(f, *u);
    // Comes after the USE cards because the record lines refer to uses by the names given there.
    writeRecords(z, f, uses);
    z.WriteAdditionalCards(f, 2, false);
    f.WriteLine(QStringLiteral("ENDMODELS"));
    return true;
}

TModelsSources ProgramModelsSources(const TZodFile& z)
{
    TModelsSources s;
    s.ULMFMAvail = z.Options().ULMFMAvail;
    s.UlmLineCable = z.Writers.UlmLineCable;
    // The pointer is copied into the callback below, so the object must live as long as the
    // returned sources. When it is null the callback reports failure and the model text is empty.
    UiServices* ui = z.Ui();
    // Only a member of the open archive counts: a library without the model
    // gives an empty text without a message for every probe that uses it.
    s.LibraryHelp = [ui](const QString& member, QByteArray& help) {
        TComponentLibrary& lib = ComponentLibrary();
        // The order of the tests matters: the archive is asked for only once the library is known
        // to be open.
        return ui && lib.IsOpen() && lib.Archive()->indexOf(SupportBaseName(member)) >= 0 &&
               LoadLibraryHelp(*ui, member, help);
    };
    return s;
}

} // namespace rz
