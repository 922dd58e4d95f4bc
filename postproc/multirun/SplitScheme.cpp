/*
 * Gathers the points of a multi-run plot in two scratch files and turns them into one C-LIKE PISA
 * file per run. The caller fills point() and calls addToRun1() for run 1, then beginLater() ahead
 * of each later run's addToLater() calls. A later run stores just its own points; those it has in
 * common with run 1 are taken from run 1's start on output. writeRunFiles() checks the runs first,
 * then replays the streams behind a head from pisaHead(). Replaying reuses point() and moves the
 * streams, so all appending must be done by then.
 */
#include "postproc/multirun/SplitScheme.h"

#include "common/AtomicFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace pp {

namespace {

// Shifting an unsigned copy gives low byte first on any host: 258 becomes the bytes 2, 1, 0, 0.
void put32(std::string& out, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                       static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
    out.append(b, 4);
}

void putFloat(std::string& out, double v)
{
    // A header value that does not fit single precision is no time step.
    float f = static_cast<float>(v);
    if (!std::isfinite(f))
        f = 0.0f;
    put32(out, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(f)));
}

void putDouble(char* p, double v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 8);
    } else {
        const auto u = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
}

void putSingle(char* p, double v)
{
    const float f = static_cast<float>(v);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &f, 4);
    } else {
        const auto u = std::bit_cast<std::uint32_t>(f);
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
}

// Cuts or pads with blanks to exactly 6 characters, which the 16-byte table entry of pisaHead()
// relies on.
std::string fixed6(const std::string& s)
{
    std::string r = s.substr(0, std::min<std::size_t>(6, s.size()));
    r.resize(6, ' ');
    return r;
}

class FileOutput : public SplitIo::Output {
public:
    explicit FileOutput(const std::string& path) : w_(path) {}
    void write(const void* data, std::size_t n) override { w_.write(data, n); }
    void commit() override { w_.commit(); }

private:
    common::AtomicFileWriter w_;
};

// Positions in the head are signed 4-byte numbers, so this bounds the size of a run file.
constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int32_t>::max();

} // namespace

std::string positionCode(std::int64_t i, std::int64_t nv, std::int64_t to)
{
    // Variables count from 1, and the first (nv + 1) / 2 of them escape this code: with nv 3, i =
    // 2 gives 3 and passes on to the tests of `to`, while i = 3 gives 5 and returns "   9".
    if (2 * i - 1 > nv)
        return "   9";
    if (to == 0)
        return "   4";
    if (to > 0)
        return "   8";
    return "   0";
}

// Overrides the position code only when name 1 matches; other entries keep theirs. The whole-name
// tests include the blanks that pad to 6 characters.
void applyNameRules(VariableEntry& e, char smCode)
{
    const std::string& n = e.name1;
    if (n.compare(0, 3, "UM-") == 0)
        e.code = "   5";
    else if (n == "TACS  ")
        e.code = "   2";
    else if (n.compare(0, 3, "SM-") == 0)
        e.code = std::string("   ") + smCode;
    else if (n == "MODELS")
        e.code = "   3";
}

void applyPowerRule(std::vector<VariableEntry>& table, const std::vector<std::int32_t>& pairs)
{
    // Column 1 is the time, so m = 2 marks table[0]. A repeated m does no harm, as a code already
    // turned into "   6" or "   7" matches neither test.
    for (const std::int32_t m : pairs) {
        if (m < 2 || m - 1 > static_cast<std::int64_t>(table.size()))
            continue;
        std::string& code = table[static_cast<std::size_t>(m - 2)].code;
        if (code == "   8")
            code = "   6";
        else if (code == "   9")
            code = "   7";
    }
}

