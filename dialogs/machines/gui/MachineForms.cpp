/*
 * Lays out the pages of three machine data forms and moves values between their controls and a
 * logic object that holds texts, indexes and visibility flags. Each constructor hands its logic to
 * the base form, builds the tabs, then connects signals and the item numbers of the range keys. A
 * typical handler calls ReadState, lets the logic act and calls ShowState, so typed text survives
 * the rewrite of the controls. The show functions hold an UpdateGuard, and handlers whose signals
 * also fire on changes made by code return early while Updating() is true.
 */
#include "dialogs/machines/gui/MachineForms.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>

namespace rz {

using namespace formkit;

namespace {

// A label and its control side by side, shown and hidden together.
QWidget* labelled(const QString& label, QWidget* w, QWidget* parent, QLabel** labelOut = nullptr)
{
    auto* box = new QWidget(parent);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    auto* lab = new QLabel(label, box);
    lab->setMinimumWidth(90);
    // The control moves into the box whatever parent it was created with. showPair depends on
    // this, since it finds the box as the control's parent.
    w->setParent(box);
    l->addWidget(lab);
    l->addWidget(w);
    l->addStretch();
    if (labelOut)
        *labelOut = lab;
    return box;
}

// Hides the label with its control by acting on the control's parent. Pass only controls wrapped
// by labelled(): for one placed directly on a page, the whole page would vanish. A null control or
// one without a parent is ignored.
void showPair(QWidget* w, bool visible)
{
    if (w && w->parentWidget())
        w->parentWidget()->setVisible(visible);
}

// The grid starts without rows, because the row count depends on the loaded data. The show
// functions set it each time they fill the grid.
QTableWidget* table(const char* name, const QStringList& headings, QWidget* parent)
{
    auto* g = new QTableWidget(0, int(headings.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(headings);
    g->verticalHeader()->setDefaultSectionSize(16);
    g->horizontalHeader()->setDefaultSectionSize(70);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

// Fills one row with new items; the table owns them and deletes those they replace. The row must
// already exist, so callers set the row count first. Building new items also renews the edit flag,
// so a cell that no longer holds "-" becomes editable again.
void setCells(QTableWidget* g, int row, const QStringList& texts, const QString& heading)
{
    g->setVerticalHeaderItem(row, new QTableWidgetItem(heading));
    for (int c = 0; c < texts.size(); ++c) {
        auto* it = new QTableWidgetItem(texts[c]);
        // A "-" marks a cell that takes no value, so it is made read-only. The range keys of the
        // mass grid test for the same text.
        if (texts[c] == QLatin1String("-"))
            it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        g->setItem(row, c, it);
    }
}

// A cell that was never filled has no item and reads as an empty string, so callers need no null
// check.
QString cellText(QTableWidget* g, int row, int col)
{
    QTableWidgetItem* it = g->item(row, col);
    return it ? it->text() : QString();
}

// The mass-output grid: each flag cell a check box.
class MassCheckDelegate : public QStyledItemDelegate {
public:
    MassCheckDelegate(SMDataFormLogic& logic, QObject* parent) : QStyledItemDelegate(parent), logic_(logic) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() == 0) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        p->fillRect(option.rect, option.palette.base());
        QStyleOptionButton box;
        // The box is a square two pixels smaller than the shorter side of the cell, then centred.
        // A cell of 48 by 16 gives a side of 16 - 2 = 14.
        const int side = std::min(option.rect.width(), option.rect.height()) - 2;
        box.rect = QRect(0, 0, side, side);
        box.rect.moveCenter(option.rect.center());
        box.state = QStyle::State_Enabled |
                    (logic_.MassOutputFlag(index.column(), index.row() + 1) ? QStyle::State_On : QStyle::State_Off);
        // The style comes from the view being painted, so the box matches the other controls;
        // without a widget the application's style is used.
        const QWidget* w = option.widget;
        (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);
    }

private:
    SMDataFormLogic& logic_;
};

// One picture of the stator coupling of the universal machine: the three
// stator coils in star, in delta (two phase orders) or with both ends of
// each coil brought out.
class CouplingPicture : public QWidget {
public:
    // The kind is the index of the coupling choice: the universal machine form makes one picture
    // per index and shows the one equal to CouplingIndex.
    CouplingPicture(int kind, QWidget* parent) : QWidget(parent), kind_(kind)
    {
        setObjectName(QStringLiteral("imCoupling%1").arg(kind));
        setFixedSize(90, 84);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f = p.font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(QPen(Qt::black, 1.4));
        switch (kind_) {
        case 0: star(p); break;
        case 1: delta(p, false); break;
        case 2: delta(p, true); break;
        default: open(p); break;
        }
    }

private:
    // A coil from a to b: a lead, a box across the middle and a lead.
    static void coil(QPainter& p, QPointF a, QPointF b)
    {
        const QLineF line(a, b);
        const double len = line.length();
        p.save();
        // Moving the origin to a and turning the x axis towards b lets each coil be drawn as a
        // horizontal one. QLineF measures angles counterclockwise and QPainter turns clockwise,
        // hence the minus sign. For the star arm from (45, 44) to (45, 12) the length is 32, so
        // the box runs from 8.96 to 23.04 along the arm.
        p.translate(a);
        p.rotate(-line.angle());
        p.drawLine(QPointF(0, 0), QPointF(0.28 * len, 0));
        p.drawLine(QPointF(0.72 * len, 0), QPointF(len, 0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.28 * len, -4, 0.44 * len, 8));
        p.restore();
    }
    // Call this after the coils are drawn: the white disc then covers the end of the lead and
    // reads as an open terminal. The offset runs from the terminal to the centre of its letter.
    static void terminal(QPainter& p, QPointF at, const QString& name, QPointF labelOffset)
    {
        p.save();
        p.setBrush(Qt::white);
        p.drawEllipse(at, 3, 3);
        p.restore();
        // The letter is centred in a 12 by 12 box, so half of that is taken off. A terminal at
        // (45, 12) with offset (10, 0) gets the box from (49, 6) to (61, 18).
        p.drawText(QRectF(at + labelOffset - QPointF(6, 6), QSizeF(12, 12)), Qt::AlignCenter, name);
    }
    void star(QPainter& p)
    {
        // The three coils start at the common point c, and the plain line down to n brings out the
        // neutral. The black dot drawn afterwards marks the joint.
        const QPointF c(45, 44), a(45, 12), b(73, 60), cc(17, 60), n(45, 76);
        coil(p, c, a);
        coil(p, c, b);
        coil(p, c, cc);
        p.drawLine(c, n);
        p.save();
        p.setBrush(Qt::black);
        p.drawEllipse(c, 2, 2);
        p.restore();
        terminal(p, a, QStringLiteral("a"), {10, 0});
        terminal(p, b, QStringLiteral("b"), {8, -8});
        terminal(p, cc, QStringLiteral("c"), {-8, -8});
        terminal(p, n, QStringLiteral("n"), {10, 0});
    }
    // The winding of each phase lies between that phase's terminal and the
    // next one (one order) or the previous one (the other order).
    void delta(QPainter& p, bool lag)
    {
        const QPointF a(45, 12), b(77, 66), c(13, 66);
        coil(p, a, b);
        coil(p, b, c);
        coil(p, c, a);
        terminal(p, a, QStringLiteral("a"), {10, 0});
        terminal(p, b, QStringLiteral("b"), {8, 10});
        terminal(p, c, QStringLiteral("c"), {-8, 10});
        // The italic font sets winding names apart from terminal names. It is not restored,
        // because the painter belongs to one paint event and nothing is drawn after the winding
        // names.
        QFont f = p.font();
        f.setItalic(true);
        p.setFont(f);
        // Label places are the middle of each side, pushed outwards so the text clears the coil
        // box. Side ab has its middle at (61, 39) and its label at (71, 33); side ca has its label
        // at (19, 33).
        const QPointF ab = (a + b) / 2 + QPointF(10, -6), bc = (b + c) / 2 + QPointF(0, 11),
                      ca = (c + a) / 2 + QPointF(-10, -6);
        // The triangle is the same in both orders and only the names move. Without lag, A, B and C
        // sit on ab, bc and ca; with lag they sit on ca, ab and bc.
        const QPointF at[3] = {lag ? ca : ab, lag ? ab : bc, lag ? bc : ca};
        static const char* names[3] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
            p.drawText(QRectF(at[i] - QPointF(6, 6), QSizeF(12, 12)), Qt::AlignCenter, QLatin1String(names[i]));
    }
    void open(QPainter& p)
    {
        static const char* names[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            // The coils stand at x = 14, 40 and 66, which leaves room for the letters to the right
            // of each terminal inside the 90 pixel width.
            const double x = 14 + 26 * i;
            const QPointF top(x, 14), bottom(x, 66);
            coil(p, top, bottom);
            terminal(p, top, QLatin1String(names[i]), {9, 0});
            terminal(p, bottom, QLatin1String(names[i]) + QLatin1Char('\''), {10, 0});
        }
        p.save();
        // The dashed frame surrounds the three lower terminals, whose names carry a prime to tell
        // them from the upper ends of the same coils.
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(QRectF(4, 58, 82, 20));
        p.restore();
    }

    int kind_;
};

} // namespace

// ---------------------------------------------------------------- synchronous machine

TSMDataForm::TSMDataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TCompDataForm(std::make_unique<SMDataFormLogic>(ui, std::move(services)), parent),
      rgTimeConst("rgTimeConst", QStringLiteral("Time constants"), {QStringLiteral("Open"), QStringLiteral("Short")},
                  nullptr)
{
    // The logic object is already with the base form here, so SM() can be used while the pages are
    // built. The controls stay without data until ShowState runs.
    setObjectName(QStringLiteral("SMDataForm"));
    pcSM = new QTabWidget(AttributeSheet);
    pcSM->setObjectName(QStringLiteral("pcSM"));

    GeneralSheet = new QWidget;
    auto* gl = new QGridLayout(GeneralSheet);
    auto* steady = new QGroupBox(QStringLiteral("Steady state"), GeneralSheet);
    auto* sl = new QVBoxLayout(steady);
    eVolt = Edit("eVolt", steady);
    eAngl = Edit("eAngl", steady);
    sl->addWidget(labelled(QStringLiteral("Volt:"), eVolt, steady));
    sl->addWidget(labelled(QStringLiteral("Angl:"), eAngl, steady));
    gl->addWidget(steady, 0, 0);
    // The group is made in the initializer list, before its page exists, so it starts without a
    // parent and is given one here.
    rgTimeConst.Box->setParent(GeneralSheet);
    gl->addWidget(rgTimeConst.Box, 0, 1);
    cbDelta = Box("cbDelta", QStringLiteral("Delta connection"), GeneralSheet);
    cbType58 = Box("cbType58", QStringLiteral("Type 58 (phase)"), GeneralSheet);
    cbParallel = Box("cbParallel", QStringLiteral("Parallel operation"), GeneralSheet);
    ePShare = Edit("ePShare", GeneralSheet);
    eQShare = Edit("eQShare", GeneralSheet);
    udTacsOut = Spin("udTacsOut", 0, 5, GeneralSheet);
    eMachine = Edit("eMachine", GeneralSheet, QStringLiteral("Machine number relevant for identification of outputs"));
    // The machine number is only displayed. ShowState writes it and ReadState does not read it
    // back.
    eMachine->setEnabled(false);
    gl->addWidget(cbDelta, 1, 0);
    gl->addWidget(cbType58, 1, 1);
    gl->addWidget(cbParallel, 2, 0);
    gl->addWidget(labelled(QStringLiteral("P-share:"), ePShare, GeneralSheet), 3, 0);
    gl->addWidget(labelled(QStringLiteral("Q-share:"), eQShare, GeneralSheet), 3, 1);
    gl->addWidget(labelled(QStringLiteral("#TACS out"), udTacsOut, GeneralSheet), 4, 0);
    gl->addWidget(labelled(QStringLiteral("Machine #:"), eMachine, GeneralSheet), 4, 1);
    pcSM->addTab(GeneralSheet, QStringLiteral("General"));

    SaturationSheet = new QWidget;
    auto* tl = new QGridLayout(SaturationSheet);
    auto* linear = new QGroupBox(QStringLiteral("Linear"), SaturationSheet);
    auto* ll = new QVBoxLayout(linear);
    eIf = Edit("eIf", linear);
    ll->addWidget(labelled(QStringLiteral("If:"), eIf, linear));
    tl->addWidget(linear, 0, 0);
    cbSaturation = Box("cbSaturation", QStringLiteral("Saturation"), SaturationSheet);
    cbQKnown = Box("cbQKnown", QStringLiteral("Q-axis known"), SaturationSheet);
    tl->addWidget(cbSaturation, 1, 0);
    tl->addWidget(cbQKnown, 1, 1);
    static const char* names[4] = {"S1:", "S2:", "A1:", "A2:"};
    gbDSat = new QGroupBox(QStringLiteral("D-axis saturation"), SaturationSheet);
    gbQSat = new QGroupBox(QStringLiteral("Q-axis saturation"), SaturationSheet);
    auto* dl = new QGridLayout(gbDSat);
    auto* ql = new QGridLayout(gbQSat);
    // The fields fill the grid column by column: S1 at (0, 0), S2 at (1, 0), A1 at (0, 1) and A2
    // at (1, 1). Edit gives the four fields of an axis one name, so a number is added to make each
    // object name unique.
    for (int i = 0; i < 4; ++i) {
        eDSat[size_t(i)] = Edit("eDSat", gbDSat);
        eDSat[size_t(i)]->setObjectName(QStringLiteral("eDSat%1").arg(i + 1));
        eQSat[size_t(i)] = Edit("eQSat", gbQSat);
        eQSat[size_t(i)]->setObjectName(QStringLiteral("eQSat%1").arg(i + 1));
        dl->addWidget(labelled(QLatin1String(names[i]), eDSat[size_t(i)], gbDSat), i % 2, i / 2);
        ql->addWidget(labelled(QLatin1String(names[i]), eQSat[size_t(i)], gbQSat), i % 2, i / 2);
    }
    tl->addWidget(gbDSat, 2, 0);
    tl->addWidget(gbQSat, 2, 1);
    pcSM->addTab(SaturationSheet, QStringLiteral("Saturation"));

    MassesSheet = new QWidget;
    auto* ml = new QGridLayout(MassesSheet);
    udNumMasses = Spin("udNumMasses", 1, 255, MassesSheet);
    // With the inner line edit read-only, the count changes by steps and not by typing, so no
    // half-typed number reaches the handler and resizes the mass table. QSpinBox has no direct
    // setting for this that keeps the arrows working.
    udNumMasses->findChild<QLineEdit*>()->setReadOnly(true);
    // The upper limits here are placeholders for one mass. showMasses raises them to MassMax
    // before it sets the values.
    udRotor = Spin("udRotor", 1, 1, MassesSheet);
    udExciter = Spin("udExciter", 0, 1, MassesSheet);
    cbUnits = Combo("cbUnits", SMDataFormLogic::UnitItems(), MassesSheet);
    ml->addWidget(labelled(QStringLiteral("#Masses:"), udNumMasses, MassesSheet), 0, 0);
    ml->addWidget(labelled(QStringLiteral("Rotor@:"), udRotor, MassesSheet), 0, 1);
    ml->addWidget(labelled(QStringLiteral("Exciter@:"), udExciter, MassesSheet), 0, 2);
    ml->addWidget(labelled(QStringLiteral("Units:"), cbUnits, MassesSheet), 1, 0);
    // The first heading is left out because the mass number stands in the vertical header. The
    // remaining columns are the six that readMasses copies and the range keys number.
    sgMasses = table("sgMasses", SMDataFormLogic::MassHeadings().mid(1), MassesSheet);
    sgMasses->setMinimumSize(460, 110);
    sgMassOutput = table("sgMassOutput",
                         {QStringLiteral("Angle"), QStringLiteral("Speed"), QStringLiteral("Torque")}, MassesSheet);
    sgMassOutput->horizontalHeader()->setDefaultSectionSize(48);
    sgMassOutput->setMinimumSize(190, 110);
    sgMassOutput->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgMassOutput->setItemDelegate(new MassCheckDelegate(SM(), sgMassOutput));
    // Two filters are needed, since a scrolling view gets its mouse events on the viewport but its
    // key events on the table itself. The cells have no editor, so eventFilter is where the flags
    // are changed.
    sgMassOutput->installEventFilter(this);
    sgMassOutput->viewport()->installEventFilter(this);
    ml->addWidget(sgMasses, 2, 0, 1, 2);
    ml->addWidget(sgMassOutput, 2, 2);
    pcSM->addTab(MassesSheet, QStringLiteral("Masses"));

    OutputSheet = new QWidget;
    auto* ol = new QGridLayout(OutputSheet);
    for (int k = 0; k < 15; ++k) {
        // Fifteen boxes make three columns of five, filled downwards. For k = 7 the box lands in
        // row 2, column 1 and is named cbOutput8.
        cbOutputs[size_t(k)] = Box("cbOutput", SMDataFormLogic::OutputNames()[k], OutputSheet);
        cbOutputs[size_t(k)]->setObjectName(QStringLiteral("cbOutput%1").arg(k + 1));
        ol->addWidget(cbOutputs[size_t(k)], k % 5, k / 5);
    }
    pcSM->addTab(OutputSheet, QStringLiteral("Output"));
    LowerPanels()->addWidget(pcSM);

    connect(cbParallel, &QCheckBox::clicked, this, [this](bool on) {
        SM().SM_ParallelClick(on);
        ShowState();
    });
    // The clicked signal comes from the user and not from setChecked, so no Updating() test is
    // needed. ReadState must come first, because ShowState rewrites the controls from the logic
    // and would otherwise discard text typed since the last read.
    connect(cbSaturation, &QCheckBox::clicked, this, [this](bool on) {
        ReadState();
        SM().SM_SaturationClick(on);
        ShowState();
    });
    connect(cbQKnown, &QCheckBox::clicked, this, [this](bool on) {
        ReadState();
        SM().SM_QSatknownClick(on);
        ShowState();
    });
    // valueChanged also fires when showMasses sets the spin box, so the guard test keeps that from
    // coming back here as a user's change.
    connect(udNumMasses, &QSpinBox::valueChanged, this, [this](int n) {
        if (Updating())
            return;
        // The cells are saved before the logic changes the count, so values typed into the grid
        // are not lost when it is refilled. Only the mass controls need refreshing afterwards.
        readMasses();
        SM().SM_NUMAS_UpDownClick(n);
        showMasses();
    });

    // Ties each field to the item number that EditKeyDown expects. The D-axis fields use 29 to 32
    // and the Q-axis fields 34 to 37, so 33 is skipped and the two runs must not be merged into
    // one.
    auto* keys = new RangeKeys([this](int item) { Logic().EditKeyDown(item, true); }, this);
    keys->Watch(eVolt, 21);
    keys->Watch(eAngl, 22);
    keys->Watch(ePShare, 26);
    keys->Watch(eQShare, 27);
    keys->Watch(eIf, 28);
    for (int i = 0; i < 4; ++i) {
        keys->Watch(eDSat[size_t(i)], 29 + i);
        keys->Watch(eQSat[size_t(i)], 34 + i);
    }
    // Items run along the rows, six to a mass, starting at 43. Row 1, column 2 gives 43 + 6 + 2 =
    // 51. A "-" cell has no value to edit and gives 0 instead of an item number.
    keys->Watch(sgMasses, [this](int row, int col) {
        return cellText(sgMasses, row, col) == QLatin1String("-") ? 0 : 43 + 6 * row + col;
    });
}

bool TSMDataForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == sgMassOutput->viewport() && e->type() == QEvent::MouseButtonRelease) {
        // The event was sent to the viewport and indexAt expects viewport coordinates, so the
        // position is used as it is. A release beyond the last row or column gives an invalid
        // index and changes nothing.
        const QModelIndex at = sgMassOutput->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (at.isValid())
            SM().sgMassOutputClick(at.column() + 1, at.row() + 1);
        sgMassOutput->viewport()->update();
    } else if (watched == sgMassOutput && e->type() == QEvent::KeyPress) {
        const QModelIndex at = sgMassOutput->currentIndex();
        if (at.isValid())
            SM().sgMassOutputClick(at.column() + 1, at.row() + 1);
        sgMassOutput->viewport()->update();
    }
    // The event is not consumed here but passed to the base class, after the flag has been
    // handled.
    return TCompDataForm::eventFilter(watched, e);
}

