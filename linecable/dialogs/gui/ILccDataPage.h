#pragma once
class QWidget;
namespace rz { class TRorazodLCC; class UiServices; }
class ILccDataPage {
public:
    virtual ~ILccDataPage() = default;
    virtual QWidget* Widget() = 0;  // the page itself, owned by its Qt parent
    virtual void Load(const rz::TRorazodLCC& lcc, int section) = 0;
    virtual bool Store(rz::TRorazodLCC& lcc, int section, rz::UiServices& ui) = 0; // false after its message, focus set
    virtual void Clear() = 0;
    // The Model page's "Skin effect" box or units changed: the conductor
    // columns that depend on them follow at once.
    virtual void ModelSettingsChanged(bool skinEffect, bool metric) { (void)skinEffect, (void)metric; }
};
// Makes the Data page as a child of parent.
ILccDataPage* MakeLccDataPage(QWidget* parent);
