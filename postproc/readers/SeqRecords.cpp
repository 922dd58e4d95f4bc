/*
 * Walks a record-framed binary plot file by byte offset and turns it into named variables and
 * columns of points. The header's counts size the lists after it, and pos_ moves from record to
 * record until the index list is read. findData then learns the value width and the number of
 * points from the data records themselves, so it needs nc_ and pos_ in place. expand fixes numvar_
 * from those findings and the header keys, and buildVariables and readData depend on it.
 * negatePower comes after buildVariables, whose lists it changes, and the closing log group comes
 * once all counts are final.
 */
#include "postproc/readers/SeqRecords.h"

#include "postproc/readers/ConsoleLines.h"
#include "postproc/readers/PlotFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace pp::seq {

namespace {

// findData refuses the data record that would bring the count to this number, so npoint_ is at
// most 10000001 and fits an int.
constexpr std::int64_t kMaxPoints = 10000002;

} // namespace

SeqReader::SeqReader(SharedData& data, const ReaderIo& io, Framing framing)
    : BinaryReader(data, io), framing_(framing)
{
}

std::string SeqReader::intLine(const char* label, long long v) const
{
    return std::string(label) + fmtI(v, framing_ == Framing::FourByte ? 12 : 9);
}

// Works out a record's extent from its leading length alone; the trailing framing is stepped over,
// not compared. With 43 bytes of contents at offset 0, four-byte framing gives content 4 and next
// 51, while a single lead byte gives content 1 and next 45.
Record SeqReader::record(std::int64_t at, const std::string& what)
{
    Record r;
    r.at = at;
    if (framing_ == Framing::FourByte) {
        unsigned char w[4];
        file_.readField(at, w, 4, ("length word of the " + what).c_str());
        const std::int32_t n = le32(w);
        // The length is read as a signed word, so a value with its top bit set shows up here as
        // negative, before it can move the offsets backwards.
        if (n < 0)
            file_.fail("the " + what + " at byte " + std::to_string(at + 1) + " has the negative length " +
                       std::to_string(n));
        r.content = at + 4;
        r.length = n;
        r.next = r.content + n + 4;
    } else {
        unsigned char b;
        file_.readField(at, &b, 1, ("lead byte of the " + what).c_str());
        // 255 is a marker and not a length, so the short form covers 0 to 254 bytes. The long form
        // has five framing bytes on each side: 300 bytes of contents take 310 in the file.
        if (b == 255) {
            unsigned char w[4];
            file_.readField(at + 1, w, 4, ("length of the " + what).c_str());
            const std::int32_t n = le32(w);
            // The message shows the unsigned reading of the word, so -1 is reported as 4294967295.
            if (n < 0)
                file_.fail("the " + what + " at byte " + std::to_string(at + 1) + " has the length " +
                           std::to_string(static_cast<std::uint32_t>(n)) + ", more than a file holds");
            r.content = at + 5;
            r.length = n;
            r.next = r.content + n + 5;
            r.longForm = true;
        } else {
            r.content = at + 1;
            r.length = b;
            r.next = r.content + b + 1;
        }
    }
    // The span tested includes the trailing framing, so next never points past the end of the file
    // and a caller can go on from it.
    if (!file_.fits(r.content, r.next - r.content))
        file_.fail("the file ends inside the " + what + " (" + std::to_string(r.length) + " bytes at byte " +
                   std::to_string(at + 1) + ")");
    return r;
}

// Returns the first `need` bytes of the record; a longer record is accepted and its remainder
// ignored. The test against the record's length comes before the buffer is made, so a wrong count
// in the header cannot ask for more memory than the record has bytes.
std::vector<unsigned char> SeqReader::contents(const Record& r, std::int64_t need, const std::string& what)
{
    if (need < 0 || r.length < need)
        file_.fail("the " + what + " holds " + std::to_string(r.length) + " bytes, not the " +
                   std::to_string(need) + " its count asks for");
    std::vector<unsigned char> b(static_cast<std::size_t>(need));
    file_.readField(r.content, b.data(), b.size(), what.c_str());
    return b;
}