std::string runFileName(const std::string& input, int k, int nrun)
{
    const std::size_t slash = input.find_last_of('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // The search starts after the last slash, so a dot in a folder name is not mistaken for the
    // extension: "a.b/run.x.pl4" with k 7 of 12 gives "a.b/run.007".
    std::size_t dot = input.find('.', base);
    if (dot == std::string::npos)
        dot = input.size();
    // The total sets the digit count, not k, so the names of one split have equal length: run 7 of
    // 1000 is "0007".
    const int digits = nrun < 1000 ? 3 : 4;
    std::string number = std::to_string(k);
    if (static_cast<int>(number.size()) < digits)
        number.insert(0, static_cast<std::size_t>(digits) - number.size(), '0');
    return input.substr(0, dot) + "." + number;
}

ScratchPoints::ScratchPoints(std::size_t reals) : bytes_(8 * reals)
{
    // An unnamed file: nothing is left behind, whatever way the split ends.
    f_ = std::tmpfile();
    if (!f_)
        throw SplitError(std::string("cannot make a scratch file: ") + std::strerror(errno));
    buffer_.resize(1 << 20);
    std::setvbuf(f_, buffer_.data(), _IOFBF, buffer_.size());
}

ScratchPoints::~ScratchPoints()
{
    // f_ is null here when clear() closed the old file and could not make a new one.
    if (f_)
        std::fclose(f_);
}

void ScratchPoints::append(const double* point)
{
    if (bytes_ > 0 && std::fwrite(point, 1, bytes_, f_) != bytes_)
        throw SplitError(std::string("cannot write a scratch file: ") + std::strerror(errno));
    ++count_;
}

void ScratchPoints::rewind()
{
    // C requires a flush or a reposition between writing and reading one stream; this makes the
    // appended points readable from the first.
    if (std::fflush(f_) != 0 || std::fseek(f_, 0, SEEK_SET) != 0)
        throw SplitError(std::string("cannot rewind a scratch file: ") + std::strerror(errno));
}

void ScratchPoints::clear()
{
    // The old stream uses buffer_ until it is closed, so closing comes before the buffer is given
    // to the new one.
    std::fclose(f_);
    f_ = std::tmpfile();
    if (!f_)
        throw SplitError(std::string("cannot make a scratch file: ") + std::strerror(errno));
    std::setvbuf(f_, buffer_.data(), _IOFBF, buffer_.size());
    count_ = 0;
}

void ScratchPoints::read(double* point)
{
    // Reading past the points appended throws, so callers bound their loops by count().
    if (bytes_ > 0 && std::fread(point, 1, bytes_, f_) != bytes_)
        throw SplitError("a scratch file ends early");
}

std::string pisaHead(const std::string& time19, const std::vector<VariableEntry>& table, std::int64_t points,
                     double tlast, bool single)
{
    const std::int64_t ntab = static_cast<std::int64_t>(table.size());
    // Positions count from 1: an 80-byte header and 16 bytes per table entry put the first point
    // at 16 * ntab + 81. llast is the byte just after the last point: 2 variables and 3 points of
    // 8-byte reals give 113 and 113 + 8 * 3 * 3 = 185.
    const std::int64_t lfirst = 16 * ntab + 81;
    const std::int64_t llast = lfirst + (single ? 4 : 8) * (ntab + 1) * points;
    // The mean step, taking the run to start at time 0; a single point has no step, and the test
    // avoids dividing by zero. With tlast 1 and 11 points it is 0.1, and the value written before
    // it is 0.95.
    const double deltat = points > 1 ? tlast / static_cast<double>(points - 1) : 0.0;
    std::string out;
    out.reserve(static_cast<std::size_t>(lfirst - 1));
    out.push_back(static_cast<char>(0x84));
    std::string t = time19.substr(0, std::min<std::size_t>(19, time19.size()));
    t.resize(19, ' ');
    out += t;
    put32(out, 15);
    put32(out, 0);
    put32(out, 1);
    put32(out, single ? 0 : 1);
    putFloat(out, tlast - deltat / 2);
    putFloat(out, deltat);
    put32(out, static_cast<std::int32_t>(ntab + 1));
    put32(out, static_cast<std::int32_t>(2 * ntab));
    put32(out, static_cast<std::int32_t>(lfirst));
    put32(out, static_cast<std::int32_t>(llast));
    // Five zero words fill the header to 80 bytes: 1 + 19 of text, then 15 words of 4.
    for (int i = 0; i < 5; ++i)
        put32(out, 0);
    for (const VariableEntry& e : table) {
        std::string c = e.code.substr(0, std::min<std::size_t>(4, e.code.size()));
        c.resize(4, ' ');
        out += c + fixed6(e.name1) + fixed6(e.name2);
    }
    return out;
}

// Each point holds nvar + 1 reals, the time at index 0 and the variables after it.
RunCollector::RunCollector(int nvar)
    : nvar_(nvar), point_(static_cast<std::size_t>(nvar) + 1, 0.0),
      run1_(static_cast<std::size_t>(nvar) + 1), later2_(static_cast<std::size_t>(nvar) + 1)
{
}

void RunCollector::addToRun1()
{
    run1_.append(point_.data());
    run1Last_ = point_[0];
}

void RunCollector::clearRun1()
{
    run1_.clear();
    run1Last_ = 0.0;
}

void RunCollector::beginLater(const std::string& file)
{
    // runs() counts run 1 as well, so 9998 later runs are accepted and the next one throws.
    if (runs() >= kMaxRuns)
        throw SplitError(file + ": it holds more than " + std::to_string(kMaxRuns) +
                         " runs, more than four-digit run numbers name");
    later_.push_back({});
}

// Needs a beginLater() first, since later_.back() must exist. Points go to one common stream, so
// each run's must be added together, in run order.
void RunCollector::addToLater()
{
    later2_.append(point_.data());
    Later& r = later_.back();
    ++r.own;
    r.last = point_[0];
}

void RunCollector::dropLastLater()
{
    // Meant for the end of the input: points already added stay in later2_, and a run begun
    // afterwards would be given them.
    later_.pop_back();
}

std::int64_t RunCollector::sharedOf(const Later& r) const
{
    // A fixed count is capped at what run 1 holds. Otherwise the run is filled up to run 1's
    // length: 100 points in run 1 and 60 of its own give 40 shared, and 120 of its own give 0.
    if (fixedShared_ >= 0)
        return std::min(fixedShared_, npts1());
    return std::max<std::int64_t>(0, npts1() - r.own);
}

// Scans run 1 from its start and compares times exactly. It overwrites point() and leaves the
// stream where the search stopped, so no point may be added to run 1 afterwards without
// clearRun1().
std::int64_t RunCollector::firstRun1PointAt(double t)
{
    run1_.rewind();
    for (std::int64_t k = 1; k <= run1_.count(); ++k) {
        run1_.read(point_.data());
        if (point_[0] == t)
            return k;
    }
    return 0;
}

void RunCollector::writeRunFiles(const std::string& input, const RunFilePlan& plan, SplitIo& io)
{
    const int nrun = runs();
    const std::int64_t nv1 = nvar_ + 1;
    const std::int64_t width = plan.single ? 4 : 8;
    const std::int64_t lfirst = 16 * static_cast<std::int64_t>(plan.table.size()) + 81;

    // Everything that could stop a run file is settled before the first one.
    if (npts1() == 0)
        throw SplitError(input + ": run 1 holds no point");
    std::error_code ec;
    const auto inputPath = std::filesystem::weakly_canonical(input, ec);
    for (int k = 1; k <= nrun; ++k) {
        const std::int64_t count = k == 1 ? npts1() : sharedOf(later_[static_cast<std::size_t>(k - 2)]) +
                                                         later_[static_cast<std::size_t>(k - 2)].own;
        // Dividing the room left instead of multiplying the count keeps the test itself from
        // overflowing; a count that passes keeps llast within kMaxPosition.
        if (count > (kMaxPosition - lfirst) / (width * nv1))
            throw SplitError(input + ": run " + std::to_string(k) + " of " + std::to_string(count) +
                             " points is too large for the 4-byte positions of a run file");
        const std::string name = runFileName(input, k, nrun);
        std::error_code e2;
        // Resolved paths are compared, so another spelling or a symbolic link to the input is
        // caught too. An input named "plot.002" would clash with its own run 2.
        if (!ec && std::filesystem::weakly_canonical(name, e2) == inputPath && !e2)
            throw SplitError(input + ": the file of run " + std::to_string(k) + " (" + name +
                             ") would replace the input");
    }

    const std::size_t pointBytes = static_cast<std::size_t>(width * nv1);
    std::vector<char> block;
    block.reserve(std::max<std::size_t>(pointBytes, 1) * 4096);
    auto emit = [&](SplitIo::Output& out, bool flush) {
        // Writes out when one more point would not fit the reserved capacity, so the resize in
        // copyPoints never reallocates; flush sends the remainder.
        if (!block.empty() && (flush || block.size() + pointBytes > block.capacity())) {
            out.write(block.data(), block.size());
            block.clear();
        }
    };
    auto copyPoints = [&](ScratchPoints& from, std::int64_t n, SplitIo::Output& out) {
        for (std::int64_t q = 0; q < n; ++q) {
            from.read(point_.data());
            const std::size_t at = block.size();
            block.resize(at + pointBytes);
            for (std::int64_t v = 0; v < nv1; ++v) {
                if (plan.single)
                    putSingle(block.data() + at + 4 * v, point_[static_cast<std::size_t>(v)]);
                else
                    putDouble(block.data() + at + 8 * v, point_[static_cast<std::size_t>(v)]);
            }
            emit(out, false);
        }
    };

    run1_.rewind();
    later2_.rewind();
    for (int k = 1; k <= nrun; ++k) {
        std::int64_t shared = npts1(), own = 0;
        double tlast = run1Last_;
        if (k >= 2) {
            const Later& r = later_[static_cast<std::size_t>(k - 2)];
            shared = sharedOf(r);
            own = r.own;
            // A run without points of its own normally consists of run 1's points, hence run 1's
            // last time.
            if (own > 0)
                tlast = r.last;
        }
        const std::string name = runFileName(input, k, nrun);
        if (plan.echo)
            io.screen << ' ' << runFileName(io.shownAs.empty() ? input : io.shownAs, k, nrun) << '\n';
        auto out = io.open ? io.open(name) : std::make_unique<FileOutput>(name);
        const std::string time19 = k >= 2 && !plan.laterTime19.empty() ? plan.laterTime19 : plan.time19;
        const std::string head = pisaHead(time19, plan.table, shared + own, tlast, plan.single);
        out->write(head.data(), head.size());
        // Shared points start at run 1's first point for every file, so this stream goes back each
        // time. later2_ must not: it continues where the previous run's own points ended.
        run1_.rewind();
        copyPoints(run1_, shared, *out);
        copyPoints(later2_, own, *out);
        // The block must be emptied before the commit, or the last points would be missing here
        // and turn up in the next run's file.
        emit(*out, true);
        out->commit();
    }
    io.screen.flush();
}

} // namespace pp
