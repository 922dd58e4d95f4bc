#pragma once
// The program's help: the help book beside the program, opened at the topic
// of a help context number, at its contents or at its front page; and F1,
// which asks for the topic of whatever window, dialog or selected component
// has the focus.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace rz {

class HelpBook;
class HelpBookWindow;
class UiServices;

class HelpDesk {
public:
    // `book`: the help file looked for; `collection`: the user's help
    // collection (kept with the user's files, made on first use).
    HelpDesk(UiServices& ui, QString book, QString collection);
    ~HelpDesk();

    // The topic of a help context number; 0, or a number the book does not
    // know, opens the contents at the front page.
    void ShowTopic(int context);
    void ShowContents();
    void ShowFrontPage();

    // The book's window once it has been opened, else null.
    HelpBookWindow* window() const { return window_.get(); }
    const QString& bookFile() const;

private:
    // The book and its window, made on first use; false (after the
    // information box naming the file looked for) when the book is missing.
    bool ready();

    UiServices& ui_;
    std::unique_ptr<HelpBook> book_;
    std::unique_ptr<HelpBookWindow> window_;
};

// F1 without modifiers, anywhere in the program: the help context of the
// focused widget or of the nearest of its parents that carries one, inside
// its own window; `Extra` may give a number first (a selected component of a
// circuit window). A window with none asks for 0, the contents. Keys that a
// window takes itself (shortcuts) never reach the filter.
class HelpKeyFilter : public QObject {
public:
    explicit HelpKeyFilter(UiServices& ui, QObject* parent = nullptr) : QObject(parent), ui_(ui) {}
    std::function<int(QWidget* widget)> Extra;

    // The number F1 asks for when `focus` has the focus.
    int ContextFor(QWidget* focus) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UiServices& ui_;
};

} // namespace rz
