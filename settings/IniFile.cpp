/*
 * Turns the bytes of a settings file into ordered lists of sections and lines, answers lookups on
 * them, and turns them back into bytes. The constructor does the parsing; Load() reads the file
 * and replaces the whole object with a freshly parsed one. Lookups go through find(), and the
 * writing methods change only the lists in memory, so nothing reaches the disk until Save() hands
 * the result of ToBytes() to the atomic writer. Lines that are not key=value pairs carry an empty
 * key, which lookups skip and ToBytes() writes out unchanged.
 */
#include "settings/IniFile.h"
#include "services/BoundedFile.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"

#include <QFile>
#include <QStringDecoder>

#include <stdexcept>

namespace rz {

namespace {

QString DecodeText(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() hands back a proxy, and the bytes are converted when it becomes a QString, so
    // hasError() must be asked after this line.
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return QString::fromStdString(common::cp1252ToUtf8(std::string_view(body.constData(), size_t(body.size()))));
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TRorazodINI::TRorazodINI(const QByteArray& bytes)
{
    const QString text = DecodeText(bytes);
    std::vector<Line>* target = &preamble_;
    // CR, LF and CR LF each end a line, so no value can hold a line break.
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& raw : unified.split(QLatin1Char('\n'))) {
        const QString t = raw.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            // A header met twice, as [View] and later [VIEW], adds its lines to the first one, so
            // section names stay unique and a save writes one block.
            if (Section* s = find(name)) {
                target = &s->lines;
            } else {
                sections_.push_back({name, {}});
                // push_back may move the sections in memory, so the pointer is taken afresh from
                // the new element.
                target = &sections_.back().lines;
            }
            continue;
        }
        const qsizetype eq = raw.indexOf(QLatin1Char('='));
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            const QString key = raw.left(eq).trimmed();
            if (!key.isEmpty()) {
                // The value keeps its blanks: "Size = 4" becomes key "Size" and text " 4", which
                // ReadString() trims later.
                target->push_back({key, raw.mid(eq + 1)});
                continue;
            }
        }
        target->push_back({QString(), raw});
    }
    // The split leaves one empty piece after the last line break.
    auto dropTrailingBlank = [](std::vector<Line>& lines) {
        // ToBytes() puts a blank line between sections itself; without this trim every load and
        // save would add another.
        while (!lines.empty() && lines.back().key.isEmpty() && lines.back().text.trimmed().isEmpty())
            lines.pop_back();
    };
    dropTrailingBlank(preamble_);
    for (Section& s : sections_)
        dropTrailingBlank(s.lines);
}

bool TRorazodINI::Load(const QString& fileName, QString* error)
{
    // A settings file that cannot be read, or is larger than one can be,
    // leaves the defaults, as a missing one does; the caller says so.
    QByteArray bytes;
    try {
        bytes = ReadBoundedFile(fileName, kMaxSettingsFileBytes, "settings file");
    } catch (const common::FileReadError& e) {
        *this = TRorazodINI();
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
    *this = TRorazodINI(bytes);
    return true;
}

QByteArray TRorazodINI::ToBytes() const
{
    QString out;
    auto put = [&out](const std::vector<Line>& lines) {
        for (const Line& l : lines)
            out += (l.key.isEmpty() ? l.text : l.key + QLatin1Char('=') + l.text) + QStringLiteral("\r\n");
    };
    put(preamble_);
    // With no preamble the first section starts at the top of the file; otherwise a blank line
    // parts the two.
    bool first = preamble_.empty();
    for (const Section& s : sections_) {
        if (!first)
            out += QStringLiteral("\r\n");
        first = false;
        out += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        put(s.lines);
    }
    return out.toUtf8();
}

void TRorazodINI::Save(const QString& fileName) const
{
    const QByteArray bytes = ToBytes();
    common::writeFileAtomically(fileName.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())));
}

TRorazodINI::Section* TRorazodINI::find(const QString& name)
{
    for (Section& s : sections_)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

const TRorazodINI::Section* TRorazodINI::find(const QString& name) const
{
    return const_cast<TRorazodINI*>(this)->find(name);
}

bool TRorazodINI::SectionExists(const QString& section) const
{
    return find(section) != nullptr;
}

bool TRorazodINI::ValueExists(const QString& section, const QString& key) const
{
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty() && SameName(l.key, key))
                return true;
    return false;
}

QString TRorazodINI::ReadString(const QString& section, const QString& key, const QString& def) const
{
    // The first of several equal keys wins. A key with nothing after its "=" gives an empty
    // string, not def.
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty() && SameName(l.key, key))
                return l.text.trimmed();
    return def;
}

void TRorazodINI::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A line break inside a value would start a new key on reading.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Section* s = find(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    // Changes the same first match that ReadString() returns and leaves the key spelled as in the
    // file; a new key goes to the end of the section.
    for (Line& l : s->lines)
        if (!l.key.isEmpty() && SameName(l.key, key)) {
            l.text = v;
            return;
        }
    s->lines.push_back({key, v});
}

void TRorazodINI::EraseSection(const QString& section)
{
    for (auto it = sections_.begin(); it != sections_.end(); ++it)
        if (SameName(it->name, section)) {
            // erase() invalidates the iterator, so the loop must end here.
            sections_.erase(it);
            return;
        }
}

QStringList TRorazodINI::ReadSectionValues(const QString& section) const
{
    QStringList out;
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                out << l.key + QLatin1Char('=') + l.text;
    return out;
}

} // namespace rz
