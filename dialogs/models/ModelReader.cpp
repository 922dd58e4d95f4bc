/*
 * Turns the declarations at the top of a MODELS text into lists of names with defaults, or into
 * the node and data definitions of a component template. ReadModHeader strips the text down to
 * declaration lines, DetectSection follows which section a line belongs to, and NextDeclaration
 * takes items off the front of that line until none is left. The current section lives in the
 * caller's loop and carries over from line to line, so lines must be handled in text order. The
 * reader keeps no state between calls.
 */
#include "dialogs/models/ModelReader.h"

#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/Template.h"
#include "model/components/Model.h"
#include "services/UiServices.h"

#include "common/Cp1252.h"

#include <QRegularExpression>

namespace rz {

namespace model_reader_detail {

// CR LF pairs have to go first: with lone CRs replaced before them, one line end would become two
// and add an empty line.
QStringList splitLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

bool isBlankOrTab(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The integer text between "[1.." and "]" of name, else 1; name is cut
// before "[1..". A bound past any array a model can declare counts as bad,
// so that a damaged header cannot ask for millions of entries.
constexpr int kModelReaderMaxBound = 9999;

// In "y[1..3]" p is 1 and q is 6, so mid(5, 1) yields "3", name becomes "y" and the result is 3. A
// bound that is not a plain number, as in "y[1..n]", gives 1, but the name is cut all the same.
int cutArray(QString& name)
{
    const qsizetype p = name.indexOf(QStringLiteral("[1.."));
    if (p < 0)
        return 1;
    const qsizetype q = name.indexOf(QLatin1Char(']'), p);
    const QString bound = name.mid(p + 4, q < 0 ? -1 : q - p - 4).trimmed();
    name = name.left(p).trimmed();
    bool ok = false;
    const int n = bound.toInt(&ok);
    return ok && n > 0 && n <= kModelReaderMaxBound ? n : 1;
}

} // namespace model_reader_detail

using namespace model_reader_detail;

// The keyword must be passed in upper case, as the search runs on an upper-cased copy. Its first
// occurrence decides, wherever it stands, and needs a blank, a tab or the line's edge on both
// sides, or "--" right behind it, so "MODELS" is no MODEL. With cut, "INPUT a, b" becomes "a, b";
// without a match line stays as it is.
bool TModelReader::IsKeyword(const QString& keyword, QString& line, bool cut)
{
    const QString upper = line.toUpper();
    const qsizetype p = upper.indexOf(keyword);
    if (p < 0)
        return false;
    if (p > 0 && !isBlankOrTab(upper.at(p - 1)))
        return false;
    const qsizetype e = p + keyword.size();
    const bool isKey = e >= upper.size() || isBlankOrTab(upper.at(e)) || upper.indexOf(QStringLiteral("--")) == e;
    if (isKey && cut)
        line = line.mid(e).trimmed();
    return isKey;
}

bool TModelReader::IsHeaderEnd(const QString& line)
{
    for (const char* k : {"TIMESTEP", "INTERPOLATION", "DELAY", "HISTORY", "INIT", "EXEC"}) {
        QString l = line;
        if (IsKeyword(QLatin1String(k), l, false))
            return true;
    }
    return false;
}

// Appends without clearing, so callers start with an empty list. The first MODEL line is kept as
// the opening line; a second one ends the header before it is added, which keeps the next model's
// declarations out.
void TModelReader::ReadModHeader(const QString& modelText, QStringList& list) const
{
    int models = 0;
    bool inComment = false;
    for (QString line : splitLines(modelText)) {
        if (IsKeyword(QStringLiteral("COMMENT"), line, false)) {
            inComment = true;
            continue;
        }
        if (line.toUpper().contains(QStringLiteral("ENDCOMMENT"))) {
            inComment = false;
            continue;
        }
        if (inComment)
            continue;
        if (const qsizetype d = line.indexOf(QStringLiteral("--")); d >= 0)
            line.truncate(d);
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        line = line.trimmed();
        if (IsKeyword(QStringLiteral("MODEL"), line, false))
            ++models;
        // Tested after the "--" remark is cut off, so that a word such as EXEC inside a remark
        // does not end the header.
        if (IsHeaderEnd(line) || models > 1)
            return;
        if (!line.isEmpty())
            list.append(line);
    }
}

QString TModelReader::GetModelName(const QString& modelText) const
{
    // The component's own routine, so that both always agree.
    TRorazodModel model(nullptr);
    const std::string bytes = common::utf16ToCp1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(modelText.utf16()), size_t(modelText.size())));
    model.DataString = QByteArray(bytes.data(), qsizetype(bytes.size()));
    return model.GetModelName();
}

