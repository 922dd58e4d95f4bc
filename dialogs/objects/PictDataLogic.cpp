/*
 * Holds the state of the picture dialog and moves it to and from a template's image or a picture
 * object. The picture object is first copied into a temporary template, so both run through the
 * same loading, modal run and storing. Between loading and storing, the buttons change only the
 * form's own fields, with View as the picture shown. Nothing reaches the edited object unless
 * runModal returns true.
 */
#include "dialogs/objects/PictDataLogic.h"

#include "model/Icon.h"
#include "model/Template.h"
#include "model/decorations/Pict.h"
#include "services/MsgBoxes.h"
#include "services/UiServices.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>

namespace rz {

namespace {

// A metafile by its first bytes: an enhanced metafile's signature at 40, a
// placeable metafile's key, or a plain metafile's header.
bool isMetafile(const QByteArray& b)
{
    if (b.size() >= 44 && b.mid(40, 4) == QByteArrayLiteral(" EMF"))
        return true;
    if (b.startsWith(QByteArrayLiteral("\xD7\xCD\xC6\x9A")))
        return true;
    return b.size() >= 18 && (b.startsWith(QByteArrayLiteral("\x01\x00\x09\x00")) ||
                              b.startsWith(QByteArrayLiteral("\x02\x00\x09\x00")));
}

// Converting to RGB888 drops any alpha channel, so the bitmap is stored with plain colours.
QByteArray bitmapBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buf, "BMP");
    return bytes;
}

// On text that is no number the value stays as it was, so callers fill it with the current setting
// first: " 12 " gives 12, "abc" keeps the old value.
bool parseInt(const QString& text, int& value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

} // namespace

PictDataFormLogic::PictDataFormLogic(UiServices& ui) : ui_(ui) {}

const QString& PictDataFormLogic::OpenFilter()
{
    static const QString filter = QStringLiteral(
        "All pictures (*.bmp *.ico *.png *.jpg *.jpeg *.gif *.emf *.wmf);;Bitmaps (*.bmp);;Icons (*.ico);;"
        "PNG pictures (*.png);;JPEG pictures (*.jpg *.jpeg);;Metafiles (*.emf *.wmf);;Any file (*.*)");
    return filter;
}

int PictDataFormLogic::ArrowImage(int angle)
{
    // Brings any angle into 0 .. 359 first: -90 becomes 270 and gives 29, 450 becomes 90 and gives
    // 30. An angle between the quarter turns falls to the default.
    switch (((angle % 360) + 360) % 360) {
    case 90: return 30;
    case 180: return 115;
    case 270: return 29;
    default: return 114;
    }
}

void PictDataFormLogic::enableForView()
{
    // Nothing here renders a metafile, so it cannot be stored as a bitmap.
    StoreAsBmpEnabled = false;
    // An icon or a metafile can be rotated only when it is marked to be stored as a bitmap.
    RotateEnabled = View.kind == PictureKind::Bitmap || View.kind == PictureKind::Png || StoreAsBmpChecked;
}

bool PictDataFormLogic::LoadBitmap(TTemplate* t, bool setTemplate, const std::function<bool()>& runModal)
{
    if (!t)
        return false;
    TRorazodImage& holder = t->Image;
    if (setTemplate) {
        CaptionVisible = false;
        PosVisible = true;
    }
    PosXText = QString::number(holder.PictureOffset.x());
    PosYText = QString::number(holder.PictureOffset.y());
    WidthText = QString::number(holder.PictureWidth);
    RotateChecked = holder.PictureRotate;
    TransparentChecked = holder.PictureTransparent;
    const bool has = holder.Picture && holder.Picture->hasGraphic();
    // Without a picture View keeps its old content; ViewVisible is what tells storeInto that there
    // is nothing to store.
    if (has) {
        View = *holder.Picture;
        enableForView();
    }
    ViewVisible = has;
    if (!runModal())
        return false;
    storeInto(holder);
    return true;
}

void PictDataFormLogic::storeInto(TRorazodImage& holder)
{
    int x = holder.PictureOffset.x(), y = holder.PictureOffset.y();
    parseInt(PosXText, x);
    parseInt(PosYText, y);
    holder.PictureOffset = QPoint(x, y);
    int w = holder.PictureWidth;
    parseInt(WidthText, w);
    // The field is 16 bits wide, and without the clamp a large entry would wrap: 70000 is stored
    // as 65535, -5 as 0.
    holder.PictureWidth = uint16_t(std::clamp(w, 0, 0xFFFF));
    holder.PictureRotate = RotateChecked;
    holder.PictureTransparent = TransparentChecked;
    if (ViewVisible && View.hasGraphic()) {
        // Stores a copy, so the holder does not share its picture with the form.
        holder.Picture = std::make_unique<Picture>(View);
        holder.PictureKind = uint8_t(View.kind);
    } else {
        holder.Picture.reset();
    }
}

