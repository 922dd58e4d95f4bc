// Free-format (list-directed) reading of numbers and texts from one line,
// and the fixed-column number fields of the settings file. Every answer and
// every free-format line of the post-processor and of Tessiva is read here.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pp {

// A value that cannot be read as its target demands; carries the column.
class ListInputError : public std::runtime_error {
public:
    ListInputError(const std::string& msg, std::size_t pos)
        : std::runtime_error(msg + " at column " + std::to_string(pos + 1)), pos_(pos) {}
    std::size_t position() const { return pos_; }

private:
    std::size_t pos_;
};

// Reads the values of one line in order. A null value (an empty field
// between commas, or r*) leaves the target as it was; a slash ends the line,
// leaving every later target as it was.
class ListInput {
public:
    enum class Got { Value, Null, End };

    explicit ListInput(std::string_view text) : s_(text) {}
    // A line that goes on with the values of a read begun on an earlier line:
    // a comma at its start follows the previous value's separator, so it
    // gives an empty value only as a second comma.
    ListInput(std::string_view text, bool continued) : s_(text), atStart_(!continued) {}

    Got read(double& v);
    Got read(float& v);
    Got read(int& v);
    Got read(std::string& v);

    // True once a slash ended the line or nothing is left.
    bool ended();
    // True once a slash ended the line (an End before it means the text ran out).
    bool slashSeen() const { return slash_; }

private:
    std::string_view s_;
    std::size_t i_ = 0;
    bool slash_ = false;
    bool atStart_ = true;
    std::string pending_;      // value of an r*v repeat still to hand out
    bool pendingNull_ = false;
    int pendingCount_ = 0;
    std::size_t pendingPos_ = 0;

    // Next field: Value with its text and column, Null, or End.
    Got next(std::string& text, std::size_t& pos, bool& quoted);
    // Next field into a numeric target, converted by parse(text, column); a
    // quoted text there is an error.
    template <class T, class Parse>
    Got readNumber(T& v, Parse parse);
};

// Fixed-column fields with blanks ignored; an all-blank field is 0; a real
// written without a point is a whole number. Throws ListInputError.
double readFixedReal(std::string_view field);
int readFixedInt(std::string_view field);

// Parses one free-format number token (E or D exponent, or a signed exponent
// without a letter). Throws ListInputError at `pos` when it is not a number.
double parseReal(std::string_view tok, std::size_t pos);
float parseRealSingle(std::string_view tok, std::size_t pos);
int parseInt(std::string_view tok, std::size_t pos);

} // namespace pp
