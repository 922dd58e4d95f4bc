// Pieces every gnuplot script twin of a plot shares: texts that cannot end
// their string early, numbers gnuplot reads back, and the script written
// whole or not at all.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pp {

class Console;

// A single-quoted gnuplot string: inner quotes doubled, control characters
// dropped, so nothing in a title or a curve name leaves the string.
std::string gnuQuote(std::string_view text);

// Ew.d, keeping the "E" for three-digit exponents.
std::string gnuE(double v, int w, int d);

// E16.8, keeping the "E" for three-digit exponents so that gnuplot reads the
// value back.
std::string gnuE16(double v);

// "set title" with every title line that is not blank, each on a line of its
// own: the lines quoted as gnuQuote quotes them, joined by a newline; empty
// when all are blank.
std::string gnuTitle(std::initializer_list<std::string_view> lines);

class GnuScript {
public:
    void line(std::string_view text)
    {
        text_ += text;
        text_ += '\n';
    }
    const std::string& text() const { return text_; }
    // Announces the file, writes it whole and says "Done."; a file that cannot
    // be written is reported and nothing half-written is left.
    bool write(Console& con, std::string_view announcement, const std::string& fileName) const;

private:
    std::string text_;
};

} // namespace pp
