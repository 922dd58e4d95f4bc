// The vector icon editor's window, offscreen: the entry points, pointer
// scripts through the drawing area, the property and node grids, the
// commands, the clipboard and the files; pictures of the window.
#include "dialogs/icons/VectorIconDraw.h"
#include "dialogs/icons/VectorIconProperties.h"
#include "dialogs/icons/gui/VectorForm.h"
#include "editor/Clipboard.h"
#include "model/ComponentLibrary.h"
#include "services/ScriptedUiServices.h"
#include "tests/dialogs/icon_editors/Shots.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <vector>

#include <gtest/gtest.h>

using namespace rz;

namespace {

// Builds the drawing the tests share. The order is part of the contract: rectangle first, curve
// second, text third, then two nodes. Tests reach elements by a number from 1 through
// setEditElement and by an index from 0 through GetItem, so the rectangle is element 1 and item 0.
// Adding or reordering anything here shifts those numbers and the expected "3 elements".
TTemplate sampleTemplate()
{
    TTemplate t;
    t.Image.EditIcon().SetVectorMode(true);
    auto r = std::make_unique<TIconShape>();
    r->Kind = 1;
    r->Points = {QPoint(-10, -10), QPoint(10, 10)};
    r->Color = 0;
    // Icon colours carry red in the lowest byte, the reverse of Qt's QRgb. 0x0000FF is red here,
    // while 0x800000 on the curve below is a dark blue.
    r->BrushColor = 0x0000FF;  // red
    // The list takes over the element and leaves the unique_ptr null, so all fields are set before
    // the move.
    t.Image.EditIcon().Elements.Add(std::move(r));
    auto c = std::make_unique<TIconShape>();
    c->Kind = 6;
    c->BrushStyle = 1;
    c->Color = 0x800000;
    // Anchors and control points alternate as anchor, control, control, anchor: (-18, 15), (0, 15)
    // and (18, 15) are the anchors and the four others shape the two arcs. The Pictures test looks
    // for (-18, 5) as a control point and (0, 15) as an anchor.
    c->Points = {QPoint(-18, 15), QPoint(-18, 5), QPoint(-5, 18), QPoint(0, 15), QPoint(5, 12), QPoint(12, 18),
                 QPoint(18, 15)};
    t.Image.EditIcon().Elements.Add(std::move(c));
    auto txt = std::make_unique<TIconText>();
    txt->Text = QStringLiteral("R");
    txt->FontSize = 6;
    txt->PosX = 14;
    txt->PosY = -14;
    t.Image.EditIcon().Elements.Add(std::move(txt));
    t.SetNodeCount(2);
    // The node is changed in a local SUPNode and handed back through SetNode; nodes are numbered
    // from 1.
    SUPNode a = t.GetNode(1);
    a.Name.setText(QStringLiteral("IN"));
    a.PosX = -20;
    a.PosY = 0;
    t.SetNode(1, a);
    SUPNode b = t.GetNode(2);
    b.Name.setText(QStringLiteral("OUT"));
    b.PosX = 20;
    b.PosY = 0;
    t.SetNode(2, b);
    return t;
}

// Asks the drawing area for the position at each call, so a script given in icon coordinates need
// not know the zoom or the origin.
QPoint pixelOf(TVectorForm& form, QPoint icon) { return form.paintBox()->toPixel(icon); }

void clickAt(TVectorForm& form, QPoint icon, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::mouseClick(form.paintBox(), Qt::LeftButton, mods, pixelOf(form, icon));
}

// Drags in one jump from the start to the end, with no steps between. Code that needs several
// moves to recognise a drag would not be exercised by this.
void dragAt(TVectorForm& form, QPoint from, QPoint to)
{
    QWidget* box = form.paintBox();
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, pixelOf(form, from));
    // The move is built by hand so that it reports the left button as held: a move event has no
    // button of its own, and the held one goes in the buttons argument. sendEvent delivers it at
    // once, so it is handled before the release below.
    QMouseEvent move(QEvent::MouseMove, pixelOf(form, to), box->mapToGlobal(pixelOf(form, to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, pixelOf(form, to));
}

using icon_editor_shots::shot;

// One character per pixel: '.' white, '#' black, 'r' red, 'm' maroon, '?' other.
std::string pixelMap(const QImage& img)
{
    std::string out;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // The mask drops the alpha byte, so opaque white 0xFFFFFFFF compares as 0xFFFFFF.
            // These are QRgb values with red in the high byte: maroon is 0x800000 here but
            // 0x000080 in an icon.
            const QRgb c = img.pixel(x, y) & 0xFFFFFF;
            out += c == 0xFFFFFF ? '.' : c == 0 ? '#' : c == 0xFF0000 ? 'r' : c == 0x800000 ? 'm' : '?';
        }
        // Each row ends in a newline, so a difference in width or height also breaks the
        // comparison and a failing map prints as a picture.
        out += '\n';
    }
    return out;
}

} // namespace

