#pragma once

#include "services/guide/gprog.h"
#include "services/guide/guide_smarts.h"
#include "services/guide/xmltv_stream_parser.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class XmltvInternTable;

// Reads the programme blocks cut from a guide on worker threads of its own, with the classifier's
// facts of each programme, and merges the programmes back in document order: the blocks of one
// chunk form a batch, and batch n is merged after every batch given before it. Once the merged
// list holds more than `maxProgrammes`, the batches after the one that passed it are dropped.
// The owner's thread gives batches and waits; the workers live as long as the pool.
class XmltvBlockPool
{
public:
    XmltvBlockPool(qint64 windowStart, qint64 windowEnd, const QSet<QString> &channelFilter,
                   XmltvInternTable &interned, qsizetype maxProgrammes, int workers);
    ~XmltvBlockPool();
    XmltvBlockPool(const XmltvBlockPool &) = delete;
    XmltvBlockPool &operator=(const XmltvBlockPool &) = delete;

    // The blocks of the next chunk, in `text`, with the decoded-character total after that chunk.
    // Waits while a few batches are already waiting to be read, so memory stays bounded.
    void submit(QString text, QList<XmltvStreamParser::Span> blocks, qint64 charsAfter);
    // Waits until every batch given is read and merged.
    void wait();
    // A text buffer a read batch left behind, or a null text: the next chunk's text can reuse its
    // room instead of asking the allocator for as much again.
    QString spareText();

    // Whether the merged list passed maxProgrammes (may turn true while batches are read).
    bool capped() const;
    // Whether it has passed or may yet pass it with the batches not merged so far (a block gives
    // at most one programme); while not, capped() stays false whatever they hold.
    bool mayPassCap() const;
    // The decoded-character total after the batch that passed it.
    qint64 charsAtCap() const;
    // Programmes merged so far.
    qsizetype count() const;

    // After wait(): the merged programmes and, parallel to them, their facts.
    GProgList takeProgrammes();
    QList<GuideTextFacts> takeFacts();

    // One worker fewer than the cores, at least one and at most three: the owner's thread inflates
    // and cuts meanwhile.
    static int defaultWorkers();

private:
    struct Shared;
    void work();

    std::unique_ptr<Shared> m_shared;
};