// A line without a section keyword leaves section alone, so declarations on following lines stay
// in the section opened above them. The keyword is cut off, so a line with "DATA" by itself
// becomes empty and yields no declaration.
void TModelReader::DetectSection(QString& line, tSection& section)
{
    static const std::pair<const char*, tSection> kKeys[] = {
        {"INPUT", tSection::INPUT},   {"OUTPUT", tSection::OUTPUT},     {"DATA", tSection::DATAVAR},
        {"VAR", tSection::VARIA},     {"FUNCTION", tSection::FUNC},     {"CONST", tSection::CONSTANT},
        {"MODEL", tSection::MODEL}};
    for (const auto& [key, sec] : kKeys) {
        if (IsKeyword(QLatin1String(key), line, true)) {
            section = sec;
            return;
        }
    }
}

// The result is 1-based, with 0 for not found. In "a {dflt: 1,2}, b" the comma between 1 and 2 is
// skipped and the one behind the brace, at index 13, gives 14. Braces are a flag, not a depth: the
// first "}" closes them.
int TModelReader::PosOutsideBraces(QChar separator, const QString& text)
{
    bool inside = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{'))
            inside = true;
        else if (c == QLatin1Char('}'))
            inside = false;
        else if (!inside && c == separator)
            return int(i + 1);
    }
    return 0;
}

// Callers repeat this until name comes back empty. When no separator is left the whole line is
// taken and cleared, so the next call returns that empty name and their loops end. "k[1..2] {dflt:
// [1,2]}; m" gives name "k[1..2]" and dflt "1,2", and leaves " m" in line.
void TModelReader::NextDeclaration(QString& line, QString& name, QString& dflt)
{
    dflt.clear();
    const int a = PosOutsideBraces(QLatin1Char(','), line);
    const int b = PosOutsideBraces(QLatin1Char(';'), line);
    QString item;
    if (a > 0 || b > 0) {
        // The nearer separator ends the item. When one is missing its position is 0 and must not
        // win, hence the maximum.
        const int end = a > 0 && b > 0 ? std::min(a, b) : std::max(a, b);
        item = line.left(end - 1);
        line = line.mid(end);
    } else {
        item = line;
        line.clear();
    }
    const qsizetype brace = item.indexOf(QLatin1Char('{'));
    if (brace < 0) {
        name = item.trimmed();
        return;
    }
    name = item.left(brace).trimmed();
    const QString attr = item.mid(brace + 1);
    const qsizetype d = attr.toUpper().indexOf(QStringLiteral("DFLT:"));
    if (d < 0)
        return;
    dflt = attr.mid(d + 5);
    if (const qsizetype close = dflt.indexOf(QLatin1Char('}')); close >= 0)
        dflt = dflt.left(close).trimmed();
    if (const qsizetype open = dflt.indexOf(QLatin1Char('[')); open >= 0) {
        const qsizetype close = dflt.indexOf(QLatin1Char(']'), open);
        // Without a closing bracket the rest of the list is taken.
        dflt = dflt.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
    }
}

// Runs of separators yield no empty items, so "1, 2" gives two. An unclosed quote takes the rest
// of the text into one item.
QStringList TModelReader::SplitDefaults(const QString& dflt)
{
    QStringList items;
    QString cur;
    bool quoted = false;
    for (const QChar c : dflt) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            cur += c;
        } else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (!cur.isEmpty())
                items.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty())
        items.append(cur);
    return items;
}

int TModelReader::ArraySize(QString& name) { return cutArray(name); }

