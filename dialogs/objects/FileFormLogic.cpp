/*
 * Backs a form that edits a file object. Name and Caption are working copies that Accept writes
 * back, while turning the caption and importing through Open change the object at once. Export and
 * View both write the object's content to disk; View puts it in the result folder and hands it to
 * the viewer that ViewKindOf picks from the extension. A model error during import or export is
 * shown to the user and ends the command.
 */
#include "dialogs/objects/FileFormLogic.h"

#include "model/decorations/File.h"
#include "services/MsgBoxes.h"
#include "services/gui/PictureImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace rz {

const QString FileFormLogic::kOpenFilter = QStringLiteral(
    "Text files (*.txt)|*.txt|Zod files (*.zod/dat/lis/pch/lib)|*.zod; *.dat; *.lis; *.pch; *.lib|"
    "Plot files (*.pl4)|*.pl4|Portable document (*.pdf)|*.pdf|Compressed (*.zip)|*.zip|"
    "Word (*.doc; *.docx)|*.doc; *.docx|Excel (*.xls)|*.xls|Any file (*.*)|*.*");

namespace {

QString lastComponent(const QString& name)
{
    // lastIndexOf gives -1 for an absent delimiter, so a bare name is taken from 0 and comes back
    // whole. C:\data/run.lis gives run.lis, and a name that ends in a delimiter gives an empty
    // string.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}

QString withSlash(const QString& dir)
{
    // An empty folder stays empty, because adding the slash would turn the proposed name into a
    // path at the root.
    return dir.isEmpty() || dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

} // namespace

QString ViewCopyName(const QString& storedName)
{
    const QString name = lastComponent(storedName);
    return name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
}

ViewKind ViewKindOf(const QString& fileName)
{
    static const QSet<QString> editorKinds = {"ZOD", "DAT", "LIS", "PCH", "LIB", "TXT"};
    // What the desktop would run rather than show goes to the text editor:
    // an attachment is data from a project file, never a program.
    static const QSet<QString> runnable = {
        "EXE", "COM", "BAT", "CMD", "SH", "BASH", "CSH", "KSH", "ZSH", "FISH", "PY", "PYW", "PL", "RB", "PHP",
        "JS", "JSE", "VBS", "VBE", "WSF", "WSH", "PS1", "PSM1", "MSI", "MSP", "SCR", "PIF", "LNK", "REG", "HTA",
        "CPL", "JAR", "JNLP", "DESKTOP", "APPIMAGE", "RUN", "BIN", "ELF", "OUT", "APP", "COMMAND", "TOOL", "DEB",
        "RPM", "SNAP", "FLATPAKREF", "SO", "DLL", "KEXT", "SYS", "SCPT", "APPLESCRIPT", "WORKFLOW", "ACTION",
        "INF", "URL", "WEBLOC"};
    // Only the text after the last dot counts, in capitals to match the sets: Run.Lis gives LIS,
    // a.tar.gz gives GZ.
    const QString ext = QFileInfo(lastComponent(fileName)).suffix().toUpper();
    if (ext == QLatin1String("PL4"))
        return ViewKind::PlotProgram;
    if (ext.isEmpty() || editorKinds.contains(ext) || runnable.contains(ext))
        return ViewKind::TextEditor;
    return ViewKind::Desktop;
}

FileFormLogic::FileFormLogic(TRorazodFile& file, UiServices& ui, FileViewer& viewer, QString programDir,
                             QString resultDir)
    : Name(file.FileName), Caption(file.Caption), file_(file), ui_(ui), viewer_(viewer),
      programDir_(std::move(programDir)), resultDir_(std::move(resultDir))
{
}

QString FileFormLogic::SizeText() const { return QString::number(file_.SizeKB) + QStringLiteral(" kB"); }

int FileFormLogic::CaptionAngle() const { return file_.CapAngl; }

// Adding 360 before the second remainder keeps the result in 0 .. 359 even from a negative start:
// 270 becomes 0, and -180 goes through -90 to 270.
void FileFormLogic::TurnCaption() { file_.CapAngl = int16_t(((file_.CapAngl + 90) % 360 + 360) % 360); }

void FileFormLogic::Open()
{
    const QString proposed = withSlash(programDir_) + lastComponent(file_.FileName);
    const QString chosen = ui_.openFileName(QStringLiteral("Open"), proposed, kOpenFilter);
    if (chosen.isEmpty())
        return;
    try {
        file_.ImportFile(chosen, FileIconPicture);
    } catch (const EModelError& e) {
        ShowError(ui_, e.message());
        return;
    }
    // Reached only when the import succeeded, so a failed one leaves the shown name as it was.
    Name = chosen;
}

void FileFormLogic::Export()
{
    // Split at the bars, fields 2 and 3 of the filter are the Zod description and its patterns, so
    // this pair has to stay second in kOpenFilter.
    QString chosen = ui_.saveFileName(QStringLiteral("Save File As"), file_.FileName,
                                      kOpenFilter.section(QLatin1Char('|'), 2, 3));
    if (chosen.isEmpty())
        return;
    // A name typed without an extension gets one: case becomes case.zod, while case.1 is kept.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".zod");
    try {
        file_.ExportFile(chosen);
    } catch (const EModelError& e) {
        ShowError(ui_, e.message());
    }
}

void FileFormLogic::View()
{
    if (file_.FileName.isEmpty() || file_.Content.isEmpty()) {
        ShowInformation(ui_, QStringLiteral("Empty, nothing to show"));
        return;
    }
    // Works from the name stored in the object, not from the one being edited in Name.
    const QString name = ViewCopyName(file_.FileName);
    if (name.isEmpty()) {
        ShowError(ui_, QStringLiteral("\"") + file_.FileName + QStringLiteral("\" names no file to view."));
        return;
    }
    if (resultDir_.isEmpty() || !QFileInfo(resultDir_).isDir()) {
        ShowError(ui_, QStringLiteral("The result folder ") + resultDir_ + QStringLiteral(" does not exist."));
        return;
    }
    // The name holds no delimiter and is neither . nor .., so the copy lands directly in the
    // result folder.
    const QString path = QDir(resultDir_).absoluteFilePath(name);
    try {
        file_.ExportFile(path);
    } catch (const EModelError& e) {
        ShowError(ui_, e.message());
        return;
    }
    // Whatever the name promises, the copy is data.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    switch (ViewKindOf(name)) {
    case ViewKind::PlotProgram: viewer_.StartPlotProgram(path); break;
    case ViewKind::TextEditor: viewer_.EditText(path); break;
    case ViewKind::Desktop: viewer_.OpenWithDesktop(path); break;
    }
}

void FileFormLogic::Accept()
{
    file_.SetFileName(Name, FileIconPicture);
    file_.Caption = Caption;
}

} // namespace rz
