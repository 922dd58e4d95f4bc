#include "postproc/readers/Leec.h"

#include "postproc/readers/PlotFile.h"
#include "postproc/readers/ReaderCommon.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace pp {

namespace {

constexpr std::int64_t kClikeHeaderBytes = 47;

struct ClikeHeader {
    std::string time19;
    std::int32_t ntot, nv, nc, maxbus, numbus, n1, n2;
};

// Keys of the text records, in the order in which the first one present wins.
constexpr std::array<const char*, 7> kKeys = {"IHSPL4", "NENERG", "LSHOT1", "MODHFS", "JGABOR", "L4FULL", "NPOWER"};

// The first key named anywhere in the text, in the order of kKeys; -1 for a comment.
int findRecordKey(const std::string& text)
{
    for (int k = 0; k < static_cast<int>(kKeys.size()); ++k)
        if (text.find(kKeys[k]) != std::string::npos)
            return k;
    return -1;
}

int* keyTarget(PlotHeader& h, int key)
{
    switch (key) {
    case 0: return &h.IHSPL4;
    case 1: return &h.NENERG;
    case 2: return &h.LSHOT1;
    case 3: return &h.MODHFS;
    case 4: return &h.JGABOR;
    case 5: return &h.L4FULL;
    default: return &h.NPOWER;
    }
}

// Names of the name table: entries 1..NTOT the second list, NTOT+1..NTOT+MAXBUS
// the first, and above them copies shifted by the first bus number. Looked up
// on demand instead of built, so a hostile bus number costs no memory.
class NameTable {
public:
    NameTable(const std::vector<std::string>& first, const std::vector<std::string>& second,
              const std::vector<std::int32_t>& busnums)
        : first_(first), second_(second), busnums_(busnums)
    {
        ntot_ = static_cast<std::int64_t>(second.size());
        maxbus_ = static_cast<std::int64_t>(first.size());
        k_ = busnums.empty() ? -1 : static_cast<std::int64_t>(busnums[0]) - 1;
    }

    std::int64_t listed() const { return ntot_ + maxbus_; }

    // Table entry i; false when the table holds no entry i. Entries at 0 or
    // below (an index of 0 means no name) are blank.
    bool entry(std::int64_t i, std::string& name) const
    {
        if (i <= 0) {
            name = blank;
            return true;
        }
        if (i <= ntot_) {
            name = second_[static_cast<std::size_t>(i - 1)];
            return true;
        }
        if (i <= ntot_ + maxbus_) {
            name = first_[static_cast<std::size_t>(i - ntot_ - 1)];
            return true;
        }
        const std::int64_t r = i - ntot_ - maxbus_;
        if (r > maxbus_ - k_)
            return false;
        return entry(ntot_ + k_ + r, name);
    }

    // First-list name at the position given by bus-number entry `pos`.
    bool byBusNumber(std::int64_t pos, std::string& name) const
    {
        if (pos < 1 || pos > static_cast<std::int64_t>(busnums_.size()))
            return false;
        const std::int64_t bus = busnums_[static_cast<std::size_t>(pos - 1)];
        if (bus < 1 || bus > maxbus_)
            return false;
        name = first_[static_cast<std::size_t>(bus - 1)];
        return true;
    }

    inline static const std::string blank = "      ";

private:
    const std::vector<std::string>& first_;
    const std::vector<std::string>& second_;
    const std::vector<std::int32_t>& busnums_;
    std::int64_t ntot_ = 0, maxbus_ = 0, k_ = -1;
};

class ClikeReader : BinaryReader {
public:
    ClikeReader(SharedData& data, const ReaderIo& io) : BinaryReader(data, io) {}

    ReadOutcome run();

private:
    void readHeader();
    bool textRecordPass();
    void readLists();
    void buildVariables();
    bool dataPass();
    void closingLines();

    // `count` entries of `width` bytes at pos, checked against the file;
    // `entries` names them in the message when they do not fit.
    std::vector<unsigned char> readEntries(std::int64_t& pos, std::int32_t count, int width, const char* field,
                                           const char* entries);
    std::vector<std::string> readNames(std::int64_t& pos, std::int32_t count, const char* field);
    std::vector<std::int32_t> readInts(std::int64_t& pos, std::int32_t count, const char* field);

