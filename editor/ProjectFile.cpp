// Opening and saving a project file as a whole: the form by the first bytes,
// the ZIP container around the project stream, backup and auto-save copies.
#include "editor/CircuitDocument.h"
#include "editor/OldProject.h"
#include "editor/oldformats/OldWriter.h"

#include "services/BoundedFile.h"
#include "services/MsgBoxes.h"
#include "services/StreamHelpers.h"
#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "model/ComponentLibrary.h"
#include "services/StreamBuffer.h"
#include "services/StreamReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace rz {

namespace {

const QString kContainerLabel = QStringLiteral("Project file");
constexpr int kStreamHeadSize = 6;  // magic and version word

QString withExtension(const QString& fileName, const QString& ext)
{
    const QFileInfo fi(fileName);
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= 0 ? name.left(dot) : name;
    const QString folder = fileName.left(fileName.size() - name.size());
    return folder + stem + ext;
}

QString extensionOf(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "X.QD5" is the same form as "x.qd5".
    return dot >= 0 ? name.mid(dot).toLower() : QString();
}

QByteArray toCp1252(const QString& s)
{
    return QByteArray::fromStdString(common::utf16ToCp1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()))));
}

} // namespace

ProjectFileForm DetectProjectFileForm(const QByteArray& head)
{
    if (head.startsWith("ZEBC"))
        return ProjectFileForm::OldCircuit;
    if (head.startsWith("PK"))
        return ProjectFileForm::Zip;
    // An XML document starts with its declaration or an element, perhaps
    // after a byte-order mark and blanks.
    qsizetype i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    if (i < head.size() && head[i] == '<')
        return ProjectFileForm::Xml;
    return ProjectFileForm::Unknown;
}

QString ProjectEntryName(const QString& fileName)
{
    return withExtension(QFileInfo(fileName).fileName(), QStringLiteral(".$$$"));
}

bool CircuitDocument::OpenProjectFile(const QString& fileName)
{
    QFile f(fileName);
    QByteArray head;
    if (f.open(QIODevice::ReadOnly))
        head = f.read(64);
    f.close();
    if (DetectProjectFileForm(head) == ProjectFileForm::Xml)
        return ReadXmlProject(fileName, true);
    return ReadProjectFile(true, true, fileName);
}

bool CircuitDocument::OpenProjectData(const QByteArray& data, const QString& fileName)
{
    if (DetectProjectFileForm(data.left(64)) == ProjectFileForm::Xml) {
        if (qsizetype(kMaxXmlProjectBytes) < data.size()) {
            ShowError2(ui_, QStringLiteral("Cannot open file ") + fileName,
                       QString::fromStdString(common::TooLargeMessage(fileName.toStdString(), kMaxXmlProjectBytes,
                                                                      "XML project")));
            return false;
        }
        return ReadXmlProjectText(data, fileName, true);
    }
    return ReadProjectImage(true, true, data, fileName);
}

bool CircuitDocument::ReadProjectFile(bool newCir, bool keepNames, const QString& fileName)
{
    QByteArray image;
    try {
        image = ReadBoundedFile(fileName, kMaxProjectFileBytes, "project file");
    } catch (const common::FileReadError& e) {
        UpdateAllComponents();
        ShowError2(ui_, QStringLiteral("Cannot open file ") + fileName, QString::fromStdString(e.what()));
        return false;
    }
    return ReadProjectImage(newCir, keepNames, image, fileName);
}

