#pragma once
// The sparsity-pattern window: every point of its list is one black pixel of
// the grid. Created once with the other singleton windows; a caller that wants
// to look at a matrix fills the list and shows it.
#include <QWidget>
#include <cstdint>
#include <vector>

class QScrollArea;

namespace rz {

struct TSpyPoint {
    uint16_t X = 0;
    uint16_t Y = 0;
};
using TSpyPoints = std::vector<TSpyPoint>;

class TSpyGrid;

class TSpyform : public QWidget {
    Q_OBJECT
public:
    explicit TSpyform(QWidget* parent = nullptr);

    TSpyPoints& Points() { return points_; }
    const TSpyPoints& Points() const { return points_; }
    // Sizes the grid to hold every point and repaints it.
    void PointsChanged();

    QScrollArea* ScrollBox() const { return scrollBox_; }
    QWidget* SpyGrid() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TSpyGrid;
    TSpyPoints points_;
    QScrollArea* scrollBox_ = nullptr;
    TSpyGrid* grid_ = nullptr;
};

} // namespace rz