    ClikeHeader h_{};
    std::int64_t size_ = 0;
    std::int64_t pos_ = 0;   // 0-based position of the next list or record
    int newpl4_ = 1;
    std::vector<std::int32_t> power_;
    std::vector<std::string> first_, second_;
    std::vector<std::int32_t> busnums_, index_;
    int copies_ = 1;
    std::int64_t nvx_ = 0;
    int numvar_ = 0;
    std::int64_t isize_ = 0, isuma_ = 0;
    bool repaired_ = false;
};

ReadOutcome ClikeReader::run()
{
    size_ = file_.size();
    hdr_.L4FULL = hdr_.IHSPL4 = hdr_.MODHFS = hdr_.NENERG = hdr_.NPOWER = hdr_.LSHOT1 = hdr_.JGABOR = 0;
    readHeader();
    if (!textRecordPass())
        return ReadOutcome::MultiRun;
    readLists();
    buildVariables();
    if (!dataPass())
        return ReadOutcome::MultiRun;
    closingLines();
    return adopt();
}

void ClikeReader::readHeader()
{
    unsigned char b[kClikeHeaderBytes];
    file_.readField(0, b, sizeof b, "47-byte header");
    h_.time19.assign(reinterpret_cast<const char*>(b), 19);
    std::int32_t* f[] = {&h_.ntot, &h_.nv, &h_.nc, &h_.maxbus, &h_.numbus, &h_.n1, &h_.n2};
    for (int i = 0; i < 7; ++i)
        *f[i] = le32(b + 19 + 4 * i);
    hdr_.TIME19 = h_.time19;
}

bool ClikeReader::textRecordPass()
{
    if (h_.n2 < 1 || h_.n2 > size_)
        return true;  // no text records where the header says they are
    std::int64_t m = h_.n2 - 1;
    std::int64_t end = size_;
    // With no usable data size the texts' place is a guess, and a record
    // that runs off the file only ends the pass.
    const bool placedTexts = h_.n2 > h_.n1;
    std::string text;
    for (;;) {
        unsigned char lb[4];
        if (m + 4 > end || !file_.readAt(m, lb, 4))
            break;
        const std::int32_t n = le32(lb);
        // A negative length would walk backwards through the file for ever.
        if (n < 0)
            break;
        if (!file_.fits(m + 4, n) || m + 4 + n > end) {
            // Where the header places the data block, the text records run
            // up to the end (or the power block): a record cut short there
            // may have held a key, and a cut NENERG would pass a file of
            // several runs as one.
            if (!placedTexts)
                break;
            text.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(end - m - 4, 0, 4096)));
            if (!file_.readAt(m + 4, text.data(), text.size()))
                break;
            const int key = findRecordKey(text);
            file_.fail((key < 0 ? std::string("a text record") : std::string("the text record of the key ") + kKeys[key]) +
                       " (" + std::to_string(n) + " bytes at byte " + std::to_string(m + 1) + ") is cut short by " +
                       (end < size_ ? "the power index block" : "the end of the file"));
        }
        text.resize(static_cast<std::size_t>(n));
        if (n > 0 && !file_.readAt(m + 4, text.data(), text.size()))
            break;
        const int key = findRecordKey(text);
        if (key < 0) {
            if (text.find_first_not_of(' ') != std::string::npos) {
                io_.console << "COMMENT:" << text << '\n';
                logLine(io_, hdr_, "COMMENT:" + text);
            }
        } else {
            int value = 0;
            if (!keyValue(text, value))
                file_.fail(std::string("the text record of the key ") + kKeys[key] + " holds no integer after \"=\"");
            *keyTarget(hdr_, key) = value;
            if (key == 1 && value != 0) {
                multiRunMessage(io_, value);
                return false;
            }
            if (key == 6 && value != 0) {
                if (value < 0 || static_cast<std::int64_t>(value) * 8 > size_)
                    file_.fail(fieldValue("the power index block of NPOWER", value) + " does not fit in the file");
                const std::int64_t at = size_ - 8 * static_cast<std::int64_t>(value);
                // The block follows the text records; a file too short for
                // it would have its own texts read as indexes.
                if (at < m + 4 + static_cast<std::int64_t>(n))
                    file_.fail(fieldValue("the power index block of NPOWER", value) +
                               " overlaps the text records at the end of the file");
                power_.assign(2 * static_cast<std::size_t>(value), 0);
                std::vector<unsigned char> raw(8 * static_cast<std::size_t>(value));
                file_.readField(at, raw.data(), raw.size(), "power index block");
                for (std::size_t i = 0; i < power_.size(); ++i)
                    power_[i] = le32(raw.data() + 4 * i);
                // The block is not a text record: stop before it.
                end = std::min(end, at);
            }
        }
        m += 4 + static_cast<std::int64_t>(n);
    }
    return true;
}

std::vector<unsigned char> ClikeReader::readEntries(std::int64_t& pos, std::int32_t count, int width,
                                                    const char* field, const char* entries)
{
    if (count < 0)
        file_.fail(fieldValue(field, count) + " is negative");
    const std::int64_t bytes = static_cast<std::int64_t>(width) * count;
    if (!file_.fits(pos, bytes))
        file_.fail(fieldValue(field, count) + " " + entries + " run past the end of the file");
    std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
    file_.readField(pos, raw.data(), raw.size(), field);
    pos += bytes;
    return raw;
}

