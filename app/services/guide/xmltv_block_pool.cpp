#include "services/guide/xmltv_block_pool.h"

#include "services/guide/large_pages.h"
#include "services/guide/xmltv_block_reader.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Batches given but not yet merged; each holds about one decoded chunk. Room for a few dozen
// lets the giving thread and the readers each go on for a while when the other is held up.
constexpr qsizetype kMaxInFlight = 24;
// The merged list's first room: the programme cap and what the batch that passes it may add, at
// most kMostFirstRoom records.
constexpr qsizetype kCapMargin = 4096;
constexpr qsizetype kMostFirstRoom = 524'288;

struct Batch
{
    quint64 number = 0;
    QString text;
    QList<XmltvStreamParser::Span> blocks;
    qint64 charsAfter = 0;
};

// Room for `more` items after the end of `list`, grown by doubling into fresh room advised as
// large pages (a guide's records come to tens of megabytes).
// The first room is `first` items (room that is never written costs no memory).
template<typename T>
void makeRoom(QList<T> &list, qsizetype more, qsizetype first)
{
    if (list.size() + more <= list.capacity())
        return;
    QList<T> bigger;
    bigger.reserve(std::max({list.capacity() * 2, list.size() + more, first}));
    LargePages::advise(bigger.constData(), size_t(bigger.capacity()) * sizeof(T));
    bigger.append(std::move(list));
    list = std::move(bigger);
}

struct Read
{
    GProgList progs;
    QList<GuideTextFacts> facts;
    qint64 charsAfter = 0;
    qsizetype blocks = 0; // of its batch
};

} // namespace

struct XmltvBlockPool::Shared
{
    qint64 windowStart;
    qint64 windowEnd;
    const QSet<QString> &filter;
    XmltvInternTable &interned;
    qsizetype maxProgrammes;

    std::mutex mutex;
    std::condition_variable work;   // a batch is waiting, or the pool closes
    std::condition_variable merged; // a batch was merged
    std::deque<Batch> waiting;
    std::map<quint64, Read> done; // read, waiting for the batches before them
    std::vector<QString> spare;   // texts of read batches, for reuse
    quint64 nextNumber = 0;
    quint64 nextMerge = 0;
    qsizetype inFlight = 0;
    bool merging = false;     // a worker is appending batches to progs and facts
    qsizetype mergedCount = 0; // programmes merged or being merged
    qsizetype blocksInFlight = 0; // blocks of the batches given and not yet merged or dropped
    bool closing = false;
    std::atomic<bool> capped = false;
    std::atomic<quint64> capBatch = 0;
    qint64 charsAtCap = 0;
    GProgList progs;
    QList<GuideTextFacts> facts;
    std::vector<std::thread> workers;

    Shared(qint64 start, qint64 end, const QSet<QString> &channelFilter, XmltvInternTable &table, qsizetype most)
        : windowStart(start), windowEnd(end), filter(channelFilter), interned(table), maxProgrammes(most)
    {
    }

    // Takes the read batch `number` and merges what is next in order. One worker merges at a
    // time, appending outside the lock so that the others go on reading meanwhile; a batch
    // that arrives while it does is left for it.
    void finished(quint64 number, Read read)
    {
        std::unique_lock lock(mutex);
        done.emplace(number, std::move(read));
        if (merging)
            return;
        merging = true;
        for (auto it = done.find(nextMerge); it != done.end(); it = done.find(nextMerge)) {
            Read next = std::move(it->second);
            done.erase(it);
            const bool keep = !capped.load();
            if (keep) {
                mergedCount += next.progs.size();
                if (mergedCount > maxProgrammes) {
                    capBatch = nextMerge;
                    charsAtCap = next.charsAfter;
                    capped = true;
                }
            }
            ++nextMerge;
            blocksInFlight -= next.blocks;
            lock.unlock();
            if (keep) {
                // Room for the whole list under the programme cap at once, so that it is seldom moved.
                const qsizetype first = std::clamp<qsizetype>(maxProgrammes, 1024, kMostFirstRoom - kCapMargin) + kCapMargin;
                makeRoom(progs, next.progs.size(), first);
                makeRoom(facts, next.facts.size(), first);
                progs.append(std::move(next.progs));
                facts.append(std::move(next.facts));
            }
            next = Read{};
            lock.lock();
            --inFlight;
            merged.notify_all();
        }
        merging = false;
    }
};

