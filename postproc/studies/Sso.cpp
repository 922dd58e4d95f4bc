/*
 * Converts the steady-state solution of a listing into comma-separated rows. SSO settles the file
 * name, solutionTable finds the heading and calls group for six lines at a time, and the text is
 * written only when at least one row was read. The ListingSource is a single cursor shared by
 * these functions, so a line that is merely looked at must be put back with unread().
 */
#include "postproc/studies/Sso.h"

#include "common/AtomicFile.h"
#include "postproc/commands/console.h"
#include "postproc/commands/utilities.h"
#include "postproc/exports/D2cu.h"
#include "postproc/studies/ListingSource.h"
#include "common/BoundedRead.h"
#include "postproc/studies/Param.h"

#include <array>
#include <filesystem>

namespace pp {
namespace {

// The order must match the order in which group writes its values: five sets of four, then the
// loss pair.
const char* const kTitles[22] = {"Vk Re",  "Vk Im",  "Vm Re",  "Vm Im", "Vk Mag", "Vk Ang", "Vm Mag", "Vm Ang",
                                 "Ik Re",  "Ik Im",  "Im Re",  "Im Im", "Ik Mag", "Ik Ang", "Im Mag", "Im Ang",
                                 "Pk",     "Qk",     "Pm",     "Qm",    "DP",     "DQ"};

// The K side has a sixth field, the loss, which the M side lacks; the fourth and fifth ranges also
// differ between the two.
const Span kKSide[6] = {{23, 37}, {38, 54}, {55, 75}, {76, 93}, {94, 114}, {115, 131}};
const Span kMSide[5] = {{23, 37}, {38, 54}, {55, 75}, {76, 92}, {93, 113}};

std::string header()
{
    std::string h = "BUSK  ,BUSM  ,";
    for (int k = 0; k < 21; ++k) {
        std::string t = kTitles[k];
        t.resize(16, ' ');
        h += t + ",";
    }
    return h + kTitles[21] + "\n";
}

// One group of six lines; false when a line is missing or a field does not
// read, which ends the table. `last` tells whether the loss line followed.
bool group(ListingSource& lis, std::string& row, bool& last)
{
    std::array<double, 6> k1{}, k2{};
    std::array<double, 5> m4{}, m5{};
    const std::string* l1 = lis.next();
    if (!l1 || !readAll(*l1, kKSide, 6, k1.data()))
        return false;
    // Copied out before the next line is read, so the name does not depend on l1 staying valid.
    const std::string nameK(cols(*l1, 2, 7));
    const std::string* l2 = lis.next();
    // The third line must exist but its content is not used.
    if (!l2 || !readAll(*l2, kKSide, 6, k2.data()) || !lis.next())
        return false;
    const std::string* l4 = lis.next();
    if (!l4 || !readAll(*l4, kMSide, 5, m4.data()))
        return false;
    const std::string nameM(cols(*l4, 13, 18));
    const std::string* l5 = lis.next();
    if (!l5 || !readAll(*l5, kMSide, 5, m5.data()))
        return false;
    row = nameK + "," + nameM;
    // Interleaves the four lines field by field: q = 0 gives Vk Re, Vk Im, Vm Re, Vm Im, and q = 1
    // gives Vk Mag, Vk Ang, Vm Mag, Vm Ang.
    for (std::size_t q = 0; q < 5; ++q)
        for (double v : {k1[q], k2[q], m4[q], m5[q]})
            row += "," + D2CU(v, 16);
    row += "," + D2CU(k1[5], 16) + "," + D2CU(k2[5], 16) + "\n";
    // A listing that ends here still yields its row, since the five lines with data were complete.
    const std::string* l6 = lis.next();
    last = !l6 || l6->compare(0, 31, "     Total network loss  P-loss") == 0;
    return true;
}

// The listing's name from the argument or the prompt; nothing when the user
// ends the command.
std::optional<std::string> listingName(const std::string& line, int nolog, int kfile, Console& con)
{
    // The first four characters hold the command and its blank, so "SSO run1" leaves "run1", which
    // becomes "run1.lis".
    std::string arg = rtrim(line.size() > 4 ? line.substr(4) : std::string());
    std::optional<std::string> name;
    if (!arg.empty())
        name = arg.find('.') == std::string::npos ? arg + ".lis" : arg;
    for (;;) {
        if (!name) {
            name = studyFileDialogue(con, kfile, "lis");
            if (!name)
                return std::nullopt;
        }
        std::error_code ec;
        if (std::filesystem::is_regular_file(con.resolve(*name), ec))
            return name;
        con.message("THE FILE " + rtrim(*name) + " NOT EXISTS\n", nolog);
        WAIT(con, 3.0);
        // Clearing the name makes the next turn ask the user instead of testing the same file
        // again.
        name.reset();
    }
}

} // namespace

std::string ssoOutputName(const std::string& listing)
{
    return std::filesystem::path(rtrim(listing)).replace_extension(".sso").string();
}

std::optional<SolutionTable> solutionTable(ListingSource& lis)
{
    const std::string* line = nullptr;
    while ((line = lis.next()))
        if (line->compare(0, 40, "Sinusoidal steady-state phasor solution,") == 0)
            break;
    if (!line)
        return std::nullopt;
    SolutionTable t{header(), 0, {}};
    // A listing that ends within these four lines returns a table with no rows, which SSO reports
    // differently from a missing heading.
    for (int k = 0; k < 4; ++k)
        if (!lis.next())
            return t;
    std::string row;
    bool last = false;
    for (;;) {
        // Looks at the line that opens the next group and puts it back. If that group fails,
        // `stop` already names the line where it began.
        if (const std::string* first = lis.next()) {
            t.stop = rtrim(*first);
            lis.unread();
        } else {
            t.stop.clear();
        }
        // `last` is tested first so that nothing beyond the loss line is parsed as a branch. A
        // group that fails part way adds no text.
        if (last || !group(lis, row, last))
            break;
        t.text += row;
        ++t.rows;
    }
    return t;
}

void SSO(const std::string& line, int nolog, int kfile, Console& con)
{
    const std::optional<std::string> name = listingName(line, nolog, kfile, con);
    if (!name)
        return;
    std::optional<ListingSource> lis;
    try {
        lis = ListingSource::open(con.resolve(*name));
    } catch (const common::InputTooLarge& e) {
        con.message(std::string(e.what()) + "; NO TABLE IS WRITTEN\n", nolog);
        return;
    }
    // An empty `lis` and a listing without the heading end in the same message.
    const std::optional<SolutionTable> table = lis ? solutionTable(*lis) : std::nullopt;
    if (!table) {
        con.message("THE FILE " + rtrim(*name) + " HOLDS NO STEADY-STATE SOLUTION; NO TABLE IS WRITTEN\n", nolog);
        return;
    }
    if (table->rows == 0) {
        // A heading without a branch in the columns the table reads is no
        // solution to convert; an empty table would only hide that.
        std::string what = table->stop.empty() ? std::string("the listing ends") : "\"" + table->stop + "\"";
        // Cut to 76 characters plus three dots and the closing quote, which makes 80.
        if (what.size() > 80)
            what = what.substr(0, 76) + "...\"";
        con.message("THE FILE " + rtrim(*name) +
                        " HAS THE STEADY-STATE SOLUTION HEADING BUT NO BRANCH IN ITS FIELDS: AFTER THE HEADING, " +
                        what + "; NO TABLE IS WRITTEN\n",
                    nolog);
        return;
    }
    const std::string out = ssoOutputName(*name);
    try {
        common::writeFileAtomically(con.resolve(out), table->text);
    } catch (const std::exception& e) {
        con.message("THE FILE " + out + " CANNOT BE WRITTEN: " + e.what() + "\n", nolog);
        return;
    }
    con.message("THE FILE " + rtrim(*name) + " WAS CONVERTED TO " + out + "\n", nolog);
}

} // namespace pp
