// The three questions asked of the full guide: top picks, the sport list and search, and the
// hits they answer with.
#include "services/guide/guide_index.h"

#include "platform/background.h"
#include "platform/ecma_regex.h"
#include "services/guide/guide_titles.h"
#include "services/guide/no_spoilers.h"
#include "services/region.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <algorithm>
#include <array>
#include <vector>

// What one top-picks computation is asked with.
struct GuidePicksAsk
{
    quint64 listId = 0;
    QString key;
    QRegularExpression bigMatch;
    QString regionSport;
    TextSet categories;
    TextSet channels;
    TextSet favourites;
    QStringList ownWords;
    QStringList interests;
    TextSet recent;
    QString source;
};

namespace {

using namespace std::chrono_literals;

// The genre words an interest list may hold besides the sport kinds, each with its pattern over
// the lower-cased title, categories and channel name.
struct InterestRule
{
    QStringView name;
    QRegularExpression pattern;
};

const std::array<InterestRule, 6> &interestRules()
{
    static const std::array<InterestRule, 6> rules{{
        {u"Films", Ecma::regex(uR"re(\bfilm\b|movie|cinema)re")},
        {u"Drama", Ecma::regex(uR"re(drama|soap)re")},
        {u"Documentaries", Ecma::regex(uR"re(documentar|nature|wildlife|history|science)re")},
        {u"Comedy", Ecma::regex(uR"re(comedy|sitcom|stand-?up)re")},
        {u"Kids", Ecma::regex(uR"re(children|\bkids?\b|animation|cartoon|cbeebies|cbbc|nick|disney)re")},
        {u"News", Ecma::regex(uR"re(\bnews\b|current affairs)re")},
    }};
    return rules;
}

// One interest list made ready for programme after programme: where each sport kind stands in
// it, and its genre words with their patterns in list order.
class InterestList
{
public:
    explicit InterestList(const QStringList &interests)
    {
        m_kindAt.fill(-1);
        for (qsizetype k = 0; k < qsizetype(sportKindNames.size()); ++k)
            m_kindAt[k + 1] = int(interests.indexOf(sportKindNames[k]));
        for (qsizetype i = 0; i < interests.size(); ++i) {
            for (const InterestRule &rule : interestRules()) {
                if (interests.at(i) == rule.name) {
                    m_genres.push_back({int(i), &rule.pattern});
                    break;
                }
            }
        }
    }

    int indexOf(quint8 kind, const GProg &prog, const QString &channelName) const
    {
        if (kind < m_kindAt.size() && m_kindAt[kind] >= 0)
            return m_kindAt[kind];
        if (m_genres.empty())
            return -1;
        QString text = prog.title;
        text += u' ';
        text += prog.cats.join(u' ');
        text += u' ';
        text += channelName;
        text = std::move(text).toLower();
        for (const Genre &genre : m_genres) {
            if (genre.pattern->match(text).hasMatch())
                return genre.at;
        }
        return -1;
    }

private:
    struct Genre
    {
        int at;
        const QRegularExpression *pattern;
    };
    std::array<int, sportKindNames.size() + 1> m_kindAt{};
    std::vector<Genre> m_genres;
};

QString joinedSorted(const TextSet &set)
{
    QStringList values = set.values();
    values.sort();
    return values.join(u',');
}

// Lets the event loop run once in the middle of a long walk.
QCoro::Task<void> giveWay()
{
    QCoro::Task<void> turn = QCoro::sleepFor(0ms);
    co_await std::move(turn);
}

using HitsTask = QCoro::Task<std::optional<QList<GuideHit>>>;

// Starts a walk a turn of the event loop later, so that the screen that asked builds with the
// list it had and hears of the new one afterwards. None when the index went, its list is no
// longer the one asked about, or the walk failed.
HitsTask walkLater(QPointer<GuideIndex> self, std::function<bool()> stillAsked, std::function<HitsTask()> walk)
{
    try {
        QCoro::Task<void> later = giveWay();
        co_await std::move(later);
        if (!self || !stillAsked())
            co_return std::nullopt;
        HitsTask walking = walk();
        co_return co_await std::move(walking);
    } catch (...) {
        co_return std::nullopt;
    }
}

std::optional<QString> kindName(quint8 kind)
{
    if (kind == 0 || kind > sportKindNames.size())
        return std::nullopt;
    return sportKindNames[kind - 1].toString();
}

// The words a search looks for: lower-cased, split at white space, two characters or more.
QStringList searchWords(const QString &query)
{
    QStringList words;
    const QString lower = query.toLower();
    qsizetype from = -1;
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool blank = i == lower.size() || lower.at(i).isSpace();
        if (!blank && from < 0)
            from = i;
        if (blank && from >= 0) {
            if (i - from >= 2)
                words.append(lower.mid(from, i - from));
            from = -1;
        }
    }
    return words;
}

