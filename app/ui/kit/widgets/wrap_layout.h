#pragma once

#include <QLayout>
#include <QList>

// Lays its items left to right at their preferred sizes and starts a further line when the next
// one would pass the right edge; the lines are as tall as their tallest item. UI thread only.
class WrapLayout final : public QLayout
{
public:
    WrapLayout(int spacing, int lineSpacing, QWidget *parent = nullptr);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    // Centres each item vertically in its line (off: items sit at the line's top).
    void setCentredLines(bool on) { m_centred = on; }
    // Centres each line across the width (off: lines start at the left edge).
    void setCentredAcross(bool on) { m_centredAcross = on; }

private:
    // Places the items in rect (only measuring when dry) and returns the height used.
    int place(const QRect &rect, bool dry) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_lineSpacing;
    bool m_centred = false;
    bool m_centredAcross = false;
};
