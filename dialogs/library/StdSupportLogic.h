#pragma once
// The standard library chooser without widgets: the sorted member names of
// the component library, the search text and the item it selects.
#include <QString>
#include <QStringList>

namespace rz {

class StdSupportChooser {
public:
    // The names are shown sorted alphabetically.
    explicit StdSupportChooser(QStringList names);

    const QStringList& items() const { return items_; }
    int selected() const { return selected_; }
    const QString& searchText() const { return search_; }

    // Typing: selects the first item after the first one that begins with
    // the text (letter case ignored), the first item last; none when no item
    // matches. Only the first 128 characters count.
    void setSearchText(const QString& text);
    // A click on an item copies its text into the search text.
    void clickItem(int index);
    // The chosen name on OK: the search text when it is not empty. A typed
    // name without its extension ("RESISTOR") is the member it names
    // ("RESISTOR.SUP"), as the list shows it; a text that names no member
    // is returned as typed, for the caller to look for.
    bool accept(QString& name) const;

private:
    QStringList items_;
    QString search_;
    int selected_ = -1;
};

} // namespace rz
