/*
 * Reads a punched line model text into numbers in one pass from front to back. A line cursor
 * splits the text at construction and hands the lines out in order; the fit reader takes a header,
 * residues and poles through it, and the parser runs that twice for each mode before it turns to
 * the optional transformation. The cursor's position is the state they share, so the order of the
 * calls has to match the order of the blocks in the text.
 */
#include "linecable/fitting/JMartiText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace rz {

namespace {

// The list of lines is not changed after construction, so a reference returned by Take stays valid
// while further lines are taken.
class TModelLines {
public:
    explicit TModelLines(const std::string& text) {
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t at = text.find('\n', from);
            if (at == std::string::npos)
                at = text.size();
            // LF and CR LF endings both work, and a final line end adds no empty line: "a\r\nb\n"
            // gives just "a" and "b".
            std::string line = text.substr(from, at - from);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines_.push_back(std::move(line));
            from = at + 1;
        }
    }
    std::size_t Left() const { return lines_.size() - next_; }
    // Whether only blank lines are left.
    bool AtEnd() const {
        for (std::size_t i = next_; i < lines_.size(); ++i)
            if (lines_[i].find_first_not_of(" \t") != std::string::npos)
                return false;
        return true;
    }
    const std::string& Take(const char* what) {
        if (next_ >= lines_.size())
            Refuse("The text ends before " + std::string(what));
        return lines_[next_++];
    }
    // Number of the line taken last, 1-based.
    std::size_t LineNo() const { return next_; }
    [[noreturn]] void Refuse(const std::string& why) const {
        throw std::runtime_error(why + " (line " + std::to_string(next_ == 0 ? 1 : next_) + ")");
    }
    // Characters [from, from + width) of a line, blanks cut.
    static std::string Field(const std::string& line, std::size_t from, std::size_t width) {
        // A line shorter than the field's start counts as a blank field, because substr would
        // throw there; a field cut off by the line's end is still read.
        if (from >= line.size())
            return {};
        std::string f = line.substr(from, width);
        const auto a = f.find_first_not_of(" \t");
        if (a == std::string::npos)
            return {};
        const auto b = f.find_last_not_of(" \t");
        return f.substr(a, b - a + 1);
    }
    static bool Number(const std::string& f, double& x) {
        if (f.empty())
            return false;
        const char* end = f.data() + f.size();
        const auto [p, ec] = std::from_chars(f.data(), end, x, std::chars_format::general);
        // The whole field must be used up, so "12x" or an exponent written with D is refused, as
        // are infinities and NaN, which from_chars itself accepts.
        return ec == std::errc{} && p == end && std::isfinite(x);
    }
    double Read(const std::string& line, std::size_t from, std::size_t width, const char* what) const {
        double x = 0;
        if (!Number(Field(line, from, width), x))
            Refuse(std::string("No number for ") + what);
        return x;
    }

    // `count` values, `perLine` to a line of `width`-column fields; at
    // least one line.
    std::vector<double> Values(std::size_t count, std::size_t perLine, std::size_t width, const char* what) {
        std::vector<double> v;
        v.reserve(count);
        // Rounded up: 7 values at 3 to a line take (7 + 2) / 3 = 3 lines. A count of 0 still
        // consumes one line, from which no field is read.
        const std::size_t lines = std::max<std::size_t>(1, (count + perLine - 1) / perLine);
        for (std::size_t l = 0; l < lines; ++l) {
            const std::string& line = Take(what);
            for (std::size_t k = 0; k < perLine && v.size() < count; ++k)
                v.push_back(Read(line, k * width, width, what));
        }
        return v;
    }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// One fit: header, residues, poles (stored negated).
void ReadFit(TModelLines& in, double& head, std::vector<double>& residues, std::vector<double>& poles,
             const char* what) {
    const std::string& line = in.Take(what);
    const std::string countText = TModelLines::Field(line, 0, 8);
    int count = -1;
    const auto [p, ec] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    if (countText.empty() || ec != std::errc{} || p != countText.data() + countText.size() || count < 0)
        in.Refuse(std::string("No pole count for ") + what);
    head = in.Read(line, 8, 32, what);
    // Residues and poles take at least one line each.
    const std::size_t need = 2 * std::max<std::size_t>(1, (static_cast<std::size_t>(count) + 2) / 3);
    if (need > in.Left())
        in.Refuse("The pole count " + std::to_string(count) + " of " + what + " needs more lines than are left");
    residues = in.Values(static_cast<std::size_t>(count), 3, 26, what);
    poles = in.Values(static_cast<std::size_t>(count), 3, 26, what);
    for (double& x : poles)
        x = -x;
}

} // namespace

// Nothing in the text tells where the modes end, so `phases` alone decides which line begins the
// transformation.
TJMartiModel ParseJMartiModel(const std::string& text, int phases) {
    if (phases < 1)
        throw std::runtime_error("No phases for the model text");
    TModelLines in(text);
    TJMartiModel m;
    const auto n = static_cast<std::size_t>(phases);
    // Each mode takes at least seven lines.
    if (in.Left() < 7 * n)
        in.Refuse("The model text is too short for " + std::to_string(phases) + " modes");
    m.Modes.resize(n);
    for (TJMartiMode& mode : m.Modes) {
        // The card is stepped over; its contents are not used.
        in.Take("a branch card");
        ReadFit(in, mode.K0, mode.ZcResidues, mode.ZcPoles, "the Zc fit");
        ReadFit(in, mode.Tau, mode.AResidues, mode.APoles, "the A fit");
        if (mode.Tau < 0)
            in.Refuse("A travel time below 0");
    }
    if (in.AtEnd())
        return m;
    // Real and imaginary parts each start on a new line: 7 phases need 2 · (12 / 6) = 4 lines a
    // row, 28 for the block.
    const std::size_t perRow = 2 * ((n + 5) / 6);
    if (n * perRow > in.Left())
        in.Refuse("The transformation block has fewer lines than " + std::to_string(phases) + " rows need");
    m.TiRe.reserve(n * n);
    m.TiIm.reserve(n * n);
    for (std::size_t r = 0; r < n; ++r) {
        const std::vector<double> re = in.Values(n, 6, 12, "the transformation's real parts");
        const std::vector<double> im = in.Values(n, 6, 12, "the transformation's imaginary parts");
        // Appending row after row puts element (r, c) at r · n + c in both vectors.
        m.TiRe.insert(m.TiRe.end(), re.begin(), re.end());
        m.TiIm.insert(m.TiIm.end(), im.begin(), im.end());
    }
    return m;
}

} // namespace rz
