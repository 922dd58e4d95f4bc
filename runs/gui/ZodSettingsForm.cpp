/*
 * Builds and runs the modal settings dialog for a circuit's project header and Variables, or for
 * the stored defaults. Most controls are generated from the table SettingFields and kept by name
 * in controls_, which lets Values and SetValues turn them into a map of names to texts and back. A
 * run fills the controls from the header, shows the dialog, and on OK writes the map back. User
 * edits go through changed, which applies linked values and updates the visibility, while filling_
 * mutes that path when code sets the controls. The script is handled apart by variablesCheck, on
 * leaving its page and on OK.
 */
#include "runs/gui/ZodSettingsForm.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "model/Variables.h"
#include "services/MsgBoxes.h"
#include "settings/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace rz {

namespace zodsettingsform {

struct Caption {
    const char* control;
    const char* text;  // radio groups: the items joined by '|'
};

// An ampersand marks the shortcut letter, and in a radio group the first item is the title of the
// box. Controls that the constructor adds by hand, such as sSyst and sNENERG, get their captions
// there.
const Caption kCaptions[] = {
    {"eDeltaT", "&delta T:"}, {"eTmax", "&Tmax:"}, {"eXopt", "&Xopt:"}, {"eCopt", "&Copt:"},
    {"sPowFreq", "Fr&eq:"}, {"eEpsiln", "&Epsilon:"}, {"sPowFreqOn", "&Power Frequency"},
    {"cbIntegerDT", "Integer as samples/period "},
    {"sSimType", "Simulation type|Ti&me domain|Frequency &scan|&Harmonic (HFS)"},
    {"sFmin", "m&in="}, {"sFmax", "m&ax="}, {"sFdF", "d&f="}, {"sFNPD", "&NPD="},
    {"sOutputGroup", "Output|Abs|Abs/Ang|Re/Im|All"},
    {"sCompileSkip1", "Duplicate node name..."}, {"sCompileSkip2", "Same name on different..."},
    {"sIPLOT", "Plot &freq.="}, {"sIOUT", "&Print freq.="}, {"sICAT", "Plotted &output"}, {"sMemSave", "&MemSave"},
    {"sAutoError", "Auto-detect simulation errors"}, {"sIDOUBLE", "&Network connectivity"},
    {"sMAXOUT", "&Extremal values"}, {"sIPUN", "E&xtra printout control "}, {"sKSSOUT", "KSSOUT|0|1|2|3"},
    {"XPosBox", "Sorting by &X-pos"}, {"CardBox", "Sorting by &cards"}, {"OrderBox", "Sorting by &order"},
    {"ResBox", "Force high &resolution"}, {"cbTacs", "Insert &TACS HYBRID card"},
    {"cbPL4Comments", "Insert $&PL4 Comments"}, {"sEPE", "Insert &Exact Phasor Equivalent card"},
    {"cbPrintWidth", "Printed Number &Width"}, {"sWidth", "Width="}, {"sSpace", "Space="},
    {"AutoPathBox", "Insert $Prefix and $Suffix cards "},
    {"Edit1", "IS&W:"}, {"Edit2", "I&TEST:"}, {"Edit3", "I&DIST:"}, {"Edit4", "I&MAX:"}, {"Edit5", "IDI&CE:"},
    {"Edit6", "&KSTOUT:"}, {"Edit7", "&NSEED:"},
    {"sICOMP", "Interface|P&rediction|&Compensation"}, {"sINPU", "Units|&SI|&Per unit"},
    {"sINITUM", "Initialization|&Automatic|&Manual"},
    {"sLFCLF", "CAO LOAD FLOW"}, {"sNNNOUT", "NNNOUT"}, {"sNPRINT", "NPRINT"}, {"sNITERA", "NITERA"},
    {"sNFLOUT", "NFLOUT"}, {"sRALCHK", "RALCHK"}, {"sCFITEV", "CFITEV"}, {"sCFITEA", "CFITEA"},
    {"sVSCALE", "VSCALE"}, {"sKTAPER", "KTAPER"},
};

const char* const kDetectTexts[5] = {"ERROR/", "KILL CODE", "+++", "+++///", "%%%"};

QString captionOf(const char* control)
{
    for (const Caption& c : kCaptions)
        if (qstrcmp(c.control, control) == 0)
            return QString::fromLatin1(c.text);
    return QString::fromLatin1(control);
}

// These three conversions are all drawn as a check box; the constructor turns ItemIndex into radio
// buttons and whatever is left into a line edit.
bool isCheck(TSettingConversion c)
{
    return c == TSettingConversion::Check || c == TSettingConversion::OneZero || c == TSettingConversion::MinusOne;
}

} // namespace zodsettingsform

