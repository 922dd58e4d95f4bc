// The picture dialog: both entries, the picture kinds a file or the
// clipboard gives, the caption direction, and a picture object opened by the
// circuit's object commands.
#include "dialogs/objects/ObjectCommands.h"
#include "services/gui/PictureImage.h"
#include "dialogs/objects/ObjectDialogs.h"
#include "dialogs/objects/PictDataLogic.h"
#include "dialogs/objects/gui/PictDataForm.h"
#include "editor/CircuitDocument.h"
#include "editor/UndoRedo.h"
#include "model/Icon.h"
#include "model/Template.h"
#include "model/decorations/Pict.h"
#include "services/ScriptedUiServices.h"
#include "tests/dialogs/machines/MachinesFixture.h"
#include "tests/support/GoldenFixture.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pict_test {

using namespace rz;

// Tests the picture dialog's logic and form on pictures that are drawn and encoded in memory.
// LoadBitmap() takes a template's background or a picture object, fills the logic's fields from
// it, calls the given function where the dialog would be shown, and stores the fields only if that
// returns true. The tests therefore set fields or call button handlers inside that function and
// check the stored picture, width, offset and angle afterwards. Stored kinds are 0 for a bitmap, 1
// for a metafile, 2 for an icon and 3 for PNG.
QImage sample(int w = 24, int h = 16)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // At 24 by 16 the red block covers 12 by 8 pixels from (2, 2) and the blue one 10 by 6 from
    // (12, 8), painted over a 2 by 2 corner of the red.
    p.fillRect(2, 2, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, h / 2, w / 2 - 2, h / 2 - 2, Qt::blue);
    return img;
}

// The result is empty when Qt has no writer for the format, because save() then writes nothing;
// the file test uses that to skip a case.
QByteArray encoded(const QImage& img, const char* format)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return b;
}

// A template with a bitmap background of width 30 at (5, -7).
std::unique_ptr<TTemplate> background()
{
    auto t = std::make_unique<TTemplate>();
    t->Image.Picture = std::make_unique<Picture>(Picture{PictureKind::Bitmap, encoded(sample(), "BMP")});
    // The kind is held twice, here as a number and inside the Picture, so both have to say bitmap.
    t->Image.PictureKind = 0;
    t->Image.PictureOffset = QPoint(5, -7);
    t->Image.PictureWidth = 30;
    return t;
}

TEST(PictData, WidthAndOffsetsTakeIntegersOnlyAndNegativeWidthIsZero)
{
    struct Case {
        const char* width;
        const char* x;
        int storedWidth, storedX;
    };
    // Spaces around a number are accepted, so " 44 " gives 44. Text that is no integer, such as
    // abc, 1.5 or nothing, keeps the old value: width 30, x 5. A width of -5 is an integer but is
    // stored as 0.
    for (const Case& k : {Case{"-5", "12", 0, 12}, Case{"abc", "1.5", 30, 5}, Case{" 44 ", "", 44, 5}}) {
        ScriptedUiServices ui;
        auto t = background();
        PictDataFormLogic l(ui);
        ASSERT_TRUE(l.LoadBitmap(t.get(), true, [&] {
            EXPECT_TRUE(l.PosVisible);
            EXPECT_FALSE(l.CaptionVisible);
            EXPECT_EQ(l.WidthText, "30");
            EXPECT_TRUE(l.ViewVisible);
            EXPECT_TRUE(l.RotateEnabled);
            EXPECT_FALSE(l.StoreAsBmpEnabled);
            l.WidthText = QString::fromLatin1(k.width);
            l.PosXText = QString::fromLatin1(k.x);
            return true;
        }));
        EXPECT_EQ(t->Image.PictureWidth, k.storedWidth) << k.width;
        EXPECT_EQ(t->Image.PictureOffset, QPoint(k.storedX, -7)) << k.x;
        ASSERT_TRUE(t->Image.Picture);
    }
    ScriptedUiServices quiet;
    // The typed null picks the template version of LoadBitmap(), which has to return false without
    // calling the show function.
    EXPECT_FALSE(PictDataFormLogic(quiet).LoadBitmap(static_cast<TTemplate*>(nullptr), true, [] {
        ADD_FAILURE() << "shown without a template";
        return true;
    }));
}

