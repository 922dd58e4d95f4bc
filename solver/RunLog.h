#pragma once
// A run's log, the listing it leaves: the text the run and its elements
// append to, handed to a sink a chunk at a time so that a large circuit's
// log never stands in memory whole, and cut off at a most size so that a
// run that logs without end cannot fill the disk. The run's own lines of
// every step are listed up to the count the elements' event lines are, and
// counted beyond.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rz::solver {

class TSolverComp;

// Where a run's log goes as it grows: from the building thread while the
// run is built, then from the run's thread. A sink that cannot take the
// text keeps why and tells its owner at the end; the run goes on.
class TLogSink {
public:
    virtual ~TLogSink() = default;
    virtual void Write(std::string_view text) = 0;
};

// A size in bytes as the run's texts give it: whole bytes, or MB and GB
// with `decimals` decimals.
std::string ByteSize(double bytes, int decimals = 1);

class TRunLog {
public:
    // The run's own lines of every step.
    enum TStepLine { kIterationsLine, kInterpolateLine, kInterpolateBackLine, kScatterLine, kStepLineKinds };

    // `text` is the log the run's elements write to as well; `warn` hears
    // the warning of a log that has reached its limit.
    TRunLog(std::string& text, std::function<void(std::string_view)> warn);

    // Takes the log whenever it has grown by Chunk bytes (see TSolverThread).
    std::unique_ptr<TLogSink> Sink;
    std::size_t Chunk = std::size_t{1} << 16;
    // The most bytes the log holds, kept and handed on together.
    uint64_t Limit = 100'000'000;

    // One line, with the listing's line end.
    void Line(const std::string& text);
    // Hands the log to the sink once it holds Chunk bytes.
    void Flush()
    {
        if (text_.size() >= Chunk) {
            Cap();
            if (Sink && text_.size() >= Chunk)
                Pass();
        }
    }
    // Whether the next line of `kind` is listed, `listed` lines of each kind
    // being listed; the first one left out says that the rest are counted.
    bool StepLineListed(TStepLine kind, uint64_t listed);
    // The counts of the lines left out, once, at the end of the run: the
    // elements' (`folded`) and the run's own.
    void WriteFoldedLines(const std::vector<TSolverComp*>& folded, uint64_t listed);

private:
    // Past the limit: the log is cut back to whole lines within it, says so
    // once and keeps no more.
    void Cap();
    void Pass();

    std::string& text_;
    std::function<void(std::string_view)> warn_;
    // What of the log has gone to the sink; once the limit was met, the
    // length the log keeps.
    uint64_t passed_ = 0;
    bool capped_ = false;
    std::size_t kept_ = 0;
    std::array<uint64_t, kStepLineKinds> stepLines_{};
    bool foldsWritten_ = false;
};

} // namespace rz::solver
