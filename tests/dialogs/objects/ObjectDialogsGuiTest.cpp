// The forms of the object dialogs: each rendered against its reviewed
// picture, the connection form's phase choice, and "View" of a plot file
// starting the configured plot program on the copy.
#include "dialogs/objects/PhaseColors.h"
#include "dialogs/objects/gui/AttachmentFileForm.h"
#include "dialogs/objects/gui/ConnForm.h"
#include "dialogs/objects/gui/SelectionDataForm.h"
#include "dialogs/objects/gui/ShapeForm.h"
#include "dialogs/objects/gui/TextForm.h"
#include "dialogs/objects/gui/WindowObjectDialogs.h"
#include "editor/gui/CircuitWindow.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/decorations/File.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "tests/support/GoldenFixture.h"
#include "tests/support/StandinRecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace object_dialogs_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

const char* const kGolden = "tests/dialogs/objects/golden";

// Renders a form at its preferred size, but at least 320 wide: a hint of 250 by 180 becomes 320 by
// 180, while one of 400 by 180 stays. The form is hidden again so that it does not remain open
// behind the next one.
QImage render(QDialog& form)
{
    form.adjustSize();
    form.resize(form.sizeHint().expandedTo(QSize(320, 0)));
    form.show();
    QApplication::processEvents();
    QImage image = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    form.hide();
    return image;
}

// The file form needs a viewer to be built, but its picture needs no file opened, so these calls
// do nothing.
struct NoViewer : FileViewer {
    void StartPlotProgram(const QString&) override {}
    void EditText(const QString&) override {}
    void OpenWithDesktop(const QString&) override {}
};

} // namespace

TEST(ObjectDialogs, FormsMatchTheirReviewedPictures)
{
    ScriptedUiServices ui;
    // A chooser that returns false acts as a cancelled colour dialog.
    const ColorChooser none = [](QColor&) { return false; };

    TRorazodConn conn(nullptr);
    conn.NumPhases = 3;
    conn.PhaseOffs = 2;
    // This value asks for the colour that belongs to the phase index, here 2, instead of naming a
    // colour itself.
    conn.Color = kPhaseColorByIndex;
    conn.Caption = "BUS1";
    conn.ShowLabel = true;
    TConnForm connForm(conn, ui, nullptr, none);
    compareWithGolden(render(connForm), "conn.png", kGolden);

    TRorazodText text(nullptr);
    text.BckCol = 0x80FFFF;
    text.FrmCol = 0x0000FF;
    TTextForm textForm(text, ui, nullptr, none);
    compareWithGolden(render(textForm), "text.png", kGolden);

    TRorazodShape shape(nullptr);
    shape.ShapeKind = TRorazodShape::skRectangle;
    shape.BrushStyle = 8;
    shape.FillColor = 0x00FF00;
    shape.FillColor2 = 0xFF0000;
    shape.Caption = "Area";
    TShapeForm shapeForm(shape, ui, nullptr, none);
    compareWithGolden(render(shapeForm), "shape.png", kGolden);

    TRorazodFile file(nullptr);
    file.FileName = "case.zod";
    file.SizeKB = 12;
    file.Caption = "Deck";
    NoViewer viewer;
    TRorazodFileForm fileForm(file, ui, viewer, "/", "/", nullptr);
    compareWithGolden(render(fileForm), "file.png", kGolden);

    CircuitDocument doc(ui);
    // Two components with the same support name and the same data names give the selection form a
    // common type to work on. "Imax" is left without a value of its own.
    for (const char* support : {"RESISTOR", "RESISTOR"}) {
        auto* c = new TRorazodComp(&doc.RootList);
        c->SupportName = support;
        c->SetDataCount(2);
        c->GetData(1)->Name = "R";
        c->GetData(1)->Value.SetFloat(10);
        c->GetData(2)->Name = "Imax";
        doc.RootList.AddObject(c);
        doc.SelectList.Add(c);
    }
    TSelectionDataForm selectionForm(doc, nullptr);
    // The form has to be prepared from the selection before it is rendered; a failure stops the
    // test here instead of comparing a picture of an unprepared form.
    ASSERT_TRUE(selectionForm.Prepare());
    selectionForm.cbSetCommonData->setChecked(true);
    selectionForm.cbSetOrder->setChecked(true);
    compareWithGolden(render(selectionForm), "selection.png", kGolden);
}

