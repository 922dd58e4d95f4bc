/*
 * Converts a section record to and from text made of keyed lines. Reading cuts each line into
 * words, wraps them in a reader that checks counts, number syntax and ranges, and lets the first
 * word pick a setter from a table. Conductor lines are handled in the reading loop instead,
 * because they need a running count per cable. Writing emits the same keys with each cable ahead
 * of its conductors, so a new field needs both a way in and a line in the writer.
 */
#include "linecable/params/SectionText.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace rz {

namespace {

// The words are views into the caller's text and last only as long as it does. Runs of blanks give
// no empty words, and a line of blanks alone gives an empty list.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < line.size()) {
        // A carriage return counts as a blank, so CRLF line ends do no harm: "IDEC 5\r" gives
        // "IDEC" and "5".
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            w.push_back(line.substr(start, i - start));
    }
    return w;
}

// Checked access to the values of one line, where value 0 is the word after the key. It keeps a
// reference to the word list, which must outlive it and hold at least the key.
class LineReader {
public:
    LineReader(const std::vector<std::string_view>& words, int line) : w_(words), line_(line) {}

    double Real(size_t i) const {
        const std::string_view s = Word(i);
        double v = 0.0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // Parsing must reach the end of the word, so "1.5m" fails instead of reading as 1.5.
        // from_chars also accepts "inf" and "nan", which the finite test turns away.
        if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
            throw ESectionTextError("\"" + std::string(s) + "\" is not a number", line_);
        return v;
    }
    // An integer within [lo, hi].
    long Int(size_t i, long lo, long hi) const {
        const std::string_view s = Word(i);
        long v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // A number too large for long ends up here too, since from_chars reports it in ec. "2.0"
        // fails because parsing stops at the point.
        if (ec != std::errc() || end != s.data() + s.size())
            throw ESectionTextError("\"" + std::string(s) + "\" is not an integer", line_);
        if (v < lo || v > hi)
            throw ESectionTextError(std::string(w_[0]) + " " + std::to_string(v) + " is outside " +
                                        std::to_string(lo) + " .. " + std::to_string(hi),
                                    line_);
        return v;
    }
    bool Flag(size_t i) const { return Int(i, 0, 1) != 0; }
    size_t Values() const { return w_.size() - 1; }
    // Throws when `held` entries already fill what a section holds.
    void Room(size_t held, int32_t most, const char* what) const {
        // Called before a row is appended, so held equal to most already means full.
        if (held >= static_cast<size_t>(most))
            throw ESectionTextError("a section holds at most " + std::to_string(most) + " " + what, line_);
    }
    void Count(size_t n) const {
        if (w_.size() != n + 1)
            throw ESectionTextError(std::string(w_[0]) + " takes " + std::to_string(n) + " value(s), not " +
                                        std::to_string(w_.size() - 1),
                                    line_);
    }

private:
    // Setters check the count first so that a short line gives an error with its line number; at()
    // alone would throw std::out_of_range.
    std::string_view Word(size_t i) const { return w_.at(i + 1); }
    const std::vector<std::string_view>& w_;
    int line_;
};

using Setter = std::function<void(TSectionData&, const LineReader&)>;