// Defaults go to array elements by position, and an element past the end of the default list takes
// the first item: "y[1..3] {dflt: [4,5]}" gives "y[1]=4", "y[2]=5" and "y[3]=4".
void TModelReader::GetSectionList(const QString& modelText, tSection section, QStringList& list) const
{
    list.clear();
    QStringList header;
    ReadModHeader(modelText, header);
    tSection current = tSection::NONE;
    for (QString line : header) {
        DetectSection(line, current);
        if (current != section)
            continue;
        for (;;) {
            QString name, dflt;
            NextDeclaration(line, name, dflt);
            if (name.isEmpty())
                break;
            const QStringList items = SplitDefaults(dflt);
            if (name.contains(QStringLiteral("[1.."))) {
                const int n = cutArray(name);
                for (int k = 1; k <= n; ++k) {
                    QString e = name + QLatin1Char('[') + QString::number(k) + QLatin1Char(']');
                    if (items.size() >= k)
                        e += QLatin1Char('=') + items.at(k - 1);
                    else if (!items.isEmpty())
                        e += QLatin1Char('=') + items.first();
                    list.append(e);
                }
            } else {
                list.append(items.isEmpty() ? name : name + QLatin1Char('=') + items.first());
            }
        }
    }
}

// ScanListing puts listing and model lines through this same routine, so that they can be compared
// whatever their case and spacing. Lines must be passed in order with the same flag, because an
// open COMMENT block makes the next call look for its end first.
QString TModelReader::TrimLine(const QString& line, bool& inComment) const
{
    const QString up = line.toUpper();
    QString r;
    if (inComment) {
        if (const qsizetype p = up.indexOf(QStringLiteral("ENDCOMMENT")); p >= 0) {
            r = up.mid(p + 10);
            inComment = false;
        }
    } else if (const qsizetype c = up.indexOf(QStringLiteral("COMMENT")); c >= 0) {
        r = up.left(c);
        if (const qsizetype e = up.indexOf(QStringLiteral("ENDCOMMENT")); e >= 0)
            r += up.mid(e + 10);
        else
            inComment = true;
    } else {
        r = up;
    }
    if (const qsizetype d = r.indexOf(QStringLiteral("--")); d >= 0)
        r.truncate(d);
    r.replace(QLatin1Char(','), QLatin1Char(' '));
    r.replace(QLatin1Char(';'), QLatin1Char(' '));
    r = r.trimmed();
    while (r.contains(QStringLiteral("  ")))
        r.replace(QStringLiteral("  "), QStringLiteral(" "));
    return r;
}

// The counts are compared first, so that the loops can index both sides by the template's count.
// Names match regardless of case, but position matters: the same data in another order counts as
// modified.
bool TModelReader::ModelHeaderModified(const TTemplate& t, const TRorazodComp& model) const
{
    if (model.Data.Count() != t.DataCount() || model.Nodes.Count() != t.NodeCount())
        return true;
    for (int i = 0; i < t.DataCount(); ++i) {
        const TData* d = model.Data.GetItem(i);
        const SUPData& s = t.Data[size_t(i)];
        if (s.Name.text().toUpper() != d->Name.get().toUpper())
            return true;
        // The component keeps its values in single precision.
        if (float(s.Default) != d->GetStoredValue())
            return true;
    }
    for (int j = 0; j < t.NodeCount(); ++j) {
        const TNode* n = model.Nodes.GetItem(j);
        const SUPNode& s = t.Nodes[size_t(j)];
        if (s.Name.text().toUpper() != n->Name.get().toUpper() || s.NumPhases != n->NumPhases)
            return true;
    }
    return false;
}

