/*
 * Draws one of five fixed control or relay diagrams, chosen by a number from 1 to 5, in a small
 * tool window. Each drawing is an SVG fragment in a string, which DiagramSvg puts between a shared
 * head and tail. The form creates one child widget per number, and each widget parses its SVG once
 * and repaints from that. ShowDiagram only switches which widget is visible, and ShownTag reads
 * the answer back from that visibility, so no separate current number is kept.
 */
#include "runs/gui/ViewDiagrams.h"

#include <QPainter>
#include <QSvgRenderer>

namespace rz {

namespace {

// Shared look of the drawings.
constexpr const char* kHead =
    R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="840" height="376" viewBox="0 0 840 376" font-family="sans-serif" font-size="13">
<defs><marker id="a" markerWidth="10" markerHeight="8" refX="9" refY="4" orient="auto"><path d="M0,0 L10,4 L0,8 z" fill="black"/></marker></defs>
<rect width="840" height="376" fill="white"/>
<g stroke="black" stroke-width="1.5" fill="none">
)svg";

// The bodies rely on the group that kHead opens and kTail closes, which draws black outlines
// without fill, so each text has to set its own fill and turn the stroke off. The arrowheads refer
// to the marker with id a in kHead. Lines meet a summing circle on its rim: centre 150 and radius
// 14 give 136 and 164.
constexpr const char* kExciterST1 = R"svg(<text x="20" y="30" stroke="none" fill="black" font-size="16">Exciter ST1 (static)</text>
<circle cx="150" cy="180" r="14"/><text x="143" y="185" stroke="none" fill="black">Σ</text>
<line x1="40" y1="180" x2="136" y2="180" marker-end="url(#a)"/><text x="45" y="172" stroke="none" fill="black">Vref</text>
<rect x="40" y="250" width="110" height="44"/><text x="52" y="277" stroke="none" fill="black">1/(1+sTr)</text>
<line x1="20" y1="272" x2="40" y2="272" marker-end="url(#a)"/><text x="5" y="266" stroke="none" fill="black">Vt</text>
<polyline points="150,272 150,194" marker-end="url(#a)"/><text x="156" y="215" stroke="none" fill="black">−</text>
<line x1="164" y1="180" x2="220" y2="180" marker-end="url(#a)"/>
<rect x="220" y="155" width="130" height="50"/><text x="232" y="185" stroke="none" fill="black">(1+sTc)/(1+sTb)</text>
<line x1="350" y1="180" x2="420" y2="180" marker-end="url(#a)"/><text x="370" y="172" stroke="none" fill="black">VI</text>
<rect x="420" y="155" width="120" height="50"/><text x="440" y="185" stroke="none" fill="black">Ka/(1+sTa)</text>
<line x1="540" y1="180" x2="700" y2="180" marker-end="url(#a)"/><text x="710" y="185" stroke="none" fill="black">Efd</text>
<text x="560" y="140" stroke="none" fill="black">Vt·Vrmax</text><text x="560" y="230" stroke="none" fill="black">Vt·Vrmin</text>
<rect x="420" y="280" width="120" height="50"/><text x="436" y="310" stroke="none" fill="black">sKf/(1+sTf)</text>
<polyline points="620,180 620,305 540,305" marker-end="url(#a)"/>
<polyline points="420,305 150,305 150,294"/>
)svg";

// Both feedback paths leave the output line at x 740: one returns through Ke + Se(Efd) to the
// second sum, the other drops further to y 315 and returns through sKf/(1+sTf) to the first.
constexpr const char* kExciterDC1 = R"svg(<text x="20" y="30" stroke="none" fill="black" font-size="16">Exciter DC1 (dc commutator)</text>
<circle cx="120" cy="180" r="14"/><text x="113" y="185" stroke="none" fill="black">Σ</text>
<line x1="30" y1="180" x2="106" y2="180" marker-end="url(#a)"/><text x="35" y="172" stroke="none" fill="black">Vref−Vc</text>
<line x1="134" y1="180" x2="180" y2="180" marker-end="url(#a)"/>
<rect x="180" y="155" width="130" height="50"/><text x="192" y="185" stroke="none" fill="black">(1+sTc)/(1+sTb)</text>
<line x1="310" y1="180" x2="350" y2="180" marker-end="url(#a)"/>
<rect x="350" y="155" width="120" height="50"/><text x="370" y="185" stroke="none" fill="black">Ka/(1+sTa)</text>
<line x1="470" y1="180" x2="536" y2="180" marker-end="url(#a)"/><text x="485" y="172" stroke="none" fill="black">VR</text>
<circle cx="550" cy="180" r="14"/><text x="543" y="185" stroke="none" fill="black">Σ</text>
<line x1="564" y1="180" x2="610" y2="180" marker-end="url(#a)"/>
<rect x="610" y="155" width="80" height="50"/><text x="630" y="185" stroke="none" fill="black">1/sTe</text>
<line x1="690" y1="180" x2="790" y2="180" marker-end="url(#a)"/><text x="795" y="185" stroke="none" fill="black">Efd</text>
<rect x="590" y="250" width="120" height="44"/><text x="605" y="277" stroke="none" fill="black">Ke + Se(Efd)</text>
<polyline points="740,180 740,272 710,272" marker-end="url(#a)"/>
<polyline points="590,272 550,272 550,194" marker-end="url(#a)"/><text x="556" y="215" stroke="none" fill="black">−</text>
<rect x="350" y="290" width="120" height="50"/><text x="366" y="320" stroke="none" fill="black">sKf/(1+sTf)</text>
<polyline points="740,272 740,315 470,315" marker-end="url(#a)"/>
<polyline points="350,315 120,315 120,194" marker-end="url(#a)"/><text x="126" y="215" stroke="none" fill="black">−</text>
)svg";

