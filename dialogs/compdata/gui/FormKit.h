/*
 * Builds named Qt controls with a parent, changes their values without emitting their signals, and
 * answers Ctrl+F1 on watched widgets. A form creates its controls with the makers, connects its
 * handlers, and later shows state through the setters, so that showing a value does not run the
 * handlers meant for the user's edits. The button group and the key filter hand the user's action
 * to a callback given by the form. The parent passed in owns what is created.
 */
#pragma once
// Small makers and setters that the forms of the kind dialogs share: named
// controls, setters that do not fire the controls' signals, and a titled
// group of exclusive buttons with an index.
#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QTableWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>
#include <map>

namespace rz::formkit {

inline QComboBox* Combo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

inline QLineEdit* Edit(const char* name, QWidget* parent, const QString& hint = {}, int width = 90)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    e->setMaximumWidth(width);
    return e;
}

inline QCheckBox* Box(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

inline QPushButton* Button(const char* name, const QString& text, QWidget* parent, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // In a QDialog a push button is auto-default unless told otherwise, and Enter would then press
    // it; switching this off keeps Enter for the fields and the default button.
    b->setAutoDefault(false);
    b->setToolTip(hint);
    return b;
}

inline QSpinBox* Spin(const char* name, int lo, int hi, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    return s;
}

inline void SetCombo(QComboBox* c, int index)
{
    // Blocks the combo's own signals until the end of the scope; an index of -1 leaves nothing
    // selected.
    const QSignalBlocker block(c);
    c->setCurrentIndex(index);
}

inline void SetText(QLineEdit* e, const QString& t)
{
    const QSignalBlocker block(e);
    // Setting equal text again would still move the cursor to the end, so it is skipped.
    if (e->text() != t)
        e->setText(t);
}

inline void SetCheck(QCheckBox* b, bool v)
{
    const QSignalBlocker block(b);
    b->setChecked(v);
}

inline void SetSpin(QSpinBox* s, int v)
{
    const QSignalBlocker block(s);
    // The spin box clamps to its range: with 1 to 10, a value of 15 is shown as 10.
    s->setValue(v);
}

// A titled box of exclusive buttons.
class ChoiceGroup {
public:
    ChoiceGroup(const char* name, const QString& title, const QStringList& items, QWidget* parent)
        : Box(new QGroupBox(title, parent)), Group(new QButtonGroup(Box))
    {
        Box->setObjectName(QLatin1String(name));
        auto* l = new QVBoxLayout(Box);
        l->setSpacing(1);
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items[i], Box);
            // The button's id is its position in `items`, which is what Index, SetIndex and the
            // click handler work with.
            Group->addButton(b, i);
            l->addWidget(b);
        }
    }
    // Gives -1 while no button is checked.
    int Index() const { return Group->checkedId(); }
    void SetIndex(int index)
    {
        const QSignalBlocker block(Group);
        if (QAbstractButton* b = Group->button(index)) {
            b->setChecked(true);
        } else if (QAbstractButton* c = Group->checkedButton()) {
            // An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted
            // for a moment. This branch runs for an index without a button, such as -1, and leaves
            // nothing chosen.
            Group->setExclusive(false);
            c->setChecked(false);
            Group->setExclusive(true);
        }
    }
    // Clicks by the user (not SetIndex) reach `handler`.
    void OnClick(QObject* context, std::function<void(int)> handler)
    {
        // The connection ends when `context` is destroyed, so the handler may use that object.
        QObject::connect(Group, &QButtonGroup::idClicked, context, std::move(handler));
    }
    // Must stay declared before Group, whose initializer takes Box as its parent.
    QGroupBox* Box;
    QButtonGroup* Group;
};

// Ctrl+F1 on a watched edit or grid cell shows the legal range of the data
// item behind it; `show` gets the item number (an item 0 shows nothing).
class RangeKeys : public QObject {
public:
    RangeKeys(std::function<void(int)> show, QObject* parent) : QObject(parent), show_(std::move(show)) {}
    void Watch(QWidget* edit, std::function<int()> item)
    {
        // Watching the same widget again replaces its item function.
        edits_[edit] = std::move(item);
        edit->installEventFilter(this);
    }
    void Watch(QWidget* edit, int item)
    {
        Watch(edit, [item] { return item; });
    }
    // A grid: the item of the current cell (row and column from 0).
    void Watch(QTableWidget* grid, std::function<int(int, int)> item)
    {
        grids_[grid] = std::move(item);
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, ev);
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() != Qt::Key_F1 || !(k->modifiers() & Qt::ControlModifier))
            return QObject::eventFilter(watched, ev);
        int item = 0;
        if (auto e = edits_.find(watched); e != edits_.end()) {
            item = e->second();
        } else if (auto g = grids_.find(watched); g != grids_.end()) {
            auto* grid = static_cast<QTableWidget*>(watched);
            // Without a current cell the item stays 0 and nothing is shown.
            if (grid->currentRow() >= 0 && grid->currentColumn() >= 0)
                item = g->second(grid->currentRow(), grid->currentColumn());
        } else {
            return QObject::eventFilter(watched, ev);
        }
        if (item > 0)
            show_(item);
        // The key is consumed even when there is no item to show, so it goes no further.
        return true;
    }

private:
    std::function<void(int)> show_;
    std::map<QObject*, std::function<int()>> edits_;
    std::map<QObject*, std::function<int(int, int)>> grids_;
};

} // namespace rz::formkit
