// What the connection, shape and attachment-file dialogs do without their
// widgets: phase colours, a wire coloured by its phase, the voltage's colour
// and its conversion errors, arrow sizes, the caption turn, and the copy
// "View" writes.
#include "dialogs/objects/ConnFormLogic.h"
#include "dialogs/objects/FileFormLogic.h"
#include "dialogs/objects/PhaseColors.h"
#include "dialogs/objects/ShapeFormLogic.h"
#include "model/Connections.h"
#include "model/decorations/File.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace object_forms_logic_test {

using namespace rz;
using namespace testsupport;

namespace {

// Notes each call as a verb and a path in one list, so a single comparison checks which program
// was chosen, on what file and how often.
struct RecordingViewer : FileViewer {
    QStringList calls;
    void StartPlotProgram(const QString& path) override { calls << "plot " + path; }
    void EditText(const QString& path) override { calls << "edit " + path; }
    void OpenWithDesktop(const QString& path) override { calls << "desktop " + path; }
};

} // namespace

TEST(ConnFormLogic, PhaseIndexGivesLabelAndColour)
{
    ScriptedUiServices ui;
    TRorazodConn conn(nullptr);
    ConnFormLogic logic(conn, ui);
    logic.SetPhaseIndex(3);
    EXPECT_EQ(logic.Label, "3");
    EXPECT_EQ(logic.Color, 0xFF0000u);
    // Index 0 and index 26 both give colour 0, while 24 still has a colour of its own.
    logic.SetPhaseIndex(0);
    EXPECT_EQ(logic.Color, 0u);
    logic.SetPhaseIndex(26);
    EXPECT_EQ(logic.Color, 0u);
    EXPECT_EQ(PhaseColor(24), 0xE22B8Au);
    // Accept stores the index and its label even where the index has no colour of its own.
    logic.Accept();
    EXPECT_EQ(conn.PhaseOffs, 26);
    EXPECT_EQ(conn.Caption.get(), "26");
}

TEST(ConnFormLogic, WhiteWireCancelledTakesItsPhaseColour)
{
    // The colour is resolved when the logic is built, so it is known before any edit. Reject then
    // writes it to the connection: with phase 2 the placeholder value is replaced by 0x00FF00.
    const struct { int phase; uint32_t colour; } table[] = {{2, 0x00FF00}, {0, 0x000000}, {13, 0xC0DCC0}};
    for (const auto& row : table) {
        ScriptedUiServices ui;
        TRorazodConn conn(nullptr);
        conn.Color = kPhaseColorByIndex;
        conn.PhaseOffs = uint8_t(row.phase);
        ConnFormLogic logic(conn, ui);
        EXPECT_EQ(logic.Color, row.colour);
        logic.Reject();
        EXPECT_EQ(conn.Color, row.colour) << row.phase;
    }
    // A wire of its own colour keeps it.
    ScriptedUiServices ui;
    TRorazodConn conn(nullptr);
    conn.Color = 0x123456;
    ConnFormLogic logic(conn, ui);
    // Choosing phase 3 changes the logic's colour, but this connection did not start with the
    // by-phase value, so Reject leaves it alone.
    logic.SetPhaseIndex(3);
    logic.Reject();
    EXPECT_EQ(conn.Color, 0x123456u);
}

TEST(ConnFormLogic, VoltageColoursTheSwatchAndGuardsTheColourChoice)
{
    // Band i starts at i * 100 and has the colour 0x10 + i. A voltage of 250 lies above the start
    // of band 2 at 200 and below band 3 at 300, which gives 0x12.
    TPSColors bands{};
    for (size_t i = 0; i < bands.size(); ++i) {
        bands[i].Vmin = double(i) * 100;
        bands[i].Color = uint32_t(0x10 + i);
    }
    // The bands are shared by the whole program, so the old ones are kept and put back at the end
    // of the test.
    const TPSColors saved = ConnectionVoltageBands();
    SetConnectionVoltageBands(bands);
    ScriptedUiServices ui;
    TRorazodConn conn(nullptr);
    conn.NumPhases = 3;
    conn.Color = 0x0000AA;
    ConnFormLogic logic(conn, ui);
    ASSERT_TRUE(logic.VoltageShown());
    EXPECT_TRUE(logic.ColorPressed());  // 0 kV: free choice

    logic.VoltageEdited("250");
    EXPECT_EQ(logic.Color, 0x12u);
    // With a voltage set, the colour follows from its band, so a free choice is refused.
    EXPECT_FALSE(logic.ColorPressed());

    // The last character is the letter O. Typing stays silent, since a half-typed number is normal
    // there; the message comes when the colour button is pressed.
    logic.VoltageEdited("25O");  // not a number: the swatch stays, nothing is thrown
    EXPECT_EQ(logic.Color, 0x12u);
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(logic.ColorPressed());
    EXPECT_EQ(ui.messages(), QStringList{"\"25O\" is not a valid voltage."});

    // One phase: the voltage is not in use, the colour is free.
    logic.SetPhasesItem(0);
    EXPECT_TRUE(logic.ColorPressed());
    // The voltage is typed while one phase is chosen and still counts once three phases are back,
    // so Accept stores 110.
    logic.VoltageEdited("110");
    logic.SetPhasesItem(2);
    logic.Accept();
    EXPECT_EQ(conn.kV, 110.0f);
    EXPECT_EQ(conn.NumPhases, 3);
    SetConnectionVoltageBands(saved);
}

