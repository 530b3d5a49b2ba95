/*
 * Shows the product line and a loading note, then fills in the licence notices when the registry
 * has collected them. The constructor starts collect detached, and collect keeps the entries and
 * calls showEntries, which builds the labels and signals that they are there.
 */
#include "ui/screens/settings/licence_page.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

LicencePage::LicencePage(LicenceRegistry &registry, QWidget *parent)
    : ReaderFrame(Luro::tr(QStringLiteral("Open-source licences")), parent)
{
    setObjectName(QStringLiteral("LicensePage"));
    QWidget *content = reader()->widget();
    QLabel *product = SignInLook::text(SettingsScreen::kProductName + QLatin1Char(' ') + SettingsScreen::kVersion, 18,
                                       content, false, 800);
    product->setObjectName(QStringLiteral("licence-product"));
    column()->addWidget(product);
    m_loading = SignInLook::text(Luro::tr(QStringLiteral("Loading…")), 15, content, true);
    m_loading->setObjectName(QStringLiteral("licence-loading"));
    column()->addWidget(m_loading);
    // showEntries counts on this stretch being the last item of the column.
    column()->addStretch(1);
    detach(collect(registry), QStringLiteral("Licences"));
}

QCoro::Task<void> LicencePage::collect(LicenceRegistry &registry)
{
    // The page can be closed while the registry is still collecting, so no member is touched after
    // the await until this pointer has been checked.
    QPointer<LicencePage> self(this);
    auto collecting = registry.collect();
    QList<LicenceEntry> entries = co_await std::move(collecting);
    if (!self)
        co_return;
    self->m_entries = std::move(entries);
    self->showEntries();
}

void LicencePage::showEntries()
{
    QWidget *content = reader()->widget();
    QVBoxLayout *lines = column();
    m_loading->hide();
    // Before the stretch at the end.
    int at = lines->count() - 1;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(qRound(Ui::u(13)));
    for (const LicenceEntry &entry : std::as_const(m_entries)) {
        QLabel *packages = SignInLook::text(entry.packages.join(QStringLiteral(", ")), 17, content, false, 900);
        packages->setObjectName(QStringLiteral("licence-packages"));
        // With the constructor's three items in the column, at begins at 2: the spacing takes 2,
        // the heading 3, the text 4, and the next entry starts at 5, with the stretch still last.
        lines->insertSpacing(at++, qRound(Ui::u(10)));
        lines->insertWidget(at++, packages);
        auto *text = new QLabel(entry.text, content);
        text->setObjectName(QStringLiteral("licence-text"));
        // Licence texts can hold angle brackets, which automatic detection could take for markup;
        // plain text also keeps their line breaks.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(mono);
        text->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
        lines->insertWidget(at++, text);
    }
    // Set before the signal, so a listener already finds loaded() true.
    m_loaded = true;
    Q_EMIT entriesShown();
}
