/*
 * Supplies the combo boxes and cell painting for a grid of plot series. Two private delegates draw
 * the drop-down lists: the style paints the row without its text, and the delegate adds the text
 * and any swatch. PlotColorBox keeps its colour in last_, and the selected row follows it; user
 * picks go through picked, which reports them by OnChosen, while SetColor changes the colour
 * silently. PlotGridDelegate paints two special columns from the model's data and leaves the
 * others to its base class.
 */
#include "dialogs/objects/gui/PlotCellEditors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <utility>

namespace rz {

namespace {

struct NamedColor {
    const char* name;
    QColor color;
};

// Built on first use and shared afterwards. Its size also tells SetColor whether the list holds a
// custom entry, so the box must be filled from this same table.
const std::array<NamedColor, 16>& standardColors()
{
    static const std::array<NamedColor, 16> colors = {{
        {"Black", QColor(0, 0, 0)},       {"Maroon", QColor(128, 0, 0)},    {"Green", QColor(0, 128, 0)},
        {"Olive", QColor(128, 128, 0)},   {"Navy", QColor(0, 0, 128)},      {"Purple", QColor(128, 0, 128)},
        {"Teal", QColor(0, 128, 128)},    {"Gray", QColor(128, 128, 128)},  {"Silver", QColor(192, 192, 192)},
        {"Red", QColor(255, 0, 0)},       {"Lime", QColor(0, 255, 0)},      {"Yellow", QColor(255, 255, 0)},
        {"Blue", QColor(0, 0, 255)},      {"Fuchsia", QColor(255, 0, 255)}, {"Aqua", QColor(0, 255, 255)},
        {"White", QColor(255, 255, 255)},
    }};
    return colors;
}

// Output names: the kind before the colon dimmed, the nodes as they are.
class OutputNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString text = o.text;
        // With the text cleared, the style draws just the background and selection; otherwise the
        // name would appear twice.
        o.text.clear();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        const bool selected = o.state & QStyle::State_Selected;
        const QColor ink = o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const qsizetype colon = text.indexOf(u':');
        QRect r = o.rect.adjusted(3, 0, -3, 0);
        p->save();
        // A name such as "V:a" is split into "V:" and "a", the second part starting where the
        // first ends. Without a colon, or with one in first place, the whole text is drawn in one
        // piece.
        if (colon > 0) {
            const QString kind = text.left(colon + 1);
            // A selected row uses the highlight ink for both parts, as the dimmed colour is meant
            // for the normal background.
            p->setPen(selected ? ink : o.palette.color(QPalette::Disabled, QPalette::Text));
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, kind);
            r.setLeft(r.left() + o.fontMetrics.horizontalAdvance(kind));
        }
        p->setPen(ink);
        p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, colon > 0 ? text.mid(colon + 1) : text);
        p->restore();
    }
};

// A colour entry: a framed swatch, then the name.
class SwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString text = o.text;
        o.text.clear();
        // The item's icon is for the closed box; in the list it would be painted under the swatch
        // drawn below.
        o.icon = QIcon();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        // "Custom..." carries no colour data, so its colour is invalid and the row shows just its
        // name, indented like the others.
        const QColor c = index.data(Qt::UserRole).value<QColor>();
        const QRect swatch(o.rect.left() + 2, o.rect.top() + 2, 16, o.rect.height() - 4);
        p->save();
        if (c.isValid()) {
            p->fillRect(swatch, c);
            p->setPen(Qt::black);
            // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and
            // height, so the outline is shrunk to stay on the swatch.
            p->drawRect(swatch.adjusted(0, 0, -1, -1));
        }
        p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(o.rect.adjusted(22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        p->restore();
    }
};

QIcon swatchIcon(const QColor& c)
{
    QPixmap pm(16, 12);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 11);
    return QIcon(pm);
}

constexpr int kCustomRow = 0;

} // namespace

// ---------------------------------------------------------------- output names

PlotOutputBox::PlotOutputBox(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("OutputBox"));
    setItemDelegate(new OutputNameDelegate(this));
    setMaxVisibleItems(20);
    // An explicit hide keeps the box from appearing along with its parent; it shows once show() is
    // called on it.
    hide();
}

