#pragma once

#include "ui/kit/widgets/tv_focus.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class FocusTile;
class QAbstractScrollArea;

// A titled, sideways strip of cards forming one arrow-key group: the accent bar and title, a
// "See all" button when there is an action for it, and below them a strip that builds only the
// cards in or near view (the row must also lie in or near the view of the page's scroll area)
// and never clips them, so a grown, ringed card may draw beyond it. Focus entering a card scrolls
// the strip to show it. Every card of a row is as wide as the row's item width. UI thread only.
class MediaRow final : public TvGroup
{
    Q_OBJECT
public:
    // Builds the card at a position under the given parent.
    using ItemBuilder = std::function<QWidget *(int index, QWidget *parent)>;

    struct Fields
    {
        QString title;
        int count = 0;
        qreal height = 0;       // of the card strip
        qreal itemWidth = 0;    // of each card
        ItemBuilder itemBuilder;
        std::function<void()> onSeeAll{};
        std::optional<qreal> padding{}; // default Layout::gutter
        std::optional<qreal> gap{};     // default 10 u when compact, else 16 u
        // With it, the cards lie on an opaque band in the page colour (the page behind must be
        // of that colour) that holds their skins and moves the pixels it has drawn when the
        // strip scrolls. The band reaches the first number of pixels up over the header and the
        // second down under the strip, room for a lit card's ring and glow; the row keeps the
        // room below inside itself, taking it from its header's top margin.
        std::optional<std::pair<int, int>> band{};
    };

    MediaRow(Fields fields, QWidget *parent = nullptr);
    ~MediaRow() override;

    const QString &title() const { return m_fields.title; }
    int count() const { return m_fields.count; }
    FocusTile *seeAllButton() const { return m_seeAll; }
    // The built cards by position.
    const QHash<int, QWidget *> &builtCards() const { return m_built; }
    QWidget *cardAt(int index) const { return m_built.value(index); }
    // The widget the cards are laid on (the band, else the strip).
    QWidget *cardsParent() const { return m_cards; }
    // The strip's scroll offset in pixels.
    int offset() const { return m_offset; }
    // Scrolls the strip so the card is in view and builds what is near it.
    void showCard(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Strip;

    // Builds the cards near view and removes those far from it (never the one holding focus).
    void updateCards();
    // The positions near view, or none when the row is far from the page's view.
    std::optional<std::pair<int, int>> nearRange() const;
    int startOf(int index) const;
    QPoint placeOf(int index) const;
    int maxOffset() const;
    void placeCards();
    void onFocusChanged(QWidget *now);
    void followPage();
    // Moves the cards on the band by the pixels it has drawn.
    void scrollBand(int dx);

    const Fields m_fields;
    qreal m_padding;
    qreal m_gap;
    Strip *m_strip;
    QWidget *m_band = nullptr; // under the header and the strip, holding the cards
    QWidget *m_cards;
    FocusTile *m_seeAll = nullptr;
    QHash<int, QWidget *> m_built;
    int m_offset = 0;
    QPointer<QAbstractScrollArea> m_page;
};
