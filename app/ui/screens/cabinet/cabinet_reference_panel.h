#pragma once

#include <QCoro/QCoroTask>
#include <QRgb>
#include <QWidget>

#include <array>

class CabinetReferenceWall;
class QPainter;
class QRectF;
struct BoxShadowSpec;

// A box of the wall: its shadow, then the fill and a border inside its edge, on rounded corners.
void cabinetWallBox(QPainter &p, const QRectF &box, double rx, double ry, QRgb fill, double border, QRgb borderColour,
                    const BoxShadowSpec &shadow);

// The sound panel of the reference wall, over the TV and the soundbar: clearer speech, mono
// sound, the balance step, the way to the sound check and Close. Every row stores its setting
// first and then shows what is stored. Its rows are reached by the ordinary arrow-key movement;
// it is laid out in the wall's canvas units. UI thread only.
class CabinetWallPanel final : public QWidget
{
    Q_OBJECT
public:
    enum Row { clear, mono, balance, check, close };

    CabinetWallPanel(CabinetReferenceWall &wall, QWidget *parent);

    // Shows what the store holds now.
    void refresh();
    QWidget *row(Row row) const;
    // The balance row's trailing text.
    QString balanceText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class RowTile;
    void activate(Row row);
    QCoro::Task<void> write(Row row);
    double unit() const;

    CabinetReferenceWall &m_wall;
    std::array<RowTile *, 5> m_rows{};
    bool m_writing = false;
};
