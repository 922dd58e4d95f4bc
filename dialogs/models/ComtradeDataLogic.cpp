/*
 * Moves the recorder's settings and channel tables between the edited component and the form's
 * text fields. LoadForm fills the fields and rows, the update and paste buttons change rows only,
 * and StoreForm writes everything back. The channel counts come from data values 2 and 3, so the
 * base class must store the data before the counts are read. For a three-phase recorder these
 * values count groups of three, and rows map to nodes and phases by their position.
 */
#include "dialogs/models/ComtradeDataLogic.h"

#include "dialogs/models/CapturedViewer.h"
#include "model/RoundEven.h"
#include "model/components/COMTRADE.h"
#include "services/MsgBoxes.h"
#include "services/StreamHelpers.h"

#include <algorithm>
#include <QRegularExpression>

#include <cmath>

namespace rz {

namespace {

// A grid cell as a number; `fallback` when it is none.
double comtradeCellNumber(const QString& text, double fallback)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

QString comtradeCellOf(const std::vector<QStringList>& rows, size_t r, int col)
{
    // Rows may be shorter than the header, for example the empty ones StoreForm adds when it
    // enlarges a table. A missing cell reads as empty text and then takes the default of its
    // column.
    if (r >= rows.size() || col >= rows[r].size())
        return {};
    return rows[r][col];
}

int comtradeChannelCount(double value, int factor)
{
    const int n = roundEven(value);
    // Clamps the number of groups, not of channels, so the result stays a multiple of factor
    // within kMaxChannels. A value of 2 with factor 3 gives 6 channels; a negative value gives
    // none.
    return std::clamp(n, 0, ComtradeDataFormLogic::kMaxChannels / factor) * factor;
}

// Rows count from 1: rows 1 to 3 give A, B and C, and row 4 starts again at A.
QChar comtradePhaseLetter(int r) { return QChar(u'A' + (r - 1) % 3); }

} // namespace

const QStringList& ComtradeDataFormLogic::AnalogHeader()
{
    static const QStringList h = {QStringLiteral("id"),   QStringLiteral("ccbm"), QStringLiteral("ph"),
                                  QStringLiteral("unit"), QStringLiteral("a"),    QStringLiteral("b"),
                                  QStringLiteral("skew"), QStringLiteral("prim"), QStringLiteral("sec"),
                                  QStringLiteral("P|S")};
    return h;
}

const QStringList& ComtradeDataFormLogic::DigitalHeader()
{
    static const QStringList h = {QStringLiteral("id"), QStringLiteral("ccbm"), QStringLiteral("ph"),
                                  QStringLiteral("nc")};
    return h;
}

const QStringList& ComtradeDataFormLogic::FileTypeItems()
{
    static const QStringList items = {QStringLiteral("Comtrade ascii"), QStringLiteral("Comtrade binary"),
                                      QStringLiteral("Matlab v4")};
    return items;
}

// The cast is unchecked, so EditedComp must be set and be a TRorazodCOMTRADE before any method
// that uses Rec() runs.
TRorazodCOMTRADE& ComtradeDataFormLogic::Rec() const { return static_cast<TRorazodCOMTRADE&>(*EditedComp); }

int ComtradeDataFormLogic::AnalogCountOfData() const
{
    return comtradeChannelCount(EditedComp->GetDataValue(2), IsThreePhase() ? 3 : 1);
}

int ComtradeDataFormLogic::DigitalCountOfData() const
{
    return comtradeChannelCount(EditedComp->GetDataValue(3), IsThreePhase() ? 3 : 1);
}

QString ComtradeDataFormLogic::nodeId(int node, int phase) const { return EditedComp->GetNodeName(node, phase, false); }

QString ComtradeDataFormLogic::unitOfNode(int node) const
{
    const TNode* n = EditedComp->GetNode(node);
    // A missing node is treated like one of kind 0 and gives NONE.
    const int kind = n ? n->Kind : 0;
    return kind == 1 ? QStringLiteral("A") : kind == 2 ? QStringLiteral("V") : QStringLiteral("NONE");
}

void ComtradeDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    ModelDataFormLogic::LoadForm(withData, withNodes);
    TRorazodCOMTRADE& c = Rec();
    const bool three = IsThreePhase();
    UpdateVisible = three;
    StationText = c.StationName;
    // The stored format may lie outside the list, and the index must name one of its entries.
    FileTypeIndex = std::clamp(int(c.DataFormat), 0, int(FileTypeItems().size()) - 1);
    FileNameText = c.FileName.isEmpty() ? c.UseAs.text() : c.FileName;
    MergeChecked = c.MergeFiles;
    TimeMultiplierEdit = TimeMultiplierText(c.TimeMultiplier);
    // Sets the component's channel counts before its channels are read, so loading also changes
    // the edited component. The loops below then run over the counts the component reports.
    c.SetAnalogCount(AnalogCountOfData());
    c.SetDigitalCount(DigitalCountOfData());

