#include "converter/Tessiva.h"

#include "common/AtomicFile.h"
#include "converter/Comtrade.h"
#include "converter/Dispos.h"
#include "converter/Options.h"
#include "converter/RecordFile.h"
#include "postproc/exports/ComtradeExport.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/readers/PlotReaders.h"
#include "postproc/readers/Testti.h"

#include <algorithm>
#include <filesystem>

namespace cv {

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "Usage: tessiva PLOTFILE [1991|1999|2013] [ASCII|BINARY|BINARY32|FLOAT32] [CFF]";

// Shown for --help, and above the prompt when no file was named, so that a
// user who started the converter knows which program asks.
const char* const kAbout =
    "Tessiva: converts one plot file into COMTRADE files (IEEE C37.111).\n";
const char* const kWords =
    "  PLOTFILE  a plot file (.pl4 is added to a name without extension; a .zod\n"
    "            deck name reads the plot file beside it), or a PSS (.pss) or\n"
    "            CSV (.csv) curve file\n"
    "  1991, 1999, 2013   the COMTRADE revision (none given: 1991)\n"
    "  ASCII, BINARY, BINARY32, FLOAT32   the data file's form (none: ASCII)\n"
    "  CFF       one single .cff file (revision 2013) instead of a .cfg/.dat pair\n"
    "The words after PLOTFILE go in any order and letter case. The files are\n"
    "written beside the plot file, named after it (case.cfg and case.dat).\n";

// The option words after the file name. A word left out unseen would give
// files of another form than the one asked for, so a word that matches
// nothing, or one beyond the three that are read, is refused: the returned
// text says which (empty when every word is known).
std::string parseOptions(const pp::Console& con, ConverterOptions& opt)
{
    std::string typeWord, cffWord;
    opt.REV.clear();
    const int last = static_cast<int>(con.args.size()) - 1;
    for (int k = 2; k <= last; ++k) {
        const std::string given = pp::ARGUM(con, k);
        if (given.empty())
            continue;
        if (k > 4)
            return "The option word \"" + given + "\" is one too many: at most three are read.";
        // Only the first 8 characters count, as the words are compared.
        std::string arg = given.substr(0, 8);
        UPSTRN(arg);
        arg = pp::rtrim(arg);
        if (arg == "1991" || arg == "1999" || arg == "2013")
            opt.REV = arg;
        else if (arg == "ASCII" || arg == "BINARY" || arg == "BINARY32" || arg == "FLOAT32")
            typeWord = arg;
        else if (arg == "CFF")
            cffWord = arg;
        else
            return "The option word \"" + given + "\" is not known.";
    }
    opt.DTYPE = typeWord == "BINARY" ? 2 : typeWord == "BINARY32" ? 3 : typeWord == "FLOAT32" ? 4 : 1;
    opt.KCFF = cffWord == "CFF" ? 1 : 0;
    return {};
}

std::string kindName(int kform)
{
    if (kform == 8)
        return "PSS FILE";
    if (kform == 10)
        return "CSV FILE";
    return pp::rtrim(std::string(pp::variantName(kform)));
}

} // namespace

std::vector<std::pair<std::string, std::uintmax_t>> sameBaseFiles(const std::string& path)
{
    const fs::path p(path);
    const std::string file = p.filename().string();
    // The stem of the last path component, as the outputs are named.
    const std::string stem = file.substr(0, file.rfind('.'));
    fs::path dir = p.parent_path();
    if (dir.empty())
        dir = ".";
    std::vector<std::pair<std::string, std::uintmax_t>> list;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() > stem.size() && n.compare(0, stem.size(), stem) == 0 && n[stem.size()] == '.' &&
            it->is_regular_file(ec))
            list.emplace_back(n, it->file_size(ec));
    }
    std::sort(list.begin(), list.end());
    return list;
}

int runTessiva(pp::Console& con)
{
    if (pp::asksForUsage(con)) {
        con.print(std::string(kAbout) + kUsage + "\n" + kWords);
        return 0;
    }
    if (pp::ARGUM(con, 1).empty())
        con.print(std::string(kAbout) + kUsage + "\n\n");
    ConverterOptions opt;
    opt.DTYPE = 1;
    opt.OSNAME = pp::GETSYSOP();
    opt.folder = con.workDir;
    // The words are checked before the file is looked for: a refused word
    // leaves nothing touched and asks for nothing.
    if (const std::string refused = parseOptions(con, opt); !refused.empty()) {
        con.print(refused + " Nothing was converted.\n" + kUsage + "\n");
        return 2;
    }
    DISPOS(con, opt.FILENAME, opt.KFORM, opt.OSNAME);
    if (opt.FILENAME.empty()) {
        con.print("No plot file was named: nothing to convert, no file written.\n");
        return 1;
    }
    std::string shown = opt.FILENAME;
    shown.resize(std::max<std::size_t>(254, shown.size()), ' ');
    con.print("\n           === Ok, ready to connect " + shown + "\n");

    pp::SharedData data;
    data.OSNAME = opt.OSNAME;
    data.FILENAME = con.resolve(opt.FILENAME).string();
    // The readers number the comma-separated curve file 11.
    data.KFORM = opt.KFORM == 10 ? 11 : opt.KFORM;
    // The converter keeps no log: the readers' header lines are dropped. A
    // reader of fixed-size binary records hands them to `records` instead of
    // holding every value; the writers then read them again from the file.
    RecordFile records(data.FILENAME);
    const pp::ReaderIo io{con.out(), nullptr, true, [&con](double s) { pp::WAIT(con, s); }, &records};
    try {
        switch (pp::readPlotFile(data, io)) {
        case pp::ReadOutcome::Read: break;
        case pp::ReadOutcome::MultiRun:
            con.print("\nA file of several runs is not converted: no file written.\n");
            return 1;
        case pp::ReadOutcome::NoReader:
            con.print("\nFiles of the kind " + kindName(opt.KFORM) +
                      " are not supported yet by the converter: no file written.\n");
            return 1;
        }
        if (data.hdr.IHSPL4 != 0) {
            con.print("\n" + pp::comtradeScanRefusal() + "\n");
            return 1;
        }
        COMTRADE(data, opt, 50.0, con.out(), GETZONE(), records.used() ? &records : nullptr);
    } catch (const pp::PlotFileError& e) {
        con.print(std::string("\n") + e.what() + "\n");
        return 1;
    } catch (const ExportError& e) {
        con.print(std::string("\n") + e.what() + "\n");
        return 1;
    } catch (const common::FileWriteError& e) {
        con.print(std::string("\n") + e.what() + "\n");
        return 1;
    }
    con.print("\n");
    for (const auto& [name, size] : sameBaseFiles(data.FILENAME)) {
        std::string s = std::to_string(size);
        if (s.size() < 14)
            s.insert(0, 14 - s.size(), ' ');
        con.print(s + "  " + name + "\n");
    }
    return 0;
}

} // namespace cv
