/*
 * Reads a text plot file of fixed-width columns, going over its data twice. The headings give the
 * column width, the number of outputs and the place where the data start. A first pass checks and
 * counts the steps up to the end marker, and the trailer's keys follow from there. Then the
 * variables are allocated and the steps read again. Each stage uses the file position or members
 * left by earlier ones, so their order is fixed.
 */
#include "postproc/readers/Leew.h"

#include "postproc/readers/ReaderCommon.h"
#include "postproc/readers/TextReader.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace pp {

std::size_t headingColumn(std::string_view line, const char* word)
{
    const auto p = line.substr(0, 20).find(word);
    return p == std::string_view::npos ? 0 : p + 1;
}

std::string headingLabel(std::string_view line, std::size_t end)
{
    // An end below 6 wraps round to a huge start, which fails the size check and gives six blanks.
    const std::size_t at = end - 6;
    std::string s = at < line.size() ? std::string(line.substr(at, 6)) : std::string();
    s.resize(6, ' ');
    return s;
}

namespace {

class WideReader : TextReader {
public:
    WideReader(SharedData& data, const ReaderIo& io) : TextReader(data, io, rtrim(data.FILENAME)) {}

    ReadOutcome run();

private:
    void headings();
    void countSteps();
    void trailer();
    void fill();

