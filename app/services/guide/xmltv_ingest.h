#pragma once

#include "services/guide/gprog.h"
#include "services/guide/guide_smarts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <memory>

class GzipStreamInflater;
class Utf8StreamDecoder;
class XmltvBlockPool;
class XmltvStreamParser;

// A parsed and classified guide: the programmes and, parallel to them, their sport kinds and
// pick scores.
struct XmltvGuide
{
    GProgList progs;
    QList<quint8> sportKinds;
    QList<qint16> pickScores;
};

// The body of an XMLTV document as bytes in, guide programmes out: gzip data (known by its
// magic number) is inflated as it streams, the text is decoded as UTF-8 (bad bytes become
// U+FFFD) and cut into programmes in slices of at most 64 KiB, under the size and programme
// caps. Memory stays bounded by a few slices, the parser's tail and the records kept.
// The caller's thread inflates, decodes and cuts; the programmes are read (with their
// classifier facts) on worker threads of the ingest while it does and while the caller waits for
// further bytes. add() waits for them only where they could pass the programme cap, so that it
// says so on the piece that passes it; count() and finish() wait for all.
// One thread at a time; the download job feeds it from a background worker.
class XmltvIngest
{
public:
    struct Caps
    {
        qint64 maxChars = 629'145'600;    // decoded UTF-16 code units read at most
        qsizetype maxProgrammes = 150'000; // reading stops once more are held
    };
    enum class Stop {
        None,
        SizeCap,      // the slice that passed maxChars was not parsed
        ProgrammeCap, // more than maxProgrammes held
        BadCompression,
    };

    XmltvIngest(qint64 windowStart, qint64 windowEnd, QSet<QString> channelFilter, Caps caps);
    XmltvIngest(qint64 windowStart, qint64 windowEnd, QSet<QString> channelFilter);
    ~XmltvIngest();
    XmltvIngest(const XmltvIngest &) = delete;
    XmltvIngest &operator=(const XmltvIngest &) = delete;

    // Takes the next bytes of the body; false once reading should stop (the rest is not needed).
    bool add(QByteArrayView bytes);
    // Ends the body and hands over the programmes.
    GProgList finish();
    // finish() followed by classifyGuide over the programmes.
    XmltvGuide finishClassified(const GuideNames &names);
    // After finish(): the classifier's facts of the programmes it handed over, in their order
    // (for classifyGuide).
    const QList<GuideTextFacts> &textFacts() const { return m_facts; }
    // The threads that read programmes (XmltvBlockPool::defaultWorkers() unless set before the
    // first add).
    void setReadingThreads(int threads) { m_threads = threads; }

    Stop stopReason() const { return m_stop; }
    bool stopped() const { return m_stop != Stop::None; }
    qint64 decodedChars() const { return m_chars; }
    qint64 bytesIn() const { return m_bytesIn; }
    qsizetype count() const;
    bool compressed() const { return m_inflater != nullptr; }

    static constexpr qsizetype kSliceBytes = 64 * 1024;

private:
    bool start(QByteArrayView head);
    bool feed(QByteArrayView bytes);
    bool text(QByteArrayView utf8);
    // Cuts the last `added` code units of the parser's open text.
    void cut(qsizetype added);
    // Waits for the programmes read so far where they could pass the programme cap; a passed
    // cap stops the ingest.
    void settle();

    Caps m_caps;
    std::unique_ptr<XmltvStreamParser> m_parser;
    std::unique_ptr<Utf8StreamDecoder> m_decoder;
    std::unique_ptr<GzipStreamInflater> m_inflater;
    std::unique_ptr<XmltvBlockPool> m_pool; // made with the first programme block
    QList<GuideTextFacts> m_facts;
    int m_threads = 0;
    QByteArray m_head; // the first byte, until the second tells whether this is gzip
    bool m_started = false;
    Stop m_stop = Stop::None;
    qint64 m_chars = 0;
    qint64 m_bytesIn = 0;
};
