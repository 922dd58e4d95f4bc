/*
 * Builds a run's log, limits its total size and hands it on in chunks. Lines gather in a string
 * shared with the run's elements; once it holds a chunk it is cut to the limit, then written to
 * the sink and emptied. Repeated step lines are counted per kind, and the numbers left out are
 * written once at the end.
 */
#include "solver/RunLog.h"

#include "solver/SolverComp.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace rz::solver {

std::string ByteSize(double bytes, int decimals) {
    char buf[48];
    // Units are decimal: 1500000 gives "1.5 MB" at one decimal.
    if (bytes >= 1e9)
        std::snprintf(buf, sizeof buf, "%.*f GB", decimals, bytes / 1e9);
    else if (bytes >= 1e6)
        std::snprintf(buf, sizeof buf, "%.*f MB", std::min(decimals, 6), bytes / 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.0f bytes", bytes);
    return buf;
}

TRunLog::TRunLog(std::string& text, std::function<void(std::string_view)> warn)
    : text_(text), warn_(std::move(warn)) {}

void TRunLog::Line(const std::string& text) {
    text_ += text;
    text_ += "\r\n";
}

void TRunLog::Cap() {
    // Once capped, whatever was appended since is dropped again.
    if (capped_) {
        text_.resize(std::min(text_.size(), kept_));
        return;
    }
    if (passed_ + text_.size() <= Limit)
        return;
    // With a room of 10 and lines ending at bytes 5 and 12, the first 5 bytes stay. A room of 0 is
    // handled apart because room - 1 would wrap.
    const uint64_t room = std::min<uint64_t>(Limit > passed_ ? Limit - passed_ : 0, text_.size());
    // The kept part ends with a whole line.
    const std::size_t end = room == 0 ? std::string::npos : text_.rfind('\n', static_cast<std::size_t>(room - 1));
    text_.resize(end == std::string::npos ? 0 : end + 1);
    const std::string warning = "###WARNING. The listing has reached its limit of " +
                                ByteSize(static_cast<double>(Limit)) +
                                ": the lines of the run from here on are left out.";
    Line(warning);
    warn_(warning);
    capped_ = true;
    // The warning is counted in, so later cuts keep it.
    kept_ = text_.size();
}

void TRunLog::Pass() {
    passed_ += text_.size();
    kept_ = 0;
    Sink->Write(text_);
    // What the log keeps from here on is a chunk at a time.
    text_.clear();
    if (text_.capacity() > 2 * Chunk)
        text_.shrink_to_fit();
}

namespace {

// Indexed by TStepLine, so the order must match.
const char* const kStepLineTexts[] = {"Number of iterations", "Interpolate at time", "Interpolate back at time",
                                      "Scatter removal at time"};

} // namespace

bool TRunLog::StepLineListed(TStepLine kind, uint64_t listed) {
    // With listed = 3, calls 1 to 3 return true, call 4 writes the notice, and later ones are only
    // counted.
    const uint64_t n = ++stepLines_[kind];
    if (n <= listed)
        return true;
    if (n == listed + 1)
        Line("... further lines \"" + std::string(kStepLineTexts[kind]) +
             "\" are counted, not listed: their number follows at the end of the run");
    return false;
}

void TRunLog::WriteFoldedLines(const std::vector<TSolverComp*>& folded, uint64_t listed) {
    if (foldsWritten_)
        return;
    foldsWritten_ = true;
    for (const TSolverComp* e : folded)
        Line(e->FoldedEventsLine());
    for (int kind = 0; kind < kStepLineKinds; ++kind)
        if (stepLines_[static_cast<std::size_t>(kind)] > listed)
            Line("... " + std::to_string(stepLines_[static_cast<std::size_t>(kind)] - listed) + " more lines \"" +
                 kStepLineTexts[kind] + "\"");
}

} // namespace rz::solver