bool PictDataFormLogic::LoadBitmap(TRorazodPict& pict, const std::function<bool()>& runModal)
{
    if (!pict.Picture || !pict.Picture->hasGraphic())
        return false;
    TTemplate t;
    t.Image.Picture = std::make_unique<Picture>(*pict.Picture);
    t.Image.PictureKind = pict.PictKind;
    t.Image.PictureOffset = QPoint(0, 0);
    t.Image.PictureWidth = pict.Width;
    t.Image.PictureRotate = pict.PictFlag != 0;
    t.Image.PictureTransparent = pict.Transparent;
    CaptionVisible = true;
    PosVisible = false;
    CaptionText = pict.Caption;
    // One quarter turn less, because the click handler called next adds it again and sets the
    // matching arrow: 90 goes to 0 and back to 90 with image 30.
    FCapAngle = pict.CapAngl - 90;
    CapAngleBtnClick();
    // A cancelled dialog has changed only the temporary template, so the picture object needs no
    // restoring.
    if (!LoadBitmap(&t, false, runModal))
        return false;
    if (t.Image.Picture) {
        pict.Picture = std::make_unique<Picture>(*t.Image.Picture);
        pict.PictKind = uint8_t(t.Image.Picture->kind);
    } else {
        pict.Picture.reset();
    }
    int width = t.Image.PictureWidth;
    // Width 0 stands for the picture's own width. It is read after the new picture has been put in
    // place, so it is not the width of the replaced one.
    if (width == 0)
        width = pict.GraphicSize().width();
    pict.Width = uint16_t(std::clamp(width, 0, 0xFFFF));
    pict.PictFlag = t.Image.PictureRotate ? 1 : 0;
    pict.Transparent = t.Image.PictureTransparent;
    pict.Caption = CaptionText;
    pict.CapAngl = int16_t(FCapAngle);
    return true;
}

void PictDataFormLogic::CapAngleBtnClick()
{
    FCapAngle += 90;
    // The turn after 270 gives 360 and starts again at 0.
    if (FCapAngle >= 360)
        FCapAngle = 0;
    ArrowIndex = ArrowImage(FCapAngle);
}

void PictDataFormLogic::cbStoreAsBmpClick(bool checked)
{
    StoreAsBmpChecked = checked;
    if (checked)
        RotateEnabled = true;
}

void PictDataFormLogic::LoadBtnClick()
{
    const QString path = ui_.openFileName(QStringLiteral("Open picture"), QString(), OpenFilter());
    if (!path.isEmpty())
        LoadFile(path);
}

bool PictDataFormLogic::LoadFile(const QString& path)
{
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    Picture p;
    // Tested before the image reader, because a metafile is kept as its raw bytes and never
    // decoded here.
    if (!bytes.isEmpty() && isMetafile(bytes)) {
        p.kind = PictureKind::Metafile;
        p.data = bytes;
    } else if (!bytes.isEmpty()) {
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf);
        // The format comes from the content, as the reader sees only a memory buffer and no file
        // name. A PNG named x.bmp is therefore stored as PNG.
        const QByteArray format = reader.format().toLower();
        const QImage image = reader.read();
        if (!image.isNull()) {
            // These three formats keep the file's bytes unchanged; any other readable one, such as
            // JPEG, is turned into a bitmap.
            if (format == "bmp" || format == "ico" || format == "png") {
                p.kind = format == "bmp" ? PictureKind::Bitmap
                         : format == "ico" ? PictureKind::Icon
                                           : PictureKind::Png;
                p.data = bytes;
            } else {
                p.kind = PictureKind::Bitmap;
                p.data = bitmapBytes(image);
            }
        }
    }
    // A file that cannot be opened, is empty or cannot be decoded ends here with p still unfilled.
    // View is assigned only afterwards, so the picture shown before survives a failure.
    if (!p.hasGraphic()) {
        ShowError(ui_, QStringLiteral("Cannot read the picture in ") + path);
        return false;
    }
    View = p;
    ViewVisible = true;
    enableForView();
    return true;
}

void PictDataFormLogic::PasteBtnClick(const QImage& clipboard)
{
    // A clipboard without an image leaves the shown picture alone.
    if (clipboard.isNull())
        return;
    View.kind = PictureKind::Bitmap;
    View.data = bitmapBytes(clipboard);
    ViewVisible = true;
    enableForView();
}

} // namespace rz