// Copies the mass data from the logic to the controls. The handler of the mass count calls it
// alone, and ShowState calls it last as part of a full refresh.
void TSMDataForm::showMasses()
{
    UpdateGuard g(*this);
    SMDataFormLogic& l = SM();
    SetSpin(udNumMasses, l.NumMasses);
    // The limits must be raised before the values are set, because a spin box clamps to its range.
    // With the maximum still at 1, a rotor at mass 3 would be shown as 1, and the next readMasses
    // would store that.
    udRotor->setMaximum(l.MassMax);
    udExciter->setMaximum(l.MassMax);
    SetSpin(udRotor, l.RotorAt);
    SetSpin(udExciter, l.ExciterAt);
    // The row count follows MassRows, while the output grid below follows NumMasses. Rows must
    // exist before setCells can place items in them.
    sgMasses->setRowCount(int(l.MassRows.size()));
    for (int m = 0; m < int(l.MassRows.size()); ++m) {
        QStringList texts;
        for (const QString& t : l.MassRows[size_t(m)])
            texts << t;
        setCells(sgMasses, m, texts, QString::number(m + 1));
    }
    // These cells hold empty text only. The flags stay in the logic and are looked up at painting,
    // so there is nothing to copy back in readMasses.
    sgMassOutput->setRowCount(l.NumMasses);
    for (int m = 0; m < l.NumMasses; ++m)
        setCells(sgMassOutput, m, {QString(), QString(), QString()}, QString::number(m + 1));
}

