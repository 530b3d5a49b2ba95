#pragma once

#include <QString>
#include <QWidget>

class SurfacePanel;

// The style sheet of the Live TV screens' buttons: filled in the accent colour, or outlined.
QString liveButtonSheet(bool filled);

// A dialog laid over the page stack: a dark scrim and one rounded panel on the surface colour
// (with a thick accent edge when bold). Back, Escape or a click outside it cancel. Subclasses fill
// panel() and end it through dismiss(). UI thread only.
class LiveOverlay : public QWidget
{
    Q_OBJECT
public:
    LiveOverlay(bool bold, int panelWidth, QWidget *parent = nullptr);

    QWidget *panel() const;
    // Lays the overlay over the context's page stack (or its window) and focuses `first`.
    void present(QWidget *context, QWidget *first);

protected:
    // Back, Escape or a click outside the panel.
    virtual void cancel() = 0;
    // Hides and removes the overlay; false when it was already dismissed.
    bool dismiss();

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    SurfacePanel *m_panel;
    bool m_closed = false;
};
