#pragma once
// What the attachment-file dialog shows and does: the name, the caption,
// the size, loading a file into the object, exporting its content, and
// viewing a copy of it from the result folder.
#include <QString>

namespace rz {

class TRorazodFile;
class UiServices;

// How "View" opens the copy it wrote.
class FileViewer {
public:
    virtual ~FileViewer() = default;
    // The configured plot program with the path as its last argument.
    virtual void StartPlotProgram(const QString& path) = 0;
    virtual void EditText(const QString& path) = 0;
    // The desktop's handler for the file's kind.
    virtual void OpenWithDesktop(const QString& path) = 0;
};

// How a viewed copy is opened, by its extension (any letter case).
enum class ViewKind { TextEditor, PlotProgram, Desktop };
ViewKind ViewKindOf(const QString& fileName);

// The name a viewed copy gets in the result folder: the last component of
// the stored name, whichever delimiter it uses; empty when that is no file
// name ("", "." or "..").
QString ViewCopyName(const QString& storedName);

class FileFormLogic {
public:
    static const QString kOpenFilter;

    // programDir: where "Open" starts; resultDir: where "View" writes.
    FileFormLogic(TRorazodFile& file, UiServices& ui, FileViewer& viewer, QString programDir, QString resultDir);

    QString Name;
    QString Caption;
    QString SizeText() const;
    int CaptionAngle() const;
    void TurnCaption();

    void Open();
    void Export();
    void View();
    void Accept();

private:
    TRorazodFile& file_;
    UiServices& ui_;
    FileViewer& viewer_;
    QString programDir_;
    QString resultDir_;
};

} // namespace rz