std::vector<std::string> ClikeReader::readNames(std::int64_t& pos, std::int32_t count, const char* field)
{
    const std::vector<unsigned char> raw = readEntries(pos, count, 6, field, "names");
    std::vector<std::string> names(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i].assign(reinterpret_cast<const char*>(raw.data()) + 6 * i, 6);
    return names;
}

std::vector<std::int32_t> ClikeReader::readInts(std::int64_t& pos, std::int32_t count, const char* field)
{
    const std::vector<unsigned char> raw = readEntries(pos, count, 4, field, "entries");
    std::vector<std::int32_t> v(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = le32(raw.data() + 4 * i);
    return v;
}

void ClikeReader::readLists()
{
    pos_ = kClikeHeaderBytes;
    first_ = readNames(pos_, h_.maxbus, "MAXBUS");
    newpl4_ = (first_.size() >= 3 && first_[2] == "SSOMIT") ? 0 : 1;
    second_ = readNames(pos_, h_.ntot, "NTOT");

    logLine(io_, hdr_, "TIME19=" + h_.time19);
    logLabelInts(io_, hdr_,
                 {{"NTOT  =", h_.ntot},
                  {"NV    =", h_.nv},
                  {"NC    =", h_.nc},
                  {"MAXBUS=", h_.maxbus},
                  {"NUMBUS=", h_.numbus},
                  {"N1    =", h_.n1},
                  {"N2    =", h_.n2}});

    if (h_.numbus >= 0)
        busnums_ = readInts(pos_, h_.numbus, "NUMBUS");
    index_ = readInts(pos_, h_.nc, "NC");
    // NV splits the index list into voltages and currents: outside the list
    // it would give every variable the other type.
    if (h_.nv < 0 || h_.nv > h_.nc)
        file_.fail(fieldValue("the voltage entries NV", h_.nv) + " are not 0 to NC (" + std::to_string(h_.nc) +
                   ")");

    copies_ = 1;
    if (newpl4_ == 1 && hdr_.MODHFS != 0) {
        if (hdr_.MODHFS == 1 || hdr_.MODHFS == 2)
            copies_ = 2;
        else if (hdr_.MODHFS == 3)
            copies_ = 4;
        else
            file_.fail(fieldValue("the frequency-scan form MODHFS", hdr_.MODHFS) + " is not 0 to 3");
    }
    nvx_ = static_cast<std::int64_t>(h_.nv) * copies_;
    const std::int64_t numvar = static_cast<std::int64_t>(index_.size() / 2) * copies_;
    // Each copy of a scan's pair is a value in every data record: the copies
    // must have room in the file before names are made for them, or a short
    // index list would cost many times its size.
    if (copies_ > 1) {
        const std::int64_t width = hdr_.L4FULL == 1 ? 8 : 4;
        if ((numvar + 1) * width > size_ - pos_)
            file_.fail(fieldValue("the frequency-scan form MODHFS", hdr_.MODHFS) + " gives " +
                       std::to_string(numvar) + " variables, more than one data record of the file holds");
    }
    numvar_ = static_cast<int>(numvar);
}

void ClikeReader::buildVariables()
{
    for (std::size_t e = 0; e < power_.size(); ++e)
        if (power_[e] < 0 || power_[e] > static_cast<std::int64_t>(numvar_) + 1)
            file_.fail("entry " + std::to_string(e + 1) + " of the power index block of NPOWER (" +
                       std::to_string(power_[e]) + ") is no variable number plus one (0 to " +
                       std::to_string(static_cast<std::int64_t>(numvar_) + 1) + ")");
    allocateVariables(store_, numvar_);
    hdr_.NTYPE4 = hdr_.NTYPE8 = hdr_.NTYPE9 = 0;

    const NameTable table(first_, second_, busnums_);
    for (int k = 1; k <= numvar_; ++k) {
        // p is the variable's place in the index list with every scan pair
        // written copies_ times over.
        const std::int64_t p = 2 * static_cast<std::int64_t>(k) - 1;
        const std::size_t pair = static_cast<std::size_t>((k - 1) / copies_);
        const std::int64_t i = index_[2 * pair];
        const std::int64_t j = index_[2 * pair + 1];
        std::string& b1 = store_.BUS1[static_cast<std::size_t>(k - 1)];
        std::string& b2 = store_.BUS2[static_cast<std::size_t>(k - 1)];
        bool ok;
        if (i > table.listed() && j > table.listed())
            ok = table.byBusNumber(i - table.listed(), b1) && table.byBusNumber(j - table.listed(), b2);
        else
            ok = table.entry(i, b1) && table.entry(j, b2);
        if (!ok)
            file_.fail("the index list (NC) names no name for variable " + std::to_string(k) + " (" +
                       std::to_string(i) + ", " + std::to_string(j) + ")");
        if (j == 0)
            b2 = NameTable::blank;

        int type = 0;
        if (p <= nvx_) {
            if (j == 0)
                type = 4;
            else if (j > 0)
                type = 8;
        } else {
            type = 9;
        }
        store_.VTYPE[static_cast<std::size_t>(k - 1)] = type;
        if (type == 4)
            store_.LIST4[static_cast<std::size_t>(hdr_.NTYPE4++)] = k;
        else if (type == 8)
            store_.LIST8[static_cast<std::size_t>(hdr_.NTYPE8++)] = k;
        else if (type == 9)
            store_.LIST9[static_cast<std::size_t>(hdr_.NTYPE9++)] = k;
    }
    hdr_.NUMVAR = numvar_;
}

bool ClikeReader::dataPass()
{
    const bool full = hdr_.L4FULL == 1;
    const std::int64_t rs = (full ? 8 : 4) * (static_cast<std::int64_t>(numvar_) + 1);
    isize_ = static_cast<std::int64_t>(h_.n2) - h_.n1;
    std::int64_t records;
    if (isize_ >= 1) {
        records = isize_ / (4 * (static_cast<std::int64_t>(numvar_) + 1));
        if (full)
            records /= 2;
        if (!file_.fits(pos_, records * rs))
            file_.fail("the data block of N2 - N1 = " + std::to_string(isize_) +
                       " bytes runs past the end of the file (N1 " + std::to_string(h_.n1) + ", N2 " +
                       std::to_string(h_.n2) + ")");
    } else {
        repaired_ = true;
        records = countRecords(file_, pos_, rs, full, 1073741824LL);
    }

    if (io_.records)
        io_.records->layout(pos_, full ? 8 : 4, numvar_);
    allocatePoints(store_, records, numvar_, !full, io_.records == nullptr);
    double previous = static_cast<double>(-1.0e11f);
    bool backwards = false;
    bool endRecord = false;
    const std::int64_t read = readDataRecords(
        file_, pos_, records, numvar_, full, store_, [&](std::int64_t q, double t) {
            showProgress(io_, hdr_, q);
            if (q == 1)
                hdr_.TMIN = t;
            hdr_.TMAX = t;
            isuma_ += rs;
            if (isize_ >= 1 && isuma_ == isize_)
                return false;
            if (t < previous) {
                backwards = true;
                return false;
            }
            // The end record of a run cut short: its time ends the data.
            if (q == 1 && t == -9999.0) {
                endRecord = true;
                return false;
            }
            previous = t;
            return true;
        },
        io_.records);
    if (backwards) {
        multiRunMessage(io_, -1);
        return false;
    }
    (void)endRecord;
    finishProgress(io_, hdr_, read);
    hdr_.NPOINT = static_cast<int>(read);
    keepPoints(store_, read, numvar_);
    if (read == 0)
        hdr_.TMIN = hdr_.TMAX = 0.0;

    if (!power_.empty()) {
        // An entry is a variable's number plus one; the lists hold variable
        // numbers (0 in unused places, which no entry can change).
        std::vector<char> named(static_cast<std::size_t>(numvar_) + 1, 0);
        for (const std::int32_t v : power_)
            if (v >= 2)
                named[static_cast<std::size_t>(v - 1)] = 1;
        auto negate = [&](std::vector<int>& list) {
            for (int& e : list)
                if (e >= 1 && e <= numvar_ && named[static_cast<std::size_t>(e)])
                    e = -e;
        };
        negate(store_.LIST8);
        negate(store_.LIST9);
    }
    return true;
}

void ClikeReader::closingLines()
{
    if (hdr_.NOLOG != 0)
        return;
    logLine(io_, hdr_, labelInt("NEWPL4=", newpl4_));
    logFlagLines(io_, hdr_);
    logSizeLines(io_, hdr_, isize_, isuma_);
    if (repaired_)
        sizeRepairMessage(io_, hdr_, isuma_, "C-like", h_.n2);
    io_.console << '\n';
    io_.console.flush();
}

} // namespace

ReadOutcome LEEC(SharedData& data, const ReaderIo& io)
{
    ClikeReader reader(data, io);
    return reader.run();
}

std::int64_t FILSIZ(const std::string& name)
{
    struct stat st {};
    if (::stat(rtrim(name).c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

} // namespace pp
