/*
 * Splits a binary multi-run file whose header holds the positions of its points and of its
 * trailer. LEE54C reads the header and lists, jumps to the trailer for the run count, number width
 * and pair list, and only then goes back to the points, which cannot be decoded without them.
 * readPositionedRuns sorts the points into runs through the collector's one point buffer. Run
 * files are written last, so an error found while reading leaves none behind.
 */
#include "postproc/multirun/Splitters.h"

#include "postproc/multirun/SplitInput.h"

#include <array>

namespace pp {

namespace {

// The order is that of the records in the file; LEE54C picks its values by index, NENERG being 2
// and NPOWER 6.
constexpr std::array<const char*, 7> kTrailerKeys = {"IHSPL4", "MODHFS", "NENERG", "LSHOT1",
                                                    "JGABOR", "L4FULL", "NPOWER"};

std::vector<std::string> readNames6(BinaryInput& in, std::int32_t count, const char* field)
{
    // The count comes from the file, so it is checked against the bytes left, at 6 a name, before
    // memory is taken for it.
    checkCount(in.name(), field, count, 6, in.left());
    std::vector<std::string> names(static_cast<std::size_t>(count));
    char b[6];
    for (auto& n : names) {
        in.read(b, 6, std::string("the names of ") + field);
        n.assign(b, 6);
    }
    return names;
}

std::vector<std::int32_t> readInts(BinaryInput& in, std::int32_t count, const char* field)
{
    checkCount(in.name(), field, count, 4, in.left());
    std::vector<std::int32_t> v(static_cast<std::size_t>(count));
    for (auto& x : v)
        x = in.int32(std::string("the list of ") + field);
    return v;
}

} // namespace

// Reads the points between the offsets first and end. Run 1 lasts until the first value of a point
// falls; the later runs share the rest equally. A negative laterFrom means they start where run 1
// ends. nrun must be at least 1, which the caller checks.
void readPositionedRuns(BinaryInput& in, RunCollector& runs, int width, std::int64_t first, std::int64_t end,
                        int nrun, std::int64_t laterFrom, bool compareFirst)
{
    const std::string& file = in.name();
    const std::int64_t nv1 = runs.nvar() + 1;
    // A point is its leading value and the variables, all of one width: 4 variables of 4 bytes
    // make 20 bytes.
    const std::int64_t ps = nv1 * width;
    std::vector<unsigned char> raw(static_cast<std::size_t>(ps));
    std::vector<double>& p = runs.point();
    auto readPoint = [&](const std::string& what) {
        in.read(raw.data(), raw.size(), what);
        decodeReals(raw.data(), width, static_cast<std::size_t>(nv1), p.data());
    };

    in.seek(first);
    double previous = -1.0e9;
    std::int64_t k = 0;
    while (in.pos() + ps <= end) {
        readPoint("point " + std::to_string(k + 1) + " of run 1");
        ++k;
        // Without compareFirst the first point is neither tested nor remembered. Leading values
        // 0.5, 0, 1 then all belong to run 1; with it, run 1 ends after 0.5. Equal values do not
        // end the run.
        if (k >= 2 || compareFirst) {
            if (p[0] < previous)
                break;
            previous = p[0];
        }
        runs.addToRun1();
    }
    // Counted from the points kept, since the point that ended the loop has been read but belongs
    // to run 2.
    const std::int64_t end1 = first + ps * runs.npts1();
    if (nrun == 1) {
        if (end1 != end)
            throw SplitError(file + ": its header counts one run, but " + std::to_string(end - end1) +
                             " bytes of points follow run 1 (from byte " + std::to_string(end1 + 1) + ")");
        return;
    }
    const std::int64_t from = laterFrom < 0 ? end1 : laterFrom;
    if (from < first || from > end)
        throw SplitError(file + ": the end of run 1 (byte " + std::to_string(from + 1) +
                         ") lies outside the points (bytes " + std::to_string(first + 1) + " to " +
                         std::to_string(end) + ")");
    const std::int64_t bytes = end - from;
    // With 4 runs, 20-byte points and 600 bytes left, each later run has 200 bytes, or 10 points.
    // The case of one run has returned above, so the divisor is not zero.
    if (bytes % (nrun - 1) != 0 || (bytes / (nrun - 1)) % ps != 0)
        throw SplitError(file + ": the " + std::to_string(bytes) + " bytes after run 1 are no whole number of " +
                         std::to_string(ps) + "-byte points for each of " + std::to_string(nrun - 1) +
                         " later runs");
    const std::int64_t npts2 = bytes / (nrun - 1) / ps;
    // from sets only the length of the runs, while reading starts at end1. If from lies before
    // end1, the runs would overshoot, and that is caught here.
    if (end1 + (nrun - 1) * npts2 * ps > end)
        throw SplitError(file + ": the later runs of " + std::to_string(npts2) +
                         " points each run past the end of the points (byte " + std::to_string(end) + ")");
    in.seek(end1);
    for (int r = 2; r <= nrun; ++r) {
        runs.beginLater(file);
        for (std::int64_t q = 1; q <= npts2; ++q) {
            readPoint("point " + std::to_string(q) + " of run " + std::to_string(r));
            runs.addToLater();
        }
    }
}

void LEE54C(const std::string& file, SplitIo& io)
{
    BinaryInput in(file);
    unsigned char h[47];
    in.read(h, sizeof h, "the 47-byte header");
    ListedNames names;
    const std::string time19(reinterpret_cast<const char*>(h), 19);
    // Seven 4-byte integers follow the 19 characters of text: 19 + 7 * 4 = 47.
    names.ntot = decode32(h + 19);
    names.nv = decode32(h + 23);
    names.nc = decode32(h + 27);
    names.maxbus = decode32(h + 31);
    names.numbus = decode32(h + 35);
    const std::int64_t n1 = decode32(h + 39), n2 = decode32(h + 43);

    names.bus = readNames6(in, names.maxbus, "MAXBUS");
    names.node = readNames6(in, names.ntot, "NTOT");
    // A negative NUMBUS means the list is absent, so nothing may be read for it.
    if (names.numbus >= 0)
        names.busnums = readInts(in, names.numbus, "NUMBUS");
    names.index = readInts(in, names.nc, "NC");
    const std::int64_t listsEnd = in.pos();
    // N1 and N2 count bytes from 1, hence the - 1 for offsets. N1 equal to N2 is allowed and means
    // no points.
    if (n1 - 1 < listsEnd || n1 > n2 || n2 - 1 > in.size())
        in.fail("the positions of the points N1 (" + std::to_string(n1) + ") and of the trailer N2 (" +
                std::to_string(n2) + ") do not lie in order after the lists (byte " + std::to_string(listsEnd + 1) +
                ") within the file");

    // The trailer: seven text records in a fixed order, then the pair list.
    in.seek(n2 - 1);
    if (in.left() == 0)
        in.fail("it has no trailer at N2 (" + std::to_string(n2) + "), so its runs are not known");
    std::array<std::int32_t, 7> value{};
    for (std::size_t r = 0; r < kTrailerKeys.size(); ++r) {
        const std::string what = std::string("the trailer record of ") + kTrailerKeys[r];
        const std::int32_t len = in.int32(what);
        if (len < 0 || len > in.left())
            in.fail(what + " has the length " + std::to_string(len) + ", not what the file holds");
        std::string text(static_cast<std::size_t>(len), ' ');
        in.read(text.data(), text.size(), what);
        text = text.substr(0, 20);
        // The value stands in columns 9 to 10 of the first two records and 9 to 17 of the others.
        if (!fixedInt(text, 9, r < 2 ? 10 : 17, value[r]))
            in.fail(what + " (\"" + text + "\") holds no integer in its value columns");
    }
    const std::int32_t nenerg = value[2], lshot1 = value[3], l4full = value[5], npower = value[6];
    // A pair takes two 4-byte integers. The check comes before npower is doubled for the read.
    checkCount(file, "the pair list of NPOWER", npower, 8, in.left());
    const std::vector<std::int32_t> pairs = readInts(in, 2 * npower, "NPOWER");
    if (l4full != 0 && l4full != 1)
        in.fail("L4FULL (" + std::to_string(l4full) + ") is not 0 or 1");
    if (nenerg < 1 || nenerg > kMaxRuns)
        in.fail("NENERG (" + std::to_string(nenerg) + ") is not a number of runs from 1 to " +
                std::to_string(kMaxRuns));

    RunFilePlan plan;
    plan.time19 = time19;
    plan.table = names.table(file);
    classifyByNames(plan.table, pairs);

    RunCollector runs(names.nvar());
    // L4FULL selects 8-byte or 4-byte reals. LSHOT1, also counted from 1, is used only when there
    // are pairs.
    readPositionedRuns(in, runs, l4full == 1 ? 8 : 4, n1 - 1, n2 - 1, nenerg, npower > 0 ? lshot1 - 1 : -1, false);
    runs.writeRunFiles(file, plan, io);
}

} // namespace pp
