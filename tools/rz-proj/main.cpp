// rz-proj convert IN OUT [--library FILE] | dump IN [--library FILE]
// Opens a project file of any form and saves it under OUT in the form its
// extension asks for (".xml" the XML form, anything else the compressed
// form), or prints the project's header, objects and Variables. Messages the
// program would show go to stderr; a project that cannot be read or written
// ends with status 1, and so does an XML project with a component that could
// not be read or placed (an XML project is read with the component library,
// --library): the command would otherwise go on with another circuit than
// the file's, and writes nothing. Saving in the XML form refuses a component
// it cannot name by the library's support files (a MODELS component without
// --library), and a form that cannot keep everything says what it left.
#include "linecable/model/LCCComponent.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/ObjectXml.h"
#include "model/Traversal.h"
#include "services/BoundedFile.h"
#include "tools/FileArgument.h"
#include "tools/LibraryArgument.h"
#include "tools/LoadRefusal.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using namespace rz;

namespace {

int usage()
{
    std::cerr << "usage: rz-proj convert IN OUT [--library FILE]\n"
                 "       rz-proj dump IN [--library FILE]\n";
    return 2;
}

void printMessages(const ScriptedUiServices& ui)
{
    for (const QString& m : ui.messages())
        std::cerr << m.toStdString() << "\n";
}

void dumpList(const TRorazodCustomList& list, int depth)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TRorazodObject* o = list.GetItem(i);
        std::cout << std::string(size_t(depth) * 2, ' ') << ObjClassName(o->Class()).toStdString();
        if (IsComponentClass(o->Class())) {
            const auto* c = static_cast<const TRorazodComp*>(o);
            std::cout << " kind=" << int(c->Kind) << " support=" << c->SupportName.get().toStdString()
                      << " id=" << c->Id.toStdString() << " pos=" << c->Pos.x() << "," << c->Pos.y();
            for (int n = 1; n <= c->DataCount(); ++n)
                std::cout << " " << c->GetData(n)->Name.get().toStdString() << "=" << c->GetDataText(n).toStdString();
        }
        if (!o->Caption.isEmpty())
            std::cout << " caption=\"" << o->Caption.get().toStdString() << "\"";
        std::cout << "\n";
        if (const TRorazodObjectList* members = MemberListOf(const_cast<TRorazodObject*>(o)))
            dumpList(*members, depth + 1);
    }
}

void dump(CircuitDocument& doc)
{
    const TProjectHeader& h = doc.Header;
    std::printf("version 0x%04X\nobjects %d\ntopleft %d %d\n", unsigned(doc.StreamVersion), doc.RootList.Count(),
                doc.ViewTopLeft.x(), doc.ViewTopLeft.y());
    std::printf("DeltaT %.17g\nTmax %.17g\nXOPT %.17g\nCOPT %.17g\nSysFreq %.17g\nEPSILN %.17g\n", h.DeltaT, h.Tmax,
                h.Xopt, h.Copt, h.SysFreq, h.Epsiln);
    std::printf("IOUT %u IPLOT %u KSSOUT %d ICAT %d NENERG %d SimType %u\n", h.IOut, h.IPlot, h.KssOut, h.ICat,
                h.Nenerg, unsigned(h.SimType));
    dumpList(doc.RootList, 0);
    std::printf("variables %d NumSim %d IOPCVP %u UseParser %d\n", doc.Vars.Count(), doc.Vars.NumSim(),
                unsigned(doc.Vars.IOPCVP), int(doc.Vars.UseParser()));
    std::cout << doc.Vars.GetText().toStdString();
}

} // namespace

static int run(int argc, char** argv)
{
    rz::RegisterXfmrClass();
    rz::RegisterBctranClass();
    rz::RegisterLCCClass();
    QCoreApplication app(argc, argv);
    // File names stay the bytes they were given as.
    std::vector<const char*> args(argv + 1, argv + argc);
    const auto lib = std::find_if(args.begin(), args.end(), [](const char* a) { return std::string(a) == "--library"; });
    if (lib != args.end()) {
        if (lib + 1 == args.end())
            return usage();
        if (const std::string why = OpenLibraryArgument(*(lib + 1)); !why.empty()) {
            std::cerr << "cannot open the component library " << *(lib + 1) << ": " << why << "\n";
            return 1;
        }
        args.erase(lib, lib + 2);
    }
    if (args.size() < 2)
        return usage();
    const std::string cmd = args[0];
    if (!((cmd == "convert" && args.size() == 3) || (cmd == "dump" && args.size() == 2)))
        return usage();
    if (cmd == "convert" && !ArgumentIsUtf8(args[2])) {
        std::cerr << "rz-proj: " << args[2] << ": an output name must be UTF-8 text; nothing written\n";
        return 1;
    }

    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    try {
        const QString shown = ArgumentText(args[1]);
        const QByteArray data = ReadBoundedFile(ArgumentPath(args[1]),
                                                std::max(kMaxProjectFileBytes, kMaxXmlProjectBytes), "project file");
        if (!doc.OpenProjectData(data, shown)) {
            printMessages(ui);
            return 1;
        }
        printMessages(ui);
        ui.clear();
        if (const std::string why = XmlLoadRefusal(doc.LastXmlLoad); !why.empty()) {
            std::cerr << "rz-proj: " << args[1] << ": " << why << "; nothing written\n";
            return 1;
        }
        if (cmd == "dump") {
            dump(doc);
            return 0;
        }
        const QString out = QString::fromUtf8(args[2]);
        doc.FileName = out;
        if (!doc.WriteProjectFile(out, false)) {
            printMessages(ui);
            std::cerr << "cannot write " << args[2] << "\n";
            return 1;
        }
        // What a poorer form could not keep.
        printMessages(ui);
    } catch (const std::exception& e) {
        printMessages(ui);
        std::cerr << "rz-proj: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // Whatever still escapes ends here with its message rather than as an
    // abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "rz-proj: " << e.what() << "\n";
        return 1;
    }
}
