// The bitmap icon editor's form, offscreen: strokes through the cell grid,
// the two modes, the close questions and the file commands.
#include "dialogs/icons/gui/IconForm.h"
#include "dialogs/library/UserLibrary.h"
#include "model/ComponentLibrary.h"
#include "model/Template.h"
#include "services/gui/ProgramCursors.h"
#include "services/ScriptedUiServices.h"
#include "tests/dialogs/icon_editors/Shots.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace rz;

namespace {

// Drives the bitmap icon form with simulated clicks, direct editor calls and its command slots,
// then checks the form, the editor's cells and the files written. prepareCompIcon edits an icon
// handed in and ends with Done or Cancel, while prepareOpenIcon starts with the grid hidden and
// works on files through Open, Import and Save. Answers and file names must be queued in
// ScriptedUiServices before the command that asks for them, and its messages and questions are
// checked afterwards. The component library is shared by the whole process, so the tests that open
// it close it again through a local guard.
void clickCell(TIconForm& form, QPoint cell, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(form.grid(), button, Qt::NoModifier, form.grid()->cellCentre(cell));
}

// Fills the whole bitmap with one index, so a single cell is enough to tell later which file was
// loaded. Returns the name as a QString to compare with the form's fileName().
QString writeSupportFile(const std::filesystem::path& path, uint8_t fill)
{
    TTemplate t;
    IconBitmap cells;
    cells.fill(fill);
    t.Image.EditIcon().SetBitmap(cells);
    const QString name = QString::fromStdString(path.string());
    EXPECT_TRUE(t.SaveToFile(name, false));
    return name;
}

} // namespace

TEST(IconForm, CompIconStrokesAndDone)
{
    ScriptedUiServices ui;
    TIconForm form(nullptr, ui);
    TRorazodIcon icon(false);
    // An all-white start makes the stroke below the one black cell in the bitmap.
    IconBitmap white;
    white.fill(kTransparentIndex);
    icon.SetBitmap(white);
    form.prepareCompIcon(icon);
    // Eight pixels for each of the 41 cells a side gives 328, with 80 more in height for the rest
    // of the form.
    form.resize(41 * 8, 41 * 8 + 80);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(form.action(QStringLiteral("OpenItem"))->isVisible());
    EXPECT_TRUE(form.action(QStringLiteral("DoneItem"))->isVisible());
    EXPECT_EQ(form.action(QStringLiteral("CancelItem"))->text(), QStringLiteral("&Cancel"));
    EXPECT_TRUE(form.action(QStringLiteral("PenItem"))->isChecked());

    // "&Done" without a change closes with Cancel.
    form.DoneClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);

    // The preview shows white cells in the circuit background colour.
    form.Background = [] { return QColor(0, 128, 128); };
    // Done has closed the form, so it must be shown again before clicks can reach the grid.
    form.show();
    clickCell(form, QPoint(3, 4));
    EXPECT_EQ(form.editor().cell(3, 4), BitmapIconEditor::kBlack);
    {
        auto* map = form.findChild<QWidget*>(QStringLiteral("IconMap"));
        ASSERT_NE(map, nullptr);
        // The map draws one pixel per cell inside a frame one pixel wide, so cell (3, 4) is found
        // at pixel (4, 5) and pixel (0, 0) belongs to the black frame.
        const QImage shown = map->grab().toImage();
        EXPECT_EQ(shown.pixelColor(1 + 10, 1 + 10), QColor(0, 128, 128));
        EXPECT_EQ(shown.pixelColor(1 + 3, 1 + 4), QColor(Qt::black));
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::black));
    }
    clickCell(form, QPoint(5, 5), Qt::RightButton);  // white on white: nothing
    // The undo step is the one from the black stroke; a click that changes nothing must not lose
    // it.
    EXPECT_TRUE(form.editor().canUndo());
    icon_editor_shots::shot(form, "bitmap_editor");
    form.DoneClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.questions().isEmpty());
}

// deleteAll leaves the bitmap modified, yet Cancel rejects at once. Closing the window in the same
// state does ask, as ClosingWhileModifiedAsks shows.
TEST(IconForm, CancelInCompModeAsksNothing)
{
    ScriptedUiServices ui;
    TIconForm form(nullptr, ui);
    TRorazodIcon icon(false);
    form.prepareCompIcon(icon);
    form.show();
    form.editor().deleteAll();
    form.CancelClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(ui.questions().isEmpty());
}

