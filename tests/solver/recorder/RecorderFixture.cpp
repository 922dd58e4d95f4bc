/*
 * Builds the objects that recorder tests start from and turns results into something they can
 * compare. A recorder component is filled in memory, and a record on disk goes through the Python
 * reader, whose tab-separated lines become a PyRecord. Script elements get drawn data made from a
 * support name, data values and a count of terminals. The write-back logs a call first and then
 * passes it to the recorder, if one was set, so a test can check both the arguments and the files.
 */
#include "tests/solver/recorder/RecorderFixture.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace recordertest {

std::unique_ptr<TRorazodCOMTRADE> MakeRecorder(double rate, int format, int analog, int digital, const QString& fileName)
{
    auto r = std::make_unique<TRorazodCOMTRADE>(nullptr);
    r->Kind = 56;
    r->SupportName = QStringLiteral("COMTRADE");
    r->Id = QStringLiteral("REC1");
    r->SetDataCount(5);
    r->SetDataValue(1, rate);
    r->SetDataValue(4, 0);
    r->DataFormat = format;
    r->FileName = fileName;
    r->StationName = QStringLiteral("Station, north");
    for (int i = 1; i <= analog; ++i) {
        TAChannel c;
        c.ch_id = QStringLiteral("I%1").arg(i);
        c.ccbm = QStringLiteral("LINE");
        c.ch_unit = QStringLiteral("A");
        // Phases repeat A, B, C along the channels: channel 1 gives index 0 (A), channel 4 gives 3
        // % 3 = 0 and is A again.
        c.ph = QChar(u"ABC"[(i - 1) % 3]);
        c.a = 1;
        c.prim = c.sec = 1;
        r->SetAnalogChannel(i, c);
    }
    for (int i = 1; i <= digital; ++i) {
        TDChannel c;
        c.ch_id = QStringLiteral("D%1").arg(i);
        c.ccbm = QStringLiteral("BRK");
        c.ph = QLatin1Char('A');
        r->SetDigitalChannel(i, c);
    }
    return r;
}

PyRecord ReadWithPython(const std::filesystem::path& cfg)
{
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests/tools/comtrade_read.py").string(), cfg.string()},
        &out, false);
    // An EXPECT, since ASSERT macros need a function returning void. After a failed run the output
    // is still parsed, so the caller may get an empty or partial record.
    EXPECT_EQ(rc, 0) << out;
    PyRecord r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream ls(line);
        for (std::string x; std::getline(ls, x, '\t');)
            f.push_back(x);
        if (f.empty())
            continue;
        // Fields 1 to 4 are the number and three times, the values start at field 5. An empty
        // fourth time becomes -1. An S line with fewer than five fields ends up in head.
        if (f[0] == "S" && f.size() >= 5) {
            PyRecord::Sample s;
            s.n = std::stol(f[1]);
            s.stamp = std::stod(f[2]);
            s.tStamp = std::stod(f[3]);
            s.tRate = f[4].empty() ? -1 : std::stod(f[4]);
            for (std::size_t k = 5; k < f.size(); ++k)
                s.values.push_back(std::stod(f[k]));
            r.samples.push_back(s);
        } else if (f[0] == "A") {
            r.analog.push_back(f);
        } else {
            std::string rest;
            for (std::size_t k = 1; k < f.size(); ++k)
                rest += (k > 1 ? "\t" : "") + f[k];
            r.head[f[0]] = rest;
        }
    }
    return r;
}

TDrawnData ScriptDrawn(const std::string& support, std::vector<double> data, int positions, int inputs)
{
    TDrawnData d;
    d.SupportName = support;
    d.Id = "M1";
    d.Data = std::move(data);
    // Names count from 1, as data items do, so the first value is item1; tests look for these
    // names in error messages.
    for (std::size_t i = 0; i < d.Data.size(); ++i)
        d.DataNames.push_back("item" + std::to_string(i + 1));
    for (int p = 0; p < positions; ++p) {
        TDrawnNode n;
        n.Terminal = "T" + std::to_string(p);
        n.PhaseNames = {"N" + std::to_string(p)};
        n.Kind = p < inputs ? 8 : 0; // a MODELS signal in, an output
        n.Connected = true;
        d.Nodes.push_back(n);
    }
    return d;
}

std::string TKeptWriteBack::WriteRecorderFiles(const TRorazodComp*, const std::string& folder, const std::string& text,
                                               int runIndex, double frequency)
{
    Calls.push_back({folder, text, runIndex, frequency});
    if (!Recorder)
        return {};
    // Only a write error becomes the returned text; an empty string means that nothing was
    // reported. Other exceptions pass through to the test.
    try {
        Recorder->WriteFiles(QString::fromStdString(folder), QByteArray::fromStdString(text), runIndex, frequency);
    } catch (const EComtradeWriteError& e) {
        return e.what();
    }
    return {};
}

} // namespace recordertest