// One form is taken through its ways of closing, with prepareSupIcon starting each round afresh.
// Answers are queued in the scripted services before the action that asks, because the question is
// put and answered inside that call.
TEST(VectorForm, CancelLeavesTheTemplateAndDoneInflatesAnEmptyFrame)
{
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    TTemplate t = sampleTemplate();
    // The saved bytes are the reference for the template being untouched: the cut below works on
    // the form's own elements, and t must still save to the same bytes after the answer No.
    const QByteArray before = t.SaveToData();
    form.prepareSupIcon(t);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vector graphic editor"));
    EXPECT_FALSE(form.action(QStringLiteral("OpenSup"))->isEnabled());
    EXPECT_EQ(form.statusText(2), QStringLiteral("3 elements"));
    EXPECT_EQ(form.elementBox()->value(), 1);  // the first element selected
    EXPECT_TRUE(form.shapeEditorShown());
    form.editor().selectAll();
    form.CutClick();
    EXPECT_EQ(form.editor().elements().Count(), 0);
    // A changed drawing is not dropped without a question: Escape asks,
    // Cancel keeps the editor open with the drawing, No drops it.
    ui.queueResult(ModalResult::Cancel);
    QTest::keyClick(&form, Qt::Key_Escape);
    // Asserted rather than expected, since first() on an empty list is not allowed.
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages().first(), QStringLiteral("Icon has been modified.\nSave changes?"));
    EXPECT_TRUE(form.isVisible());
    ui.queueResult(ModalResult::No);
    form.reject();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(t.SaveToData(), before);
    // Yes keeps what was drawn, as Done does.
    form.prepareSupIcon(t);
    form.show();
    form.editor().selectAll();
    form.CutClick();
    ui.queueResult(ModalResult::Yes);
    form.close();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Unchanged, it closes at once.
    ui.clear();
    // The messages were cleared above, so the empty list checked below speaks for this round
    // alone. It also shows that preparing the form again forgets the changes of the previous
    // round.
    form.prepareSupIcon(t);
    form.show();
    form.reject();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(form.result(), QDialog::Rejected);

    // With all four edges at 0 the frame has no extent; finishing must widen it to 20 units on
    // each side of the origin.
    t.Image.EditIcon().BRect = IconRect{0, 0, 0, 0};
    form.prepareSupIcon(t);
    form.finishSupIcon(t);
    EXPECT_EQ(t.Image.Icon().BRect, (IconRect{-20, -20, 20, 20}));
    // Still three elements, although they were cut in two earlier rounds: the template is written
    // by finishSupIcon, which those rounds did not call.
    EXPECT_EQ(t.Image.Icon().Elements.Count(), 3);
}

TEST(VectorForm, APointTypedIntoThePointsGridShowsAtOnce)
{
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    TTemplate t = sampleTemplate();
    form.prepareSupIcon(t);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The element list keeps ownership; this is a borrowed pointer. The static cast holds because
    // item 0 of the sample is a shape and not the text.
    auto* rect = static_cast<TIconShape*>(form.editor().elements().GetItem(0));
    ASSERT_TRUE(form.shapeEditorShown());
    auto* points = form.findChild<QTableWidget*>(QStringLiteral("sgPoints"));
    ASSERT_NE(points, nullptr);
    // Typed into P2's x and confirmed, the cell still the current one.
    points->setCurrentCell(1, 0);
    // Setting an item's text makes the table emit its change signals, as a confirmed entry does.
    // Grid row 1 is point 2 because rows count from 0 and GetPoint from 1, so (10, 10) becomes
    // (15, 10).
    points->item(1, 0)->setText(QStringLiteral("15"));
    EXPECT_EQ(rect->GetPoint(2), QPoint(15, 10));
    EXPECT_EQ(form.statusText(1), QStringLiteral("Modified"));
    const QImage drawn = form.paintBox()->grab().toImage();
    // The red fill now reaches x = 12, inside the old frame's right part.
    EXPECT_EQ(drawn.pixelColor(pixelOf(form, QPoint(12, 0))).rgb() & 0xFFFFFF, 0xFF0000u);
    // The drawing is modified, so reject() asks and needs an answer waiting.
    ui.queueResult(ModalResult::No);
    form.reject();
}