XmltvBlockPool::XmltvBlockPool(qint64 windowStart, qint64 windowEnd, const QSet<QString> &channelFilter,
                               XmltvInternTable &interned, qsizetype maxProgrammes, int workers)
    : m_shared(std::make_unique<Shared>(windowStart, windowEnd, channelFilter, interned, maxProgrammes))
{
    for (int i = 0; i < std::max(1, workers); ++i)
        m_shared->workers.emplace_back([this] { work(); });
}

XmltvBlockPool::~XmltvBlockPool()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->closing = true;
    }
    m_shared->work.notify_all();
    for (std::thread &worker : m_shared->workers)
        worker.join();
}

int XmltvBlockPool::defaultWorkers()
{
    return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 3);
}

void XmltvBlockPool::submit(QString text, QList<XmltvStreamParser::Span> blocks, qint64 charsAfter)
{
    Shared &s = *m_shared;
    std::unique_lock lock(s.mutex);
    s.merged.wait(lock, [&s] { return s.inFlight < kMaxInFlight; });
    s.blocksInFlight += blocks.size();
    s.waiting.push_back(Batch{s.nextNumber++, std::move(text), std::move(blocks), charsAfter});
    ++s.inFlight;
    s.work.notify_one();
}

void XmltvBlockPool::wait()
{
    Shared &s = *m_shared;
    std::unique_lock lock(s.mutex);
    s.merged.wait(lock, [&s] { return s.inFlight == 0; });
}

bool XmltvBlockPool::mayPassCap() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->mergedCount + m_shared->blocksInFlight > m_shared->maxProgrammes;
}

bool XmltvBlockPool::capped() const
{
    return m_shared->capped.load();
}

qint64 XmltvBlockPool::charsAtCap() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->charsAtCap;
}

qsizetype XmltvBlockPool::count() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->mergedCount;
}

GProgList XmltvBlockPool::takeProgrammes()
{
    std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->progs, {});
}

QString XmltvBlockPool::spareText()
{
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->spare.empty())
        return {};
    QString text = std::move(m_shared->spare.back());
    m_shared->spare.pop_back();
    return text;
}

QList<GuideTextFacts> XmltvBlockPool::takeFacts()
{
    std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->facts, {});
}

void XmltvBlockPool::work()
{
    Shared &s = *m_shared;
    XmltvBlockReader reader(s.windowStart, s.windowEnd, s.filter, s.interned);
    GuideTextReader texts;
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(s.mutex);
            s.work.wait(lock, [&s] { return !s.waiting.empty() || s.closing; });
            if (s.closing)
                return;
            batch = std::move(s.waiting.front());
            s.waiting.pop_front();
        }
        Read read;
        read.charsAfter = batch.charsAfter;
        read.blocks = batch.blocks.size();
        read.progs.reserve(batch.blocks.size());
        read.facts.reserve(batch.blocks.size());
        // Batches after the one that passed the cap are dropped unread.
        if (!s.capped.load() || batch.number <= s.capBatch.load()) {
            const QStringView text(batch.text);
            XmltvBlockReader::Notes notes;
            for (const XmltvStreamParser::Span &span : std::as_const(batch.blocks)) {
                if (reader.read(text.sliced(span.at, span.length), read.progs, notes))
                    read.facts.append(texts.read(read.progs.constLast(), notes.title, notes.desc));
            }
        }
        {
            std::lock_guard lock(s.mutex);
            // The chunk's text is kept for reuse unless someone else still holds it.
            if (qsizetype(s.spare.size()) < kMaxInFlight && batch.text.isDetached())
                s.spare.push_back(std::move(batch.text));
        }
        const quint64 number = batch.number;
        batch = Batch{};
        s.finished(number, std::move(read));
    }
}