void SeqReader::readHeaderAndLists()
{
    // Nothing of an earlier file or setting carries over into this one.
    hdr_.IHSPL4 = hdr_.MODHFS = hdr_.NPOWER = hdr_.JGABOR = hdr_.L4FULL = hdr_.LSHOT1 = hdr_.NENERG = 0;
    const Record h = record(0, "header record");
    // 43 bytes are the 19 characters of TIME19 and six 4-byte integers.
    const std::vector<unsigned char> b = contents(h, 43, "header record");
    hdr_.TIME19.assign(reinterpret_cast<const char*>(b.data()), 19);
    // The order of the pointers is the order in the file: NTOT at byte 19 of the contents, NV at
    // 23, and so on to LDUM at 39.
    std::int32_t* f[] = {&ntot_, &nv_, &nc_, &maxbus_, &numbus_, &ldum_};
    for (int i = 0; i < 6; ++i)
        *f[i] = le32(b.data() + 19 + 4 * i);
    if (ntot_ < 0)
        file_.fail(fieldValue("the name count NTOT", ntot_) + " is negative");
    if (maxbus_ < 0)
        file_.fail(fieldValue("the bus-name count MAXBUS", maxbus_) + " is negative");
    // The index list holds two entries for each output, so an odd count would leave half a pair.
    // NC 10 stands for five outputs.
    if (nc_ < 0 || nc_ % 2 != 0)
        file_.fail(fieldValue("the index count NC", nc_) + " is not an even count");
    // NV counts index entries, as NC does, and not outputs; buildVariables compares it with entry
    // positions.
    if (nv_ < 0 || nv_ > nc_)
        file_.fail(fieldValue("the voltage entries NV", nv_) + " are not 0 to NC (" + std::to_string(nc_) + ")");
    pos_ = h.next;

    // Reads one list of six-character names at pos_ and moves pos_ behind it. Blanks inside the
    // six characters are kept.
    auto names = [&](std::int32_t count, const char* what) {
        const Record r = record(pos_, what);
        const std::vector<unsigned char> raw = contents(r, 6 * static_cast<std::int64_t>(count), what);
        std::vector<std::string> v(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i].assign(reinterpret_cast<const char*>(raw.data()) + 6 * i, 6);
        pos_ = r.next;
        return v;
    };
    // Takes the record ready-made because the bus-number list must look at its length before
    // choosing a count; moving pos_ is left to the caller.
    auto ints = [&](const Record& r, std::int32_t count, const char* what) {
        const std::vector<unsigned char> raw = contents(r, 4 * static_cast<std::int64_t>(count), what);
        std::vector<std::int32_t> v(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = le32(raw.data() + 4 * i);
        return v;
    };
    first_ = names(maxbus_, "first name list (MAXBUS)");
    second_ = names(ntot_, "second name list (NTOT)");
    // A negative NUMBUS means that the file has no such record: pos_ stays where it is, and the
    // next record is taken as the index list.
    if (numbus_ >= 0) {
        const Record r = record(pos_, "bus-number list (NUMBUS)");
        if (framing_ == Framing::LeadByte && r.length == 0)
            busnums_.assign(1, 1);  // an empty record: the buses count from the first
        else
            busnums_ = ints(r, framing_ == Framing::LeadByte && numbus_ == 0 ? 1 : numbus_,
                            "bus-number list (NUMBUS)");
        pos_ = r.next;
    }
    const Record r = record(pos_, "index list (NC)");
    index_ = ints(r, nc_, "index list (NC)");
    pos_ = r.next;
}

// Reads the data records once without storing values. It needs pos_ at the first of them and
// leaves width_, copies_, stride_, npoint_ and texts_ for the later steps.
void SeqReader::findData()
{
    const Record first = record(pos_, "first data record");
    data_ = pos_;
    recLength_ = first.length;
    recLong_ = first.longForm;
    // The stride covers the framing on both sides. With NC 10, 4-byte values and one copy, the
    // contents are 4 * (5 + 1) = 24 bytes, and four-byte framing makes the stride 32 and valueAt_
    // 4.
    stride_ = first.next - first.at;
    valueAt_ = first.content - first.at;
    // The record's length tells the width of its values and, in an
    // UNFORMATTED frequency scan, how many values each output has: of the
    // six pairs no two give the same length for an even NC.
    const std::int64_t n = nc_ / 2;
    // The one extra value in each record is the time. For NC 10 the candidate lengths are 24 and
    // 48 for one copy, 44 and 88 for two, 84 and 168 for four. For NC 0 the number of copies makes
    // no difference to the length, and the first match, one copy, is kept.
    bool found = false;
    for (const int copies : {1, 2, 4}) {
        if (copies > 1 && framing_ == Framing::LeadByte)
            break;
        for (const int width : {4, 8})
            if (!found && recLength_ == width * (n * copies + 1)) {
                width_ = width;
                copies_ = copies;
                found = true;
            }
    }
    if (!found)
        file_.fail("the first data record (" + std::to_string(recLength_) +
                   " bytes) holds no whole number of values for NC (" + std::to_string(nc_) + ")");
    if (width_ == 8) {
        io_.console << (framing_ == Framing::FourByte ? " CUSTOM PLOT FILE" : "\"CUSTOM PLOT FILE\" DETECTED.")
                    << '\n';
        io_.console.flush();
        io_.pause(3.0);
    }
    // L4FULL follows the width found in the records; a value given by a key is kept apart in
    // l4key_.
    hdr_.L4FULL = width_ == 8 ? 1 : 0;

    // Every data record and the terminator share the first one's framing;
    // the terminator's first value is -9999.0 at the file's own width.
    const std::int64_t whole = (file_.size() - data_) / stride_;
    // Reads about 1 MiB at a time, in whole records: a stride of 32 gives 32768 of them. A record
    // longer than that is still read, one per block.
    const std::int64_t perChunk = std::max<std::int64_t>(1, (std::int64_t(1) << 20) / stride_);
    std::vector<unsigned char> buf;
    std::int64_t q = 0;
    for (;;) {
        // `whole` leaves out an incomplete record at the end, so a file that is cut short ends up
        // here instead of reading past its end. A file with no complete record fails on the first
        // pass.
        if (q >= whole)
            file_.fail("the file ends before the terminator record of the data (after " + std::to_string(q) +
                       " data records)");
        const std::int64_t n = std::min(perChunk, whole - q);
        buf.resize(static_cast<std::size_t>(n * stride_));
        file_.readField(data_ + q * stride_, buf.data(), buf.size(), "data records");
        for (std::int64_t r = 0; r < n; ++r, ++q) {
            const unsigned char* p = buf.data() + r * stride_;
            // Offsets are computed as q * stride_, which holds only while all records have one
            // length. A length that differs shows that the walk has left the record boundaries.
            const bool same = framing_ == Framing::FourByte ? le32(p) == recLength_
                              : recLong_                     ? p[0] == 255 && le32(p + 1) == recLength_
                                                             : p[0] == recLength_;
            if (!same)
                file_.fail("data record " + std::to_string(q + 1) + " at byte " +
                           std::to_string(data_ + q * stride_ + 1) + " is not framed like the first one (" +
                           std::to_string(recLength_) + " bytes)");
            // A float widens to double without loss, and -9999.0 is exact in both widths, so the
            // comparison for equality below is reliable.
            const double t = width_ == 8 ? lef64(p + valueAt_) : static_cast<double>(lef32(p + valueAt_));
            // q is the number of records before this one, so the terminator is not counted as a
            // point. If it is the very first record, npoint_ is 0.
            if (t == -9999.0) {
                npoint_ = q;
                texts_ = data_ + (q + 1) * stride_;
                return;
            }
            if (q + 1 >= kMaxPoints)
                file_.fail("more than " + std::to_string(kMaxPoints) + " data records before the terminator");
        }
    }
}

void SeqReader::comment(const std::string& text)
{
    io_.console << "COMMENT:" << text << '\n';
    logLine(io_, hdr_, "COMMENT:" + text);
}

void SeqReader::multiRun(int runs)
{
    std::ostream& c = io_.console;
    c << "\n\n"
      << "    It is a \"CONCATENATE MONTE CARLO PL4\" case.\n"
      << "    It has " << fmtI(runs, 5) << " statistics simulations\n"
      << "    Use the command 54321 of Murvain to process it.\n"
      << "\n\n";
    // The flush puts the text on the screen before the pause begins.
    c.flush();
    io_.pause(3.0);
}

// Stores two raw integers for each of the `npower` units, 8 bytes in all, from a block that starts
// at `at` rather than at pos_, and leaves pos_ behind it. The entries are not checked here but in
// negatePower, which needs numvar_ for their range.
void SeqReader::takePower(std::int64_t at, int npower, const std::string& what)
{
    if (npower < 0)
        file_.fail(fieldValue("the power count NPOWER", npower) + " of the " + what + " is negative");
    const Record r = record(at, "power index block");
    const std::vector<unsigned char> raw = contents(r, 8 * static_cast<std::int64_t>(npower), "power index block");
    power_.resize(2 * static_cast<std::size_t>(npower));
    for (std::size_t i = 0; i < power_.size(); ++i)
        power_[i] = le32(raw.data() + 4 * i);
    pos_ = r.next;
}

void SeqReader::checkModhfs()
{
    if (hdr_.MODHFS < 0 || hdr_.MODHFS > 3)
        file_.fail(fieldValue("the frequency-scan form MODHFS", hdr_.MODHFS) + " is not 0 to 3");
}

// Turns the outputs of the index list into variables. The copies asked for by the keys must agree
// with those findData saw in the records. With NC 10, NV 4 and MODHFS 3 there are 4 copies, which
// gives 20 variables and an nvx_ of 16.
void SeqReader::expand()
{
    checkModhfs();
    int copies = 1;
    if (framing_ == Framing::FourByte && newpl4_ == 1)
        copies = hdr_.MODHFS == 3 ? 4 : hdr_.MODHFS >= 1 ? 2 : 1;
    // With NC 0 the record length says nothing about copies, so there is nothing to compare.
    if (nc_ > 0 && copies != copies_)
        file_.fail("the data records hold " + std::to_string(copies_) + " value(s) per output, MODHFS (" +
                   std::to_string(hdr_.MODHFS) + ") asks for " + std::to_string(copies));
    copies_ = copies;
    // This cannot overflow: for a nonzero NC the check above ties it to a record whose length, at
    // least four times this number, fitted a signed 32-bit word.
    numvar_ = nc_ / 2 * copies_;
    nvx_ = static_cast<std::int64_t>(nv_) * copies_;
    hdr_.NUMVAR = numvar_;
}

// An index of zero or below is not an error: it yields six blanks. Only positive indices are
// looked up.
bool SeqReader::nameOf(std::int64_t i, std::string& name) const
{
    if (i <= 0) {
        name.assign(6, ' ');
        return true;
    }
    return names().entry(i, name);
}

// Gives each variable its two names, its type and its place in the list of that type. It needs
// expand to have set numvar_, copies_ and nvx_.
void SeqReader::buildVariables()
{
    allocateVariables(store_, numvar_);
    hdr_.NTYPE4 = hdr_.NTYPE8 = hdr_.NTYPE9 = 0;
    const std::int64_t listed = static_cast<std::int64_t>(ntot_) + maxbus_;
    for (int k = 1; k <= numvar_; ++k) {
        const std::int64_t p = 2 * static_cast<std::int64_t>(k) - 1;
        // The copies of one output stand next to each other and share its names. With two copies,
        // variables 1 and 2 use pair 0, and 3 and 4 use pair 1.
        const std::size_t pair = static_cast<std::size_t>((k - 1) / copies_);
        const std::int64_t i = index_[2 * pair];
        const std::int64_t j = index_[2 * pair + 1];
        std::string& b1 = store_.BUS1[static_cast<std::size_t>(k - 1)];
        std::string& b2 = store_.BUS2[static_cast<std::size_t>(k - 1)];
        // Indices beyond both name lists count into the bus numbers, but only when both of the
        // pair do. With NTOT 10 and MAXBUS 5, index 17 is bus-number entry 2.
        const bool ok = i > listed && j > listed ? names().byBusNumber(i - listed, b1) && names().byBusNumber(j - listed, b2)
                                                 : nameOf(i, b1) && nameOf(j, b2);
        if (!ok)
            file_.fail("the index list (NC) names no name for variable " + std::to_string(k) + " (" +
                       std::to_string(i) + ", " + std::to_string(j) + ")");
        if (j == 0)
            b2.assign(6, ' ');
        // p is the position of the pair's first entry in the expanded index list, so it can be
        // compared with nvx_. With NV 4 and one copy, variables 1 and 2 have p 1 and 3 and lie
        // inside; variable 3 has p 5 and becomes type 9. A negative j inside that range leaves
        // type 0, which goes into no list.
        int type = 0;
        if (p > nvx_)
            type = 9;
        else if (j == 0)
            type = 4;
        else if (j > 0)
            type = 8;
        store_.VTYPE[static_cast<std::size_t>(k - 1)] = type;
        // The lists hold variable numbers counted from 1, packed from slot 0; the NTYPE counts say
        // how many slots are in use.
        if (type == 4)
            store_.LIST4[static_cast<std::size_t>(hdr_.NTYPE4++)] = k;
        else if (type == 8)
            store_.LIST8[static_cast<std::size_t>(hdr_.NTYPE8++)] = k;
        else if (type == 9)
            store_.LIST9[static_cast<std::size_t>(hdr_.NTYPE9++)] = k;
    }
}

// Goes over the records a second time, now to store them. The framing is not compared again,
// because findData has already done so for each record up to the terminator.
void SeqReader::readData()
{
    const std::size_t w = static_cast<std::size_t>(width_);
    allocatePoints(store_, npoint_, numvar_, w == 4);
    const std::size_t rows = static_cast<std::size_t>(npoint_);
    const std::int64_t perChunk = std::max<std::int64_t>(1, (std::int64_t(1) << 20) / stride_);
    std::vector<unsigned char> buf;
    double* t = store_.TPOINT.data();
    // Values are stored at the width they have in the file, so just one of y8 and y4 is set, and
    // the loops below choose by the same w.
    double* y8 = w == 8 ? store_.YDATA.doubles().data() : nullptr;
    float* y4 = w == 4 ? store_.YDATA.singles() : nullptr;
    const std::size_t s = static_cast<std::size_t>(stride_);
    for (std::int64_t q = 0; q < npoint_;) {
        const std::int64_t n = std::min(perChunk, npoint_ - q);
        buf.resize(static_cast<std::size_t>(n * stride_));
        file_.readField(data_ + q * stride_, buf.data(), buf.size(), "data records");
        // base is the time of the block's first record. Adding r * s moves to the same value r
        // records on, and adding w * (j + 1) steps over the time to variable j.
        const unsigned char* base = buf.data() + valueAt_;
        const std::size_t row0 = static_cast<std::size_t>(q);
        const std::size_t nn = static_cast<std::size_t>(n);
        for (std::size_t r = 0; r < nn; ++r) {
            t[row0 + r] = w == 8 ? lef64(base + r * s) : lef32(base + r * s);
            showProgress(io_, hdr_, q + static_cast<std::int64_t>(r) + 1);
        }
        // Records are rows in the file and columns in the store: a block at a
        // time is turned around so that every column is written in one run.
        for (int j = 0; j < numvar_; ++j) {
            // Each variable has `rows` consecutive elements. With 1000 rows, variable j = 2 of a
            // block starting at row 500 is written from element 2500.
            const std::size_t at = static_cast<std::size_t>(j) * rows + row0;
            const unsigned char* v = base + w * (static_cast<std::size_t>(j) + 1);
            if (w == 8)
                for (std::size_t r = 0; r < nn; ++r)
                    y8[at + r] = lef64(v + r * s);
            else
                for (std::size_t r = 0; r < nn; ++r)
                    y4[at + r] = lef32(v + r * s);
        }
        q += n;
    }
    finishProgress(io_, hdr_, npoint_);
    hdr_.NPOINT = static_cast<int>(npoint_);
    // The range is the first and last time in file order, not a search for the extremes. Without
    // points, rows - 1 would wrap round, hence the separate case.
    if (npoint_ > 0) {
        hdr_.TMIN = t[0];
        hdr_.TMAX = t[rows - 1];
    } else {
        hdr_.TMIN = hdr_.TMAX = 0.0;
    }
}

// Marks the variables named by the power block by making their numbers negative in LIST8 and
// LIST9. An entry is a variable number plus one: 6 names variable 5, which then stands as -5 in
// its list. Entries 0 and 1 name nothing. All entries are checked before the first list is
// touched.
void SeqReader::negatePower()
{
    if (power_.empty())
        return;
    for (std::size_t e = 0; e < power_.size(); ++e)
        if (power_[e] < 0 || power_[e] > static_cast<std::int64_t>(numvar_) + 1)
            file_.fail("entry " + std::to_string(e + 1) + " of the power index block of NPOWER (" +
                       std::to_string(power_[e]) + ") is no variable number plus one (0 to " +
                       std::to_string(static_cast<std::int64_t>(numvar_) + 1) + ")");
    // One flag per variable number means that an entry given twice still marks its variable once,
    // instead of turning the sign back.
    std::vector<char> named(static_cast<std::size_t>(numvar_) + 1, 0);
    for (const std::int32_t v : power_)
        if (v >= 2)
            named[static_cast<std::size_t>(v - 1)] = 1;
    auto negate = [&](std::vector<int>& list, int count) {
        for (int i = 0; i < count; ++i) {
            int& e = list[static_cast<std::size_t>(i)];
            if (e >= 1 && e <= numvar_ && named[static_cast<std::size_t>(e)])
                e = -e;
        }
    };
    negate(store_.LIST8, hdr_.NTYPE8);
    negate(store_.LIST9, hdr_.NTYPE9);
}

void SeqReader::logFirstGroup()
{
    logLine(io_, hdr_, "TIME19=" + hdr_.TIME19);
    const std::pair<const char*, long long> lines[] = {{"NTOT  =", ntot_}, {"NV    =", nv_},
                                                       {"NC    =", nc_},   {"MAXBUS=", maxbus_},
                                                       {"NUMBUS=", numbus_}, {"LDUM  =", ldum_}};
    // LDUM, the last line of the table, is logged only for four-byte framing.
    const int count = framing_ == Framing::FourByte ? 6 : 5;
    for (int i = 0; i < count; ++i)
        logLine(io_, hdr_, intLine(lines[i].first, lines[i].second));
}

void SeqReader::logClosingGroups()
{
    // Returning here also keeps the blank line at the end off the console.
    if (hdr_.NOLOG != 0)
        return;
    // The values are copied into the table at this point, so the type counts, NUMVAR and NPOINT
    // must be final before the call.
    const std::pair<const char*, long long> lines[] = {
        {"NEWPL4=", newpl4_},     {"L4FULL=", hdr_.L4FULL}, {"IHSPL4=", hdr_.IHSPL4}, {"MODHFS=", hdr_.MODHFS},
        {"JGABOR=", hdr_.JGABOR}, {"LSHOT1=", hdr_.LSHOT1}, {"NENERG=", hdr_.NENERG}, {"NPOWER=", hdr_.NPOWER},
        {"I4    =", hdr_.NTYPE4}, {"I8    =", hdr_.NTYPE8}, {"I9    =", hdr_.NTYPE9}, {"NUMVAR=", hdr_.NUMVAR},
        {"IMAX  =", hdr_.NPOINT}};
    for (const auto& [label, value] : lines) {
        logLine(io_, hdr_, intLine(label, value));
        // L4FULL above says what was read; the file's own key, when it gave
        // one, follows on a line of its own.
        if (label == std::string_view("L4FULL=") && l4keyGiven_)
            logLine(io_, hdr_, intLine("L4KEY =", l4key_));
    }
    io_.console << '\n';
    io_.console.flush();
}

// The order of `keys` decides, not the position in the text: a text holding both keys[1] and,
// further on, keys[0] gives 0. A key contained in another must therefore stand after it.
int SeqReader::firstKey(const std::string& text, const char* const* keys, int count)
{
    for (int i = 0; i < count; ++i)
        if (text.find(keys[i]) != std::string::npos)
            return i;
    return -1;
}

int SeqReader::keyRecordValue(const std::string& text, const std::string& what, const char* key)
{
    int value = 0;
    if (!keyValue(text, value))
        file_.fail("the " + what + " of the key " + key + " holds no integer after \"=\"");
    return value;
}

void SeqReader::takeL4Key(int value)
{
    l4keyGiven_ = true;
    l4key_ = value;
}

} // namespace pp::seq