    AnalogRows.clear();
    for (int r = 1; r <= c.AnalogCount(); ++r) {
        const TAChannel ch = c.GetAnalogChannel(r);
        // Each node covers three rows: row 5 gives k = 1 and p = 1, which is phase 2 of node 2.
        const int k = (r - 1) / 3;
        const int p = (r - 1) % 3;
        QString id = ch.ch_id;
        // Only empty cells get a name from the circuit, so what the user stored earlier is kept.
        // UpdateAnalogBtnClick is the way to overwrite it.
        if (three && id.isEmpty())
            id = nodeId(k + 1, p + 1);
        QString ph = ch.ph.isNull() ? QString() : QString(ch.ph);
        if (three && ph.trimmed().isEmpty())
            ph = comtradePhaseLetter(r);
        QString unit = ch.ch_unit;
        if (three && unit.isEmpty())
            unit = unitOfNode(k + 1);
        AnalogRows.push_back({id, ch.ccbm.isEmpty() ? QStringLiteral("comp1") : ch.ccbm, ph, unit,
                              ch.a == 0 ? QStringLiteral("1") : GeneralText(ch.a), GeneralText(ch.b),
                              GeneralText(ch.skew), GeneralText(ch.prim), GeneralText(ch.sec),
                              ch.PS ? QStringLiteral("S") : QStringLiteral("P")});
    }
    AnalogVisible = c.AnalogCount() > 0;

    DigitalRows.clear();
    for (int r = 1; r <= c.DigitalCount(); ++r) {
        const TDChannel ch = c.GetDigitalChannel(r);
        const int k = (r - 1) / 3;
        const int p = (r - 1) % 3;
        QString id = ch.ch_id;
        // The digital channels start at node 7: row 4 has k = 1 and belongs to node 8, phase 1.
        if (three && id.isEmpty())
            id = nodeId(k + 7, p + 1);
        QString ph = ch.ph.isNull() ? QString() : QString(ch.ph);
        if (three && ph.trimmed().isEmpty())
            ph = comtradePhaseLetter(r);
        DigitalRows.push_back({id, ch.ccbm.isEmpty() ? QStringLiteral("comp1") : ch.ccbm, ph,
                               ch.NC ? QStringLiteral("1") : QStringLiteral("0")});
    }
    DigitalVisible = c.DigitalCount() > 0;
}