using namespace zodsettingsform;

TZodSettingsForm::TZodSettingsForm(UiServices& ui, TSettings& settings, QWidget* parent)
    : QDialog(parent), ui_(ui), settings_(settings)
{
    setObjectName(QStringLiteral("ZodSettingsForm"));
    setWindowTitle(QStringLiteral("Zod Settings"));
    auto* v = new QVBoxLayout(this);
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("pcZodSettings"));
    v->addWidget(pages_, 1);
    QMap<QString, QFormLayout*> forms;
    for (const char* page : {"Simulation", "Output", "Format", "Switch/UM", "Load flow", "Variables"}) {
        auto* w = new QWidget;
        pages_->addTab(w, QString::fromLatin1(page));
        // Variables gets no form layout here, because it receives a vertical layout further down
        // and a widget can hold only one.
        if (qstrcmp(page, "Variables") != 0)
            forms.insert(QString::fromLatin1(page), new QFormLayout(w));
    }
    auto addCheck = [this](QFormLayout* f, const QString& name, const QString& caption) {
        auto* b = new QCheckBox(caption);
        b->setObjectName(name);
        f->addRow(b);
        controls_.insert(name, b);
        // toggled also fires when code sets the box, unlike the textEdited and idClicked signals
        // used for other controls, so changed has to test filling_.
        connect(b, &QCheckBox::toggled, this, [this, name] { changed(name); });
    };
    for (const TSettingField& field : SettingFields()) {
        const QString name = QString::fromLatin1(field.Control);
        QFormLayout* f = forms.value(QString::fromLatin1(field.Page));
        const QString caption = captionOf(field.Control);
        if (isCheck(field.Conversion)) {
            addCheck(f, name, caption);
        } else if (field.Conversion == TSettingConversion::ItemIndex) {
            // For Units|&SI|&Per unit the first part titles the box, and the buttons get the ids 0
            // for SI and 1 for Per unit. Values writes this id and SetValues looks it up, so
            // reordering the items in kCaptions changes what a stored number means.
            const QStringList items = caption.split(QLatin1Char('|'));
            auto* box = new QGroupBox(items[0]);
            box->setObjectName(name);
            auto* h = new QHBoxLayout(box);
            auto* group = new QButtonGroup(box);
            for (int i = 1; i < items.size(); ++i) {
                auto* r = new QRadioButton(items[i]);
                h->addWidget(r);
                group->addButton(r, i - 1);
            }
            connect(group, &QButtonGroup::idClicked, this, [this, name] { changed(name); });
            f->addRow(box);
            controls_.insert(name, box);
        } else {
            auto* e = new QLineEdit;
            e->setObjectName(name);
            auto* label = new QLabel(caption);
            label->setBuddy(e);
            f->addRow(label, e);
            controls_.insert(name, e);
            labels_.insert(name, label);
            connect(e, &QLineEdit::textEdited, this, [this, name] { changed(name); });
        }
    }
    // The study boxes and their number.
    QFormLayout* sw = forms.value(QStringLiteral("Switch/UM"));
    addCheck(sw, QStringLiteral("sSyst"), QStringLiteral("Systematic stu&dy"));
    addCheck(sw, QStringLiteral("sStat"), QStringLiteral("S&tatistic study"));
    auto* nenerg = new QLineEdit;
    nenerg->setObjectName(QStringLiteral("sNENERG"));
    auto* nl = new QLabel(QStringLiteral("N&um.="));
    nl->setBuddy(nenerg);
    sw->insertRow(0, nl, nenerg);
    controls_.insert(QStringLiteral("sNENERG"), nenerg);
    labels_.insert(QStringLiteral("sNENERG"), nl);
    connect(nenerg, &QLineEdit::textEdited, this, [this] { changed(QStringLiteral("sNENERG")); });
    // The detect texts and the extra printout grid.
    QFormLayout* out = forms.value(QStringLiteral("Output"));
    auto* detect = new QGroupBox(QStringLiteral("Detect"));
    detect->setObjectName(QStringLiteral("gbDetect"));
    auto* dv = new QVBoxLayout(detect);
    controls_.insert(QStringLiteral("gbDetect"), detect);
    for (int b = 0; b < 5; ++b) {
        // The names count from 1, so the first text, ERROR/, belongs to sDetect_1. The surrounding
        // box is registered as gbDetect so that ApplyVisibility can hide all five at once.
        const QString name = QStringLiteral("sDetect_%1").arg(b + 1);
        auto* c = new QCheckBox(QString::fromLatin1(kDetectTexts[b]));
        c->setObjectName(name);
        dv->addWidget(c);
        controls_.insert(name, c);
        connect(c, &QCheckBox::toggled, this, [this, name] { changed(name); });
    }
    out->addRow(detect);
    auto* more = new QTableWidget(4, 2);
    more->setObjectName(QStringLiteral("sMORE"));
    more->setHorizontalHeaderLabels({QStringLiteral("KCHG"), QStringLiteral("MULT")});
    more->setVerticalHeaderLabels({"1", "2", "3", "4"});
    out->addRow(more);
    controls_.insert(QStringLiteral("sMORE"), more);
    connect(more, &QTableWidget::cellChanged, this, [this] { changed(QStringLiteral("sMORE")); });

    // The Variables page.
    auto* vp = pages_->widget(5);
    auto* vv = new QVBoxLayout(vp);
    auto* group = new QGroupBox(QStringLiteral(" $PARAMETER settings "));
    auto* gv = new QVBoxLayout(group);
    ScriptMemo = new QPlainTextEdit;
    ScriptMemo->setObjectName(QStringLiteral("ScriptMemo"));
    gv->addWidget(ScriptMemo);
    vv->addWidget(group, 1);
    auto* row = new QFormLayout;
    PSimEdit = new QLineEdit;
    PSimEdit->setObjectName(QStringLiteral("PSimEdit"));
    row->addRow(QStringLiteral("#Simulations:"), PSimEdit);
    PIOPCVP = new QLineEdit;
    PIOPCVP->setObjectName(QStringLiteral("PIOPCVP"));
    auto* pl = new QLabel(QStringLiteral("Limit output:"));
    row->addRow(pl, PIOPCVP);
    labels_.insert(QStringLiteral("PIOPCVP"), pl);
    controls_.insert(QStringLiteral("PIOPCVP"), PIOPCVP);
    vv->addLayout(row);
    for (const char* name : {"cbUseParser", "cbSelectAvail"}) {
        auto* b = new QCheckBox(qstrcmp(name, "cbUseParser") == 0 ? QStringLiteral("Internal parser")
                                                                  : QStringLiteral("SELECT avail."));
        b->setObjectName(QString::fromLatin1(name));
        vv->addWidget(b);
        controls_.insert(QString::fromLatin1(name), b);
        connect(b, &QCheckBox::toggled, this, [this, name] { changed(QString::fromLatin1(name)); });
    }
    auto* edit = new QPushButton(QStringLiteral("Edit Variables"));
    edit->setObjectName(QStringLiteral("btnEditVariables"));
    vv->addWidget(edit);
    connect(edit, &QPushButton::clicked, this, [this] {
        if (!EditVariables || !vars_)
            return;
        // The editor works on a copy of the page's text.
        TVariables copy(ui_, vars_->Owner());
        copy.SetText(ScriptMemo->toPlainText());
        int top = varTopLine_;
        bool textChanged = false;
        // On Done the text goes back into the memo and not into vars_; variablesCheck deals with
        // the Variables later. On Cancel the memo and the remembered top line stay as they were.
        if (EditVariables(copy, keyWords_, top, textChanged)) {
            ScriptMemo->setPlainText(copy.GetText());
            if (textChanged) {
                modified_ = true;
                if (doc_)
                    doc_->SetModified(true);
            }
            varTopLine_ = top;
        }
    });
    connect(ScriptMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_)
            modified_ = true;
    });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        // Leaving the Variables page is refused while the script fails its check. variablesCheck
        // stands last in the condition because it stores values as it runs. setCurrentIndex(5)
        // calls this handler again with index 5, which sets lastPage_ to 5, so the outer call must
        // return without storing the refused page.
        if (lastPage_ == 5 && index != 5 && !filling_ && !variablesCheck()) {
            pages_->setCurrentIndex(5);
            return;
        }
        lastPage_ = index;
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(help);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Help numbers follow the tab order: Simulation has 20501 and Variables, at index 5, has
    // 20506. The help button uses the same sum, so moving a tab shifts both.
    for (int i = 0; i < pages_->count(); ++i)
        SetHelpContext(*pages_->widget(i), 20501 + i);
    connect(help, &QPushButton::clicked, this, [this] { ui_.showHelp(20501 + pages_->currentIndex()); });
}

