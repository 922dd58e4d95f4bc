#pragma once
// The dialog of the splitters, transpositions and reference objects without
// its widgets: node names, label, comment, order and hiding; no data. It
// works on a clone of its own and hands it to the component on OK.
#include "dialogs/compdata/CompDataServices.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace rz {

class TRorazodComp;
class TRorazodObject;
class UiServices;

class ThreePhaseFormLogic {
public:
    // How a NAME cell is drawn.
    enum class NameColour { Plain, Inherited, UserNamed };
    struct NodeLine {
        QString Node, Phase, Name;
        bool operator==(const NodeLine&) const = default;
    };
    static constexpr int kNodeNameLength = 6;
    static constexpr int kCommentLength = 78;

    explicit ThreePhaseFormLogic(UiServices& ui, HelpViewer* help = nullptr);
    ~ThreePhaseFormLogic();

    // Edits a clone of `comp`, runs `runModal` (true: closed with OK) and on
    // OK clears the clone's unedited mark and gives it to `comp`. Nothing of
    // `comp` changes otherwise.
    bool OpenObject(TRorazodComp& comp, const std::function<bool()>& runModal);

    void SetCompData();
    void SetNodeGrid();
    void GetNodeGrid();
    bool GetCompData();
    bool OkBtnClick() { return GetCompData(); }
    void CapAngleBtnClick();
    void cbHideClick(bool checked) { HideChecked = checked; }
    void HelpBtnClick();
    bool HelpEnabled() const { return help_ != nullptr; }
    // The colour of the NAME cell of node row `row` (from 1).
    NameColour NameColourOf(int row) const;
    // The image index of the label-direction button for an angle.
    static int AngleImage(int angle);

    // The clone while the dialog is open.
    TRorazodComp* Op() const { return op_; }

    // --- what the controls show ---
    QString Caption = QStringLiteral("Three-phase ");
    std::vector<NodeLine> NodeRows;  // row r at index r - 1
    bool NodeGridVisible = false;
    bool NodeGridEnabled = false;
    int NodeRow = 0;
    QString OrderText, LabelText, CommentText, HideName;
    bool HideChecked = false;
    int LabelAngle = 0;

private:
    UiServices& ui_;
    HelpViewer* help_;
    std::unique_ptr<TRorazodObject> holder_;
    TRorazodComp* op_ = nullptr;
};

} // namespace rz
