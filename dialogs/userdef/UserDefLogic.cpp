/*
 * Holds the state behind three kinds of component dialogs without any widgets: user-specified
 * components with a library text, free card text, and control-system devices. LoadForm copies from
 * EditedComp into plain fields, the handlers change these, and StoreForm writes them back,
 * returning whether that succeeded. All three build on CompDataFormLogic and call its LoadForm and
 * StoreForm for the shared data. The library text is the exception to this path, as a confirmed
 * text edit changes it in the component directly.
 */
#include "dialogs/userdef/UserDefLogic.h"

#include "dialogs/compdata/BranchDataLogic.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "model/Traversal.h"
#include "model/components/USP.h"
#include "services/MsgBoxes.h"
#include "services/UiServices.h"

#include <algorithm>
#include <bitset>

namespace rz {

namespace {

// A coupling is stored in data item 1 as 90 plus its list position, so the four choices are 90 to
// 93.
constexpr int kDrelBase = 90;

// Colours of the icon elements of a device's inputs (0x00BBGGRR).
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kWhite = 0xFFFFFF;

// Latin-1 maps each byte to one character, so text laid out by column keeps its columns in both
// forms. Characters outside Latin-1 do not survive bytes8.
QString text8(const QByteArray& b) { return QString::fromLatin1(b); }
QByteArray bytes8(const QString& s) { return s.toLatin1(); }

} // namespace

bool SameUserSpecName(const TRorazodComp* comp, const QString& name)
{
    // Only the given name is trimmed; the component's Id is compared as stored. A null component
    // gives false.
    return comp && (comp->Kind == ckUserSpec || comp->Kind == ckLib) &&
           comp->Id.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

QString IncludeBaseName(const QString& text)
{
    // Accepts both kinds of slash. Without one the search gives -1 and mid(0) keeps the whole
    // text. Only the part from the last dot is cut: lib\motor.v2.lib becomes motor.v2.
    const qsizetype slash = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    QString last = text.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot >= 0)
        last.truncate(dot);
    return last;
}

// ---------------------------------------------------------------- user-specified

USPDataFormLogic::USPDataFormLogic(UiServices& ui, CompDataServices services, PasswordPrompt& prompt,
                                   TMasterPassword master)
    : CompDataFormLogic(ui, std::move(services)), prompt_(prompt), master_(std::move(master))
{
}

const QStringList& USPDataFormLogic::MethodItems()
{
    // List positions 0 to 2 are the values stored in UspMethod.
    static const QStringList items = {QStringLiteral("Include"), QStringLiteral("Insert"), QStringLiteral("Use file")};
    return items;
}

void USPDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    CompDataFormLogic::LoadForm(withData, withNodes);
    TRorazodComp& c = *EditedComp;
    ProtectChecked = c.IsProtected();
    NameText = c.Id.left(kNameLength);
    EmptyChecked = c.DataString.isEmpty();
    if (auto* usp = dynamic_cast<TRorazodUSP*>(&c)) {
        SendParams = usp->UspParams;
        InternalSeq = usp->Usp3ph5;
        // Method 3 is not in the list: the choice is hidden and StoreForm leaves the stored 3
        // alone, so the 0 put in MethodIndex is not written. Other values above 2 show as the last
        // entry.
        MethodVisible = usp->UspMethod != 3;
        MethodIndex = MethodVisible ? std::min<int>(usp->UspMethod, 2) : 0;
    }
    Caption = QStringLiteral("User specified: ") + KindKey;
}

void USPDataFormLogic::UspParamsBoxClick(bool checked) { SendParams = checked; }

void USPDataFormLogic::ProtectBoxMouseDown()
{
    // The box does not simply flip: what ProtectBoxClick returns becomes the new state.
    ProtectChecked = ProtectBoxClick(prompt_, *EditedComp, ProtectChecked, master_);
}

void USPDataFormLogic::USPEditBtnClick()
{
    TRorazodComp& c = *EditedComp;
    if (Services().Strings) {
        // The editor works on copies, taken over only when it is confirmed. The text then goes
        // into the component at once, and StoreForm detects the change by comparing it with
        // OpenedDataString.
        QByteArray text = c.DataString;
        QString fileName = NameText;
        if (Services().Strings->EditStringModal(text, fileName)) {
            NameText = IncludeBaseName(fileName).left(kNameLength);
            c.DataString = text;
        }
    }
    // Set again even after a cancelled edit, so an earlier tick gives way to what the component
    // really holds.
    EmptyChecked = c.DataString.isEmpty();
}

