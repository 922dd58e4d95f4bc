// Engine listings as the circuit window reads them after a run: error
// flags, steady-state sections and writer blocks, for the first run and a
// later one, into a circuit with one component of every kind that takes
// values. A listing may fail the read; it must never read out of bounds.
#include "model/Objects.h"
#include "model/components/COMTRADE.h"
#include "model/components/Line3.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "runs/ListingReader.h"

#include <cstdint>
#include <initializer_list>

namespace fuzz_runlisting {

namespace {

template <class T>
T& add(rz::TRorazodObjectList& top, int kind, std::initializer_list<const char*> nodes, int phases,
       std::initializer_list<double> data)
{
    auto* c = new T(&top);
    c->Kind = uint8_t(kind);
    c->SetNodeCount(int(nodes.size()));
    int n = 0;
    for (const char* name : nodes) {
        rz::TNode& node = *c->Nodes.GetItem(n++);
        node.NumPhases = uint8_t(phases);
        node.PhaseIndex = phases > 1 ? 1 : 0;
        node.DeckName = QString::fromLatin1(name);
    }
    c->SetDataCount(int(data.size()));
    int i = 0;
    for (double x : data)
        c->SetDataValue(++i, x);
    top.AddObject(c);
    return *c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int run : {0, 1}) {
        rz::TRorazodObjectList top(nullptr, true, nullptr, nullptr);
        add<rz::TRorazodProbe>(top, 9, {"BUS"}, 3, {0, 50, 0}).CaptureSteadyState = true;
        add<rz::TRorazodProbe>(top, 8, {"BUSA", "SWB", "SWC"}, 1, {0, 50, 0}).CaptureSteadyState = true;
        add<rz::TRorazodProbe>(top, 9, {"PV"}, 3, {0, 50, 0.1}).AuxNumber = 4;
        add<rz::TRorazodProbe>(top, 8, {"PI", "PJ"}, 3, {0, 50, 0.1}).AuxNumber = 6;
        add<rz::TRorazodModel>(top, 48, {"OUT"}, 1, {0, 0, 0, 0, 0, 1, 4, 5});
        add<rz::TRorazodModel>(top, 48, {"OUT"}, 1, {1});
        add<rz::TRorazodCOMTRADE>(top, 56, {"OUT"}, 1, {0, 2, 1, 2});
        auto& line = add<rz::TRorazodLine3>(top, 55, {"LN", "RN", "LM", "RM"}, 3, {});
        line.LeftFlag = line.RightFlag = 1;
        rz::TLisContext context;
        context.RunCount = 2;
        context.MergeFiles = [](const rz::TRorazodCOMTRADE&) { return true; };
        context.WriteComtrade = [](rz::TRorazodCOMTRADE&, const QString&, const QByteArray&, int, double) {};
        QStringList errors;
        try {
            rz::ReadLisText(text, context, top, errors, run, 31, true, true);
        } catch (const rz::ELisError&) {
        }
    }
    return 0;
}

} // namespace fuzz_runlisting