TEST(PictData, ClearRemovesThePictureOnOkAndCancelKeepsIt)
{
    for (bool ok : {true, false}) {
        ScriptedUiServices ui;
        auto t = background();
        PictDataFormLogic l(ui);
        // Clearing and the new width act on the dialog's own values. OK stores both, leaving no
        // picture and width 99; cancel leaves the picture and 30.
        EXPECT_EQ(l.LoadBitmap(t.get(), true, [&] {
            l.ClearBtnClick();
            l.WidthText = QStringLiteral("99");
            return ok;
        }), ok);
        EXPECT_EQ(t->Image.Picture == nullptr, ok);
        EXPECT_EQ(t->Image.PictureWidth, ok ? 99 : 30);
    }
}

TEST(PictData, FilesKeepTheirKindOrBecomeBitmapsAndAnUnreadableOneChangesNothing)
{
    testsupport::TempDir tmp;
    const QImage img = sample();
    struct Case {
        const char* file;
        QByteArray bytes;
        int kind;
        bool sameBytes;
        bool rotate;
    };
    // A metafile header reduced to what identifies it: record type 1 at the start and the
    // signature " EMF" at offset 40. With the rest zero it has no usable size, so the size check
    // below skips this kind.
    QByteArray emf(64, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    // Bitmap, icon, PNG and metafile data are stored byte for byte. JPEG and GIF become bitmaps,
    // so their bytes differ from the file's and are not compared. Rotation is offered for neither
    // icons nor metafiles.
    const std::vector<Case> cases = {
        {"a.bmp", encoded(img, "BMP"), 0, true, true},   {"a.ico", encoded(img, "ICO"), 2, true, false},
        {"a.png", encoded(img, "PNG"), 3, true, true},   {"a.jpg", encoded(img, "JPEG"), 0, false, true},
        {"a.gif", encoded(img, "GIF"), 0, false, true},  {"a.emf", emf, 1, true, false},
    };
    for (const Case& k : cases) {
        if (k.bytes.isEmpty())
            continue;  // no writer for this format here
        const auto path = tmp.path() / k.file;
        testsupport::writeFile(path, k.bytes.toStdString());
        ScriptedUiServices ui;
        auto t = background();
        t->Image.Picture.reset();
        ui.queueFileName(QString::fromStdString(path.string()));
        PictDataFormLogic l(ui);
        ASSERT_TRUE(l.LoadBitmap(t.get(), true, [&] {
            EXPECT_FALSE(l.ViewVisible);
            l.LoadBtnClick();
            EXPECT_TRUE(l.ViewVisible) << k.file;
            EXPECT_EQ(l.RotateEnabled, k.rotate) << k.file;
            EXPECT_FALSE(l.StoreAsBmpEnabled) << k.file;
            return true;
        }));
        ASSERT_TRUE(t->Image.Picture) << k.file;
        EXPECT_EQ(int(t->Image.Picture->kind), k.kind) << k.file;
        EXPECT_EQ(t->Image.PictureKind, k.kind) << k.file;
        if (k.sameBytes) {
            EXPECT_EQ(t->Image.Picture->data, k.bytes) << k.file;
        }
        if (k.kind != 1) {
            EXPECT_EQ(DecodePicture(*t->Image.Picture).size(), img.size()) << k.file;
        }
        EXPECT_TRUE(ui.messages().isEmpty()) << k.file;
    }

    const auto bad = tmp.path() / "bad.png";
    testsupport::writeFile(bad, "not a picture at all");
    for (const std::filesystem::path& p : {bad, tmp.path() / "missing.bmp"}) {
        ScriptedUiServices ui;
        auto t = background();
        const QByteArray before = t->Image.Picture->data;
        PictDataFormLogic l(ui);
        ASSERT_TRUE(l.LoadBitmap(t.get(), true, [&] {
            // The clear comes before the failed load, so the view stays empty, and cancelling must
            // still leave the template with its old bytes.
            l.ClearBtnClick();
            EXPECT_FALSE(l.LoadFile(QString::fromStdString(p.string())));
            EXPECT_FALSE(l.ViewVisible);
            return false;
        }) == false);
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages()[0].contains(QString::fromStdString(p.string()))) << ui.messages()[0].toStdString();
        EXPECT_EQ(t->Image.Picture->data, before);
    }
}