// Built once, on the first call, and shared after that. std::less<> lets the reader look up a
// string_view without making a string.
const std::map<std::string, Setter, std::less<>>& Setters() {
    static const std::map<std::string, Setter, std::less<>> table = [] {
        std::map<std::string, Setter, std::less<>> t;
        // This helper uses t only while the table is built, but the setter it stores lives on and
        // so captures the member pointer by value.
        auto real = [&t](const char* key, double TSectionData::*field) {
            t[key] = [field](TSectionData& s, const LineReader& r) {
                r.Count(1);
                s.*field = r.Real(0);
            };
        };
        auto flag = [&t](const char* key, bool TSectionData::*field) {
            t[key] = [field](TSectionData& s, const LineReader& r) {
                r.Count(1);
                s.*field = r.Flag(0);
            };
        };
        auto byte = [&t](const char* key, uint8_t TSectionData::*field, long hi) {
            t[key] = [field, hi](TSectionData& s, const LineReader& r) {
                r.Count(1);
                s.*field = static_cast<uint8_t>(r.Int(0, 0, hi));
            };
        };
        real("Length", &TSectionData::Length);
        real("F", &TSectionData::F);
        real("Rho", &TSectionData::Rho);
        real("FreqMatrix", &TSectionData::FreqMatrix);
        real("FreqSS", &TSectionData::FreqSS);
        real("RSG", &TSectionData::RSG);
        flag("CableConstant", &TSectionData::CableConstant);
        flag("MatrixOutput", &TSectionData::MatrixOutput);
        flag("SegmGrnd", &TSectionData::SegmGrnd);
        flag("RealMtrx", &TSectionData::RealMtrx);
        flag("SkinEffect", &TSectionData::SkinEffect);
        flag("AutoBundle", &TSectionData::AutoBundle);
        flag("MetricUnit", &TSectionData::MetricUnit);
        flag("DefFitting", &TSectionData::DefFitting);
        flag("Homogenous", &TSectionData::Homogenous);
        flag("NCROS", &TSectionData::NCROS);
        flag("NoICAP", &TSectionData::NoICAP);
        flag("StandAlone", &TSectionData::StandAlone);
        byte("LineCablePipe", &TSectionData::LineCablePipe, 4);
        byte("Transposed", &TSectionData::Transposed, 2);
        byte("ExtraCG", &TSectionData::ExtraCG, 3);
        byte("ModelType", &TSectionData::ModelType, 5);
        byte("IRSEP", &TSectionData::IRSEP, 255);
        byte("NPAIS", &TSectionData::NPAIS, 255);
        byte("IZPR", &TSectionData::IZPR, 255);
        byte("ICPR", &TSectionData::ICPR, 255);
        byte("GroundOptions", &TSectionData::GroundOptions, 3);
        t["NumPhases"] = [](TSectionData& s, const LineReader& r) {
            r.Count(1);
            s.NumPhases = static_cast<int32_t>(r.Int(0, 1, 1000));
            // Phases are numbered in order, so 3 gives 1, 2, 3. Earlier contents are overwritten.
            s.PhaseConductors.resize(s.NumPhases);
            for (int32_t i = 0; i < s.NumPhases; ++i)
                s.PhaseConductors[i] = i + 1;
        };
        t["Output"] = [](TSectionData& s, const LineReader& r) {
            r.Count(1);
            s.Output = static_cast<int32_t>(r.Int(0, -1000000, 1000000));
        };
        t["InAirGrnd"] = [](TSectionData& s, const LineReader& r) {
            r.Count(1);
            s.InAirGrnd = static_cast<int8_t>(r.Int(0, -1, 1));
        };
        t["IDEC"] = [](TSectionData& s, const LineReader& r) {
            r.Count(1);
            s.IDEC = static_cast<int32_t>(r.Int(0, 0, 20));
        };
        t["IPNT"] = [](TSectionData& s, const LineReader& r) {
            r.Count(1);
            s.IPNT = static_cast<int32_t>(r.Int(0, 0, 1000));
        };
        // Entries from 1 on, as many as given; the rest keep their values.
        t["FittingData"] = [](TSectionData& s, const LineReader& r) {
            const size_t n = r.Values();
            // Count is called here for its error: neither number passed can equal n, so it throws.
            // With 31 entries in the array, 31 values are refused against a limit of 30.
            if (n < 1 || n >= s.FittingData.size())
                r.Count(n < 1 ? 1 : s.FittingData.size() - 1);
            for (size_t i = 0; i < n; ++i)
                s.FittingData[i + 1] = r.Real(i);
        };
        t["line"] = [](TSectionData& s, const LineReader& r) {
            r.Count(11);
            r.Room(s.Lines.size(), kMaxSectionRows, "conductor rows");
            TSectionLine l;
            l.PhNo = static_cast<uint8_t>(r.Int(0, 0, 255));
            l.NB = static_cast<uint8_t>(r.Int(1, 0, 255));
            // The order is that of the words on the line. The nine reals follow two integers, so
            // v[0] takes value 2 and v[8] value 10.
            double* v[] = {&l.Rin, &l.Rout, &l.Resis, &l.React, &l.Horiz, &l.Vtow, &l.Vmid, &l.Separ, &l.Alpha};
            for (size_t i = 0; i < 9; ++i)
                *v[i] = r.Real(i + 2);
            s.Lines.push_back(l);
        };
        t["cable"] = [](TSectionData& s, const LineReader& r) {
            r.Count(4);
            r.Room(s.Cables.size(), kMaxSectionCables, "cables");
            TSectionCable c;
            c.NumCond = static_cast<int8_t>(r.Int(0, 1, 3));
            c.Rout = r.Real(1);
            c.PosX = r.Real(2);
            c.PosY = r.Real(3);
            s.Cables.push_back(c);
        };
        t["pipe"] = [](TSectionData& s, const LineReader& r) {
            r.Count(15);
            // A second pipe line overwrites the first. Values 0 to 9 are reals, 10 to 13 flags and
            // 14 an integer, which makes 15.
            TSectionPipe& p = s.Pipe;
            double* v[] = {&p.RP1, &p.RP2, &p.RP3, &p.rho, &p.mu, &p.eps1, &p.eps2, &p.Depth, &p.C_P, &p.G_P};
            for (size_t i = 0; i < 10; ++i)
                *v[i] = r.Real(i);
            p.Infinite = r.Flag(10);
            p.Grounded = r.Flag(11);
            p.MomC = r.Flag(12);
            p.MomZ = r.Flag(13);
            p.MomOrder = static_cast<uint8_t>(r.Int(14, 0, 255));
        };
        return t;
    }();
    return table;
}

} // namespace

