// Edit-list formatter: every fixed-layout console, log and file line of the
// post-processor and of Tessiva goes through here, so all of them round,
// pad and overflow the same way.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pp {

// One output item of an edit list.
class FArg {
public:
    enum class Kind { Int, Real, Text };
    FArg(int v) : kind_(Kind::Int), i_(v) {}
    FArg(long v) : kind_(Kind::Int), i_(v) {}
    FArg(long long v) : kind_(Kind::Int), i_(v) {}
    FArg(double v) : kind_(Kind::Real), d_(v) {}
    FArg(float v) : kind_(Kind::Real), d_(static_cast<double>(v)) {}
    FArg(const char* s) : kind_(Kind::Text), s_(s) {}
    FArg(std::string s) : kind_(Kind::Text), s_(std::move(s)) {}
    FArg(std::string_view s) : kind_(Kind::Text), s_(s) {}
    Kind kind() const { return kind_; }
    long long i() const { return i_; }
    double d() const { return kind_ == Kind::Int ? static_cast<double>(i_) : d_; }
    const std::string& s() const { return s_; }

private:
    Kind kind_;
    long long i_ = 0;
    double d_ = 0.0;
    std::string s_;
};

// A malformed edit list or an item that does not suit its descriptor.
class FormatError : public std::runtime_error {
public:
    FormatError(const std::string& msg, std::size_t pos)
        : std::runtime_error(msg + " at position " + std::to_string(pos + 1)), pos_(pos) {}
    std::size_t position() const { return pos_; }

private:
    std::size_t pos_;
};

// Formats the items by the edit list (with or without its outer parentheses).
// Records are separated by '\n'; the last one ends with '\n' unless the list
// holds '$' (the cursor stays behind a prompt).
std::string fformat(std::string_view editList, const std::vector<FArg>& items);
std::string fformat(std::string_view editList, std::initializer_list<FArg> items);

// Single fields, for callers that build a line piece by piece.
std::string fmtI(long long v, int w, int m = -1);
std::string fmtF(double v, int w, int d, int scale = 0);
std::string fmtE(double v, int w, int d, int scale = 0, int e = 0);
std::string fmtA(std::string_view s, int w);

} // namespace pp