constexpr const char* kGovernorG = R"svg(<text x="20" y="30" stroke="none" fill="black" font-size="16">Governor G (steam)</text>
<line x1="30" y1="180" x2="106" y2="180" marker-end="url(#a)"/><text x="35" y="172" stroke="none" fill="black">Δω</text>
<rect x="106" y="155" width="70" height="50"/><text x="128" y="185" stroke="none" fill="black">1/R</text>
<line x1="176" y1="180" x2="226" y2="180" marker-end="url(#a)"/>
<circle cx="240" cy="180" r="14"/><text x="233" y="185" stroke="none" fill="black">Σ</text>
<line x1="240" y1="110" x2="240" y2="166" marker-end="url(#a)"/><text x="248" y="120" stroke="none" fill="black">Pref</text>
<line x1="254" y1="180" x2="310" y2="180" marker-end="url(#a)"/>
<rect x="310" y="155" width="120" height="50"/><text x="325" y="185" stroke="none" fill="black">1/(1+sTg)</text>
<text x="440" y="140" stroke="none" fill="black">Pmax</text><text x="440" y="230" stroke="none" fill="black">Pmin</text>
<line x1="430" y1="180" x2="510" y2="180" marker-end="url(#a)"/>
<rect x="510" y="155" width="150" height="50"/><text x="520" y="185" stroke="none" fill="black">(1+sT2)/(1+sT3)</text>
<line x1="660" y1="180" x2="780" y2="180" marker-end="url(#a)"/><text x="790" y="185" stroke="none" fill="black">Pm</text>
)svg";

// The feedback through Rp is tapped at x 510, between the block that ends at 480 and the one that
// starts at 540, so it carries the gate signal and not Pm.
constexpr const char* kGovernorH = R"svg(<text x="20" y="30" stroke="none" fill="black" font-size="16">Governor H (hydro)</text>
<line x1="30" y1="180" x2="96" y2="180" marker-end="url(#a)"/><text x="35" y="172" stroke="none" fill="black">Δω</text>
<circle cx="110" cy="180" r="14"/><text x="103" y="185" stroke="none" fill="black">Σ</text>
<line x1="124" y1="180" x2="170" y2="180" marker-end="url(#a)"/>
<rect x="170" y="155" width="140" height="50"/><text x="180" y="185" stroke="none" fill="black">Kp + Ki/s + sKd</text>
<line x1="310" y1="180" x2="360" y2="180" marker-end="url(#a)"/>
<rect x="360" y="155" width="120" height="50"/><text x="375" y="185" stroke="none" fill="black">1/(1+sTp)</text>
<line x1="480" y1="180" x2="540" y2="180" marker-end="url(#a)"/><text x="495" y="172" stroke="none" fill="black">gate</text>
<rect x="540" y="155" width="160" height="50"/><text x="550" y="185" stroke="none" fill="black">(1−sTw)/(1+0.5sTw)</text>
<line x1="700" y1="180" x2="790" y2="180" marker-end="url(#a)"/><text x="795" y="185" stroke="none" fill="black">Pm</text>
<rect x="360" y="260" width="120" height="44"/><text x="395" y="287" stroke="none" fill="black">Rp</text>
<polyline points="510,180 510,282 480,282" marker-end="url(#a)"/>
<polyline points="360,282 110,282 110,194" marker-end="url(#a)"/><text x="116" y="215" stroke="none" fill="black">−</text>
)svg";

