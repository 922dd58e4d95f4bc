#pragma once
// The bitmap icon editor "Icon Editor": the cell grid, the colours, the
// preview and the menus around a BitmapIconEditor, for a component's icon
// (CompIcon) or for the icon of a support file (OpenIcon).
#include "dialogs/icons/BitmapIconLogic.h"

#include <QColor>
#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace rz {

class UiServices;
class IconColorGrid;
class IconPreview;

// The 41 x 41 cells; pointer events go to the editor in cells, the pointer
// grabbed while a button is held. Escape ends a stroke where it stands.
class IconCellGrid : public QWidget {
public:
    IconCellGrid(BitmapIconEditor& ed, QWidget* parent);
    // Cell size and grid-line width for the current size.
    QSize cellSize() const;
    int lineWidth() const;
    QPoint cellAt(QPoint pixel) const;
    QPoint cellCentre(QPoint cell) const;
    std::function<void()> changed;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    BitmapIconEditor& ed_;
};

class TIconForm : public QDialog {
public:
    // `userFolder`: where file mode starts looking for support files.
    TIconForm(QWidget* owner, UiServices& ui, const QString& userFolder = QString());
    ~TIconForm() override;

    // Edits the icon's bitmap; true when it was changed and written back.
    bool CompIcon(TRorazodIcon& icon);
    // File mode: open, edit and save the icons of support files.
    void OpenIcon();

    // The two set-ups without running the window (the entry points above
    // run it modally after these).
    void prepareCompIcon(const TRorazodIcon& icon);
    void prepareOpenIcon();

    // The circuit background colour, in which the preview shows white
    // (transparent) cells; white when unset.
    std::function<QColor()> Background;

    BitmapIconEditor& editor() { return ed_; }
    const QString& fileName() const { return fn_; }
    void SetTool(IconTool t);
    QAction* action(const QString& objectName) const;
    IconCellGrid* grid() const { return grid_; }

    // Menu commands.
    void OpenClick();
    bool SaveClick();
    void ImportClick() { importOrMerge(false); }
    void MergeClick() { importOrMerge(true); }
    void UndoClick();
    void RedoClick();
    void CopyClick();
    void PasteClick();
    void DeleteClick();
    void CutClick();
    void CancelClick();
    void DoneClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildMenus();
    // Asks about unsaved changes: false to stay open, else the result to close with.
    bool askClose(int& outcome);
    void importOrMerge(bool merge);
    // The bitmap of the icon of support file `name`; false, with a word to
    // the user, when it cannot be read or is a vector drawing.
    bool bitmapIconOf(const QString& name, IconRecord& cells);
    QString chooseSupportFile(const QString& title);
    void refresh();
    void updateEditMenu();

    UiServices& ui_;
    BitmapIconEditor ed_;
    QString fn_;
    bool compMode_ = false;
    IconCellGrid* grid_ = nullptr;
    IconColorGrid* colors_ = nullptr;
    IconPreview* preview_ = nullptr;
    QLabel* forColor_ = nullptr;
    QLabel* bckColor_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
};

} // namespace rz