bool USPDataFormLogic::StoreForm()
{
    TRorazodComp& c = *EditedComp;
    bool result = CompDataFormLogic::StoreForm();
    if (NameText.trimmed().isEmpty()) {
        QString answer;
        if (Ui().inputQuery(QStringLiteral("Name missing!"), QStringLiteral("Specify a $Include name"), answer))
            NameText = answer.left(kNameLength);
    }
    // The Id is set before replaceOthers, which searches by it. A typed path or extension is
    // removed here as well, so lib/motor.lib is stored as motor.
    c.Id = IncludeBaseName(NameText.trimmed());
    c.Protected = ProtectChecked;
    if (auto* usp = dynamic_cast<TRorazodUSP*>(&c)) {
        usp->UspParams = SendParams;
        usp->Usp3ph5 = InternalSeq;
        if (MethodVisible)
            usp->UspMethod = uint8_t(std::clamp(MethodIndex, 0, 2));
    }
    // Ticking the box clears the text of this component only. Otherwise the other components come
    // into play just when the base class has stored successfully and the text differs from the one
    // at opening.
    if (EmptyChecked)
        c.DataString.clear();
    else if (result && c.DataString != OpenedDataString)
        result = replaceOthers();
    return result;
}

// Components of the same include name share one library text: a changed
// text goes to every one of them, or the dialog stays open.
bool USPDataFormLogic::replaceOthers()
{
    TRorazodComp& c = *EditedComp;
    // Without a CircuitDocument as context there are no other components to search, so storing
    // goes on.
    auto* doc = dynamic_cast<CircuitDocument*>(c.Context());
    if (!doc)
        return true;
    std::vector<TRorazodComp*> same;
    // The scan also finds the edited component when it is in the circuit. One match therefore
    // means no others, and the question counts one less: three matches ask about 2.
    TCompScan scan(doc->RootList);
    while (TRorazodComp* s = scan.Next())
        if (SameUserSpecName(s, c.Id))
            same.push_back(s);
    if (same.size() <= 1)
        return true;
    const QString line1 = QStringLiteral("Replace all other occurrences (%1) of the user specified component %2?")
                              .arg(same.size() - 1)
                              .arg(c.Id);
    if (ShowMessageBox2(Ui(), line1, QStringLiteral("Different user specified with the same name are not allowed."),
                        DlgType::Confirmation, mbYesNo) != ModalResult::Yes)
        return false;
    for (TRorazodComp* s : same) {
        // Registered for undo before the assignment, while the other components still have their
        // old text. UndoRedo may be null, and the texts are then replaced without an undo record.
        if (doc->UndoRedo)
            doc->UndoRedo->AddObject(s, true);
        s->DataString = c.DataString;
    }
    return true;
}

// ---------------------------------------------------------------- additional cards

const QStringList& AdditionalDataFormLogic::SectionItems()
{
    // The position in this list is saved in data item 1, so inserting an entry in the middle would
    // change the meaning of values already stored.
    static const QStringList items = {
        QStringLiteral("REQUEST"),     QStringLiteral("TACS"),     QStringLiteral("MODELS"),
        QStringLiteral("BRANCH"),      QStringLiteral("SWITCH"),   QStringLiteral("STATISTICAL"),
        QStringLiteral("SOURCE"),      QStringLiteral("INITIAL"),  QStringLiteral("OUTPUT"),
        QStringLiteral("LOAD FLOW"),   QStringLiteral("MACHINE type 59/56"),
        QStringLiteral("UNIVERSAL MACHINE"), QStringLiteral("FREQUENCY COMP.")};
    return items;
}

QString AdditionalDataFormLogic::Ruler()
{
    // Each digit is the last one of its column number, 3 in column 3 and 0 in column 10, as a
    // guide for text laid out by column.
    return QStringLiteral("C 345678901234567890123456789012345678901234567890123456789012345678901234567890");
}

void AdditionalDataFormLogic::LoadForm(bool, bool)
{
    // Both arguments are ignored, as this form shows no data or node grid; the flags are cleared
    // after the base class has run.
    CompDataFormLogic::LoadForm(false, false);
    TRorazodComp& c = *EditedComp;
    NodeGridVisible = false;
    DataGridVisible = false;
    PhasesVisible = false;
    // An empty component starts with the ruler line, and StoreForm saves it like any other text.
    CardText = c.DataString.isEmpty() ? Ruler() : text8(c.DataString);
    // Rounded and clamped to a valid position: with 13 entries, 20 becomes 12 and -1 becomes 0.
    SectionIndex = std::clamp(RoundEven(c.GetDataValue(1)), 0, int(SectionItems().size()) - 1);
    Caption = QStringLiteral("User specified: ") + KindKey;
}

