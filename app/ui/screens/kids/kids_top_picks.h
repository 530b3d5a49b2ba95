#pragma once

#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/kids/kids_picks.h"
#include "ui/screens/kids/kids_skin.h"

#include <QList>
#include <QWidget>

class KidsShadowLabel;
class NetImage;
class QVariantAnimation;

// One Top pick: a red area with a play symbol for a link, a white one with the channel's icon
// for a channel, and its label below; a focus-coloured border and glow while focused. OK runs
// the pick's open action. UI thread only.
class KidsPickCard final : public FocusTile
{
    Q_OBJECT
public:
    KidsPickCard(const KidsSkin &skin, KidsPick pick, QWidget *parent = nullptr);

    const KidsPick &pick() const { return m_pick; }

private:
    class Face;
    KidsSkin m_skin;
    KidsPick m_pick;
    NetImage *m_icon = nullptr;
};

// The "Top Picks Now" panel: the title over one row of six slots, or two rows of three (one row
// of three for up to three picks) when asked for two rows; slot i shows pick i. Without picks
// a line asks for a grown-up. UI thread only.
class KidsTopPicksPanel final : public QWidget
{
    Q_OBJECT
public:
    KidsTopPicksPanel(const KidsSkin &skin, QWidget *parent = nullptr);

    // measure: the page height the gaps and title follow.
    void setPicks(QList<KidsPick> picks, qreal measure, bool twoRows, bool focusFirst);
    const QList<KidsPickCard *> &cards() const { return m_cards; }
    // The slot boxes in the panel (tests): rows × columns of them.
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    QRect slotRect(int index) const;
    bool emptyTextShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    qreal gap() const;

    KidsSkin m_skin;
    QList<KidsPick> m_picks;
    QList<KidsPickCard *> m_cards;
    KidsShadowLabel *m_title;
    qreal m_measure = 720;
    int m_rows = 1;
    int m_columns = 6;
    QString m_shownKey;
};