// Whether a programme's shown times hold `nowMs`, as GuideHit::isNow reads it.
bool onAt(const GProg &prog, qint64 shiftSecs, qint64 nowMs)
{
    return (prog.start + shiftSecs) * 1000 <= nowMs && (prog.stop + shiftSecs) * 1000 > nowMs;
}

} // namespace

// ---- Hits ----------------------------------------------------------------------------------

// The views compare whole milliseconds: a screen asks them of thousands of hits on a rebuild, and
// making local date-times for that reads the time zone each time.
namespace {

qint64 nowMsOf(const Clock *clock)
{
    return (clock ? *clock : Clock::system()).nowMs();
}

} // namespace

qint64 GuideHit::startMs() const
{
    return (prog.start + qint64(offset.count()) * 60) * 1000;
}

qint64 GuideHit::endMs() const
{
    return (prog.stop + qint64(offset.count()) * 60) * 1000;
}

bool GuideHit::isNow() const
{
    return isNowAt(nowMsOf(clock));
}

bool GuideHit::isNowAt(qint64 nowMs) const
{
    return startMs() <= nowMs && endMs() > nowMs;
}

bool GuideHit::isFuture() const
{
    return startMs() > nowMsOf(clock);
}

bool GuideHit::isPast() const
{
    return endMs() <= nowMsOf(clock);
}

bool GuideHit::isLive() const
{
    return GuideSmarts::isLiveEvent(prog);
}

EpgProgramme GuideHit::programme() const
{
    EpgProgramme out;
    out.title = prog.title;
    out.description = prog.desc;
    out.start = start();
    out.end = end();
    return out;
}

qint64 GuideIndex::guideNow() const
{
    return m_clock.now().toSecsSinceEpoch() - shiftSecs();
}

GuideHit GuideIndex::hitOf(const MediaItem &channel, const GProg &prog, std::optional<QString> sport) const
{
    return GuideHit{channel, NoSpoilers::prog(prog, channel.name()), m_offset, std::move(sport), &m_clock};
}

std::optional<QString> GuideIndex::sportAt(qsizetype pos) const
{
    if (pos < 0 || pos >= m_sportKinds.size())
        return std::nullopt;
    return kindName(m_sportKinds.at(pos));
}

int GuideIndex::interestIndex(qsizetype pos, const MediaItem &channel, const QStringList &interests) const
{
    if (pos < 0 || pos >= m_progs.size())
        return -1;
    const quint8 kind = pos < m_sportKinds.size() ? m_sportKinds.at(pos) : 0;
    return InterestList(interests).indexOf(kind, m_progs.at(pos), channel.name());
}

// ---- Top picks -----------------------------------------------------------------------------

QList<GuideHit> GuideIndex::topPicks(const QRegularExpression &bigMatch, const QString &regionSport,
                                     const TextSet &categories, const TextSet &channels, const TextSet &favourites,
                                     const QStringList &ownWords, const QStringList &interests, const TextSet &recent,
                                     const QString &source)
{
    const QString key = QStringList{
        QString::number(m_listId),
        QString::number(m_offset.count()),
        QString::number(kMaxPicks),
        source,
        joinedSorted(categories),
        joinedSorted(channels),
        interests.join(u','),
        regionSport,
        bigMatch.pattern(),
        ownWords.join(u','),
        QString::number(favourites.size()),
        QString::number(recent.size()),
    }.join(u'|');
    if (m_picksBusy || (key == m_picksKey && m_clock.nowMs() - m_picksAt <= kPicksReuseMs))
        return m_picks;
    if (m_progs.isEmpty())
        return m_picks;
    m_picksBusy = true;
    [[maybe_unused]] QCoro::Task<void> running = runPicks(GuidePicksAsk{
        m_listId, key, bigMatch, regionSport, categories, channels, favourites, ownWords, interests, recent, source});
    return m_picks;
}