bool AdditionalDataFormLogic::StoreForm()
{
    TRorazodComp& c = *EditedComp;
    CompDataFormLogic::StoreForm();
    c.DataString = bytes8(CardText);
    try {
        c.SetDataValue(1, SectionIndex);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
    }
    return true;
}

QString AdditionalDataFormLogic::CaretText(const QString& text, int pos)
{
    pos = std::clamp(pos, 0, int(text.size()));
    const int line = int(text.left(pos).count(u'\n')) + 1;
    // The search starts one before the caret, so a line feed right after the caret does not count
    // yet. At position 0 it is skipped, because lastIndexOf takes -1 as the last character. No
    // line feed gives -1, which makes columns count from 1. For "ab", line feed, "cd" and position
    // 4, the line feed is at 2 and the result is 2:2.
    const qsizetype lineFeed = pos > 0 ? text.lastIndexOf(u'\n', pos - 1) : -1;
    const int column = pos - int(lineFeed);
    return QString::number(line) + u':' + QString::number(column);
}

void AdditionalDataFormLogic::MemoCaretMoved(int pos) { PositionText = CaretText(CardText, pos); }

void AdditionalDataFormLogic::AdditionalEditClick()
{
    if (!Services().Strings)
        return;
    QByteArray text = bytes8(CardText);
    QString name = QStringLiteral("Additional cards");
    // Only a confirmed edit replaces the card text; whatever comes back in name is not used.
    if (Services().Strings->EditStringModal(text, name))
        CardText = text8(text);
}

// ---------------------------------------------------------------- control-system devices

const QStringList& TACSDataFormLogic::CouplingItems()
{
    static const QStringList items = {QStringLiteral("Node voltage"), QStringLiteral("Switch current"),
                                      QStringLiteral("Internal variable"), QStringLiteral("Switch status")};
    return items;
}

const QStringList& TACSDataFormLogic::VariableItems()
{
    static const QStringList items = {
        QStringLiteral("OMEGM"), QStringLiteral("TQGEN"),  QStringLiteral("IPA"),    QStringLiteral("IPB"),
        QStringLiteral("IPC"),   QStringLiteral("IE1"),    QStringLiteral("IE2"),    QStringLiteral("IMD"),
        QStringLiteral("IMQ"),   QStringLiteral("FLUXMD"), QStringLiteral("FLUXMQ"), QStringLiteral("THETAM"),
        QStringLiteral("IE3"),   QStringLiteral("IE4")};
    return items;
}

const QStringList& TACSDataFormLogic::SignItems()
{
    // The position plus 1 is the Kind of the input node: 1 positive, 2 negative, 3 disconnected.
    static const QStringList items = {QStringLiteral("Positive"), QStringLiteral("Negative"),
                                      QStringLiteral("Disconnected")};
    return items;
}

bool TACSDataFormLogic::SignedInputs(const QString& k)
{
    if (k == QLatin1String("TRANSF") || k == QLatin1String("TRANSFK"))
        return true;
    // Exactly two characters must follow DEVICE, which makes eight in all. DEVICE58 has signed
    // inputs, DEVICE57 and DEVICE60 have not.
    if (!k.startsWith(QLatin1String("DEVICE")) || k.size() != 8)
        return false;
    bool ok = false;
    const int n = k.mid(6).toInt(&ok);
    return ok && ((n >= 50 && n <= 56) || n == 58 || n == 59 || (n >= 61 && n <= 66));
}

void TACSDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    TRorazodComp& c = *EditedComp;
    // Cleared first, so that only the pages of the present kind are switched on below.
    FortranVisible = CouplingVisible = InputPagesVisible = TransferTabVisible = InputTabVisible = false;
    if (KindKey == QLatin1String("DREL_OUT")) {
        SetShownData({2, 3});
    } else if (KindKey == QLatin1String("TFORTRAN")) {
        std::fill(DataIndex.begin(), DataIndex.end(), 0);
        // The shown items follow item 2, clamped to the items there are.
        const int n = RoundEven(c.GetDataValue(2));
        // With item 2 equal to 3, items 1 to 5 are shown, or fewer if the component has less.
        // DataIndex is filled from 1, like the item numbers.
        const int shown = std::min(n + 2, c.DataCount());
        for (int i = 1; i <= shown; ++i)
            DataIndex[size_t(i)] = i;
    }
    CompDataFormLogic::LoadForm(withData, withNodes);
    HelpContext = c.Kind == ckTacsFortran ? 2040414 : 20404;
    if (KindKey == QLatin1String("DREL_OUT")) {
        CouplingVisible = true;
        InternalIndex = c.OutputEnable ? 1 : 0;
        MachineNumber = std::clamp(int(c.AuxNumber), 1, 26);
        VariableIndex = std::clamp(int(c.Output), 0, int(VariableItems().size()) - 1);
        // Comes after InternalIndex is set, because the call passes it on to work out the panels.
        // A stored 92 gives position 2.
        cbDREL_OutKindChange(std::clamp(RoundEven(c.GetDataValue(1)) - kDrelBase, 0, 3));
    }
    if (c.Kind == ckTacsFortran) {
        FortranVisible = true;
        FortranText = text8(c.DataString);
    }
    if (SignedInputs(KindKey)) {
        InputPagesVisible = true;
        InputTabVisible = true;
        ShownTab = 0;
        // The five inputs are nodes 2 to 6. A missing node, or one of Kind 0, shows as positive.
        for (int i = 0; i < 5; ++i) {
            const TNode* node = c.GetNode(i + 2);
            Signs[size_t(i)] = node ? std::clamp(int(node->Kind) - 1, 0, 2) : 0;
        }
        // TRANSF has both pages and opens on the inputs, while TRANSF1 gets the transfer function
        // alone. The function is built from the loaded rows, so it has to follow the base
        // LoadForm.
        if (KindKey == QLatin1String("TRANSF")) {
            TransferTabVisible = true;
            ShowTransferFunction();
        }
    } else if (KindKey == QLatin1String("TRANSF1")) {
        InputPagesVisible = true;
        TransferTabVisible = true;
        ShownTab = 1;
        ShowTransferFunction();
    }
    Caption = QStringLiteral("TACS:") + KindKey;
}

void TACSDataFormLogic::cbDREL_OutKindChange(int index)
{
    CouplingIndex = index;
    // Passes the inner choice on unchanged, so both handlers share one calculation of what is
    // visible.
    rgDREL_OUT92Click(InternalIndex);
}

void TACSDataFormLogic::rgDREL_OUT92Click(int index)
{
    InternalIndex = index;
    // The inner choice counts only for coupling 2: position 1 then shows the panel and position 0
    // the note.
    InternalVisible = CouplingIndex == 2;
    UMPanelVisible = InternalVisible && InternalIndex == 1;
    SMNoteVisible = InternalVisible && InternalIndex == 0;
}

bool TACSDataFormLogic::StoreForm()
{
    TRorazodComp& c = *EditedComp;
    const bool result = CompDataFormLogic::StoreForm();
    try {
        if (KindKey == QLatin1String("DREL_OUT")) {
            c.SetDataValue(1, CouplingIndex + kDrelBase);
            // Machine number and variable are written only for an internal variable with the
            // second inner choice. Otherwise the output is switched off and AuxNumber stays as it
            // is.
            if (CouplingIndex == 2 && InternalIndex == 1) {
                c.AuxNumber = MachineNumber;
                c.Output = uint8_t(VariableIndex);
                c.OutputEnable = true;
            } else {
                c.Output = 0;
                c.OutputEnable = false;
            }
        } else if (c.Kind == ckTacsFortran) {
            c.DataString = bytes8(FortranText);
        } else if (InputPagesVisible && InputTabVisible) {
            std::bitset<256> none;
            for (int i = 0; i < 5; ++i) {
                TNode* node = c.GetNode(i + 2);
                if (!node)
                    continue;
                const int kind = std::clamp(Signs[size_t(i)], 0, 2) + 1;
                node->Kind = uint8_t(kind);
                // Only a vector icon has its input recoloured, and only then is a disconnected
                // input disabled. The tag of an input's icon element equals its node number.
                if (c.Image.Icon().IsVector) {
                    node->Enabled = kind != 3;
                    // Indexed by Kind, which is at least 1 here: positive is red, negative blue
                    // and disconnected white.
                    static constexpr int32_t colours[4] = {kBlack, kRed, kBlue, kWhite};
                    c.Image.SetTagColor(uint8_t(i + 2), colours[kind]);
                }
            }
        }
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        // Values written before the exception stay in the component.
        return false;
    }
    return result;
}

