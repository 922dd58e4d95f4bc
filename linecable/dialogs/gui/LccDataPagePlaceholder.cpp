// A plain empty Data page, until the conductor and cable page is built.
#include "linecable/dialogs/gui/ILccDataPage.h"

#include <QWidget>

namespace {

class TEmptyDataPage : public QWidget, public ILccDataPage {
public:
    explicit TEmptyDataPage(QWidget* parent) : QWidget(parent) {}
    QWidget* Widget() override { return this; }
    void Load(const rz::TRorazodLCC&, int) override {}
    bool Store(rz::TRorazodLCC&, int, rz::UiServices&) override { return true; }
    void Clear() override {}
};

} // namespace

ILccDataPage* MakeLccDataPage(QWidget* parent)
{
    return new TEmptyDataPage(parent);
}
