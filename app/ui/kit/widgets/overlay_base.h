#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class SurfacePanel;

// The base of the dialogs drawn inside the window over the top page: a dark scrim over the whole
// overlay and one panel on the surface colour that the subclass fills and lays out. The overlay
// bounds the arrow keys' focus moves; Back, Escape or a click outside the panel cancel it. It
// comes over the context's page stack (or its window) through enter() and ends through
// dismiss(), which hands the subclass's answer on before the overlay goes. UI thread only.
class OverlayBase : public QWidget
{
    Q_OBJECT
public:
    QWidget *panel() const;
    // Dismissed: hidden and on its way out; nothing more is answered.
    bool isDismissed() const { return m_dismissed; }
    // Closes the overlay as Back would, for an owner that takes it away (a page it covers ends).
    void cancelFromOutside() { cancel(); }

protected:
    // radius: of the panel's corners, in pixels.
    explicit OverlayBase(qreal radius, QWidget *parent = nullptr);

    SurfacePanel *surface() const { return m_panel; }
    // When dismissed, the focus goes back to where it was when the overlay came (when that is
    // still shown), not where the window's focus chain would take it next.
    void returnFocusOnDismiss() { m_returnFocus = true; }

    // Lays the overlay over the context's page stack, else over the context's window (a
    // window of the design size without a context), and shows it; `first`, when given, becomes
    // the overlay's focus proxy and takes the focus.
    void enter(QWidget *context, QWidget *first = nullptr);
    // Back, Escape or a click outside the panel.
    virtual void cancel() = 0;
    // Hides the overlay, takes it off the page stack and runs `answer`, in which the subclass
    // emits its answer signal; false, with nothing run, when it was already dismissed. The
    // overlay is deleted only after the answer has been handed on: whoever awaits the answer
    // (qCoro on the signal) takes it through a queued call to this object, which deleting the
    // object first would drop.
    bool dismiss(const std::function<void()> &answer);

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    SurfacePanel *m_panel;
    QPointer<QWidget> m_focusBefore;
    bool m_returnFocus = false;
    bool m_dismissed = false;
};