TSettingsValues TZodSettingsForm::Values() const
{
    TSettingsValues v;
    for (auto it = controls_.begin(); it != controls_.end(); ++it) {
        const QString& name = it.key();
        if (auto* b = qobject_cast<QCheckBox*>(it.value()))
            v[name] = b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else if (auto* e = qobject_cast<QLineEdit*>(it.value()))
            v[name] = e->text();
        else if (auto* g = qobject_cast<QGroupBox*>(it.value())) {
            // The Detect box has no button group and is skipped, as its check boxes have entries
            // of their own. checkedId is -1 when no button is chosen.
            if (auto* bg = g->findChild<QButtonGroup*>())
                v[name] = QString::number(bg->checkedId());
        }
    }
    auto* more = static_cast<QTableWidget*>(controls_.value(QStringLiteral("sMORE")));
    // The grid gives eight entries, sMORE_KCHG1 to sMORE_KCHG4 and sMORE_MULT1 to sMORE_MULT4. A
    // cell that was never filled has no item and counts as empty text.
    for (int i = 0; i < 4; ++i) {
        v[QStringLiteral("sMORE_KCHG%1").arg(i + 1)] = more->item(i, 0) ? more->item(i, 0)->text() : QString();
        v[QStringLiteral("sMORE_MULT%1").arg(i + 1)] = more->item(i, 1) ? more->item(i, 1)->text() : QString();
    }
    return v;
}

