#pragma once
// The hybrid transformer's data dialog: its four data pages with a panel per
// data source, the ratings grid with its choice boxes, and the windows it
// opens. Every rule lives in TXfmrDialogLogic; the form mirrors the logic's
// control state by the controls' names and calls its handlers.
#include "dialogs/compdata/CompDataServices.h"
#include "transformers/hybrid/XfmrDialog.h"

#include <QDialog>

#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace rz {

class CompEditors;
class TXFMR_CoreSettingsForm;
class TXFRM_TypicalForm;
class TXFRM_ViewForm;
class UiServices;

class TXFMRForm : public QDialog {
public:
    TXFMRForm(UiServices& ui, CompDataServices services, QWidget* parent = nullptr);
    ~TXFMRForm() override;

    TXfmrDialogLogic& Logic() { return logic_; }
    // Replaces exec() when set (tests drive the shown dialog).
    std::function<bool(TXFMRForm&)> Modal;
    // Edits obj (a working copy) through the logic's own copy; true on OK.
    bool OpenXFMR(TRorazodXFMR& obj);

    // The logic's state into the widgets, and the widgets' entries back.
    void toWidgets();
    void fromWidgets();
    // Runs a handler between the two.
    void run(const std::function<void()>& handler);
    // The OK button's work: true when the dialog closed with OK.
    bool OKBtnClick();

    QTabWidget* pcXFMR;
    QProgressBar* ProgressBar;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn, *ImportBtn, *ExportBtn, *EditDefinitionsBtn, *CapAngleBtn;
    QComboBox *cbConn, *cbPhaseShift;
    TXFRM_TypicalForm* TypicalForm;
    TXFMR_CoreSettingsForm* CoreSettingsForm;
    TXFRM_ViewForm* ViewForm;
    QWidget* widget(const QString& name) const;
    QTableWidget* grid(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QLineEdit* edit(const char* name);
    QAbstractButton* check(const char* name, const char* caption, bool radio = false);
    QComboBox* combo(const char* name, const QStringList& items);
    QTableWidget* table(const char* name);
    QWidget* named(QWidget* w, const char* name);
    QButtonGroup* basedOn(const char* name, const char* caption, const char* hint, QWidget*& box);
    void placeBoxes();
    void showChart(const std::vector<transformers::TXfmrCurve>& curves, const QString& bottom, const QString& left);
    bool longWork(const std::function<bool()>& work);

    UiServices& ui_;
    CompDataServices services_;
    TXfmrDialogLogic logic_;
    std::map<QString, QWidget*> widgets_;
    std::map<QString, QLineEdit*> edits_;
    std::map<QString, QAbstractButton*> checks_;
    std::map<QString, QComboBox*> combos_;
    std::map<QString, QButtonGroup*> groups_;
    std::map<QString, QTableWidget*> grids_;
    std::map<QString, QLabel*> labels_;
    std::map<QString, QPushButton*> buttons_;
    bool syncing_ = false;
    bool cancelled_ = false;
};

// Registers the dialog for kind 42 in a circuit's component editors; one
// window serves every edit. `prepare` sets it up before each use (system
// frequency, file folder).
void RegisterXfmrDialog(CompEditors& editors, UiServices& ui, CompDataServices services,
                        std::function<QWidget*()> parent, std::function<void(TXFMRForm&)> prepare = {},
                        std::function<bool(TXFMRForm&)> modal = {});

} // namespace rz
