/*
 * Shows one button per source kind, or, while folded, a single button in their place. The setters
 * store the new state and call refresh(), which works out looks and visibility again from m_kind
 * and m_expanded. A click changes nothing here: it only runs the owner's callback, so the owner
 * has to answer with setKind() or setExpanded() for the display to move.
 */
#include "ui/screens/sign_in/provider_kind_selector.h"

#include "i18n.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ProviderKindSelector::ProviderKindSelector(QWidget *parent)
    : QWidget(parent), m_chips(new QWidget(this)),
      m_more(new PageButton(Luro::tr(QStringLiteral("I have a playlist or a portal instead")), PageButton::Look::text,
                            this, Glyph{QStringLiteral("tune")}))
{
    setAccessibleName(Luro::tr(QStringLiteral("Source type")));
    struct Entry
    {
        ProviderKind kind;
        const char *key;
        const char *icon;
        const char *label;
    };
    // The labels are kept untranslated; the loop below passes them through Luro::tr when the
    // widget is built.
    static const Entry entries[] = {
        {ProviderKind::xtream, "source-type-xtream", "key", "Address and login"},
        {ProviderKind::m3u, "source-type-m3u", "playlist_play", "Playlist link or file"},
        {ProviderKind::stalker, "source-type-stalker", "tv", "Portal and device ID"},
    };
    // The chips wrap: in the form's narrow column each takes a line of its own.
    auto *row = new QVBoxLayout(m_chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(8)));
    for (const Entry &e : entries) {
        auto *chip = new PageButton(Luro::tr(QString::fromLatin1(e.label)), PageButton::Look::outlined, m_chips,
                                    Glyph{QString::fromLatin1(e.icon)});
        chip->setObjectName(QString::fromLatin1(e.key));
        const ProviderKind kind = e.kind;
        connect(chip, &QPushButton::clicked, this, [this, kind] {
            // Both are tested at click time, since either may change after construction; calling
            // an empty std::function would throw.
            if (m_active && m_onSelected)
                m_onSelected(kind);
        });
        row->addWidget(chip);
        m_chipList.append({kind, chip});
    }
    m_more->setObjectName(QStringLiteral("source-type-more"));
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (m_active && m_onMore)
            m_onMore();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_group = new TvGroup(m_chips, this);
    column->addWidget(m_group);
    column->addWidget(m_more, 0, Qt::AlignHCenter);
    // Comes last because refresh() uses m_group and walks m_chipList.
    refresh();
}

void ProviderKindSelector::setKind(ProviderKind kind)
{
    m_kind = kind;
    refresh();
}

void ProviderKindSelector::setExpanded(bool expanded)
{
    m_expanded = expanded;
    refresh();
}

PageButton *ProviderKindSelector::chip(ProviderKind kind) const
{
    for (const auto &[k, chip] : m_chipList) {
        if (k == kind)
            return chip;
    }
    return nullptr;
}

void ProviderKindSelector::refresh()
{
    for (const auto &[k, chip] : m_chipList) {
        const bool selected = k == m_kind;
        chip->setLook(selected ? PageButton::Look::filled : PageButton::Look::outlined);
        // The empty string takes "Selected" off the chip that held it before.
        chip->setAccessibleDescription(selected ? Luro::tr(QStringLiteral("Selected")) : QString());
    }
    // The group and the single button are shown in turn, never both.
    m_group->setVisible(m_expanded);
    m_more->setVisible(!m_expanded);
}
