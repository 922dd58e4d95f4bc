// The six splitters of multi-run plot files, one per plot-file variant. Each
// reads its input to the end, then writes one C-LIKE PISA file per run;
// each throws SplitError (no run file written) for a damaged input.
#pragma once

#include "postproc/multirun/SplitInput.h"
#include "postproc/multirun/SplitScheme.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pp {

void LEE54W(const std::string& file, SplitIo& io);  // WIDEnn
void LEE54C(const std::string& file, SplitIo& io);  // C-LIKE
void LEE54U(const std::string& file, SplitIo& io);  // UNFORMATTED
void LEE54F(const std::string& file, SplitIo& io);  // FORMATTED
void LEE54P(const std::string& file, SplitIo& io);  // C-LIKE PISA
void LEE54S(const std::string& file, SplitIo& io);  // SALFORD UNF.

// The splitter of a variant code (1..6); null for any other code.
using Splitter = void (*)(const std::string&, SplitIo&);
Splitter splitterOf(int variant);

// The name lists and index pairs that the C-LIKE, FORMATTED, UNFORMATTED and
// SALFORD variants carry alike.
struct ListedNames {
    std::int32_t ntot = 0, nv = 0, nc = 0, maxbus = 0, numbus = -1;
    std::vector<std::string> bus, node;
    std::vector<std::int32_t> busnums, index;

    int nvar() const { return nc / 2; }
    // Names and position codes of every variable; an index that names no
    // entry of the name table is damage (`fail` throws).
    std::vector<VariableEntry> table(const std::string& file) const;
};

// The name rules of the C-LIKE, FORMATTED and UNFORMATTED splitters ("SM-"
// gives "   2") and then the power rule.
void classifyByNames(std::vector<VariableEntry>& table, const std::vector<std::int32_t>& pairs, char smCode = '2');

// Points of a binary file whose runs follow one another without a marker,
// from byte `first` (0-based) up to `end`: run 1 ends where the time falls
// (with `compareFirst` false, point 2 is compared with -1e9 rather than with
// point 1) or at `end`; each of the nrun - 1 later runs holds an equal share
// of the bytes from `laterFrom` (0-based; by default the end of run 1) to
// `end`, and is read from the end of run 1 on.
void readPositionedRuns(BinaryInput& in, RunCollector& runs, int width, std::int64_t first, std::int64_t end,
                        int nrun, std::int64_t laterFrom, bool compareFirst);

// A count read from a file, checked before anything is sized by it: at
// least 0 and, taking `bytesEach` bytes of the file each, no more than
// `available` bytes hold.
void checkCount(const std::string& file, const char* field, std::int64_t count, std::int64_t bytesEach,
                std::int64_t available);

// The first `count` names (6 characters) or 4-byte integers of a record's
// contents; a count that the record cannot hold is damage.
std::vector<std::string> namesIn(const std::vector<unsigned char>& b, std::int32_t count, const std::string& file,
                                 const char* field);
std::vector<std::int32_t> intsIn(const std::vector<unsigned char>& b, std::int32_t count, const std::string& file,
                                 const char* field);

// The header record (date text and counts) and the name, bus index and
// index-pair records of the record-framed variants; the bus index record is
// there always in SALFORD files, only for NUMBUS 0 or more in UNFORMATTED
// ones. `Records::need(contents, what)` gives the next record.
template <class Records>
ListedNames readListedRecords(Records& records, BinaryInput& in, std::string& time19, bool busRecordAlways)
{
    const std::string& file = in.name();
    std::vector<unsigned char> b;
    records.need(b, "the header record");
    if (b.size() < 43)
        in.fail("the header record holds " + std::to_string(b.size()) + " bytes, not 43");
    ListedNames names;
    time19.assign(reinterpret_cast<const char*>(b.data()), 19);
    names.ntot = decode32(b.data() + 19);
    names.nv = decode32(b.data() + 23);
    names.nc = decode32(b.data() + 27);
    names.maxbus = decode32(b.data() + 31);
    names.numbus = decode32(b.data() + 35);
    records.need(b, "the bus-name record");
    names.bus = namesIn(b, names.maxbus, file, "MAXBUS");
    records.need(b, "the node-name record");
    names.node = namesIn(b, names.ntot, file, "NTOT");
    if (busRecordAlways || names.numbus >= 0) {
        records.need(b, "the bus index record");
        names.busnums = intsIn(b, names.numbus < 0 ? 0 : names.numbus, file, "NUMBUS");
    }
    records.need(b, "the index-pair record");
    names.index = intsIn(b, names.nc, file, "NC");
    return names;
}

} // namespace pp