TEST(PictData, APastedImageIsABitmap)
{
    ScriptedUiServices ui;
    auto t = background();
    t->Image.Picture = std::make_unique<Picture>(Picture{PictureKind::Png, encoded(sample(), "PNG")});
    PictDataFormLogic l(ui);
    ASSERT_TRUE(l.LoadBitmap(t.get(), true, [&] {
        // A null image is ignored and the PNG stays; the 10 by 6 image then replaces it as a
        // bitmap.
        l.PasteBtnClick(QImage());
        EXPECT_EQ(l.View.kind, PictureKind::Png);
        l.PasteBtnClick(sample(10, 6));
        return true;
    }));
    EXPECT_EQ(t->Image.Picture->kind, PictureKind::Bitmap);
    EXPECT_EQ(DecodePicture(*t->Image.Picture).size(), QSize(10, 6));
}

TEST(PictData, APictureObjectCyclesItsCaptionAngleAndTakesItsOwnWidth)
{
    ScriptedUiServices ui;
    TRorazodPict pict(nullptr);
    EXPECT_FALSE(PictDataFormLogic(ui).LoadBitmap(pict, [] {
        ADD_FAILURE() << "shown without a picture";
        return true;
    }));
    pict.SetPicture(EncodePicture(sample(40, 20), PictureKind::Png));
    pict.Width = 100;
    pict.CapAngl = 180;
    pict.Caption = QStringLiteral("old");
    PictDataFormLogic l(ui);
    ASSERT_TRUE(l.LoadBitmap(pict, [&] {
        EXPECT_TRUE(l.CaptionVisible);
        EXPECT_FALSE(l.PosVisible);
        EXPECT_EQ(l.FCapAngle, 180);
        EXPECT_EQ(l.ArrowIndex, 115);
        // A click turns the caption by 90 degrees and wraps at 360, so two clicks lead from 180 to
        // 0. The arrow index follows, with 115 at 180 and 114 at 0.
        l.CapAngleBtnClick();
        EXPECT_EQ(l.ArrowIndex, 29);
        l.CapAngleBtnClick();
        EXPECT_EQ(l.FCapAngle, 0);
        EXPECT_EQ(l.ArrowIndex, 114);
        l.CaptionText = QStringLiteral("new");
        // For a picture object, width 0 selects the picture's own width, here the 40 pixels of the
        // sample.
        l.WidthText = QStringLiteral("0");
        l.RotateChecked = true;
        return true;
    }));
    EXPECT_EQ(pict.CapAngl, 0);
    EXPECT_EQ(pict.Caption.get(), "new");
    EXPECT_EQ(pict.Width, 40);
    EXPECT_EQ(pict.PictFlag, 1);
    EXPECT_EQ(pict.PictKind, 3);
}

// The circuit's object commands open a picture object in this dialog.
class PictDialogs : public ObjectDialogs {
public:
    explicit PictDialogs(UiServices& ui) : ui_(ui) {}
    std::function<bool(TPictDataForm&)> script;
    int opened = 0;
    bool LoadBitmap(TRorazodPict& pict) override
    {
        // The count lets the test prove that the command really reached the dialog, since the
        // checks inside the script would otherwise be skipped silently.
        ++opened;
        TPictDataForm form(ui_, nullptr);
        return form.LoadBitmap(pict, script);
    }

private:
    UiServices& ui_;
};

TEST(PictDataForm, OpeningAPictureObjectEditsItUndoablyAndMatchesItsPicture)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    auto* pict = new TRorazodPict(doc.ActiveList);
    pict->SetPicture(EncodePicture(sample(48, 32), PictureKind::Bitmap));
    pict->Caption = QStringLiteral("Plant");
    pict->Position = QPoint(100, 100);
    doc.ActiveList->AddObject(pict);
    PictDialogs dialogs(ui);
    ObjectCommands commands(doc, dialogs);
    dialogs.script = [](TPictDataForm& f) {
        // isVisibleTo() asks for the panel's state inside the form, so it also works while the
        // form itself is not on screen.
        EXPECT_FALSE(f.PosPanel->isVisibleTo(&f));
        EXPECT_TRUE(f.CaptionPanel->isVisibleTo(&f));
        compareWithGolden(machinestest::Render(f), "picture.png", machinestest::kGolden);
        // -5 is taken as 0, and 0 selects the picture's own width, so 48 is stored.
        f.eWidth->setText(QStringLiteral("-5"));
        f.CapAngleBtn->click();
        f.OkBtn->click();
        return f.result() == QDialog::Accepted;
    };
    // The command records the undo step itself: the test only calls Undo, and the angle goes from
    // 90 back to 0 in the same object.
    commands.OpenObject(pict, 0);
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_EQ(pict->Width, 48);
    EXPECT_EQ(pict->CapAngl, 90);
    doc.Undo();
    EXPECT_EQ(pict->CapAngl, 0);
}

} // namespace pict_test
