// rz-dialog [--ok] NAME.sup: makes a component from the support file (a file
// on disk, else the entry of the standard component library) in a scratch
// circuit, opens its data dialog and, after OK, prints what the component
// holds. --ok confirms the dialog at once, without showing it (for scripts).
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"
#include "app/gui/QtUiServices.h"
#include "app/gui/SharedChart.h"
#include "dialogs/compdata/gui/CompDataDialogs.h"
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/network/gui/NetworkDialogs.h"
#include "dialogs/network/gui/NetworkForms.h"
#include "dialogs/machines/gui/MachineDialogs.h"
#include "dialogs/machines/gui/MultiMassForm.h"
#include "dialogs/models/gui/PhaseAndType94Dialogs.h"
#include "dialogs/models/gui/ModelDataDialogs.h"
#include "dialogs/models/gui/ThreePhaseForm.h"
#include "dialogs/userdef/gui/UserDefDialogs.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "services/ScriptedUiServices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <iostream>

using namespace rz;

namespace {

int usage()
{
    std::cerr << "usage: rz-dialog [--ok] NAME.sup\n";
    return 2;
}

// The returned string is a temporary. Callers that take c_str() from it do so inside the same full
// expression, such as one printf call, because the pointer dies at the end of that statement.
std::string u8(const QString& s) { return s.toStdString(); }

// The standard component library: beside the program, else where the build
// puts it.
bool openLibrary()
{
    // applicationDirPath needs the application object, which main builds before it calls run.
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& rel : {QStringLiteral("Rorazod.scl"), QStringLiteral("../../library/Rorazod.scl"),
                               QStringLiteral("../../app/Rorazod.scl")}) {
        const QString path = here.filePath(rel);
        // A file that exists but cannot be opened does not end the search; the next place is
        // tried, and the first library that opens is used.
        if (QFileInfo::exists(path) && OpenComponentLibrary(QDir::cleanPath(path)))
            return true;
    }
    return false;
}

void print(const TRorazodComp& c)
{
    // The casts to int make fields print as numbers, since a stream writes a byte-sized integer as
    // a character.
    std::cout << "support " << u8(TRorazodComp::BareSupportName(c.SupportName)) << ", kind " << int(c.Kind) << "\n"
              << "label \"" << u8(c.Caption) << "\", comment \"" << u8(c.Comment) << "\", order " << c.Order
              << ", output " << int(c.Output) << ", phases " << int(c.NumPhases) << ", $Vintage,1 "
              << (c.HighRes ? "on" : "off") << ", hidden " << (c.IsHidden() ? "yes" : "no") << "\n";
    std::cout << "data " << c.DataCount() << "\n";
    for (int i = 1; i <= c.DataCount(); ++i) {
        // Data are numbered from 1 in the printout and in GetDataText, but GetItem counts from 0,
        // so datum 1 is item 0. The nodes below follow the same rule.
        const TData* d = c.Data.GetItem(i - 1);
        // printf and cout are mixed here; their output stays in order because the standard streams
        // are left synchronised with stdio. The column widths count bytes, so a name with
        // non-ASCII letters gets less padding.
        std::printf("  %3d %-12s = %-16s %s\n", i, u8(d->Name).c_str(), u8(c.GetDataText(i)).c_str(),
                    u8(d->Unit).c_str());
    }
    std::cout << "nodes " << c.NodeCount() << "\n";
    for (int i = 1; i <= c.NodeCount(); ++i) {
        const TNode* n = c.Nodes.GetItem(i - 1);
        std::printf("  %3d %-12s = %-6s phases %d%s\n", i, u8(n->Name).c_str(), u8(n->DeckName).c_str(),
                    int(n->NumPhases), n->Enabled ? "" : " (disabled)");
    }
    if (c.Nonlinear) {
        std::cout << "characteristic kind " << int(c.Nonlin.Kind) << ", points " << c.Nonlin.PointCount() << "\n";
        // The characteristic's values are numbered in one flat row, two to a point: point 3 is
        // read from values 5 and 6.
        for (int i = 1; i <= c.Nonlin.PointCount(); ++i)
            std::printf("  %-16s %-16s\n", u8(c.Nonlin.GetValueText(2 * i - 1)).c_str(),
                        u8(c.Nonlin.GetValueText(2 * i)).c_str());
    }
}

