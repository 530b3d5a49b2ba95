/*
 * Downloads an update and passes the file to the installer while a dialog shows how far it is.
 * open() makes the dialog and waits for its closed signal, but the work itself is started by the
 * constructor through run(). run() records where it stands in m_progress and m_message and calls
 * refresh(), which derives the look from those two: without a message the bar and status show,
 * with one the text and the Close button. The bar fills to a known fraction, or sweeps while there
 * is none.
 */
#include "ui/screens/updates/update_progress.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/updates/update_service.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>

UpdateProgressBar::UpdateProgressBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("update-progress-bar"));
    setFixedHeight(qMax(1, qRound(Ui::u(6))));
    m_timer = startTimer(16);
}

// An empty fraction means the progress is unknown and starts the sweep; a value stops it. Values
// are held to 0 to 1, so 1.2 is kept as 1.0. The timer runs only while sweeping, and m_timer is 0
// when there is none, which keeps a second one from being started. An unchanged value returns
// early and costs no repaint.
void UpdateProgressBar::setFraction(std::optional<double> fraction)
{
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    if (m_fraction && m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    } else if (!m_fraction && !m_timer) {
        m_timer = startTimer(16);
    }
    update();
}

void UpdateProgressBar::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return QWidget::timerEvent(event);
    // The phase goes from 0 to 99 and wraps. At 16 ms a step, one sweep takes about 1.6 seconds.
    m_phase = (m_phase + 1) % 100;
    update();
}

void UpdateProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(rect(), radius, radius);
    // Both fills are plain rectangles; this clip gives them the track's round ends and cuts off
    // the parts of the sweep that lie outside.
    p.setClipPath(track);
    p.fillRect(rect(), N3::ink(0.12));
    QRectF done;
    if (m_fraction) {
        done = QRectF(0, 0, width() * *m_fraction, height());
    } else {
        // A third of the track sweeping from left to right.
        const qreal span = width() / 3.0;
        // The block starts fully outside on the left and leaves on the right, so the wrap to phase
        // 0 shows no jump. With a width of 300 the span is 100: phase 0 puts it at -100, phase 50
        // at 100 and phase 99 at 296.
        done = QRectF(-span + (width() + span) * (m_phase / 100.0), 0, span, height());
    }
    p.fillRect(done, N3::accent());
}

UpdateProgressDialog::UpdateProgressDialog(UpdateService &updates, UpdateInfo info, QWidget *parent)
    : OverlayBase(20, parent), m_updates(updates), m_info(std::move(info))
{
    setObjectName(QStringLiteral("update-progress"));
    setFocusPolicy(Qt::StrongFocus); // holds the focus while there is no button
    QWidget *box = panel();
    centreInOverlay(this, box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    m_title = new QLabel(box);
    m_title->setObjectName(QStringLiteral("dialog-title"));
    m_title->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(20))));
    column->addWidget(m_title);

    auto *content = new QWidget(box);
    content->setFixedWidth(qRound(Ui::u(520)));
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    m_bar = new UpdateProgressBar(content);
    inner->addWidget(m_bar);
    inner->addSpacing(qRound(Ui::u(10)));
    m_status = new QLabel(content);
    m_status->setObjectName(QStringLiteral("update-progress-status"));
    m_status->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(14))));
    inner->addWidget(m_status);
    m_text = new QLabel(content);
    m_text->setObjectName(QStringLiteral("dialog-text"));
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::text().name()).arg(qRound(Ui::u(15))));
    inner->addWidget(m_text);
    column->addWidget(content);

    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 6, 0, 0);
    row->addStretch();
    m_close = new QPushButton(Luro::tr(QStringLiteral("Close")), buttons);
    m_close->setObjectName(QStringLiteral("update-progress-close"));
    m_close->setStyleSheet(dialogButtonSheet(true));
    m_close->setFocusPolicy(Qt::StrongFocus);
    m_close->setAutoDefault(true);
    connect(m_close, &QPushButton::clicked, this, &UpdateProgressDialog::close);
    row->addWidget(m_close);
    column->addWidget(new TvGroup(buttons, box));
    // These two come last: refresh() touches the widgets built above, and run() calls refresh() as
    // soon as it is started, before the constructor returns.
    refresh();
    detach(run(), QStringLiteral("Update"));
}

