/*
 * Reads the plot-file variant whose records are led by a length byte. SalfordReader takes the
 * order of the steps and the text records upon itself and leaves records, lists and data to
 * SeqReader. The data are read before the text records, so MODHFS is checked only after the
 * variables are built, and the power channels are negated once NPOWER is known.
 */
#include "postproc/readers/Lees.h"

#include "postproc/readers/SeqRecords.h"

#include <algorithm>

namespace pp {

namespace {

// SALFORD UNF.: the points are read first; the text records after them end
// with the NPOWER record and its power block.
class SalfordReader : seq::SeqReader {
public:
    SalfordReader(SharedData& data, const ReaderIo& io) : SeqReader(data, io, seq::Framing::LeadByte) {}

    ReadOutcome run()
    {
        readHeaderAndLists();
        findData();
        expand();
        buildVariables();
        logFirstGroup();
        readData();
        if (!texts())
            return ReadOutcome::MultiRun;
        checkModhfs();
        newpl4_ = (first_.size() >= 3 && first_[2] == "SSOMIT") ? 0 : 1;
        negatePower();
        logClosingGroups();
        return adopt();
    }

private:
    // A text record's text is all of it after its first four bytes.
    bool texts()
    {
        static constexpr const char* keys[] = {"IHSPL4", "MODHFS", "JGABOR", "NENERG", "LSHOT1", "L4FULL"};
        // Runs parallel to keys; the null entry sends L4FULL to takeL4Key. The test for index 3
        // below means NENERG, so a reordering has to change all three places.
        int* targets[] = {&hdr_.IHSPL4, &hdr_.MODHFS, &hdr_.JGABOR, &hdr_.NENERG, &hdr_.LSHOT1, nullptr};
        pos_ = texts_;
        std::string text;
        for (int k = 1; pos_ < file_.size(); ++k) {
            const std::string what = "text record " + std::to_string(k);
            const seq::Record r = record(pos_, what);
            // A record of 84 bytes gives 80 characters of text, one of 4 bytes or fewer an empty
            // text.
            text.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, r.length - 4)));
            file_.readField(r.content + 4, text.data(), text.size(), what.c_str());
            pos_ = r.next;
            const int key = firstKey(text, keys, 6);
            // NPOWER is looked for only in the first 20 characters, and only when no other key
            // matched.
            const bool power = key < 0 && text.substr(0, 20).find("NPOWER") != std::string::npos;
            if (key < 0 && !power) {
                comment(text);
                continue;
            }
            const int value = keyRecordValue(text, what, power ? "NPOWER" : keys[key]);
            if (power) {
                hdr_.NPOWER = value;
                if (value != 0)
                    takePower(pos_, value, what);
                return true; // nothing after the power block is read
            }
            if (targets[key])
                *targets[key] = value;
            else
                takeL4Key(value);
            if (key == 3 && value != 0) {
                multiRun(value);
                return false;
            }
        }
        // A file that ends without an NPOWER record is accepted as well.
        return true;
    }
};

} // namespace

ReadOutcome LEES(SharedData& data, const ReaderIo& io)
{
    return SalfordReader(data, io).run();
}

} // namespace pp