// Header entries are written over those in t, numbered from 1 by n for nodes and q for data, while
// old keeps the earlier definitions so that a data item can be found again by name. With dataOnly
// the nodes and the icon stay as they are.
bool TModelReader::ModStrToSup(UiServices& ui, const QString& modelText, TTemplate& t, bool forceIcon,
                               bool dataOnly, const EditDefinitionsHook& editDefinitions) const
{
    QStringList header;
    ReadModHeader(modelText, header);
    TTemplate old;
    old.Assign(t, false);
    const int oldNodeCount = t.NodeCount();
    int n = 0, inputs = 0, outputs = 0, q = 0;
    tSection section = tSection::NONE;
    if (!header.isEmpty())
        t.Standard = 0;
    for (QString line : header) {
        DetectSection(line, section);
        if ((section == tSection::INPUT || section == tSection::OUTPUT) && !dataOnly) {
            for (;;) {
                QString name, dflt;
                NextDeclaration(line, name, dflt);
                if (name.isEmpty())
                    break;
                ++n;
                SUPNode node = t.GetNode(n);
                // cutArray also takes the bound off name, so it must run before the name is
                // stored. The count goes into 8 bits: without the limit, 300 would wrap to 44.
                node.NumPhases = uint8_t(std::min(cutArray(name), 255));
                if (section == tSection::INPUT) {
                    ++inputs;
                    // Outputs are given kind 0, so an input that still has 0 gets 2; another kind
                    // set earlier is kept.
                    if (node.Kind == 0)
                        node.Kind = 2;
                } else {
                    ++outputs;
                    node.Kind = 0;
                }
                node.Name.setText(name);
                t.SetNode(n, node);
            }
        } else if (section == tSection::DATAVAR) {
            for (;;) {
                QString name, dflt;
                NextDeclaration(line, name, dflt);
                if (name.isEmpty())
                    break;
                const int s = cutArray(name);
                const QStringList items = SplitDefaults(dflt);
                for (int k = 1; k <= s; ++k) {
                    const QString e = s == 1 ? name : name + QLatin1Char('[') + QString::number(k) + QLatin1Char(']');
                    // Looks up the earlier definition by the first 12 characters of the element's
                    // name and copies it into the new slot before name and default are set, so its
                    // other fields follow a data item that changes place.
                    for (int f = 1; f <= t.DataCount() && f <= old.DataCount(); ++f) {
                        if (old.GetData(f).Name.text() == e.left(12)) {
                            t.SetData(q + k, old.GetData(f));
                            break;
                        }
                    }
                    SUPData d = t.GetData(q + k);
                    d.Name.setText(e);
                    const QString item = items.size() >= k ? items.at(k - 1) : items.isEmpty() ? QString() : items.first();
                    if (!item.isEmpty()) {
                        bool ok = false;
                        const double v = item.toDouble(&ok);
                        d.Default = ok ? v : 0.0;
                    }
                    t.SetData(q + k, d);
                }
                q += s;
            }
        }
    }

    ModalResult answer;
    if (dataOnly) {
        // Drops the first two data items by moving the rest down: of five, items 3, 4 and 5 become
        // 1, 2 and 3. Counting upwards reads a slot before it is overwritten.
        q = std::max(q - 2, 0);
        for (int f = 1; f <= q; ++f)
            t.SetData(f, t.GetData(f + 2));
        answer = ui.messageBox(QStringLiteral("Model successfully identified\nNumber of data=%1\n").arg(q),
                               DlgType::Information, mbOKCancel);
    } else {
        answer = ui.messageBox(QStringLiteral("Model successfully identified\nInput=%1, Output=%2, Data=%3\nEdit file?")
                                   .arg(inputs)
                                   .arg(outputs)
                                   .arg(q),
                               DlgType::Information, mbYesNoCancel);
        if (forceIcon || n != oldNodeCount) {
            t.Image.EditIcon().SetVectorMode(true);
            t.SetNodeCount(n);
            t.MakeDefaultIcon(true);
            // The kind label gives way to the model's name.
            TIconElementList& els = t.Image.EditIcon().Elements;
            for (int i = 0; i < els.Count(); ++i) {
                if (auto* text = dynamic_cast<TIconText*>(els.GetItem(i))) {
                    text->Text = GetModelName(modelText);
                    break;
                }
            }
        }
    }
    // Removes entries beyond q, left by the move above or by a longer earlier definition.
    t.SetDataCount(q);
    for (SUPData& d : t.Data) {
        d.Param = 1;
        d.Digits = 8;
        d.DigitsHigh = 8;
    }
    // The dataOnly box offers no Yes, so the editor can follow the other box alone. It comes last
    // and sees the finished data list.
    if (answer == ModalResult::Yes && editDefinitions)
        editDefinitions(t, GetModelName(modelText));
    return answer != ModalResult::Cancel;
}

bool ModelTemplateFromText(UiServices& ui, const QString& modelText, TTemplate& t)
{
    if (t.Kind == 0)
        t.Kind = ckModel;  // a MODELS component
    return TModelReader().ModStrToSup(ui, modelText, t, true, false);
}

} // namespace rz
