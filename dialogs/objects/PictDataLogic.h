#pragma once
// "Graphic Background" without its widgets: a picture with its placement,
// width, transparency and rotation, either the background of a component
// kind (the icon holder of its support template) or a picture object of a
// circuit with its caption and caption direction.
#include "services/StreamHelpers.h"
#include "services/gui/PictureImage.h"

#include <QImage>
#include <QString>

#include <functional>

namespace rz {

class TRorazodImage;
class TRorazodPict;
class TTemplate;
class UiServices;

class PictDataFormLogic {
public:
    explicit PictDataFormLogic(UiServices& ui);

    // The graphic-background entry: edits the picture settings of the
    // template's icon holder; `setTemplate` shows the placement and hides the
    // caption. `runModal` shows the dialog (true: OK). False for a null
    // template and on Cancel, which changes nothing.
    bool LoadBitmap(TTemplate* t, bool setTemplate, const std::function<bool()>& runModal);
    // The picture-object entry; false without showing anything when the
    // object has no picture.
    bool LoadBitmap(TRorazodPict& pict, const std::function<bool()>& runModal);

    // "Open": a file choice, then LoadFile.
    void LoadBtnClick();
    // Reads a picture file into the view. Bitmaps, icons and PNG pictures
    // keep their bytes and kind, metafiles their bytes; any other picture the
    // image readers decode becomes a bitmap. An unreadable file gives an
    // error naming it and leaves the view as it was. False then.
    bool LoadFile(const QString& path);
    // "Paste": a clipboard image becomes a 24-bit bitmap in the view; a null
    // image changes nothing.
    void PasteBtnClick(const QImage& clipboard);
    void ClearBtnClick() { ViewVisible = false; }
    void cbStoreAsBmpClick(bool checked);
    void CapAngleBtnClick();
    // The image-list index of the caption-direction arrow.
    static int ArrowImage(int angle);
    // What the view shows (a null image for a metafile).
    QImage ViewImage() const { return DecodePicture(View); }

    static const QString& OpenFilter();

    // --- what the controls show ---
    QString Caption = QStringLiteral("Graphic Background");
    bool PosVisible = true;
    bool CaptionVisible = false;
    QString PosXText, PosYText, WidthText;
    bool RotateChecked = false, RotateEnabled = true;
    bool TransparentChecked = false;
    bool StoreAsBmpChecked = false, StoreAsBmpEnabled = false;
    bool ViewVisible = false;
    Picture View;
    QString CaptionText;
    int FCapAngle = 0;
    int ArrowIndex = 114;
    int HelpContext = 20410;

private:
    void enableForView();
    void storeInto(TRorazodImage& holder);

    UiServices& ui_;
};

} // namespace rz