bool CircuitDocument::ReadProjectImage(bool newCir, bool keepNames, const QByteArray& image, const QString& fileName)
{
    bool result = false;
    try {
        if (image.startsWith("ZEBC")) {
            const uint16_t version =
                image.size() >= 6 ? uint16_t(uint8_t(image[4]) | (uint8_t(image[5]) << 8)) : uint16_t(0);
            // The old uncompressed circuit files are not read; saying so
            // keeps a refusal from passing for nothing at all.
            if (version != 512 && version != 256)
                ShowError(ui_, QStringLiteral("Incompatible project or circuit file format."));
            else
                ShowError(ui_, QStringLiteral("Old uncompressed circuit files (\"ZEBC\") cannot be opened."));
        } else {
            std::unique_ptr<ZipArchive> zip;
            try {
                zip = ZipArchive::loadFromImage(image, fileName, kContainerLabel);
                zip->setEntryLimit(kMaxProjectStreamBytes);
            } catch (const LibraryError&) {
                // Not an archive at all: no project entry in it.
            }
            if (!zip) {
                ShowError(ui_, QStringLiteral("Illegal project file format."));
            } else {
                result = readContainer(*zip, newCir, keepNames);
            }
        }
    } catch (const std::exception& e) {
        UpdateAllComponents();
        ShowError2(ui_, QStringLiteral("Cannot open file ") + fileName, QString::fromUtf8(e.what()));
        return false;
    }
    UpdateAllComponents();
    return result;
}

bool CircuitDocument::readContainer(const ZipArchive& zip, bool newCir, bool keepNames)
{
    int index = -1;
    for (int i = 0; i < zip.count() && index < 0; ++i)
        if (extensionOf(zip.name(i)).compare(QStringLiteral(".$$$"), Qt::CaseInsensitive) == 0)
            index = i;
    // A large project's stream is many megabytes: it is unpacked as it is
    // read, and what the reader has passed makes room for what it reads next.
    TStreamReader in = index >= 0 ? zip.dataReader(index) : TStreamReader(QByteArray());
    // Damage to the entry shows where the unpacking reaches it; the reader
    // may have stopped on the bytes before, but the entry's damage is what
    // is reported.
    try {
        // Fewer bytes than magic and version word hold no stream.
        char head[kStreamHeadSize];
        if (in.Size() < kStreamHeadSize || in.CopyAhead(head, kStreamHeadSize) != kStreamHeadSize) {
            in.Finish();
            ShowError(ui_, QStringLiteral("Illegal project file format."));
            return false;
        }
        // Every version's stream begins with the magic; without it the
        // entry holds no project (zero bytes would read as an empty one).
        if (std::memcmp(head, "ZEBP", 4) != 0)
            throw EStreamError("the project stream does not begin with ZEBP");
        const uint16_t version = uint16_t(uint8_t(head[4]) | (uint8_t(head[5]) << 8));
        if (version <= 1280) {
            // Streams of older programs are small; their reader works on the bytes.
            QByteArray stream(in.Left(), Qt::Uninitialized);
            stream.truncate(in.CopyAhead(stream.data(), stream.size()));
            in.Finish();
            return ReadOldProjectStream(*this, stream, newCir, keepNames, &zip);
        }
        return ReadProjectStream(in, newCir, keepNames);
    } catch (...) {
        in.Finish();
        throw;
    }
}

bool CircuitDocument::WriteProjectFile(const QString& fileName, bool selectedOnly)
{
    return writeProjectFileAs(fileName, fileName, selectedOnly);
}

