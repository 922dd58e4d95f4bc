#pragma once
// The in-cell editors of the plot dialog's series grid and its colour
// choices: a list of output names, a list of colours with readable names
// (the standard ones, and a custom one through the colour chooser), and the
// painting of the grid's colour and check-box cells.
#include "dialogs/objects/gui/FormParts.h"

#include <QColor>
#include <QComboBox>
#include <QModelIndex>
#include <QStyledItemDelegate>

#include <functional>

namespace rz {

// The output names of the circuit, drawn as their kind (dimmed) and their
// node names.
class PlotOutputBox : public QComboBox {
public:
    explicit PlotOutputBox(QWidget* parent = nullptr);
    void SetOutputs(const QStringList& names);
    // Selects name when the list holds it, else nothing.
    void Preselect(const QString& name);
};

// "Custom..." followed by the sixteen standard colours, each drawn as a
// swatch with its name; a colour outside them shows as a custom entry.
class PlotColorBox : public QComboBox {
public:
    explicit PlotColorBox(QWidget* parent = nullptr);
    // Where "Custom..." asks for a colour (the desktop's colour dialog by default).
    void SetChooser(ColorChooser chooser) { chooser_ = std::move(chooser); }
    void SetColor(const QColor& c);
    QColor Color() const;
    // The chooser is open: leaving the box then is not leaving the choice.
    bool Choosing() const { return choosing_; }
    // Called after the user picked a colour from the list or the chooser.
    std::function<void(const QColor&)> OnChosen;

    static const QColor kDefault;  // silver

private:
    void picked(int index);
    ColorChooser chooser_;
    QColor last_;
    bool choosing_ = false;
};

// Paints column `colorColumn` with the colour of Qt::BackgroundRole, and
// column `checkColumn` as a check box (checked by Qt::UserRole), hot under
// the mouse.
class PlotGridDelegate : public QStyledItemDelegate {
public:
    PlotGridDelegate(int colorColumn, int checkColumn, QObject* parent);
    void SetHot(const QModelIndex& index) { hot_ = index; }
    const QPersistentModelIndex& Hot() const { return hot_; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int color_, check_;
    QPersistentModelIndex hot_;
};

} // namespace rz
