#pragma once

#include "services/guide/gprog.h"

#include <QSet>
#include <QString>

#include <memory>

// Cuts <programme> elements out of XMLTV text that arrives in pieces and keeps those of the
// wanted channels inside the time window as GProg records, never holding the document: between
// pieces only an unfinished element (at most 1,048,576 characters) or a 15-character tail stays.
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

    static constexpr qsizetype kMaxOpenBlock = 1'048'576;
    static constexpr qsizetype kCarriedTail = 15;
    static constexpr qsizetype kMaxDescription = 220;

private:
    void block(QStringView block);
    QString intern(QStringView text);
    // The lower-case, interned reference of a raw channel attribute, or a null text when the
    // filter drops it.
    QString channelReference(QStringView raw);
    QString category(QStringView captured);

    struct Tables;
    std::unique_ptr<Tables> m_tables;
    qint64 m_windowStart;
    qint64 m_windowEnd;
    QSet<QString> m_filter;
    GProgList m_progs;
    QString m_text;             // the tail, followed by the piece being cut
    qsizetype m_endSearched = 0; // in an open block: how far "</programme>" was looked for
};
