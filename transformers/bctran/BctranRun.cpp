/*
 * Turns a transformer's test data into a fixed-column BCTRAN data case, has the engine run it and
 * keeps the resulting punch text as the component's model. RunBCTRAN first decides whether the
 * stored model can stay, by comparing node names and phases and testing the text; otherwise it
 * calls GenerateModel, which checks the data, removes old outputs, writes the case, runs the
 * engine and tests the punch. Old outputs have to go before the run, because a punch file with
 * data in it is what marks the run as successful. A failed run leaves the earlier model text and
 * the stored node names in place, so the next call tries again.
 */
#include "transformers/bctran/BctranRun.h"

#include "common/ComponentName.h"
#include "common/Cp1252.h"
#include "services/BoundedFile.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/bctran/BctranPunch.h"
#include "transformers/TransformerChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace rz {

namespace bctranrun {

using transformers::TBctranData;
using transformers::TBctranOpenCircuit;
using transformers::TBctranShortCircuit;

// Real values on the cards stand in ten-column fields, so each is formatted to that width; a
// different width would shift the fields after it.
QString real(double x) { return FormatCardReal(10, true, false, x); }

// A zero written as "0.0".
QString realOrZero(double x) { return x == 0 ? QStringLiteral("0.0").rightJustified(10) : real(x); }

// Pads on the left but does not cut: a number longer than `width` would push the rest of the card
// to the right.
QString integer(int v, int width) { return QString::number(v).rightJustified(width); }

// The row of a test table at 100 % voltage, else the first row.
const TBctranOpenCircuit& ratedRow(const std::array<TBctranOpenCircuit, 6>& rows)
{
    // The comparison is exact and the first match wins; a row at 99.9 % does not count as rated.
    for (const TBctranOpenCircuit& r : rows)
        if (r.Vpc == 100)
            return r;
    return rows[0];
}

// Gives the voltage across the winding itself. A delta (2) has the full line voltage, a wye (1)
// that voltage over root 3. Winding 1 of an autotransformer (0) is the series part and spans only
// the difference to winding 2: 400 and 130 kV give 270 / 1.732 = 155.9 kV.
double ratedVoltage(const TBctranData& d, int w)
{
    const double kv = d.Windings[size_t(w - 1)].kV;
    const uint8_t coupling = d.Windings[size_t(w - 1)].Coupl;
    if (coupling == 2)
        return kv;
    if (w == 1 && coupling == 0)
        return (kv - d.Windings[1].kV) / std::sqrt(3.0);
    return kv / std::sqrt(3.0);
}

// The number of the last delta winding when the short-circuit tests were
// made with the delta closed (three phases only), else 0.
int closedDelta(const TBctranData& d)
{
    int last = 0;
    if (d.Phases() == 3 && d.ClosedDelta)
        for (int w = 1; w <= d.WindingCount(); ++w)
            if (d.Windings[size_t(w - 1)].Coupl == 2)
                last = w;
    return last;
}

// Loss in kW, then positive- and zero-sequence impedance in percent, as the short-circuit card
// takes them.
struct PairValues {
    double p, zpos, zzero;
};

// `n` is the one-based table row of the pair i-j: 1-2, 1-3 and 2-3 are rows 1, 2 and 3. Only pairs
// with winding 1 of an autotransformer are converted, and only while AutoByZod is off; the others
// return the test values as entered.
PairValues pairValues(const TBctranData& d, int i, int j, int n)
{
    const auto& s1 = d.Short1;
    const auto& s0 = d.Short0;
    if (i == 1 && d.Windings[0].Coupl == 0 && !d.AutoByZod) {
        // An autotransformer's tests refer to its series and common windings.
        const double v1 = d.Windings[0].kV, v2 = d.Windings[1].kV, dv = v1 - v2;
        if (j == 2) {
            // With 400 and 200 kV, dv is 200 and k is 4, so a 10 % test becomes 40 % on the series
            // winding; the loss grows by the same factor.
            const double k = (v1 / dv) * (v1 / dv);
            return {k * s1[0].kW, k * s1[0].Zpc, k * s0[0].Zpc};
        }
        // The three tests are combined on the power of the card's own test
        // (a per-unit impedance scales with the power it refers to), the
        // resistances and reactances each for itself, as the built-in element
        // combines them; the card's impedance is their sum again.
        auto combine = [&](double z12, double z13, double z23) {
            // With 400 and 200 kV the weights are 2, 2 and -1: tests of 10, 20 and 8 % give 20 +
            // 40 - 8 = 52 %.
            return z12 * v1 * v2 / (dv * dv) + z13 * v1 / dv - z23 * v2 / dv;
        };
        // A test without a power leaves its values as they are.
        auto ratio = [](double to, double from) { return to > 0 && from > 0 ? to / from : 1.0; };
        // Zero-sequence impedances are combined as magnitudes, without a split into resistance and
        // reactance. Tests 1-2 and 2-3 are first brought to the power of test 1-3: if that is 100
        // MVA, a value measured at 200 MVA is halved.
        const double z0 = combine(s0[0].Zpc * ratio(s0[1].MVA, s0[0].MVA), s0[1].Zpc,
                                  s0[2].Zpc * ratio(s0[1].MVA, s0[2].MVA));
        const auto& t12 = s1[0];
        const auto& t13 = s1[1];
        const auto& t23 = s1[2];
        // perUnit divides by the power of each test, so if one of them is missing the entered
        // values are combined unscaled.
        if (!(t13.MVA > 0 && t12.MVA > 0 && t23.MVA > 0))
            return {combine(t12.kW, t13.kW, t23.kW), combine(t12.Zpc, t13.Zpc, t23.Zpc), z0};
        struct PerUnit {
            double r, x;
        };
        auto perUnit = [&](const TBctranShortCircuit& t) {
            const double k = t13.MVA / t.MVA;
            // 300 kW and 10 % at 100 MVA, with 50 MVA in test 1-3, give k = 0.5, r = 0.0015 and z
            // = 0.05. Where the loss alone exceeds the impedance the root would be of a negative
            // number, and z is taken as the reactance.
            const double r = t.kW / (1000 * t.MVA) * k, z = t.Zpc / 100 * k;
            return PerUnit{r, z * z >= r * r ? std::sqrt(z * z - r * r) : z};
        };
        const PerUnit a = perUnit(t12), b = perUnit(t13), c = perUnit(t23);
        const double r = combine(a.r, b.r, c.r), x = combine(a.x, b.x, c.x);
        // Back to the card's units, kW and percent, on the power of test 1-3, which is also the
        // power DataCaseLines prints for this pair.
        return {r * 1000 * t13.MVA, 100 * std::sqrt(x * x + r * r), z0};
    }
    return {s1[size_t(n - 1)].kW, s1[size_t(n - 1)].Zpc, s0[size_t(n - 1)].Zpc};
}

QString siblingFile(const QString& datFile, const char* extension)
{
    // Only the last extension is replaced: "a.b.dat" leads to "a.b.pch".
    const QFileInfo info(datFile);
    return info.dir().filePath(info.completeBaseName() + QLatin1String(extension));
}

// A node's name as stored with the model: a length byte and six characters.
std::array<uint8_t, 7> storedName(const QString& name)
{
    // Starts zeroed, so unused places hold 0: "BUS1" becomes 4, the four characters and two zeros.
    std::array<uint8_t, 7> out{};
    const std::string bytes = common::utf16ToCp1252(name.left(6).toStdU16String());
    out[0] = uint8_t(bytes.size());
    for (size_t k = 0; k < bytes.size() && k < 6; ++k)
        out[k + 1] = uint8_t(bytes[k]);
    return out;
}

bool sameStoredName(const std::array<uint8_t, 7>& a, const std::array<uint8_t, 7>& b)
{
    // Only the counted characters are compared, so bytes left behind a shorter name do not pass
    // for a change. The limit of 6 keeps a larger length byte from reading past the array.
    const size_t n = std::min<size_t>(a[0], 6);
    return a[0] == b[0] && std::equal(a.begin() + 1, a.begin() + 1 + long(n), b.begin() + 1);
}

// Start and end node of every winding phase, as the data case names them.
std::vector<std::pair<std::string, std::string>> terminals(const transformers::TBctranComponent& t)
{
    const TBctranData& d = t.BctranData();
    std::vector<std::pair<std::string, std::string>> out;
    for (int w = 1; w <= d.WindingCount(); ++w)
        for (int k = 1; k <= d.Phases(); ++k)
            out.emplace_back(t.GetWindingNodeName(k, w, true), t.GetWindingNodeName(k, w, false));
    return out;
}

// What makes a punch text no model of the transformer, with its name.
TDataFault punchFault(const QByteArray& text, const transformers::TBctranComponent& t)
{
    return transformers::BctranPunchFault(std::string_view(text.constData(), size_t(text.size())), terminals(t));
}

} // namespace bctranrun

