/*
 * Builds the source question as one centred column of four buttons with a message line below, and
 * hands each press to the sign-in page. The view keeps no state of its own: the constructor lays
 * out the widgets and wires the clicks, and sync() copies the page's busy flag and message into
 * them. Nothing here listens for changes in the page, so sync() has to be called again after each
 * one.
 */
#include "ui/screens/sign_in/source_choice_view.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SourceChoiceView::SourceChoiceView(LoginScreen &page) : QWidget(&page), m_page(page)
{
    QVBoxLayout *lines = SignInLook::centredColumn(this, 440, 24, 12);
    QWidget *column = lines->parentWidget();
    lines->addStretch();
    lines->addWidget(new Wordmark(Ui::u(40), column), 0, Qt::AlignHCenter);
    QLabel *title = SignInLook::text(Luro::tr(QStringLiteral("What would you like to add?")), 24, column, false, 800);
    title->setAlignment(Qt::AlignCenter);
    lines->addWidget(title);
    QLabel *note = SignInLook::text(Luro::tr(QStringLiteral("You can add or change this later in Settings.")), 14, column, true);
    note->setAlignment(Qt::AlignCenter);
    lines->addWidget(note);
    lines->addSpacing(qRound(Ui::u(8)));

    // The key becomes the object name, while the label is the English text given to Luro::tr(), so
    // a new wording leaves the object name alone.
    const auto make = [column](const char *key, const char *label, PageButton::Look look, const char *icon) {
        auto *b = new PageButton(Luro::tr(QString::fromLatin1(label)), look, column, Glyph{QString::fromLatin1(icon)});
        b->setObjectName(QString::fromLatin1(key));
        return b;
    };
    tvService = make("choice-tv-service", "My TV service", PageButton::Look::filled, "live_tv");
    mediaServer = make("choice-media-server", "My media server at home", PageButton::Look::outlined, "dns");
    examples = make("choice-examples", "See examples", PageButton::Look::outlined, "play_circle");
    notNow = make("choice-not-now", "Not now", PageButton::Look::text, "");
    for (PageButton *b : {tvService, mediaServer, examples, notNow})
        lines->addWidget(b);
    message = new QLabel(column);
    message->setObjectName(QStringLiteral("choice-message"));
    message->setAlignment(Qt::AlignCenter);
    SignInLook::styleMessage(message);
    lines->addWidget(message);
    lines->addStretch();

    // The lambdas hold a plain pointer to the page. The view is the page's child and the context
    // of each connection, so the connections end with it.
    LoginScreen *p = &page;
    connect(tvService, &QPushButton::clicked, this, [p] {
        if (!p->busy())
            p->openForm();
    });
    connect(mediaServer, &QPushButton::clicked, this, [p] {
        if (!p->busy())
            detach(p->openMediaServer(), QStringLiteral("media server step"));
    });
    connect(examples, &QPushButton::clicked, this, [p] { detach(p->seeExamples(), QStringLiteral("examples")); });
    connect(notNow, &QPushButton::clicked, this, [p] { detach(p->skipSource(), QStringLiteral("not now")); });
    // Focus given to the view as a whole lands on the first button.
    setFocusProxy(tvService);
}

void SourceChoiceView::sync(bool examplesAllowed)
{
    const LoginScreen *page = &m_page;
    const bool busy = page->busy();
    for (PageButton *b : {tvService, mediaServer, examples, notNow})
        b->setEnabled(!busy);
    // Hidden rather than disabled when not allowed, so the column closes up around it.
    examples->setVisible(examplesAllowed);
    message->setText(page->message() ? Luro::tr(*page->message()) : QString());
    // Without a message the label is hidden, because an empty visible one would still take a row
    // and its spacing.
    message->setVisible(page->message().has_value());
}
