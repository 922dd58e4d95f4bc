#pragma once
// A window's controls as they lie, for tests that a click on one of them
// moves none of the others: the place of every widget shown, in the
// window's coordinates, by its path of object names and class names.
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QMap>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace testsupport {

// Every widget of `window` that is shown, by a path that stays the same
// while the window lives (its place among its siblings), with its rectangle
// in the window. The insides of scroll areas (scroll bars that come with
// more rows, a viewport that gives them room) and of combo boxes are their
// own business.
inline QMap<QString, QRect> ShownPlaces(QWidget& window)
{
    QMap<QString, QRect> out;
    std::function<void(QWidget*, const QString&)> walk = [&](QWidget* w, const QString& path) {
        const QObjectList children = w->children();
        int index = 0;
        for (QObject* o : children) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || c->isWindow())
                continue;
            const QString p = path + QLatin1Char('/') + QString::fromLatin1(c->metaObject()->className()) +
                              QLatin1Char(':') + (c->objectName().isEmpty() ? QString::number(index) : c->objectName());
            ++index;
            if (!c->isVisibleTo(&window))
                continue;
            out.insert(p, QRect(c->mapTo(&window, QPoint(0, 0)), c->size()));
            if (!qobject_cast<QAbstractScrollArea*>(c) && !qobject_cast<QComboBox*>(c))
                walk(c, p);
        }
    };
    walk(&window, QString());
    return out;
}

// The widgets shown both before and after that lie elsewhere after, one
// line each: path, then where it was and where it went.
inline QStringList Moved(const QMap<QString, QRect>& before, const QMap<QString, QRect>& after)
{
    QStringList out;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const auto now = after.find(it.key());
        if (now == after.end() || *now == *it)
            continue;
        const QRect& a = *it;
        const QRect& b = *now;
        out << QStringLiteral("%1: (%2,%3 %4x%5) -> (%6,%7 %8x%9)")
                   .arg(it.key())
                   .arg(a.x())
                   .arg(a.y())
                   .arg(a.width())
                   .arg(a.height())
                   .arg(b.x())
                   .arg(b.y())
                   .arg(b.width())
                   .arg(b.height());
    }
    return out;
}

// The user's choices of a window, as a user makes them: a click on every
// check box and radio button, and every item of every combo box chosen
// (activated, as a mouse choice gives it), on the widgets shown and enabled.
// `act` is told each choice and makes it; the choices are listed first, so
// that the widgets a choice shows are not walked by this round.
struct Choice {
    QString What;
    std::function<void()> Make;
};

inline std::vector<Choice> UserChoices(QWidget& window)
{
    std::vector<Choice> out;
    for (QCheckBox* b : window.findChildren<QCheckBox*>())
        if (b->isVisibleTo(&window) && b->isEnabled())
            out.push_back({QStringLiteral("click ") + b->text(), [b] { b->click(); }});
    for (QRadioButton* b : window.findChildren<QRadioButton*>())
        if (b->isVisibleTo(&window) && b->isEnabled())
            out.push_back({QStringLiteral("click ") + b->text(), [b] { b->click(); }});
    int k = 0;
    for (QComboBox* c : window.findChildren<QComboBox*>()) {
        const QString name = c->objectName().isEmpty() ? QStringLiteral("list %1").arg(k) : c->objectName();
        ++k;
        if (c->isVisibleTo(&window) && c->isEnabled())
            for (int i = 0; i < c->count(); ++i)
                out.push_back({QStringLiteral("choose ") + c->itemText(i) + QStringLiteral(" of ") + name,
                               [c, i] {
                                   if (i >= c->count())
                                       return;
                                   c->setCurrentIndex(i);
                                   emit c->activated(i);
                               }});
    }
    return out;
}

} // namespace testsupport
