#pragma once
// The diagram viewer: one of five stored block diagrams (exciters ST1 and
// DC1, governors G and H, distance-relay zones) chosen by its number, shown
// non-modally over the other windows.
#include <QString>
#include <QWidget>

#include <vector>

namespace rz {

class DiagramPicture;

class TViewDiagramForm : public QWidget {
public:
    explicit TViewDiagramForm(QWidget* parent = nullptr);

    // Caption := aCaption; only the picture tagged aTag shows (none for a
    // tag that matches no picture); the window is shown.
    void ShowDiagram(const QString& aCaption, int aTag);

    // The tag of the picture shown, 0 for none.
    int ShownTag() const;
    // The SVG text of the picture tagged aTag (empty when there is none).
    static QByteArray DiagramSvg(int aTag);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    std::vector<DiagramPicture*> pictures_;
};

} // namespace rz
