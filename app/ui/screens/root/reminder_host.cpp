/*
 * Lays a card over the content whenever the state's due reminder gets a value. onDue fills, shows
 * and places the card, and the timeout, Close, a back key and Watch all close it through dismiss,
 * which also clears the due reminder in the state. m_shown tells whether a card is up, and m_timer
 * is a generation number raised on showing and on dismissal, so that an older wait can't close a
 * newer card. The state is found lazily through the AppScope; fill, watchable and closeLater need
 * it to be set already.
 */
#include "ui/screens/root/reminder_host.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/playables.h"
#include "state/reminders.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/navigation/page_host.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// In Ui::u units. place narrows the card in a small window, and fill subtracts the two side
// margins of 16 from this width.
constexpr double kCardWidth = 380;

// The card's face: the surface colour inside a 2-unit accent border, corners of 16.
class ReminderCard final : public QWidget
{
public:
    explicit ReminderCard(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("Reminder pop-up")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal border = Ui::u(2);
        p.setPen(QPen(N3::accent(), border));
        p.setBrush(N3::surface());
        const qreal radius = Ui::u(16);
        // A pen is centred on its path, so the rectangle is drawn in by half the border, 1 unit of
        // 2. Otherwise the outer half would be clipped at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), radius, radius);
    }
};

// A glyph of the icon font on its own, in a colour.
class GlyphLabel final : public QWidget
{
public:
    // The side is expected in scaled pixels: callers apply Ui::u first.
    GlyphLabel(Glyph glyph, QColor colour, double side, QWidget *parent)
        : QWidget(parent), m_glyph(std::move(glyph)), m_colour(colour)
    {
        setFixedSize(qRound(side), qRound(side));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        IconGlyphs::paint(p, QRectF(rect()), m_glyph, m_colour);
    }

private:
    Glyph m_glyph;
    QColor m_colour;
};

QIcon glyphIcon(const Glyph &glyph, const QColor &colour, int side)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap holds device pixels while painting uses logical ones: a side of 20 at a ratio of
    // 1.5 gives 30 by 30 pixels, still painted as 20 by 20.
    QPixmap picture(QSize(side, side) * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before the glyph is painted.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    IconGlyphs::paint(p, QRectF(0, 0, side, side), glyph, colour);
    // Painting has to be finished before the picture is handed to the icon.
    p.end();
    return QIcon(picture);
}

// The text cut to at most two lines of the width, the second ending in an ellipsis when cut.
QString twoLines(const QString &text, const QFont &font, int width)
{
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid())
        first.setLineWidth(width);
    QTextLine second = layout.createLine();
    if (second.isValid())
        second.setLineWidth(width);
    // Created only to learn whether text is left after two lines; an invalid line means that
    // everything fitted.
    QTextLine third = layout.createLine();
    layout.endLayout();
    if (!first.isValid() || !second.isValid() || !third.isValid())
        return text;
    const QString head = text.left(second.textStart()).trimmed();
    // Eliding gets all the text from the second line's start, not just that line, because only
    // text wider than the line receives an ellipsis.
    const QString rest = QFontMetrics(font).elidedText(text.mid(second.textStart()), Qt::ElideRight, width);
    // The separator fixes the break where the layout found it.
    return head + QChar::LineSeparator + rest;
}

} // namespace

// The card is declared before the labels and buttons in the class, and has to stay so, since it is
// initialised first and becomes their parent.
ReminderHost::ReminderHost(QWidget *content, QWidget *parent)
    : QWidget(parent), m_content(content), m_card(new ReminderCard(this)), m_when(new QLabel(m_card)),
      m_title(new QLabel(m_card)), m_channel(new QLabel(m_card)), m_watch(new QPushButton(m_card)),
      m_close(new QPushButton(m_card))
{
    setObjectName(QStringLiteral("reminderHost"));
    // The host becomes the content's parent, and place stretches the content over the whole host.
    m_content->setParent(this);
    TvFocusPolicy::markScope(m_card);

    auto *column = new QVBoxLayout(m_card);
    const int margin = qRound(Ui::u(16));
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);

    auto *first = new QHBoxLayout;
    first->setSpacing(qRound(Ui::u(8)));
    first->addWidget(new GlyphLabel(Glyph{QStringLiteral("notifications_active")}, N3::accent(), Ui::u(20), m_card));
    m_when->setObjectName(QStringLiteral("reminderWhen"));
    m_when->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;")
                              .arg(N3::accent().name())
                              .arg(qRound(Ui::u(14))));
    first->addWidget(m_when, 1);
    column->addLayout(first);
    column->addSpacing(qRound(Ui::u(8)));

    m_title->setObjectName(QStringLiteral("reminderTitle"));
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;")
                               .arg(N3::text().name())
                               .arg(qRound(Ui::u(18))));
    column->addWidget(m_title);
    m_channel->setObjectName(QStringLiteral("reminderChannel"));
    m_channel->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(14))));
    column->addWidget(m_channel);
    column->addSpacing(qRound(Ui::u(12)));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(qRound(Ui::u(10)));
    m_watch->setObjectName(QStringLiteral("Reminder Watch"));
    m_watch->setIcon(glyphIcon(Glyph{QStringLiteral("play_arrow")}, N3::onAccent(), qRound(Ui::u(20))));
    m_watch->setIconSize(QSize(qRound(Ui::u(20)), qRound(Ui::u(20))));
    m_watch->setStyleSheet(dialogButtonSheet(true)
                           + QStringLiteral("QPushButton:disabled{background:%1;color:%2;border-color:%3;}")
                                 .arg(N3::ink(0.08).name(QColor::HexArgb), N3::muted().name(), N3::line().name()));
    m_close->setObjectName(QStringLiteral("Reminder Close"));
    m_close->setStyleSheet(dialogButtonSheet(false));
    buttons->addWidget(m_watch);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(Ui::u(24));
    shadow->setOffset(0, Ui::u(4));
    shadow->setColor(QColor(0, 0, 0, 110));
    m_card->setGraphicsEffect(shadow);

    // Keys go to the widget with the focus, which can be either button, so both are watched as
    // well as the card.
    for (QWidget *w : {static_cast<QWidget *>(m_card), static_cast<QWidget *>(m_watch), static_cast<QWidget *>(m_close)})
        w->installEventFilter(this);
    // The lambda drops the signal's checked flag. Connected directly, its false would arrive as
    // dismiss's restore argument and the focus would not go back.
    connect(m_close, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(m_watch, &QPushButton::clicked, this, [this] { detach(watch(), QStringLiteral("Reminder")); });
    m_card->hide();
    // A first try at finding the state; if it fails, event tries again.
    state();
}

