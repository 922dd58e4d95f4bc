// rz-objstream roundtrip IN OUT | to-xml IN
// Reads an object-stream file (2-byte version code, 32-bit object count, the
// object records) and writes it back in the current layout, or prints the
// objects as XML elements. A damaged file is refused with the reason.
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"
#include "common/AtomicFile.h"
#include "linecable/model/LCCComponent.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "services/BoundedFile.h"
#include "services/StreamReader.h"
#include "tools/FileArgument.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamWriter>

#include <cstdio>
#include <cstring>
#include <iostream>


using namespace rz;

namespace {

int usage()
{
    std::cerr << "usage: rz-objstream roundtrip IN OUT\n"
                 "       rz-objstream to-xml IN\n";
    return 2;
}

// Loads the whole file; false (with the reason on stderr) when it is damaged.
// The file is opened by the bytes of its name as given, which need not be
// UTF-8; messages show the name decoded.
bool loadFile(const char* arg, TRorazodObjectList& list)
{
    const std::string path = ArgumentText(arg).toStdString();
    QByteArray bytes;
    try {
        bytes = ReadBoundedFile(ArgumentPath(arg), kMaxProjectFileBytes, "object-stream file");
    } catch (const std::exception& e) {
        std::cerr << "cannot open " << path << ": " << e.what() << "\n";
        return false;
    }
    TStreamReader f(bytes);
    try {
        const uint16_t version = f.UInt16("version code");
        const int32_t count = f.Int32("object count");
        TNodeNameList names;
        names.NewCir = true;
        LoadObjectList(f, list, count, nullptr, &names, version);
        if (f.Left() != 0)
            throw EStreamError(std::to_string(f.Left()) + " bytes follow the last object");
    } catch (const EObjectStreamError& e) {
        std::cerr << path << ": " << e.message().toStdString() << "\n";
        return false;
    } catch (const EStreamError& e) {
        std::cerr << path << ": " << e.what() << "\n";
        return false;
    }
    return true;
}

int roundTrip(const char* in, const char* out)
{
    TRorazodObjectList list(nullptr, true, nullptr, nullptr);
    if (!loadFile(in, list))
        return 1;
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    WriteUInt16(b, kObjectStreamVersion);
    WriteInt32(b, list.Count());
    SaveObjectList(b, list);
    try {
        common::AtomicFileWriter w(ArgumentPath(out));
        w.write(b.data().constData(), size_t(b.data().size()));
        w.commit();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

int toXml(const char* in)
{
    TRorazodObjectList list(nullptr, true, nullptr, nullptr);
    if (!loadFile(in, list))
        return 1;
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("objects"));
    WriteObjectListXml(list, w);
    w.writeEndElement();
    w.writeEndDocument();
    std::cout.write(xml.constData(), xml.size());
    return 0;
}

} // namespace

static int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegisterLCCClass();
    // File names stay the bytes they were given as.
    if (argc == 4 && std::strcmp(argv[1], "roundtrip") == 0)
        return roundTrip(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "to-xml") == 0)
        return toXml(argv[2]);
    return usage();
}

int main(int argc, char** argv)
{
    rz::RegisterXfmrClass();
    rz::RegisterBctranClass();
    // Whatever a damaged input still gets past the checks ends here with its
    // message rather than as an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rz-objstream: %s\n", e.what());
        return 1;
    }
}