// Cards go out in the order excitation, windings, short-circuit pairs, closing cards. The data
// should have passed CheckBctranData, as GenerateModel sees to; the powers are divided by here
// without a test.
QStringList TBctranRun::DataCaseLines(const transformers::TBctranComponent& t)
{
    using namespace bctranrun;
    const TBctranData& d = t.BctranData();
    const int windings = d.WindingCount(), phases = d.Phases();
    QStringList out{QStringLiteral("BEGIN NEW DATA CASE"), QStringLiteral("ACCESS MODULE BCTRAN"),
                    QStringLiteral("$ERASE"), QStringLiteral("C Excitation test data card"),
                    QStringLiteral("C <  FREQ  >< IEXPOS ><  SPOS  >< LEXPOS ><IEXZERO >< SZERO  ><LEXZERO ><><><><>")};

    // Keeps the index within the three windings.
    const int at = std::clamp<int>(d.ExcitationAt, 0, 2);
    const double spos = d.Windings[size_t(at)].MVA;
    const TBctranOpenCircuit& pos = ratedRow(d.Open1);
    double iex = pos.Ipc, lex = pos.kW;
    if (d.CoreOutside == 1)
        iex = pos.kW / (spos * 10) * 1.00001;
    else if (d.CoreOutside == 2) {
        iex = pos.Ipc / 1000;
        lex = pos.kW / 1000;
    }
    QString card = integer(windings, 2) + real(d.Freq) + real(iex) + real(spos) + real(lex);
    if (d.HasZeroOpen) {
        const TBctranOpenCircuit& zero = ratedRow(d.Open0);
        card += real(zero.Ipc) + real(spos) + real(zero.kW);
    } else {
        // Thirty blanks stand for the three absent fields, so that the codes after them keep their
        // columns.
        card += QString(30, QLatin1Char(' '));
    }
    // Winding indexes are zero-based in the data and one-based on the card. The last code is
    // reversed: OutputAR set gives 0.
    card += integer(d.CoreType == 0 || phases == 1 ? 1 : 0, 2) + integer(d.ExcitationAt + 1, 2) +
            integer(d.ConnectAt + 1, 2) + integer(d.OutputAR ? 0 : 1, 2);
    out << card;

    out << QStringLiteral("C Winding data cards")
        << QStringLiteral("C ><  VRAT  ><   R    >><  PHASE1  ><  PHASE2  ><  PHASE3  >");
    for (int w = 1; w <= windings; ++w) {
        QString line = QLatin1Char(' ') + QString::number(w) + QLatin1Char(' ') + realOrZero(ratedVoltage(d, w)) +
                       real(d.ResistancesGiven ? d.Resistances[size_t(w - 1)] : 0) + QLatin1Char(' ');
        // Names follow each other without a separator, start then end for each phase, so the
        // columns of the heading hold only if each name fills its six places.
        for (int k = 1; k <= phases; ++k)
            line += QString::fromStdString(t.GetWindingNodeName(k, w, true)) +
                    QString::fromStdString(t.GetWindingNodeName(k, w, false));
        out << line;
    }

    out << QStringLiteral("C Short-circuit test data cards")
        << QStringLiteral("C <><  PIJ   >< ZPOSIJ ><  SPOS  ><ZZEROIJ >< SZERO  ><><>");
    const int delta = closedDelta(d);
    // Counts the pairs in the order of the test tables; with three windings 1-2, 1-3 and 2-3 take
    // rows 1, 2 and 3. Changing the loops would pair tests with the wrong windings.
    int n = 0;
    for (int i = 1; i < windings; ++i)
        for (int j = i + 1; j <= windings; ++j) {
            ++n;
            const PairValues v = pairValues(d, i, j, n);
            const double sposN = d.Short1[size_t(n - 1)].MVA;
            QString line = integer(i, 2) + integer(j, 2) + real(v.p) + real(v.zpos) + real(sposN);
            // Without zero-sequence tests a three-phase unit repeats its positive-sequence
            // impedance and power; a single-phase unit leaves the twenty columns blank.
            if (phases == 3)
                line += d.HasZeroShort ? real(v.zzero) + real(d.Short0[size_t(n - 1)].MVA) : real(v.zpos) + real(sposN);
            else
                line += QString(20, QLatin1Char(' '));
            line += QLatin1Char(' ') + QString::number(delta) + QLatin1Char(' ') +
                    (d.ResistancesGiven ? QLatin1Char('0') : QLatin1Char('1'));
            out << line;
        }
    // Closes from the inside out: the short-circuit table, the punch request, the BCTRAN data,
    // then an empty data case that ends the input.
    out << QStringLiteral("BLANK card ending short-circuit test data") << QStringLiteral("$PUNCH")
        << QStringLiteral("BLANK card ending BCTRAN data") << QStringLiteral("BEGIN NEW DATA CASE")
        << QStringLiteral("BLANK CARD");
    return out;
}

