// The model texts the library writes for the probes' phasors, the writer,
// the filters and the phase-locked loops, run through rz-models as the
// built-in solver runs them: the probe models' blocks give the phasors of a
// known set and the listing reader takes them back into the probes; the
// filters follow scipy's Butterworth filters; the loops lock to an
// off-nominal set.
#include "deck/ZodFile.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/ObjectKinds.h"
#include "model/Objects.h"
#include "model/Template.h"
#include "model/components/COMTRADE.h"
#include "model/components/ComponentClasses.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "runs/ListingReader.h"
#include "services/ScriptedUiServices.h"
#include "solver/ElementFactory.h"
#include "solver/elements/scripts/SolverCOMTRADE.h"
#include "tests/support/TestFiles.h"

#include <QDate>
#include <QPoint>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace library_models_test {

using namespace rz;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.141592653589793;

fs::path archivePath() { return testsupport::binaryDir() / "library" / "Rorazod.scl"; }

class LibraryModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterComponentClasses();
        ASSERT_TRUE(OpenComponentLibrary(QString::fromStdString(archivePath().string())));
    }
    void TearDown() override
    {
        CloseComponentLibrary();
        ComponentLibrary().ClearFileName();
    }

    // The model text of library member `name`, written to a file.
    fs::path modelFile(const std::string& name)
    {
        ScriptedUiServices ui;
        bool ok = false;
        const std::unique_ptr<TTemplate> t =
            TTemplate::CreateFromFile(ui, QString::fromStdString(name + ".SUP"), true, ok);
        EXPECT_TRUE(ok) << name;
        const fs::path file = dir / (name + ".mod");
        testsupport::writeFile(file, ok ? std::string(t->Help.constData(), size_t(t->Help.size())) : "");
        return file;
    }

    // Runs the model over `rows` (one row of inputs a step); the printed
    // outputs and, after them, the lines the model wrote.
    std::string run(const std::string& name, double dt, const std::vector<std::vector<double>>& rows,
                    const std::string& data = {})
    {
        std::ostringstream csv;
        csv.precision(17);
        for (const auto& row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i)
                csv << (i ? "," : "") << row[i];
            csv << "\n";
        }
        const fs::path inputs = dir / (name + ".csv");
        testsupport::writeFile(inputs, csv.str());
        std::ostringstream step;
        step.precision(17);
        step << dt;
        std::vector<std::string> argv{(testsupport::binaryDir() / "tools/rz-models/rz-models").string(),
                                      "run",
                                      modelFile(name).string(),
                                      "--dt",
                                      step.str(),
                                      "--steps",
                                      std::to_string(rows.size()),
                                      "--inputs",
                                      inputs.string()};
        if (!data.empty()) {
            argv.push_back("--data");
            argv.push_back(data);
        }
        std::string out;
        EXPECT_EQ(testsupport::runCommand(argv, &out), 0) << out;
        return out;
    }

    testsupport::TempDir dir;
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The lines of the block headed `header`, the header and end lines with
// them, as a listing holds them.
std::string block(const std::string& out, const std::string& header)
{
    std::string text;
    bool inside = false;
    for (const std::string& l : lines(out)) {
        if (l.find("BEGIN WRITE @" + header) != std::string::npos)
            inside = true;
        if (inside)
            text += l + "\n";
        if (l.find("END WRITE @" + header) != std::string::npos)
            inside = false;
    }
    return text;
}

std::vector<std::vector<double>> blockNumbers(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    for (const std::string& l : lines(text)) {
        if (l.find("WRITE @") != std::string::npos)
            continue;
        std::istringstream in(l);
        std::vector<double> row;
        for (double x; in >> x;)
            row.push_back(x);
        rows.push_back(row);
    }
    return rows;
}

