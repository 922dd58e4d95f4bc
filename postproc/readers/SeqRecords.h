#pragma once
// The record walker that the two record-framed readers share: UNFORMATTED
// (each record between two 4-byte length words) and SALFORD UNF. (a length
// byte before and after short records, 255 and a 4-byte length for long
// ones). The header, name lists, data records, variables and log groups are
// laid out alike; each reader brings its own text records and order of work.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderCommon.h"
#include "postproc/readers/ReaderIo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pp::seq {

enum class Framing { FourByte, LeadByte };

// Where a record's contents lie and where the next record starts.
struct Record {
    std::int64_t at = 0;       // first byte of the framing
    std::int64_t content = 0;  // first byte of the contents
    std::int64_t length = 0;   // bytes of contents
    std::int64_t next = 0;     // first byte after the trailing framing
    bool longForm = false;
};

// Reads into a fresh store and header state; the derived reader calls
// adopt() only when the whole file was read.
class SeqReader : protected BinaryReader {
protected:
    SeqReader(SharedData& data, const ReaderIo& io, Framing framing);

    Record record(std::int64_t at, const std::string& what);
    std::vector<unsigned char> contents(const Record& r, std::int64_t need, const std::string& what);
    // Fresh header state, then the header, name lists and index list.
    void readHeaderAndLists();
    // Width and layout of the data records, and the points before the terminator.
    void findData();
    // Index of the first of `keys` that the text holds, -1 for none.
    static int firstKey(const std::string& text, const char* const* keys, int count);
    // The integer after "=" of text record `what`, refused when it holds none.
    int keyRecordValue(const std::string& text, const std::string& what, const char* key);
    void takeL4Key(int value);
    void takePower(std::int64_t at, int npower, const std::string& what);
    void comment(const std::string& text);
    void multiRun(int runs);
    void checkModhfs();
    void expand();
    void buildVariables();
    void readData();
    void negatePower();
    void logFirstGroup();
    void logClosingGroups();

    Framing framing_;
    std::int32_t ntot_ = 0, nv_ = 0, nc_ = 0, maxbus_ = 0, numbus_ = 0, ldum_ = 0;
    std::vector<std::string> first_, second_;
    std::vector<std::int32_t> busnums_, index_, power_;
    std::int64_t pos_ = 0;
    int newpl4_ = 1;
    // Data records: the first at data_, each stride_ bytes long, values of
    // width_ bytes starting valueAt_ bytes into the record.
    std::int64_t data_ = 0, stride_ = 0, valueAt_ = 0, recLength_ = 0;
    bool recLong_ = false;
    int width_ = 4, copies_ = 1;
    std::int64_t npoint_ = 0;
    std::int64_t texts_ = 0;  // first byte after the terminator
    int numvar_ = 0;
    std::int64_t nvx_ = 0;

private:
    std::string intLine(const char* label, long long v) const;
    bool nameOf(std::int64_t i, std::string& name) const;
    NameLists names() const { return {first_, second_, busnums_, ntot_, maxbus_}; }

    // A key record's L4FULL: logged, but the width of the values is what
    // their records hold, whatever the key says.
    bool l4keyGiven_ = false;
    int l4key_ = 0;
};

} // namespace pp::seq
