#include "postproc/multirun/Splitters.h"

#include "postproc/multirun/SplitInput.h"

#include <cstring>

namespace pp {

namespace {

// One record between its lead (a length byte, or 0xFF and a 4-byte length)
// and its trail (the same byte, or 0xFF and the same length).
class LeadRecords {
public:
    explicit LeadRecords(BinaryInput& in) : in_(in) {}

    // False at the end of the file where a record would begin.
    bool next(std::vector<unsigned char>& body, const std::string& what)
    {
        unsigned char lead;
        if (!in_.tryRead(&lead, 1))
            return false;
        std::int64_t n = lead;
        if (lead == 0xFF) {
            n = static_cast<std::uint32_t>(in_.int32("the length of " + what));
            if (n > in_.left())
                in_.fail(what + " has the length " + std::to_string(n) + ", more than the file holds");
        }
        body.resize(static_cast<std::size_t>(n));
        in_.read(body.data(), body.size(), what);
        unsigned char trail[5];
        const std::size_t tn = lead == 0xFF ? 5 : 1;
        in_.read(trail, tn, "the trail of " + what);
        const bool same = lead == 0xFF ? trail[0] == 0xFF && decode32(trail + 1) == static_cast<std::int32_t>(n)
                                       : trail[0] == lead;
        if (!same)
            in_.fail("the trail of " + what + " does not repeat its length " + std::to_string(n));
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

void LEE54S(const std::string& file, SplitIo& io)
{
    BinaryInput in(file);
    LeadRecords records(in);
    std::vector<unsigned char> b;
    RunFilePlan plan;
    const ListedNames names = readListedRecords(records, in, plan.time19, true);
    plan.table = names.table(file);
    plan.single = true;
    plan.echo = false;

    // Run 1 ends where the time falls; each later run is opened by the point
    // whose time fell and ends at the next fall; the end record ends the data.
    const std::size_t nv1 = static_cast<std::size_t>(names.nvar()) + 1;
    RunCollector runs(names.nvar());
    std::vector<double>& p = runs.point();
    double previous = -1.0e9, t2 = 0.0;
    bool inRun1 = true;
    for (std::int64_t rec = 1;; ++rec) {
        const std::string what = "point record " + std::to_string(rec);
        if (!records.next(b, what))
            in.fail("the file ends without its end record (time -9999)");
        const std::size_t width = nv1 > 0 ? b.size() / nv1 : 0;
        if ((width != 4 && width != 8) || width * nv1 != b.size())
            in.fail(what + " holds " + std::to_string(b.size()) + " bytes, not " + std::to_string(nv1) +
                    " reals of 4 or 8 bytes");
        decodeReals(b.data(), static_cast<int>(width), nv1, p.data());
        if (p[0] == -9999.0)
            break;
        if (p[0] < previous) {
            if (inRun1)
                t2 = p[0];
            inRun1 = false;
            runs.beginLater(file);
        }
        previous = p[0];
        if (inRun1)
            runs.addToRun1();
        else
            runs.addToLater();
    }
    if (runs.runs() > 1) {
        const std::int64_t k2 = runs.firstRun1PointAt(t2);
        if (k2 == 0)
            in.fail("no point of run 1 has the time " + std::to_string(t2) + " at which run 2 begins");
        runs.fixShared(k2 - 1);
    }
    runs.writeRunFiles(file, plan, io);
}

} // namespace pp
