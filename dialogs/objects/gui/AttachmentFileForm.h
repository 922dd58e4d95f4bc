#pragma once
// "Edit Attachment File": the name, caption and size of an attachment, with
// loading a file into it, exporting its content and viewing a copy.
#include "dialogs/objects/FileFormLogic.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace rz {

class TRorazodFileForm : public QDialog {
public:
    TRorazodFileForm(TRorazodFile& file, UiServices& ui, FileViewer& viewer, const QString& programDir,
                     const QString& resultDir, QWidget* parent);

    bool OpenObject();
    bool Finish(bool accepted);
    FileFormLogic& Logic() { return logic_; }

    QLineEdit* leFilename;
    QLineEdit* LabelEdit;
    QLabel* kBLabel;
    QPushButton* bView;
    QPushButton* bOpen;
    QPushButton* bExport;
    QPushButton* bDirection;

private:
    void showState();

    FileFormLogic logic_;
    UiServices& ui_;
};

} // namespace rz