QCoro::Task<void> GuideIndex::runPicks(GuidePicksAsk ask)
{
    QPointer<GuideIndex> self(this);
    const QString key = ask.key;
    const quint64 listId = ask.listId;
    HitsTask walking = walkLater(
        self, [this, listId] { return m_listId == listId; },
        [this, ask = std::move(ask)]() mutable { return computePicks(std::move(ask)); });
    std::optional<QList<GuideHit>> picks = co_await std::move(walking);
    if (!self)
        co_return;
    m_picksBusy = false;
    if (!picks)
        co_return;
    m_picks = std::move(*picks);
    m_picksKey = key;
    m_picksAt = m_clock.nowMs();
    emit changed();
}

QCoro::Task<std::optional<QList<GuideHit>>> GuideIndex::computePicks(GuidePicksAsk ask)
{
    QPointer<GuideIndex> self(this);
    const quint64 listId = m_listId;
    const quint64 revision = m_revision;
    const GProgList list = m_progs;
    const QList<qint16> scores = m_pickScores;
    const QList<quint8> kinds = m_sportKinds;

    // The window: tonight's prime time, or the next three hours late in the evening and at night.
    const QDateTime now = m_clock.now();
    const QDate today = now.date();
    QDateTime from(today, QTime(19, 0));
    QDateTime to(today, QTime(23, 30));
    if (now > QDateTime(today, QTime(21, 30)) || now.time().hour() < 5) {
        from = now.addSecs(-20 * 60);
        to = now.addSecs(3 * 3600);
    } else if (now > from) {
        from = now.addSecs(-20 * 60);
    }
    const qint64 shift = shiftSecs();
    const qint64 guideNowSecs = now.toSecsSinceEpoch() - shift;
    const qint64 windowStart = from.toSecsSinceEpoch() - shift;
    const qint64 windowEnd = to.toSecsSinceEpoch() - shift;
    const qint64 nowMs = now.toMSecsSinceEpoch();

    // The channel map as it stands: the walk's pointers into it hold while the index's map is
    // replaced.
    const QHash<QString, MediaItem> map = m_map.channels();
    const InterestList interests(ask.interests);
    const qsizetype interestCount = ask.interests.size();
    const int footballAt = int(ask.interests.indexOf(QStringLiteral("Football")));

    // What a channel brings to every programme on it; programmes of one channel mostly follow
    // each other.
    struct ChannelPart
    {
        const QString *reference = nullptr;
        const MediaItem *channel = nullptr; // none: not mapped or not among the chosen
        int points = 0;
    } last;
    const auto channelPart = [&](const GProg &prog) -> const ChannelPart & {
        if (last.reference && *last.reference == prog.channel)
            return last;
        last = ChannelPart{&prog.channel, nullptr, 0};
        const auto it = map.constFind(prog.channel);
        if (it == map.cend())
            return last;
        const MediaItem &channel = *it;
        if (ask.source == QLatin1String("categories")
            && !ask.categories.contains(channel.categoryId().value_or(QString())))
            return last;
        const QString key = channel.key();
        if (ask.source == QLatin1String("channels") && !ask.channels.contains(key))
            return last;
        last.channel = &channel;
        if (ask.favourites.contains(key))
            last.points += 3;
        if (ask.recent.contains(key))
            last.points += 1;
        if (!ask.ownWords.isEmpty() && Region::groupMatches(channel.name(), ask.ownWords))
            last.points += 1;
        return last;
    };

    struct Candidate
    {
        qsizetype pos;
        int weight;
        bool now;
        const MediaItem *channel;
    };
    std::vector<Candidate> candidates;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i % kWalkStride == kWalkStride - 1) {
            QCoro::Task<void> pause = giveWay();
            co_await std::move(pause);
            if (!self || walkStale(listId, revision))
                co_return std::nullopt;
        }
        const GProg &prog = list.at(i);
        if (guideNowSecs >= prog.stop)
            continue;
        if (prog.start > guideNowSecs && (prog.start < windowStart || prog.start > windowEnd))
            continue;
        const ChannelPart &part = channelPart(prog);
        if (!part.channel)
            continue;
        const int score = i < scores.size() ? scores.at(i) : 0;
        const quint8 kind = i < kinds.size() ? kinds.at(i) : 0;
        const int interest = interestCount == 0 ? -1 : interests.indexOf(kind, prog, part.channel->name());
        if (score <= 0 && interest == -1)
            continue;
        int weight = part.points + (score > 0 ? score : 1);
        if (interest != -1)
            weight += int(interestCount) - interest;
        if (interest != -1 && interest == footballAt)
            weight += 1000;
        if (kind != 0 && kindName(kind) == ask.regionSport
            && ask.bigMatch.match(prog.title + u' ' + prog.desc.value_or(QString())).hasMatch())
            weight += 3;
        if (weight < 3)
            continue;
        candidates.push_back({i, weight, onAt(prog, shift, nowMs), part.channel});
    }

    // On now first, then by weight, then by start, equal ones in guide order. Only the head of
    // that order is wanted: the candidates are taken off a heap one by one, in the order, until
    // 16 distinct titles are found. Result hiding leaves the order alone, so only the hits that
    // may be kept are made.
    const auto after = [&list](const Candidate &a, const Candidate &b) {
        if (a.now != b.now)
            return b.now;
        if (a.weight != b.weight)
            return a.weight < b.weight;
        const qint64 aStart = list.at(a.pos).start, bStart = list.at(b.pos).start;
        return aStart != bStart ? aStart > bStart : a.pos > b.pos;
    };
    std::make_heap(candidates.begin(), candidates.end(), after);
    QList<GuideHit> picks;
    QSet<QString> titles;
    for (auto end = candidates.end(); end != candidates.begin() && picks.size() < kMaxPicks; --end) {
        std::pop_heap(candidates.begin(), end, after);
        const Candidate &candidate = *(end - 1);
        GuideHit hit = hitOf(*candidate.channel, list.at(candidate.pos),
                             kindName(candidate.pos < kinds.size() ? kinds.at(candidate.pos) : 0));
        QString title = hit.prog.title.toLower();
        if (titles.contains(title))
            continue;
        titles.insert(std::move(title));
        picks.append(std::move(hit));
    }
    co_return picks;
}

