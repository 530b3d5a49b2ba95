/*
 * Wraps one settings row with fixed texts and no trailing control, handing focus and height
 * questions on to it, so that a layout can treat the tile like the row itself.
 */
#include "ui/screens/settings/parent_alerts_tile.h"

#include "i18n.h"
#include "ui/screens/settings/settings_rows.h"

#include <QVBoxLayout>

ParentAlertsTile::ParentAlertsTile(QWidget *parent) : QWidget(parent), m_row(new SettingsListRow(this))
{
    setObjectName(QStringLiteral("parent-alerts-tile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_row);
    m_row->setObjectName(QStringLiteral("settings-row-Parent alerts"));
    m_row->setIcon(Glyph{QStringLiteral("notifications"), GlyphStyle::outlined});
    m_row->setTitle(QStringLiteral("Parent alerts"));
    m_row->setSubtitle(Luro::tr(QStringLiteral("Turn on Parent alerts in Parental controls on your Android phone to "
                                               "receive requests from this device.")));
    m_row->setTrailing(SettingsListRow::Trailing::none);
    // Focus given to the tile lands on the row inside it.
    setFocusProxy(m_row);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height follows from the width through heightForWidth and isn't stretched beyond that.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ParentAlertsTile::heightForWidth(int width) const
{
    return m_row->heightForWidth(width);
}
