#pragma once
// The line/cable data dialog's Data page: the conductor grid of an overhead
// line with its row and paste buttons, or the cable panel (one cable at a
// time, its conductors, position and grounds, the cable buttons, the
// arrangement helper) with the pipe data of a pipe system. The page works
// on its own copy of the section (TLccDataPageLogic) and writes it back
// into the component when the dialog stores the page.
#include "linecable/dialogs/LccDataPageLogic.h"
#include "linecable/dialogs/gui/ILccDataPage.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace rz {

class TLccDataPage : public QWidget, public ILccDataPage {
    Q_OBJECT
public:
    explicit TLccDataPage(QWidget* parent = nullptr);
    ~TLccDataPage() override;

    // --- ILccDataPage ---
    QWidget* Widget() override { return this; }
    // `section` is the system-type box's index (0 overhead line, 1 single
    // core cables, 2 enclosing pipe, 3 matrix import); the page loads again
    // whenever it is shown, the cable it showed kept.
    void Load(const TRorazodLCC& lcc, int section) override;
    bool Store(TRorazodLCC& lcc, int section, UiServices& ui) override;
    void Clear() override;
    void ModelSettingsChanged(bool skinEffect, bool metric) override;

    // The services for the page's own messages outside a circuit (inside
    // one, the circuit's).
    void SetUiServices(UiServices* ui) { ui_ = ui; }
    TLccDataPageLogic& Logic() { return logic_; }
    // The action update of the arrangement buttons, run on a timer while the
    // page shows.
    void CableHelperUpdate();
    // Shows the cable of a refused section value and puts the focus on its
    // cell or edit (its message has been shown).
    void ShowSectionFault(const TSectionFault& f);

    // Conductor panel
    QWidget* LineDataPanel = nullptr;
    QTableWidget* LineGrid = nullptr;
    QPushButton *LineUpBtn = nullptr, *LineDownBtn = nullptr;
    QPushButton *AddBtn = nullptr, *DeleteLastBtn = nullptr, *InsertBtn = nullptr, *DeleteThisBtn = nullptr;
    QPushButton *PasteReplaceBtn = nullptr, *PasteAppendBtn = nullptr;
    QComboBox* cbPasteDelimiter = nullptr;
    QPlainTextEdit* CopyMemo = nullptr;

    // Cable panel
    QWidget* CableDataPanel = nullptr;
    QTableWidget* CableGrid = nullptr;
    QSpinBox* udCableIndex = nullptr;  // its edit is eCableIndex
    QSpinBox* CableUpDown2 = nullptr;  // "# cables", its edit Edit1
    QPushButton *CableUpBtn = nullptr, *CableDownBtn = nullptr;
    QPushButton *CopyBtn = nullptr, *PasteBtn = nullptr, *DeleteCBtn = nullptr;
    QLineEdit* RadiusEdit = nullptr;
    QLabel* RadiusLabel = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CoreGround = nullptr;
    QGroupBox* SheathGroup = nullptr;
    QCheckBox *SheathBox = nullptr, *SheathGround = nullptr;
    QGroupBox* ArmorGroup = nullptr;
    QCheckBox *ArmorBox = nullptr, *ArmorGround = nullptr;
    QLineEdit *VertDistEdit = nullptr, *HorzAngleEdit = nullptr;
    QLabel *VertDistLabel = nullptr, *HorzAngleLabel = nullptr;
    QPushButton *btnTreFoil = nullptr, *btnCradle = nullptr;
    QLineEdit* lePosHelper = nullptr;

    // Pipe
    QGroupBox* gbPipe = nullptr;
    std::array<QLineEdit*, PipeEditCount> PipeEdits{}; // ePipeDepth ... ePipeCap
    std::array<QLabel*, PipeEditCount> PipeLabels{};
    QCheckBox *cbPipeInf = nullptr, *cbPipeGround = nullptr;
    QGroupBox* gbMoM = nullptr;
    QCheckBox *cbMomZ = nullptr, *cbMomC = nullptr;
    QSpinBox* udMoMOrder = nullptr; // its edit is eMomOrder

    // The panel of imported matrices, filled by the dialog.
    QWidget* ImportDataPanel = nullptr;

    // Handlers, as the buttons call them.
    void AddBtnClick();
    void InsertBtnClick();
    void DeleteLastBtnClick();
    void DeleteThisBtnClick();
    void LineUpBtnClick();
    void LineDownBtnClick();
    void PasteLineBtnClick(bool append);
    void eCableIndexChange(int value);
    void CopyBtnClick();
    void PasteBtnClick();
    void DeleteCBtnClick();
    void CableUpBtnClick();
    void CableDownBtnClick();
    void CableCountChange(int value);
    void SheathBoxClick();
    void ArmorBoxClick();
    void InfThickPipeBoxClick();
    void btnCableHelperClick(TCableArrangement a);

signals:
    // The user changed "# cables" here; the Model page's count follows it.
    void CableCountChanged(int count);

protected:
    // Enter in a grid without an open editor moves down a row: it never
    // reaches the dialog's OK.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildLinePanel();
    void buildCablePanel();
    void buildPipeGroup();
    void pullLines();
    void pushLines();
    void pullCable();
    void pushCable();
    void pushCounts();
    void showFailure(UiServices* ui, const TDataFailure& f);
    UiServices* ui() const;

    TLccDataPageLogic logic_;
    UiServices* ui_ = nullptr;
    QTimer* idle_ = nullptr;
    bool checking_ = false; // the page fills its controls itself
};

} // namespace rz
