/*
 * Reads a C-like PISA plot file into a new store: a fixed header gives sizes and layout, name
 * records give each variable a type code and two names, and comment records may follow before the
 * data are read. LEEP builds one reader and calls run(), whose steps depend on their order: the
 * header yields the variable count, the count yields the length of the name records, and pos_
 * carries the byte position onward. The data block is located by LFIRST and LLAST, or its records
 * are counted from pos_ when these two give no size. The result is handed over by adopt() as the
 * last step.
 */
#include "postproc/readers/Leep.h"

#include "postproc/readers/ConsoleLines.h"
#include "postproc/readers/PlotFile.h"
#include "postproc/readers/ReaderCommon.h"

#include <cstring>
#include <vector>

namespace pp {

namespace {

constexpr std::int64_t kHeaderBytes = 76;
constexpr std::int64_t kNameRecord = 16;

std::string labelReal(const char* label, float v)
{
    return std::string(label) + fmt1PE(static_cast<double>(v), 16, 6);
}

// One object serves one run(): isuma_ is not reset, so a second call would add to the bytes of the
// first. Up to the end of the comments pos_ is the offset of the next unread byte.
class PisaReader : BinaryReader {
public:
    PisaReader(SharedData& data, const ReaderIo& io) : BinaryReader(data, io) {}

    ReadOutcome run();

private:
    void checkHeader();
    void readNameRecords();
    void enterTypes();
    void readComments();
    void dataPass();
    void closingLines();