// Gives the status of the program: 2 for a wrong command line, 1 when no component could be made
// or its dialog was not accepted, 0 after printing.
int run(int argc, char** argv)
{
    bool confirm = false;
    QString name;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ok")
            confirm = true;
        else if (!a.empty() && a[0] == '-')
            return usage();
        else if (name.isEmpty())
            name = QString::fromLocal8Bit(argv[i]);
        else
            return usage();
    }
    if (name.isEmpty())
        return usage();

    QtUiServices ui;
    // A file on disk wins over a library entry of the same name, and the library is opened only
    // when there is no such file.
    const bool onDisk = QFileInfo(name).isFile();
    if (!onDisk && !openLibrary()) {
        std::cerr << "rz-dialog: " << u8(name) << " is not a file, and the standard component library was not found\n";
        return 1;
    }
    // The loader's messages go to the console.
    ScriptedUiServices loading;
    bool read = false;
    std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(loading, name, !onDisk, read);
    if (!read) {
        const QStringList why = loading.messages();
        std::cerr << "rz-dialog: " << (why.isEmpty() ? "cannot read " + u8(name) : u8(why.join(u' '))) << "\n";
        return 1;
    }
    CircuitDocument doc(ui);
    // The object stays in the unique_ptr until the cast shows it is a component, so the refusal
    // below frees it on return.
    std::unique_ptr<TRorazodObject> made = CreateObject(ClassOfSupportKind(t->Kind), doc.ActiveList);
    auto* comp = dynamic_cast<TRorazodComp*>(made.get());
    if (!comp) {
        std::cerr << "rz-dialog: kind " << int(t->Kind) << " of " << u8(name) << " makes no component\n";
        return 1;
    }
    // Ownership must be given up before the list gets the pointer: made is destroyed before doc
    // when run ends, and would otherwise delete an object the list still points to.
    made.release();
    doc.ActiveList->AddObject(comp);
    comp->SupportName = onDisk ? name : TRorazodComp::BareSupportName(name);
    comp->ApplyTemplate(*t, true, true, true, false);

    // The services hold only the address of this chart window, so it has to live until EditData
    // has returned.
    SharedChartWindow chart({}, nullptr);
    CompDataServices services;
    services.Chart = &chart;
    // Stays empty without --ok. With it, the function presses the form's OK and then reads the
    // result, so a form whose OK handler does not accept counts as not confirmed.
    std::function<bool(TCompDataForm&)> modal;
    if (confirm)
        modal = [](TCompDataForm& f) {
            f.OkClick();
            return f.result() == QDialog::Accepted;
        };
    RegisterCompDataDialogs(doc.Editors(), ui, services, {}, modal);
    NetworkModals modals;
    modals.Data = modal;
    // Forms with an OK handler of another name or a type of their own need a separate function;
    // here it is OkButtonClick.
    if (confirm)
        modals.Probe = [](TProbeForm& f) {
            f.OkButtonClick();
            return f.result() == QDialog::Accepted;
        };
    RegisterNetworkDialogs(doc.Editors(), ui, services, {}, {}, modals);
    RegisterUserDefDialogs(doc.Editors(), ui, services, {}, {}, {}, modal);
    MachineModals machineModals;
    machineModals.Data = modal;
    if (confirm)
        machineModals.MultiMass = [](TMultiMassForm& f) {
            f.OkClick();
            return f.result() == QDialog::Accepted;
        };
    RegisterMachineDialogs(doc.Editors(), ui, services, {}, machineModals);
    ModelDialogModals modelModals;
    modelModals.Data = modal;
    RegisterModelDataDialogs(doc.Editors(), ui, services, {}, {}, {}, {}, modelModals);
    PhaseAndType94Modals phaseModals;
    phaseModals.Data = modal;
    if (confirm)
        phaseModals.ThreePhase = [](TThreePhaseForm& f) {
            f.OkBtnClick();
            return f.result() == QDialog::Accepted;
        };
    RegisterPhaseAndType94Dialogs(doc.Editors(), ui, services, {}, {}, phaseModals);
    // The editors must all be registered by now, as this call opens the dialog. False covers both
    // a cancelled dialog and a kind without one, and nothing is printed then.
    if (!comp->EditData()) {
        std::cerr << "rz-dialog: cancelled, or this kind has no data dialog yet\n";
        return 1;
    }
    print(*comp);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Class registration has to come before run, which makes the component through CreateObject.
    rz::RegisterXfmrClass();
    rz::RegisterBctranClass();
    // Qt requires the QApplication before any widget, and run creates the chart window and the
    // dialogs.
    QApplication app(argc, argv);
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "rz-dialog: " << e.what() << "\n";
        return 1;
    }
}
