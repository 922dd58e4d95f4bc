/*
 * Reads the plot-file variant whose records stand between 4-byte length words. UnformattedReader
 * sets the order of the steps and interprets the text records, while SeqReader supplies the record
 * and data handling. All text records are taken before expand() and buildVariables(), and a file
 * of several runs is refused before its data are read.
 */
#include "postproc/readers/Leeu.h"

#include "postproc/readers/SeqRecords.h"

namespace pp {

namespace {

// UNFORMATTED: the text records, keys and comments, come before the data
// are read, so a frequency scan's form is known when the variables are built.
class UnformattedReader : seq::SeqReader {
public:
    UnformattedReader(SharedData& data, const ReaderIo& io) : SeqReader(data, io, seq::Framing::FourByte) {}

    ReadOutcome run()
    {
        readHeaderAndLists();
        newpl4_ = (first_.size() >= 3 && first_[2] == "SSOMIT") ? 0 : 1;
        findData();
        if (!texts())
            return ReadOutcome::MultiRun;
        expand();
        buildVariables();
        logFirstGroup();
        readData();
        negatePower();
        logClosingGroups();
        return adopt();
    }

private:
    // Each text record holds its own length word before the text.
    bool texts()
    {
        static constexpr const char* keys[] = {"NPOWER", "IHSPL4", "MODHFS", "JGABOR", "L4FULL", "NENERG", "LSHOT1"};
        // Runs parallel to keys, with null for L4FULL, which goes to takeL4Key. Indexes 0 (NPOWER)
        // and 5 (NENERG) are tested by number below, so the order must stay in step.
        int* targets[] = {&hdr_.NPOWER, &hdr_.IHSPL4, &hdr_.MODHFS, &hdr_.JGABOR,
                          nullptr,      &hdr_.NENERG, &hdr_.LSHOT1};
        pos_ = texts_;
        std::string text;
        for (int k = 1; pos_ < file_.size(); ++k) {
            const std::string what = "text record " + std::to_string(k);
            const seq::Record r = record(pos_, what);
            const std::vector<unsigned char> lw = contents(r, 4, what);
            const std::int32_t n = le32(lw.data());
            // The text must fit behind its own length word: a record of 84 bytes allows at most
            // 80. A smaller length is accepted and the rest of the record skipped, as pos_ moves
            // to r.next.
            if (n < 0 || n > r.length - 4)
                file_.fail("the " + what + " at byte " + std::to_string(r.at + 1) + " gives the text length " +
                           std::to_string(n) + " in " + std::to_string(r.length) + " bytes");
            text.resize(static_cast<std::size_t>(n));
            file_.readField(r.content + 4, text.data(), text.size(), what.c_str());
            pos_ = r.next;
            const int key = firstKey(text, keys, 7);
            if (key < 0) {
                comment(text);
                continue;
            }
            const int value = keyRecordValue(text, what, keys[key]);
            if (targets[key])
                *targets[key] = value;
            else
                takeL4Key(value);
            // pos_ already points past the key record here, which is what takePower is given.
            // Unlike a comment or a zero value, a nonzero NPOWER has a block behind it, and the
            // loop goes on afterwards to look for more text records.
            if (key == 0 && value != 0)
                takePower(pos_, value, what);
            if (key == 5 && value != 0) {
                multiRun(value);
                return false;
            }
        }
        return true;
    }
};

} // namespace

ReadOutcome LEEU(SharedData& data, const ReaderIo& io)
{
    return UnformattedReader(data, io).run();
}

} // namespace pp
