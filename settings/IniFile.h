#pragma once
// A settings file in the profile format: "[section]" lines, then "key=value"
// lines. Sections and keys are found without regard to letter case, and
// everything the program does not know (other keys, other sections,
// comments) is kept in place, so writing changes only what was set.
//
// The file is read whole and written whole: a save builds the new text and
// renames it over the old file, so a failed save leaves the old file as it
// was. Written as UTF-8; a file that is not valid UTF-8 is taken to be
// Windows-1252, as older files are.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace rz {

class TRorazodINI {
public:
    TRorazodINI() = default;
    explicit TRorazodINI(const QByteArray& bytes);

    // False when the file cannot be read (the object is then empty); the
    // reason, naming the file, goes to `error` when given.
    bool Load(const QString& fileName, QString* error = nullptr);
    // Throws std::runtime_error naming what failed; the old file stays.
    void Save(const QString& fileName) const;
    QByteArray ToBytes() const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The value with blanks around it removed, or `def` for a missing key.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void EraseSection(const QString& section);
    // Every "key=value" line of the section, in file order.
    QStringList ReadSectionValues(const QString& section) const;

private:
    struct Line {
        QString key;   // empty for comments and other lines kept as they are
        QString text;  // the value, or the whole line when key is empty
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };
    Section* find(const QString& name);
    const Section* find(const QString& name) const;

    std::vector<Line> preamble_;  // lines before the first section
    std::vector<Section> sections_;
};

} // namespace rz
