/*
 * Switches a stacked layout between a plain text and an add-source panel. The text exists from
 * construction, but the panel is built on the first showFor(true) and kept for later calls.
 */
#include "ui/screens/live/shared/channels_empty.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QLabel>
#include <QStackedLayout>

ChannelsEmpty::ChannelsEmpty(QString prefix, std::function<QWidget *(QWidget *)> makeOffer, bool compact, QWidget *parent)
    : QWidget(parent), m_prefix(std::move(prefix)), m_makeOffer(std::move(makeOffer)), m_compact(compact),
      m_stack(new QStackedLayout(this)), m_text(new QLabel)
{
    m_text->setObjectName(m_prefix + QStringLiteral("-empty"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_stack->addWidget(m_text);
}

// The offer goes before the sign-in services it was made with.
ChannelsEmpty::~ChannelsEmpty()
{
    // Child widgets are normally deleted in QWidget's destructor, after m_signIn has gone, so the
    // offer is deleted by hand first. Deleting a null offer does nothing.
    delete m_offer;
}

void ChannelsEmpty::showFor(bool nothingAdded)
{
    if (nothingAdded) {
        if (!m_offer) {
            if (m_makeOffer) {
                m_offer = m_makeOffer(nullptr);
            } else {
                m_signIn = std::make_unique<ProgramSignInServices>();
                m_offer = new AddSourceOffer(*m_signIn, AddSourceOffer::Options{false, !m_compact, m_compact});
            }
            m_offer->setObjectName(m_prefix + QStringLiteral("-add-source"));
            m_stack->addWidget(m_offer);
        }
        m_stack->setCurrentWidget(m_offer);
        return;
    }
    // Text, font and colour are set again on each showing, so a changed language or theme is
    // picked up by the next call.
    m_text->setText(Luro::tr(QStringLiteral("No channels in this group")));
    m_text->setFont(Layout::textFont(15, 500));
    m_text->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
    m_stack->setCurrentWidget(m_text);
}
