#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class FocusTile;
class QHBoxLayout;
class QLabel;
class QScrollArea;

// The row of a paired TV's favourites on the phone remote, read from the TV's status: a waiting,
// loading or empty text, or one tile per favourite (150 wide, at most 150 high, 8 apart) with the
// icon of its kind, "Opens outside Luro" for an outside link and the name; OK on a tile plays it.
// (The link host's RemoteFavourites computes what the TV offers; this is the phone's view of it.)
// UI thread only.
class RemoteFavouritesStrip final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTileSide = 150;
    static constexpr int kGap = 8;

    explicit RemoteFavouritesStrip(std::function<void(QString key)> onPlay, QWidget *parent = nullptr);

    void setStatus(const QJsonObject &status);
    // The centred text shown instead of tiles, or empty while tiles show.
    QString text() const;
    QList<FocusTile *> tiles() const { return m_tiles; }
    QStringList keys() const { return m_keys; }

private:
    void rebuild(const QList<QJsonObject> &favourites);

    std::function<void(QString)> m_onPlay;
    QLabel *m_text;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<QJsonObject> m_shown;
    QList<FocusTile *> m_tiles;
    QStringList m_keys;
};
