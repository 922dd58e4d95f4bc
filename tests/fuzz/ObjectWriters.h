#pragma once
// A list the object readers accepted goes through both writers, as saving
// the circuit and exporting it would: neither may fail on it, and the
// written stream must load again.
#include "model/ObjectStream.h"
#include "services/StreamReader.h"
#include "model/ObjectXml.h"
#include "model/Objects.h"
#include "tests/fuzz/FuzzCircuit.h"
#include "tests/model/CircuitFixture.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void writeBothAndReload(const rz::TRorazodObjectList& list)
{
    QByteArray stream;
    {
        QBuffer out(&stream);
        out.open(QIODevice::WriteOnly);
        rz::WriteUInt16(out, rz::kObjectStreamVersion);
        rz::WriteInt32(out, list.Count());
        rz::SaveObjectList(out, list);
    }
    QByteArray xml;
    {
        QXmlStreamWriter w(&xml);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("circuit"));
        rz::WriteObjectListXml(list, w);
        w.writeEndElement();
        w.writeEndDocument();
    }

    rz::test::TestCircuit again;
    rz::TStreamReader in(stream);
    try {
        const uint16_t version = in.UInt16();
        const int32_t count = in.Int32();
        rz::TNodeNameList names;
        names.NewCir = true;
        rz::LoadObjectList(in, again.list, count, nullptr, &names, version);
    } catch (const rz::EStreamError& e) {
        std::fprintf(stderr, "the written object stream does not load again: %s\n", e.what());
        std::abort();
    }
}

} // namespace fuzz
