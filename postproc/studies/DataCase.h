// The reader of line and cable data cases: the scan of an engine data case
// for LINE CONSTANTS, CABLE CONSTANTS and CABLE PARAMETERS cases, each read
// by its fixed-column cards into the geometry of one cross-section.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pp {

// A card that does not read: the message names the field, `line` the card's
// 1-based line in the data case.
class DataCaseError : public std::runtime_error {
public:
    DataCaseError(const std::string& what, int line) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

struct Point {
    double x = 0, y = 0;
};

// An overhead conductor. In a line-constants case `subs` holds the positions
// of its sub-conductors; in the cable form only horiz, vtower and vmid count.
struct Conductor {
    int phase = 0;  // 0: ground wire
    double horiz = 0, vtower = 0, vmid = 0, separ = 0, alpha = 0;
    int nb = 1;
    double rb = 0;  // bundle radius
    std::vector<Point> subs;
};

struct Cable {
    double x = 0, y = 0;
    std::array<double, 7> R{};  // R1..R7: core, sheath and armour (inner, outer), outer insulation
    double rmax = 0;            // the largest of R2..R7
    int ncpp = 0;
};

enum class CaseKind { LineConstants, CableForm, SingleCore, PipeType };

struct CrossSection {
    CaseKind kind = CaseKind::LineConstants;
    int firstLine = 0;   // where the case starts in the data case
    bool metres = false; // unit mark of a line-constants case

    std::vector<Conductor> conductors;  // line constants and the cable form

    // Overhead conductors in cable form: the group values of the last group.
    int groups = 0, N1 = 0, N2 = 0, B1 = 0, B2 = 0;
    double D1 = 0, D2 = 0;

    // Cable systems.
    int S = 0;         // position sign
    int pipeFlag = 0;  // 1 or -1: a pipe-position card was read
    std::vector<Cable> cables;
    std::vector<double> verticalAsRead;  // single-core: before the sign is applied
    std::array<double, 3> pipe{};        // inner and outer wall radius, covering
    double H = 0, V = 0, Y0 = 0;         // pipe centre (H, Y0); V as read
};

// The cards of a data case, scanned one case at a time. A case whose card
// does not read is dropped and reported through `notes`; the scan then goes
// on after that card. A data case that ends inside a case ends the scan.
class DataCaseScan {
public:
    explicit DataCaseScan(std::vector<std::string> lines);

    // The next complete case, or nothing when the scan has finished.
    std::optional<CrossSection> next(std::vector<std::string>& notes);

private:
    struct Finished {};  // an end of the scan (end of file, EOF or POCKET)

    const std::string& card(std::size_t i) const { return cards_[i]; }
    bool atEnd() const { return pos_ >= cards_.size(); }
    std::size_t take();                // the next card, or Finished
    std::size_t takeSkippingComments();
    bool startsWith(std::size_t i, std::string_view word) const;
    bool isComment(std::size_t i) const;
    bool blankCols(std::size_t i, std::size_t n) const;

    void afterCable();
    void afterLineConstants();
    void skipNoda();
    bool cableBlock(std::size_t& first);  // false: the block finished the scan
    std::optional<CrossSection> cableCase(std::size_t first);
    CrossSection lineConstants(std::optional<std::size_t> firstConductor);
    void pipeType(CrossSection& c, int N);
    void singleCore(CrossSection& c, int N);
    void cableForm(CrossSection& c, int N, int extraFlag);
    void cableRadii(CrossSection& c);
    void skipPunched();
    std::vector<std::pair<double, double>> locationPairs(int n);

    std::vector<std::string> cards_;
    std::size_t pos_ = 0;
    bool punch_ = false;
    bool metres_ = false;
    enum class After { None, Cable, LineConstants } after_ = After::None;
    bool done_ = false;
};

// Reads the lines of a data case into cards of 80 columns.
std::vector<std::string> dataCaseCards(std::string_view text);

// Fixed-column fields: blanks ignored, a blank field reads 0. Throw
// DataCaseError for a field that is not a whole number / not a number.
int intField(const std::string& card, std::size_t from, std::size_t width, int line);
double realField(const std::string& card, std::size_t from, std::size_t width, int line);

// The overlap warnings of a cable case, in the order they are given.
std::vector<std::string> overlapWarnings(const CrossSection& c);

} // namespace pp
