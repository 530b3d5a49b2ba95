#pragma once

#include "models/media.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class ClampedLabel;
class DetailButton;
class FlowBox;
class MetadataNotifier;
class NetImage;
class QLabel;

// The preview panel beside the browse grid and list: the selected title's backdrop under a dark
// gradient and, from the bottom left, its title, facts, overview (more lines the taller the
// panel), director, cast and the "View movie" or "View show" button. It follows the title's
// metadata at once and asks for full details only after the same title has stayed 400 ms; when
// the content is taller than the panel its top is cut and the button stays. Reads the state
// without following it; made under the state's scope. UI thread only.
class BrowseVodPreview final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFullDetailsAfter{400};

    BrowseVodPreview(MediaItem item, QList<MediaItem> items, QWidget *parent);
    ~BrowseVodPreview() override;

    // Shows another title (and the list it belongs to); a title of another key restarts the pause.
    void setItem(MediaItem item, QList<MediaItem> items);

    const MediaItem &item() const { return m_item; }
    QString titleText() const;
    // The facts as shown, in order ("★ 7.5" for the rating).
    QStringList facts() const;
    QString overviewText() const;
    // The overview's lines at the panel's height (0: not shown).
    int overviewLines() const { return m_overviewLines; }
    QString directorText() const;
    QString castText() const;
    DetailButton *button() const { return m_button; }
    NetImage *backdrop() const { return m_backdrop; }
    // How many full-details lookups the panel started.
    int fullLookups() const { return m_fullLookups; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void present();
    void schedule();
    void place();
    void open();

    MediaItem m_item;
    QList<MediaItem> m_items;
    std::shared_ptr<MetadataNotifier> m_notifier;
    quint64 m_timerRun = 0;
    int m_fullLookups = 0;
    int m_overviewLines = -1;
    QString m_overview;

    NetImage *m_backdrop;
    QWidget *m_shade;
    ClampedLabel *m_title;
    FlowBox *m_facts;
    ClampedLabel *m_overviewLabel = nullptr;
    QLabel *m_director;
    ClampedLabel *m_cast;
    DetailButton *m_button;
};
