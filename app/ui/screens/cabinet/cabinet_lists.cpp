/*
 * Builds the cabinet's title lists: stored keys looked up in the catalogues, the latest additions,
 * the list without repeats and the search answers. The three classes keep results under a key made
 * of a version or name and the list's length, never its contents, so a changed list of equal
 * length needs a new version or name to be noticed. They return references to what they hold,
 * which a later call can replace.
 */
#include "ui/screens/cabinet/cabinet_lists.h"

#include "services/storage/library_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// Keeps the order of the keys, so the caller's newest-first order carries through. A key with no
// loaded title is skipped, and an unset categoryId lets titles of every category in.
QList<MediaItem> loadedOfKind(AppState &state, const QStringList &keys, MediaKind kind,
                              const std::optional<QString> &categoryId)
{
    QList<MediaItem> out;
    for (const QString &key : keys) {
        std::optional<MediaItem> item = state.catalogues().byKey(key);
        if (!item || item->kind() != kind)
            continue;
        if (categoryId && item->categoryId() != categoryId)
            continue;
        out << std::move(*item);
    }
    return out;
}

} // namespace

QList<MediaItem> cabinetCarryOn(AppState &state, MediaKind kind, const std::optional<QString> &categoryId)
{
    QStringList keys;
    for (const ResumeEntry &entry : state.library().continueWatching())
        keys << entry.itemKey;
    return loadedOfKind(state, keys, kind, categoryId);
}

QList<MediaItem> cabinetSaved(AppState &state, MediaKind kind, const std::optional<QString> &categoryId)
{
    return loadedOfKind(state, state.library().myList(), kind, categoryId);
}

QList<MediaItem> cabinetJustAdded(const QList<MediaItem> &list)
{
    // Positions are sorted instead of titles, so no MediaItem is moved or copied until the chosen
    // ones are known.
    std::vector<qsizetype> dated;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].added() > 0)
            dated.push_back(i);
    }
    const auto newer = [&list](qsizetype a, qsizetype b) { return list[a].added() > list[b].added(); };
    const auto end = dated.begin() + std::min<std::ptrdiff_t>(30, std::ptrdiff_t(dated.size()));
    // Only the part before end comes out sorted. Titles with equal times come in no fixed order.
    std::partial_sort(dated.begin(), end, dated.end(), newer);
    QList<MediaItem> out;
    out.reserve(end - dated.begin());
    for (auto it = dated.begin(); it != end; ++it)
        out << list[*it];
    return out;
}

namespace {

// A hash of the name as QString::toLower() lower-cases it and of the icon address, made without
// building either string: equal names and icons, equal hashes.
size_t onceHash(const MediaItem &item)
{
    const QString &name = item.name();
    const QChar *text = name.constData();
    const qsizetype length = name.size();
    quint64 h = 0xcbf29ce484222325ULL;
    // FNV-1a steps, taken a code point at a time instead of a byte. What is mixed in must match
    // QString::toLower(): of() compares titles only when their hashes meet, so a mismatch would
    // let a repeat through.
    const auto mix = [&h](char32_t c) { h = (h ^ c) * 0x100000001b3ULL; };
    for (qsizetype i = 0; i < length; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            mix(c >= u'A' && c <= u'Z' ? c + 32 : c);
            continue;
        }
        // Joins a surrogate pair into one code point, since its halves have no lower case of their
        // own, and steps over the second half. A lone surrogate is mixed in as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < length && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        // The one letter whose lower case is two: İ becomes i and a combining dot above.
        if (c == 0x130) {
            mix(u'i');
            mix(0x307);
            continue;
        }
        mix(QChar::toLower(c));
    }
    return qHashMulti(0, h, item.icon().value_or(QString()));
}

// Settles whether an equal hash means an equal title. A missing icon counts as an empty one, as in
// onceHash; icons go first, so names are lower-cased only when those agree.
bool sameMark(const MediaItem &a, const MediaItem &b)
{
    return a.icon().value_or(QString()) == b.icon().value_or(QString()) && a.name().toLower() == b.name().toLower();
}

} // namespace