// Column `column` of the printed outputs: the lines that start with the
// step's time (the header and the written lines do not).
std::vector<double> outputs(const std::string& out, int column)
{
    std::vector<double> v;
    for (const std::string& l : lines(out)) {
        if (l.empty() || !std::isdigit(static_cast<unsigned char>(l[0])))
            continue;
        std::istringstream in(l);
        std::string item;
        for (int c = 0; c <= column && std::getline(in, item, ','); ++c)
            if (c == column)
                v.push_back(std::stod(item));
    }
    return v;
}

double angleDiff(double a, double b)
{
    return std::remainder(a - b, 2 * kPi);
}

// A voltage (9) or current (8) probe whose phasors come from the block of
// model `model`.
TRorazodProbe& addProbe(TRorazodObjectList& top, int kind, int phases, int model)
{
    auto* p = new TRorazodProbe(&top);
    p->Kind = uint8_t(kind);
    p->SetNodeCount(kind == 8 ? 2 : 1);
    for (int n = 0; n < p->NodeCount(); ++n) {
        TNode& node = *p->Nodes.GetItem(n);
        node.Enabled = true;
        node.NumPhases = uint8_t(phases);
        node.PhaseIndex = 1;
        node.DeckName = n == 0 ? QStringLiteral("BUS") : QStringLiteral("LOAD");
    }
    p->SetPhaseCount(phases);
    p->CaptureSteadyState = true;
    p->SetDataCount(3);
    p->SetDataValue(2, 50);
    p->SetDataValue(3, 0.1);
    p->AuxNumber = model;
    top.AddObject(p);
    return *p;
}

} // namespace

// A 50 Hz set with a third harmonic: one cycle up to the probe's time gives
// the fundamental's magnitude and angle; the listing reader puts them into
// the voltage probe of that model number.
TEST_F(LibraryModels, ProbeVoltageModelWritesThePhasorsTheListingReaderTakes)
{
    const double dt = 1e-4, w = 2 * kPi * 50;
    const double mag[3] = {110, 120, 130}, deg[3] = {-5, -125, 115};
    std::vector<std::vector<double>> rows;
    for (int k = 0; k <= 1100; ++k) {
        const double t = k * dt;
        std::vector<double> row;
        for (int p = 0; p < 3; ++p)
            row.push_back(mag[p] * std::cos(w * t + deg[p] * kPi / 180) + 7 * std::cos(3 * w * t + 0.4));
        rows.push_back(row);
    }
    // N, FREQ, TIME, SampleFreq, IDX
    const std::string out = run("WRITEPROBEV", dt, rows, "3,50,0.1,400,7");
    const std::string text = block(out, "WRITEPROBEV");
    ASSERT_NE(text.find("BEGIN WRITE @WRITEPROBEV 7"), std::string::npos) << out.substr(0, 3000);
    const auto got = blockNumbers(text);
    ASSERT_EQ(got.size(), 3u) << text;
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(got[size_t(p)].size(), 2u) << text;
        EXPECT_NEAR(got[size_t(p)][0], mag[p], 1e-6 * mag[p]) << text;
        EXPECT_NEAR(got[size_t(p)][1], deg[p], 1e-6 * std::fabs(deg[p])) << text;
    }

    TRorazodObjectList top{nullptr, true, nullptr, nullptr};
    TRorazodProbe& probe = addProbe(top, 9, 3, 7);
    TRorazodProbe& other = addProbe(top, 9, 3, 6);
    other.SetMagnitude(1, -1);
    QStringList errors;
    ReadLisText(QByteArray::fromStdString("Listing head\n" + text + "Listing end\n"), TLisContext{}, top, errors, 0,
                31, true, true);
    for (int p = 0; p < 3; ++p) {
        EXPECT_NEAR(probe.GetMagnitude(p + 1), mag[p], 1e-6 * mag[p]);
        EXPECT_NEAR(probe.GetAngle(p + 1), deg[p], 1e-6 * std::fabs(deg[p]));
    }
    EXPECT_EQ(other.GetMagnitude(1), -1) << "another model's probe keeps its values";
}

