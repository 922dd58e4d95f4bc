// rz-lcc dump FILE [-v VARS]          the section of a line/cable file, field by field
// rz-lcc qlc FILE OUT [-v VARS]       its current 7291-byte ".qlc" record, written to OUT
// rz-lcc case FILE [-v VARS]          its section case text, values evaluated
// FILE is a ".qlc" record of either layout or a section in the stream form;
// VARS a Variables text the section's names and expressions are evaluated
// with. The length, frequency and earth resistivity of a record are its own;
// a stream-form file carries none (1 km, 50 Hz, 100 ohm-m are taken).
#include "common/AtomicFile.h"
#include "linecable/model/LCCData.h"
#include "linecable/model/QlcFile.h"
#include "linecable/params/SectionText.h"
#include "model/ObjectStream.h"
#include "model/Variables.h"
#include "services/BoundedFile.h"
#include "services/StreamReader.h"
#include "services/ScriptedUiServices.h"
#include "tools/FileArgument.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

using namespace rz;

namespace {

// Plays the component and the circuit around a section for a program that has neither. Phase
// count, length, frequency and resistivity are plain fields; requests for messages, folders or
// attached files get empty answers.
class ToolOwner : public TLCCOwner, public VariablesOwner {
public:
    ScriptedUiServices ui;
    // Members are constructed in the order they are declared, so ui has to stand before vars,
    // which is built with it.
    TVariables vars{ui, this};
    // While this is false, OwnerVars returns null, and the section is handled as one without
    // Variables.
    bool withVars = false;
    int32_t phases = 3;
    double length = 1, freq = 50, rho = 100;

    int32_t PhaseCount() const override { return phases; }
    void SetPhaseCount(int32_t n) override { phases = n; }
    TVariables* OwnerVars() const override { return withVars ? const_cast<TVariables*>(&vars) : nullptr; }
    void ResolveValue(TValue&) override {}
    // The index counts from 1 in the order length, frequency, resistivity; any other index gives
    // 0. The record readers in loadSection use the reverse order.
    double DataValue(int i) const override { return i == 1 ? length : i == 2 ? freq : i == 3 ? rho : 0; }
    int32_t OutputValue() const override { return 0; }
    QString OwnerName() const override { return QStringLiteral("LCC"); }
    // These fields are what dump prints, and nothing else in the program changes them, so without
    // this call the defaults 1, 50 and 100 remain.
    void SetStandardData(double l, double f, double r) override
    {
        length = l;
        freq = f;
        rho = r;
    }

