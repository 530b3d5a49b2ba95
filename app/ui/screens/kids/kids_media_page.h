#pragma once

#include "models/media.h"
#include "ui/screens/kids/kids_skin.h"

#include <QList>
#include <QScrollArea>

class QLabel;
class VirtualList;

// The kids films and series page: "Movies" and "TV Shows", each a sideways row of cards of the
// titles Kids mode allows, in catalogue order; OK plays a title (or opens its page when nothing
// plays). A kind without an allowed title says "Nothing here yet". The rows build only the cards
// in view. No card takes the focus by itself. UI thread only.
class KidsMediaPage final : public QScrollArea
{
    Q_OBJECT
public:
    explicit KidsMediaPage(const KidsSkin &skin, QWidget *parent = nullptr);
    ~KidsMediaPage() override;

    // The row of a kind and its "Nothing here yet" line; one of them is shown.
    VirtualList *row(MediaKind kind) const;
    QLabel *emptyLine(MediaKind kind) const;
    const QList<MediaItem> &itemsShown(MediaKind kind) const;
    // Whether the catalogues were asked for.
    bool loadAsked() const { return m_loadAsked; }

    Q_INVOKABLE void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Section;
    Section &section(MediaKind kind) const;
    void build(Section &section, const QString &title);
    void bindCard(const Section &section, QWidget *tile, int index);
    void askCatalogues();

    KidsSkin m_skin;
    std::unique_ptr<Section> m_films;
    std::unique_ptr<Section> m_series;
    bool m_loadAsked = false;
    bool m_subscribed = false;
};
