/*
 * Holds a nonlinear characteristic as rows of text pairs while it is edited, so cells can contain
 * expressions as well as numbers. Load fills the rows from the component and Store converts them
 * back; in between, the row operations and Paste change only the page. CurrentRow and PointsRow
 * count from 1 while Rows is indexed from 0, and CurrentRow is 0 when the grid is empty. PointsRow
 * is the row SelectCell checks before the selection may leave it. Copy, export and chart all work
 * from the row texts, not from the component's stored points.
 */
#include "dialogs/compdata/CharacteristicPage.h"

#include "common/AtomicFile.h"
#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <exception>

namespace rz {

namespace {

constexpr int kWideField = 25;
constexpr int kField = 16;
// Closes an exported table as its last x value, and ends the reading in Paste.
constexpr double kEndMark = 9999;

QString rowText(int r) { return QStringLiteral("Nonlinear characteristic row ") + QString::number(r); }

// Model errors carry their text as a QString; for other exceptions what() is taken as UTF-8.
QString errorText(const std::exception& e)
{
    if (const auto* m = dynamic_cast<const EModelError*>(&e))
        return m->message();
    return QString::fromUtf8(e.what());
}

// Converts a cell as the stored characteristic would; false when the user
// gave up.
bool convertCell(TRorazodComp& comp, const QString& text, double& value)
{
    TValue v;
    if (!comp.TextToValue(text, v))
        return false;
    // Evaluated with the component's variables, so a cell may refer to them.
    value = v.GetFloat(comp.Vars());
    return true;
}

} // namespace

void CharacteristicPage::setKindTexts(int kind)
{
    struct Texts {
        const char* title;
        const char* x;
        const char* y;
    };
    // The order is the kind numbering from 1, so kind 5 reads table[4], the L(i) inductance. The
    // null headers of kind 8 leave the current axis headers in place.
    static const Texts table[] = {
        {" Reclosing switch ", "T-close [s]", "T-open [s]"},
        {" Nonlinear resistance R(i) ", "I [A]", "U [V]"},
        {" Time dependent resistance R(t) ", "time [sec]", "R [ohm]"},
        {" Arrester Data ", "I [A]", "U [V]"},
        {" Nonlinear inductance L(i) ", "I [A]", "Fluxlinked [Wb-T]"},
        {"KIZILCAY F-DEPENDENT Y(s) or Y(z)", "Coeff. of numerator", "Coeff. of denominator"},
        {" Saturation ", "In", "Out"},
        {" Saturation (on the PRIMARY winding!)", nullptr, nullptr},
        {" Nonlinear diode characteristic", "I [A]", "U [V]"},
        {" Nonlinear inductance L[i]", "Irms [A]", "Urms [V]"},
        {" Applied torque TRQ(t)", "Time [s]", "Torque [pu]"},
    };
    if (kind < 1 || kind > 11)
        return;
    const Texts& t = table[kind - 1];
    Title = QString::fromUtf8(t.title);
    if (t.x) {
        XHeader = QString::fromUtf8(t.x);
        YHeader = QString::fromUtf8(t.y);
    }
}

void CharacteristicPage::Load(const TRorazodComp& comp, const QString& kindKey)
{
    fieldWidth_ = kindKey == QLatin1String("KFD") || kindKey == QLatin1String("NLRES92") ||
                          kindKey == QLatin1String("NLRES91")
                      ? kWideField
                      : kField;
    Rows.clear();
    const int n = comp.Nonlin.PointCount();
    // Values are numbered from 1 with x and y alternating: point 1 is values 1 and 2, point 2 is
    // values 3 and 4.
    for (int i = 1; i <= n; ++i)
        Rows.emplace_back(comp.Nonlin.GetValueText(2 * i - 1), comp.Nonlin.GetValueText(2 * i));
    GridVisible = n > 0;
    CurrentRow = n > 0 ? 1 : 0;
    CurrentCol = 0;
    setKindTexts(comp.Nonlin.Kind);
    // Kinds 5 and 10 are the two forms of one inductance characteristic, and the check box
    // switches between them.
    RmsVisible = comp.Nonlin.Kind == 5 || comp.Nonlin.Kind == 10;
    RmsChecked = comp.Nonlin.Kind == 10;
    IncludeName = comp.Id;
    IncludeChecked = comp.Nonlin.Include;
}

// Each row is converted on its own, so a row that throws is reported and makes the result false
// while the later rows are still stored. If x throws, the y of that row is skipped too.
bool CharacteristicPage::Store(TRorazodComp& comp, UiServices& ui)
{
    bool result = true;
    // The count is set first so that the values addressed below exist for each row of the page.
    comp.Nonlin.SetPointCount(PointCount());
    for (int r = 1; r <= PointCount(); ++r) {
        try {
            const Row& row = Rows[size_t(r) - 1];
            // Starts from the stored value, which stays in place when TextToValue returns false.
            TValue x = comp.Nonlin.GetValue(2 * r - 1);
            if (comp.TextToValue(row.first, x))
                comp.Nonlin.SetValue(2 * r - 1, x);
            TValue y = comp.Nonlin.GetValue(2 * r);
            if (comp.TextToValue(row.second, y))
                comp.Nonlin.SetValue(2 * r, y);
        } catch (const std::exception& e) {
            ShowError2(ui, errorText(e), rowText(r));
            result = false;
        }
    }
    // The text in DataString belongs to the include option and is dropped without it.
    if (!IncludeChecked)
        comp.DataString.clear();
    comp.Nonlin.Include = IncludeChecked;
    comp.Id = IncludeName;
    if (RmsVisible)
        comp.Nonlin.Kind = RmsChecked ? 10 : 5;
    return result;
}

// Checks the row being left before the selection moves. With a bad y in row 2, a click on row 3
// shows the message, puts the selection back on row 2, column 1, and returns false. When both
// cells are bad, column 1 is chosen.
bool CharacteristicPage::SelectCell(TRorazodComp& comp, UiServices& ui, int row, int col)
{
    if (PointsRow >= 1 && PointsRow <= PointCount()) {
        const Row& r = Rows[size_t(PointsRow) - 1];
        double scratch = 0;
        const bool xOk = convertCell(comp, r.first, scratch);
        const bool yOk = convertCell(comp, r.second, scratch);
        if (!xOk || !yOk) {
            ShowError(ui, QStringLiteral("Illegal numeric specification!"));
            const int failCol = yOk ? 0 : 1;
            // A move to the bad cell itself is let through; otherwise the user could not get there
            // to correct it.
            if (row != PointsRow || col != failCol) {
                CurrentRow = PointsRow;
                CurrentCol = failCol;
                return false;
            }
        }
        PointsRow = row;
    }
    CurrentRow = row;
    CurrentCol = col;
    return true;
}

void CharacteristicPage::Add()
{
    GridVisible = true;
    if (Rows.empty()) {
        CurrentRow = 1;
        PointsRow = 1;
    } else {
        // The new row goes below the current one: with three rows and row 2 current it becomes row
        // 3, and the old row 3 becomes row 4. The limit makes it an append when the last row is
        // current.
        CurrentRow = std::min(CurrentRow + 1, PointCount() + 1);
    }
    Rows.insert(Rows.begin() + (CurrentRow - 1), Row(QStringLiteral("0."), QStringLiteral("0.")));
}

void CharacteristicPage::Delete()
{
    if (Rows.empty() || CurrentRow < 1 || CurrentRow > PointCount())
        return;
    const bool wasLast = CurrentRow == PointCount();
    Rows.erase(Rows.begin() + (CurrentRow - 1));
    // Elsewhere the row number stays and now points at the row that moved up. Only deleting the
    // last row needs a step back.
    if (wasLast && CurrentRow > 1)
        --CurrentRow;
    CurrentCol = 0;
    GridVisible = !Rows.empty();
    if (Rows.empty())
        CurrentRow = 0;
}

void CharacteristicPage::MoveUp()
{
    if (CurrentRow <= 1 || CurrentRow > PointCount())
        return;
    // The selection moves along with the row, so repeated calls carry the same row upwards.
    std::swap(Rows[size_t(CurrentRow) - 1], Rows[size_t(CurrentRow) - 2]);
    --CurrentRow;
}

void CharacteristicPage::MoveDown()
{
    if (CurrentRow < 1 || CurrentRow >= PointCount())
        return;
    std::swap(Rows[size_t(CurrentRow) - 1], Rows[size_t(CurrentRow)]);
    ++CurrentRow;
}

// Bubble sort by x, with n - 1 passes over neighbouring pairs. The x cells must be plain numbers
// here, as expressions are not evaluated. The first bad one is reported and ends the sort, leaving
// the swaps made so far. With fewer than two rows nothing is parsed and the result is true.
bool CharacteristicPage::Sort(UiServices& ui)
{
    const int n = PointCount();
    auto number = [&](int i, double& x) {
        bool ok = false;
        x = Rows[size_t(i)].first.trimmed().toDouble(&ok);
        if (!ok)
            ShowError2(ui, QStringLiteral("\"") + Rows[size_t(i)].first + QStringLiteral("\" is not a valid number"),
                       rowText(i + 1));
        return ok;
    };
    for (int pass = 0; pass < n - 1; ++pass)
        for (int i = 0; i + 1 < n; ++i) {
            double a = 0, b = 0;
            if (!number(i, a) || !number(i + 1, b))
                return false;
            // Equal x values are not swapped, so points sharing an x, as at a vertical step, keep
            // their order.
            if (!(a <= b))
                std::swap(Rows[size_t(i)], Rows[size_t(i) + 1]);
        }
    return true;
}

QString CharacteristicPage::CopyText() const
{
    if (!GridVisible)
        return {};
    QStringList lines;
    // Padding lines up the columns but does not cut longer texts. Paste uses the same width when
    // it finds no blank to split at.
    for (const Row& r : Rows)
        lines << r.first.leftJustified(fieldWidth_) + r.second.leftJustified(fieldWidth_);
    return lines.join(QStringLiteral("\r\n"));
}

// Replaces all rows with the clipboard's lines, up to the first one whose x cannot be evaluated or
// equals 9999. If that is the first line, the grid ends up empty. The y text is taken over without
// a check.
void CharacteristicPage::Paste(const QString& clipboard)
{
    QStringList lines = clipboard.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    std::vector<Row> rows;
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        int split = -1;
        // The first blank or tab separates x from y: "1.5", a tab and "200" split at index 3.
        for (int i = 0; i < t.size(); ++i)
            if (t[i] == u'\t' || t[i] == u' ') {
                split = i;
                break;
            }
        Row row;
        if (split >= 0) {
            row.first = t.left(split).trimmed();
            row.second = t.mid(split).trimmed();
        } else {
            // Without a blank the two fields may touch, so they are cut by column width. This uses
            // the untrimmed line, since trimming leading blanks would shift the columns.
            row.first = line.left(fieldWidth_).trimmed();
            row.second = line.mid(fieldWidth_).trimmed();
        }
        bool ok = false;
        const double x = EvaluateExpression(row.first, ok);
        if (!ok || x == kEndMark)
            break;
        rows.push_back(row);
    }
    Rows = std::move(rows);
    GridVisible = !Rows.empty();
    CurrentCol = 0;
    if (GridVisible) {
        CurrentRow = 1;
        PointsRow = 1;
    } else {
        CurrentRow = 0;
    }
}