// The text is complete before the file is opened. On failure the file is removed, so that no stale
// or partial case is left to be run.
bool TBctranRun::WriteDataCase(const transformers::TBctranComponent& t, const QString& datFile)
{
    QByteArray bytes;
    try {
        for (const QString& line : DataCaseLines(t))
            bytes += QByteArray::fromStdString(common::utf16ToCp1252(line.toStdU16String())) + "\r\n";
    } catch (const std::exception&) {
        QFile::remove(datFile);
        if (ui_)
            ShowError(*ui_, QStringLiteral("Unknown error creating creating bctran dat-file"));
        return false;
    }
    QFile f(datFile);
    // The flush is tested too, since a full disk may show only when buffered bytes reach the file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        f.close();
        QFile::remove(datFile);
        if (ui_)
            ShowError2(*ui_, QStringLiteral("Unable to generate an DAT file for this model."),
                       QStringLiteral("Please check that the path exists and the disk is not full."));
        return false;
    }
    return true;
}

// Removes the outputs of an earlier run but not the data case itself. A file that does not exist
// is no error; the results are ignored.
void TBctranRun::DeleteRunFiles(const QString& datFile)
{
    for (const char* ext : {".dbg", ".lis", ".pch", ".lib"})
        QFile::remove(bctranrun::siblingFile(datFile, ext));
}

