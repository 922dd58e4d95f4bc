/*
 * Splits a binary plot file made of length-framed records into run files. LEE54U takes the name
 * lists from the first records, then decodes one point per record into the buffer owned by the
 * RunCollector and adds it to run 1 or to the latest later run. End points and falling times move
 * the run state on, and the trailer's pair list is kept until the variables are classified just
 * before writing.
 */
#include "postproc/multirun/Splitters.h"

#include "postproc/multirun/SplitInput.h"
#include "postproc/readers/ReaderCommon.h"

namespace pp {

namespace {

// Records each framed by its 4-byte length before and after it.
class FramedRecords {
public:
    explicit FramedRecords(BinaryInput& in) : in_(in) {}

    // Returns false just when no byte is left where a record would begin; a record cut off further
    // on is an error. The length is checked against the bytes left before the buffer is resized.
    bool next(std::vector<unsigned char>& body, const std::string& what)
    {
        if (in_.left() == 0)
            return false;
        const std::int32_t n = in_.int32("the length of " + what);
        if (n < 0 || n > in_.left())
            in_.fail(what + " has the length " + std::to_string(n) + ", not what the file holds");
        body.resize(static_cast<std::size_t>(n));
        in_.read(body.data(), body.size(), what);
        if (in_.int32("the closing length of " + what) != n)
            in_.fail("the closing length of " + what + " does not repeat its length " + std::to_string(n));
        return true;
    }

    void need(std::vector<unsigned char>& body, const std::string& what)
    {
        if (!next(body, what))
            in_.fail("the file ends before " + what);
    }

private:
    BinaryInput& in_;
};

} // namespace

void LEE54U(const std::string& file, SplitIo& io)
{
    BinaryInput in(file);
    FramedRecords records(in);
    std::vector<unsigned char> b;
    RunFilePlan plan;
    const ListedNames names = readListedRecords(records, in, plan.time19, false);
    plan.table = names.table(file);

    // Runs end at an end point (time -9999, then seven trailer records and the
    // pair list) or where the time falls, the falling point opening the next
    // run. A last run that the end of the file cuts off is not written.
    const std::size_t nv1 = static_cast<std::size_t>(names.nvar()) + 1;
    RunCollector runs(names.nvar());
    std::vector<double>& p = runs.point();
    std::vector<std::int32_t> pairs;
    int run = 1;
    bool open = true;  // the current run has not ended
    double previous = -1.0e9;
    // Resetting the time lets the first point after an end point have any time above -1.0e9
    // without counting as a fall.
    auto startRun = [&]() {
        ++run;
        runs.beginLater(file);
        open = true;
        previous = -1.0e9;
    };
    for (std::int64_t rec = 1;; ++rec) {
        const std::string what = "point record " + std::to_string(rec);
        if (!records.next(b, what))
            break;
        // The record size alone tells the precision: with 3 variables nv1 is 4, so 16 bytes mean
        // 4-byte reals and 32 bytes 8-byte reals, while 18 bytes also give width 4 but fail the
        // product test.
        const std::size_t width = b.size() / nv1;
        if ((width != 4 && width != 8) || width * nv1 != b.size())
            in.fail(what + " holds " + std::to_string(b.size()) + " bytes, not " + std::to_string(nv1) +
                    " reals of 4 or 8 bytes");
        decodeReals(b.data(), static_cast<int>(width), nv1, p.data());
        // This stands before the end-point test, so an end point that directly follows a closed
        // run still opens and closes a run of its own, without points.
        if (!open)
            startRun();
        if (p[0] == -9999.0) {
            int npower = 0;
            for (int t = 1; t <= 7; ++t) {
                const std::string tw = "trailer record " + std::to_string(t) + " after run " + std::to_string(run);
                records.need(b, tw);
                // A text record repeats its text length in its first 4 bytes; -1 marks a record
                // too short to hold that length.
                const std::int64_t len = b.size() >= 4 ? decode32(b.data()) : -1;
                if (len < 0 || len != static_cast<std::int64_t>(b.size()) - 4)
                    in.fail(tw + " is no text record");
                const std::string text(reinterpret_cast<const char*>(b.data()) + 4, static_cast<std::size_t>(len));
                if (text.find("NPOWER") == std::string::npos)
                    continue;
                if (!keyValue(text, npower) || npower < 0)
                    in.fail(tw + " (\"" + text + "\") holds no count of pairs after \"=\"");
                if (npower > 0) {
                    // The limit of 2^31 bytes at 8 per pair allows at most 268435456 pairs, so 2 *
                    // npower below cannot overflow an int. Whether the record really holds them is
                    // checked by intsIn.
                    checkCount(file, "NPOWER", npower, 8, std::int64_t(1) << 31);
                    records.need(b, "the pair list after run " + std::to_string(run));
                    pairs = intsIn(b, 2 * npower, file, "the pair list of NPOWER");
                } else {
                    pairs.clear();
                }
            }
            open = false;
            continue;
        }
        if (p[0] < previous) {
            startRun();
        }
        previous = p[0];
        if (run == 1)
            runs.addToRun1();
        else
            runs.addToLater();
    }
    if (open) {
        if (run == 1)
            in.fail("run 1 ends with the file, without an end point");
        runs.dropLastLater();
    }
    // The pairs are those of the last trailer that gave an NPOWER; an NPOWER of 0 empties the
    // list.
    classifyByNames(plan.table, pairs);
    io.screen << '\n';
    runs.writeRunFiles(file, plan, io);
}

} // namespace pp
