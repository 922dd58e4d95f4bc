/*
 * Helpers shared by curve exports: they turn requested variable numbers into typed, named columns,
 * guard the loaded file against being overwritten, and carry text to disk. Descriptions built from
 * the session feed both the column ordering and the message about curves that get no column.
 * Output gathers text in a buffer and hands it to a writer whose commit is the last step. A write
 * error is held inside Output and reaches the user at commit, so callers can go on producing text
 * without checking each step.
 */
#include "postproc/exports/ExportFiles.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/readers/ReaderIo.h"
#include "postproc/commands/utilities.h"

#include <algorithm>

namespace pp::exports {

namespace fs = std::filesystem;

namespace {

// A variable is looked up by its negated number among the first `count` entries; a negative count
// is taken as 0 and one beyond the list as its size.
bool negativeEntry(const std::vector<int>& list, int count, int var)
{
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), list.size());
    return std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n), -var) !=
           list.begin() + static_cast<std::ptrdiff_t>(n);
}

} // namespace

// Variable numbers start at 1. Each lookup is bounds-checked, so a number outside the tables
// yields type 0 and blank names instead of a bad read.
Var describe(const Session& s, int v)
{
    const CurveStore& c = s.shared.curves;
    const PlotHeader& h = s.shared.hdr;
    const auto j = static_cast<std::size_t>(v - 1);
    Var r;
    r.v = v;
    r.type = j < c.VTYPE.size() ? c.VTYPE[j] : 0;
    r.power = (r.type == 8 && negativeEntry(c.LIST8, h.NTYPE8, v)) ||
              (r.type == 9 && negativeEntry(c.LIST9, h.NTYPE9, v));
    if (s.run.KFAMILY == 2) {
        // A recording has channel names only: they give both names.
        const std::string name = pad(j < s.shared.comtrade.CHNAME.size() ? s.shared.comtrade.CHNAME[j] : "", 12);
        r.bus1 = name.substr(0, 6);
        r.bus2 = name.substr(6, 6);
    } else {
        r.bus1 = pad(j < c.BUS1.size() ? c.BUS1[j] : "", 6);
        r.bus2 = pad(j < c.BUS2.size() ? c.BUS2[j] : "", 6);
    }
    return r;
}

std::vector<Var> describeAll(const Session& s, const std::vector<int>& vars)
{
    std::vector<Var> r;
    r.reserve(vars.size());
    for (int v : vars)
        r.push_back(describe(s, v));
    return r;
}

// Gives positions in `vars`, not variable numbers, keeping the request order within a type: types
// 9, 4, 8, 4 give 1, 3, 2, 0. Other types are dropped, so the result can be shorter than the
// input.
std::vector<std::size_t> typeOrder(const std::vector<Var>& vars)
{
    std::vector<std::size_t> order;
    for (int type : {4, 8, 9})
        for (std::size_t k = 0; k < vars.size(); ++k)
            if (vars[k].type == type)
                order.push_back(k);
    return order;
}

// The types skipped here must stay the same as those typeOrder keeps, or a curve would vanish
// unannounced.
void noteUntyped(const Session& s, Console& con, const std::vector<Var>& vars, const char* what)
{
    std::string names;
    int count = 0;
    for (const Var& x : vars) {
        if (x.type == 4 || x.type == 8 || x.type == 9)
            continue;
        const auto j = static_cast<std::size_t>(x.v - 1);
        std::string name = s.run.KFAMILY == 2 && j < s.shared.comtrade.CHNAME.size()
                               ? rtrim(s.shared.comtrade.CHNAME[j])
                               : rtrim(x.bus1 + x.bus2);
        names += (count++ ? ", " : "") + std::to_string(x.v) + " (" + name + ")";
    }
    if (count == 0)
        return;
    con.message(std::string(" *** The ") + what + " file has columns for node voltages, branch voltages and branch " +
                    "currents only: " + (count == 1 ? "the curve " : "the curves ") + names +
                    (count == 1 ? ", a status channel or a curve of no type, is" : ", status channels or curves of no type, are") +
                    " not written.\n",
                s.shared.hdr.NOLOG);
}

const char* typeLabel(int type)
{
    return type == 4 ? "V-node" : type == 8 ? "V-bran" : "I-bran";
}

ScanPart scanPart(int modhfs, int v)
{
    if (modhfs == 1)
        return v % 2 == 1 ? ScanPart::Magnitude : ScanPart::Angle;
    if (modhfs == 2)
        return v % 2 == 1 ? ScanPart::Real : ScanPart::Imaginary;
    // Indexed by the remainder, so the fourth variable of a group comes first: v = 1, 2, 3, 4 give
    // magnitude, angle, real, imaginary.
    static const ScanPart quad[] = {ScanPart::Imaginary, ScanPart::Magnitude, ScanPart::Angle, ScanPart::Real};
    return quad[v % 4];
}

// The width is a minimum: 12345 at width 3 is formatted at width 5, sign counted too.
std::string widened(long long v, int width)
{
    return fmtI(v, std::max(width, static_cast<int>(std::to_string(v).size())));
}

bool sameFile(const fs::path& a, const fs::path& b)
{
    // Existing files are compared by identity, which sees through links; otherwise normalized
    // absolute paths must do.
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec);
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

// True means the user has already been told and the caller must not write.
bool isLoadedFile(const Session& s, Console& con, const fs::path& path, const std::string& name)
{
    const std::string loaded = rtrim(s.shared.FILENAME);
    if (loaded.empty() || !sameFile(con.resolve(loaded), path))
        return false;
    con.message("\n " + name + " is the loaded file: nothing written.\n", s.shared.hdr.NOLOG);
    return true;
}

Output::Output(const fs::path& p)
{
    buf_.reserve(kChunk + 4096);
    try {
        w_.emplace(p);
    } catch (const common::FileWriteError& e) {
        error_ = e.what();
    }
}

void Output::flush()
{
    if (w_ && !buf_.empty()) {
        try {
            w_->write(buf_);
        } catch (const common::FileWriteError& e) {
            error_ = e.what();
            w_.reset();
        }
    }
    // Cleared even without a writer, so text after a failure is discarded rather than piling up.
    buf_.clear();
}

// Once the writer is gone it stays gone, and later flushes leave the first error text untouched.
bool Output::finish()
{
    flush();
    return w_.has_value();
}

bool Output::commit(Console& con, int nolog)
{
    if (finish()) {
        try {
            w_->commit();
            return true;
        } catch (const common::FileWriteError& e) {
            error_ = e.what();
            w_.reset();
        }
    }
    con.message("\n " + error_ + ": nothing written.\n", nolog);
    return false;
}

} // namespace pp::exports