ReminderHost::~ReminderHost()
{
    ++m_timer;
}

// Looks the state up until it is found, then keeps it. The connection is made in the same step, so
// onDue is connected once. Without an AppScope the result is null and a later call looks again.
AppState *ReminderHost::state()
{
    if (!m_state) {
        try {
            m_state = &AppScope::read(this);
            connect(&m_state->reminders().dueReminder(), &DueReminder::changed, this, &ReminderHost::onDue);
        } catch (const NoAppScopeError &) {
        }
    }
    return m_state;
}

bool ReminderHost::event(QEvent *event)
{
    // A new parent or being shown can bring an AppScope within reach.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        state();
    return QWidget::event(event);
}

void ReminderHost::onDue()
{
    AppState *app = state();
    if (!app)
        return;
    const std::optional<Reminder> &due = app->reminders().dueReminder().value();
    // dismiss empties the due reminder, and that change may come back here with nothing to show.
    if (!due)
        return;
    // A card may still be up when the next reminder arrives. Raising the number makes its wait
    // stale, and m_before keeps the first focus widget, since the focus may by now be on the
    // card's own buttons.
    ++m_timer;
    if (!m_before)
        m_before = QApplication::focusWidget();
    m_shown = *due;
    fill(*due);
    // The card is shown before place runs, because place skips a hidden card.
    m_card->show();
    place();
    m_card->raise();
    detach(closeLater(m_timer), QStringLiteral("Reminder"));
    // The focus moves on the next turn of the event loop, by which time the card may have been
    // dismissed. A disabled Watch can't take the focus, so Close gets it instead.
    QTimer::singleShot(0, this, [this] {
        if (!m_shown)
            return;
        QPushButton *first = m_watch->isEnabled() ? m_watch : m_close;
        first->setFocus(Qt::OtherFocusReason);
    });
}

// Needs m_state to be set. Channels are compared by key, and a key the catalogues don't know gives
// false.
bool ReminderHost::watchable(const Reminder &reminder)
{
    AppState &app = *m_state;
    const std::optional<MediaItem> channel = app.catalogues().byKey(reminder.channelKey);
    if (!channel)
        return false;
    const QList<MediaItem> live = app.liveLists().liveChannels();
    const bool listed = std::any_of(live.cbegin(), live.cend(), [&](const MediaItem &c) { return c.key() == channel->key(); });
    if (listed)
        return true;
    // Outside the list only when the user merely hid it: Kids mode and locked groups ask for the
    // parent first, which a reminder set before them must not skip.
    return !app.kidsMode() && !app.liveLists().isLockedGroup(channel->categoryId());
}

void ReminderHost::fill(const Reminder &reminder)
{
    AppState &app = *m_state;
    const QDateTime start = app.reminders().reminderTime(reminder);
    // The comparison is strict: for a 20:00 start the card says "Starting at" at 19:58 and
    // "Starting now" from 20:00 on.
    m_when->setText(start > app.clock().now()
                        ? Luro::tr(QStringLiteral("Starting at {0}"), {Luro::ltrText(hhmm(start))})
                        : Luro::tr(QStringLiteral("Starting now")));
    // twoLines has to measure with the font the label draws with, so the size and weight of the
    // constructor's style sheet are repeated here and must change together with it.
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(qRound(Ui::u(18)));
    titleFont.setWeight(QFont::ExtraBold);
    // 380 less two margins of 16 leaves 348 units for the text.
    m_title->setText(twoLines(reminder.title, titleFont, qRound(Ui::u(kCardWidth - 32))));
    const std::optional<MediaItem> channel = app.catalogues().byKey(reminder.channelKey);
    m_channel->setVisible(channel.has_value());
    m_channel->setText(channel ? channel->name() : QString());
    m_watch->setText(Luro::tr(QStringLiteral("Watch")));
    m_watch->setEnabled(watchable(reminder));
    m_close->setText(Luro::tr(QStringLiteral("Close")));
}