// The reverse of showMasses, except for the mass count: that goes to the logic through the spin
// box handler, which calls this function before changing it.
void TSMDataForm::readMasses()
{
    SMDataFormLogic& l = SM();
    // The loop stops at the shorter of the logic's rows and the grid's rows, so a mismatch cannot
    // index past either. A "-" cell is read back as "-", so markers survive a round trip.
    for (int m = 0; m < int(l.MassRows.size()) && m < sgMasses->rowCount(); ++m)
        for (int c = 0; c < 6; ++c)
            l.MassRows[size_t(m)][size_t(c)] = cellText(sgMasses, m, c);
    l.RotorAt = udRotor->value();
    l.ExciterAt = udExciter->value();
}

// Rewrites the controls from the logic, after the base class has shown the shared part. Text typed
// since the last ReadState is overwritten, so a caller that wants to keep it must read first.
void TSMDataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    SMDataFormLogic& l = SM();
    pcSM->setVisible(l.PagesVisible);
    SetText(eVolt, l.VoltText);
    SetText(eAngl, l.AnglText);
    rgTimeConst.SetIndex(l.TimeConstIndex);
    SetCheck(cbDelta, l.DeltaChecked);
    SetCheck(cbType58, l.Type58Checked);
    SetCheck(cbParallel, l.ParallelChecked);
    SetText(ePShare, l.PShareText);
    SetText(eQShare, l.QShareText);
    // Both share fields sit in labelled boxes, so their labels disappear with them. Their texts
    // are set even when hidden and therefore stay right for the next ReadState.
    showPair(ePShare, l.ShareVisible);
    showPair(eQShare, l.ShareVisible);
    SetSpin(udTacsOut, l.TacsOut);
    SetText(eMachine, l.MachineNumberText);
    SetText(eIf, l.IfText);
    SetCheck(cbSaturation, l.SaturationChecked);
    SetCheck(cbQKnown, l.QKnownChecked);
    for (int i = 0; i < 4; ++i) {
        SetText(eDSat[size_t(i)], l.DSat[size_t(i)]);
        SetText(eQSat[size_t(i)], l.QSat[size_t(i)]);
    }
    gbDSat->setVisible(l.DSatVisible);
    cbQKnown->setVisible(l.QKnownVisible);
    gbQSat->setVisible(l.QSatVisible);
    SetCombo(cbUnits, l.UnitsIndex);
    for (int k = 0; k < 15; ++k)
        SetCheck(cbOutputs[size_t(k)], l.Outputs[size_t(k)]);
    showMasses();
}