QString TACSDataFormLogic::cell(int row) const
{
    // Rows count from 1; one beyond the grid reads as empty, so short data gives missing terms
    // instead of an access out of range.
    return row >= 1 && row <= int(DataRows.size()) ? DataRows[size_t(row) - 1].c2 : QString();
}

void TACSDataFormLogic::ShowTransferFunction(const TextWidth& width)
{
    const bool full = KindKey == QLatin1String("TRANSF");
    if (!full && KindKey != QLatin1String("TRANSF1"))
        return;
    // Without a measuring function the width is the number of characters, which suits a
    // fixed-width font.
    const TextWidth w = width ? width : [](const QString& s) { return int(s.size()); };
    auto fixed = [this](int row, const QString& label) {
        const QString t = cell(row);
        // A limit of zero, or text that does not evaluate, gives an empty line.
        return EvaluateDefault(t, 0) != 0 ? label + t : QString();
    };
    // The order differs: TRANSF has the low limit in row 18 and the high one in 19, TRANSF1 the
    // high one in 6 and the low one in 7.
    FixedLoText = fixed(full ? 18 : 7, QStringLiteral("Fixed_Lo: "));
    FixedHiText = fixed(full ? 19 : 6, QStringLiteral("Fixed_Hi: "));
    const int m = full ? 8 : 2;
    // TRANSF has eight coefficients each, in rows 2 to 9 and 10 to 17; TRANSF1 has two each, in
    // rows 2 to 3 and 4 to 5.
    const int numRow = 2, denRow = full ? 10 : 4;
    static const QString powers[8] = {QString(),
                                      QStringLiteral("s"),
                                      QStringLiteral("s\u00B2"),
                                      QStringLiteral("s\u00B3"),
                                      QStringLiteral("s\u2074"),
                                      QStringLiteral("s\u2075"),
                                      QStringLiteral("s\u2076"),
                                      QStringLiteral("s\u2077")};
    double last = 0;
    QString num, den;
    auto term = [&](QString& line, int row, int i) {
        const QString t = cell(row).trimmed();
        double v = 0;
        // Text that does not evaluate takes over the last value found, which then decides whether
        // it shows and gets a plus. Both lines share that value, so the alternating calls below
        // affect the result.
        if (TryEvaluate(t, v))
            last = v;
        else
            v = last;
        if (v == 0)
            return;
        // A factor of 1 is dropped before a power of s, and a negative term brings its own minus:
        // 1, 1 and -2 give 1+s-2s².
        QString s = (v == 1 && i > 1) ? QString() : t;
        s += powers[i - 1];
        if (!line.isEmpty() && v > 0)
            line += u'+';
        line += s;
    };
    for (int i = 1; i <= m; ++i) {
        term(num, numRow + i - 1, i);
        term(den, denRow + i - 1, i);
    }
    Numerator = num;
    Denominator = den;
    const QString head = QStringLiteral("G(s)= \u2500");
    // The bar has to span the longer line after its head. With numerator 1 and denominator 1+2s,
    // counted in characters, that is 4 + 7 = 11, so four strokes are added. The width must grow
    // with the strokes, or the loop does not end.
    const int target = std::max(w(num), w(den)) + w(head);
    QString bar = head;
    while (w(bar) < target)
        bar += u'\u2500';
    const QString gain = cell(1).trimmed();
    // A gain of 1 or an empty one is left out; 2.5 is appended after a dot, and so is text that
    // does not evaluate.
    double k = 1;
    if (TryEvaluate(gain, k) && k != 1)
        bar += u'\u00B7' + gain;
    else if (!TryEvaluate(gain, k) && !gain.isEmpty())
        bar += u'\u00B7' + gain;
    Bar = bar;
}

void TACSDataFormLogic::DataGridKeyUp(QChar key, const TextWidth& width)
{
    const QChar k = key.toUpper();
    // Only keys that can be part of a number rebuild the function, and only while its page is
    // open. The key was made upper case, so e and E both count.
    if (ShownTab == 1 && TransferTabVisible && (k.isDigit() || k == u'E' || k == u'-' || k == u'.'))
        ShowTransferFunction(width);
}

} // namespace rz