TEST(IconForm, FileModeOpensSavesAndKeepsTheFileOnAFailedOpen)
{
    testsupport::TempDir dir;
    // Saving needs a library name, even for files on disk.
    ComponentLibrary().Open(QString::fromStdString((dir / "none.scl").string()));
    // The destructor runs even when an ASSERT leaves the test early. Being declared after dir, the
    // guard closes the library before the temporary directory goes away.
    struct CloseLibrary {
        ~CloseLibrary() { CloseComponentLibrary(); }
    } closeLibrary;
    const QString a = writeSupportFile(dir / "A.SUP", 250);
    ScriptedUiServices ui;
    TIconForm form(nullptr, ui, QString::fromStdString(dir.path().string()) + QLatin1Char('/'));
    form.prepareOpenIcon();
    form.show();
    // Until a file is open there is nothing to draw on or save, and the item that reads "&Cancel"
    // for a component icon reads "E&xit" here.
    EXPECT_FALSE(form.grid()->isVisible());
    EXPECT_EQ(form.action(QStringLiteral("CancelItem"))->text(), QStringLiteral("E&xit"));
    EXPECT_FALSE(form.action(QStringLiteral("SaveItem"))->isEnabled());

    ui.queueFileName(a);
    form.OpenClick();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Icon Editor: A.SUP"));
    EXPECT_TRUE(form.grid()->isVisible());
    EXPECT_EQ(form.editor().cell(0, 0), 250);
    // This stroke turns cell (1, 1) black and leaves the bitmap modified, which the failed open
    // and the save below both depend on.
    form.editor().press(QPoint(1, 1), false);
    form.editor().release(QPoint(1, 1));

    // A file that cannot be read keeps the bitmap and the file.
    ui.queueResult(ModalResult::No);
    // The No queued above answers the question about the unsaved stroke, so the open goes on to
    // the missing file.
    ui.queueFileName(QString::fromStdString((dir / "MISSING.SUP").string()));
    form.OpenClick();
    // Although the user gave up the changes with No, the failed open must leave both the name and
    // the stroke in place.
    EXPECT_EQ(form.fileName(), a);
    EXPECT_EQ(form.editor().cell(1, 1), BitmapIconEditor::kBlack);

    ASSERT_TRUE(form.SaveClick());
    EXPECT_FALSE(form.editor().modified());
    IconRecord back{};
    TTemplate t;
    // A fresh template reads the file from disk, so the checks see what was saved and not what the
    // editor still holds.
    ASSERT_TRUE(t.LoadFromFile(ui, a, false));
    back = t.Image.Icon().GetBitmap();
    EXPECT_EQ(back[41 * 1 + 1], BitmapIconEditor::kBlack);
    EXPECT_EQ(back[0], 250);

    // A save that fails names the file and stays modified.
    form.editor().deleteAll();
    // With the file gone, SaveClick returns false instead of creating a new one.
    std::filesystem::remove(dir / "A.SUP");
    // Dropping the earlier messages makes sure that the last one comes from this save.
    ui.clear();
    EXPECT_FALSE(form.SaveClick());
    EXPECT_TRUE(form.editor().modified());
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_TRUE(ui.messages().last().contains(a));
}

TEST(IconForm, AVectorDrawingIsNotOpenedAsABlackBitmap)
{
    // Its cells would show black, and Save would put them in the drawing's
    // place: the editor says what the icon is and leaves both files alone.
    testsupport::TempDir dir;
    ComponentLibrary().Open(QString::fromStdString((dir / "none.scl").string()));
    struct CloseLibrary {
        ~CloseLibrary() { CloseComponentLibrary(); }
    } closeLibrary;
    const QString a = writeSupportFile(dir / "A.SUP", 250);
    TTemplate v;
    // The flag alone makes the icon a drawing; it needs no elements for the form to refuse it.
    v.Image.EditIcon().IsVector = true;
    const QString drawn = QString::fromStdString((dir / "DRAWN.SUP").string());
    ASSERT_TRUE(v.SaveToFile(drawn, false));
    ScriptedUiServices ui;
    TIconForm form(nullptr, ui, QString::fromStdString(dir.path().string()) + QLatin1Char('/'));
    form.prepareOpenIcon();
    form.show();
    ui.queueFileName(drawn);
    form.OpenClick();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().contains(QStringLiteral("vector drawing"))) << ui.messages().first().toStdString();
    EXPECT_TRUE(form.fileName().isEmpty() || form.fileName() != drawn);
    EXPECT_FALSE(form.action(QStringLiteral("SaveItem"))->isEnabled());

    // Cleared so that the count after ImportClick covers the import's message alone.
    ui.clear();
    ui.queueFileName(a);
    form.OpenClick();
    ASSERT_EQ(form.fileName(), a);
    ui.queueFileName(drawn);
    form.ImportClick();
    EXPECT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(form.editor().cell(0, 0), 250);
    EXPECT_FALSE(form.editor().modified());
    TTemplate back;
    // Reading the drawing back shows that neither Open nor Import turned the file into a bitmap.
    ASSERT_TRUE(back.LoadFromFile(ui, drawn, false));
    EXPECT_TRUE(back.Image.Icon().IsVector);
}