TEST(ObjectDialogs, ConnectionFormPhaseIndexAndCancel)
{
    ScriptedUiServices ui;
    TRorazodConn conn(nullptr);
    conn.Color = kPhaseColorByIndex;
    conn.PhaseOffs = 1;
    {
        TConnForm form(conn, ui, nullptr, [](QColor&) { return false; });
        // isHidden tells whether the field itself was hidden, so it works although the form is
        // never shown; isVisible would be false for any field here.
        EXPECT_TRUE(form.leVoltage->isHidden());
        // Setting the index from code does not emit activated, which Qt sends for a user's choice.
        // The test emits it by hand so that the form reacts.
        form.cbPhaseIndex->setCurrentIndex(3);
        emit form.cbPhaseIndex->activated(3);
        EXPECT_EQ(form.eLabel->text(), "3");
        EXPECT_EQ(form.Logic().Color, 0xFF0000u);
        // Items count from 0, so item 2 means three phases. With more than one phase the voltage
        // field appears.
        form.cbNumPhases->setCurrentIndex(2);
        emit form.cbNumPhases->activated(2);
        EXPECT_FALSE(form.leVoltage->isHidden());
        // Finishing with false is the Cancel path. The block then ends and destroys the form
        // before the connection is checked.
        EXPECT_FALSE(form.Finish(false));
    }
    // Cancelled: only the colour the dialog showed stays.
    EXPECT_EQ(conn.Color, 0xFF0000u);
    // The form had moved to phase index 3 and three phases; neither reaches the connection on
    // Cancel.
    EXPECT_EQ(conn.PhaseOffs, 1);
    EXPECT_EQ(conn.NumPhases, 1);
}

TEST(ObjectDialogs, ViewOfAPlotFileStartsThePlotProgramOnTheCopy)
{
    TempDir dir;
    // The folder ends in a slash because file names are appended to it directly below.
    const QString results = QString::fromStdString(dir.path().string()) + "/";
    const QString recordFile = results + "record.jsonl";
    ScriptedUiServices ui;
    TSettings settings(ui);
    // The configured plot program is replaced by a helper that writes down how it was started. The
    // record file is how the test sees the arguments.
    settings.Plot_Cmd = standinPath();
    setStandinEnvironment(settings, recordFile, {});
    CircuitWindowHost host;
    auto* window = new CircuitWindow(host, ui, settings);
    window->document().Settings.ResultDir = results;
    WindowObjectDialogs dialogs(*window, ui, settings, nullptr);

    TRorazodFile file(nullptr);
    file.SetBytes(QByteArray("plot data"));
    // The stored name is a full path with backslashes. Only its last part is used for the copy, so
    // the program receives "result.pl4" inside the result folder.
    file.FileName = "C:\\runs\\result.pl4";
    // The real dialogs object is passed as the viewer, so View goes through the same route as in
    // the application.
    FileFormLogic logic(file, ui, dialogs, results, results);
    logic.View();
    // The program runs as its own process, so its record appears some time after View has
    // returned.
    ASSERT_TRUE(waitUntil([&] { return !readStandinRecord(recordFile).empty(); }, 20000));
    const std::vector<StandinStart> starts = readStandinRecord(recordFile);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].argv, QStringList{results + "result.pl4"});
    EXPECT_TRUE(ui.messages().isEmpty());
    delete window;
}

} // namespace object_dialogs_gui_test