TEST(ShapeFormLogic, ArrowSizesAreItemsPlusThreeAndTheTurnStays)
{
    TRorazodShape arrow(nullptr);
    arrow.ShapeKind = TRorazodShape::skArrow;
    arrow.ArrowSize1 = 8;
    arrow.ArrowSize2 = 0;  // an old record without a size
    ShapeFormLogic logic(arrow);
    // The form holds the size less 3, so 8 becomes item 5. A stored size of 0 would give -3 and is
    // held at item 0, and Accept therefore turns it into size 3.
    EXPECT_EQ(logic.ArrowSizeLeft, 5);
    EXPECT_EQ(logic.ArrowSizeRight, 0);
    logic.ArrowSizeLeft = 0;
    logic.Accept();
    EXPECT_EQ(arrow.ArrowSize1, 3);
    EXPECT_EQ(arrow.ArrowSize2, 3);

    // The caption turn goes to the shape at once: Cancel keeps it.
    TRorazodShape box(nullptr);
    box.ShapeKind = TRorazodShape::skRectangle;
    box.CapAngl = 270;
    ShapeFormLogic turned(box);
    turned.TurnCaption();
    // A turn adds 90 degrees and wraps at 360: 270 goes to 0, then to 90. Accept is not called,
    // yet the shape has already changed.
    EXPECT_EQ(box.CapAngl, 0);
    turned.TurnCaption();
    EXPECT_EQ(box.CapAngl, 90);
}

TEST(FileFormLogic, ViewCopiesAreNamedInsideTheResultFolder)
{
    // The copy's name is the part after the last slash or backslash, whatever the platform. If
    // that part is empty, "." or "..", the result is empty and there is nothing to view.
    const struct { const char* stored; const char* copy; } names[] = {
        {"result.pl4", "result.pl4"}, {"C:\\runs\\case.LIS", "case.LIS"}, {"..\\x.sh", "x.sh"},
        {"../../etc/profile", "profile"}, {"dir/..", ""}, {"a\\.", ""}, {"trailing/", ""}};
    for (const auto& n : names)
        EXPECT_EQ(ViewCopyName(n.stored), n.copy) << n.stored;
    // The extension is compared without regard to case. Scripts, programs and desktop entries go
    // to the text editor, so their content is shown instead of being run; a name without an
    // extension goes there too.
    const struct { const char* name; ViewKind kind; } kinds[] = {
        {"a.Pl4", ViewKind::PlotProgram}, {"a.zod", ViewKind::TextEditor}, {"a.TXT", ViewKind::TextEditor},
        {"a.pdf", ViewKind::Desktop},     {"a.sh", ViewKind::TextEditor},  {"a.Desktop", ViewKind::TextEditor},
        {"a.EXE", ViewKind::TextEditor},  {"noext", ViewKind::TextEditor}, {"a.bat", ViewKind::TextEditor}};
    for (const auto& k : kinds)
        EXPECT_EQ(ViewKindOf(k.name), k.kind) << k.name;
}

TEST(FileFormLogic, ViewWritesADataCopyAndRefusesWhatNamesNoFile)
{
    TempDir dir;
    const QString results = QString::fromStdString(dir.path().string()) + "/";
    ScriptedUiServices ui;
    RecordingViewer viewer;
    TRorazodFile file(nullptr);
    file.SetBytes("#!/bin/sh\necho hi\n");
    file.FileName = "..\\x.sh";
    FileFormLogic logic(file, ui, viewer, results, results);
    logic.View();
    const QString copy = results + "x.sh";
    ASSERT_TRUE(QFileInfo::exists(copy));
    // The content is a script, but the copy carries no execute permission.
    EXPECT_FALSE(QFileInfo(copy).isExecutable());
    EXPECT_EQ(viewer.calls, QStringList{"edit " + copy});
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("#!/bin/sh\necho hi\n"));

    viewer.calls.clear();
    // The logic is kept and the record's name changed, so View has to read the name when it is
    // called, not when the logic was built.
    file.FileName = "sub/..";
    logic.View();
    EXPECT_TRUE(viewer.calls.isEmpty());
    EXPECT_EQ(ui.messages(), QStringList{"\"sub/..\" names no file to view."});

    ui.clear();
    // The name is a valid one this time, but the record has no bytes, so the message is about the
    // content and no viewer is called.
    TRorazodFile empty(nullptr);
    empty.FileName = "a.txt";
    FileFormLogic emptyLogic(empty, ui, viewer, results, results);
    emptyLogic.View();
    EXPECT_EQ(ui.messages(), QStringList{"Empty, nothing to show"});
    EXPECT_TRUE(viewer.calls.isEmpty());
}

} // namespace object_forms_logic_test