// ---- The sport list ------------------------------------------------------------------------

QList<GuideHit> GuideIndex::sport()
{
    const bool outOfDate = !m_sportHits || m_sportProgs != m_listId
                           || m_clock.nowMs() - m_sportComputedAt > kSportReuseMs;
    if (outOfDate && !m_progs.isEmpty()) {
        if (!m_sportIdx.isEmpty()) {
            if (!m_sportBusy) {
                m_sportBusy = true;
                [[maybe_unused]] QCoro::Task<void> running = runSport();
            }
        } else {
            m_sportHits = QList<GuideHit>{};
            m_sportComputedAt = m_clock.nowMs();
            m_sportProgs = m_listId;
        }
    }
    return m_sportHits.value_or(QList<GuideHit>{});
}

QCoro::Task<void> GuideIndex::runSport()
{
    QPointer<GuideIndex> self(this);
    const quint64 listId = m_listId;
    HitsTask walking = walkLater(
        self, [this, listId] { return m_listId == listId; }, [this] { return computeSport(); });
    std::optional<QList<GuideHit>> hits = co_await std::move(walking);
    if (!self)
        co_return;
    m_sportBusy = false;
    if (!hits)
        co_return;
    m_sportHits = std::move(*hits);
    m_sportComputedAt = m_clock.nowMs();
    m_sportProgs = listId;
    emit changed();
}

