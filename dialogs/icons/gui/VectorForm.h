#pragma once
// The vector icon editor "Vector graphic editor": the drawing area in a
// scroll box, the tools and commands in its menus, and on the right the
// layer, element, colour, property, node, frame and picture controls
// around a VectorIconEditor.
#include "dialogs/icons/VectorIconEditor.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

class QShowEvent;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace rz {

class UiServices;
class TVectorForm;
class TGrafix;

// The square drawing area; pointer events go to the editor in icon units,
// the pointer grabbed while a button is held.
class VectorPaintBox : public QWidget {
public:
    VectorPaintBox(TVectorForm& form, VectorIconEditor& ed, QWidget* parent);
    QPoint toIcon(QPoint pixel) const;
    QPoint toPixel(QPoint icon) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TVectorForm& form_;
    VectorIconEditor& ed_;
};

class TVectorForm : public QDialog {
public:
    TVectorForm(QWidget* owner, UiServices& ui);
    ~TVectorForm() override;

    // The colour the drawing area is painted on (the circuits' background
    // setting, read at every paint); white when unset.
    std::function<QColor()> Background;
    // The program's colour dialog, starting from the colour given; false
    // when cancelled. Qt's own dialog when unset.
    std::function<bool(QColor&)> ChooseColor;
    QColor background() const;

    // Edits the template's icon; true (and the template overwritten) on Done.
    bool SupIcon(TTemplate& t);
    // File mode: a new vector template saved as a support file on Done.
    bool FileIcon(const QString& fileName);
    // The set-ups of the two entry points without running the window, and
    // what Done then does.
    void prepareSupIcon(const TTemplate& t);
    void prepareFileIcon(const QString& fileName);
    void finishSupIcon(TTemplate& t);
    void finishFileIcon();

    // The support-file editor's 41 x 41 bitmap of a vector icon.
    QImage CreateExternalBitmap(TTemplate& t, const Rect& r);

    VectorIconEditor& editor() { return ed_; }
    VectorPaintBox* paintBox() const { return box_; }
    QAction* action(const QString& objectName) const;
    void SetEditMode(VectorTool t);
    QString statusText(int panel) const;
    QTableWidget* shapeProperties() const { return shapeProps_; }
    QTableWidget* textProperties() const { return textProps_; }
    QTableWidget* pointsGrid() const { return points_; }
    QTableWidget* nodesGrid() const { return nodes_; }
    QTableWidget* frameGrid() const { return frame_; }
    QSpinBox* elementBox() const { return editElement_; }
    bool shapeEditorShown() const;
    bool textEditorShown() const;

    // Menu commands.
    void UndoCutClick();
    void CutClick();
    void CopyClick();
    void PasteClick();
    void DuplicateClick();
    void CopyToMetafileClick();
    void SelectAllClick();
    void DeleteAllClick();
    void ZoomInClick();
    void ZoomOutClick();
    void OpenSupClick();
    void SaveAsSupClick();
    void AppendStdClick();
    void AppendSupClick();
    void ImportTxtClick();
    void ExportTxtClick();
    void DoneClick();
    bool AppendSupportFile(const QString& fileName, bool fromLibrary, bool takeTemplate);

    // Called by the drawing area after each event.
    void afterPointer(bool selectionMayHaveChanged);
    void openPointMenu(QPoint globalPos);
    void ShowProperties();
    void LoadGrids();
    void StoreGrids();
    void StoreProperties();
    void refresh();

    // Escape, the close box and Cancel: a changed drawing is not dropped
    // without the question the other editors ask.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // Each run opens on the icon: the drawing area's middle in view.
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QWidget* buildSidePanel();
    void ApplyZoom();
    void centreView();
    void showModified();
    void updateCounts();
    void LoadShapeProperties(TIconShape& s);
    void LoadTextProperties(TIconText& t);
    void fillTable(QTableWidget* table, const std::vector<struct VectorPropRow>& rows);
    QStringList tableValues(QTableWidget* table) const;
    void setSwatch(QLabel* swatch, int32_t colour);
    void colorGridClicked(int index, bool right);
    void swatchClicked(QLabel* swatch);
    void resetForRun();

    UiServices& ui_;
    VectorIconEditor ed_;
    // Texts are measured at 100 % on a surface of their own.
    QImage measureSurface_{4, 4, QImage::Format_RGB32};
    std::unique_ptr<QPainter> measurePainter_;
    std::unique_ptr<TGrafix> measureGrafix_;
    QString vFileName_;
    bool fileMode_ = false;
    bool repaintIcon_ = false;
    bool setData_ = false;

    QScrollArea* scroll_ = nullptr;
    VectorPaintBox* box_ = nullptr;
    QMenu* toolMenu_ = nullptr;
    QMenu* pointMenu_ = nullptr;
    QComboBox* showLayer_ = nullptr;
    QSpinBox* editElement_ = nullptr;
    QCheckBox* cbNodes_ = nullptr;
    QCheckBox* cbFrame_ = nullptr;
    QCheckBox* cbBack_ = nullptr;
    QLabel* forColor_ = nullptr;
    QLabel* bckColor_ = nullptr;
    QTabWidget* shapeTabs_ = nullptr;
    QTableWidget* shapeProps_ = nullptr;
    QTableWidget* points_ = nullptr;
    QTableWidget* textProps_ = nullptr;
    QTabWidget* gridTabs_ = nullptr;
    QTableWidget* nodes_ = nullptr;
    QTableWidget* frame_ = nullptr;
    QLineEdit* lePx_ = nullptr;
    QLineEdit* lePy_ = nullptr;
    QLineEdit* leWidth_ = nullptr;
    std::array<QLabel*, 4> status_{};
    QPoint menuPress_;
};

} // namespace rz
