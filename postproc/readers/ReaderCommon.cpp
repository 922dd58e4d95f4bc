#include "postproc/readers/ReaderCommon.h"

#include "postproc/readers/ConsoleLines.h"

namespace pp {

void logLine(const ReaderIo& io, const PlotHeader& hdr, const std::string& line)
{
    if (io.log && hdr.NOLOG == 0)
        *io.log << line << '\n';
}

std::string labelInt(const char* label, long long value)
{
    return std::string(label) + fmtI(value, 12);
}

void showProgress(const ReaderIo& io, const PlotHeader& hdr, std::int64_t point)
{
    if (point % 1000 != 0)
        return;
    if (io.converter)
        TEXFIX(io.console, "Reading", "points", 0.0f, static_cast<int>(point), 1);
    else if (hdr.NOLOG == 0)
        TEXFIX(io.console, "Reading ", " points", 0.0f, static_cast<int>(point), 1);
}

void multiRunMessage(const ReaderIo& io, int runs)
{
    std::ostream& c = io.console;
    c << "\n\n";
    c << "    It is a \"CONCATENATE MONTE CARLO PL4\" case.\n";
    if (runs >= 0) {
        c << "    It has " << fmtI(runs, 4) << " statistics simulations\n";
        c << "    Use the command 54321 of Murvain to process all the files.\n";
    } else {
        c << "    It has more than one statistics simulations\n";
        c << "    Use the command 54321 of Murvain to process it.\n";
    }
    c << "\n\n";
    c.flush();
    io.pause(3.0);
}

void sizeRepairMessage(const ReaderIo& io, const PlotHeader& hdr, std::int64_t isuma, const char* variant,
                       std::int64_t badLast)
{
    if (hdr.NOLOG != 0)
        return;
    const std::string lines[3] = {
        "File size = " + fmtI(isuma, 12) + " bytes.",
        std::string("| Automatic correction of an erroneous file size in header of ") + variant + " .PL4 file.",
        "| Most likely time-step loop was not exited normally.  Bad LLAST = " + fmtI(badLast, 12)};
    for (const auto& l : lines)
        io.console << l << '\n';
    for (const auto& l : lines)
        logLine(io, hdr, l);
}

void readChunk(PlotFile& file, std::int64_t offset, std::vector<unsigned char>& buf, std::size_t bytes)
{
    if (buf.size() < bytes)
        buf.resize(bytes);
    file.readField(offset, buf.data(), bytes, "data records");
}

std::int64_t countRecords(PlotFile& file, std::int64_t offset, std::int64_t recordSize, bool full, std::int64_t limit)
{
    if (offset < 0 || offset > file.size())
        return 0;
    const std::int64_t whole = std::min((file.size() - offset) / recordSize, limit);
    const std::int64_t perChunk = std::max<std::int64_t>(1, (std::int64_t(1) << 20) / recordSize);
    std::vector<unsigned char> buf;
    std::int64_t q = 0;
    while (q < whole) {
        const std::int64_t n = std::min(whole - q, perChunk);
        // The last record of a chunk needs only its time.
        const std::int64_t bytes = (n - 1) * recordSize + (full ? 8 : 4);
        readChunk(file, offset + q * recordSize, buf, static_cast<std::size_t>(bytes));
        for (std::int64_t r = 0; r < n; ++r) {
            const unsigned char* p = buf.data() + r * recordSize;
            const double t = full ? lef64(p) : lef32(p);
            if (t < 0.0)
                return q;
            ++q;
        }
    }
    return q;
}

void allocatePoints(CurveStore& store, std::int64_t rows, int numvar)
{
    const std::size_t r = static_cast<std::size_t>(std::max<std::int64_t>(rows, 0));
    const std::size_t v = static_cast<std::size_t>(std::max(numvar, 0));
    store.npoint = r;
    store.TPOINT.assign(r, 0.0);
    store.YDATA.assign(r * v, 0.0);
}

} // namespace pp