// Say the first card waits with number 1 and a second reminder raises m_timer to 2: when the first
// wait ends, 1 no longer matches and the newer card stays. The guarded pointer covers a host
// destroyed during the wait.
QCoro::Task<void> ReminderHost::closeLater(quint64 generation)
{
    QPointer<ReminderHost> self(this);
    auto pause = m_state->timers().sleep(kShownFor);
    co_await std::move(pause);
    if (self && self->m_timer == generation)
        self->dismiss();
}

void ReminderHost::dismiss(bool restore)
{
    ++m_timer;
    m_card->hide();
    m_shown.reset();
    if (AppState *app = state())
        app->reminders().dueReminder().setValue(std::nullopt);
    // Emptied even when the focus is not restored, so that the next card records the focus afresh.
    const QPointer<QWidget> before = std::exchange(m_before, nullptr);
    if (restore && before) {
        // Runs on the next turn of the event loop, when the widget may be gone or hidden; it gets
        // the focus only if neither is so.
        QTimer::singleShot(0, this, [before] {
            if (before && before->isVisible())
                before->setFocus(Qt::OtherFocusReason);
        });
    }
}

// Tries the content first, then its descendants. Null means there is no page host, and watch then
// opens nothing.
QWidget *ReminderHost::pageHost() const
{
    if (dynamic_cast<PageHost *>(m_content))
        return m_content;
    for (QWidget *w : m_content->findChildren<QWidget *>()) {
        if (dynamic_cast<PageHost *>(w))
            return w;
    }
    return nullptr;
}

QCoro::Task<void> ReminderHost::watch()
{
    // Copied first, because dismiss empties m_shown.
    const std::optional<Reminder> reminder = m_shown;
    dismiss(false);
    QWidget *host = pageHost();
    // Checked again because the state may have changed since the card was filled, for example by
    // Kids mode starting.
    if (!reminder || !host || !m_state || !watchable(*reminder))
        co_return;
    AppState &app = *m_state;
    const std::optional<MediaItem> channel = app.catalogues().byKey(reminder->channelKey);
    if (!channel)
        co_return;
    QList<MediaItem> list = app.liveLists().liveChannels();
    const auto at = std::find_if(list.cbegin(), list.cend(), [&](const MediaItem &c) { return c.key() == channel->key(); });
    // The third channel of the live list gives index 2 and the player receives the whole list. A
    // channel hidden from the list becomes a playlist of its own with index 0.
    int index = 0;
    if (at == list.cend())
        list = {*channel};
    else
        index = int(at - list.cbegin());
    PlayerPage page;
    // One entry is added per channel in the same order, so the index found above also fits the
    // playlist.
    for (const MediaItem &item : std::as_const(list))
        page.playlist << app.playables().livePlayable(item);
    page.startIndex = index;
    auto playing = Nav::openPlayer(host, std::move(page));
    co_await std::move(playing);
}

bool ReminderHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_shown) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (TvKeys::isBack(key->key())) {
            dismiss();
            return true;
        }
        auto *button = qobject_cast<QPushButton *>(watched);
        // OK is consumed even when the button is disabled, so it isn't handled any further.
        if (button && (button == m_watch || button == m_close) && TvKeys::isOk(key->key())) {
            if (button->isEnabled())
                button->click();
            return true;
        }
    }
    // Qt sends this event before the key press. Accepting it claims the key, so a shortcut bound
    // to it doesn't fire and the press arrives at the branch above.
    if (event->type() == QEvent::ShortcutOverride && m_shown) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (TvKeys::isBack(key->key())) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReminderHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ReminderHost::place()
{
    m_content->setGeometry(rect());
    if (m_card->isHidden())
        return;
    const int edge = qRound(Ui::u(20));
    // At one pixel per unit, a host 1000 wide gives a card of 380 at x 600, and one 300 wide gives
    // 260 at x 20. The inner maximum keeps the width from going negative.
    const int across = qMin(qRound(Ui::u(kCardWidth)), qMax(0, width() - 2 * edge));
    // The title wraps, so the card's height depends on its width and is asked for at the width
    // just chosen.
    const int tall = m_card->layout()->hasHeightForWidth() ? m_card->layout()->heightForWidth(across)
                                                           : m_card->sizeHint().height();
    m_card->setGeometry(width() - edge - across, edge, across, qMax(tall, m_card->minimumSizeHint().height()));
}