// Stores the controls as raw text and indexes; numbers are not parsed or checked here. Hidden
// fields are read as well, which is harmless because ShowState keeps them filled.
void TSMDataForm::ReadState()
{
    TCompDataForm::ReadState();
    SMDataFormLogic& l = SM();
    l.VoltText = eVolt->text();
    l.AnglText = eAngl->text();
    // A negative index, meaning that no button is chosen, is stored as 0, so the logic gets a
    // valid choice.
    l.TimeConstIndex = std::max(rgTimeConst.Index(), 0);
    l.DeltaChecked = cbDelta->isChecked();
    l.Type58Checked = cbType58->isChecked();
    l.ParallelChecked = cbParallel->isChecked();
    l.PShareText = ePShare->text();
    l.QShareText = eQShare->text();
    l.TacsOut = udTacsOut->value();
    l.IfText = eIf->text();
    l.SaturationChecked = cbSaturation->isChecked();
    l.QKnownChecked = cbQKnown->isChecked();
    for (int i = 0; i < 4; ++i) {
        l.DSat[size_t(i)] = eDSat[size_t(i)]->text();
        l.QSat[size_t(i)] = eQSat[size_t(i)]->text();
    }
    l.UnitsIndex = cbUnits->currentIndex();
    for (int k = 0; k < 15; ++k)
        l.Outputs[size_t(k)] = cbOutputs[size_t(k)]->isChecked();
    readMasses();
}

// ---------------------------------------------------------------- universal machine

TUMDataForm::TUMDataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TCompDataForm(std::make_unique<UMDataFormLogic>(ui, std::move(services)), parent),
      rgCoupling("rgCoupling", QStringLiteral("Stator coupling"), UMDataFormLogic::CouplingItems(), nullptr),
      rgSaturation("rgSaturation", QStringLiteral("Saturation"), UMDataFormLogic::SaturationItems(), nullptr)
{
    // Item numbers, grids and panels below follow the same scheme as in the synchronous form: the
    // controls are created empty, and ShowState fills them and decides which are visible.
    setObjectName(QStringLiteral("UMDataForm"));
    pcUM = new QTabWidget(AttributeSheet);
    pcUM->setObjectName(QStringLiteral("pcUM"));

    GeneralSheet = new QWidget;
    auto* gl = new QGridLayout(GeneralSheet);
    gbRotorCoils = new QGroupBox(QStringLiteral("Rotor coils"), GeneralSheet);
    auto* rl = new QHBoxLayout(gbRotorCoils);
    eQ = Edit("eQ", gbRotorCoils, {}, 40);
    eD = Edit("eD", gbRotorCoils, {}, 40);
    rl->addWidget(new QLabel(QStringLiteral("q:"), gbRotorCoils));
    rl->addWidget(eQ);
    rl->addWidget(new QLabel(QStringLiteral("d:"), gbRotorCoils));
    rl->addWidget(eD);
    gl->addWidget(gbRotorCoils, 0, 0);
    rgCoupling.Box->setParent(GeneralSheet);
    // The pictures share the group box with the buttons. They are all added here, and ShowState
    // leaves visible only the one that matches the chosen coupling.
    for (int i = 0; i < int(imCoupling.size()); ++i) {
        imCoupling[size_t(i)] = new CouplingPicture(i, rgCoupling.Box);
        rgCoupling.Box->layout()->addWidget(imCoupling[size_t(i)]);
    }
    gl->addWidget(rgCoupling.Box, 0, 1, 3, 1);
    ePolePairs = Edit("ePolePairs", GeneralSheet);
    eFreq = Edit("eFreq", GeneralSheet);
    eTol = Edit("eTol", GeneralSheet);
    eMachine = Edit("eMachine", GeneralSheet, QStringLiteral("Machine number relevant for identification of outputs"));
    eMachine->setEnabled(false);
    auto* params = new QVBoxLayout;
    params->addWidget(labelled(QStringLiteral("Pole pairs:"), ePolePairs, GeneralSheet));
    params->addWidget(labelled(QStringLiteral("Frequency:"), eFreq, GeneralSheet));
    params->addWidget(labelled(QStringLiteral("Tolerance:"), eTol, GeneralSheet));
    params->addWidget(labelled(QStringLiteral("Machine #:"), eMachine, GeneralSheet));
    gl->addLayout(params, 1, 0);
    pcUM->addTab(GeneralSheet, QStringLiteral("General"));

    MagnetSheet = new QWidget;
    auto* ml = new QGridLayout(MagnetSheet);
    rgSaturation.Box->setParent(MagnetSheet);
    ml->addWidget(rgSaturation.Box, 0, 0, 3, 1);
    static const char* names[8] = {"LMUD:", "LMUQ:", "LMSD:", "FLXSD:", "FLXRD:", "LMSQ:", "FLXSQ:", "FLXRQ:"};
    pDSat = new QWidget(MagnetSheet);
    pQSat = new QWidget(MagnetSheet);
    auto* dl = new QVBoxLayout(pDSat);
    auto* ql = new QVBoxLayout(pQSat);
    auto* ul = new QVBoxLayout;
    for (int i = 0; i < 8; ++i) {
        // The first two fields are always on the page, the next three belong to the d-axis panel
        // and the last three to the q-axis panel. The panels are separate widgets so that
        // ShowState can hide either one whole.
        QWidget* owner = i < 2 ? MagnetSheet : i < 5 ? pDSat : pQSat;
        eMagnet[size_t(i)] = Edit("eMagnet", owner);
        // The number in the name equals the data item watched below. For i = 5 the field LMSQ is
        // eMagnet12 and uses item 7 + 5 = 12.
        eMagnet[size_t(i)]->setObjectName(QStringLiteral("eMagnet%1").arg(i + 7));
        QWidget* pair = labelled(QLatin1String(names[i]), eMagnet[size_t(i)], owner);
        (i < 2 ? ul : i < 5 ? dl : ql)->addWidget(pair);
    }
    ml->addLayout(ul, 0, 1);
    ml->addWidget(pDSat, 1, 1);
    ml->addWidget(pQSat, 2, 1);
    PasteCoilDataBtn = Button("PasteCoilDataBtn", QStringLiteral("Paste coil data"), MagnetSheet,
                              QStringLiteral("Format magnet. dq, then stator coils 0dq, finally rotor coils. "
                                             "R;L+#13#10 format"));
    ml->addWidget(PasteCoilDataBtn, 3, 1);
    pcUM->addTab(MagnetSheet, QStringLiteral("Magnet"));

    StatorSheet = new QWidget;
    auto* stl = new QVBoxLayout(StatorSheet);
    sgStator = table("sgStator", {QStringLiteral("R [ohm]"), QStringLiteral("L [H/pu]")}, StatorSheet);
    sgStator->setMinimumSize(200, 90);
    stl->addWidget(sgStator);
    pcUM->addTab(StatorSheet, QStringLiteral("Stator"));

    RotorSheet = new QWidget;
    RotorSheet->setObjectName(QStringLiteral("RotorSheet"));
    auto* rtl = new QVBoxLayout(RotorSheet);
    sgRotor = table("sgRotor", {QStringLiteral("R [ohm]"), QStringLiteral("L [H/pu]")}, RotorSheet);
    sgRotor->setMinimumSize(200, 120);
    rtl->addWidget(sgRotor);
    pcUM->addTab(RotorSheet, QStringLiteral("Rotor"));

    InitSheet = new QWidget;
    auto* il = new QGridLayout(InitSheet);
    cbAutomatic = Box("cbAutomatic", QStringLiteral("Automatic"), InitSheet);
    // Both boxes only show a state held by the logic, so they are disabled and ReadState skips
    // them.
    cbAutomatic->setEnabled(false);
    cbAutomatic->setToolTip(QStringLiteral("Specified in Zod|Settings/UM"));
    cbPrediction = Box("cbPrediction", QStringLiteral("Prediction"), InitSheet);
    cbPrediction->setEnabled(false);
    il->addWidget(cbAutomatic, 0, 0);
    il->addWidget(cbPrediction, 0, 1);
    gbAutomatic = new QGroupBox(QStringLiteral("Automatic"), InitSheet);
    auto* al = new QVBoxLayout(gbAutomatic);
    eAmplum = Edit("eAmplum", gbAutomatic);
    eAnglum = Edit("eAnglum", gbAutomatic);
    // The pointer to the label is kept because its text is not fixed: ShowState replaces it with
    // the logic's AmplumLabel.
    al->addWidget(labelled(QStringLiteral("AMPLUM [V]:"), eAmplum, gbAutomatic, &lAmplum));
    al->addWidget(labelled(QStringLiteral("ANGLUM [deg]:"), eAnglum, gbAutomatic, &lAnglum));
    il->addWidget(gbAutomatic, 1, 0, 1, 2);
    gbManual = new QGroupBox(QStringLiteral("Manual"), InitSheet);
    auto* mal = new QGridLayout(gbManual);
    eOmegm = Edit("eOmegm", gbManual);
    eThetam = Edit("eThetam", gbManual);
    mal->addWidget(labelled(QStringLiteral("OMEGM [rad/s]:"), eOmegm, gbManual), 0, 0);
    mal->addWidget(labelled(QStringLiteral("THETAM [e rad]:"), eThetam, gbManual), 0, 1);
    sgStatorI = table("sgStatorI", {QStringLiteral("I [A]")}, gbManual);
    sgStatorI->setMinimumSize(110, 80);
    sgRotorI = table("sgRotorI", {QStringLiteral("I [A]")}, gbManual);
    sgRotorI->setMinimumSize(110, 110);
    mal->addWidget(sgStatorI, 1, 0);
    mal->addWidget(sgRotorI, 1, 1);
    il->addWidget(gbManual, 2, 0, 1, 2);
    pcUM->addTab(InitSheet, QStringLiteral("Init"));
    LowerPanels()->addWidget(pcUM);

    auto* out = new QGroupBox(QStringLiteral("Output"), AttributeSheet);
    auto* outl = new QHBoxLayout(out);
    cbTqout = Combo("cbTqout", {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, out);
    cbOmout = Combo("cbOmout", {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, out);
    cbCurr = Box("cbCurr", QStringLiteral("CURR"), out);
    cbThout = Box("cbThout", QStringLiteral("THOUT"), out);
    outl->addWidget(labelled(QStringLiteral("TQOUT"), cbTqout, out));
    outl->addWidget(labelled(QStringLiteral("OMOUT"), cbOmout, out));
    outl->addWidget(cbCurr);
    outl->addWidget(cbThout);
    SidePanels()->addWidget(out);
    SidePanels()->addStretch();

    rgCoupling.OnClick(this, [this](int i) {
        ReadState();
        UM().umCouplingChange(i);
        ShowState();
    });
    rgSaturation.OnClick(this, [this](int i) {
        ReadState();
        UM().umSaturationClick(i);
        ShowState();
    });
    // editingFinished comes on Enter or when the field loses focus, so the coil counts are not
    // applied at each keystroke. It can also come from within ShowState, when disabling or hiding
    // the focused field takes its focus; the guard test stops that from starting a second round.
    for (QLineEdit* e : {eQ, eD})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (Updating())
                return;
            ReadState();
            // The argument tells which count was edited: true for q, false for d. When the logic
            // refuses the change, the focus goes back to the same field, and ShowState then
            // displays what the logic holds.
            if (!UM().umRotorCoilsChange(e == eQ))
                e->setFocus();
            ShowState();
        });
    connect(PasteCoilDataBtn, &QPushButton::clicked, this, [this] { PasteCoilDataBtnClick(); });

    auto* keys = new RangeKeys([this](int item) { Logic().EditKeyDown(item, true); }, this);
    keys->Watch(ePolePairs, 3);
    keys->Watch(eFreq, 4);
    keys->Watch(eTol, 5);
    for (int i = 0; i < 8; ++i)
        keys->Watch(eMagnet[size_t(i)], 7 + i);
    keys->Watch(eOmegm, 33);
    keys->Watch(eThetam, 34);
    keys->Watch(eAmplum, 35);
    keys->Watch(eAnglum, 36);
    // Two items per row for R and L, starting at 15: row 2, column 1 gives 15 + 4 + 1 = 20. The
    // stator currents have one item per row, 27 to 29.
    keys->Watch(sgStator, [](int row, int col) { return 15 + 2 * row + col; });
    keys->Watch(sgStatorI, [](int row, int) { return 27 + row; });
    // The logic works out the rotor items and is asked at the time of the key, not when the form
    // is built. It takes a position counted from 1 along the R and L pairs, so row 1, column 0 is
    // position 3.
    keys->Watch(sgRotor, [this](int row, int col) { return UM().RotorItem(2 * row + 1 + col); });
    keys->Watch(sgRotorI, [this](int row, int) { return UM().RotorCurrentItem(row + 1); });
}

