/*
 * Asks whether to take a new version and carries out the answer. showUpdateOffer() works out
 * whether the build can be installed here, waits for UpdateOfferDialog::ask(), then goes one of
 * three ways: the progress dialog, the download page or postponing. Inside the dialog both buttons
 * and cancel() end in close(), whose answered signal is what ask() waits for. The context widget
 * may go away while the question is open, so it is watched through a QPointer.
 */
#include "ui/screens/updates/update_offer.h"

#include "i18n.h"
#include "platform/clock.h"
#include "services/maker_site.h"
#include "services/updates/app_launcher.h"
#include "services/updates/update_service.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/updates/update_progress.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Draws at twice the pixel density so the icon stays sharp on dense screens. For a size of 18 the
// pixmap has 36 x 36 pixels, and with a ratio of 2 the painter still works in 18 x 18 units. The
// ratio must be set before the painter starts on the pixmap.
QIcon glyphIcon(const Glyph &glyph, const QColor &colour, int size)
{
    QPixmap picture(size * 2, size * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    IconGlyphs::paint(p, QRectF(0, 0, size, size), glyph, colour);
    return QIcon(picture);
}

QPushButton *dialogButton(const QString &label, const QString &key, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(key);
    button->setStyleSheet(dialogButtonSheet(filled));
    button->setFocusPolicy(Qt::StrongFocus);
    // With autoDefault on, a focused QPushButton is clicked by Return and Enter, not just by
    // Space.
    button->setAutoDefault(true);
    return button;
}

} // namespace

UpdateOfferDialog::UpdateOfferDialog(const QString &version, bool canInstall, QWidget *parent)
    : OverlayBase(20, parent)
{
    setObjectName(QStringLiteral("update-offer"));
    QWidget *box = panel();
    centreInOverlay(this, box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto *title = new QLabel(Luro::tr(QStringLiteral("A new version of Luro is ready")), box);
    title->setObjectName(QStringLiteral("dialog-title"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(20))));
    // canInstall only changes the wording here; what "Update now" leads to is decided in
    // showUpdateOffer(). The promise of about a minute is made only when the install can run from
    // here.
    const QString body = canInstall
        ? Luro::tr(QStringLiteral("Luro {0} takes about a minute to install. Your login, profiles and settings stay as they are."),
                   {version})
        : Luro::tr(QStringLiteral("Luro {0} is ready. Your login and settings stay as they are."), {version});
    auto *text = new QLabel(body, box);
    text->setObjectName(QStringLiteral("dialog-text"));
    text->setWordWrap(true);
    text->setFixedWidth(qRound(Ui::u(520)));
    text->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(15))));
    column->addWidget(title);
    column->addWidget(text);

    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 6, 0, 0);
    row->addStretch();
    m_later = dialogButton(Luro::tr(QStringLiteral("Later")), QStringLiteral("update-later"), false, buttons);
    m_update = dialogButton(Luro::tr(QStringLiteral("Update now")), QStringLiteral("update-now"), true, buttons);
    const int icon = qRound(Ui::u(18));
    m_update->setIcon(glyphIcon(Glyph{QStringLiteral("system_update"), GlyphStyle::rounded}, N3::onAccent(), icon));
    m_update->setIconSize(QSize(icon, icon));
    row->addWidget(m_later);
    row->addWidget(m_update);
    connect(m_later, &QPushButton::clicked, this, [this] { close(false); });
    connect(m_update, &QPushButton::clicked, this, [this] { close(true); });
    column->addWidget(new TvGroup(buttons, box));
    // Focus given to the dialog itself lands on "Update now".
    setFocusProxy(m_update);
}

void UpdateOfferDialog::close(bool yes)
{
    dismiss([&] { Q_EMIT answered(yes); });
}

// The dialog is hosted by the navigator around the context, or by the context's window when there
// is none. The task finishes only once answered is emitted, and its value is the emitted one.
QCoro::Task<bool> UpdateOfferDialog::ask(QWidget *context, QString version, bool canInstall)
{
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<UpdateOfferDialog> dialog = new UpdateOfferDialog(version, canInstall, host);
    dialog->enter(context, dialog->updateButton());
    const bool yes = co_await qCoro(dialog.data(), &UpdateOfferDialog::answered);
    co_return yes;
}

QString downloadPageAddress()
{
    return MakerSite::issuer() + QStringLiteral("/#download");
}

// The info is taken by value because the coroutine outlives the caller's copy while it waits. A
// null context returns at once, with nothing shown and nothing postponed.
QCoro::Task<void> showUpdateOffer(QWidget *context, UpdateInfo info)
{
    if (!context)
        co_return;
    const QPointer<QWidget> alive = context;
    AppState &state = AppScope::read(context);
    // Worked out once, before asking, so the text the user read and the branch taken below agree
    // even if the dialog stays open for long.
    const bool canInstall = info.canInstall(state.clock());
    auto asking = UpdateOfferDialog::ask(context, info.version, canInstall);
    const bool yes = co_await std::move(asking);
    // With the context gone the answer is dropped: nothing is installed, opened or postponed.
    if (!alive)
        co_return;
    if (yes && canInstall) {
        auto installing = UpdateProgressDialog::open(context, std::move(info));
        co_await std::move(installing);
    } else if (yes) {
        auto opening = openDownload(context, downloadPageAddress());
        co_await std::move(opening);
    } else {
        // Reached by "Later" and by cancelling alike, since both answer false. Each branch moves
        // the info at most once, so it is still whole here.
        auto postponing = state.updates().later(std::move(info));
        co_await std::move(postponing);
    }
}

QCoro::Task<void> openDownload(QWidget *context, QString address)
{
    const QPointer<QWidget> alive = context;
    // The link is tried first, even if the context is already gone; the context is needed only to
    // show the notice. The notice names just the host, as that is short enough to type by hand.
    if (AppLauncher::openLink(address) || !alive)
        co_return;
    SnackBar::show(alive, Luro::tr(QStringLiteral("To get the new version, open {0} in a browser. On a Fire TV, the Downloader app does this."),
                                   {MakerSite::origin().host()}));
}