// Fills a local record, so an exception leaves the caller without a half-read one. A repeated
// single-value key overwrites the earlier value, while "line" and "cable" add rows.
TSectionData ReadSectionText(std::string_view text) {
    TSectionData s;
    std::vector<int> conductorsOfCable;
    int lineNo = 0;
    size_t pos = 0;
    // With <=, a text ending in a newline gets one last empty line, which is counted but skipped.
    // For "a\nb", of size 3, pos goes 0, 2, 4 and the loop ends after two lines.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        const auto words = Words(line);
        // A # starts a comment only as the first character of the first word; after a number it is
        // read as one more value and refused.
        if (words.empty() || words[0].front() == '#')
            continue;
        const LineReader r(words, lineNo);
        if (words[0] == "Name") {
            r.Count(1);
            s.Name = std::string(words[1]);
            continue;
        }
        if (words[0] == "conductor") {
            if (s.Cables.empty())
                throw ESectionTextError("a conductor line needs a cable line above it", lineNo);
            conductorsOfCable.resize(s.Cables.size(), 0);
            // A reference, so the k++ below advances the stored count. Testing the limit first
            // keeps the index within 0 to 2.
            int& k = conductorsOfCable.back();
            if (k >= 3)
                throw ESectionTextError("a cable has at most three conductors", lineNo);
            r.Count(10);
            TSectionConductor& c = s.Cables.back().Conductors[k++];
            double* v[] = {&c.Rin, &c.Rout, &c.rho, &c.muC, &c.muI, &c.epsI, &c.semicon1, &c.semicon2, &c.Cext, &c.Gext};
            for (size_t i = 0; i < 10; ++i)
                *v[i] = r.Real(i);
            continue;
        }
        const auto& table = Setters();
        const auto it = table.find(words[0]);
        if (it == table.end())
            throw ESectionTextError("unknown key \"" + std::string(words[0]) + "\"", lineNo);
        it->second(s, r);
        // Gives the new cable a zero count at once, so the closing check finds an entry even for a
        // cable without conductor lines.
        if (words[0] == "cable")
            conductorsOfCable.resize(s.Cables.size(), 0);
    }
    // This waits for the end because conductors follow their cable. Only too few is an error:
    // NumCond 1 passes with three conductor lines and fails with none.
    for (size_t i = 0; i < s.Cables.size(); ++i)
        if (conductorsOfCable[i] < s.Cables[i].NumCond)
            throw ESectionTextError("cable " + std::to_string(i + 1) + " lists fewer conductors than its NumCond",
                                    lineNo);
    return s;
}

namespace {

// 17 significant digits bring a finite double back exactly. The longest such result, as in
// -1.7976931348623157e+308, has 24 characters and fits the buffer.
std::string Num(double x) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", x);
    return b;
}

