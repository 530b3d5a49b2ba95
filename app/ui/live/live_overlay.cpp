/*
 * A dimmed layer with a centred panel that takes focus when presented and is dismissed once.
 * present() hands the layer to the context's Navigator, or else lays it over the context's window.
 * Escape, Back and a press outside the panel lead to cancel(), while dismiss() hides the layer,
 * takes it off the Navigator and schedules its deletion.
 */
#include "ui/live/live_overlay.h"

#include "ui/navigation/navigator.h"
#include "ui/theme/n3.h"
#include "ui/ui_scale.h"
#include "ui/widgets/tv_focus.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class OverlayPanel final : public QWidget
{
public:
    OverlayPanel(bool bold, QWidget *parent) : QWidget(parent), m_bold(bold) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(N3::surface());
        if (m_bold) {
            p.setPen(QPen(N3::accent(), 3));
            // The box is inset by half the pen width, 1.5 for a pen of 3, so the outline is not
            // clipped at the widget's edge.
            p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 24, 24);
            return;
        }
        p.setPen(QPen(N3::line(), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }

private:
    bool m_bold;
};

} // namespace

QString liveButtonSheet(bool filled)
{
    // Colours are read when the string is built, so a sheet already applied keeps its old ones.
    const QColor accent = N3::accent();
    return QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:18px;"
                          "padding:8px 18px;font-weight:700;}QPushButton:focus{border:3px solid %4;}")
        .arg(filled ? accent.name() : QStringLiteral("transparent"), filled ? N3::onAccent().name() : accent.name(),
             accent.name(), N3::text().name());
}

LiveOverlay::LiveOverlay(bool bold, int panelWidth, QWidget *parent) : QWidget(parent), m_panel(new OverlayPanel(bold, this))
{
    TvFocusPolicy::markScope(this);
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_panel);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    // Capped at 90% of the screen's width: on a screen 1000 wide the panel gets at most 900.
    m_panel->setFixedWidth(qMin(qRound(Ui::u(panelWidth)), qRound(Ui::screen().width() * 0.9)));
}

void LiveOverlay::present(QWidget *context, QWidget *first)
{
    Navigator *nav = Navigator::of(context);
    if (nav) {
        nav->addOverlay(this);
    } else {
        QWidget *host = context->window();
        // setParent hides a widget, so show() has to come after it.
        setParent(host);
        setGeometry(host->rect());
        show();
        raise();
    }
    if (first) {
        // Focus later given to the layer itself goes on to this widget.
        setFocusProxy(first);
        first->setFocus(Qt::OtherFocusReason);
    }
}

bool LiveOverlay::dismiss()
{
    // Only the first call closes; later ones return false, so the removal and deletion are not
    // repeated.
    if (m_closed)
        return false;
    m_closed = true;
    hide();
    if (Navigator *nav = Navigator::of(this))
        nav->removeOverlay(this);
    // Deferred, so a call from within one of the layer's own event handlers still returns into a
    // live object.
    deleteLater();
    return true;
}

void LiveOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 140));
}

void LiveOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        cancel();
        // Returning without the base call keeps the key accepted, so it does not travel on to the
        // parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

void LiveOverlay::mousePressEvent(QMouseEvent *event)
{
    // Presses the panel's children leave unhandled also arrive here, in this widget's coordinates,
    // so the position is tested against the panel's box.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        cancel();
}
