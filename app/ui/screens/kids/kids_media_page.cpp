#include "ui/screens/kids/kids_media_page.h"

#include "i18n.h"
#include "platform/detach.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kids_show_card.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

struct KidsMediaPage::Section
{
    explicit Section(MediaKind k) : kind(k) {}
    MediaKind kind;
    QLabel *heading = nullptr;
    VirtualList *row = nullptr;
    QLabel *empty = nullptr;
    QList<MediaItem> source; // what the state gave last, to see whether anything changed
    QList<MediaItem> items;
};

KidsMediaPage::KidsMediaPage(const KidsSkin &skin, QWidget *parent)
    : QScrollArea(parent), m_skin(skin), m_films(std::make_unique<Section>(MediaKind::movie)),
      m_series(std::make_unique<Section>(MediaKind::series))
{
    setObjectName(QStringLiteral("kids-media-page"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));

    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(column);
    const int side = qRound(Ui::u(24));
    layout->setContentsMargins(side, qRound(Ui::u(12)), side, qRound(Ui::u(24)));
    layout->setSpacing(qRound(Ui::u(10)));
    build(*m_films, QStringLiteral("Movies"));
    build(*m_series, QStringLiteral("TV Shows"));
    for (Section *s : {m_films.get(), m_series.get()}) {
        layout->addWidget(s->heading);
        layout->addWidget(s->row);
        layout->addWidget(s->empty);
    }
    layout->addStretch();
    setWidget(new TvGroup(column));
    widget()->setAutoFillBackground(false);
}

KidsMediaPage::~KidsMediaPage() = default;

void KidsMediaPage::build(Section &section, const QString &title)
{
    const QString sceneText = QColor::fromRgba(m_skin.sceneText).name(QColor::HexArgb);
    section.heading = new QLabel(Luro::tr(title));
    section.heading->setObjectName(QStringLiteral("kids-media-heading-") + mediaKindName(section.kind));
    section.heading->setFont(Layout::textFont(24, 800));
    section.heading->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(sceneText));

    section.row = new VirtualList(Qt::Horizontal);
    section.row->setObjectName(QStringLiteral("kids-media-row-") + mediaKindName(section.kind));
    section.row->setFixedHeight(qRound(Ui::u(230)));
    section.row->setUniformExtent(qRound(Ui::u(170)));
    section.row->setSpacing(14);
    section.row->setFrameShape(QFrame::NoFrame);
    section.row->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    section.row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    section.row->viewport()->setAutoFillBackground(false);
    section.row->setStyleSheet(QStringLiteral("background:transparent;"));
    section.row->setFactory([] { return new KidsShowCard; });
    const Section *s = &section;
    section.row->setBinder([this, s](FocusTile *tile, int index) { bindCard(*s, tile, index); });

    section.empty = new QLabel(Luro::tr(QStringLiteral("Nothing here yet")));
    section.empty->setObjectName(QStringLiteral("kids-media-empty-") + mediaKindName(section.kind));
    section.empty->setFont(Layout::textFont(18, 700));
    section.empty->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(sceneText));
    section.empty->setMinimumHeight(qRound(Ui::u(60)));
    section.row->hide();
}

void KidsMediaPage::bindCard(const Section &section, QWidget *tile, int index)
{
    auto *card = static_cast<KidsShowCard *>(tile);
    const MediaItem item = section.items.at(index);
    KidsCardFields fields;
    fields.skin = m_skin;
    fields.title = item.name();
    fields.image = item.icon();
    QPointer<KidsMediaPage> page(this);
    fields.onTap = [page, item] {
        if (page)
            detach(Nav::playNow(page, item), QStringLiteral("Kids title"));
    };
    card->setFields(std::move(fields));
}

KidsMediaPage::Section &KidsMediaPage::section(MediaKind kind) const
{
    return kind == MediaKind::series ? *m_series : *m_films;
}

VirtualList *KidsMediaPage::row(MediaKind kind) const
{
    return section(kind).row;
}

QLabel *KidsMediaPage::emptyLine(MediaKind kind) const
{
    return section(kind).empty;
}

const QList<MediaItem> &KidsMediaPage::itemsShown(MediaKind kind) const
{
    return section(kind).items;
}

void KidsMediaPage::refresh()
{
    AppState *state = AppScope::tryOf(this);
    if (!state)
        return;
    m_subscribed = true;
    const KidsRule rule = state->kids().kidsRule();
    for (Section *s : {m_films.get(), m_series.get()}) {
        QList<MediaItem> source = state->catalogues().itemsOf(s->kind);
        // The state hands out the same shared list while nothing changed: nothing to redo.
        if (source.isSharedWith(s->source) && !s->source.isEmpty())
            continue;
        QList<MediaItem> allowed;
        allowed.reserve(source.size());
        for (const MediaItem &item : std::as_const(source)) {
            if (rule.allows(item))
                allowed << item;
        }
        s->source = std::move(source);
        s->items = std::move(allowed);
        const bool any = !s->items.isEmpty();
        s->row->setVisible(any);
        s->empty->setVisible(!any);
        s->row->setCount(int(s->items.size()));
    }
}

void KidsMediaPage::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (!m_subscribed)
        refresh();
    if (m_loadAsked)
        return;
    m_loadAsked = true;
    // One frame later, so that the first paint does not wait for the catalogues.
    QTimer::singleShot(16, this, [this] { askCatalogues(); });
}

void KidsMediaPage::askCatalogues()
{
    AppState *state = AppScope::tryOf(this) ? &AppScope::read(this) : nullptr;
    if (!state)
        return;
    for (MediaKind kind : {MediaKind::movie, MediaKind::series})
        detach(state->catalogues().ensureLoaded(kind), QStringLiteral("Kids catalogue"));
}
