#include "tests/fuzz/FuzzCircuit.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"

#include "linecable/model/LCCComponent.h"
#include "model/ComponentLibrary.h"
#include "model/Template.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

QByteArray supportImage(uint8_t kind, bool withData)
{
    rz::TTemplate t;
    t.Kind = kind;
    t.Standard = 1;
    if (withData) {
        rz::SUPData r;
        r.Name.setText("R");
        r.Units.setText("Ohm");
        r.Default = 1;
        t.SetData(1, r);
        rz::SUPData l;
        l.Name.setText("L");
        l.Units.setText("mH");
        t.SetData(2, l);
    }
    rz::SUPNode from;
    from.Name.setText("From");
    from.NumPhases = 1;
    from.PosX = -20;
    t.SetNode(1, from);
    rz::SUPNode to = from;
    to.Name.setText("To");
    to.PosX = 20;
    to.NumPhases = 3;
    t.SetNode(2, to);
    return t.SaveToData();
}

} // namespace

void openSmallLibrary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    rz::RegisterXfmrClass();
    rz::RegisterBctranClass();
    rz::RegisterLCCClass();
    // Support files missing from the library are looked for on disk: only in
    // the working folder, not in every folder of PATH.
    rz::ComponentLibrary().SetSearchFolders(QString(), {});
    QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    const QString lib = dir.filePath(QStringLiteral("Rorazod.scl"));
    auto a = rz::ZipArchive::createEmpty(lib);
    // One support file per object class the readers build differently.
    const struct {
        const char* name;
        uint8_t kind;
        bool data;
    } kinds[] = {{"RLC.sup", 0, true},     {"GROUP.sup", 38, false}, {"LCC.sup", 37, true},
                 {"BCTRAN.sup", 39, true}, {"XFMR.sup", 42, true},   {"MODEL.sup", 22, true},
                 {"USERDEF.sup", 23, true}, {"SWITCH.sup", 4, true}, {"PROBE.sup", 9, false},
                 {"COMTRADE.sup", 56, true}, {"LINE3.sup", 55, true}, {"BUS3.sup", 54, true},
                 {"SM.sup", 7, true},        {"TYPE94_I.sup", 46, true}};
    for (const auto& k : kinds)
        a->setData(a->add(k.name), supportImage(k.kind, k.data));
    a->saveToFile(lib);
    if (!rz::OpenComponentLibrary(lib)) {
        std::fprintf(stderr, "cannot open the fuzz library\n");
        std::abort();
    }
    // The temporary folder and its archive go when `dir` does; the library
    // stays in memory.
}

} // namespace fuzz