void PlotOutputBox::SetOutputs(const QStringList& names)
{
    clear();
    addItems(names);
}

// findText gives -1 for a name that is not listed, which clears the selection. Call it after
// SetOutputs, which refills the list.
void PlotOutputBox::Preselect(const QString& name) { setCurrentIndex(findText(name.trimmed())); }

// ---------------------------------------------------------------- colours

const QColor PlotColorBox::kDefault(192, 192, 192);

PlotColorBox::PlotColorBox(QWidget* parent) : QComboBox(parent), chooser_(DesktopColorChooser(this))
{
    setObjectName(QStringLiteral("ColorBox"));
    setItemDelegate(new SwatchDelegate(this));
    addItem(QStringLiteral("Custom..."));
    for (const NamedColor& n : standardColors())
        addItem(swatchIcon(n.color), QString::fromLatin1(n.name), n.color);
    SetColor(kDefault);
    connect(this, &QComboBox::activated, this, [this](int index) { picked(index); });
}

// Stores the colour and selects its row, adding or reusing one custom row when no entry matches.
// An invalid colour becomes silver. The comparison ignores transparency, while last_ keeps it for
// Color().
void PlotColorBox::SetColor(const QColor& c)
{
    last_ = c.isValid() ? c : kDefault;
    const QColor opaque(last_.rgb());
    for (int i = kCustomRow + 1; i < count(); ++i)
        if (itemData(i).value<QColor>().rgb() == opaque.rgb()) {
            setCurrentIndex(i);
            return;
        }
    // A colour of its own sits right after "Custom...", named by its value.
    const int row = kCustomRow + 1;
    // "Custom..." and the sixteen standard colours make 17 rows, so an 18th means a custom entry
    // is already at row 1. It is then rewritten, not joined by another; the first insertion moves
    // Black from row 1 to row 2.
    const bool hasCustom = count() > int(standardColors().size()) + 1;
    if (!hasCustom)
        insertItem(row, QString());
    setItemText(row, opaque.name().toUpper());
    setItemIcon(row, swatchIcon(opaque));
    setItemData(row, opaque);
    setCurrentIndex(row);
}

QColor PlotColorBox::Color() const { return last_; }

// Handles a user's pick. During the chooser choosing_ is true, so that code watching the focus can
// tell the open dialog from the user leaving the box.
void PlotColorBox::picked(int index)
{
    if (index == kCustomRow) {
        QColor c = last_;
        choosing_ = true;
        const bool ok = chooser_ && chooser_(c);
        choosing_ = false;
        // Needed after a cancel as well: the box stands on "Custom..." by then, and this returns
        // it to the row of the former colour. OnChosen is not called in that case.
        SetColor(ok ? c : last_);
        if (!ok)
            return;
    } else {
        last_ = itemData(index).value<QColor>();
    }
    if (OnChosen)
        OnChosen(last_);
}

// ---------------------------------------------------------------- grid cells

PlotGridDelegate::PlotGridDelegate(int colorColumn, int checkColumn, QObject* parent)
    : QStyledItemDelegate(parent), color_(colorColumn), check_(checkColumn)
{
}

void PlotGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == color_) {
        const QVariant bg = index.data(Qt::BackgroundRole);
        // A cell without a background colour is filled with the default silver. The one-pixel
        // inset leaves the cell's edge free.
        painter->fillRect(option.rect.adjusted(1, 1, -1, -1),
                          bg.isValid() ? bg.value<QBrush>().color() : PlotColorBox::kDefault);
        return;
    }
    if (index.column() == check_) {
        QStyleOptionButton box;
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, w);
        // Centres the style's indicator in the cell. For a 13 x 13 indicator at 0,0 and a cell at
        // 100,20 of 40 x 21, the centres are 6,6 and 119,30, so the box starts at 113,24.
        box.rect = QRect(option.rect.center() - indicator.center() + indicator.topLeft(), indicator.size());
        box.state = QStyle::State_Enabled | (index.data(Qt::UserRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        // hot_ is a persistent index, so it stays with its cell when rows are inserted or removed
        // above it.
        if (hot_.isValid() && hot_ == index)
            box.state |= QStyle::State_MouseOver;
        box.palette = option.palette;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace rz