bool ComtradeDataFormLogic::StoreForm()
{
    // This comes first because the two counts below are read from the data values it stores. Its
    // result is the one returned; nothing after it changes the outcome.
    const bool result = ModelDataFormLogic::StoreForm();
    TRorazodCOMTRADE& c = Rec();
    const int na = AnalogCountOfData();
    const int nd = DigitalCountOfData();
    c.SetAnalogCount(na);
    c.SetDigitalCount(nd);
    if (!IsThreePhase()) {
        AnalogVisible = na > 0;
        DigitalVisible = nd > 0;
        // Rows beyond the new count are dropped, and added ones start without cells. They are
        // stored with the defaults used below, such as a = 1 and b = 0.
        AnalogRows.resize(size_t(na));
        DigitalRows.resize(size_t(nd));
        // A node keeps at least one phase even when it has no channels, and never more than
        // kMaxPhases.
        const auto phases = [](int n) { return uint8_t(std::clamp(n, 1, int(kMaxPhases))); };
        // This kind has one node for both sorts of channels: 4 analog and 2 digital make 6 phases.
        // Otherwise node 1 takes the analog and node 2 the digital channels.
        if (KindKey == QLatin1String("COMTRADE1")) {
            if (TNode* n1 = c.GetNode(1))
                n1->NumPhases = phases(na + nd);
        } else {
            if (TNode* n1 = c.GetNode(1))
                n1->NumPhases = phases(na);
            if (TNode* n2 = c.GetNode(2))
                n2->NumPhases = phases(nd);
        }
    }
    c.StationName = StationText.left(kStationLength);
    c.DataFormat = FileTypeIndex;
    c.FileName = FileNameText;
    c.MergeFiles = MergeChecked;
    c.TimeMultiplier = TimeMultiplierOfText(TimeMultiplierEdit);

    for (int r = 1; r <= na; ++r) {
        const size_t i = size_t(r - 1);
        // Starts from the stored channel and replaces the fields that have a column.
        TAChannel ch = c.GetAnalogChannel(r);
        ch.ch_id = comtradeCellOf(AnalogRows, i, 0);
        ch.ccbm = comtradeCellOf(AnalogRows, i, 1);
        const QString ph = comtradeCellOf(AnalogRows, i, 2);
        // A phase is a single character: only the first one of the cell is kept, and an empty cell
        // becomes A here and 1 for a digital channel.
        ch.ph = ph.isEmpty() ? QChar(u'A') : ph.at(0);
        ch.ch_unit = comtradeCellOf(AnalogRows, i, 3);
        ch.a = comtradeCellNumber(comtradeCellOf(AnalogRows, i, 4), 1);
        ch.b = comtradeCellNumber(comtradeCellOf(AnalogRows, i, 5), 0);
        ch.skew = comtradeCellNumber(comtradeCellOf(AnalogRows, i, 6), 0);
        ch.prim = comtradeCellNumber(comtradeCellOf(AnalogRows, i, 7), 1);
        ch.sec = comtradeCellNumber(comtradeCellOf(AnalogRows, i, 8), 1);
        // Either case of S means secondary; any other text is stored as primary.
        ch.PS = comtradeCellOf(AnalogRows, i, 9).toUpper() == QLatin1String("S");
        c.SetAnalogChannel(r, ch);
    }
    for (int r = 1; r <= nd; ++r) {
        const size_t i = size_t(r - 1);
        TDChannel ch = c.GetDigitalChannel(r);
        ch.ch_id = comtradeCellOf(DigitalRows, i, 0);
        ch.ccbm = comtradeCellOf(DigitalRows, i, 1);
        const QString ph = comtradeCellOf(DigitalRows, i, 2);
        ch.ph = ph.isEmpty() ? QChar(u'1') : ph.at(0);
        ch.NC = comtradeCellOf(DigitalRows, i, 3) == QLatin1String("1");
        c.SetDigitalChannel(r, ch);
    }
    return result;
}

bool ComtradeDataFormLogic::PageChanging(int from)
{
    if (!StoreForm())
        return false;
    // Leaving the first page rebuilds the rows, as the counts may have changed there. Storing
    // before loading matters, because the load replaces the rows by what the component holds.
    if (from == 0)
        LoadForm(false, false);
    return true;
}

