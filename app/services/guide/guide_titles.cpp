#include "services/guide/guide_titles.h"

#include <QHash>

std::shared_ptr<const GuideTitles> GuideTitles::build(const GProgList &list)
{
    auto titles = std::make_shared<GuideTitles>();
    titles->ofProg.resize(list.size());
    QHash<QString, quint32> seen;
    const QString *previous = nullptr;
    quint32 previousAt = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString &title = list.at(i).title;
        // A channel often repeats a title from one programme to the next.
        if (!previous || *previous != title) {
            auto it = seen.constFind(title);
            if (it == seen.cend()) {
                it = seen.insert(title, quint32(titles->lowered.size()));
                titles->lowered.append(title.toLower());
            }
            previous = &title;
            previousAt = *it;
        }
        titles->ofProg[i] = previousAt;
    }
    return titles;
}
