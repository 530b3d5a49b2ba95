#pragma once

#include "services/guide/gprog.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class XmltvBlockReader;
class XmltvInternTable;

// Cuts <programme> elements out of XMLTV text that arrives in pieces and keeps those of the
// wanted channels inside the time window as GProg records, never holding the document: between
// pieces only an unfinished element (at most 1,048,576 characters) or a 15-character tail stays.
// A programme longer than that is dropped, however the pieces break.
// One thread at a time; a download job owns one parser.
class XmltvStreamParser
{
public:
    // `channelFilter` holds lower-case guide channel ids; empty lets every channel through.
    XmltvStreamParser(qint64 windowStart, qint64 windowEnd, QSet<QString> channelFilter);
    ~XmltvStreamParser();
    XmltvStreamParser(const XmltvStreamParser &) = delete;
    XmltvStreamParser &operator=(const XmltvStreamParser &) = delete;

    // Takes the next piece of decoded text.
    void add(QStringView chunk);
    // Drops what is left of an unfinished element and hands over the programmes collected.
    GProgList finish();

    // Programmes collected so far.
    qsizetype count() const { return m_progs.size(); }
    // Characters carried over to the next piece.
    qsizetype tailLength() const { return m_text.size(); }

    // Where a block lies in the text cut() returned: from its "<programme" up to its end tag.
    struct Span
    {
        qsizetype at;
        qsizetype length;
    };
    // add() without reading the blocks: takes the next piece and hands back the text that holds
    // the blocks it completed, their places in it in `blocks` (null text, no blocks: none). The
    // text carried over then goes into `spare`, whose room is reused when it is not shared.
    QString cut(QStringView chunk, QList<Span> &blocks, QString spare = {});
    // The same for a piece the caller wrote straight after the end of openText(): its last
    // `added` code units.
    QString &openText() { return m_text; }
    QString cutAdded(qsizetype added, QList<Span> &blocks, QString spare = {});

    const QSet<QString> &channelFilter() const { return m_filter; }
    qint64 windowStart() const { return m_windowStart; }
    qint64 windowEnd() const { return m_windowEnd; }
    // The table channel references and categories are interned in; readers of other threads
    // that read this parser's blocks share it.
    XmltvInternTable &internTable() { return *m_interned; }

    static constexpr qsizetype kMaxOpenBlock = 1'048'576;
    static constexpr qsizetype kCarriedTail = 15;
    static constexpr qsizetype kMaxDescription = 220;

private:
    qint64 m_windowStart;
    qint64 m_windowEnd;
    QSet<QString> m_filter;
    std::unique_ptr<XmltvInternTable> m_interned;
    std::unique_ptr<XmltvBlockReader> m_reader;
    GProgList m_progs;
    QList<Span> m_blocks;
    QString m_text;             // the tail, followed by the piece being cut
    qsizetype m_endSearched = 0; // in an open block: how far "</programme>" was looked for
};
