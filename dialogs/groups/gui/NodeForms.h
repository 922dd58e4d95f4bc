#pragma once
// "Node data": one terminal of a component; and "Node Conflicts": the clashing
// node names of a merge that keeps names.
#include "dialogs/groups/NodeDataLogic.h"
#include "model/Basics.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QToolButton;
class QWidget;

namespace rz {

class TRorazodComp;
class UiServices;

class TNodeDataForm : public QDialog {
public:
    TNodeDataForm(UiServices& ui, QWidget* owner);

    // Edits node nodeNo of comp; true when OK ended the dialog. `modal`
    // replaces exec() (tests drive the open dialog).
    bool InputNode(TRorazodComp& comp, int nodeNo, const std::function<int(TNodeDataForm&)>& modal = {});
    void OkClick();
    NodeDataFormLogic& Logic() { return logic_; }

    QLabel* NameLabel;
    QLineEdit* NameEdit;
    QCheckBox* DisplayBtn;
    QCheckBox* UserNamedBtn;
    QCheckBox* ShortCirBtn;
    QLabel* PhaseLabel;
    QWidget* PhaseIndexPanel;
    QSpinBox* udPhaseIndex;
    QCheckBox* GroundBtn;
    QToolButton* spGround;
    QComboBox* cbTacsNode;
    QComboBox* cbModelNode;
    QComboBox* cbMachNode;
    QComboBox* cbSMNode;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

private:
    void showState();
    void readState();
    void showGround();
    QComboBox* shownList() const;

    NodeDataFormLogic logic_;
};

class TNodeConflictForm : public QDialog {
public:
    explicit TNodeConflictForm(QWidget* owner);

    // Fills the grids (the header row and a last empty row each).
    void Load(const QStringList& original, const QStringList& imported);
    // The user's settlement, read from the controls.
    NodeConflictAnswer Answer() const;

    QTableWidget* sgOriginal;
    QTableWidget* sgImported;
    QRadioButton* rbKeep;
    QRadioButton* rbBlank;
    QRadioButton* rbIdentifier;
    QLineEdit* leIdentifier;
    QCheckBox* cbConnect;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
};

// The program's conflict resolver: the form above, modal over the main
// window. `modal` replaces exec() (tests drive the open dialog).
class QtNodeConflictResolver : public NodeConflictResolver {
public:
    explicit QtNodeConflictResolver(QWidget* owner, std::function<int(TNodeConflictForm&)> modal = {})
        : owner_(owner), modal_(std::move(modal))
    {
    }
    bool ResolveConflicts(const QStringList& original, const QStringList& imported,
                          NodeConflictAnswer& answer) override;

private:
    QWidget* owner_;
    std::function<int(TNodeConflictForm&)> modal_;
};

} // namespace rz