    void addRunMessage(const QString&) override {}
    QString ResultDir() const override { return QString(); }
    bool attachedFileContent(const QString&, QString&) const override { return false; }
    QStringList variableReferenceNames() const override { return {}; }
};

// A file named by the bytes it was given as, which need not be UTF-8.
QByteArray readAll(const char* arg, std::uint64_t limit, const char* what)
{
    return ReadBoundedFile(ArgumentPath(arg), limit, what);
}

// Fills the section by the layout QlcVersion finds: 0 is refused, 1 and 2 are the old and the
// current record, and any other result is read as the stream form.
void loadSection(TLCCData& section, const QByteArray& data)
{
    // The record readers need these three as arguments; their values are not used afterwards. What
    // dump shows comes from the owner.
    double rho = 0, freq = 0, length = 0;
    switch (TLCCData::QlcVersion(data)) {
    case 0: throw std::runtime_error("Incorrect file format");
    case 1: section.ReadQlcOld(data, rho, freq, length); break;
    case 2: section.ReadQlc(data, rho, freq, length); break;
    default: {
        TStreamReader b(data);
        section.Clear();
        section.LoadFromStream(b, kObjectStreamVersion);
        // The section must use up the whole file. With 4 bytes left over, the load fails with "4
        // bytes follow the section" rather than dropping them unnoticed.
        if (b.Left() != 0)
            throw std::runtime_error(std::to_string(b.Left()) + " bytes follow the section");
    }
    }
}

std::string text(const TValue& v) { return v.GetText().toStdString(); }

void dump(const TLCCData& s, const ToolOwner& o)
{
    auto line = [](const std::string& key, const std::string& value) { std::printf("%s %s\n", key.c_str(), value.c_str()); };
    // Taking long long lets one function print every integer field, whatever its width.
    auto num = [](long long v) { return std::to_string(v); };
    line("Length", FormatValueNumber(o.length).toStdString());
    line("Freq", FormatValueNumber(o.freq).toStdString());
    line("Rho", FormatValueNumber(o.rho).toStdString());
    line("FileVersion", num(s.FileVersion));
    line("NumPhases", num(s.NumPhases));
    const std::pair<const char*, long long> bytes[] = {
        {"LineCablePipe", s.LineCablePipe}, {"CableConstant", s.CableConstant}, {"Transposed", s.Transposed},
        {"MatrixOutput", s.MatrixOutput},   {"ExtraCG", s.ExtraCG},             {"InAirGrnd", s.InAirGrnd},
        {"SegmGrnd", s.SegmGrnd},           {"RealMtrx", s.RealMtrx},           {"SkinEffect", s.SkinEffect},
        {"AutoBundle", s.AutoBundle},       {"MetricUnit", s.MetricUnit},       {"ModelType", s.ModelType},
        {"IDEC", s.IDEC},                   {"IPNT", s.IPNT},                   {"DefFitting", s.DefFitting},
        {"Homogenous", s.Homogenous},       {"NCROS", s.NCROS},                 {"IRSEP", s.IRSEP},
        {"NPAIS", s.NPAIS},                 {"IZPR", s.IZPR},                   {"ICPR", s.ICPR},
        {"NoICAP", s.NoICAP},               {"StandAlone", s.StandAlone},       {"GroundOptions", s.GroundOptions}};
    for (const auto& [k, v] : bytes)
        line(k, num(v));
    line("FreqMatrix", text(s.FreqMatrix));
    line("FreqSS", text(s.FreqSS));
    line("RSG", text(s.RSG));
    std::string fit;
    // The fitting data are used from index 1 to 30; element 0 is not printed, and the array must
    // hold at least 31.
    for (int i = 1; i <= 30; ++i)
        fit += (i > 1 ? " " : "") + FormatValueNumber(s.FittingData[size_t(i)]).toStdString();
    line("FittingData", fit);
    for (size_t i = 0; i < s.Lines.size(); ++i) {
        const TLine& l = s.Lines[i];
        std::string row = num(l.PhNo) + " " + num(l.NB);
        for (const TValue* v : {&l.Rin, &l.Rout, &l.Resis, &l.React, &l.Horiz, &l.Vtow, &l.Vmid, &l.Separ, &l.Alpha})
            row += " " + text(*v);
        line("line" + num(long(i) + 1), row);
    }
    for (size_t i = 0; i < s.Cables.size(); ++i) {
        const TCable& c = s.Cables[i];
        line("cable" + num(long(i) + 1), num(c.NumCond) + " " + text(c.Rout) + " " + text(c.PosX) + " " + text(c.PosY));
        // All three conductors are printed whatever NumCond says, so a cable with one conductor
        // still gives three conductor lines.
        for (size_t k = 0; k < 3; ++k) {
            const TConductor& d = c.Conductors[k];
            std::string row;
            for (const TValue* v : {&d.Rin, &d.Rout, &d.rho, &d.muC, &d.muI, &d.epsI, &d.semicon1, &d.semicon2,
                                    &d.Cext, &d.Gext})
                row += text(*v) + " ";
            line("  conductor" + num(long(k) + 1), row + num(d.Grounded));
        }
    }
    // Printed for every section, also one whose LineCablePipe selects something without a pipe.
    const PipeData& p = s.Pipe;
    std::string pipe;
    for (const TValue* v : {&p.RP1, &p.RP2, &p.RP3, &p.rho, &p.mu, &p.eps1, &p.eps2, &p.Depth, &p.C_P, &p.G_P})
        pipe += text(*v) + " ";
    line("pipe", pipe + num(p.Infinite) + " " + num(p.Grounded) + " " + num(p.MomC) + " " + num(p.MomZ) + " " +
                     num(p.MomOrder));
    std::string order;
    // The separator goes before each number but the first: 1, 2, 3 becomes "1 2 3". An empty list
    // leaves the key with no numbers.
    for (int32_t c : s.PhaseConductors)
        order += (order.empty() ? "" : " ") + num(c);
    line("PhaseConductors", order);
}

int usage()
{
    std::cerr << "usage: rz-lcc dump FILE [-v VARS]\n"
                 "       rz-lcc qlc FILE OUT [-v VARS]\n"
                 "       rz-lcc case FILE [-v VARS]\n";
    return 2;
}

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Built after the application object, because Qt may take options of its own out of argc and
    // argv.
    std::vector<const char*> args(argv + 1, argv + argc);
    ToolOwner owner;
    // The option may stand anywhere. It is removed together with its file name, so "case -v VARS
    // FILE" leaves "case FILE" and the positions below hold. A second -v stays in the list and
    // ends in the usage text.
    if (const auto v = std::find_if(args.begin(), args.end(), [](const char* a) { return std::strcmp(a, "-v") == 0; });
        v != args.end()) {
        if (v + 1 == args.end())
            return usage();
        owner.vars.SetText(QString::fromUtf8(readAll(*(v + 1), kMaxVariablesFileBytes, "Variables file")));
        // The Variables are evaluated for the first run before withVars shows them to the section,
        // and all of this precedes the loading of the section.
        owner.vars.SetNumSim(1);
        owner.vars.Evaluate(1, false, -1, -1);
        owner.withVars = true;
        args.erase(v, v + 2);
    }
    const std::string cmd = args.empty() ? std::string() : args[0];
    const bool qlc = cmd == "qlc";
    // The counts include the command word: three for qlc, with its output file, and two for the
    // others. This test also guards args[1] and args[2] below.
    if (args.size() != (qlc ? 3u : 2u) || (!qlc && cmd != "dump" && cmd != "case"))
        return usage();
    // The section keeps a pointer to the owner, so the owner is declared first and is destroyed
    // after it.
    TLCCData section(&owner);
    loadSection(section, readAll(args[1], kMaxSectionFileBytes, "line/cable section file"));
    if (cmd == "dump") {
        dump(section, owner);
    } else if (qlc) {
        const TQlcWriteResult r = WriteQlc(section);
        // Rows or cables beyond the record's room bring only this warning; the file is still
        // written and the status stays 0.
        if (r.LinesLeftOut > 0 || r.CablesLeftOut > 0)
            std::fprintf(stderr, "rz-lcc: %d rows and %d cables do not fit the record and are left out\n",
                         r.LinesLeftOut, r.CablesLeftOut);
        common::AtomicFileWriter w(ArgumentPath(args[2]));
        w.write(r.Data.constData(), size_t(r.Data.size()));
        // Commit finishes the output file, so it must come after the whole record has been
        // written.
        w.commit();
    } else {
        const std::string t = WriteSectionText(section.ToSectionRecord());
        // Written by length and not as a format, so a percent sign in the text comes out
        // unchanged.
        std::fwrite(t.data(), 1, t.size(), stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // Handlers are tried in order: a model error is reported through its own message(), other
        // standard exceptions through what(). Both then fall through to status 1, while a wrong
        // command line returns 2 from run.
        return run(argc, argv);
    } catch (const EModelError& e) {
        std::fprintf(stderr, "rz-lcc: %s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rz-lcc: %s\n", e.what());
    }
    return 1;
}