// Whether m_message is set decides between the working and the ended look, so a caller changes the
// fields first and then calls this. It can be called any number of times.
void UpdateProgressDialog::refresh()
{
    const bool ended = m_message.has_value();
    m_title->setText(ended ? Luro::tr(QStringLiteral("Updating Luro")) : Luro::tr(QStringLiteral("Downloading the update")));
    m_bar->setVisible(!ended);
    m_bar->setFraction(m_progress);
    m_status->setVisible(!ended);
    // A fraction of 0.374 reads "37%". Until the first progress report there is no number to show,
    // and the bar sweeps.
    m_status->setText(m_progress ? QStringLiteral("%1%").arg(qRound(*m_progress * 100))
                                 : Luro::tr(QStringLiteral("Starting...")));
    m_text->setVisible(ended);
    m_text->setText(m_message.value_or(QString()));
    // Read before the row is shown, so the focus moves to Close only at the change to the ended
    // look and a later refresh does not take it again. The button counts as hidden while its
    // parent row is hidden.
    const bool wasShown = m_close->isVisible();
    m_close->parentWidget()->setVisible(ended);
    if (ended && !wasShown && isVisible()) {
        setFocusProxy(m_close);
        m_close->setFocus(Qt::OtherFocusReason);
    }
}

QCoro::Task<void> UpdateProgressDialog::run()
{
    // The dialog can be destroyed during either wait, so self is checked after each one before a
    // member is touched.
    const QPointer<UpdateProgressDialog> self = this;
    m_message.reset();
    m_progress.reset();
    refresh();
    if (!m_file) {
        // The callback holds its own guarded pointer, so a report that arrives after the dialog
        // has gone is ignored.
        auto downloading = m_updates.download(m_info, [self](double fraction) {
            if (!self)
                return;
            self->m_progress = fraction;
            self->refresh();
        });
        std::optional<QString> file = co_await std::move(downloading);
        if (!self)
            co_return;
        m_file = std::move(file);
    }
    // No file after the wait means the download failed. The message ends the dialog's work here,
    // and the installer is not called.
    if (!m_file) {
        m_message = Luro::tr(QStringLiteral("Luro couldn't download the update. Check the internet connection and try again later."));
        refresh();
        co_return;
    }
    auto installing = m_updates.install(*m_file);
    const UpdateResult result = co_await std::move(installing);
    if (!self)
        co_return;
    // Any result other than started gives the failure text. Either way a message is now set, so
    // the refresh brings up Close.
    m_message = result == UpdateResult::started ? Luro::tr(QStringLiteral("Luro is updating and will open again by itself."))
                                                : Luro::tr(QStringLiteral("Luro couldn't start the update. Please try again later."));
    refresh();
}

// This goes straight to QWidget's handler, so whatever OverlayBase does with a press is passed
// over.
void UpdateProgressDialog::mousePressEvent(QMouseEvent *event)
{
    // A tap outside the panel does not end the work.
    QWidget::mousePressEvent(event);
}

void UpdateProgressDialog::close()
{
    dismiss([this] { Q_EMIT closed(); });
}

// Returns when the dialog is closed, not when the update ends, and tells the caller nothing about
// the outcome. A null context returns without downloading.
QCoro::Task<void> UpdateProgressDialog::open(QWidget *context, UpdateInfo info)
{
    if (!context)
        co_return;
    UpdateService &updates = AppScope::read(context).updates();
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<UpdateProgressDialog> dialog = new UpdateProgressDialog(updates, std::move(info), host);
    dialog->enter(context);
    // Close is still hidden while the work runs, so the dialog itself takes the focus; refresh()
    // hands it to the button at the end.
    dialog->setFocus(Qt::OtherFocusReason);
    co_await qCoro(dialog.data(), &UpdateProgressDialog::closed);
}