// The first value gets a leading blank too: callers append the result straight after an integer,
// or drop that blank with substr(1).
std::string Join(std::initializer_list<double> values) {
    std::string out;
    for (double v : values)
        out += " " + Num(v);
    return out;
}

} // namespace

std::string WriteSectionText(const TSectionData& s) {
    std::string t;
    auto line = [&t](const std::string& key, const std::string& rest) { t += key + " " + rest + "\n"; };
    auto flag = [&line](const char* key, bool v) { line(key, v ? "1" : "0"); };
    // The reader takes exactly one word as the name. Blanks inside it, or a key with nothing after
    // it, would fail that count.
    if (!s.Name.empty()) {
        std::string name = s.Name;
        for (char& c : name)
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                c = '_';
        line("Name", name);
    }
    line("NumPhases", std::to_string(s.NumPhases));
    line("Output", std::to_string(s.Output));
    line("Length", Num(s.Length));
    line("F", Num(s.F));
    line("Rho", Num(s.Rho));
    line("LineCablePipe", std::to_string(s.LineCablePipe));
    line("ModelType", std::to_string(s.ModelType));
    line("FreqMatrix", Num(s.FreqMatrix));
    line("FreqSS", Num(s.FreqSS));
    line("RSG", Num(s.RSG));
    line("IDEC", std::to_string(s.IDEC));
    line("IPNT", std::to_string(s.IPNT));
    line("InAirGrnd", std::to_string(s.InAirGrnd));
    line("Transposed", std::to_string(s.Transposed));
    line("ExtraCG", std::to_string(s.ExtraCG));
    line("IRSEP", std::to_string(s.IRSEP));
    line("NPAIS", std::to_string(s.NPAIS));
    line("IZPR", std::to_string(s.IZPR));
    line("ICPR", std::to_string(s.ICPR));
    line("GroundOptions", std::to_string(s.GroundOptions));
    flag("CableConstant", s.CableConstant);
    flag("MatrixOutput", s.MatrixOutput);
    flag("SegmGrnd", s.SegmGrnd);
    flag("RealMtrx", s.RealMtrx);
    flag("SkinEffect", s.SkinEffect);
    flag("AutoBundle", s.AutoBundle);
    flag("MetricUnit", s.MetricUnit);
    flag("DefFitting", s.DefFitting);
    flag("Homogenous", s.Homogenous);
    flag("NCROS", s.NCROS);
    flag("NoICAP", s.NoICAP);
    flag("StandAlone", s.StandAlone);
    std::string fit;
    // Starts at 1 because the reader stores the first value there; entry 0 is not written.
    for (size_t i = 1; i < s.FittingData.size(); ++i)
        fit += (i > 1 ? " " : "") + Num(s.FittingData[i]);
    line("FittingData", fit);
    for (const TSectionLine& l : s.Lines)
        line("line", std::to_string(l.PhNo) + " " + std::to_string(l.NB) +
                         Join({l.Rin, l.Rout, l.Resis, l.React, l.Horiz, l.Vtow, l.Vmid, l.Separ, l.Alpha}));
    for (const TSectionCable& c : s.Cables) {
        line("cable", std::to_string(c.NumCond) + Join({c.Rout, c.PosX, c.PosY}));
        // Conductors beyond NumCond are written as well, so their values survive the round trip.
        for (const TSectionConductor& k : c.Conductors)
            line("conductor", Join({k.Rin, k.Rout, k.rho, k.muC, k.muI, k.epsI, k.semicon1, k.semicon2, k.Cext, k.Gext})
                                  .substr(1));
    }
    const TSectionPipe& p = s.Pipe;
    // The order must match the pipe setter: ten reals, four flags, then the order as an integer.
    line("pipe", Join({p.RP1, p.RP2, p.RP3, p.rho, p.mu, p.eps1, p.eps2, p.Depth, p.C_P, p.G_P}).substr(1) + " " +
                     (p.Infinite ? "1" : "0") + " " + (p.Grounded ? "1" : "0") + " " + (p.MomC ? "1" : "0") + " " +
                     (p.MomZ ? "1" : "0") + " " + std::to_string(p.MomOrder));
    return t;
}

} // namespace rz
