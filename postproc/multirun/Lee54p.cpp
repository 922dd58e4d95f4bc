/*
 * Splits a binary plot file into run files, guided by a 76-byte header that gives the sizes and
 * the byte range of the points. LEE54P reads forward through the header, an optional extra field,
 * the variable table and the comment records, so that the read position can then be checked
 * against LFIRST. The table goes into a RunFilePlan and the points into a RunCollector, which
 * writes the files last.
 */
#include "postproc/multirun/Splitters.h"

#include "postproc/multirun/SplitInput.h"

namespace pp {

void LEE54P(const std::string& file, SplitIo& io)
{
    BinaryInput in(file);
    unsigned char h[76];
    in.read(h, sizeof h, "the 76-byte header");
    const std::string time19(reinterpret_cast<const char*>(h + 1), 19);
    const std::int32_t numint = decode32(h + 20), nenerg = decode32(h + 24), l4full = decode32(h + 32);
    const std::int32_t nc = decode32(h + 48), lfirst = decode32(h + 52), llast = decode32(h + 56);
    const std::int32_t modhfs = decode32(h + 64), kompl4 = decode32(h + 72);
    if (numint != 14 && numint != 15)
        in.fail("NUMINT (" + std::to_string(numint) + ") is not 14 or 15");
    if (l4full != 0 && l4full != 1)
        in.fail("L4FULL (" + std::to_string(l4full) + ") is not 0 or 1");
    if (nenerg < 1 || nenerg > kMaxRuns)
        in.fail("NENERG (" + std::to_string(nenerg) + ") is not a number of runs from 1 to " +
                std::to_string(kMaxRuns));
    // This field sits between the header and the table, so it must be consumed although its value
    // is not used.
    if (numint == 15)
        in.int32("the JGABOR field");

    // One entry may stand for a group of variables in the older scan files.
    int group = 1;
    if (numint == 14 && (modhfs == 1 || modhfs == 2))
        group = 2;
    else if (numint == 14 && modhfs == 3)
        group = 4;
    // With 0 bytes per item this rejects just a negative NC; the size is checked through the table
    // entries below, before the table is allocated.
    checkCount(file, "NC", nc, 0, 0);
    const std::int64_t nvar = nc / 2;
    // Rounds up so that a partly used last entry is still read: 5 variables in groups of 2 need 3
    // entries, and the bound on c lets the third fill variable 5 alone.
    const std::int64_t entries = (nvar + group - 1) / group;
    checkCount(file, "the variable table of NC", entries, 16, in.left());
    RunFilePlan plan;
    plan.time19 = time19;
    plan.table.resize(static_cast<std::size_t>(nvar));
    char e[16];
    for (std::int64_t r = 0; r < entries; ++r) {
        in.read(e, 16, "entry " + std::to_string(r + 1) + " of the variable table");
        for (std::int64_t c = 0; c < group && r * group + c < nvar; ++c) {
            VariableEntry& v = plan.table[static_cast<std::size_t>(r * group + c)];
            v.code.assign(e, 4);
            v.name1.assign(e + 4, 6);
            v.name2.assign(e + 10, 6);
        }
    }

    if (kompl4 > 0) {
        if (io.nolog == 0 && io.log)
            io.log("COMMENTS FOLLOWS");
        std::int64_t total = 0;
        for (int k = 1;; ++k) {
            const std::string what = "comment record " + std::to_string(k);
            const std::int32_t len = in.int32(what);
            if (len == 0)
                break;
            if (len < 0 || len > in.left())
                in.fail(what + " has the length " + std::to_string(len) + ", not what the file holds");
            std::string text(static_cast<std::size_t>(len), ' ');
            in.read(text.data(), text.size(), what);
            total += len;
            if (total >= kompl4)
                break;
            if (io.nolog == 0 && io.log)
                io.log(text);
        }
        if (io.nolog == 0 && io.log)
            io.log("END OF COMMENTS");
    }
    // LFIRST and LLAST count bytes from 1 while pos() is an offset from 0, hence the - 1 here and
    // the + 1 in the message.
    if (lfirst - 1 < in.pos() || llast < lfirst || llast - 1 > in.size())
        in.fail("the points from LFIRST (" + std::to_string(lfirst) + ") to LLAST (" + std::to_string(llast) +
                ") do not lie after the table and comments (byte " + std::to_string(in.pos() + 1) +
                ") within the file");

    RunCollector runs(static_cast<int>(nvar));
    readPositionedRuns(in, runs, l4full == 1 ? 8 : 4, lfirst - 1, llast - 1, nenerg, -1, true);
    runs.writeRunFiles(file, plan, io);
}

} // namespace pp
