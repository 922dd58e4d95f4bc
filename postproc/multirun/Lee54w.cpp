/*
 * Splits a formatted plot file with fixed-width columns into run files. LEE54W derives the column
 * width and the variable table from three heading lines, then reads one point per line into the
 * RunCollector's buffer. An end line (time -9999) brings seven trailer lines and perhaps a pair
 * list; the count of end lines and the runOpen flag decide which run a point joins. The pairs of
 * the last trailer classify the variables before the files are written.
 */
#include "postproc/multirun/Splitters.h"

#include "postproc/commands/list_input.h"
#include "postproc/multirun/SplitInput.h"
#include "postproc/readers/TextReader.h"

namespace pp {

namespace {

// Takes the six columns that end at column `last`, counted from 1: last = 18 gives columns 13 to
// 18. Whatever lies beyond the line's end comes back as blanks, so the result has six characters
// in every case.
std::string field6(const std::string& line, std::size_t last)
{
    std::string f = last >= 6 && last - 6 < line.size() ? line.substr(last - 6, 6) : std::string();
    f.resize(6, ' ');
    return f;
}

std::string trimmedRight(const std::string& s)
{
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

} // namespace

void LEE54W(const std::string& file, SplitIo& io)
{
    TextInput in(file);
    std::string h1, h2, h3, line;
    in.line(h1, "header line 1");
    in.line(h2, "header line 2");
    in.line(h3, "header line 3");
    const std::size_t c = h3.substr(0, 20).find("second");
    if (c == std::string::npos)
        in.fail("header line 3 holds no \"second\" in its first 20 characters");
    const std::size_t w = c + 6;  // the column of the time ends with "second"
    // With "second" at offset 9 the width is 15, and a heading of 60 characters gives 60 / 15 - 1
    // = 3 variables, the time column being taken off. A heading shorter than one column gives -1,
    // which the uses below raise to 0.
    const std::int64_t nvar = static_cast<std::int64_t>(trimmedRight(h1).size() / w) - 1;

    RunFilePlan plan;
    plan.time19 = kNoDate;
    plan.table.resize(static_cast<std::size_t>(std::max<std::int64_t>(nvar, 0)));
    for (std::int64_t j = 1; j <= nvar; ++j) {
        const std::size_t last = static_cast<std::size_t>(j + 1) * w;
        VariableEntry& e = plan.table[static_cast<std::size_t>(j - 1)];
        const std::string kind = field6(h1, last);
        e.code = kind == "V-node" ? "   4" : kind == "I-bran" ? "   9" : kind == "V-bran" ? "   8" : "   0";
        e.name1 = field6(h2, last);
        e.name2 = field6(h3, last);
    }

    RunCollector runs(static_cast<int>(std::max<std::int64_t>(nvar, 0)));
    std::vector<double>& p = runs.point();
    int ended = 0;         // end lines met, the leading block not counted
    bool runOpen = false;  // the run after the last end line has begun
    std::vector<std::int32_t> pairs;
    for (;;) {
        if (!in.next(line))
            break;
        if (line.compare(0, 8, "    ++++") == 0)
            continue;
        std::size_t got = 0;
        try {
            ListInput li(line);
            for (; got < p.size(); ++got)
                if (li.read(p[got]) != ListInput::Got::Value)
                    break;
        } catch (const ListInputError& e) {
            in.fail(std::string("the point line holds no number: ") + e.what());
        }
        // A short line ends the reading without an error. A later run still open at that point is
        // dropped after the loop, while the points of run 1 stay.
        if (got < p.size()) {
            io.screen << " Line " << in.lineNo() << " holds fewer than " << p.size()
                      << " numbers: the reading of " << file << " ends there.\n";
            break;
        }
        if (p[0] != -9999.0) {
            // A later run is begun by its first point and not by the end line before it, so an end
            // line at the end of the file leaves no empty run behind.
            if (ended > 0 && !runOpen) {
                runs.beginLater(file);
                runOpen = true;
            }
            if (ended == 0)
                runs.addToRun1();
            else
                runs.addToLater();
            continue;
        }
        // An end line and its trailer.
        std::int32_t v[7];
        const char* keys[] = {"IHSPL4", "MODHFS", "NENERG", "LSHOT1", "JGABOR", "L4FULL", "NPOWER"};
        // The seven values are taken by position; the key serves for the messages and is not
        // compared with the line.
        for (int t = 0; t < 7; ++t) {
            in.line(line, std::string("the trailer line of ") + keys[t]);
            if (!fixedInt(line, 14, 21, v[t]))
                in.fail(std::string("the trailer line of ") + keys[t] + " holds no integer in columns 14-21");
        }
        const std::int32_t npower = v[6];
        pairs.clear();
        // A negative count passes this test on purpose of the check below, which rejects it before
        // the cast to size_t.
        if (npower != 0) {
            checkCount(file, "NPOWER", npower, 5, in.size());
            const std::size_t want = 2 * static_cast<std::size_t>(npower);
            while (pairs.size() < want) {
                in.line(line, "the pair list of NPOWER");
                // A line holds up to 1000 entries of five columns, 1-5, 6-10 and so on; 600 pairs
                // are 1200 entries and therefore take two lines.
                for (std::size_t f = 0; f < 1000 && pairs.size() < want; ++f) {
                    std::int32_t x = 0;
                    if (!fixedInt(line, 1 + 5 * f, 5 + 5 * f, x))
                        in.fail("entry " + std::to_string(pairs.size() + 1) + " of the pair list is no integer");
                    pairs.push_back(x);
                }
            }
        }
        if (ended == 0 && v[2] == 0 && v[3] != 0) {
            // A leading block, no run: what came before it is no point of run 1.
            for (int k = 0; k < 3; ++k)
                in.line(line, "the leading block");
            // The count of end lines stays 0 here, so the points that follow go to run 1 again.
            runs.clearRun1();
            continue;
        }
        if (ended > 0 && !runOpen)  // a later run without points of its own
            runs.beginLater(file);
        ++ended;
        runOpen = false;
    }
    // Points after the last end line are a run that the file cuts off.
    if (ended > 0 && runOpen)
        runs.dropLastLater();
    classifyByNames(plan.table, pairs, '1');
    runs.writeRunFiles(file, plan, io);
}

} // namespace pp
