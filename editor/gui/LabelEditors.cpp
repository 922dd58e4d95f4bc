/*
 * Puts an editor widget over a label, lets it grow while the user types and hands the text back to
 * the document. Begin fills and shows one of the two widgets, and End stores the text through
 * StoreLabelEdit or Hide drops it. open_ tells grow whether a text change belongs to an open edit,
 * and changed_ carries that news to End. OnEditing hears true at the end of Begin and false from
 * close, once for an edit that was open.
 */
#include "editor/gui/LabelEditors.h"
#include "services/gui/QtDrawTypes.h"

#include "editor/Grafix.h"
#include "editor/commands/LabelEdit.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "model/RoundEven.h"
#include "editor/gui/SettingsColour.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>

namespace rz {

namespace {


// A negative Size is a height in pixels and a positive one is in points: -12 at zoom 1.5 gives 18
// pixels. The floor of 1 is there because Qt does not accept a font size of 0.
QFont zoomed(const TTextFont& f, double zoom)
{
    QFont font = ToQFont(f.ToFontSpec());
    if (f.Size < 0)
        font.setPixelSize(std::max(1, roundEven(-f.Size * zoom)));
    else
        font.setPointSize(std::max(1, roundEven(f.Size * zoom)));
    return font;
}

} // namespace

LabelEditors::LabelEditors(CircuitCanvas& canvas, CircuitMouse& mouse)
    : QObject(&canvas), canvas_(canvas), mouse_(mouse)
{
    QWidget* area = canvas.viewport();
    line_ = new QLineEdit(area);
    line_->setObjectName(QStringLiteral("eEditCircuitText"));
    line_->setFrame(true);
    line_->hide();
    memo_ = new QPlainTextEdit(area);
    memo_->setObjectName(QStringLiteral("mEditCircuitText"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->hide();
    for (QWidget* w : {static_cast<QWidget*>(line_), static_cast<QWidget*>(memo_)})
        w->installEventFilter(&mouse);
    connect(line_, &QLineEdit::textChanged, this, [this] { grow(); });
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] { grow(); });
}

bool LabelEditors::Showing() const { return line_->isVisible() || memo_->isVisible(); }

void LabelEditors::Begin(TRorazodObject* obj, int index, const TTextFont& textFont)
{
    if (!obj || index < 0)
        return;
    changed_ = false;
    const double z = canvas_.view().ZoomFactor();
    int limit = 0;
    const QString t = LabelEditText(*obj, index, limit);
    const auto place = [this, z](QWidget* w, const Rect& r) {
        const QPoint a = canvas_.virtualToViewport(QPoint(r.Left, r.Top));
        const QPoint b = canvas_.virtualToViewport(QPoint(r.Right, r.Bottom));
        // The box starts 3 pixels up and left of the label and has room for more text: a label
        // from 100 to 160 at zoom 2 gets x 97 and width 92.
        w->setGeometry(a.x() - 3, a.y() - 3, b.x() - a.x() + roundEven(16 * z), b.y() - a.y() + 4);
    };
    // The memo's own text change is not the user's.
    const QSignalBlocker lineQuiet(line_), memoQuiet(memo_);
    if (auto* text = dynamic_cast<TRorazodText*>(obj)) {
        memo_->setFont(zoomed(text->TextFont, z));
        QPalette pal = memo_->palette();
        pal.setColor(QPalette::Base, text->BckCol != 0 ? SettingsColour(text->BckCol) : QColor(Qt::white));
        memo_->setPalette(pal);
        place(memo_, text->GetBounds());
        memo_->setPlainText(t);
        memo_->show();
        memo_->raise();
        memo_->setFocus(Qt::OtherFocusReason);
        if (!t.trimmed().isEmpty()) {
            QTextCursor c = memo_->textCursor();
            c.clearSelection();
            memo_->setTextCursor(c);
        }
    } else {
        const QFont font = zoomed(textFont, z);
        // pointSize is -1 for a font set in pixels, and close then leaves the font alone.
        lineFontSize_ = font.pointSize();
        line_->setFont(font);
        line_->setMaxLength(limit > 0 ? limit : 32767);
        TGrafix& g = canvas_.measureGrafix();
        const QFont before = g.QtFont();
        // Measured at the unzoomed size, since place applies the zoom when it converts the corners
        // to viewport pixels.
        g.SetFont(ToQFont(textFont.ToFontSpec()));
        // The editor lies level whatever way the label turns.
        const int16_t angle = obj->CapAngl;
        obj->CapAngl = 0;
        const Rect r = obj->GetLabelRect(g, index);
        obj->CapAngl = angle;
        g.SetFont(before);
        place(line_, r);
        line_->setText(t);
        line_->show();
        line_->raise();
        line_->setFocus(Qt::OtherFocusReason);
        if (!t.trimmed().isEmpty())
            line_->deselect();
    }
    open_ = true;
    if (OnEditing)
        OnEditing(true);
    changed_ = false;
}

void LabelEditors::grow()
{
    if (!open_)
        return;
    const double z = canvas_.view().ZoomFactor();
    if (line_->isVisible()) {
        const int w = QFontMetrics(line_->font()).horizontalAdvance(line_->text());
        // The editor gets wider but not narrower, so deleting text leaves its size.
        line_->resize(std::max(line_->width(), w + roundEven(16 * z)), line_->height());
    } else if (memo_->isVisible()) {
        const QRect r = QFontMetrics(memo_->font()).boundingRect(QRect(), 0, memo_->toPlainText());
        memo_->resize(std::max(memo_->width(), r.width() + roundEven(8 * z)),
                      std::max(memo_->height(), r.height() + roundEven(8 * z)));
    }
    // Typing a text back to what it was still counts as a change.
    changed_ = true;
}

void LabelEditors::close()
{
    const bool wasOpen = open_;
    open_ = false;
    line_->hide();
    memo_->hide();
    if (lineFontSize_ > 0) {
        QFont f = line_->font();
        f.setPointSize(lineFontSize_);
        line_->setFont(f);
    }
    if (wasOpen && OnEditing)
        OnEditing(false);
}

void LabelEditors::Hide() { close(); }

void LabelEditors::End(TRorazodObject* obj, int index, bool newText)
{
    // Without an object the editor stays open, as close is not reached.
    if (!obj)
        return;
    const bool textObject = dynamic_cast<TRorazodText*>(obj) != nullptr;
    const QString edited = textObject ? memo_->toPlainText() : line_->text();
    close();
    CircuitDocument& doc = canvas_.document();
    const TRorazodObject* key = obj;
    // changed_ has to survive close up to this call, so it is cleared afterwards. On true,
    // references to the object are dropped and key serves as an address to compare; it is not
    // dereferenced here.
    if (StoreLabelEdit(doc, *obj, index, edited, changed_, newText)) {
        mouse_.Editor().Forget(key);
        if (doc.PopupObject == key)
            doc.PopupObject = nullptr;
    }
    changed_ = false;
    canvas_.documentEdited();
}

} // namespace rz