// The current probe's model: the current's magnitude and angle, and P and
// Q of the peak phasors, into the current probe.
TEST_F(LibraryModels, ProbeCurrentModelWritesCurrentAndPowerTheListingReaderTakes)
{
    const double dt = 1e-4, w = 2 * kPi * 50;
    const double vm = 100, im = 4, phiV = 0.2, phiI = -0.5;
    std::vector<std::vector<double>> rows;
    for (int k = 0; k <= 600; ++k) {
        const double t = k * dt;
        std::vector<double> row;
        for (int p = 0; p < 3; ++p)
            row.push_back(vm * std::cos(w * t + phiV - p * 2 * kPi / 3));
        for (int p = 0; p < 3; ++p)
            row.push_back(im * std::cos(w * t + phiI - p * 2 * kPi / 3));
        rows.push_back(row);
    }
    const std::string out = run("WRITEPROBEI", dt, rows, "3,50,0.05,400,2");
    const std::string text = block(out, "WRITEPROBEI");
    const auto got = blockNumbers(text);
    ASSERT_EQ(got.size(), 3u) << out.substr(0, 3000);
    const double p = 0.5 * vm * im * std::cos(phiV - phiI), q = 0.5 * vm * im * std::sin(phiV - phiI);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(got[size_t(k)].size(), 4u) << text;
        EXPECT_NEAR(got[size_t(k)][0], im, 1e-6 * im);
        EXPECT_NEAR(angleDiff(got[size_t(k)][1] * kPi / 180, phiI - k * 2 * kPi / 3), 0, 1e-6);
        EXPECT_NEAR(got[size_t(k)][2], p, 1e-6 * std::fabs(p));
        EXPECT_NEAR(got[size_t(k)][3], q, 1e-6 * std::fabs(q));
    }

    TRorazodObjectList top{nullptr, true, nullptr, nullptr};
    TRorazodProbe& probe = addProbe(top, 8, 3, 2);
    QStringList errors;
    ReadLisText(QByteArray::fromStdString(text), TLisContext{}, top, errors, 0, 31, true, true);
    EXPECT_NEAR(probe.GetMagnitude(2), im, 1e-6 * im);
    EXPECT_NEAR(probe.GetActivePower(3), p, 1e-6 * std::fabs(p));
    EXPECT_NEAR(probe.GetReactivePower(1), q, 1e-6 * std::fabs(q));
}

// The writer puts the time and its three inputs of every step into one
// block; the listing reader hands the lines to the writer of that number.
TEST_F(LibraryModels, WriterModelWritesEveryStepIntoItsBlock)
{
    std::vector<std::vector<double>> rows;
    for (int k = 0; k < 5; ++k)
        rows.push_back({1.0 * k, -2.0 * k, 0.5});
    const std::string out = run("ModelWrite", 0.01, rows, "3");
    const std::string text = block(out, "WRITEMAXMIN 3");
    const auto got = blockNumbers(text);
    ASSERT_EQ(got.size(), 5u) << out;
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(got[size_t(k)].size(), 4u) << text;
        EXPECT_NEAR(got[size_t(k)][0], 0.01 * k, 1e-12);
        EXPECT_EQ(got[size_t(k)][1], k);
        EXPECT_EQ(got[size_t(k)][2], -2.0 * k);
        EXPECT_EQ(got[size_t(k)][3], 0.5);
    }

    TRorazodObjectList top{nullptr, true, nullptr, nullptr};
    auto* writer = new TRorazodModel(&top);
    writer->Kind = 48;
    writer->SetDataCount(1);
    writer->SetDataValue(1, 3);
    top.AddObject(writer);
    QStringList errors;
    ReadLisText(QByteArray::fromStdString(text), TLisContext{}, top, errors, 0, 31, true, true);
    EXPECT_EQ(lines(writer->WriteText.toStdString()).size(), 5u) << writer->WriteText.toStdString();
}