QCoro::Task<std::optional<QList<GuideHit>>> GuideIndex::computeSport()
{
    QPointer<GuideIndex> self(this);
    const quint64 listId = m_listId;
    const quint64 revision = m_revision;
    const GProgList list = m_progs;
    const QList<qsizetype> rows = m_sportIdx;
    const QList<quint8> kinds = m_sportKinds;
    QCoro::Task<std::shared_ptr<const GuideTitles>> making = currentTitles();
    const std::shared_ptr<const GuideTitles> titles = co_await std::move(making);
    if (!self || !titles || walkStale(listId, revision))
        co_return std::nullopt;
    const qint64 nowSecs = guideNow();
    const qint64 windowEnd = nowSecs + kSportAheadSecs;

    const QHash<QString, MediaItem> map = m_map.channels();

    struct Entry
    {
        qsizetype pos;
        quint8 kind;
        const MediaItem *channel;
    };
    std::vector<Entry> entries;
    // The lower-cased title (by its place in the title table) and the start, to the entry's place.
    QHash<std::pair<quint32, qint64>, qsizetype> byEvent;
    for (qsizetype e = 0; e < rows.size(); ++e) {
        if (e % kSportStride == kSportStride - 1) {
            QCoro::Task<void> pause = giveWay();
            co_await std::move(pause);
            if (!self || walkStale(listId, revision))
                co_return std::nullopt;
        }
        const qsizetype pos = rows.at(e);
        const GProg &prog = list.at(pos);
        if (nowSecs >= prog.stop || prog.start > windowEnd)
            continue;
        const quint8 kind = pos < kinds.size() ? kinds.at(pos) : 0;
        if (!kindName(kind))
            continue;
        const auto it = map.constFind(prog.channel);
        if (it == map.cend())
            continue;
        const std::pair<quint32, qint64> event{titles->ofProg.at(pos), prog.start};
        const auto held = byEvent.constFind(event);
        if (held == byEvent.cend()) {
            byEvent.insert(event, qsizetype(entries.size()));
            entries.push_back({pos, kind, &*it});
        } else if (entries[*held].channel->name().size() > it->name().size()) {
            entries[*held] = Entry{pos, kind, &*it};
        }
    }

    // Result hiding and the live test read every title: both go as many at a time as the walk
    // takes rows, and so do the hits, made in their final order.
    const qint64 shift = shiftSecs();
    const qint64 nowMs = m_clock.nowMs();
    struct Placed
    {
        bool now;
        bool live;
        qint64 start;
        qsizetype at; // in entries and hidden
    };
    std::vector<GProg> hidden;
    hidden.reserve(entries.size());
    std::vector<Placed> order;
    order.reserve(entries.size());
    const auto pause = [&](size_t done) -> QCoro::Task<bool> {
        if (done % kSportStride == kSportStride - 1) {
            QCoro::Task<void> turn = giveWay();
            co_await std::move(turn);
            co_return self && !walkStale(listId, revision);
        }
        co_return true;
    };
    for (const Entry &entry : entries) {
        QCoro::Task<bool> pausing = pause(hidden.size());
        if (!co_await std::move(pausing))
            co_return std::nullopt;
        GProg prog = NoSpoilers::prog(list.at(entry.pos), entry.channel->name());
        const bool live = GuideSmarts::isLiveEvent(prog);
        order.push_back({onAt(prog, shift, nowMs), live, prog.start, qsizetype(hidden.size())});
        hidden.push_back(std::move(prog));
    }
    // On now first, then live events, then by start; equal ones in their first place.
    std::sort(order.begin(), order.end(), [](const Placed &a, const Placed &b) {
        if (a.now != b.now)
            return a.now;
        if (a.live != b.live)
            return a.live;
        return a.start != b.start ? a.start < b.start : a.at < b.at;
    });
    QList<GuideHit> hits;
    hits.reserve(qsizetype(order.size()));
    for (const Placed &p : order) {
        QCoro::Task<bool> pausing = pause(size_t(hits.size()));
        if (!co_await std::move(pausing))
            co_return std::nullopt;
        const Entry &entry = entries[size_t(p.at)];
        hits.append(
            GuideHit{*entry.channel, std::move(hidden[size_t(p.at)]), m_offset, kindName(entry.kind), &m_clock});
    }
    co_return hits;
}

// ---- Search --------------------------------------------------------------------------------

