// Console and text utilities that the command loop, the readers, the
// analyses and Tessiva share.
#pragma once

#include "postproc/commands/console.h"

#include <array>
#include <cmath>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace pp {

// File lists of the working folder (or of `folder` when given).
void SEL_FILE(Console& con, std::string& name, std::string& ext,
              const std::filesystem::path* folder = nullptr);
void DSP_FILE(Console& con, std::string_view ext);

// Writes the message to the error output and ends the program with code 1
// when the status is not 0.
void ASSERT_ZR(Console& con, int status, std::string_view message);

void WAIT(Console& con, double seconds);

// Command-line argument k (0 the program itself); empty when absent.
std::string ARGUM(const Console& con, int k);

// The first argument asks for the program's usage (--help, -h, -? or /?):
// the program then shows it and ends before it touches any file.
bool asksForUsage(const Console& con);

// Reads values.size() numbers; 0 when read, 1 after "Bad number, resend line".
int IW33(Console& con, std::string_view text, std::span<double> values);
void QUITAL(std::string& text);

// Curve-number range after "#": fills the list and returns the count.
int LEEDOR(Console& con, std::string_view line, int p, std::array<int, 20>& list);

// The first n characters of s, blank-padded to n.
std::string pad(std::string_view s, std::size_t n);

// s without its trailing blanks (tabs stay).
inline std::string rtrimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Only blanks (or nothing).
inline bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The integer part, as Fortran's INT.
inline int itrunc(double v) { return static_cast<int>(std::trunc(v)); }

// Item k (from 1) of a list of texts; empty past its end.
inline std::string textAt(std::span<const std::string> v, int k)
{
    return static_cast<std::size_t>(k - 1) < v.size() ? v[static_cast<std::size_t>(k - 1)] : std::string();
}

// Text after the first occurrence of `word` in `line`; empty without one.
inline std::string after(const std::string& line, std::string_view word)
{
    const std::size_t p = line.find(word);
    return p == std::string::npos ? std::string() : line.substr(p + word.size());
}

// The next line of `in` (to its LF, which is dropped), of which at most the
// first `keep` characters are kept and the rest passed over: a line of any
// length costs no more memory than the reader uses of it. False at the end.
bool getKeptLine(std::istream& in, std::string& line, std::size_t keep);

void LOWSTR(std::string& text);
void NOBLANK(std::string& text);

// Number of a text field; throws ListInputError when HRDC cannot read it.
float HRDC(std::string_view text);
int IDC(std::string_view text);

void CLS(Console& con, std::string_view osname);
void OSLIN(Console& con, std::string_view line, std::string_view osname, int nolog);

inline int VUELVE(int kfile) { return kfile == 0 ? 1 : 2; }

// "linux" on this platform.
std::string GETSYSOP();

} // namespace pp