// The clipboard text goes to the logic unchanged, and the logic does the parsing. Reading the form
// first keeps other edits, since the final ShowState rewrites all pages.
void TUMDataForm::PasteCoilDataBtnClick()
{
    ReadState();
    UM().PasteCoilDataBtnClick(QApplication::clipboard()->text());
    ShowState();
}

// The stator grids always have the rows 0, d and q, while the rotor grids get one row per coil.
// Resizing comes before filling, because items can be placed only in existing rows.
void TUMDataForm::showGrids()
{
    UMDataFormLogic& l = UM();
    static const QStringList axes = {QStringLiteral("0"), QStringLiteral("d"), QStringLiteral("q")};
    sgStator->setRowCount(3);
    sgStatorI->setRowCount(3);
    for (int r = 0; r < 3; ++r) {
        setCells(sgStator, r, {l.StatorRows[size_t(r)][0], l.StatorRows[size_t(r)][1]}, axes[r]);
        setCells(sgStatorI, r, {l.StatorCurrents[size_t(r)]}, axes[r]);
    }
    sgRotor->setRowCount(l.RotorCoils());
    sgRotorI->setRowCount(l.RotorCoils());
    for (int r = 0; r < l.RotorCoils(); ++r) {
        // value(r) returns an empty string when there are fewer labels than coils, so a short
        // label list leaves a blank heading instead of failing. RotorRows has no such fallback and
        // must cover each coil.
        setCells(sgRotor, r, {l.RotorRows[size_t(r)][0], l.RotorRows[size_t(r)][1]}, l.RotorLabels.value(r));
        setCells(sgRotorI, r, {l.RotorCurrents[size_t(r)]}, QString::number(r + 1));
    }
}

// The reverse of showGrids. The two rotor grids share one loop because showGrids gives them the
// same number of rows.
void TUMDataForm::readGrids()
{
    UMDataFormLogic& l = UM();
    for (int r = 0; r < 3; ++r) {
        l.StatorRows[size_t(r)] = {cellText(sgStator, r, 0), cellText(sgStator, r, 1)};
        l.StatorCurrents[size_t(r)] = cellText(sgStatorI, r, 0);
    }
    // The coil count in the logic may differ from the rows on screen, so the loop stops at the
    // smaller one. If the logic has more coils than the grid has rows, the extra ones keep their
    // stored texts.
    for (int r = 0; r < l.RotorCoils() && r < sgRotor->rowCount(); ++r) {
        l.RotorRows[size_t(r)] = {cellText(sgRotor, r, 0), cellText(sgRotor, r, 1)};
        l.RotorCurrents[size_t(r)] = cellText(sgRotorI, r, 0);
    }
}

void TUMDataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    UMDataFormLogic& l = UM();
    // Hidden after the base class has run, so that whatever it did to the grid's visibility does
    // not last. The values of this machine are edited on the tabs instead.
    DataGrid->setVisible(false);
    SetText(eQ, l.QText);
    SetText(eD, l.DText);
    gbRotorCoils->setVisible(l.RotorCoilsVisible);
    eD->setEnabled(l.DEnabled);
    rgCoupling.Box->setVisible(l.CouplingVisible);
    rgCoupling.SetIndex(l.CouplingIndex);
    // Exactly one picture stays visible as long as CouplingIndex is within the array; any other
    // index hides them all.
    for (int i = 0; i < int(imCoupling.size()); ++i)
        imCoupling[size_t(i)]->setVisible(i == l.CouplingIndex);
    SetText(ePolePairs, l.PolePairsText);
    SetText(eFreq, l.FreqText);
    SetText(eTol, l.TolText);
    SetText(eMachine, l.MachineNumberText);
    rgSaturation.SetIndex(l.SatIndex);
    for (int i = 0; i < 8; ++i)
        SetText(eMagnet[size_t(i)], l.MagnetTexts[size_t(i)]);
    pDSat->setVisible(l.DPanelVisible);
    pQSat->setVisible(l.QPanelVisible);
    SetCheck(cbAutomatic, l.AutomaticChecked);
    SetCheck(cbPrediction, l.PredictionChecked);
    gbAutomatic->setVisible(l.AutoGroupVisible);
    gbManual->setVisible(l.ManualGroupVisible);
    SetText(eOmegm, l.OmegmText);
    SetText(eThetam, l.ThetamText);
    SetText(eAmplum, l.AmplumText);
    SetText(eAnglum, l.AnglumText);
    // The meaning of the first field depends on the data, so its label comes from the logic along
    // with the text, and the angle field is shown or hidden to match.
    lAmplum->setText(l.AmplumLabel);
    showPair(eAnglum, l.AnglumVisible);
    SetCombo(cbTqout, l.Tqout);
    SetCombo(cbOmout, l.Omout);
    SetCheck(cbCurr, l.Curr);
    SetCheck(cbThout, l.Thout);
    showGrids();
}

// Collects the tabs and the output choices as they stand. The machine number and the two disabled
// boxes are display only and are left out. The grids come last, after the coil count texts have
// been stored.
void TUMDataForm::ReadState()
{
    TCompDataForm::ReadState();
    UMDataFormLogic& l = UM();
    l.QText = eQ->text();
    l.DText = eD->text();
    l.CouplingIndex = std::max(rgCoupling.Index(), 0);
    l.PolePairsText = ePolePairs->text();
    l.FreqText = eFreq->text();
    l.TolText = eTol->text();
    l.SatIndex = std::max(rgSaturation.Index(), 0);
    for (int i = 0; i < 8; ++i)
        l.MagnetTexts[size_t(i)] = eMagnet[size_t(i)]->text();
    l.OmegmText = eOmegm->text();
    l.ThetamText = eThetam->text();
    l.AmplumText = eAmplum->text();
    l.AnglumText = eAnglum->text();
    l.Tqout = cbTqout->currentIndex();
    l.Omout = cbOmout->currentIndex();
    l.Curr = cbCurr->isChecked();
    l.Thout = cbThout->isChecked();
    readGrids();
}

// ---------------------------------------------------------------- rated-data machine