void TZodSettingsForm::SetValues(const TSettingsValues& v)
{
    // Setting boxes and cells emits signals. Without this flag they would reach changed, which
    // could call SetValues again in the middle of the loop.
    filling_ = true;
    for (const auto& [name, value] : v) {
        // A name without a control gives null and matches none of the casts, which is how the
        // sMORE_ entries pass through here. Controls missing from v keep what they show.
        QWidget* w = controls_.value(name);
        if (auto* b = qobject_cast<QCheckBox*>(w))
            b->setChecked(value == QLatin1String("1"));
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(value);
        else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (auto* bg = g->findChild<QButtonGroup*>())
                if (QAbstractButton* r = bg->button(value.toInt()))
                    r->setChecked(true);
        }
    }
    auto* more = static_cast<QTableWidget*>(controls_.value(QStringLiteral("sMORE")));
    for (int i = 0; i < 4; ++i) {
        const auto k = v.find(QStringLiteral("sMORE_KCHG%1").arg(i + 1));
        const auto m = v.find(QStringLiteral("sMORE_MULT%1").arg(i + 1));
        // The table owns the new items and deletes the ones they replace. Unlike a control above,
        // a cell whose entry is missing is cleared.
        more->setItem(i, 0, new QTableWidgetItem(k == v.end() ? QString() : k->second));
        more->setItem(i, 1, new QTableWidgetItem(m == v.end() ? QString() : m->second));
    }
    filling_ = false;
    ApplyVisibility();
}

