// rz-sup dump|resave FILE.sup: shows a support file's contents, or writes it
// back in the current layout (older layouts are converted on the way).
#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "model/Template.h"
#include "services/BoundedFile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <iostream>

using namespace rz;

namespace {

int usage()
{
    std::cerr << "usage: rz-sup dump|resave FILE.sup\n";
    return 2;
}

// Returns UTF-8 bytes by value. Where a printf argument takes c_str() of the result, the temporary
// string lives until the whole call is over.
std::string u8(const QString& s) { return s.toStdString(); }

// The layout number comes in as `major` because run() reads it from the file's bytes, not from the
// parsed template.
void dump(const TTemplate& t, int major)
{
    // std::hex stays set on the stream, so std::dec must follow the version or the later counts
    // would print in hexadecimal too.
    std::cout << "layout " << major << ", version 0x" << std::hex << t.Version << std::dec << "\n"
              << "kind " << int(t.Kind) << ", standard " << int(t.Standard) << ", output " << int(t.OutputEnable)
              << ", high precision " << int(t.HighPrecision) << ", nonlinear " << int(t.Nonlinear)
              << ", multi-phase " << int(t.MultiPhase) << "\n";
    std::cout << "data " << t.DataCount() << "\n";
    // Data and nodes are numbered from 1, so both loops include the count itself.
    for (int i = 1; i <= t.DataCount(); ++i) {
        const SUPData d = t.GetData(i);
        // These rows go through stdio and the headings through std::cout. They come out in order
        // only while the two stay synchronised, which is the default.
        std::printf("  %2d %-12s default %.10g min %.10g max %.10g unit %-12s digits %d/%d page %d param %d\n", i,
                    u8(d.Name.text()).c_str(), d.Default, d.Min, d.Max, u8(d.Units.text()).c_str(), d.Digits,
                    d.DigitsHigh, d.Page, d.Param);
    }
    std::cout << "nodes " << t.NodeCount() << "\n";
    for (int i = 1; i <= t.NodeCount(); ++i) {
        const SUPNode n = t.GetNode(i);
        std::printf("  %2d %-12s kind %d pos %d phases %d at (%d, %d)%s\n", i, u8(n.Name.text()).c_str(), n.Kind,
                    n.Pos, n.NumPhases, n.PosX, n.PosY, n.Internal ? " internal" : "");
    }
    const TRorazodIcon& ic = t.Image.Icon();
    std::cout << "icon " << (ic.IsVector ? "vector, " + std::to_string(ic.Elements.Count()) + " elements" : "bitmap")
              << ", scale " << int(t.Image.ScaleIconX) << "x" << int(t.Image.ScaleIconY) << ", picture "
              << (t.Image.Picture ? std::to_string(t.Image.Picture->data.size()) + " bytes" : "none") << "\n";
    std::cout << "pages " << u8(t.PageTexts) << "\n";
    // The help is held as code page 1252 bytes, unlike the QString texts above, and is passed with
    // its explicit length.
    std::cout << "help\n" << common::cp1252ToUtf8(std::string_view(t.Help.constData(), size_t(t.Help.size()))) << "\n";
}

} // namespace

static int run(int argc, char** argv)
{
    if (argc != 3)
        return usage();
    const std::string cmd = argv[1];
    // The command is checked before the file is opened, so a mistyped one ends with status 2 and
    // reads nothing.
    if (cmd != "dump" && cmd != "resave")
        return usage();
    // The name stays the bytes it was given as.
    QByteArray bytes;
    try {
        bytes = ReadBoundedFile(std::filesystem::path(std::string(argv[2])), kMaxSupportFileBytes, "support file");
    } catch (const common::FileReadError& e) {
        std::cerr << "rz-sup: " << e.what() << "\n";
        return 1;
    }
    TTemplate t;
    QString why;
    if (!t.ReadFromData(bytes, &why)) {
        std::cerr << "rz-sup: " << argv[2] << ": " << why.toStdString() << "\n";
        return 1;
    }
    if (cmd == "dump") {
        dump(t, TTemplate::SupportFileVersion(bytes));
        return 0;
    }
    try {
        // The new contents are complete in memory before the input file itself is replaced: if
        // SaveToData throws, the file has not been touched.
        const QByteArray out = t.SaveToData();
        common::writeFileAtomically(argv[2], std::string_view(out.constData(), size_t(out.size())));
    } catch (const std::exception& ex) {
        std::cerr << "rz-sup: " << ex.what() << "\n";
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // Whatever a damaged input still gets past the checks ends here with its
    // message rather than as an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rz-sup: %s\n", e.what());
        return 1;
    }
}