bool TBctranRun::EngineReady(bool verbose) const
{
    // Without an EngineSet callback the engine counts as ready; GenerateModel still tests
    // RunEngine itself.
    if (!EngineSet || EngineSet())
        return true;
    if (verbose && ui_)
        ShowInformation3(*ui_, QStringLiteral("No Zod engine is set up, so no BCTRAN punch file can be made."),
                         QStringLiteral("Name the engine under Tools > Options > Preferences, \"Zod:\", "
                                        "or with Zod > Setup Zod connection (F10)."),
                         QStringLiteral("Run Solver (Ctrl+F2) builds this transformer from its test data "
                                        "and needs no punch file."));
    return false;
}

// Returns true only when `target` has received a new punch text. `source` and `target` may be the
// same object, as in RunBCTRAN: the text is tested against the source before anything of the model
// is replaced.
bool TBctranRun::GenerateModel(const transformers::TBctranComponent& source, TRorazodBCTRAN& target,
                               const QString& datFile, bool verbose)
{
    // Data no transformer has make no data case and leave the earlier
    // model's files as they are.
    if (const auto fault = transformers::CheckBctranData(source.BctranData())) {
        if (verbose && ui_)
            ShowError2(*ui_, QString::fromStdString(fault.Message),
                       QStringLiteral("Please correct the error before you continue."));
        return false;
    }
    // Asked before the deletion, so that a missing engine costs no files of an earlier run.
    if (!EngineReady(verbose))
        return false;
    DeleteRunFiles(datFile);
    if (!WriteDataCase(source, datFile))
        return false;
    const QFileInfo info(datFile);
    QString folder = info.absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The engine gets the bare file name and the folder with a closing slash. An unset callback is
    // treated like an engine that did not start.
    const bool started = RunEngine && RunEngine(info.fileName(), folder);
    const QString punch = bctranrun::siblingFile(datFile, ".pch");
    if (started && FileHasData(punch.toStdString())) {
        try {
            const QByteArray text = ReadBoundedFile(punch, kMaxPunchFileBytes, "punch file");
            // The engine's model passes the gate of a model made here: a
            // punch of comments only, or one of numbers that are none, is a
            // failed run, and the earlier model text stays.
            if (const auto fault = bctranrun::punchFault(text, source)) {
                // The reason is kept in the component even when nothing is shown, while its
                // DataString stays as it was.
                target.PunchFault = "Component " + common::IdOrNoId(target.Id.toStdString()) +
                                    ": " + fault.Message + " (" + punch.toStdString() + ")";
                if (verbose && ui_)
                    ShowError2(*ui_, QStringLiteral("Error in generating the BCTRAN punch file located in ") + folder,
                               QString::fromStdString(target.PunchFault));
                return false;
            }
            // The new text and the cleared fault belong together: a fault left standing would
            // describe a punch that is no longer the result.
            target.DataString = text;
            target.PunchFault.clear();
            if (verbose && ui_)
                ShowInformation(*ui_, QStringLiteral("New model have been successfully generated"));
            return true;
        } catch (const common::InputTooLarge& e) {
            if (verbose && ui_)
                ShowError(*ui_, QString::fromStdString(e.what()));
            return false;
        } catch (const common::FileReadError&) {
            // Unreadable: reported below with the run's other failures.
        }
    }
    if (verbose && ui_)
        ShowInformation3(*ui_, QStringLiteral("Error in generating the BCTRAN punch file located in"), folder,
                         started ? QStringLiteral("The engine wrote no punch file; its listing ") +
                                       bctranrun::siblingFile(datFile, ".lis") + QStringLiteral(" tells why.")
                                 : QStringLiteral("The engine could not be started or was stopped."));
    return false;
}