TTorvaneIDataForm::TTorvaneIDataForm(UiServices& ui, CompDataServices services, MachineServices machines,
                                     QWidget* parent)
    : TCompDataForm(std::make_unique<TorvaneIDataFormLogic>(ui, std::move(services), machines), parent),
      rgExciter("rgExciter", QStringLiteral("Exciter"),
                {QStringLiteral("No"), QStringLiteral("ST1"), QStringLiteral("DC1")}, nullptr),
      rgGovernor("rgGovernor", QStringLiteral("Governor"),
                 {QStringLiteral("No"), QStringLiteral("G"), QStringLiteral("H")}, nullptr)
{
    setObjectName(QStringLiteral("TorvaneIDataForm"));
    auto* side = new QWidget(AttributeSheet);
    auto* sl = new QVBoxLayout(side);
    // Both rotor lists are created, and ShowState shows the one or the other as the logic's
    // visibility flags say. They keep separate indexes, InductionRotor and SyncRotor.
    cbIMFitRotor = Combo("cbIMFitRotor", TorvaneIDataFormLogic::InductionRotorItems(), side);
    cbSMFitRotor = Combo("cbSMFitRotor", TorvaneIDataFormLogic::SyncRotorItems(), side);
    // In the caption a single & marks the shortcut letter and a double && prints one ampersand, so
    // the button reads "Fit & View" with F as its key.
    IMFitBtn = Button("IMFitBtn", QStringLiteral("&Fit && View"), side);
    CopyCoilBtn = Button("CopyCoilBtn", QStringLiteral("Copy coil data"), side,
                         QStringLiteral("Copies all coil's data on format magnet (d;q), stator (r0;L0...), rotor "
                                        "(R1;L1...). Can be pasted in Universal Machine."));
    eMachine = Edit("eMachine", side, QStringLiteral("Machine number relevant for identification of outputs"));
    eMachine->setEnabled(false);
    sl->addWidget(cbIMFitRotor);
    sl->addWidget(cbSMFitRotor);
    rgExciter.Box->setParent(side);
    rgGovernor.Box->setParent(side);
    sl->addWidget(rgGovernor.Box);
    sl->addWidget(rgExciter.Box);
    sl->addWidget(IMFitBtn);
    sl->addWidget(CopyCoilBtn);
    sl->addWidget(labelled(QStringLiteral("Machine #:"), eMachine, side));
    sl->addStretch();
    SidePanels()->addWidget(side);

    pcFit = new QTabWidget(AttributeSheet);
    pcFit->setObjectName(QStringLiteral("pcFit"));
    ModelSheet = new QWidget;
    auto* mdl = new QVBoxLayout(ModelSheet);
    cbInertiaUnit = Combo("cbInertiaUnit", TorvaneIDataFormLogic::InertiaUnitItems(), ModelSheet);
    eInertia = Edit("eInertia", ModelSheet);
    eFBreaker = Edit("eFBreaker", ModelSheet,
                     QStringLiteral(">0 internal field breaker opens. =0 always closed. <0 External field breaker"));
    cbShortTimes = Box("cbShortTimes", QStringLiteral("Time const. short cir."), ModelSheet);
    mdl->addWidget(labelled(QStringLiteral("Inertia:"), eInertia, ModelSheet));
    mdl->addWidget(cbInertiaUnit);
    mdl->addWidget(labelled(QStringLiteral("F. breaker:"), eFBreaker, ModelSheet));
    mdl->addWidget(cbShortTimes);
    mdl->addStretch();
    pcFit->addTab(ModelSheet, QStringLiteral("Model"));

    StartSheet = new QWidget;
    auto* stl = new QGridLayout(StartSheet);
    static const char* startNames[5] = {"Extra load:", "Applied at:", "Ramp time:", "Damping:", "M. breaker:"};
    static const char* startHints[5] = {"Positive sign for motor", "", "", "Mechanical damping factor",
                                        "Time when the main machine breaker closes"};
    // These five fields apply to both machine types, but their data items do not have the same
    // numbers in each; see the range keys at the end of the constructor.
    for (int i = 0; i < 5; ++i) {
        eStart[size_t(i)] = Edit("eStart", StartSheet, QLatin1String(startHints[i]));
        eStart[size_t(i)]->setObjectName(QStringLiteral("eStart%1").arg(i + 1));
        stl->addWidget(labelled(QLatin1String(startNames[i]), eStart[size_t(i)], StartSheet), i, 0);
    }
    eSlip = Edit("eSlip", StartSheet);
    eTorque = Edit("eTorque", StartSheet);
    eVoltage = Edit("eVoltage", StartSheet);
    eAngle = Edit("eAngle", StartSheet);
    eField = Edit("eField", StartSheet);
    eBrkwy = Edit("eBrkwy", StartSheet, QStringLiteral("Stiction (break away) torque at zero speed"));
    bUMFitInitF = Button("bUMFitInitF", QStringLiteral("Calc"), StartSheet,
                         QStringLiteral("Estimate EFLD based on power factor"));
    stl->addWidget(labelled(QStringLiteral("Initial slip [%]:"), eSlip, StartSheet), 0, 1);
    stl->addWidget(labelled(QStringLiteral("Initial torque [pu]:"), eTorque, StartSheet), 1, 1);
    stl->addWidget(labelled(QStringLiteral("Initial voltage [%]:"), eVoltage, StartSheet), 2, 1);
    stl->addWidget(labelled(QStringLiteral("Initial angle [deg]:"), eAngle, StartSheet), 3, 1);
    stl->addWidget(labelled(QStringLiteral("Initial field [pu]:"), eField, StartSheet), 4, 1);
    stl->addWidget(labelled(QStringLiteral("Brkwy torque [pu]:"), eBrkwy, StartSheet), 5, 1);
    stl->addWidget(bUMFitInitF, 5, 0);
    pcFit->addTab(StartSheet, QStringLiteral("Start-up"));

    OutputSheet = new QWidget;
    auto* ol = new QGridLayout(OutputSheet);
    for (int k = 0; k < 8; ++k) {
        cbOutputs[size_t(k)] = Box("cbOutput", TorvaneIDataFormLogic::OutputNames()[k], OutputSheet);
        cbOutputs[size_t(k)]->setObjectName(QStringLiteral("cbOutput%1").arg(k + 1));
        ol->addWidget(cbOutputs[size_t(k)], k % 4, k / 4);
    }
    cbStartRated = Box("cbStartRated", QStringLiteral("Start at rated speed"), OutputSheet);
    ol->addWidget(cbStartRated, 4, 0, 1, 2);
    pcFit->addTab(OutputSheet, QStringLiteral("Output"));

    ExciterSheet = new QWidget;
    auto* el = new QGridLayout(ExciterSheet);
    cbExciterRef = Combo("cbExciterRef", {QStringLiteral("Q [pu]"), QStringLiteral("Volt [pu]")}, ExciterSheet);
    bViewExciter = Button("bViewExciter", QStringLiteral("View"), ExciterSheet);
    el->addWidget(cbExciterRef, 0, 0);
    el->addWidget(bViewExciter, 0, 1);
    static const char* exNames[15] = {"Tr:", "Tlead:", "Tlag:", "Ka:", "Ta:", "Emin:", "Emax:", "Kc:",
                                      "Kf:", "Tf:",    "Ke:",   "Te:", "A:",  "B:",    "Ref:"};
    pDC1 = new QWidget(ExciterSheet);
    auto* dcl = new QGridLayout(pDC1);
    dcl->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 15; ++i) {
        // Entries 10 to 13 go into their own panel, so they can be hidden together. Inside it they
        // fill a 2 by 2 grid by columns: entry 12 lands in row 0, column 1.
        const bool dc1 = i >= 10 && i <= 13;
        QWidget* owner = dc1 ? pDC1 : ExciterSheet;
        // The other entries use rows 1 to 5 in two columns, below the list and the button in row
        // 0. Entry 7 goes to row 3, column 1. Entry 14, the reference, stands alone in row 6, just
        // above the panel in row 7.
        eExciter[size_t(i)] = Edit("eExciter", owner);
        eExciter[size_t(i)]->setObjectName(QStringLiteral("eExciter%1").arg(50 + i));
        QWidget* pair = labelled(QLatin1String(exNames[i]), eExciter[size_t(i)], owner);
        if (dc1)
            dcl->addWidget(pair, (i - 10) % 2, (i - 10) / 2);
        else
            el->addWidget(pair, 1 + (i < 10 ? i % 5 : 5), i < 10 ? i / 5 : 0);
    }
    eExciter[12]->setToolTip(QStringLiteral("DC1 regulator saturation factor (Vfe=Ef*Ke+A*exp(B*Ef))"));
    eExciter[13]->setToolTip(QStringLiteral("DC1 regulator saturation exponent (Vfe=Ef*Ke+A*exp(B*Ef))"));
    el->addWidget(pDC1, 7, 0, 1, 2);
    pcFit->addTab(ExciterSheet, QStringLiteral("Exciter"));

    GovernorSheet = new QWidget;
    GovernorSheet->setObjectName(QStringLiteral("GovernorSheet"));
    auto* gvl = new QGridLayout(GovernorSheet);
    cbGovernorRef = Combo("cbGovernorRef", {QStringLiteral("P [pu]"), QStringLiteral("Speed [pu]")}, GovernorSheet);
    bViewGovernor = Button("bViewGovernor", QStringLiteral("View"), GovernorSheet);
    gvl->addWidget(cbGovernorRef, 0, 0);
    gvl->addWidget(bViewGovernor, 0, 1);
    static const char* gNames[14] = {"Tr:", "Rp:", "Kg:", "Tg:", "Vmin:", "Vmax:", "Tlead:", "Tlag:", "Ref:",
                                     "", "", "", "", ""};
    static const char* hNames[14] = {"Tr:", "Rp:", "Ks:", "Tg:", "Gmin:", "Gmax:", "", "", "Ref:",
                                     "Tp:", "Rt:", "Td:", "Rmin:", "Rmax:"};
    pG = new QWidget(GovernorSheet);
    pH = new QWidget(GovernorSheet);
    auto* pgl = new QGridLayout(pG);
    auto* phl = new QGridLayout(pH);
    // An empty name means that the panel does not use that item. The separate counters advance
    // only for named fields, so the visible ones are packed without gaps. Entry 8, the reference,
    // is ninth in G and goes to row 3, column 1, but seventh in H and goes to row 0, column 1.
    int gi = 0, hi = 0;
    for (int i = 0; i < 14; ++i) {
        eG[size_t(i)] = Edit("eG", pG);
        eG[size_t(i)]->setObjectName(QStringLiteral("eG%1").arg(35 + i));
        eH[size_t(i)] = Edit("eH", pH);
        eH[size_t(i)]->setObjectName(QStringLiteral("eH%1").arg(35 + i));
        if (*gNames[i]) {
            pgl->addWidget(labelled(QLatin1String(gNames[i]), eG[size_t(i)], pG), gi % 5, gi / 5);
            ++gi;
        } else {
            // The unused edit is hidden but still created, so both arrays have all 14 entries.
            // ShowState and ReadState can then loop over them without tests, and the text of an
            // unused item passes through unchanged.
            eG[size_t(i)]->hide();
        }
        if (*hNames[i]) {
            phl->addWidget(labelled(QLatin1String(hNames[i]), eH[size_t(i)], pH), hi % 6, hi / 6);
            ++hi;
        } else {
            eH[size_t(i)]->hide();
        }
    }
    eG[8]->setToolTip(QStringLiteral("Reference value of regulator [pu] (set to cos(phi) for P-regulation)"));
    eH[8]->setToolTip(eG[8]->toolTip());
    gvl->addWidget(pG, 1, 0, 1, 2);
    gvl->addWidget(pH, 2, 0, 1, 2);
    pcFit->addTab(GovernorSheet, QStringLiteral("Governor"));
    LowerPanels()->addWidget(pcFit);

    connect(CopyCoilBtn, &QPushButton::clicked, this, [this] { CopyCoilBtnClick(); });
    // The result of the calculation is not needed here: ShowState runs in either case, and after a
    // failure it shows the field's old text again.
    connect(bUMFitInitF, &QPushButton::clicked, this, [this] {
        ReadState();
        Torvane().bUMFitInitFClick();
        ShowState();
    });
    connect(IMFitBtn, &QPushButton::clicked, this, [this] {
        ReadState();
        Torvane().IMFitBtnClick();
        ShowState();
    });
    connect(bViewExciter, &QPushButton::clicked, this, [this] { Torvane().bUMFitViewExciterClick(); });
    connect(bViewGovernor, &QPushButton::clicked, this, [this] { Torvane().bUMFitViewGovernorClick(); });
    // SetCombo in ShowState also fires this signal, so changes made under the guard are ignored.
    // Without the test, filling the form would be handled as a new choice of rotor.
    connect(cbIMFitRotor, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (Updating())
            return;
        ReadState();
        Torvane().cbIMFitRotorChange(i);
        ShowState();
    });
    connect(cbSMFitRotor, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (Updating())
            return;
        ReadState();
        Torvane().cbSMFitRotorChange(i);
        ShowState();
    });
    // Both groups share one handler and the clicked index is ignored, because ReadState has
    // already stored both choices. The logic then looks at the two together, and ShowState updates
    // the tabs and panels.
    for (ChoiceGroup* g : {&rgExciter, &rgGovernor})
        g->OnClick(this, [this](int) {
            ReadState();
            Torvane().rgExciterGovernorClick();
            ShowState();
        });
    // Hiding the current tab in ShowState makes the tab widget move to another one and send this
    // signal, so page changes under the guard are not passed on.
    connect(pcFit, &QTabWidget::currentChanged, this, [this](int) {
        if (!Updating())
            Torvane().UMFitPageControlChange();
    });

    auto* keys = new RangeKeys([this](int item) { Logic().EditKeyDown(item, true); }, this);
    // The item depends on the machine type, so it is worked out at each key instead of being fixed
    // when the form is built. The last field, i = 4, is item 18 for an induction machine and 9 +
    // 14 + 4 = 27 for a synchronous one.
    for (int i = 0; i < 5; ++i)
        keys->Watch(eStart[size_t(i)], [this, i] { return Torvane().Offset() + 14 + i; });
    // Inertia does not follow the common offset of 9, so its two numbers are given outright. The
    // same number can serve different fields: 18 is inertia for a synchronous machine but the
    // breaker time for an induction machine.
    keys->Watch(eInertia, [this] { return Torvane().Synchronous() ? 18 : 10; });
    keys->Watch(eSlip, 19);
    keys->Watch(eTorque, [this] { return Torvane().Offset() + 20; });
    keys->Watch(eVoltage, 30);
    keys->Watch(eAngle, 31);
    keys->Watch(eField, 28);
    keys->Watch(eBrkwy, 23);
    keys->Watch(eFBreaker, 20);
    for (int i = 0; i < 15; ++i)
        keys->Watch(eExciter[size_t(i)], 50 + i);
    // The two governor panels share the item numbers 35 to 48, since they are alternative views of
    // the same data. Entry 8 is item 43 in both.
    for (int i = 0; i < 14; ++i) {
        keys->Watch(eG[size_t(i)], 35 + i);
        keys->Watch(eH[size_t(i)], 35 + i);
    }
}

