/*
 * Lays the page content over the whole widget and a warning banner on top of it while the storage
 * record reports failures. The record is looked up when the host gains a parent or is shown; from
 * then on its changed signal drives refresh(), which sets the texts, the button and the banner's
 * visibility and ends in place(). The retry button only starts the retry, and the banner goes away
 * when the record says so.
 */
#include "ui/screens/root/storage_status_host.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/storage/storage_health.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Kept untranslated and passed through Luro::tr at each use, so a refresh takes the language then
// in force.
const QString kUnsaved = QStringLiteral("Some changes haven't been saved. Check free space, then try again.");

// The banner's panel with its save icon at the left.
class Banner final : public QWidget
{
public:
    explicit Banner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("storageBanner"));
        // The alert sent by refresh() names this widget and not the label, so the message must be
        // its accessible name.
        setAccessibleName(Luro::tr(kUnsaved));
    }
    qreal iconSide() const { return Ui::u(22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(N3::line(), 1));
        p.setBrush(N3::surface2());
        const qreal radius = Ui::u(14);
        // The half-pixel inset keeps the one-pixel outline wholly inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        const qreal side = iconSide();
        IconGlyphs::paint(p, QRectF(Ui::u(16), (height() - side) / 2, side, side), Glyph{QStringLiteral("save")},
                          N3::danger());
    }
};

} // namespace

StorageStatusHost::StorageStatusHost(QWidget *content, QWidget *parent)
    : QWidget(parent), m_content(content), m_banner(new Banner(this)), m_text(new QLabel(m_banner)),
      m_retry(new QPushButton(m_banner))
{
    setObjectName(QStringLiteral("storageStatusHost"));
    m_content->setParent(this);
    auto *row = new QHBoxLayout(m_banner);
    // The left margin clears the painted icon, which the layout does not know: 16 + 22 + 12 = 50
    // units.
    row->setContentsMargins(qRound(Ui::u(16) + static_cast<Banner *>(m_banner)->iconSide() + Ui::u(12)),
                            qRound(Ui::u(10)), qRound(Ui::u(12)), qRound(Ui::u(10)));
    row->setSpacing(qRound(Ui::u(12)));
    m_text->setObjectName(QStringLiteral("storageBannerText"));
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::text().name()).arg(qRound(Ui::u(15))));
    m_retry->setObjectName(QStringLiteral("storageRetry"));
    m_retry->setStyleSheet(dialogButtonSheet(false));
    row->addWidget(m_text, 1);
    row->addWidget(m_retry);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (StorageHealth *record = health())
            detach(record->retry(), QStringLiteral("Saving again"));
    });
    // An explicit hide sets the state that refresh() compares with isHidden().
    m_banner->hide();
}

StorageHealth *StorageStatusHost::health() const
{
    return m_health;
}

bool StorageStatusHost::event(QEvent *event)
{
    // The state is reachable once the host lies under the scope.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        if (!m_health) {
            // Without a scope yet the record stays null, and the next parent change or show tries
            // again.
            try {
                m_health = &AppScope::read(this).storageHealth();
                connect(m_health, &StorageHealth::changed, this, &StorageStatusHost::refresh);
                refresh();
            } catch (const NoAppScopeError &) {
            }
        }
    }
    return QWidget::event(event);
}

void StorageStatusHost::refresh()
{
    StorageHealth *record = health();
    const bool failing = record && record->hasFailures();
    m_text->setText(Luro::tr(kUnsaved));
    const bool retrying = record && record->retrying();
    m_retry->setText(retrying ? Luro::tr(QStringLiteral("Saving…")) : Luro::tr(QStringLiteral("Try again")));
    m_retry->setEnabled(!retrying);
    // True only when the banner's state is out of step: failing yet hidden, or mended yet shown.
    // Further failures while it is up are therefore not announced again.
    if (failing == m_banner->isHidden()) {
        m_banner->setVisible(failing);
        if (failing) {
            QAccessibleEvent announce(m_banner, QAccessible::Alert);
            QAccessible::updateAccessibility(&announce);
        }
    }
    place();
}

void StorageStatusHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void StorageStatusHost::place()
{
    m_content->setGeometry(rect());
    if (m_banner->isHidden())
        return;
    const int margin = qRound(Ui::u(16));
    // At a scale of 1, a width of 1280 gives a banner of 760 at x 260, and a width of 400 gives
    // 368 at x 16. Below 32 the width stops at 0.
    const int bannerWidth = qMax(0, qMin(qRound(Ui::u(760)), width() - 2 * margin));
    const int bannerHeight = qMax(m_banner->layout()->heightForWidth(bannerWidth), m_banner->sizeHint().height());
    m_banner->setGeometry((width() - bannerWidth) / 2, margin, bannerWidth, bannerHeight);
    // The content was made a child after the banner and would otherwise cover it.
    m_banner->raise();
}
