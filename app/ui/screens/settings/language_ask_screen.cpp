/*
 * Asks for the interface language on a first run. Keeping the device's language only confirms that
 * the question was asked, while choosing another pushes the region screen, whose callback runs
 * completeFirstRun. That step has a fixed order: write the mark, apply the region, close the
 * region screen, tell the state. Once the region screen has gone, chooseAnother restores the
 * earlier language, but only if the question still counts as unanswered.
 */
#include "ui/screens/settings/language_ask_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/region.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "state/first_run.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/settings/region_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr double kAskWidth = 560;

// Pops only while the page is on top of its navigator: if Back has already closed it, or another
// page covers it, a blind pop would take away the wrong page. Null is accepted because callers
// pass a QPointer that may have been cleared.
void closeIfShown(QWidget *page)
{
    if (!page)
        return;
    if (Navigator *nav = Navigator::of(page); nav && nav->top() == page)
        nav->pop();
}

} // namespace

LanguageAskScreen::LanguageAskScreen(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("LanguageAskScreen"));
    TvFocusPolicy::markScope(this);
    auto *content = new PageBackdrop(true);
    QVBoxLayout *column = SignInLook::centredColumn(content, kAskWidth, 24, 16);
    column->addStretch(1);
    m_mark = new Wordmark(Ui::u(34), content);
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    m_title = SignInLook::text(QString(), 28, content, false, 800);
    m_title->setObjectName(QStringLiteral("ask-title"));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    m_text = SignInLook::text(QString(), 16, content, true);
    m_text->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_text);

    m_device = new PageButton(QString(), PageButton::Look::filled, content);
    m_device->setObjectName(QStringLiteral("keepLanguage"));
    connect(m_device, &QPushButton::clicked, this, [this] { detach(useDeviceLanguage(), QStringLiteral("Language")); });
    column->addWidget(m_device);
    m_deviceLine = SignInLook::text(QString(), 14, content, true);
    m_deviceLine->setObjectName(QStringLiteral("ask-device-line"));
    m_deviceLine->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_deviceLine);
    m_choose = new PageButton(QString(), PageButton::Look::outlined, content, Glyph{QStringLiteral("translate")});
    m_choose->setObjectName(QStringLiteral("ask-choose"));
    connect(m_choose, &QPushButton::clicked, this, [this] { detach(chooseAnother(), QStringLiteral("Language")); });
    column->addWidget(m_choose);
    column->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = SignInLook::scrollArea(content, this);
    scroll->setFocusPolicy(Qt::NoFocus);
    page->addWidget(new TvGroup(scroll, this));
    // The labels are created empty and get their words from retranslate, once below and again on
    // each language change, so text set anywhere else would go stale.
    connect(&m_state.appearance().language(), &I18n::changes, this, [this] { retranslate(); });
    retranslate();
}

void LanguageAskScreen::retranslate()
{
    setLayoutDirection(I18n::rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    m_title->setText(Luro::tr(QStringLiteral("Choose your language")));
    m_text->setText(Luro::tr(QStringLiteral("You can change this any time in Settings.")));
    m_device->setText(Luro::tr(QStringLiteral("Use this device's language")));
    // The flag needs a stored region, while the name falls back through regionCode() to OTHER.
    // Until a region is stored, the globe therefore stands beside the name.
    const std::optional<QString> stored = m_state.firstRun().storedRegion();
    const QString flag = stored ? regionFlag(*stored) : QStringLiteral("🌍");
    const QString name = Luro::tr(Region::of(m_state.firstRun().regionCode().value_or(QStringLiteral("OTHER"))).name);
    m_deviceLine->setText(languageOwnName(I18n::current()) + QStringLiteral(" · ") + flag + u' ' + name);
    m_choose->setText(Luro::tr(QStringLiteral("Choose another language or country")));
}

QCoro::Task<void> LanguageAskScreen::useDeviceLanguage()
{
    if (m_accepted)
        co_return;
    // Set before the await, so a second press during the write returns at once. Nothing here
    // resets it, and chooseAnother checks it too.
    m_accepted = true;
    m_device->setEnabled(false);
    m_choose->setEnabled(false);
    auto confirm = m_state.firstRun().confirmLanguageAsked();
    co_await std::move(confirm);
}

// Static because it must not depend on the question screen still existing after an await. The
// strings are taken by value so that they live in the coroutine's frame, and the state must
// outlive the task.
QCoro::Task<void> LanguageAskScreen::completeFirstRun(AppState &state, QWidget *regionScreen, QString region,
                                                      QString language)
{
    QPointer<QWidget> screen(regionScreen);
    auto mark = state.firstRun().writeLanguageAsked();
    co_await std::move(mark);
    try {
        auto apply = state.appearance().applyRegion(std::move(region), std::move(language));
        co_await std::move(apply);
    } catch (...) {
        // A failed apply leaves the question answered all the same: the screen closes and the
        // state is told before the exception goes on to the caller.
        closeIfShown(screen);
        state.firstRun().tellAnswered();
        throw;
    }
    closeIfShown(screen);
    state.firstRun().tellAnswered();
}

QCoro::Task<void> LanguageAskScreen::chooseAnother()
{
    Navigator *nav = Navigator::of(this);
    if (m_accepted || !nav)
        co_return;
    QPointer<LanguageAskScreen> self(this);
    AppState *state = &m_state;
    // The callback has to be passed to the constructor of the very screen it will close, so it
    // reads the pointer from a shared holder that is filled just afterwards.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *regionScreen = new RegionScreen(
        state->firstRun().regionCode().value_or(QStringLiteral("OTHER")), I18n::current(),
        [state, holder](QString region, QString language) {
            return completeFirstRun(*state, holder->data(), std::move(region), std::move(language));
        });
    *holder = regionScreen;
    auto pushing = nav->push(regionScreen, fadeRoute(QStringLiteral("RegionScreen")));
    co_await std::move(pushing);
    // The question screen may be gone by now, which is why the state is reached through a local
    // pointer and self is checked before any member is used.
    if (!self || state->firstRun().languageAsked())
        co_return;
    auto restore = state->appearance().restoreLanguage();
    co_await std::move(restore);
    if (self)
        self->retranslate();
}

void LanguageAskScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusWhenShown(this, m_device);
}
