/*
 * Asks the user for a channel view and saves the answer. pickLiveView() works out which views can
 * be offered and which one is marked, shows the overlay and waits, then stores the choice as two
 * settings, the cascade switch and the view name. The caller gets the chosen id once the saving is
 * over, so it can rebuild from the settings straight away; an empty result means that nothing was
 * chosen.
 */
#include "ui/screens/live/live_view_picker.h"

#include "i18n.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/live/live_views.h"
#include "ui/screens/live/shared/live_overlay.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The id is what gets saved and compared, and also ends the button's object name; the label is
// only shown, after translation.
struct ViewChoice
{
    QString id;
    QString label;
};

// The choices in the order shown; Columns only where the page can show it.
QList<ViewChoice> viewChoices(bool columns)
{
    QList<ViewChoice> choices{{QStringLiteral("cascade"), QStringLiteral("Zodovad")}};
    for (const char *look : {"big", "list", "cards", "showcase"}) {
        const QString id = QString::fromLatin1(look);
        choices.append({id, LiveSimpleLook::name(id)});
    }
    if (columns)
        choices.append({QStringLiteral("columns"), QStringLiteral("Columns")});
    choices.append({QStringLiteral("guide"), QStringLiteral("TV Guide")});
    return choices;
}

// The marked choice: Zodovad while the cascade is on, else the saved view when it is offered,
// else Now and Next.
QString currentChoice(const BrowsePreferences &browse, const QList<ViewChoice> &choices)
{
    if (browse.liveCascade())
        return QStringLiteral("cascade");
    // A saved view can be missing from the list: "columns" saved on a wide page is not offered on
    // a narrow one, and "list" is marked instead.
    const QString saved = browse.liveView();
    const bool offered = std::any_of(choices.begin(), choices.end(), [&](const ViewChoice &c) { return c.id == saved; });
    return offered ? saved : QStringLiteral("list");
}

// Q_OBJECT in a .cpp file needs the .moc include at the end of the file, or the class will not
// link.
class ViewPicker final : public LiveChoiceOverlay
{
    Q_OBJECT
public:
    ViewPicker(const QList<ViewChoice> &choices, const QString &current) : LiveChoiceOverlay(false, 380)
    {
        setObjectName(QStringLiteral("live-view-picker"));
        QWidget *box = panel();
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(24, 22, 24, 22);
        column->setSpacing(8);
        auto *title = new QLabel(Luro::tr(QStringLiteral("Choose view")), box);
        title->setObjectName(QStringLiteral("live-view-title"));
        title->setStyleSheet(
            QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(20))));
        column->addWidget(title);
        auto *buttons = new QWidget(box);
        auto *list = new QVBoxLayout(buttons);
        list->setContentsMargins(0, 6, 0, 0);
        list->setSpacing(6);
        const QColor accent = N3::accent();
        for (const ViewChoice &choice : choices) {
            const bool on = choice.id == current;
            auto *b = new QPushButton(Luro::tr(choice.label), buttons);
            b->setObjectName(QStringLiteral("live-view-") + choice.id);
            b->setFocusPolicy(Qt::StrongFocus);
            b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:14px;"
                                            "padding:8px 16px;font-weight:700;text-align:left;}"
                                            "QPushButton:focus{border:3px solid %4;}")
                                 .arg(on ? accent.name() : QStringLiteral("transparent"),
                                      on ? N3::onAccent().name() : N3::text().name(), accent.name(), N3::text().name()));
            // Copied for the lambda, which outlives both the loop variable and the caller's list.
            const QString id = choice.id;
            connect(b, &QPushButton::clicked, this, [this, id] { close(id); });
            list->addWidget(b);
            // The first button is taken as a fallback and then replaced by the current one. With
            // "list" current, m_first goes from "cascade" to "list", so the picker opens on the
            // marked row.
            if (on || !m_first)
                m_first = b;
        }
        column->addWidget(new TvGroup(buttons, box));
    }

    // Shows the picker over the context and waits for the choice.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, const QList<ViewChoice> &choices,
                                                   const QString &current)
    {
        // This is a plain function and not a coroutine: the picker reads both references in its
        // constructor, before the call returns, so the caller may pass a temporary.
        auto *picker = new ViewPicker(choices, current);
        return presentAndWait(picker, context, picker->m_first);
    }

private:
    // The button handed to presentAndWait() as the starting point; set by the constructor whenever
    // there is at least one choice.
    QPushButton *m_first = nullptr;
};

} // namespace

QCoro::Task<std::optional<QString>> pickLiveView(QWidget *context)
{
    if (!context)
        co_return std::nullopt;
    // Held weakly because the state may go while the picker is open or a setting is being saved;
    // it is tested again after each wait. The browse reference below is used only before the first
    // one.
    QPointer<AppState> state = &AppScope::read(context);
    const BrowsePreferences &browse = state->settings().browse();
    // The same test that LiveScreen makes for Columns, except that the cascade setting is left
    // out: picking Columns switches the cascade off, so it can be offered while that is on.
    const bool columns = browse.dashboardLayout() == QLatin1String("basic") && !liveColumnsTooNarrow();
    const QList<ViewChoice> choices = viewChoices(columns);
    auto picking = ViewPicker::ask(context, choices, currentChoice(browse, choices));
    const std::optional<QString> chosen = co_await std::move(picking);
    // With the state gone nothing can be saved, but the choice is still returned.
    if (!chosen || !state)
        co_return chosen;
    const bool cascade = *chosen == QLatin1String("cascade");
    auto storing = state->settings().browse().setLiveCascade(cascade);
    co_await std::move(storing);
    // Picking "cards" stores cascade off and then "cards"; picking "cascade" stores only the
    // switch and leaves the saved view name as it was, since "cascade" is not a value for that
    // setting.
    if (!cascade && state) {
        auto saving = state->settings().browse().setLiveView(*chosen);
        co_await std::move(saving);
    }
    // Comes after both saves, so listeners do not see the new switch with the old view name.
    if (state)
        state->notifyListeners();
    co_return chosen;
}

#include "live_view_picker.moc"
