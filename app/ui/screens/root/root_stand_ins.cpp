/*
 * Builds the thin pages that stand at the start and for help. The language and profile pages are
 * each a StandInScreen, which turns a list of actions into a row of buttons. A press runs the
 * action's closure, which finds the state through the AppScope above the page's parent and hands
 * the resulting task to detach. The closures only change state and never touch the navigator.
 */
#include "ui/screens/root/root_stand_ins.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/storage/profile_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/shell/stand_in_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

StandInScreen::StandInScreen(QString name, QString title, QString text, QList<Action> actions, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_title(std::move(title))
{
    setObjectName(m_name);
    TvFocusPolicy::markScope(this);
    auto *column = new QVBoxLayout(this);
    // The heading is painted by paintEvent and takes no place in the layout, so this deeper top
    // margin is the only room kept for it.
    column->setContentsMargins(qRound(Ui::u(40)), qRound(Ui::u(90)), qRound(Ui::u(40)), qRound(Ui::u(40)));
    column->setSpacing(qRound(Ui::u(20)));
    if (!text.isEmpty()) {
        auto *line = new QLabel(text, this);
        line->setWordWrap(true);
        line->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(17))));
        column->addWidget(line);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(qRound(Ui::u(12)));
    // Only the first button gets the highlighted sheet and the focus. With no actions m_firstFocus
    // stays null and showEvent leaves the focus alone.
    bool first = true;
    for (const Action &action : actions) {
        auto *button = new QPushButton(action.label, this);
        button->setObjectName(action.key);
        button->setStyleSheet(dialogButtonSheet(first));
        connect(button, &QPushButton::clicked, this, action.run);
        row->addWidget(button);
        if (first)
            m_firstFocus = button;
        first = false;
    }
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
}

void StandInScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstFocus)
        focusWhenShown(this, m_firstFocus);
}

void StandInScreen::paintEvent(QPaintEvent *)
{
    StandInPage::paintTitle(this, m_title);
}

namespace RootStandIns {

QWidget *languageQuestion(QWidget *parent)
{
    // The closure outlives this call, so it holds the parent weakly: once the parent is destroyed
    // the pointer is null and a press does nothing.
    QPointer<QWidget> at(parent);
    auto keep = [at] {
        if (at)
            detach(AppScope::read(at).confirmLanguageAsked(), QStringLiteral("Language"));
    };
    return new StandInScreen(QStringLiteral("LanguageAskScreen"), Luro::tr(QStringLiteral("Choose your language")),
                             Luro::tr(QStringLiteral("Luro will use {0}."), {I18n::locale().nativeLanguageName()}),
                             {{Luro::tr(QStringLiteral("Continue")), QStringLiteral("keepLanguage"), keep}}, parent);
}

QWidget *whoIsWatching(QWidget *parent)
{
    // The state is read while the page is being made, so the parent must already lie under the
    // scope here, not just when a button is pressed.
    AppState &state = AppScope::read(parent);
    QList<StandInScreen::Action> picks;
    QPointer<QWidget> at(parent);
    for (const Profile &profile : state.profiles().all()) {
        // The profile is captured by value, so a press does not depend on the list still being as
        // it was when the page was made.
        picks << StandInScreen::Action{profile.name(), QStringLiteral("profile-") + profile.id(), [at, profile] {
                                           if (at)
                                               detach(AppScope::read(at).viewers().pickProfile(profile),
                                                      QStringLiteral("Profile"));
                                       }};
    }
    return new StandInScreen(QStringLiteral("WhoIsWatchingScreen"), Luro::tr(QStringLiteral("Who's watching?")),
                             QString(), picks, parent);
}

QWidget *helpGuide(QString guideId, QWidget *parent)
{
    auto *page = new StandInPage(QStringLiteral("GuideScreen"), Luro::tr(QStringLiteral("Help")), parent);
    // The id is not displayed; it travels with the page as a dynamic property.
    page->setProperty("guideId", guideId);
    return page;
}

} // namespace RootStandIns