    // Views, not copies: fill() cuts labels from them after the data and trailer were read, so
    // their text must stay valid across later next() calls.
    std::string_view heading_[3];
    std::size_t width_ = 3;
    int numvar_ = 0;
    std::pair<std::size_t, std::size_t> data_{};
    std::int64_t npoint_ = 0;
};

ReadOutcome WideReader::run()
{
    hdr_.TIME19 = kNoDate;
    // Every key is the file's own, IHSPL4 included: an earlier file's value
    // must not decide where this one's data start.
    hdr_.IHSPL4 = hdr_.MODHFS = hdr_.NENERG = hdr_.LSHOT1 = hdr_.JGABOR = hdr_.L4FULL = hdr_.NPOWER = 0;
    headings();
    countSteps();
    trailer();
    fill();
    io_.console << '\n';
    io_.console.flush();
    return finish(0, static_cast<long long>(width_));
}

void WideReader::headings()
{
    for (auto& h : heading_)
        if (!file_.next(h))
            file_.fail("the file ends inside its three heading lines");
    // A frequency scan has a fourth heading line; both passes decide it by
    // the texts alone.
    if (heading_[2].substr(0, 80).find("Hertz") != std::string_view::npos) {
        const auto at = file_.tell();
        std::string_view fourth;
        if (!file_.next(fourth))
            file_.fail("the file ends after the heading lines of a frequency scan");
        const std::string_view f = fourth.substr(0, 80);
        if (f.find("Mag") == std::string_view::npos && f.find("Real") == std::string_view::npos)
            file_.seek(at);
    }
    data_ = file_.tell();

    const std::string_view first = heading_[0];
    const std::size_t t = headingColumn(first, "Time"), s = headingColumn(first, "Second"), f = headingColumn(first, "Freq");
    std::size_t p = t;
    if (f > t)
        p = f;
    if (s > t)
        p = s;
    // The first column ends with the last letter of its heading word, six letters for Second and
    // four for Time or Freq. Second starting in column 10 gives 10 + 5 = 15; with no word found p
    // is 0 and the width 3, so the division below never meets zero.
    width_ = s > t ? p + 5 : p + 3;
    const auto last = first.find_last_not_of(' ');
    const std::int64_t l = last == std::string_view::npos ? 0 : static_cast<std::int64_t>(last) + 1;
    const std::int64_t w = static_cast<std::int64_t>(width_);
    // The time takes the first width and a cut-off last column is not counted: width 15 and a last
    // letter in column 62 give (62 - 15) / 15 = 3. A blank heading line would give -1, raised to
    // 0.
    numvar_ = static_cast<int>(std::max<std::int64_t>(0, (l - w) / w));
    hdr_.NUMVAR = numvar_;
}

void WideReader::countSteps()
{
    std::vector<double> step(static_cast<std::size_t>(numvar_) + 1);
    std::string_view line;
    for (;;) {
        // The marker is a line whose first value is -9999, whatever follows it.
        const auto at = file_.tell();
        bool filled = false;
        while (!filled && file_.next(line))
            filled = line.find_first_not_of(" \t") != std::string_view::npos;
        if (!filled)
            file_.fail("the file ends before the end marker (-9999) of the data, after " + std::to_string(npoint_) +
                       " steps");
        double first = 0.0;
        try {
            ListInput in(line);
            // Leaving here keeps the file just after the marker line, where trailer() goes on.
            if (in.read(first) == ListInput::Got::Value && first == -9999.0)
                break;
        } catch (const ListInputError& e) {
            file_.fail(std::string("data step ") + std::to_string(npoint_ + 1) + ": " + e.what());
        }
        file_.seek(at);
        // A step is one line: a short one would take the next step's values.
        file_.readLine(step.data(), step.size(),
                       "data step " + std::to_string(npoint_ + 1) + " (the time and " + std::to_string(numvar_) +
                           " outputs)");
        ++npoint_;
    }
    if (npoint_ > INT_MAX)
        file_.fail("more data steps than a store can hold");
    hdr_.NPOINT = static_cast<int>(npoint_);
}

void WideReader::trailer()
{
    static constexpr const char* keys[] = {"IHSPL4", "MODHFS", "JGABOR", "LSHOT1", "L4FULL", "NENERG", "NPOWER"};
    // Same order as keys: the index from findKey picks the target, and the tests below for 1
    // (MODHFS) and 6 (NPOWER) rely on it.
    int* targets[] = {&hdr_.IHSPL4, &hdr_.MODHFS, &hdr_.JGABOR, &hdr_.LSHOT1,
                      &hdr_.L4FULL, &hdr_.NENERG, &hdr_.NPOWER};
    std::string_view whole;
    while (file_.next(whole)) {
        const std::string_view line = whole.substr(0, 80);
        const int key = findKey(line, keys);
        if (key < 0)
            continue;
        int value = 0;
        try {
            // substr throws when it starts past the end, so a short line gives an empty field
            // instead.
            value = readFixedInt(line.size() > 11 ? line.substr(11, 9) : std::string_view());
        } catch (const ListInputError&) {
            file_.fail(std::string("the key ") + keys[key] + " holds no integer in columns 12-20");
        }
        *targets[key] = value;
        if (key == 1 && (value < 0 || value > 3))
            file_.fail(fieldValue("the frequency-scan form MODHFS", value) + " is not 0 to 3");
        // NPOWER ends the trailer, so a key line after it has no effect.
        if (key == 6) {
            if (value != 0)
                power_ = readPowerColumns(value);
            break;
        }
    }
}

void WideReader::fill()
{
    allocateVariables(store_, numvar_);
    hdr_.NTYPE4 = hdr_.NTYPE8 = hdr_.NTYPE9 = 0;
    for (int k = 1; k <= numvar_; ++k) {
        // Output k ends k + 1 widths in, as the time comes first: width 15 puts the label of
        // output 1 in columns 25 to 30.
        const std::size_t end = (static_cast<std::size_t>(k) + 1) * width_;
        const auto i = static_cast<std::size_t>(k - 1);
        store_.BUS1[i] = headingLabel(heading_[1], end);
        store_.BUS2[i] = headingLabel(heading_[2], end);
        const std::string type = headingLabel(heading_[0], end);
        enterType(k, type == "V-node" ? 4 : type == "V-bran" ? 8 : type == "I-bran" ? 9 : 0);
    }

    file_.seek(data_);
    readSteps(npoint_, numvar_);
}

} // namespace

ReadOutcome LEEW(SharedData& data, const ReaderIo& io)
{
    WideReader reader(data, io);
    return reader.run();
}

} // namespace pp
