/*
 * Turns the favourites in the TV's status into either one centred message or a horizontal row of
 * tiles. setStatus chooses between the two and calls rebuild only when the list differs from the
 * one last built, so a repeated status leaves the tiles and the focus on them alone. A tap hands
 * the favourite's key to the callback given at construction; nothing is sent to the TV from here.
 * rebuild refills m_shown, m_tiles and m_keys together, so one index means the same favourite in
 * all three.
 */
#include "ui/screens/remote/remote_favourites_strip.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/glyph_view.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Any other kind, an empty or missing one included, gets the film icon.
QString iconOf(const QString &kind)
{
    if (kind == u"external")
        return QStringLiteral("open_in_new");
    if (kind == u"live")
        return QStringLiteral("live_tv");
    return QStringLiteral("movie");
}

QWidget *tileFace(const QJsonObject &favourite)
{
    auto *face = new QWidget;
    auto *column = new QVBoxLayout(face);
    const int pad = qRound(Ui::u(8));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(qRound(Ui::u(4)));
    const QString kind = favourite.value(QStringLiteral("kind")).toString();
    auto *icon = new GlyphView(Glyph{iconOf(kind)}, N3::text(), face);
    icon->setFixedHeight(qRound(Ui::u(40)));
    column->addWidget(icon);
    const QString colour = QStringLiteral("color:%1;background:transparent;");
    if (kind == u"external") {
        auto *caption = new QLabel(Luro::tr(QStringLiteral("Opens outside Luro")), face);
        caption->setObjectName(QStringLiteral("remote-favourite-outside"));
        caption->setFont(Layout::textFont(12, 600));
        caption->setStyleSheet(colour.arg(N3::muted().name()));
        column->addWidget(caption);
    }
    auto *name = new QLabel(favourite.value(QStringLiteral("name")).toString(), face);
    name->setObjectName(QStringLiteral("remote-favourite-name"));
    name->setFont(Layout::textFont(14, 700));
    name->setStyleSheet(colour.arg(N3::text().name()));
    name->setWordWrap(true);
    // Caps a wrapped name at three lines: with a line spacing of 18 the limit is 18 * 3 + 2 = 56
    // pixels, and a longer name is cut there.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 3 + 2);
    column->addWidget(name);
    column->addStretch(1);
    return face;
}

} // namespace

RemoteFavouritesStrip::RemoteFavouritesStrip(std::function<void(QString key)> onPlay, QWidget *parent)
    : QWidget(parent), m_onPlay(std::move(onPlay)), m_text(new QLabel(this)), m_scroll(new QScrollArea(this)), m_row(new QWidget),
      m_rowLayout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("remote-favourites-strip"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_text->setObjectName(QStringLiteral("remote-favourites-text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
    column->addWidget(m_text, 1);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(qRound(Ui::u(kGap)));
    // This stretch must stay the last item: it pushes the tiles to the left, and rebuild inserts
    // in front of it.
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(new TvGroup(m_row));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(qRound(Ui::u(kTileSide)));
    // QScrollArea::setWidget turns the background fill of its widget on, so both fills are cleared
    // only after it, to let the page's backdrop show through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->widget()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    setStatus({});
}

void RemoteFavouritesStrip::setStatus(const QJsonObject &status)
{
    QList<QJsonObject> favourites;
    for (const QJsonValue &value : status.value(QStringLiteral("favourites")).toArray()) {
        // Entries that are not objects are dropped, so a list of nothing else counts as empty
        // below.
        if (value.isObject())
            favourites << value.toObject();
    }
    // The order decides: offline wins over everything, then a missing list means "not reported
    // yet", which differs from an empty one. An empty list with savedFavourites at 3 says they are
    // unavailable; with 0 or no count it explains how to add some.
    QString text;
    if (status.value(QStringLiteral("offline")).toBool())
        text = QStringLiteral("Waiting for the TV connection…");
    else if (!status.contains(QStringLiteral("favourites")))
        text = QStringLiteral("Loading this device’s favourites…");
    else if (favourites.isEmpty() && status.value(QStringLiteral("savedFavourites")).toDouble() > 0)
        text = QStringLiteral("Your saved favourites are not available in this device’s current source yet. Open Favourites on that device to check them.");
    else if (favourites.isEmpty())
        text = QStringLiteral("Add channels to Favourites or shows to My List on the TV. They will appear here.");
    m_text->setText(text.isEmpty() ? QString() : Luro::tr(text));
    m_text->setVisible(!text.isEmpty());
    m_scroll->setVisible(text.isEmpty());
    // While a message shows, the list is emptied so that the old tiles go; the next usable status
    // then differs from m_shown and builds them again.
    if (!text.isEmpty())
        favourites.clear();
    if (favourites != m_shown)
        rebuild(favourites);
}

void RemoteFavouritesStrip::rebuild(const QList<QJsonObject> &favourites)
{
    m_shown = favourites;
    // Deleting a widget also removes its item from the layout, so only the stretch is left in the
    // row.
    for (FocusTile *tile : std::as_const(m_tiles))
        delete tile;
    m_tiles.clear();
    m_keys.clear();
    const int side = qRound(Ui::u(kTileSide));
    for (const QJsonObject &favourite : favourites) {
        const QJsonValue keyValue = favourite.value(QStringLiteral("key"));
        const QString key = keyValue.isDouble() ? QString::number(keyValue.toDouble()) : keyValue.toString();
        auto *tile = new FocusTile(m_row);
        tile->setObjectName(QStringLiteral("remote-favourite"));
        tile->setContent(tileFace(favourite));
        tile->setFixedSize(side, side);
        // The scroll area is at most one tile high, so a tile that grew on focus would be clipped.
        tile->setFocusedScale(1);
        tile->setRadius(Ui::u(12));
        tile->setOnTap([this, key] {
            if (m_onPlay)
                m_onPlay(key);
        });
        // Inserting before the stretch keeps the TV's order: the count is 1 for the first tile,
        // which goes to 0, then 2, so the second goes to 1.
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, tile);
        m_tiles << tile;
        m_keys << key;
    }
}

QString RemoteFavouritesStrip::text() const
{
    // Asks whether the label would show if the strip did, so the answer also holds while the strip
    // itself is not on screen.
    return m_text->isVisibleTo(this) ? m_text->text() : QString();
}
