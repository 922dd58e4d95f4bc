/*
 * Holds the helpers that the splitters share: turning name lists and index pairs into a variable
 * table, refining that table by names and power pairs, decoding counted arrays from a record, and
 * choosing a splitter by number. Counts read from a file go through checkCount before they size a
 * vector, and what does not fit ends in a SplitError that names the file.
 */
#include "postproc/multirun/Splitters.h"

#include "postproc/readers/ReaderCommon.h"

namespace pp {

namespace {
const std::string kBlank6 = "      ";
}

std::vector<VariableEntry> ListedNames::table(const std::string& file) const
{
    const NameLists lists{bus, node, busnums, ntot, maxbus};
    const std::int64_t listed = static_cast<std::int64_t>(ntot) + maxbus;
    // An index of 0 or below stands for no name and succeeds with six blanks, so it is not
    // reported as a missing entry.
    auto lookup = [&](std::int64_t i, std::string& name) {
        if (i <= 0) {
            name = kBlank6;
            return true;
        }
        return lists.entry(i, name);
    };
    std::vector<VariableEntry> out(static_cast<std::size_t>(nvar()));
    for (std::int64_t i = 1; i <= nvar(); ++i) {
        // Variable i owns two neighbouring entries: i = 3 uses index[4] and index[5].
        const std::int64_t m = index[static_cast<std::size_t>(2 * i - 2)];
        const std::int64_t n = index[static_cast<std::size_t>(2 * i - 1)];
        VariableEntry& e = out[static_cast<std::size_t>(i - 1)];
        bool ok;
        // Two indices past the listed names refer to bus numbers instead: with ntot 10 and maxbus
        // 5, index 17 is bus number entry 2. Both must lie past the list for this branch.
        if (m > listed && n > listed)
            ok = lists.byBusNumber(m - listed, e.name1) && lists.byBusNumber(n - listed, e.name2);
        else
            ok = lookup(m, e.name1) && lookup(n, e.name2);
        if (!ok)
            throw SplitError(file + ": the index pair of variable " + std::to_string(i) + " (" + std::to_string(m) +
                             ", " + std::to_string(n) + ") names no entry of the name table");
        if (n == 0)
            e.name2 = kBlank6;
        e.code = positionCode(i, nv, n);
    }
    return out;
}

void classifyByNames(std::vector<VariableEntry>& table, const std::vector<std::int32_t>& pairs, char smCode)
{
    for (VariableEntry& e : table)
        applyNameRules(e, smCode);
    // The power rule comes last, so it works on the table as the name rules left it.
    applyPowerRule(table, pairs);
}

void checkCount(const std::string& file, const char* field, std::int64_t count, std::int64_t bytesEach,
                std::int64_t available)
{
    if (count < 0)
        throw SplitError(file + ": " + field + " (" + std::to_string(count) + ") is negative");
    // Dividing the bytes instead of multiplying the count avoids overflow: 100 bytes at 16 each
    // admit 6 items. A bytesEach of 0 leaves out this test and also guards the division.
    if (bytesEach > 0 && count > available / bytesEach)
        throw SplitError(file + ": " + field + " (" + std::to_string(count) + ") asks for more than the file holds");
}

std::vector<std::string> namesIn(const std::vector<unsigned char>& b, std::int32_t count, const std::string& file,
                                const char* field)
{
    // The check comes before the cast, where a negative count would become a huge size. Bytes
    // after the last name are ignored.
    checkCount(file, field, count, 6, static_cast<std::int64_t>(b.size()));
    std::vector<std::string> v(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i].assign(reinterpret_cast<const char*>(b.data()) + 6 * i, 6);
    return v;
}

std::vector<std::int32_t> intsIn(const std::vector<unsigned char>& b, std::int32_t count, const std::string& file,
                               const char* field)
{
    checkCount(file, field, count, 4, static_cast<std::int64_t>(b.size()));
    std::vector<std::int32_t> v(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = decode32(b.data() + 4 * i);
    return v;
}

Splitter splitterOf(int variant)
{
    switch (variant) {
    case 1: return LEE54W;
    case 2: return LEE54C;
    case 3: return LEE54U;
    case 4: return LEE54F;
    case 5: return LEE54P;
    case 6: return LEE54S;
    // A caller must test for null before calling the result.
    default: return nullptr;
    }
}

} // namespace pp
