/*
 * Splits a multi-run file written as text, read strictly from front to back. One FormattedSplit
 * object serves one file: header() fills the counts that size the name and number lists, and run()
 * then takes points up to an end mark, the trailer behind it and the later runs. Header, lists and
 * trailers have fixed columns, whereas points and pair lists are free-form and may cover several
 * lines. Run files are written once the last run is read.
 */
#include "postproc/multirun/Splitters.h"

#include "postproc/commands/list_input.h"
#include "postproc/multirun/SplitInput.h"

namespace pp {

namespace {

// Nineteen characters, the same length as the text header() cuts out for time19_.
constexpr const char* kLaterTime19 = "11-11-11-11-11-11-1";

class FormattedSplit {
public:
    FormattedSplit(const std::string& file, SplitIo& io) : in_(file), io_(io) {}
    void run();

private:
    void header();
    std::vector<std::string> names(std::int32_t count, const char* field);
    std::vector<std::int32_t> fixedInts(std::int32_t count, const char* field);
    // One free-form read of n numbers from the next line on; false when the
    // file ends before its first line.
    template <class T>
    bool freeForm(T* out, std::size_t n, const std::string& what);
    std::vector<std::int32_t> pairList(std::int32_t npower, const std::string& what);

    TextInput in_;
    SplitIo& io_;
    ListedNames names_;
    std::string time19_, line_;
};

void FormattedSplit::header()
{
    in_.line(line_, "its header line");
    if (line_.size() < 60)
        in_.fail("the header line ends at column " + std::to_string(line_.size()) +
                 ", before its counts end at column 60");
    // Column 1 is skipped; the text is in columns 2 to 20.
    time19_ = line_.substr(1, 19);
    std::int32_t* fields[] = {&names_.ntot, &names_.nv, &names_.nc, &names_.maxbus, &names_.numbus};
    const char* labels[] = {"NTOT", "NV", "NC", "MAXBUS", "NUMBUS"};
    // Each count is 8 columns wide from column 21 on, so NC, with f = 2, is in columns 37 to 44
    // and the last ends at 60.
    for (std::size_t f = 0; f < 5; ++f)
        if (!fixedInt(line_, 21 + 8 * f, 28 + 8 * f, *fields[f]))
            in_.fail(std::string("the header count ") + labels[f] + " is no integer");
}

std::vector<std::string> FormattedSplit::names(std::int32_t count, const char* field)
{
    // A name takes at least 7 characters of the file.
    checkCount(in_.name(), field, count, 7, in_.size());
    std::vector<std::string> v;
    bool first = true;
    do {
        in_.line(line_, std::string("the names of ") + field);
        for (int j = 0; j < 11 && static_cast<std::int32_t>(v.size()) < count; ++j) {
            // The first line of a list is laid out differently: its names start at offsets 0, 9,
            // 16, 23 and so on, those of later lines at 1, 8, 15. A line holds up to 11 names, so
            // 23 names take three lines.
            const std::size_t col = first ? (j == 0 ? 0 : 9 + 7 * static_cast<std::size_t>(j - 1)) : 1 + 7 * static_cast<std::size_t>(j);
            std::string n = col < line_.size() ? line_.substr(col, 6) : std::string();
            // Names at a line's end may have lost their blanks; padding brings each back to 6
            // characters.
            n.resize(6, ' ');
            v.push_back(n);
        }
        first = false;
    } while (static_cast<std::int32_t>(v.size()) < count);
    return v;
}

std::vector<std::int32_t> FormattedSplit::fixedInts(std::int32_t count, const char* field)
{
    checkCount(in_.name(), field, count, 8, in_.size());
    std::vector<std::int32_t> v;
    // The test is at the bottom, so a count of 0 still uses up one line, as it does in names().
    do {
        in_.line(line_, std::string("the list of ") + field);
        for (std::size_t j = 0; j < 10 && static_cast<std::int32_t>(v.size()) < count; ++j) {
            std::int32_t x = 0;
            // Ten entries a line, 8 columns each: the third, j = 2, is in columns 17 to 24.
            if (!fixedInt(line_, 1 + 8 * j, 8 + 8 * j, x))
                in_.fail("entry " + std::to_string(v.size() + 1) + " of the list of " + field + " is no integer");
            v.push_back(x);
        }
    } while (static_cast<std::int32_t>(v.size()) < count);
    return v;
}

// Fills out from as many lines as it takes: for n = 5, "0.1 1 2" gives three values and "3 4" on
// the next line the rest. Each call starts on a new line, so whatever follows the last value
// wanted is dropped.
template <class T>
bool FormattedSplit::freeForm(T* out, std::size_t n, const std::string& what)
{
    std::size_t got = 0;
    bool continued = false;
    while (got < n) {
        if (!in_.next(line_)) {
            // continued is tested as well, because a blank first line leaves got at 0 although the
            // read has begun.
            if (got == 0 && !continued)
                return false;
            in_.fail("the file ends inside " + what);
        }
        ListInput li(line_, continued);
        continued = true;
        try {
            for (; got < n; ++got) {
                const ListInput::Got g = li.read(out[got]);
                if (g == ListInput::Got::End) {
                    // A slash ends the read early and leaves the remaining values untouched, which
                    // is why callers set them to zero first.
                    if (li.slashSeen())
                        return true;
                    break;
                }
            }
        } catch (const ListInputError& e) {
            in_.fail(what + ": " + e.what());
        }
    }
    return true;
}

std::vector<std::int32_t> FormattedSplit::pairList(std::int32_t npower, const std::string& what)
{
    // Two numbers and their separators need at least 4 characters a pair.
    checkCount(in_.name(), "NPOWER", npower, 4, in_.size());
    std::vector<std::int32_t> v(2 * static_cast<std::size_t>(npower), 0);
    std::vector<int> tmp(v.size(), 0);
    if (!freeForm(tmp.data(), tmp.size(), what))
        in_.fail("the file ends before " + what);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = tmp[i];
    return v;
}

void FormattedSplit::run()
{
    const std::string& file = in_.name();
    header();
    names_.bus = names(names_.maxbus, "MAXBUS");
    names_.node = names(names_.ntot, "NTOT");
    if (names_.numbus >= 0)
        names_.busnums = fixedInts(names_.numbus, "NUMBUS");
    names_.index = fixedInts(names_.nc, "NC");
    RunFilePlan plan;
    plan.time19 = time19_;
    plan.laterTime19 = kLaterTime19;
    plan.table = names_.table(file);

    RunCollector runs(names_.nvar());
    std::vector<double>& p = runs.point();
    const std::size_t nv1 = p.size();
    auto point = [&](int run, std::int64_t q) {
        // The buffer still holds the previous point; without the fill, a point cut short by a
        // slash would take over its values.
        std::fill(p.begin(), p.end(), 0.0);
        return freeForm(p.data(), nv1, "point " + std::to_string(q) + " of run " + std::to_string(run));
    };
    std::int32_t nrun = 1, npower = 0;
    std::vector<std::int32_t> pairs;
    // Run 1, up to its end point and trailer; a file without them is one run.
    bool ended = false;
    for (std::int64_t q = 1; point(1, q); ++q) {
        // A first value of exactly -9999 is the end mark, not a point; the seven trailer lines
        // come right behind it.
        if (p[0] == -9999.0) {
            std::int32_t v[7];
            const char* keys[] = {"IHSPL4", "MODHFS", "NENERG", "LSHOT1", "JGABOR", "L4FULL", "NPOWER"};
            for (int t = 0; t < 7; ++t) {
                in_.line(line_, std::string("the trailer line of ") + keys[t]);
                if (!fixedInt(line_, 13, 20, v[t]))
                    in_.fail(std::string("the trailer line of ") + keys[t] + " holds no integer in columns 13-20");
            }
            nrun = v[2];
            npower = v[6];
            if (nrun < 1 || nrun > kMaxRuns)
                in_.fail("NENERG (" + std::to_string(nrun) + ") is not a number of runs from 1 to " +
                         std::to_string(kMaxRuns));
            if (npower != 0)
                pairs = pairList(npower, "the pair list after run 1");
            ended = true;
            break;
        }
        runs.addToRun1();
    }
    if (!ended)
        nrun = 1;
    for (int r = 2; r <= nrun; ++r) {
        runs.beginLater(file);
        for (std::int64_t q = 1;; ++q) {
            // Unlike run 1, a later run has to reach its end mark, since NENERG has promised it.
            if (!point(r, q))
                in_.fail("the file ends inside run " + std::to_string(r) + " of the " + std::to_string(nrun) +
                         " that NENERG counts");
            if (p[0] == -9999.0)
                break;
            runs.addToLater();
        }
        // These lines are read only to get past them; the run count and NPOWER of run 1 stay in
        // force.
        for (int t = 1; t <= 7; ++t)
            in_.line(line_, "trailer line " + std::to_string(t) + " after run " + std::to_string(r));
        // Each list replaces the one before, so the classification after the loop uses that of the
        // last run.
        if (npower != 0)
            pairs = pairList(npower, "the pair list after run " + std::to_string(r));
    }
    classifyByNames(plan.table, pairs);
    runs.writeRunFiles(file, plan, io_);
}

} // namespace

void LEE54F(const std::string& file, SplitIo& io)
{
    FormattedSplit(file, io).run();
}

} // namespace pp