// The one-phase recorder's text samples at twice the step rate on straight
// lines between the steps; the listing reader turns its block into the
// sample lines the recorder's files are written from: the time, the analog
// and the digital value.
TEST_F(LibraryModels, RecorderModelSamplesBetweenStepsIntoTheRecordersLines)
{
    const double dt = 1e-3;
    std::vector<std::vector<double>> rows;
    for (int k = 0; k <= 5; ++k)
        rows.push_back({10.0 * k * dt, k >= 2 ? 1.0 : 0.0});
    // fs, NumA, NumD, Trigger, Tfirst, IDX
    const std::string out = run("COMTRADE1", dt, rows, "2000,1,1,0,0.0012,4");
    const std::string text = block(out, "COMTRADE 4");

    TRorazodObjectList top{nullptr, true, nullptr, nullptr};
    auto* rec = new TRorazodCOMTRADE(&top);
    rec->Kind = 56;
    rec->SupportName = QStringLiteral("COMTRADE1");
    rec->SetDataCount(6);
    for (int i = 1; i <= 6; ++i)
        rec->SetDataValue(i, std::vector<double>{2000, 1, 1, 0, 0.0012, 4}[size_t(i - 1)]);
    top.AddObject(rec);
    TLisContext context;
    QByteArray written;
    context.WriteComtrade = [&](TRorazodCOMTRADE&, const QString&, const QByteArray& t, int, double) { written = t; };
    context.MergeFiles = [](const TRorazodCOMTRADE&) { return false; };
    QStringList errors;
    ReadLisText(QByteArray::fromStdString(text), context, top, errors, 0, 31, true, true);

    // From the sample instant at or before 1.2 ms on: 1 ms to 5 ms.
    const std::vector<std::string> samples = lines(written.toStdString());
    ASSERT_EQ(samples.size(), 9u) << written.toStdString() << "\n" << text;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        std::vector<double> v;
        std::istringstream in(samples[n]);
        for (std::string item; std::getline(in, item, ',');)
            if (item.find_first_not_of(" \r") != std::string::npos)
                v.push_back(std::stod(item));
        ASSERT_EQ(v.size(), 3u) << samples[n];
        const double ts = 1e-3 + 0.5e-3 * double(n);
        EXPECT_NEAR(v[0], ts, 1e-12);
        EXPECT_NEAR(v[1], 10 * ts, 1e-9) << "on the line between two steps";
        EXPECT_NEAR(v[2], std::clamp((ts - 1e-3) / dt, 0.0, 1.0), 1e-9);
    }
}

// The three-phase recorder as the library ships it: its model text writes
// the first NumA analog sets of A1-A6 and then the first NumD digital sets
// of D1-D6, and the solver element made from the same component reads the
// same terminals, the digital ones from node 7 on as its dialog numbers them.
TEST_F(LibraryModels, ThreePhaseRecorderTextAndElementReadTheSameInputs)
{
    const double dt = 1e-3;
    std::vector<double> row;
    for (int i = 0; i < 36; ++i)
        row.push_back(100 + i);
    // fs, NumA, NumD, Trigger, Tfirst, IDX
    const std::string out = run("COMTRADE", dt, {row, row}, "1000,2,1,0,0,7");
    // The block holds one value a line: the time, then the channels.
    std::vector<double> first;
    for (const auto& r : blockNumbers(block(out, "COMTRADE 7")))
        first.insert(first.end(), r.begin(), r.end());
    const std::vector<double> want = {0, 100, 101, 102, 103, 104, 105, 118, 119, 120};
    ASSERT_GE(first.size(), want.size()) << out;
    first.resize(want.size());
    EXPECT_EQ(first, want) << out;

    ScriptedUiServices ui;
    TRorazodObjectList top{nullptr, true, nullptr, nullptr};
    auto* rec = new TRorazodCOMTRADE(&top);
    top.AddObject(rec);
    rec->LoadSupport(QStringLiteral("COMTRADE.sup"), QPoint(100, 100), false, true);
    ASSERT_EQ(rec->NodeCount(), 12);
    EXPECT_EQ(rec->GetNode(7)->Name.get().trimmed(), QStringLiteral("D1"));
    rec->SetDataValue(2, 2);
    rec->SetDataValue(3, 1);
    for (int n = 1; n <= rec->NodeCount(); ++n) {
        rec->GetNode(n)->DeckName = QStringLiteral("R%1").arg(n);
        rec->GetNode(n)->UserNamed = true;
    }
    solver::TRunContext context;
    const std::unique_ptr<solver::TSolverComp> e = solver::MakeSolverComp(context, *rec);
    const auto* recorder = dynamic_cast<const solver::TSolverCOMTRADE*>(e.get());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->AnalogCount, 6);
    EXPECT_EQ(recorder->DigitalCount, 3);
    EXPECT_EQ(recorder->DigitalBase, 18);
}

