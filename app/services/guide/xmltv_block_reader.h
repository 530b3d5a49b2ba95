#pragma once

#include "services/guide/gprog.h"
#include "services/guide/guide_smarts.h"

#include <QSet>
#include <QString>
#include <QStringView>

#include <memory>
#include <mutex>
#include <optional>

// The one stored instance of each channel reference and category text of a guide, shared by the
// threads that read its programmes. Any thread (it locks).
class XmltvInternTable
{
public:
    XmltvInternTable();
    ~XmltvInternTable();
    XmltvInternTable(const XmltvInternTable &) = delete;
    XmltvInternTable &operator=(const XmltvInternTable &) = delete;

    QString intern(QStringView text);

private:
    struct Set;
    std::mutex m_mutex;
    std::unique_ptr<Set> m_set;
};

// Reads one <programme> block (from "<programme" up to its end tag) into a GProg record, none
// when the programme is malformed, of an unwanted channel or outside the window. Remembers the
// raw channel and category texts it has seen with what they became, and hands out one shared
// category list for programmes whose categories are the same, and one shared text for equal
// titles and for equal descriptions (values as ever; only their storage is shared). One thread
// at a time; a reader per
// parsing thread, all of one guide sharing its intern table.
class XmltvBlockReader
{
public:
    // `channelFilter` holds lower-case guide channel ids; empty lets every channel through.
    XmltvBlockReader(qint64 windowStart, qint64 windowEnd, const QSet<QString> &channelFilter,
                     XmltvInternTable &interned);
    ~XmltvBlockReader();
    XmltvBlockReader(const XmltvBlockReader &) = delete;
    XmltvBlockReader &operator=(const XmltvBlockReader &) = delete;

    // Appends the record of the block to `out` and says so.
    bool read(QStringView block, GProgList &out);
    // The notes of the shared title and description texts the record holds (null where a text
    // is not shared), for GuideTextReader; they last as long as the reader.
    struct Notes
    {
        GuideTextNote *title = nullptr;
        GuideTextNote *desc = nullptr;
    };
    bool read(QStringView block, GProgList &out, Notes &notes);

    static constexpr qsizetype kMaxDescription = 220;

private:
    // The lower-case, interned reference of a raw channel attribute, or a null text when the
    // filter drops it.
    QString channelReference(QStringView raw);
    QString category(QStringView captured);
    QStringList categoryList();

    struct Tables;
    std::unique_ptr<Tables> m_tables;
    qint64 m_windowStart;
    qint64 m_windowEnd;
    const QSet<QString> &m_filter;
    XmltvInternTable &m_interned;
};
