#pragma once

#include "models/media.h"
#include "ui/screens/kids/kids_skin.h"

#include <QList>
#include <QScrollArea>

#include <memory>

class KidsGlassPanel;
class KidsShadowLabel;
class VirtualList;
struct ResumeEntry;

// The child's recently watched ("kids-recent-screen"): the heading, then "TV" (the kids recent
// channels still among the kid channels and not in a locked group) and "Movies & TV Shows" (the
// resume points Kids mode allows), or "Nothing here yet" when both are empty. OK checks again
// that Kids mode is on and the channel or title is still allowed before it opens anything. No
// card takes the focus by itself. Rebuilt on every change of the state or the library; only the
// cards in view are built. UI thread only.
class KidsRecent final : public QScrollArea
{
    Q_OBJECT
public:
    explicit KidsRecent(const KidsSkin &skin, QWidget *parent = nullptr);
    ~KidsRecent() override;

    const QList<MediaItem> &channels() const;
    const QList<ResumeEntry> &titles() const;
    VirtualList *channelRow() const;
    VirtualList *titleRow() const;
    KidsGlassPanel *emptyPanel() const { return m_empty; }
    KidsShadowLabel *heading() const { return m_heading; }
    // The row's height and a card's width for the page width.
    static QSize cardSizeFor(int width);

    Q_INVOKABLE void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row;
    void build(Row &row, const QString &key, const QString &title);
    void openChannel(const MediaItem &channel);
    void openTitle(const ResumeEntry &entry);
    void size();

    KidsSkin m_skin;
    std::unique_ptr<Row> m_tv;
    std::unique_ptr<Row> m_films;
    KidsShadowLabel *m_heading;
    KidsGlassPanel *m_empty;
    bool m_subscribed = false;
    QSize m_card; // the cards' size in force
};
