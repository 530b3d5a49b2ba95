#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class SurfacePanel;

// The style sheet of the Live TV screens' buttons: filled in the accent colour, or outlined.
QString liveButtonSheet(bool filled);

// A dialog laid over the page stack: a dark scrim and one rounded panel on the surface colour
// (with a thick accent edge when bold). Back, Escape or a click outside it cancel. Subclasses fill
// panel() and end it through dismiss(), which hands their answer on. UI thread only.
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
    // Hides and removes the overlay, hands the focus back to where it was when the overlay came
    // (when that is still shown) and runs `answer`, in which the subclass emits its answer
    // signal; false, with nothing run, when it was already dismissed. The overlay is deleted only
    // after the answer has been delivered: whoever awaits the answer (qCoro on the signal) takes
    // it through a queued call to this object, which deleting the object first would drop.
    bool dismiss(const std::function<void()> &answer);

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    SurfacePanel *m_panel;
    QPointer<QWidget> m_focusBefore;
    bool m_closed = false;
};