void TZodSettingsForm::ApplyVisibility()
{
    // The visibility is worked out from what the controls hold now, not from the header, so this
    // has to run after they change. cbUseParser is left alone here, since run decides whether it
    // shows.
    const TSettingsVisibility s = SettingsVisibility(Values());
    auto show = [this](const char* name, bool on) {
        if (QWidget* w = controls_.value(QString::fromLatin1(name)))
            w->setVisible(on);
        // A line edit has a separate label that must vanish with it; check boxes and groups carry
        // their own caption and have no entry in labels_.
        if (QWidget* l = labels_.value(QString::fromLatin1(name)))
            l->setVisible(on);
    };
    show("cbIntegerDT", s.IntegerDT);
    show("sMORE", s.More);
    show("sWidth", s.WidthPanel);
    show("sSpace", s.WidthPanel);
    for (const char* f : {"sFmin", "sFmax", "sFdF", "sFNPD"})
        show(f, s.FreqScanGroup);
    show("sOutputGroup", s.OutputGroup);
    show("sPowFreq", s.PowFreq);
    controls_.value(QStringLiteral("sPowFreqOn"))->setEnabled(s.PowFreqOnEnabled);
    show("sNENERG", s.Nenerg);
    for (const char* f : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"})
        show(f, s.Nenerg);
    show("gbDetect", s.DetectGroup);
    show("PIOPCVP", s.ParserOff);
    show("cbSelectAvail", s.ParserOff);
}

void TZodSettingsForm::changed(const QString& control)
{
    if (filling_)
        return;
    modified_ = true;
    TSettingsValues v = Values();
    if (control == QLatin1String("sSimType")) {
        // The rules work on the map, not on the controls, so the result is written back with
        // SetValues. For other controls that step is skipped, which also leaves the cursor of a
        // line edit where the user is typing.
        SimTypeChanged(v);
        SetValues(v);
    } else if (control == QLatin1String("sSyst") || control == QLatin1String("sStat")) {
        StudyBoxChanged(v, control);
        SetValues(v);
    }
    modified_ = true;
    ApplyVisibility();
}

bool TZodSettingsForm::variablesCheck()
{
    // Outside run there are no Variables to check, so the answer is yes.
    if (!vars_)
        return true;
    // Compared before ValidateScript, which is handed setText through the adapter and could
    // replace the memo's text.
    if (ScriptMemo->toPlainText() != vars_->GetText())
        modified_ = true;
    class Memo : public VariablesEditor {
    public:
        explicit Memo(QPlainTextEdit& m) : m_(m) {}
        QString text() const override { return m_.toPlainText(); }
        void setText(const QString& t) override { m_.setPlainText(t); }
        void clearErrorMarks() override {}
        void markErrorLine(int line) override
        {
            QTextCursor c(m_.document()->findBlockByNumber(line));
            c.select(QTextCursor::LineUnderCursor);
            m_.setTextCursor(c);
        }

    private:
        QPlainTextEdit& m_;
    } memo(*ScriptMemo);
    bool changedByCheck = false;
    const bool ok = vars_->ValidateScript(memo, doc_ != nullptr, changedByCheck);
    if (changedByCheck)
        modified_ = true;
    // These values are stored even when the script fails; the result only decides whether the page
    // may be left or the dialog closed.
    vars_->SetNumSim(SimulationsFromText(PSimEdit->text()));
    vars_->IOPCVP = uint16_t(LimitOutputFromText(PIOPCVP->text()));
    settings_.SelectAvail = static_cast<QCheckBox*>(controls_.value(QStringLiteral("cbSelectAvail")))->isChecked();
    return ok;
}

// Checks the Variables whichever page is open, and keeps the dialog open if the script fails.
void TZodSettingsForm::OkBtnClick()
{
    if (!variablesCheck())
        return;
    accept();
}

// Serves both a circuit and the defaults: doc is null for the defaults, and topLine may be null.
// vars_ and doc_ point at the caller's objects for the length of the call.
bool TZodSettingsForm::run(TProjectHeader& h, TVariables& vars, CircuitDocument* doc, bool& modified, int* topLine)
{
    varTopLine_ = topLine ? *topLine : 0;
    vars_ = &vars;
    doc_ = doc;
    keyWords_.clear();
    if (doc) {
        TCompScan scan(doc->RootList);
        while (TRorazodComp* c = scan.Next())
            c->AddVarRefNames(keyWords_);
        // Only exact repeats are removed, so R1 and r1 would both stay, although the sorting then
        // ignores case.
        keyWords_.removeDuplicates();
        keyWords_.sort(Qt::CaseInsensitive);
    }
    pages_->setCurrentIndex(0);
    SetValues(FillSettings(h));
    // SetValues ended by switching filling_ off, so it has to be set again; otherwise the script
    // and the boxes below would run the change handlers halfway through the fill.
    filling_ = true;
    ScriptMemo->setPlainText(vars.GetText());
    // A count of 0 or less is shown as 1.
    PSimEdit->setText(QString::number(std::max(1, vars.NumSim())));
    PIOPCVP->setText(QString::number(vars.IOPCVP));
    static_cast<QCheckBox*>(controls_.value(QStringLiteral("cbSelectAvail")))->setChecked(settings_.SelectAvail);
    auto* parser = static_cast<QCheckBox*>(controls_.value(QStringLiteral("cbUseParser")));
    parser->setChecked(doc && vars.UseParser());
    parser->setVisible(doc != nullptr);
    filling_ = false;
    ApplyVisibility();
    modified_ = false;
    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        const TProjectHeader before = h;
        const double tmax = h.Tmax;
        const uint8_t initum = h.INITUM;
        StoreSettings(Values(), h);
        if (doc) {
            // Through the circuit, so that switch and machine icons follow.
            const double newTmax = h.Tmax;
            const uint8_t newInitum = h.INITUM;
            // StoreSettings has already written the new values into h, which is doc's own header
            // when LocalSettings calls. Putting the old ones back lets the setters start from
            // them: if Tmax goes from 0.1 to 0.2, h returns to 0.1 before SetTmax(0.2).
            h.Tmax = tmax;
            h.INITUM = initum;
            doc->SetTmax(newTmax);
            doc->SetINITUM(newInitum);
            doc->SetUseParser(parser->isChecked());
        }
        // Also catches a header that StoreSettings changed without an edit in the dialog.
        if (!(before == h))
            modified_ = true;
    }
    // Reported on Cancel too, as leaving the Variables page may already have stored values.
    modified = modified_;
    if (topLine)
        *topLine = varTopLine_;
    // Both pointers end with the call; while vars_ is null the edit button does nothing and
    // variablesCheck passes.
    vars_ = nullptr;
    doc_ = nullptr;
    return ok;
}