void ComtradeDataFormLogic::UpdateAnalogBtnClick()
{
    if (!IsThreePhase())
        return;
    for (size_t i = 0; i < AnalogRows.size(); ++i) {
        const int r = int(i) + 1;
        const int k = (r - 1) / 3;
        QStringList& row = AnalogRows[i];
        while (row.size() < kAnalogCols)
            row << QString();
        // Unlike LoadForm this replaces the id and phase even if the user typed them. The
        // component sees the change at the next StoreForm.
        row[0] = nodeId(k + 1, (r - 1) % 3 + 1);
        row[2] = comtradePhaseLetter(r);
        const TNode* n = EditedComp->GetNode(k + 1);
        // The unit changes only for nodes of kind 1 or 2; for others the typed unit stays.
        if (n && n->Kind == 1)
            row[3] = QStringLiteral("A");
        else if (n && n->Kind == 2)
            row[3] = QStringLiteral("V");
    }
}

void ComtradeDataFormLogic::UpdateDigitalBtnClick()
{
    if (!IsThreePhase())
        return;
    for (size_t i = 0; i < DigitalRows.size(); ++i) {
        const int r = int(i) + 1;
        QStringList& row = DigitalRows[i];
        while (row.size() < kDigitalCols)
            row << QString();
        row[0] = nodeId((r - 1) / 3 + 7, (r - 1) % 3 + 1);
        row[2] = comtradePhaseLetter(r);
    }
}

namespace {

QString comtradeCopyRows(const std::vector<QStringList>& rows, bool visible)
{
    if (!visible)
        return {};
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        // Each cell is followed by a semicolon, the last one too, so a row of two cells reads
        // "x;y;".
        for (const QString& cell : row)
            line += cell + u';';
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

void comtradePasteInto(std::vector<QStringList>& rows, int cols, bool visible, const QString& clipboard)
{
    if (!visible)
        return;
    // The pair comes first in the pattern so that it counts as one break, not two.
    QStringList lines = clipboard.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Pasting never adds rows: lines beyond the table are ignored, and so are items beyond the
    // last column. Cells for which a line has no item keep their text.
    for (qsizetype i = 0; i < lines.size() && size_t(i) < rows.size(); ++i) {
        const QStringList items = SplitDelimited(lines[i], u';');
        QStringList& row = rows[size_t(i)];
        while (row.size() < cols)
            row << QString();
        for (int c = 0; c < cols && c < items.size(); ++c)
            row[c] = items[c];
    }
}

} // namespace

QString ComtradeDataFormLogic::CopyAnalogBtnClick() const { return comtradeCopyRows(AnalogRows, AnalogVisible); }
QString ComtradeDataFormLogic::CopyDigitalBtnClick() const { return comtradeCopyRows(DigitalRows, DigitalVisible); }

void ComtradeDataFormLogic::PasteAnalogBtnClick(const QString& clipboard)
{
    comtradePasteInto(AnalogRows, kAnalogCols, AnalogVisible, clipboard);
}

void ComtradeDataFormLogic::PasteDigitalBtnClick(const QString& clipboard)
{
    comtradePasteInto(DigitalRows, kDigitalCols, DigitalVisible, clipboard);
}

void ComtradeDataFormLogic::ModelWriteViewBtnClick()
{
    ChartWindow* chart = Services().Chart;
    if (!chart)
        return;
    const TRorazodCOMTRADE& c = Rec();
    const QString captured = AnsiToText(std::string_view(c.WriteText.constData(), size_t(c.WriteText.size())));
    ViewerPlot plot;
    try {
        // The channels as the tables show them, which is what OK stores.
        ComtradeViewInput in;
        for (size_t r = 0; r < AnalogRows.size(); ++r)
            in.Analogs.push_back({comtradeCellNumber(comtradeCellOf(AnalogRows, r, 4), 1),
                                  comtradeCellNumber(comtradeCellOf(AnalogRows, r, 5), 0)});
        in.DigitalCount = int(DigitalRows.size());
        // The plot is built before the chart is touched, so a line that cannot be used leaves the
        // chart's content as it was and shows only the message.
        plot = ComtradeView(in, captured);
    } catch (const EViewerLine& e) {
        ShowError(Ui(), e.message());
        return;
    }
    chart->Clear();
    ShowViewerPlot(*chart, plot);
    chart->ShowModal();
}

} // namespace rz