// The Butterworth filters against scipy's analog Butterworth filter through
// the bilinear transform, on a chirp from 5 to 500 Hz.
TEST_F(LibraryModels, ButterworthFiltersFollowScipy)
{
    const double dt = 1e-4, fc = 60, gain = 2, tEnd = 0.3;
    std::vector<std::vector<double>> rows;
    std::ostringstream x;
    x.precision(17);
    for (int k = 0; k * dt <= tEnd + 1e-12; ++k) {
        const double t = k * dt;
        const double u = std::sin(2 * kPi * (5 * t + (500 - 5) * t * t / (2 * tEnd)));
        rows.push_back({u, fc, gain});
        x << u << "\n";
    }
    testsupport::writeFile(dir / "chirp.txt", x.str());
    for (const char* kind : {"low", "high"}) {
        const std::string name = std::string(kind) == "low" ? "BLPFILT" : "BHPFILT";
        const std::vector<double> got = outputs(run(name, dt, rows), 1);
        std::string ref;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/butter_ref.py").string(), kind,
                                           "60", "2", "0.0001", (dir / "chirp.txt").string()},
                                          &ref, false),
                  0)
            << ref;
        std::vector<double> want;
        for (const std::string& l : lines(ref))
            if (!l.empty())
                want.push_back(std::stod(l));
        ASSERT_EQ(got.size(), want.size()) << name;
        // The model's output may trail the reference by one step.
        double same = 0, lagged = 0;
        for (std::size_t k = 1; k < got.size(); ++k) {
            same = std::max(same, std::fabs(got[k] - want[k]));
            lagged = std::max(lagged, std::fabs(got[k] - want[k - 1]));
        }
        EXPECT_LT(std::min(same, lagged), 1e-9) << name << ": " << same << " " << lagged;
    }
}

// A cut-off below 0 Hz is no frequency: the filter's run ends at its first
// step, its log and its error naming the input and the value, the error
// its line.
TEST_F(LibraryModels, ButterworthFiltersRefuseANegativeCutOff)
{
    for (const char* name : {"BLPFILT", "BHPFILT"}) {
        testsupport::writeFile(dir / "neg.csv", "1,-50,1\n1,-50,1\n");
        std::string out;
        EXPECT_NE(testsupport::runCommand({(testsupport::binaryDir() / "tools/rz-models/rz-models").string(), "run",
                                           modelFile(name).string(), "--dt", "0.0001", "--steps", "2", "--inputs",
                                           (dir / "neg.csv").string()},
                                          &out),
                  0)
            << out;
        EXPECT_NE(out.find(std::string(name) + ": its input fc = -50 Hz is no cut-off frequency"), std::string::npos)
            << out;
        EXPECT_NE(out.find("Root of negative number (FC = -50) in Model " + std::string(name) + " at line 13, column 11"),
                  std::string::npos)
            << out;
        // 0 Hz is the limit of either filter: it runs.
        testsupport::writeFile(dir / "zero.csv", "1,0,1\n1,0,1\n");
        EXPECT_EQ(testsupport::runCommand({(testsupport::binaryDir() / "tools/rz-models/rz-models").string(), "run",
                                           modelFile(name).string(), "--dt", "0.0001", "--steps", "2", "--inputs",
                                           (dir / "zero.csv").string()},
                                          &out),
                  0)
            << out;
    }
}

