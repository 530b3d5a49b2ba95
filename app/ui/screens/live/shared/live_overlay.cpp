/*
 * Builds the frame of the Live TV dialogs and turns their closing into a value a coroutine can
 * wait for. A subclass fills the panel with a title and choice rows; a tapped row, or cancel(),
 * calls close(), whose dismissal emits answered(), and that resumes presentAndWait().
 */
#include "ui/screens/live/shared/live_overlay.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"

#include <QBoxLayout>
#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPointer>

QString liveButtonSheet(bool filled)
{
    return dialogButtonSheet(filled);
}

LiveOverlay::LiveOverlay(bool bold, int panelWidth, QWidget *parent) : OverlayBase(20, parent)
{
    returnFocusOnDismiss();
    if (bold)
        surface()->setBold(24);
    centreInOverlay(this, panel());
    // The scaled width is capped at 90% of the screen: 500 stays 500 on a screen 1000 wide but
    // becomes 360 on one 400 wide.
    panel()->setFixedWidth(qMin(qRound(Ui::u(panelWidth)), qRound(Ui::screen().width() * 0.9)));
}

void LiveOverlay::present(QWidget *context, QWidget *first)
{
    enter(context, first);
}

void LiveChoiceOverlay::close(std::optional<QString> id)
{
    dismiss([&] { Q_EMIT answered(id); });
}

QCoro::Task<std::optional<QString>> LiveChoiceOverlay::presentAndWait(LiveChoiceOverlay *overlay, QWidget *context,
                                                                      QWidget *first)
{
    const QPointer<LiveChoiceOverlay> self(overlay);
    // The wait on the signal begins after present() has returned, so the answer must not be
    // emitted from within it.
    overlay->present(context, first);
    const std::optional<QString> answer = co_await qCoro(self.data(), &LiveChoiceOverlay::answered);
    co_return answer;
}

QLabel *LiveChoiceOverlay::addTitle(QBoxLayout *column, const QString &title, const QString &key)
{
    auto *heading = new QLabel(title, panel());
    heading->setObjectName(key);
    heading->setWordWrap(true);
    heading->setFont(Layout::textFont(19, 800));
    heading->setStyleSheet(QStringLiteral("color:%1;").arg(N3::text().name()));
    alignToStart(heading);
    column->addWidget(heading);
    return heading;
}

namespace {

// Keeps a label's text at the reading start while its direction changes (a dialog is made
// before it joins the page whose direction it takes).
class StartAlign final : public QObject
{
public:
    // The label is both parent and watched object, so the filter goes when the label does.
    explicit StartAlign(QLabel *label) : QObject(label), m_label(label)
    {
        label->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            apply();
        // The event is only observed; the label still handles it.
        return false;
    }

private:
    void apply()
    {
        // The side is worked out here, and AlignAbsolute keeps Qt from mirroring it a second time
        // in a right-to-left layout.
        m_label->setAlignment((m_label->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute
                              | Qt::AlignVCenter);
    }

    QLabel *m_label;
};

} // namespace

void LiveChoiceOverlay::alignToStart(QLabel *label)
{
    new StartAlign(label);
}

FocusTile *LiveChoiceOverlay::addChoiceRow(QBoxLayout *rows, const QString &id, const QString &key, QWidget *face,
                                           int minimumHeight)
{
    auto *row = new FocusTile(rows->parentWidget());
    row->setObjectName(key);
    row->setContent(face);
    // A row fills the panel's width, so it keeps its size when focused.
    row->setFocusedScale(1);
    row->setRadius(Ui::u(10));
    row->setMinimumHeight(minimumHeight);
    row->setOnTap([this, id] { close(id); });
    rows->addWidget(row);
    return row;
}