QCoro::Task<std::shared_ptr<const GuideTitles>> GuideIndex::currentTitles()
{
    if (m_titles && m_titlesList == m_listId) {
        // co_return of a non-const lvalue moves it out (QCoro's return_value): hand out a copy.
        std::shared_ptr<const GuideTitles> held = m_titles;
        co_return held;
    }
    QPointer<GuideIndex> self(this);
    const quint64 listId = m_listId;
    auto job = [list = m_progs] { return GuideTitles::build(list); };
    QCoro::Task<std::shared_ptr<const GuideTitles>> making = runInBackground(std::move(job));
    std::shared_ptr<const GuideTitles> titles = co_await std::move(making);
    if (!self || m_listId != listId)
        co_return std::shared_ptr<const GuideTitles>();
    m_titles = titles;
    m_titlesList = listId;
    co_return titles;
}

QCoro::Task<QList<GuideHit>> GuideIndex::searchAsync(QString query)
{
    const QStringList words = searchWords(query);
    if (words.isEmpty() || m_progs.isEmpty())
        co_return QList<GuideHit>{};
    QPointer<GuideIndex> self(this);
    const quint64 listId = m_listId;
    const GProgList list = m_progs;
    std::shared_ptr<const GuideTitles> titles;
    try {
        QCoro::Task<std::shared_ptr<const GuideTitles>> making = currentTitles();
        titles = co_await std::move(making);
    } catch (...) {
    }
    if (!self || !titles || m_listId != listId)
        co_return QList<GuideHit>{};

    const qint64 nowSecs = guideNow();
    const qint64 cutOff = nowSecs - kWindowBackSecs;
    // Each distinct title is tested once: 0 not yet, 1 holds every word, 2 does not.
    std::vector<quint8> titleHolds(size_t(titles->lowered.size()), 0);
    const auto holdsWords = [&](qsizetype pos) {
        quint8 &known = titleHolds[titles->ofProg.at(pos)];
        if (known == 0) {
            const QString &title = titles->of(pos);
            const auto inTitle = [&title](const QString &word) { return title.contains(word); };
            known = std::all_of(words.cbegin(), words.cend(), inTitle) ? 1 : 2;
        }
        return known == 1;
    };

    // The best 60 so far, in their order: on now, then later ones by start, then ended ones from
    // the most recent; equal ones by their place in the guide.
    struct Found
    {
        int group;
        qint64 order; // start, or minus start for ended programmes
        qsizetype pos;
        MediaItem channel;
        QString key;
    };
    const auto before = [](const Found &a, const Found &b) {
        return a.group != b.group ? a.group < b.group : a.order < b.order;
    };
    std::vector<Found> found;
    QSet<QString> keys;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i % kWalkStride == kWalkStride - 1) {
            QCoro::Task<void> pause = giveWay();
            co_await std::move(pause);
            if (!self || m_listId != listId)
                co_return QList<GuideHit>{};
        }
        const GProg &prog = list.at(i);
        if (prog.stop < cutOff || !holdsWords(i))
            continue;
        const int group = prog.start <= nowSecs && prog.stop > nowSecs ? 0 : prog.start > nowSecs ? 1 : 2;
        Found candidate{group, group == 2 ? -prog.start : prog.start, i, {}, {}};
        if (found.size() == size_t(kMaxSearchHits) && !before(candidate, found.back()))
            continue;
        const auto it = m_map.channels().constFind(prog.channel);
        if (it == m_map.channels().cend())
            continue;
        candidate.key = it->key() + u'@' + QString::number(prog.start);
        if (keys.contains(candidate.key))
            continue;
        candidate.channel = *it;
        keys.insert(candidate.key);
        found.insert(std::upper_bound(found.begin(), found.end(), candidate, before), std::move(candidate));
        if (found.size() > size_t(kMaxSearchHits)) {
            keys.remove(found.back().key);
            found.pop_back();
        }
    }

    QList<GuideHit> hits;
    hits.reserve(qsizetype(found.size()));
    for (const Found &f : found)
        hits.append(hitOf(f.channel, list.at(f.pos), std::nullopt));
    co_return hits;
}