// Gives the logic the same notice as a change of tab in pcFit, so both kinds of page change are
// handled alike.
void TTorvaneIDataForm::PageChanging() { Torvane().UMFitPageControlChange(); }

void TTorvaneIDataForm::CopyCoilBtnClick()
{
    ReadState();
    // The form is read first, so the copied data reflects what is on screen. An empty result
    // leaves the clipboard as it was instead of wiping what the user had there.
    const QString text = Torvane().CopyCoilBtnClick();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
    ShowState();
}

void TTorvaneIDataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    TorvaneIDataFormLogic& l = Torvane();
    cbIMFitRotor->setVisible(l.InductionRotorVisible);
    cbSMFitRotor->setVisible(l.SyncRotorVisible);
    IMFitBtn->setVisible(l.FitVisible);
    // Visibility depends on the loaded machine, while enabling depends on the program: without a
    // fitter the button stays visible but greyed out.
    IMFitBtn->setEnabled(l.IMFitEnabled());
    rgExciter.Box->setVisible(l.ExciterGroupVisible);
    SetCombo(cbIMFitRotor, l.InductionRotor);
    SetCombo(cbSMFitRotor, l.SyncRotor);
    SetCombo(cbInertiaUnit, l.InertiaUnit);
    rgExciter.SetIndex(l.Exciter);
    rgGovernor.SetIndex(l.Governor);
    SetCombo(cbExciterRef, l.ExciterRef);
    SetCombo(cbGovernorRef, l.GovernorRef);
    // A hidden tab keeps its index in the tab widget, so indexOf works in either state and the tab
    // returns to its old place.
    pcFit->setTabVisible(pcFit->indexOf(ExciterSheet), l.ExciterTabVisible);
    pcFit->setTabVisible(pcFit->indexOf(GovernorSheet), l.GovernorTabVisible);
    pDC1->setVisible(l.DC1PanelVisible);
    pG->setVisible(l.GPanelVisible);
    pH->setVisible(l.HPanelVisible);
    for (int i = 0; i < 5; ++i)
        SetText(eStart[size_t(i)], l.StartTexts[size_t(i)]);
    SetText(eInertia, l.InertiaText);
    // Each entry ties an edit to its text and its visibility flag, so the three cannot drift
    // apart. The text pointers refer to members of the logic and are used only within this
    // function.
    const std::array<std::tuple<QLineEdit*, const QString*, bool>, 7> edits = {{
        {eSlip, &l.SlipText, l.SlipVisible},
        {eTorque, &l.TorqueText, l.TorqueVisible},
        {eVoltage, &l.VoltageText, l.VoltageVisible},
        {eAngle, &l.AngleText, l.AngleVisible},
        {eField, &l.FieldText, l.FieldVisible},
        {eBrkwy, &l.BrkwyText, l.BrkwyVisible},
        {eFBreaker, &l.FBreakerText, l.FBreakerVisible},
    }};
    for (const auto& [e, text, visible] : edits) {
        SetText(e, *text);
        showPair(e, visible);
    }
    // The button was placed on the page directly and not through labelled(), so it is hidden
    // itself; showPair would hide the page.
    bUMFitInitF->setVisible(l.CalcVisible);
    // Both panels are filled whichever one is visible, because ReadState later reads both back.
    for (int i = 0; i < 14; ++i) {
        SetText(eG[size_t(i)], l.GTexts[size_t(i)]);
        SetText(eH[size_t(i)], l.HTexts[size_t(i)]);
    }
    for (int i = 0; i < 15; ++i)
        SetText(eExciter[size_t(i)], l.ExciterTexts[size_t(i)]);
    SetCheck(cbStartRated, l.StartRated);
    SetCheck(cbShortTimes, l.ShortTimes);
    cbShortTimes->setVisible(l.ShortTimesVisible);
    for (int k = 0; k < 8; ++k)
        SetCheck(cbOutputs[size_t(k)], l.Outputs[size_t(k)]);
    SetText(eMachine, l.MachineNumberText);
}

// The reverse of ShowState for what the user can change. Fields hidden for the present machine
// type are read too and return the text ShowState gave them.
void TTorvaneIDataForm::ReadState()
{
    TCompDataForm::ReadState();
    TorvaneIDataFormLogic& l = Torvane();
    l.InductionRotor = cbIMFitRotor->currentIndex();
    l.SyncRotor = cbSMFitRotor->currentIndex();
    l.InertiaUnit = cbInertiaUnit->currentIndex();
    // A negative index, which Qt uses for no selection, becomes 0. For the exciter and the
    // governor, 0 is the choice "No".
    l.Exciter = std::max(rgExciter.Index(), 0);
    l.Governor = std::max(rgGovernor.Index(), 0);
    l.ExciterRef = std::max(cbExciterRef->currentIndex(), 0);
    l.GovernorRef = std::max(cbGovernorRef->currentIndex(), 0);
    for (int i = 0; i < 5; ++i)
        l.StartTexts[size_t(i)] = eStart[size_t(i)]->text();
    l.InertiaText = eInertia->text();
    l.SlipText = eSlip->text();
    l.TorqueText = eTorque->text();
    l.VoltageText = eVoltage->text();
    l.AngleText = eAngle->text();
    l.FieldText = eField->text();
    l.BrkwyText = eBrkwy->text();
    l.FBreakerText = eFBreaker->text();
    // The items both governor panels show follow the panel in use.
    for (int i = 0; i < 14; ++i) {
        // Each panel is read into its own array, so reading the hidden one does not overwrite the
        // texts of the one in use.
        l.GTexts[size_t(i)] = eG[size_t(i)]->text();
        l.HTexts[size_t(i)] = eH[size_t(i)]->text();
    }
    for (int i = 0; i < 15; ++i)
        l.ExciterTexts[size_t(i)] = eExciter[size_t(i)]->text();
    l.StartRated = cbStartRated->isChecked();
    l.ShortTimes = cbShortTimes->isChecked();
    for (int k = 0; k < 8; ++k)
        l.Outputs[size_t(k)] = cbOutputs[size_t(k)]->isChecked();
}

} // namespace rz