// All rows are evaluated before anything is written, so a row that fails leaves an existing file
// as it was. Each point becomes two 16-character fields on a line.
bool CharacteristicPage::Export(UiServices& ui, const QString& path) const
{
    QByteArray out;
    for (int r = 1; r <= PointCount(); ++r) {
        const Row& row = Rows[size_t(r) - 1];
        bool xOk = false, yOk = false;
        const double x = EvaluateExpression(row.first, xOk);
        const double y = EvaluateExpression(row.second, yOk);
        if (!xOk || !yOk || !std::isfinite(x) || !std::isfinite(y)) {
            ShowError2(ui, QStringLiteral("Cannot evaluate \"") + (xOk ? row.second : row.first) + u'"', rowText(r));
            return false;
        }
        out += (FormatCardReal(kField, false, false, x) + FormatCardReal(kField, false, false, y)).toLatin1();
        out += "\r\n";
    }
    out += FormatCardReal(kField, false, false, kEndMark).toLatin1() + "\r\n";
    try {
        common::writeFileAtomically(QFileInfo(path).filePath().toStdString(), std::string_view(out.data(), out.size()));
    } catch (const std::exception& e) {
        ShowError2(ui, QStringLiteral("Cannot write file ") + path, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool CharacteristicPage::ExportClick(UiServices& ui, const QString& folder) const
{
    if (!GridVisible)
        return false;
    // The folder is joined as plain text, so it has to end with a separator.
    QString path = ui.saveFileName(QStringLiteral("Select file"), folder + QStringLiteral("nonlin"),
                                   QStringLiteral("Text file (*.txt)|*.txt"));
    if (path.isEmpty())
        return false;
    // "curve" becomes "curve.txt", while a name with a suffix of its own is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    return Export(ui, path);
}

// Returns false with pts unchanged when a cell cannot be converted; points that are not finite are
// left out.
bool CharacteristicPage::ViewPoints(TRorazodComp& comp, std::vector<ChartPoint>& pts) const
{
    std::vector<ChartPoint> raw;
    for (const Row& r : Rows) {
        ChartPoint p;
        if (!convertCell(comp, r.first, p.X) || !convertCell(comp, r.second, p.Y))
            return false;
        if (std::isfinite(p.X) && std::isfinite(p.Y))
            raw.push_back(p);
    }
    pts.clear();
    // A curve whose first point is positive in both x and y is mirrored through the origin. The
    // reverse order keeps x rising: (1,10), (2,15) becomes (-2,-15), (-1,-10), (1,10), (2,15). A
    // curve starting at zero is drawn as it stands.
    if (!raw.empty() && raw.front().X > 0 && raw.front().Y > 0)
        for (auto it = raw.rbegin(); it != raw.rend(); ++it)
            pts.push_back({-it->X, -it->Y});
    pts.insert(pts.end(), raw.begin(), raw.end());
    return true;
}

void CharacteristicPage::View(TRorazodComp& comp, ChartWindow& chart) const
{
    ChartShape shape;
    // The points are converted before the chart is cleared, so giving up leaves the chart as it
    // was.
    if (!ViewPoints(comp, shape.Points))
        return;
    shape.Legend = QStringLiteral("Nonlin");
    chart.Clear();
    chart.AddShape(shape);
    chart.SetAxisTitles(XHeader, YHeader);
    chart.ShowModal();
}

void CharacteristicPage::EditNonlin(TRorazodComp& comp, StringEditor& editor)
{
    // The editor works on copies, so cancelling changes nothing. On acceptance the text goes
    // straight to the component, but the name reaches it only through Store, which also clears the
    // text if the include box is off.
    QByteArray text = comp.DataString;
    QString name = IncludeName;
    if (!editor.EditStringModal(text, name))
        return;
    comp.DataString = text;
    IncludeName = name;
}

// Only the page changes here; Store turns the choice into kind 10 or 5. The headers must match
// those of these kinds in setKindTexts.
void CharacteristicPage::RmsClick(bool checked)
{
    RmsChecked = checked;
    XHeader = checked ? QStringLiteral("Irms [A]") : QStringLiteral("I [A]");
    YHeader = checked ? QStringLiteral("Urms [V]") : QStringLiteral("Fluxlinked [Wb-T]");
}

} // namespace rz