bool TZodSettingsForm::LocalSettings(CircuitDocument& doc, bool& modified, int& varTopLine)
{
    return run(doc.Header, doc.Vars, &doc, modified, &varTopLine);
}

bool TZodSettingsForm::GlobalSettings(bool& modified)
{
    // Without a document no key words are gathered, the parser box is hidden, and the editor's top
    // line starts at 0 and is not handed back.
    return run(settings_.DefaultHeader, settings_.Variables, nullptr, modified, nullptr);
}

bool EditLocalSettings(UiServices& ui, TSettings& settings, CircuitDocument& doc, bool& modified, QWidget* owner,
                       const std::function<bool(TVariables&, const QStringList&, int&, bool&)>& editVariables,
                       int& varTopLine)
{
    TZodSettingsForm f(ui, settings, owner);
    // Must be set before the dialog runs, since the Edit Variables button does nothing without it.
    f.EditVariables = editVariables;
    const bool ok = f.LocalSettings(doc, modified, varTopLine);
    if (modified)
        doc.SetModified(true);
    return ok;
}

bool EditGlobalSettings(UiServices& ui, TSettings& settings, QWidget* owner,
                        const std::function<bool(TVariables&, const QStringList&, int&, bool&)>& editVariables)
{
    TZodSettingsForm f(ui, settings, owner);
    f.EditVariables = editVariables;
    bool modified = false;
    // The modified flag ends here; the caller learns only whether the dialog was accepted.
    return f.GlobalSettings(modified);
}

} // namespace rz