bool CircuitDocument::writeProjectFileAs(const QString& fileName, const QString& writeTo, bool selectedOnly)
{
    const QString ext = extensionOf(fileName);
    LastSaveLosses = {};
    TFormLosses losses;
    if (ext == QStringLiteral(".xml")) {
        const bool written = writeXmlProjectTo(writeTo, selectedOnly, losses);
        tellLosses(losses, QStringLiteral("XML form"), fileName);
        return written;
    }
    // Another save of this file while the stream is made wins; this one is
    // then told it lost.
    const common::FileStamp since = common::fileStamp(QFile::encodeName(writeTo).toStdString());
    try {
        auto zip = ZipArchive::createEmpty(writeTo, kContainerLabel);
        const int entry = zip->add(toCp1252(ProjectEntryName(fileName)));
        if (ext == QStringLiteral(".qd5")) {
            // The form older program versions open; a component it cannot
            // hold stops the save before anything is written.
            TStreamBuffer out;
            FillProjectHeader(selectedOnly);
            WriteProjectStreamV5(ui_, Header, Vars,
                                 selectedOnly ? static_cast<const TRorazodCustomList&>(SelectList)
                                              : static_cast<const TRorazodCustomList&>(RootList),
                                 ViewTopLeft, out);
            const QByteArray stream = out.Take();
            losses = keptBy(stream, false, selectedOnly);
            zip->setData(entry, stream);
        } else {
            // Packed as it is written, as a project is read: the stream of a
            // large circuit is never held whole.
            ZipArchive::EntryWriter packed;
            TStreamBuffer out([&packed](const char* data, qint64 n) { packed.Write(data, n); });
            WriteProjectStream(out, selectedOnly);
            out.Finish();
            zip->setData(entry, packed);
        }
        zip->saveToFile(writeTo, &since);
        tellLosses(losses, QStringLiteral("version 5 form"), fileName);
        return true;
    } catch (const LibraryError& e) {
        // The writer's reason (a full disk, a folder without rights) is what
        // the user needs, as the XML road gives it.
        QString message = QString::fromUtf8(e.what());
        // A save through a temporary name is the save of the project's file.
        if (writeTo != fileName)
            message.replace(writeTo, fileName);
        throw EModelError(message);
    }
}

QString CircuitDocument::SaveTarget() const
{
    if (!AutoSaveMode)
        return FileName;
    // An unnamed circuit has no folder of its own: its copy goes to the
    // projects folder under a name no other window uses.
    if (QFileInfo(FileName).fileName() == FileName &&
        FileName.compare(QStringLiteral("Noname.qcp"), Qt::CaseInsensitive) == 0)
        return Settings.ProjectsDir + QStringLiteral("Noname-%1-%2.$qc")
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(serial_);
    return withExtension(FileName, QStringLiteral(".$qc"));
}

bool CircuitDocument::BackupAndSave()
{
    const QString target = SaveTarget();
    if (!AutoSaveMode && (Settings.BackupFile || OldVersion)) {
        // A project opened through a link is saved, and backed up, where the
        // link leads: the link stays a link.
        std::filesystem::path resolved;
        try {
            resolved = common::resolveWriteTarget(std::filesystem::path(QFile::encodeName(FileName).toStdString()));
        } catch (const common::FileWriteError& e) {
            throw EModelError(QString::fromUtf8(e.what()));
        }
        const QString real = QFile::decodeName(QByteArray::fromStdString(resolved.string()));
        const QString backup = withExtension(real, OldVersion ? QStringLiteral(".~q5") : QStringLiteral(".~qc"));
        OldVersion = false;
        if (backup != real && QFileInfo::exists(real)) {
            // The old file is moved aside only once the new one is complete,
            // so a failed save never costs the last good copy.
            const std::filesystem::path realPath = QFile::encodeName(real).toStdString();
            const common::FileStamp since = common::fileStamp(realPath);
            const QString temp = real + QStringLiteral(".saving");
            QFile::remove(temp);
            bool written = false;
            try {
                written = writeProjectFileAs(FileName, temp, false);
            } catch (...) {
                QFile::remove(temp);
                throw;
            }
            // The new file keeps who may read the old one.
            if (written)
                written = QFile::setPermissions(temp, QFile::permissions(real));
            if (!written) {
                QFile::remove(temp);
                return false;
            }
            // Another save of this file while this one wrote wins; this one
            // is told it lost, and its file is not put in place.
            if (common::fileStamp(realPath) != since) {
                QFile::remove(temp);
                throw EModelError(QStringLiteral("Cannot replace %1: another program wrote it while this one did; "
                                                 "its file stays and this one was not written")
                                      .arg(FileName));
            }
            QFile::remove(backup);
            QFile::rename(real, backup);
            if (QFile::exists(real))
                QFile::remove(real);
            if (!QFile::rename(temp, real)) {
                QFile::remove(temp);
                return false;
            }
            return true;
        }
    }
    return WriteProjectFile(target, false);
}

} // namespace rz
