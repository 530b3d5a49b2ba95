#include "services/guide/guide_titles.h"

#include <QHash>

std::shared_ptr<const GuideTitles> GuideTitles::build(const GProgList &list)
{
    auto titles = std::make_shared<GuideTitles>();
    titles->ofProg.resize(list.size());
    QHash<QString, quint32> byTitle;   // every title as written
    QHash<QString, quint32> byLowered; // titles that differ only in case share one entry
    const QString *previous = nullptr;
    quint32 previousAt = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString &title = list.at(i).title;
        // A channel often repeats a title from one programme to the next.
        if (!previous || *previous != title) {
            auto it = byTitle.constFind(title);
            if (it == byTitle.cend()) {
                QString lowered = title.toLower();
                auto same = byLowered.constFind(lowered);
                if (same == byLowered.cend()) {
                    same = byLowered.insert(lowered, quint32(titles->lowered.size()));
                    titles->lowered.append(std::move(lowered));
                }
                it = byTitle.insert(title, *same);
            }
            previous = &title;
            previousAt = *it;
        }
        titles->ofProg[i] = previousAt;
    }
    return titles;
}