// Each zone circle passes through the crossing of the axes at (300,340), so centre and radius must
// change together. The centre of zone 1 lies 40 right and 70 up, a distance of about 80.6 for a
// radius of 80; zone 3 has 80 and 150, which gives 170.
constexpr const char* kRelay21Zones = R"svg(<text x="20" y="30" stroke="none" fill="black" font-size="16">Distance relay zones (R-X plane)</text>
<line x1="200" y1="340" x2="640" y2="340" marker-end="url(#a)"/><text x="645" y="345" stroke="none" fill="black">R</text>
<line x1="300" y1="360" x2="300" y2="50" marker-end="url(#a)"/><text x="306" y="55" stroke="none" fill="black">X</text>
<circle cx="340" cy="270" r="80" stroke="#555"/>
<circle cx="360" cy="230" r="125" stroke="#777" stroke-dasharray="8,4"/>
<circle cx="380" cy="190" r="170" stroke="#999" stroke-dasharray="3,3"/>
<line x1="300" y1="340" x2="480" y2="60" stroke="blue" stroke-dasharray="10,4,2,4"/>
<text x="400" y="240" stroke="none" fill="black">Zone 1</text><text x="470" y="160" stroke="none" fill="black">Zone 2</text>
<text x="540" y="90" stroke="none" fill="black">Zone 3</text><text x="490" y="60" stroke="none" fill="blue">line imp.</text>
)svg";

constexpr const char* kTail = "</g>\n</svg>\n";

} // namespace

class DiagramPicture : public QWidget {
public:
    // The SVG is parsed here once, and paintEvent only renders it again at the current size.
    DiagramPicture(int tag, bool keepAspect, QWidget* parent)
        : QWidget(parent), tag_(tag), keepAspect_(keepAspect), renderer_(TViewDiagramForm::DiagramSvg(tag))
    {
    }
    int Tag() const { return tag_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QRectF target = rect();
        if (keepAspect_) {
            // Takes the largest size that fits with the drawing's own proportions, and centres it.
            // In a widget of 1000 by 376 the drawing stays 840 by 376 and starts at x = (1000 -
            // 840) / 2 = 80.
            const QSizeF s = QSizeF(renderer_.defaultSize()).scaled(size(), Qt::KeepAspectRatio);
            target = QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        }
        renderer_.render(&p, target);
    }

private:
    int tag_;
    bool keepAspect_;
    QSvgRenderer renderer_;
};

QByteArray TViewDiagramForm::DiagramSvg(int aTag)
{
    const char* body = nullptr;
    switch (aTag) {
    case 1: body = kExciterST1; break;
    case 2: body = kExciterDC1; break;
    case 3: body = kGovernorG; break;
    case 4: body = kGovernorH; break;
    case 5: body = kRelay21Zones; break;
    // An unknown tag returns at once, so the caller gets empty bytes and not an empty frame.
    default: return {};
    }
    return QByteArray(kHead) + body + kTail;
}

TViewDiagramForm::TViewDiagramForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Machine controls"));
    resize(840, 376);
    // The names are in tag order and have to match the cases in DiagramSvg; a new diagram needs an
    // entry here, a case there and a higher loop bound.
    const char* names[] = {"ExciterST1", "ExciterDC1", "GovernorG", "GovernorH", "Relay21Zones"};
    for (int tag = 1; tag <= 5; ++tag) {
        // Only the relay zones, tag 5, keep their proportions, because stretching would turn the
        // zone circles into ellipses.
        auto* pic = new DiagramPicture(tag, tag == 5, this);
        pic->setObjectName(QLatin1String(names[tag - 1]));
        // An explicit hide keeps the child hidden when the form itself is shown, so no picture
        // appears until ShowDiagram picks one.
        pic->hide();
        pictures_.push_back(pic);
    }
}

void TViewDiagramForm::ShowDiagram(const QString& aCaption, int aTag)
{
    setWindowTitle(aCaption);
    for (DiagramPicture* p : pictures_) {
        p->setGeometry(rect());
        // Setting all the pictures also hides the one shown before. A tag such as 9 matches none
        // and leaves the window blank.
        p->setVisible(p->Tag() == aTag);
    }
    show();
}

void TViewDiagramForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // There is no layout, so the pictures are fitted by hand, hidden ones included.
    for (DiagramPicture* p : pictures_)
        p->setGeometry(rect());
}

int TViewDiagramForm::ShownTag() const
{
    // isVisibleTo tells whether the picture would show if the form were visible, so the tag is
    // still found while the window is hidden, when isVisible would be false.
    for (const DiagramPicture* p : pictures_)
        if (p->isVisibleTo(this))
            return p->Tag();
    return 0;
}

} // namespace rz