    std::int32_t numint_ = 0, knt_ = 0, nv_ = 0, nc_ = 0, lfirst_ = 0, llast_ = 0, numhfs_ = 0, kompl4_ = 0;
    float tmax_ = 0.0f, deltat_ = 0.0f;
    std::int64_t pos_ = 0;
    int numvar_ = 0;
    std::vector<std::string> codes_;
    // isize_ is the length of the data block in bytes as the header gives it, isuma_ the bytes of
    // the records really read.
    std::int64_t isize_ = 0, isuma_ = 0;
    bool repaired_ = false;
};

ReadOutcome PisaReader::run()
{
    // NPOWER is counted up in enterTypes and has to start at zero. JGABOR keeps this zero unless
    // NUMINT is 15.
    hdr_.JGABOR = hdr_.IHSPL4 = hdr_.MODHFS = hdr_.NPOWER = hdr_.LSHOT1 = 0;
    unsigned char b[kHeaderBytes];
    file_.readField(0, b, sizeof b, "76-byte header");
    // Byte 0 is skipped: the text fills bytes 1 to 19, so the integers and reals start at byte 20
    // in steps of four.
    hdr_.TIME19.assign(reinterpret_cast<const char*>(b + 1), 19);
    numint_ = le32(b + 20);
    hdr_.NENERG = le32(b + 24);
    knt_ = le32(b + 28);
    hdr_.L4FULL = le32(b + 32);
    tmax_ = lef32(b + 36);
    deltat_ = lef32(b + 40);
    nv_ = le32(b + 44);
    nc_ = le32(b + 48);
    lfirst_ = le32(b + 52);
    llast_ = le32(b + 56);
    hdr_.IHSPL4 = le32(b + 60);
    hdr_.MODHFS = le32(b + 64);
    numhfs_ = le32(b + 68);
    kompl4_ = le32(b + 72);
    hdr_.TMAX = static_cast<double>(tmax_);
    pos_ = kHeaderBytes;
    checkHeader();

    // This test follows checkHeader, so a header with a bad layout field throws even when it
    // announces several runs.
    if (hdr_.NENERG >= 1) {
        multiRunMessage(io_, hdr_.NENERG);
        return ReadOutcome::MultiRun;
    }
    // NUMINT 15 adds one 4-byte field, which moves the name records from byte 76 to byte 80.
    if (numint_ == 15) {
        unsigned char j[4];
        file_.readField(pos_, j, 4, "JGABOR field");
        hdr_.JGABOR = le32(j);
        pos_ += 4;
    }
    if (nc_ < 0)
        file_.fail(fieldValue("the variable count NC", nc_) + " is negative");
    // Widened before the subtraction, because the difference of two 32-bit values can overflow.
    isize_ = static_cast<std::int64_t>(llast_) - lfirst_;
    // NC counts two for each variable: NC 10 gives 5 variables, and the remainder of an odd NC is
    // dropped.
    numvar_ = nc_ / 2;
    hdr_.NUMVAR = numvar_;

    logLine(io_, hdr_, "TIME19=" + hdr_.TIME19);
    logLabelInts(io_, hdr_,
                 {{"NUMINT=", numint_}, {"NENERG=", hdr_.NENERG}, {"KNT   =", knt_}, {"L4FULL=", hdr_.L4FULL}});
    logLine(io_, hdr_, labelReal("TMAX  =", tmax_));
    logLine(io_, hdr_, labelReal("DELTAT=", deltat_));
    logLabelInts(io_, hdr_,
                 {{"NV    =", nv_},
                  {"NC    =", nc_},
                  {"LFIRST=", lfirst_},
                  {"LLAST =", llast_},
                  {"IHSPL4=", hdr_.IHSPL4},
                  {"MODHFS=", hdr_.MODHFS},
                  {"NUMHFS=", numhfs_},
                  {"KOMPL4=", kompl4_},
                  {"JGABOR=", hdr_.JGABOR}});

    readNameRecords();
    enterTypes();
    readComments();
    dataPass();
    closingLines();
    return adopt();
}

void PisaReader::checkHeader()
{
    // Each of these fields sets how the bytes after it are laid out: outside
    // its values the names or the data would be read at the wrong places.
    if (numint_ != 14 && numint_ != 15)
        file_.fail(fieldValue("the header length NUMINT", numint_) + " is not 14 or 15");
    if (hdr_.L4FULL != 0 && hdr_.L4FULL != 1)
        file_.fail(fieldValue("the data width L4FULL", hdr_.L4FULL) + " is not 0 or 1");
    if (hdr_.MODHFS < 0 || hdr_.MODHFS > 3)
        file_.fail(fieldValue("the frequency-scan form MODHFS", hdr_.MODHFS) + " is not 0 to 3");
    if (hdr_.IHSPL4 < 0 || hdr_.IHSPL4 > 3)
        file_.fail(fieldValue("the abscissa kind IHSPL4", hdr_.IHSPL4) + " is not 0 to 3");
}

// With NUMINT 14 and a frequency scan, one 16-byte record describes f consecutive variables,
// otherwise just one. The record count is rounded up: 5 variables with MODHFS 1 give f = 2 and (5
// + 1) / 2 = 3 records, the last of them for variable 5 alone.
void PisaReader::readNameRecords()
{
    int f = 1;
    if (numint_ == 14 && (hdr_.MODHFS == 1 || hdr_.MODHFS == 2))
        f = 2;
    else if (numint_ == 14 && hdr_.MODHFS == 3)
        f = 4;
    const std::int64_t records = (static_cast<std::int64_t>(numvar_) + f - 1) / f;
    // Checked before anything is allocated, so a huge NC ends in a message about the file and not
    // in a failed allocation.
    if (!file_.fits(pos_, records * kNameRecord))
        file_.fail(fieldValue("the name records of NC", nc_) + " run past the end of the file");

    allocateVariables(store_, numvar_);
    codes_.assign(static_cast<std::size_t>(numvar_), std::string());

    std::vector<char> raw(static_cast<std::size_t>(records * kNameRecord));
    file_.readField(pos_, raw.data(), raw.size(), "name records");
    pos_ += records * kNameRecord;
    for (std::int64_t r = 0; r < records; ++r) {
        const char* p = raw.data() + r * kNameRecord;
        // A last record of a scan whose variables are not a whole multiple
        // of the factor describes only the variables that exist.
        for (std::int64_t c = 0; c < f; ++c) {
            const std::int64_t k = r * f + c;
            if (k >= numvar_)
                break;
            // The variables that share a record get the same 4-character code and the same two
            // 6-character names.
            codes_[static_cast<std::size_t>(k)].assign(p, 4);
            store_.BUS1[static_cast<std::size_t>(k)].assign(p + 4, 6);
            store_.BUS2[static_cast<std::size_t>(k)].assign(p + 10, 6);
        }
    }
}

// The lists take 1-based variable numbers in file order, and the counters double as the next free
// index. A minus sign marks codes 6 and 7: variable 3 with code 7 enters LIST9 as -3 and raises
// NPOWER, with code 6 it enters LIST8 as -3 and NPOWER stays. A code without three leading blanks,
// or with another last character, enters no list and leaves VTYPE as allocateVariables set it.
void PisaReader::enterTypes()
{
    hdr_.NTYPE4 = hdr_.NTYPE8 = hdr_.NTYPE9 = 0;
    for (int k = 1; k <= numvar_; ++k) {
        const std::string& code = codes_[static_cast<std::size_t>(k - 1)];
        int& vtype = store_.VTYPE[static_cast<std::size_t>(k - 1)];
        if (code.size() != 4 || code.compare(0, 3, "   ") != 0)
            continue;
        switch (code[3]) {
        case '4':
            vtype = 4;
            store_.LIST4[static_cast<std::size_t>(hdr_.NTYPE4++)] = k;
            break;
        case '8':
        case '6':
            vtype = 8;
            store_.LIST8[static_cast<std::size_t>(hdr_.NTYPE8++)] = code[3] == '6' ? -k : k;
            break;
        case '9':
        case '1':
        case '2':
        case '3':
        case '5':
            vtype = 9;
            store_.LIST9[static_cast<std::size_t>(hdr_.NTYPE9++)] = k;
            break;
        case '7':
            vtype = 9;
            store_.LIST9[static_cast<std::size_t>(hdr_.NTYPE9++)] = -k;
            ++hdr_.NPOWER;
            break;
        default:
            break;
        }
    }
}

void PisaReader::readComments()
{
    if (kompl4_ >= 1) {
        logLine(io_, hdr_, "COMMENTS FOLLOWS");
        std::int64_t sum = 0;
        std::string text;
        for (;;) {
            unsigned char lb[4];
            file_.readField(pos_, lb, 4, "comment records (KOMPL4)");
            const std::int32_t n = le32(lb);
            pos_ += 4;
            // A negative length ends the comments like a zero one: nothing
            // sensible follows it.
            if (n <= 0)
                break;
            // Checked before the resize, so a wild length cannot ask for a huge buffer.
            if (!file_.fits(pos_, n))
                file_.fail(fieldValue("a comment record of length", n) + " runs past the end of the file");
            text.resize(static_cast<std::size_t>(n));
            file_.readField(pos_, text.data(), text.size(), "comment records");
            pos_ += n;
            // The sum counts text bytes without the 4-byte length words. With KOMPL4 100 and
            // records of 60 and 40 bytes, the second completes the sum and ends the loop before it
            // is logged.
            sum += n;
            if (sum >= kompl4_)
                break;
            logLine(io_, hdr_, text);
        }
    }
    logLine(io_, hdr_, "END OF COMMENTS");
}

void PisaReader::dataPass()
{
    const bool full = hdr_.L4FULL == 1;
    // A record is the time followed by one value per variable, all of one width: 4 variables at 4
    // bytes make 20 bytes.
    const std::int64_t rs = (full ? 8 : 4) * (static_cast<std::int64_t>(numvar_) + 1);
    std::int64_t records;
    // A header size below 1 cannot give a count, so the records are counted from pos_, the end of
    // the comments. Reading still begins at LFIRST, which is why the fit test below is needed in
    // both cases.
    if (isize_ >= 1) {
        records = isize_ / rs;
    } else {
        repaired_ = true;
        records = countRecords(file_, pos_, rs, full, 1073741823LL);
    }
    // LFIRST numbers bytes from 1, file offsets start at 0.
    const std::int64_t start = static_cast<std::int64_t>(lfirst_) - 1;
    if (records > 0 && !file_.fits(start, records * rs))
        file_.fail("the data block of " + std::to_string(records) + " records from LFIRST (" +
                   std::to_string(lfirst_) + ") runs past the end of the file (LLAST " + std::to_string(llast_) +
                   ")");

    if (io_.records)
        io_.records->layout(start, full ? 8 : 4, numvar_);
    allocatePoints(store_, records, numvar_, !full, io_.records == nullptr);
    const std::int64_t read = readDataRecords(file_, start, records, numvar_, full, store_,
                                              [&](std::int64_t q, double t) {
                                                  showProgress(io_, hdr_, q);
                                                  if (q == 1)
                                                      hdr_.TMIN = t;
                                                  // The callback returns false once the sum equals the
                                                  // header's size. That can happen only at the last
                                                  // planned record: a size of 100 with 40-byte records
                                                  // plans 2 records and ends at 80, never equal.
                                                  isuma_ += rs;
                                                  return !(isize_ >= 1 && isuma_ == isize_);
                                              },
                                              io_.records);
    finishProgress(io_, hdr_, read);
    hdr_.NPOINT = static_cast<int>(read);
    keepPoints(store_, read, numvar_);
    // The time of the last record replaces the header's TMAX; without any record the header's
    // value stays and TMIN becomes 0.
    if (read > 0)
        hdr_.TMAX = store_.TPOINT[static_cast<std::size_t>(read - 1)];
    else
        hdr_.TMIN = 0.0;
}

// Runs after dataPass, because isuma_ and repaired_ are final only then. NOLOG suppresses the log
// lines but not the closing newline on the console.
void PisaReader::closingLines()
{
    if (hdr_.NOLOG == 0) {
        logSizeLines(io_, hdr_, isize_, isuma_);
        logLine(io_, hdr_, labelInt("NEWPL4=", 2));
        logFlagLines(io_, hdr_);
        if (repaired_)
            sizeRepairMessage(io_, hdr_, isuma_, "PISA", llast_);
    }
    io_.console << '\n';
    io_.console.flush();
}

} // namespace

ReadOutcome LEEP(SharedData& data, const ReaderIo& io)
{
    PisaReader reader(data, io);
    return reader.run();
}

} // namespace pp