// The loops lock to a 51 Hz set within 0.1 s and then follow its angle;
// the tracking form shows 51 Hz.
TEST_F(LibraryModels, PhaseLockedLoopsLockToAnOffNominalSet)
{
    const double dt = 1e-4, w = 2 * kPi * 51, phi = 0.3;
    std::vector<std::vector<double>> rows;
    for (int k = 0; k <= 2000; ++k) {
        const double t = k * dt;
        rows.push_back({100 * std::cos(w * t + phi), 100 * std::cos(w * t + phi - 2 * kPi / 3),
                        100 * std::cos(w * t + phi + 2 * kPi / 3)});
    }
    for (const char* name : {"PLLDQ", "PLLDQT"}) {
        // f0, Kp, Ki as the library gives them
        const std::string out = run(name, dt, rows, "50,300,25000");
        const std::vector<double> t = outputs(out, 0), theta = outputs(out, 1);
        ASSERT_EQ(theta.size(), rows.size()) << name << out.substr(0, 2000);
        double worst = 0;
        for (std::size_t k = 0; k < t.size(); ++k) {
            EXPECT_GE(theta[k], 0) << name;
            EXPECT_LT(theta[k], 2 * kPi) << name;
            if (t[k] >= 0.1)
                worst = std::max(worst, std::fabs(angleDiff(theta[k], w * t[k] + phi)));
        }
        EXPECT_LT(worst, 1e-3) << name;
        if (std::string(name) == "PLLDQT") {
            const std::vector<double> f = outputs(out, 2);
            ASSERT_EQ(f.size(), t.size());
            for (std::size_t k = 0; k < t.size(); ++k) {
                if (t[k] >= 0.1) {
                    ASSERT_NEAR(f[k], 51, 1e-2) << "t = " << t[k];
                }
            }
        }
    }
}

// A recorder and a loop placed from the library: the deck uses each by its
// model name, feeds its terminals' phases to the inputs of the node names,
// numbers the recorder through IDX and takes the loop's angle out.
TEST_F(LibraryModels, PlacedMembersAreUsedByTheirNodeNames)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    doc.Settings.ResultDir = QString::fromStdString(dir.path().string()) + "/";
    doc.FileName = QString::fromStdString((dir / "case.qcp").string());
    int at = 0;
    for (const char* member : {"COMTRADE2.SUP", "PLLDQ.SUP"}) {
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, QString::fromLatin1(member), true, ok);
        ASSERT_TRUE(ok) << member;
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        ASSERT_NE(c, nullptr) << member;
        c->LoadSupport(QString::fromLatin1(member), QPoint(100 + 200 * at, 100), false, true);
        c->Id = QStringLiteral("C%1").arg(++at);
        for (int n = 1; n <= c->NodeCount(); ++n) {
            c->GetNode(n)->DeckName = QStringLiteral("N%1").arg(n);
            c->GetNode(n)->UserNamed = true;
        }
        doc.RootList.AddObject(obj.release());
    }
    TZodFile zod(doc);
    zod.Today = [] { return QDate(2026, 12, 14); };
    const fs::path deck = dir / "case.zod";
    ASSERT_TRUE(zod.WriteZodFile(QString::fromStdString(deck.string()), false, false, 0))
        << ui.messages().join(" | ").toStdString();
    std::string all;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() != ".mod" && e.path().extension() != ".csv")
            all += testsupport::readFile(e.path());
    for (const char* want : {"USE COMTRADE2 AS ", "  V[1]:= MM", "  I[3]:= MM", "  IDX:=         1.",
                             "USE PLLDQ AS ", "  Kp:=       300.", "  N2    :=theta",
                             "WHILE t >= ts - 1e-6*timestep DO"})
        EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
}

}  // namespace library_models_test
