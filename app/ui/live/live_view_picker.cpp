/*
 * Asks for a channel view in a dialog and stores the answer. pickLiveView() reads the view in
 * force, puts a ViewPicker over the page stack or window, and suspends until its answered signal.
 * Buttons, keys and outside clicks all end in close(), which emits that signal once, with an id or
 * with nothing. A chosen id is then written to the browse settings before the state's listeners
 * are notified.
 */
#include "ui/live/live_view_picker.h"

#include "i18n.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/live/live_views.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/n3.h"
#include "ui/ui_scale.h"
#include "ui/widgets/tv_focus.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct ViewChoice
{
    QString id;
    QString label;
};

// Built on the first call and kept. The labels stay untranslated here and are translated as each
// dialog is made, so the list does not fix a language.
const QList<ViewChoice> &viewChoices()
{
    static const QList<ViewChoice> choices{
        {QStringLiteral("cascade"), QStringLiteral("Zodovad")},
        {QStringLiteral("guide"), QStringLiteral("TV Guide")},
        {QStringLiteral("columns"), QStringLiteral("Columns")},
        {QStringLiteral("big"), LiveSimpleLook::name(QStringLiteral("big"))},
        {QStringLiteral("list"), LiveSimpleLook::name(QStringLiteral("list"))},
        {QStringLiteral("cards"), LiveSimpleLook::name(QStringLiteral("cards"))},
        {QStringLiteral("showcase"), LiveSimpleLook::name(QStringLiteral("showcase"))},
    };
    return choices;
}

class PickerPanel final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(N3::line(), 1));
        p.setBrush(N3::surface());
        // The half-pixel inset puts the centre of the 1 px outline in the middle of the edge
        // pixels, so it is neither cut off nor smeared over two.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }
};

class ViewPicker final : public QWidget
{
    Q_OBJECT
public:
    ViewPicker(const QString &current, QWidget *parent) : QWidget(parent), m_panel(new PickerPanel(this))
    {
        setObjectName(QStringLiteral("live-view-picker"));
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
        // At most 90% of the screen's width: at scale 1 a screen 360 wide gives 324 instead of
        // 380.
        m_panel->setFixedWidth(qMin(qRound(Ui::u(380)), qRound(Ui::screen().width() * 0.9)));
        auto *column = new QVBoxLayout(m_panel);
        column->setContentsMargins(24, 22, 24, 22);
        column->setSpacing(8);
        auto *title = new QLabel(Luro::tr(QStringLiteral("Channel view")), m_panel);
        title->setStyleSheet(
            QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(20))));
        column->addWidget(title);
        auto *buttons = new QWidget(m_panel);
        auto *list = new QVBoxLayout(buttons);
        list->setContentsMargins(0, 6, 0, 0);
        list->setSpacing(6);
        const QColor accent = N3::accent();
        for (const ViewChoice &choice : viewChoices()) {
            const bool on = choice.id == current;
            auto *b = new QPushButton(Luro::tr(choice.label), buttons);
            b->setObjectName(QStringLiteral("live-view-") + choice.id);
            b->setFocusPolicy(Qt::StrongFocus);
            b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:14px;"
                                            "padding:8px 16px;font-weight:700;text-align:left;}"
                                            "QPushButton:focus{border:3px solid %4;}")
                                 .arg(on ? accent.name() : QStringLiteral("transparent"),
                                      on ? N3::onAccent().name() : N3::text().name(), accent.name(), N3::text().name()));
            const QString id = choice.id;
            connect(b, &QPushButton::clicked, this, [this, id] { close(id); });
            list->addWidget(b);
            // The first button is the fallback and the one in force replaces it. With "columns"
            // current, m_first is set to "cascade" and then to "columns"; with an id that matches
            // none it stays on "cascade".
            if (on || !m_first)
                m_first = b;
        }
        column->addWidget(new TvGroup(buttons, m_panel));
        setFocusProxy(m_first);
    }

    void close(std::optional<QString> id)
    {
        // A second click or key can arrive before the deferred deletion; the guard keeps answered
        // to a single emission.
        if (m_closed)
            return;
        m_closed = true;
        hide();
        if (Navigator *nav = Navigator::of(this))
            nav->removeOverlay(this);
        // Deletion must be deferred because this can run inside a click handler of one of the
        // picker's own buttons, and the signal below still needs the object.
        deleteLater();
        Q_EMIT answered(id);
    }

Q_SIGNALS:
    void answered(std::optional<QString> id);

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 140));
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
            close(std::nullopt);
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The panel is a direct child, so its geometry and the event position share the picker's
        // coordinates. A press on the panel's bare area does nothing and is not passed on to the
        // page below.
        if (!m_panel->geometry().contains(event->position().toPoint()))
            close(std::nullopt);
    }

private:
    QWidget *m_panel;
    QPushButton *m_first = nullptr;
    bool m_closed = false;
};

} // namespace

QCoro::Task<std::optional<QString>> pickLiveView(QWidget *context)
{
    if (!context)
        co_return std::nullopt;
    QPointer<AppState> state = &AppScope::read(context);
    const BrowsePreferences &browse = state->settings().browse();
    // The cascade flag outranks the stored view id, which may still name an earlier choice.
    const QString current = browse.liveCascade() ? QStringLiteral("cascade") : browse.liveView();
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<ViewPicker> picker = new ViewPicker(current, host);
    if (nav) {
        nav->addOverlay(picker);
    } else {
        // Without a Navigator nothing lays the picker out, so it is sized to the window, shown and
        // raised by hand.
        picker->setGeometry(host->rect());
        picker->show();
        picker->raise();
    }
    if (QWidget *proxy = picker->focusProxy())
        proxy->setFocus(Qt::OtherFocusReason);
    const std::optional<QString> chosen = co_await qCoro(picker.data(), &ViewPicker::answered);
    // A dismissed dialog returns here with nothing stored and no listener called.
    if (!chosen || !state)
        co_return chosen;
    const bool cascade = *chosen == QLatin1String("cascade");
    auto storing = state->settings().browse().setLiveCascade(cascade);
    co_await std::move(storing);
    // Choosing "columns" stores false and then "columns"; choosing "cascade" stores true and
    // leaves the saved view id as it was. The state is checked again after each wait because it
    // may be gone by then.
    if (!cascade && state) {
        auto saving = state->settings().browse().setLiveView(*chosen);
        co_await std::move(saving);
    }
    if (state)
        state->notifyListeners();
    co_return chosen;
}

#include "live_view_picker.moc"
