/*
 * Builds a reader page for one legal document, entirely in the constructor: date, summary, then
 * the sections in their given order. The texts are translated as the labels are made. A document
 * with an online address also gets a button that passes the address to the platform's link
 * launcher.
 */
#include "ui/screens/settings/legal_document_screen.h"

#include "i18n.h"
#include "platform/platform_services.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The focus ring is never thinner than 2 px, even where the scaled width rounds to 1, so it stays
// distinct from the 1 px resting border. Each further arg() fills the lowest place marker left, so
// the calls must keep the order radius, vertical padding, horizontal padding, font size, ring.
QString outlinedSheet()
{
    const int ring = qMax(2, qRound(Ui::u(2)));
    return QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:%3px;"
                          "padding:%4px %5px;font-size:%6px;font-weight:700;text-align:left;}"
                          "QPushButton:focus{border:%7px solid %1;}")
        .arg(N3::accent().name(), N3::line().name())
        .arg(qRound(Ui::u(10)))
        .arg(qRound(Ui::u(12)))
        .arg(qRound(Ui::u(18)))
        .arg(qRound(Ui::u(15)))
        .arg(ring);
}

QIcon glyphIcon(const QString &name, const QColor &colour, qreal side)
{
    QPixmap icon(qRound(side), qRound(side));
    // A new pixmap starts with undefined content, so it is cleared before the glyph is drawn.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    IconGlyphs::paint(p, QRectF(icon.rect()), Glyph{name, GlyphStyle::rounded}, colour);
    return QIcon(icon);
}

} // namespace

// The base class is initialised before the members, so the title is read while the parameter is
// still whole and only then is the document moved into m_document. Below this point the parameter
// is spent and m_document must be used.
LegalDocumentScreen::LegalDocumentScreen(LuroLegalDocument document, QWidget *parent)
    : ReaderFrame(Luro::tr(document.title), parent), m_document(std::move(document))
{
    setObjectName(QStringLiteral("LegalDocumentScreen"));
    QWidget *content = reader()->widget();
    QVBoxLayout *lines = column();

    QLabel *updated = SignInLook::text(Luro::tr(QStringLiteral("Last updated {0}"), {Luro::tr(m_document.updated)}), 14,
                                       content, true, 700);
    updated->setObjectName(QStringLiteral("legal-updated"));
    lines->addWidget(updated);
    QLabel *summary = SignInLook::text(Luro::tr(m_document.summary), 18, content);
    summary->setObjectName(QStringLiteral("legal-summary"));
    lines->addWidget(summary);
    for (const LegalSection &section : std::as_const(m_document.sections)) {
        lines->addSpacing(qRound(Ui::u(8)));
        QLabel *heading = SignInLook::text(Luro::tr(section.heading), 17, content, false, 900);
        heading->setObjectName(QStringLiteral("legal-heading"));
        lines->addWidget(heading);
        QLabel *body = SignInLook::text(Luro::tr(section.body), 15, content);
        body->setObjectName(QStringLiteral("legal-body"));
        body->setTextInteractionFlags(Qt::NoTextInteraction);
        lines->addWidget(body);
    }
    if (m_document.onlineAddress) {
        lines->addSpacing(qRound(Ui::u(12)));
        m_online = new QPushButton(Luro::tr(QStringLiteral("Read the current online copy")), content);
        m_online->setObjectName(QStringLiteral("legal-online"));
        m_online->setIcon(glyphIcon(QStringLiteral("open_in_new"), N3::accent(), Ui::u(20)));
        m_online->setIconSize(QSize(qRound(Ui::u(20)), qRound(Ui::u(20))));
        m_online->setStyleSheet(outlinedSheet());
        m_online->setFocusPolicy(Qt::StrongFocus);
        m_online->setAutoDefault(true);
        // The click handler keeps its own copy of the address and looks the launcher up at each
        // press; on a platform that offers none, the press does nothing.
        const QUrl address(*m_document.onlineAddress);
        connect(m_online, &QPushButton::clicked, this, [address] {
            if (auto *launcher = PlatformServices::get<LinkLauncher>(PlatformServices::Slot::LinkLauncher))
                launcher->openUrl(address);
        });
        lines->addWidget(m_online, 0, Qt::AlignLeft);
        reader()->setBelow(m_online);
    }
    lines->addStretch(1);
}
