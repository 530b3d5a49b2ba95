/*
 * Asks for a title and a year to search with, in an overlay whose result comes back through a
 * coroutine. The static entry builds the dialog, enters it on the title field and suspends until
 * the answered signal. The Search button, submitting the year field and cancelling all meet in
 * close(), which turns the fields into an answer or none and emits it from the callback it gives
 * to dismiss().
 */
#include "ui/screens/films/fix_artwork_dialog.h"

#include "i18n.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/films/detail_widgets.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *label(const QString &text, double size, int weight, const QColor &colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setFont(Layout::textFont(size, weight));
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
    return l;
}

} // namespace

FixArtworkDialog::FixArtworkDialog(const QString &providerName, const QString &title, const QString &year,
                                   QWidget *parent)
    : OverlayBase(20, parent)
{
    setObjectName(QStringLiteral("fix-artwork"));
    QWidget *box = panel();
    centreInOverlay(this, box);
    // The box takes at most 90 percent of the screen: where Ui::u(480) is 480 and the screen is
    // 500 wide, it gets 450.
    box->setFixedWidth(std::min(qRound(Ui::u(480)), qRound(Ui::screen().width() * 0.9)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(qRound(Ui::u(24)), qRound(Ui::u(22)), qRound(Ui::u(24)), qRound(Ui::u(18)));
    column->setSpacing(qRound(Ui::u(10)));
    column->addWidget(label(Luro::tr(QStringLiteral("Fix artwork")), 20, QFont::Black, N3::text(), box));
    QLabel *provider = label(Luro::tr(QStringLiteral("Provider name: {0}"), {providerName}), 12.5, QFont::Normal,
                             N3::muted(), box);
    provider->setObjectName(QStringLiteral("fix-provider-name"));
    // QLabel would otherwise detect rich text by itself; as plain text, a provider name that
    // contains tags is shown literally.
    provider->setTextFormat(Qt::PlainText);
    column->addWidget(provider);

    column->addWidget(label(Luro::tr(QStringLiteral("Title to search for")), 13, QFont::Bold, N3::text(), box));
    m_title = new TvTextField(box);
    m_title->setObjectName(QStringLiteral("fix-title"));
    m_title->setText(title);
    m_title->setTextInputAction(TvTextField::Action::next);
    column->addWidget(m_title);
    column->addWidget(label(Luro::tr(QStringLiteral("Year (optional)")), 13, QFont::Bold, N3::text(), box));
    m_year = new TvTextField(box);
    m_year->setObjectName(QStringLiteral("fix-year"));
    m_year->setText(year);
    m_year->setInputMethodHints(Qt::ImhDigitsOnly);
    m_year->setTextInputAction(TvTextField::Action::search);
    // Submitting the last field does the same as the Search button, so a search needs no move down
    // to the buttons.
    m_year->setOnSubmitted([this](const QString &) { close(true); });
    column->addWidget(m_year);

    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, qRound(Ui::u(6)), 0, 0);
    row->setSpacing(qRound(Ui::u(12)));
    row->addStretch();
    auto *cancelButton = new DetailButton(DetailButton::Kind::outlined, QStringLiteral("close"),
                                          Luro::tr(QStringLiteral("Cancel")), [this] { close(false); }, buttons);
    cancelButton->setObjectName(QStringLiteral("fix-cancel"));
    auto *search = new DetailButton(DetailButton::Kind::filled, QStringLiteral("search"),
                                    Luro::tr(QStringLiteral("Search")), [this] { close(true); }, buttons);
    search->setObjectName(QStringLiteral("fix-search"));
    row->addWidget(cancelButton);
    row->addWidget(search);
    column->addWidget(buttons);
    FocusTile::markHost(this);
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
}

// The texts are taken by value because a coroutine keeps its own copies of such parameters,
// whatever happens to the caller's strings while it is suspended.
QCoro::Task<std::optional<FixArtworkAnswer>> FixArtworkDialog::ask(QWidget *context, QString providerName,
                                                                   QString title, QString year)
{
    Navigator *nav = Navigator::of(context);
    // Without a navigator around the context, the window itself carries the overlay.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<FixArtworkDialog> dialog = new FixArtworkDialog(providerName, title, year, host);
    dialog->enter(context, dialog->m_title);
    const auto answer = co_await qCoro(dialog.data(), &FixArtworkDialog::answered);
    co_return answer;
}

void FixArtworkDialog::close(bool search)
{
    // Stays empty unless the user searches. A year of " 1999 " becomes "1999" and one of blanks
    // only becomes none, while an empty title is still passed on, as an empty string.
    std::optional<FixArtworkAnswer> answer;
    if (search) {
        const QString year = m_year->text().trimmed();
        answer = FixArtworkAnswer{m_title->text().trimmed(), year.isEmpty() ? std::nullopt : std::optional<QString>(year)};
    }
    dismiss([&] { Q_EMIT answered(std::move(answer)); });
}
