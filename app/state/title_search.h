#pragma once

#include "models/media.h"
#include "services/sources/title_forms.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The matching of a typed query against the search texts of one catalogue list, one per item in
// list order (see TitleForms).
//
// Immutable once built; any thread.
class TitleSearchIndex
{
public:
    TitleSearchIndex() = default;
    explicit TitleSearchIndex(QList<MediaItem> items);
    // The items with the forms made for them, in order.
    TitleSearchIndex(QList<MediaItem> items, std::shared_ptr<const TitleForms> forms);

    qsizetype size() const { return m_items.size(); }
    const QList<MediaItem> &items() const { return m_items; }

    // The items whose text holds the folded query: those where it stands at the start first,
    // then the others, at most perKind in all. The walk stops once perKind start matches are
    // found; items for which skip answers true are passed over.
    QList<MediaItem> find(const QString &foldedQuery, int perKind,
                          const std::function<bool(const MediaItem &)> &skip = {}) const;

private:
    QList<MediaItem> m_items;
    std::shared_ptr<const TitleForms> m_forms = std::make_shared<const TitleForms>();
    qsizetype m_end = 0; // where the text of the last item ends
};
