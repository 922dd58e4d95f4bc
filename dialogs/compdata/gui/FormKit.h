#pragma once
// Small makers and setters that the forms of the kind dialogs share: named
// controls, setters that do not fire the controls' signals, and a titled
// group of exclusive buttons with an index.
#include <QButtonGroup>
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
    const QSignalBlocker block(c);
    c->setCurrentIndex(index);
}

inline void SetText(QLineEdit* e, const QString& t)
{
    const QSignalBlocker block(e);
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
            Group->addButton(b, i);
            l->addWidget(b);
        }
    }
    int Index() const { return Group->checkedId(); }
    void SetIndex(int index)
    {
        const QSignalBlocker block(Group);
        if (QAbstractButton* b = Group->button(index)) {
            b->setChecked(true);
        } else if (QAbstractButton* c = Group->checkedButton()) {
            Group->setExclusive(false);
            c->setChecked(false);
            Group->setExclusive(true);
        }
    }
    // Clicks by the user (not SetIndex) reach `handler`.
    void OnClick(QObject* context, std::function<void(int)> handler)
    {
        QObject::connect(Group, &QButtonGroup::idClicked, context, std::move(handler));
    }
    QGroupBox* Box;
    QButtonGroup* Group;
};

} // namespace rz::formkit
