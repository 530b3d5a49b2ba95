#pragma once

#include "models/media.h"
#include "ui/screens/cabinet/cabinet_layout.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class CabinetCase;
class CabinetScreen;
class CabinetShelf;
class QLabel;
struct CabinetSkin;

// The scrolling list of shelf rows of the shelves layout ("cabinet-shelves"): each row is the
// left bay, the centre's width of space and the right bay, R high. Only the rows in view and one
// view height beyond each edge exist; rows leaving that band are kept aside and bound to the
// rows coming in. Arrow keys from its cases go to the page's shelf rule; it takes no focus
// itself. UI thread only.
class CabinetShelfList final : public QWidget
{
    Q_OBJECT
public:
    CabinetShelfList(CabinetScreen &screen, QWidget *parent = nullptr);
    ~CabinetShelfList() override;

    // The titles and the numbers to show them with; binds the rows again only when one changed.
    void setModel(const QList<MediaItem> &items, const CabinetWallGeometry &geometry, const CabinetSkin &skin,
                  const QString &note);
    double offset() const { return m_offset; }
    double maxOffset() const;
    // Scrolls to that offset (clamped) at once.
    void jumpTo(double offset);
    // Scrolls just enough to show the row.
    void reveal(int row);
    int rowCount() const { return m_rows; }
    // Rows that exist as widgets now, and how many were ever made.
    int rowsBuilt() const;
    int rowsMade() const { return int(m_all.size()); }
    CabinetCase *caseAt(bool left, int place) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row;
    void layoutRows();
    void bind(Row &row, int index);
    void fillBay(Row &row, bool left);

    CabinetScreen &m_screen;
    QList<MediaItem> m_items;
    CabinetWallGeometry m_geometry;
    const CabinetSkin *m_skin = nullptr;
    QString m_note;
    int m_rows = 0;
    double m_offset = 0;
    quint64 m_generation = 0;
    bool m_laying = false;
    std::vector<std::unique_ptr<Row>> m_all;
};