TEST(VectorForm, ZoomAndToolsShowInTheStatusBar)
{
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    form.prepareFileIcon(QString());
    EXPECT_EQ(form.statusText(3), QStringLiteral("Zoom: 200 %"));
    EXPECT_EQ(form.paintBox()->width(), 4100);
    form.ZoomInClick();
    EXPECT_EQ(form.statusText(3), QStringLiteral("Zoom: 400 %"));
    // The width does not quite double: twice 4100 would be 8200, so part of it does not grow with
    // the zoom.
    EXPECT_EQ(form.paintBox()->width(), 8190);
    form.ZoomOutClick();
    form.SetEditMode(VectorTool::Pie);
    EXPECT_EQ(form.statusText(0), QStringLiteral("Mode: Add pie"));
    // A tool set from code must also check its toolbar action, or the bar and the status text
    // would disagree.
    EXPECT_TRUE(form.action(QStringLiteral("Tool12"))->isChecked());
    EXPECT_EQ(form.action(QStringLiteral("Tool11"))->text(), QStringLiteral("Curve"));
    EXPECT_EQ(form.action(QStringLiteral("UndoCut"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

// The steps build on each other: the rectangle's position after the drag is the start for the key
// press, and the line drawn at the end becomes element 4 because the earlier steps add and remove
// nothing.
TEST(VectorForm, PointerScriptsThroughTheDrawingArea)
{
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    form.prepareSupIcon(sampleTemplate());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A click on empty space clears the selection; the editors hide.
    clickAt(form, QPoint(300, 300));
    EXPECT_TRUE(form.editor().selection().empty());
    EXPECT_FALSE(form.shapeEditorShown());
    EXPECT_EQ(form.elementBox()->value(), 0);
    // The filled rectangle is hit inside and dragged.
    dragAt(form, QPoint(0, 0), QPoint(5, 3));
    ASSERT_EQ(form.editor().selection().size(), 1u);
    auto* r = static_cast<TIconShape*>(form.editor().elements().GetItem(0));
    EXPECT_EQ(r->GetPoint(1), QPoint(-5, -7));
    EXPECT_TRUE(form.shapeEditorShown());
    EXPECT_EQ(form.shapeProperties()->rowCount(), 8);
    EXPECT_EQ(form.pointsGrid()->item(0, 0)->text(), QStringLiteral("-5"));
    // Shift + Right nudges by one.
    QTest::keyClick(&form, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(r->GetPoint(1), QPoint(-4, -7));
    // A text selected shows the text editor.
    form.editor().setEditElement(3);
    // The selection was changed directly in the editor, so the window is told to bring its panels
    // and grids into line.
    form.ShowProperties();
    EXPECT_TRUE(form.textEditorShown());
    EXPECT_EQ(form.textProperties()->rowCount(), 10);
    // A typed property goes to the element.
    form.editor().setEditElement(1);
    form.ShowProperties();
    // Column 1 holds the values, and row 4 is the pen width, as the next check shows. A property
    // inserted above it would send this text to another field.
    form.shapeProperties()->item(4, 1)->setText(QStringLiteral("3"));
    EXPECT_EQ(r->PenWidth, 3);
    // A line drawn by two clicks returns the window to Select.
    form.SetEditMode(VectorTool::Line);
    // The first click sets the start and leaves the tool active; the second completes the line.
    clickAt(form, QPoint(-30, 30));
    EXPECT_EQ(form.statusText(0), QStringLiteral("Mode: Add line"));
    clickAt(form, QPoint(30, 30));
    EXPECT_EQ(form.statusText(0), QStringLiteral("Mode: Select"));
    EXPECT_EQ(form.statusText(2), QStringLiteral("4 elements"));
    // A new element goes to the end of the list and becomes the selected one.
    EXPECT_EQ(form.elementBox()->value(), 4);
}

TEST(VectorForm, AltF5WritesAStandardNodePosition)
{
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    TTemplate t = sampleTemplate();
    form.prepareSupIcon(t);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTableWidget* nodes = form.nodesGrid();
    ASSERT_EQ(nodes->rowCount(), 2);
    // The row chooses the node: row 0 is node 1, with x in column 1 and y in column 2. The key
    // moves it from (-20, 0) to (0, 20).
    nodes->setCurrentCell(0, 1);
    QTest::keyClick(nodes, Qt::Key_F5, Qt::AltModifier);
    EXPECT_EQ(nodes->item(0, 1)->text(), QStringLiteral("0"));
    EXPECT_EQ(nodes->item(0, 2)->text(), QStringLiteral("20"));
    // Up to this point the new position is checked as text in the grid; leaving the cell is what
    // carries it into the template.
    nodes->setCurrentCell(1, 1);  // another cell stores the grid
    EXPECT_EQ(form.editor().tmpl().GetNode(1).PosX, 0);
    EXPECT_EQ(form.editor().tmpl().GetNode(1).PosY, 20);
}

TEST(VectorForm, CutUndoCutDuplicateAndDeleteAll)
{
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    form.prepareSupIcon(sampleTemplate());
    VectorIconEditor& ed = form.editor();
    ed.setEditElement(1);
    form.CutClick();
    EXPECT_TRUE(form.action(QStringLiteral("UndoCut"))->isEnabled());
    EXPECT_EQ(ed.elements().Count(), 2);
    EXPECT_TRUE(ClipboardHasFormat(kIconMime));
    // The cut rectangle was item 0 but comes back as item 2, at the end of the list, so undoing
    // restores the element and not its place in the drawing order. The action is disabled again
    // afterwards.
    form.UndoCutClick();
    EXPECT_FALSE(form.action(QStringLiteral("UndoCut"))->isEnabled());
    ASSERT_EQ(ed.elements().Count(), 3);
    EXPECT_EQ(static_cast<TIconShape*>(ed.elements().GetItem(2))->Kind, 1);  // back on top
    EXPECT_EQ(form.statusText(2), QStringLiteral("3 elements"));

    // Works on the restored rectangle, which must therefore be selected after the undo. The copy
    // is appended as item 3 and takes over the selection.
    form.DuplicateClick();
    EXPECT_EQ(ed.elements().Count(), 4);
    EXPECT_EQ(ed.single(), ed.elements().GetItem(3));

    // The first answer must leave all four elements, the second removes them; both calls ask
    // again.
    ui.queueResult(ModalResult::No);
    form.DeleteAllClick();
    EXPECT_EQ(ed.elements().Count(), 4);
    ui.queueResult(ModalResult::Yes);
    form.DeleteAllClick();
    EXPECT_EQ(ed.elements().Count(), 0);
    EXPECT_EQ(ui.questions().last().text, QStringLiteral("Delete entire icon?"));
}

TEST(VectorForm, ExternalBitmapAndCopies)
{
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    TTemplate t;
    t.Image.EditIcon().SetVectorMode(true);
    auto r = std::make_unique<TIconShape>();
    // No pen colour is set here, yet the golden map has '#' for the outline, so it also pins black
    // as the default pen.
    r->Kind = 1;
    r->Points = {QPoint(-4, -3), QPoint(4, 3)};
    r->BrushColor = 0x0000FF;
    t.Image.EditIcon().Elements.Add(std::move(r));
    auto l = std::make_unique<TIconShape>();
    l->Kind = 0;
    l->Color = 0x000080;  // maroon
    l->Points = {QPoint(-20, 10), QPoint(20, 10)};
    t.Image.EditIcon().Elements.Add(std::move(l));
    // The right and bottom of the Rect are exclusive: 21 - (-20) gives 41 pixels, one for each
    // unit, and icon point (x, y) lands on pixel (x + 20, y + 20).
    const QImage img = form.CreateExternalBitmap(t, Rect{-20, -20, 21, 21});
    ASSERT_EQ(img.size(), QSize(41, 41));
    // The crop starts at pixel (14, 15), which is icon point (-6, -5). The rectangle from (-4, -3)
    // to (4, 3) fills columns 2 to 9 and rows 2 to 7, that is x from -4 to 3 and y from -3 to 2.
    // The line at y = 10 falls on row 15.
    const std::string map = pixelMap(img.copy(14, 15, 13, 17));
    const std::string golden = ".............\n"
                               ".............\n"
                               "..########...\n"
                               "..#rrrrrr#...\n"
                               "..#rrrrrr#...\n"
                               "..#rrrrrr#...\n"
                               "..#rrrrrr#...\n"
                               "..########...\n"
                               ".............\n"
                               ".............\n"
                               ".............\n"
                               ".............\n"
                               ".............\n"
                               ".............\n"
                               ".............\n"
                               "mmmmmmmmmmmmm\n"
                               ".............\n";
    EXPECT_EQ(map, golden) << map;

    // The right and bottom edges of a rectangle are outside it.
    // Copy to Metafile: an SVG that xmllint reads, and a PNG.
    form.prepareSupIcon(sampleTemplate());
    form.editor().selectAll();
    form.CopyToMetafileClick();
    // The clipboard owns this object, so it is read here and not deleted.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_TRUE(mime->hasImage());
    const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(svg.contains("Vector graphic editor"));
    testsupport::TempDir dir;
    const std::string path = (dir / "copy.svg").string();
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(svg);
    // Closing writes out the buffered bytes; xmllint, a separate process that has to be installed,
    // could otherwise read a file that is cut short.
    f.close();
    std::string out;
    EXPECT_EQ(testsupport::runCommand({"xmllint", "--noout", path}, &out, true), 0) << out;
}

TEST(VectorForm, TextFilesAndAppendingSupportFiles)
{
    testsupport::TempDir dir;
    // Opens the component library on a path in the temporary directory, so the test does not
    // depend on a library installed on the machine.
    ComponentLibrary().Open(QString::fromStdString((dir / "none.scl").string()));
    // A destructor closes the library on every way out, including the early return of a failed
    // ASSERT. It is declared after the directory and before the form, so the form goes first, then
    // the library, then the directory.
    struct CloseLibrary {
        ~CloseLibrary() { CloseComponentLibrary(); }
    } closeLibrary;
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    form.prepareFileIcon(QString());
    // Open is available when the form edits a file; in the first test, where it edits the icon of
    // a given template, the same action is disabled.
    EXPECT_TRUE(form.action(QStringLiteral("OpenSup"))->isEnabled());

    // A vector support file appended: its elements selected at the end.
    const QString vec = QString::fromStdString((dir / "VEC.SUP").string());
    ASSERT_TRUE(sampleTemplate().SaveToFile(vec, false));
    ui.queueFileName(vec);
    form.AppendSupClick();
    // Appending to the empty drawing brings in the three elements of the sample but not its two
    // nodes.
    EXPECT_EQ(form.editor().elements().Count(), 3);
    EXPECT_EQ(form.editor().selection().size(), 3u);
    EXPECT_EQ(form.editor().tmpl().NodeCount(), 0);  // the template is kept
    // Open sup takes the template as well.
    ui.queueFileName(vec);
    form.OpenSupClick();
    // Three and not six: opening replaces the drawing, where appending would have added to it.
    EXPECT_EQ(form.editor().elements().Count(), 3);
    EXPECT_EQ(form.editor().tmpl().NodeCount(), 2);
    EXPECT_EQ(form.nodesGrid()->rowCount(), 2);

    // A bitmap icon appends nothing.
    TTemplate bmp;
    IconBitmap cells;
    cells.fill(kTransparentIndex);
    // A bitmap icon holds no elements. The append must report that and leave the three present
    // ones alone, though with nothing selected.
    bmp.Image.EditIcon().SetBitmap(cells);
    const QString bitmapFile = QString::fromStdString((dir / "BMP.SUP").string());
    ASSERT_TRUE(bmp.SaveToFile(bitmapFile, false));
    ui.queueFileName(bitmapFile);
    form.AppendSupClick();
    EXPECT_EQ(ui.messages().last(), QStringLiteral("No vector content"));
    EXPECT_EQ(form.editor().elements().Count(), 3);
    EXPECT_TRUE(form.editor().selection().empty());
    // Nothing has been written under this name, so the read itself fails, which has a message of
    // its own.
    ui.queueFileName(QString::fromStdString((dir / "NONE.SUP").string()));
    form.AppendSupClick();
    EXPECT_EQ(ui.messages().last(), QStringLiteral("Error reading sup-file"));

    // Export and import.
    const QString txt = QString::fromStdString((dir / "icon").string());
    ui.queueFileName(txt);
    // The name is queued without an extension; the export adds ".txt", and the import below is
    // given the full name.
    form.ExportTxtClick();
    ASSERT_TRUE(QFile::exists(txt + QStringLiteral(".txt")));
    // Emptied first, so the three elements counted after the import must have come from the file.
    form.editor().deleteAll();
    ui.queueFileName(txt + QStringLiteral(".txt"));
    form.ImportTxtClick();
    EXPECT_EQ(form.editor().elements().Count(), 3);
    EXPECT_EQ(form.elementBox()->value(), 1);
    QFile bad(QString::fromStdString((dir / "bad.txt").string()));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The second line is not numeric, so the import has to refuse the file with a message.
    bad.write("7\r\nnot numbers\r\n");
    bad.close();
    ui.queueFileName(bad.fileName());
    form.ImportTxtClick();
    EXPECT_EQ(ui.messages().last(), QStringLiteral("Incompatible file format"));
}

TEST(VectorForm, Pictures)
{
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    form.prepareSupIcon(sampleTemplate());
    form.resize(900, 640);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ZoomInClick();
    // The curve selected in Edit points shows its points; nodes and frame on.
    form.editor().setEditElement(2);
    form.SetEditMode(VectorTool::EditPoints);
    form.ShowProperties();
    // Lets pending layout and paint events run, so the picture shows the new mode and selection.
    QApplication::processEvents();
    shot(form, "vector_editor");
    VectorPaintBox* box = form.paintBox();
    // The grabbed image covers -40 to 40 in both directions. Its pixel (0, 0) is this origin,
    // which is why near() subtracts it from each position.
    const QPoint origin = box->toPixel(QPoint(-40, -40));
    const QImage img = box->grab(QRect(origin, box->toPixel(QPoint(40, 40)))).toImage();
    // Looks for an exact colour in a 7 by 7 pixel block around an icon point, so rounding or a
    // marker's own shape does not decide the result. Colours are given as QRgb, not in icon order.
    // The point must lie at least 3 pixels inside the grabbed area, since the lookup has no bounds
    // check.
    auto near = [&](QPoint icon, QRgb colour) {
        const QPoint c = box->toPixel(icon) - origin;
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                if ((img.pixel(c + QPoint(dx, dy)) & 0xFFFFFF) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(near(QPoint(-20, -20), 0x00FF00));  // the frame
    EXPECT_TRUE(near(QPoint(-19, 0), 0x808080));    // a node dot
    EXPECT_TRUE(near(QPoint(-18, 5), 0xFF0000));    // a control point of the curve
    EXPECT_TRUE(near(QPoint(0, 15), 0x00FF00));     // an anchor
}

TEST(VectorForm, BackgroundSwatchDialogAndStatusPanels)
{
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    form.Background = [] { return QColor(255, 255, 224); };
    std::vector<QColor> asked;
    QColor answer(0, 0, 255);
    bool confirm = true;
    // Stands in for the colour dialog. It captures by reference, so changing answer or confirm
    // between clicks changes what the next "dialog" does.
    form.ChooseColor = [&](QColor& c) {
        // Recorded before the next line overwrites it: this is the colour the dialog would have
        // opened with.
        asked.push_back(c);
        c = answer;
        // The colour is overwritten even when this returns false, so the form has to go by the
        // result and not by the colour it gets back.
        return confirm;
    };
    form.prepareSupIcon(sampleTemplate());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    VectorPaintBox* box = form.paintBox();
    // Taken at (300, 300), far outside the sample's drawing, so nothing but the background can
    // show.
    const QImage spot = box->grab(QRect(box->toPixel(QPoint(300, 300)), QSize(4, 4))).toImage();
    EXPECT_EQ(spot.pixel(1, 1) & 0xFFFFFF, 0xFFFFE0u) << "the drawing area takes the background setting";

    // The rectangle selected: the brush swatch's dialog starts from the pen
    // colour (black) and the choice goes to the swatch and the element.
    form.editor().setEditElement(1);
    form.ShowProperties();
    auto* r = static_cast<TIconShape*>(form.editor().elements().GetItem(0));
    auto* brush = form.findChild<QWidget*>(QStringLiteral("BckColor"));
    auto* pen = form.findChild<QWidget*>(QStringLiteral("ForColor"));
    ASSERT_TRUE(brush && pen);
    QTest::mouseClick(brush, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QColor(Qt::black));
    EXPECT_EQ(form.editor().brushColor, 0xFF0000) << "blue in the icon's byte order";
    EXPECT_EQ(r->BrushColor, 0xFF0000);
    // The brush dialog started from the pen colour, but its choice must not flow back into the
    // pen.
    EXPECT_EQ(r->Color, 0);
    // Cancelled: nothing changes.
    confirm = false;
    answer = QColor(0, 255, 0);
    // Without the cancel this click would turn the pen green, 0x00FF00 in either byte order.
    QTest::mouseClick(pen, Qt::LeftButton);
    EXPECT_EQ(form.editor().penColor, 0);
    EXPECT_EQ(r->Color, 0);

    // Panel 1 shows the change; panel 2 the element count.
    EXPECT_EQ(form.statusText(1), QStringLiteral("Modified"));
    EXPECT_EQ(form.statusText(2), QStringLiteral("3 elements"));
}

TEST(VectorForm, EachRunOpensOnTheIconUnmodified)
{
    // Two runs through the real entry point, as the support-file editor
    // makes them; the second after the user had scrolled away and edited.
    ScriptedUiServices ui;
    TVectorForm form(nullptr, ui);
    // The form is shared by both runs while the template is new each time, so anything left over
    // in the second run comes from the form itself.
    for (int run = 0; run < 2; ++run) {
        TTemplate t = sampleTemplate();
        bool inView = false;
        QString panel, afterEdit;
        // SupIcon does not return until the window is closed, so the user's part is queued
        // beforehand and runs from the event loop inside that call. The locals captured by
        // reference stay alive because the test waits there. Without the reject() at the end the
        // call would not come back.
        QTimer::singleShot(0, [&] {
            // An EXPECT on purpose of flow: a failed ASSERT would return from the lambda before
            // reject() and leave the window open.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            auto* scroll = form.findChild<QScrollArea*>();
            VectorPaintBox* box = form.paintBox();
            // Converts the icon's origin from the large drawing area to the visible viewport. It
            // must lie at least 40 pixels inside each edge to count as in view.
            const QPoint centre = box->mapTo(scroll->viewport(), box->toPixel(QPoint(0, 0)));
            inView = scroll->viewport()->rect().adjusted(40, 40, -40, -40).contains(centre);
            // Read before the edit below, so it shows the state in which the window opened.
            panel = form.statusText(1);
            // An edit: the pen colour of the selected rectangle.
            form.ChooseColor = [](QColor& c) {
                c = QColor(0, 0, 255);
                return true;
            };
            form.editor().setEditElement(1);
            form.ShowProperties();
            QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("ForColor")), Qt::LeftButton);
            afterEdit = form.statusText(1);
            // Scrolls into the corner, so the second run passes if the window brings the icon back
            // into view by itself.
            scroll->horizontalScrollBar()->setValue(0);
            scroll->verticalScrollBar()->setValue(0);
            ui.queueResult(ModalResult::No);  // the edit is dropped on purpose
            form.reject();
        });
        EXPECT_FALSE(form.SupIcon(t));
        EXPECT_TRUE(inView) << "run " << run;
        EXPECT_EQ(panel, QString()) << "run " << run;
        EXPECT_EQ(afterEdit, QStringLiteral("Modified")) << "run " << run;
    }
}

