/*
 * Draws simple placeholder pages: one base widget paints a translated title centred on a
 * transparent background, and the subclasses pass it their object name and title. The favourites
 * page also records the calls made on it, such as the PINs, so that they can be read back through
 * its getters.
 */
#include "ui/screens/kids/kids_pending_pages.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"

#include <QPainter>

KidsPendingPage::KidsPendingPage(QString name, QString title, const KidsSkin &skin, QWidget *parent)
    : QWidget(parent), m_title(Luro::tr(title)), m_skin(skin)
{
    setObjectName(name);
    setAttribute(Qt::WA_TranslucentBackground);
}

void KidsPendingPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(Layout::textFont(Ui::u(28), 800));
    p.setPen(QColor::fromRgba(m_skin.sceneText));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_title);
}

KidsHome::KidsHome(const KidsSkin &skin, std::function<void(QString)> onOpen, bool live, QWidget *parent)
    : KidsPendingPage(live ? QStringLiteral("kids-page-live") : QStringLiteral("kids-page-home"),
                      live ? QStringLiteral("Live TV") : QStringLiteral("Home"), skin, parent),
      m_onOpen(std::move(onOpen)), m_live(live)
{
}

KidsFavourites::KidsFavourites(const KidsSkin &skin, QWidget *parent)
    : KidsPendingPage(QStringLiteral("kids-page-fav"), QStringLiteral("Favourites"), skin, parent)
{
}

bool KidsFavourites::leaveFolder()
{
    // std::exchange clears the flag and returns its old value, so with a folder open the first
    // call gives true and the next gives false.
    return std::exchange(m_folderOpen, false);
}

QCoro::Task<void> KidsFavourites::addContent(std::optional<QString> verifiedPin)
{
    m_addContentPins << verifiedPin;
    co_return;
}

KidsRecent::KidsRecent(const KidsSkin &skin, QWidget *parent)
    : KidsPendingPage(QStringLiteral("kids-page-recent"), QStringLiteral("Recently watched"), skin, parent)
{
}
