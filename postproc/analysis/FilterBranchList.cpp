/*
 * Turns the text of a branch list into a BranchList by fixed columns. readBranchList draws lines
 * in their file order from Lines, which also counts them, and cuts numbers and names out with
 * branchField and name6. A field that cannot be read leaves as a BranchListError carrying its line
 * and column.
 */
#include "postproc/analysis/FilterBranchList.h"

#include "postproc/commands/list_input.h"

namespace pp {

namespace {

class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // The line is a view into the text, not a copy, so the text must outlive it. A last line
    // without a newline is still delivered, and a final newline adds no empty line.
    bool next(std::string_view& line)
    {
        if (at_ >= text_.size())
            return false;
        const std::size_t end = text_.find('\n', at_);
        line = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++number_;
        return true;
    }
    int number() const { return number_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    int number_ = 0;
};

// Columns count from 1: first 11 and width 10 cover offsets 10 to 19. A short line gives a shorter
// or empty view instead of an exception from substr.
std::string_view columns(std::string_view line, std::size_t first, std::size_t width)
{
    if (first - 1 >= line.size())
        return {};
    return line.substr(first - 1, width);
}

double branchField(std::string_view line, int lineNo, std::size_t first)
{
    try {
        return readFixedReal(columns(line, first, 10));
    } catch (const ListInputError& e) {
        throw BranchListError("No number in the field", lineNo, static_cast<int>(first + e.position()));
    }
}

std::string name6(std::string_view line, std::size_t first)
{
    std::string s(columns(line, first, 6));
    s.resize(6, ' ');
    return s;
}

} // namespace

bool closingLine(std::string_view line)
{
    // Adds up the 1-based positions of the words found. The sum is 1 only for a single word at the
    // very start: "END" gives 1, " END" gives 2 and "END fin" gives 1 + 5 = 6.
    std::size_t sum = 0;
    for (const char* w : {"FIN", "fin", "END", "end"}) {
        const std::size_t at = line.find(w);
        if (at != std::string_view::npos)
            sum += at + 1;
    }
    return sum == 1;
}

BranchList readBranchList(std::string_view text)
{
    BranchList list;
    Lines in(text);
    std::string_view line;
    if (!in.next(line))
        throw BranchListError("The branch list is empty", 1, 1);
    if (closingLine(line.substr(0, 80))) {
        list.closed = true;
        return list;
    }
    if (!in.next(line))
        throw BranchListError("The branch list ends before its header line", 2, 1);
    const int n = in.number();
    double* const header[] = {&list.REAC, &list.FREAC, &list.FREF, &list.FMIN, &list.FMAX, &list.ANP};
    for (std::size_t k = 0; k < 6; ++k)
        *header[k] = branchField(line, n, 1 + 10 * k);
    list.BUS1 = name6(line, 61);
    list.BUS2 = name6(line, 67);

    // The result can be ignored: if the text ends here, the loop's own call fails too and the list
    // has no branches.
    in.next(line); // the ruler above the branch lines
    while (static_cast<int>(list.branches.size()) < kMaxFilterBranches && in.next(line)) {
        if (closingLine(line))
            break;
        const int at = in.number();
        const BranchLine b{branchField(line, at, 1), branchField(line, at, 11), branchField(line, at, 21)};
        list.branches.push_back(b);
        // The line is stored before this test, so the last entry may carry the negative R or the
        // Foo at or below 0 that ended the list.
        if (b.R < 0 || b.Foo <= 0)
            break;
    }
    return list;
}

} // namespace pp
