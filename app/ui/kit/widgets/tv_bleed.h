#pragma once

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <vector>

// Lets a background inside the TV-safe margin reach the screen edges: the background is laid
// out larger than the box by the margin and painted into the margin on every side where the box
// touches the safe area's edge (within 1.5 pixels). The background is drawn on a layer in the
// window beneath the box's own content, so the window's safe-margin padding does not clip it; it
// takes no pointer input. Off a TV the background is used as it is. UI thread only.
class TvBleed : public QWidget
{
    Q_OBJECT
public:
    // The background itself when there is no safe margin, else a TvBleed holding it.
    static QWidget *wrap(QWidget *background, QWidget *parent = nullptr);

    TvBleed(QWidget *background, QMarginsF margin, QSizeF screen, QWidget *parent = nullptr);
    ~TvBleed() override;

    void setMargin(QMarginsF margin);
    void setScreen(QSizeF screen);
    QWidget *background() const { return m_background; }
    // The painted area in the box's own coordinates (the box plus the bleeding sides).
    QRectF paintedRect() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchAncestors();
    void sync();

    QPointer<QWidget> m_layer;
    QPointer<QWidget> m_background;
    std::vector<QPointer<QWidget>> m_watched;
    QMarginsF m_margin;
    QSizeF m_screen;
};