const QList<MediaItem> &CabinetOnce::of(const QList<MediaItem> &list, quint64 catalogVersion)
{
    const std::pair<quint64, qsizetype> key{catalogVersion, list.size()};
    if (m_for == key)
        return m_kept;
    ++m_walks;
    // The first title of each hash; titles whose hash an unlike title has are told apart by
    // their lower-cased names and icons.
    QHash<size_t, qsizetype> firstOf;
    firstOf.reserve(list.size());
    QSet<std::pair<QString, QString>> unlike;
    std::vector<qsizetype> repeats;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MediaItem &item = list.at(i);
        const size_t hash = onceHash(item);
        const auto first = firstOf.constFind(hash);
        if (first == firstOf.cend()) {
            firstOf.insert(hash, i);
            continue;
        }
        const qsizetype earlier = first.value();
        if (sameMark(list.at(earlier), item)) {
            repeats.push_back(i);
            continue;
        }
        // Two different titles share a hash. firstOf remembers only the first, so both marks go
        // into the set: for A, B, B of one hash, the second B differs from A but is found here and
        // counts as a repeat.
        unlike.insert({list.at(earlier).name().toLower(), list.at(earlier).icon().value_or(QString())});
        const std::pair<QString, QString> mark{item.name().toLower(), item.icon().value_or(QString())};
        if (unlike.contains(mark))
            repeats.push_back(i);
        else
            unlike.insert(mark);
    }
    if (repeats.empty()) {
        // The whole catalogue when nothing repeats: the same shared list, no copy.
        m_kept = list;
    } else {
        QList<MediaItem> kept;
        kept.reserve(list.size() - qsizetype(repeats.size()));
        qsizetype from = 0;
        // Repeats are in ascending order, so the runs between them can be appended whole. With 6
        // titles and repeats 2 and 4, the runs are 0–1, 3 and 5, four titles as reserved.
        for (const qsizetype repeat : repeats) {
            kept.append(list.constBegin() + from, list.constBegin() + repeat);
            from = repeat + 1;
        }
        kept.append(list.constBegin() + from, list.constEnd());
        m_kept = std::move(kept);
    }
    m_for = key;
    return m_kept;
}

const QList<MediaItem> &CabinetJustAddedCache::of(const QList<MediaItem> &list, MediaKind kind,
                                                  const std::optional<QString> &categoryId, quint64 catalogVersion)
{
    // One selection is held at a time, so switching between two kinds or categories selects anew
    // on each switch.
    const Key key{kind, categoryId, catalogVersion, list.size()};
    if (m_for == key)
        return m_result;
    ++m_selections;
    m_result = cabinetJustAdded(list);
    m_for = key;
    return m_result;
}

const QList<MediaItem> &CabinetSearch::of(const QList<MediaItem> &list, const QString &listKey, const QString &text)
{
    // Static, so the returned reference outlives the call.
    static const QList<MediaItem> none;
    const QString wanted = text.trimmed().toLower();
    if (wanted.isEmpty())
        return none;
    // Names and answers belong to one list and are dropped together. m_length starts at −1, so the
    // first search lower-cases the names even under an empty listKey.
    if (listKey != m_for || list.size() != m_length) {
        m_for = listKey;
        m_length = list.size();
        m_answers.clear();
        m_names.clear();
        m_names.reserve(list.size());
        for (const MediaItem &item : list)
            m_names << item.name().toLower();
        ++m_lowerings;
    }
    auto kept = m_answers.constFind(wanted);
    if (kept != m_answers.constEnd())
        return *kept;
    // Typing one letter at a time asks for every prefix: the answers stay few and small.
    if (m_answers.size() >= 64)
        m_answers.clear();
    QList<MediaItem> found;
    // m_names runs parallel to the list, so index i serves both; the walk stops once kLimit titles
    // are found.
    for (qsizetype i = 0; i < m_names.size() && found.size() < kLimit; ++i) {
        if (m_names.at(i).contains(wanted))
            found << list.at(i);
    }
    ++m_walks;
    // The reference points into m_answers, so use it before the next search, which may clear or
    // regrow the hash.
    return *m_answers.insert(wanted, std::move(found));
}
