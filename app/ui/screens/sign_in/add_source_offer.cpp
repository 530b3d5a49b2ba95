/*
 * Builds the hint shown where there is no content yet and leads from it to the sign-in page. The
 * constructor puts one of two layouts around the same button, and a click starts open() as a
 * detached task. Being static, open() also works for a caller that has no panel.
 */
#include "ui/screens/sign_in/add_source_offer.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

AddSourceOffer::AddSourceOffer(SignInServices &services, Options options, QWidget *parent)
    : QWidget(parent), m_services(services), m_options(options),
      m_button(new PageButton(Luro::tr(QStringLiteral("Add a source")), PageButton::Look::outlined, nullptr,
                              Glyph{QStringLiteral("add")}))
{
    m_button->setObjectName(QStringLiteral("add-source-offer"));
    // A slot cannot wait for a task, so detach lets it run on after the click has been handled.
    connect(m_button, &QPushButton::clicked, this,
            [this] { detach(open(this, m_services), QStringLiteral("add-source offer")); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (options.buttonOnly) {
        m_button->setParent(this);
        layout->addWidget(m_button);
        return;
    }
    auto *content = new QWidget;
    QVBoxLayout *lines = SignInLook::centredColumn(content, 460, options.compact ? 10 : 20, 12);
    QWidget *column = lines->parentWidget();
    // The stretches before and after keep the sentence and the button in the middle of the height.
    lines->addStretch();
    QLabel *sentence = SignInLook::text(
        Luro::tr(QStringLiteral("Nothing to show here yet. Add your TV service or home media server and it will appear here.")),
        options.compact ? 13 : 15, column, true);
    sentence->setObjectName(QStringLiteral("add-source-sentence"));
    sentence->setAlignment(Qt::AlignCenter);
    lines->addWidget(sentence);
    m_button->setParent(column);
    lines->addWidget(m_button, 0, Qt::AlignHCenter);
    lines->addStretch();
    layout->addWidget(SignInLook::scrollArea(content, this));
}

void AddSourceOffer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_focused lets this happen once, so showing the panel again later does not pull the focus
    // back. The zero timer waits until control is back in the event loop, and with the button as
    // its context the call is dropped if the button is destroyed first.
    if (m_options.autofocus && !m_focused) {
        m_focused = true;
        QTimer::singleShot(0, m_button, [button = m_button] { button->setFocus(Qt::OtherFocusReason); });
    }
}

QCoro::Task<void> AddSourceOffer::open(QWidget *context, SignInServices &services)
{
    Navigator *nav = Navigator::of(context);
    // With no navigator above the context nothing opens and the task ends at once.
    if (!nav)
        co_return;
    LoginScreen::Flags flags;
    flags.addingSource = true;
    flags.startAtSourceChoice = true;
    auto *page = new LoginScreen(services, flags, nav);
    auto push = nav->push(page, fadeRoute(QStringLiteral("LoginScreen")));
    co_await std::move(push);
}