// Closes the window twice with the same unsaved change: Cancel keeps it open, Yes closes it as
// accepted. Each close asks once, hence two questions.
TEST(IconForm, ClosingWhileModifiedAsks)
{
    ScriptedUiServices ui;
    TIconForm form(nullptr, ui);
    TRorazodIcon icon(false);
    form.prepareCompIcon(icon);
    form.show();
    form.editor().deleteAll();
    ui.queueResult(ModalResult::Cancel);
    form.close();
    EXPECT_TRUE(form.isVisible());
    ui.queueResult(ModalResult::Yes);
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ui.questions().size(), 2);
    EXPECT_EQ(ui.questions().first().text, QStringLiteral("Icon buffer has been modified.\nSave changes?"));
}

TEST(IconForm, SavingAMemberWritesTheUsersCopyOnly)
{
    testsupport::TempDir dir;
    // The shipped archive: one standard member, read-only.
    const QString shipped = QString::fromStdString((dir / "Rorazod.scl").string());
    {
        // The block ends the archive object's life before the file is made read-only and its bytes
        // are read.
        auto zip = ZipArchive::createEmpty(shipped);
        TTemplate t;
        t.Standard = 1;
        IconBitmap cells;
        cells.fill(kTransparentIndex);
        t.Image.EditIcon().SetBitmap(cells);
        zip->setData(zip->add("A.SUP"), t.SaveToData());
        zip->saveToFile(shipped);
    }
    QFile::setPermissions(shipped, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Kept to compare byte for byte after the save, which must reach the user's copy and leave
    // this file alone.
    const std::string before = testsupport::readFile(dir / "Rorazod.scl");

    const QString user = QString::fromStdString((dir / "user").string());
    const QString copy = UserLibraryCopy(shipped, user);
    EXPECT_EQ(copy, user + QStringLiteral("/Rorazod.scl"));
    EXPECT_EQ(UserLibraryCopy(shipped, user), copy);  // made once
    ASSERT_TRUE(ComponentLibrary().Open(copy));
    struct CloseLibrary {
        ~CloseLibrary() { CloseComponentLibrary(); }
    } closeLibrary;

    ScriptedUiServices ui;
    TIconForm form(nullptr, ui);
    form.prepareOpenIcon();
    // A bare name without a folder means a member of the open library, here the user's copy.
    ui.queueFileName(QStringLiteral("A.SUP"));
    form.OpenClick();
    ASSERT_EQ(form.fileName(), QStringLiteral("A.SUP"));
    form.editor().press(QPoint(2, 3), false);
    form.editor().release(QPoint(2, 3));
    ASSERT_TRUE(form.SaveClick()) << ui.messages().join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(testsupport::readFile(dir / "Rorazod.scl"), before);
    std::string out;
    // unzip -t checks the stored checksums, so the rewritten archive is tested by a program other
    // than our own zip code.
    EXPECT_EQ(testsupport::runCommand({"unzip", "-t", copy.toStdString()}, &out, true), 0) << out;
    TRorazodIcon icon(false);
    ASSERT_TRUE(LoadLibraryIcon(ui, icon, QStringLiteral("A.SUP")));
    // Cells are stored column by column: x 2, y 3 is at 41 * 2 + 3 = 85.
    EXPECT_EQ(icon.GetBitmap()[41 * 2 + 3], BitmapIconEditor::kBlack);
}

TEST(IconForm, ToolsShowTheProgramsDrawnCursors)
{
    ScriptedUiServices ui;
    TIconForm form(nullptr, ui);
    TRorazodIcon icon(false);
    form.prepareCompIcon(icon);
    const struct {
        IconTool tool;
        int cursor;
    } cases[] = {{IconTool::Pen, 104}, {IconTool::Fill, 105}, {IconTool::Line, 101}};
    for (const auto& c : cases) {
        form.SetTool(c.tool);
        const QCursor shown = form.grid()->cursor();
        EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
        // The shape says no more than that a bitmap is used; the hot spot ties it to the expected
        // program cursor.
        EXPECT_EQ(shown.hotSpot(), ProgramCursor(c.cursor).hotSpot()) << c.cursor;
    }
    // Each of the five is drawn: something opaque, something clear.
    for (int id = kFirstProgramCursor; id <= kLastProgramCursor; ++id) {
        const QImage img = ProgramCursor(id).pixmap().toImage();
        ASSERT_EQ(img.size(), QSize(32, 32)) << id;
        // Of the 1024 pixels, 31 to 923 must be more than half opaque, which rules out a blank
        // picture and a solid block.
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += qAlpha(img.pixel(x, y)) > 128;
        EXPECT_GT(opaque, 30) << id;
        EXPECT_LT(opaque, 32 * 32 - 100) << id;
    }
    // An id that is not one of the drawn cursors falls back to the arrow.
    EXPECT_EQ(ProgramCursor(7).shape(), Qt::ArrowCursor);
}