// Returns an empty string for a name that cannot serve as a plain file name: nothing left, a dot
// entry or a path separator, which would lead out of the result folder. RunBCTRAN then gives up.
QString TBctranRun::CaseBaseName(const QString& componentName)
{
    const QString base = QString::fromStdString(ExtractBaseName(componentName.toStdString()));
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..") || base.contains(QLatin1Char('/')) ||
        base.contains(QLatin1Char('\\')))
        return {};
    return base;
}

// True means that `obj` holds a model that passed the gate, kept or new. Test values are not
// compared here, so a change in them leads to a new model only once DataString is empty or fails
// the gate.
bool TBctranRun::RunBCTRAN(TRorazodBCTRAN& obj, const QString& resultFolder)
{
    const QString base = CaseBaseName(obj.Id);
    if (base.isEmpty() || resultFolder.isEmpty())
        return false;
    transformers::TBctranData& d = obj.Data;
    bool changed = false;
    // Changes are gathered in copies; writing them to `d` at once would make a failed run look up
    // to date next time.
    std::array<std::array<uint8_t, 7>, 6> names = d.NodeNames;
    std::array<uint8_t, 6> phases = d.NodePhase;
    for (int i = 1; i <= 6; ++i) {
        const auto name = bctranrun::storedName(obj.GetNodeRawName(i));
        const auto phase = uint8_t(obj.GetNodePhaseIndex(i));
        if (!bctranrun::sameStoredName(name, names[size_t(i - 1)]) || phase != phases[size_t(i - 1)]) {
            changed = true;
            names[size_t(i - 1)] = name;
            phases[size_t(i - 1)] = phase;
        }
    }
    // A model text kept in the project passes the gate too: one that does
    // not is made again.
    if (!changed && !obj.DataString.isEmpty() && !bctranrun::punchFault(obj.DataString, obj))
        return true;
    QString folder = resultFolder;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    // Runs without the verbose messages, though WriteDataCase still reports its own failures
    // wherever a user interface is set.
    if (!GenerateModel(obj, obj, folder + base + QStringLiteral(".dat"), false))
        return false;
    // Stored only with a new model, so that a failed run is tried again.
    d.NodeNames = names;
    d.NodePhase = phases;
    return true;
}

} // namespace rz
