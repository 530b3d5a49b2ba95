/*
 * Describes the fixed shape of the shipped list and checks a table of rows against it. The shape
 * stands in two tables, blocks() and composition(), and conforms() walks a given list against
 * both. Block order matters: the indexes 0, 1 and 2 are matched to the columns gb, us and arabic
 * of a show. The tables are local statics, built on first use and then only read.
 */
#include "services/kids/kids_built_in_list.h"

#include <QHash>
#include <QSet>

namespace {

const QString kEnDash = QStringLiteral("\u2013");

// Bands are typed with a plain hyphen and stored with the en dash, so "3-5" becomes "3–5".
// conforms() compares them with a row's age as exact text, so the two must use the same dash.
QStringList ageBands(std::initializer_list<const char *> bands)
{
    QStringList out;
    for (const char *band : bands)
        out << QString::fromUtf8(band).replace(QLatin1Char('-'), kEnDash);
    return out;
}

} // namespace

const QList<KidsBuiltInList::Block> &KidsBuiltInList::blocks()
{
    static const QList<Block> table{
        {QStringLiteral("GB"), QStringLiteral("en"), 92},
        {QStringLiteral("US"), QStringLiteral("en"), 89},
        {QStringLiteral("*"), QStringLiteral("ar"), 28},
    };
    return table;
}

const QList<KidsBuiltInList::Show> &KidsBuiltInList::composition()
{
    // The three number columns must add up to the block sizes 92, 89 and 28. If a count here or in
    // blocks() changes alone, no full table can conform.
    static const QList<Show> table{
        {QStringLiteral("Preschool presenter"), 14, 14, 0, ageBands({"0-5"})},
        {QStringLiteral("Preschool play channel"), 10, 10, 0, ageBands({"3-5", "2-6"})},
        {QStringLiteral("Super Simple Songs"), 8, 8, 0, ageBands({"0-5"})},
        {QStringLiteral("Numberblocks"), 8, 8, 0, ageBands({"3-5", "3-6", "5-8"})},
        {QStringLiteral("Cosmic Kids Yoga"), 8, 8, 0, ageBands({"0-5", "3-5", "3-8", "5-8"})},
        {QStringLiteral("Alphablocks"), 7, 7, 0, ageBands({"3-5", "3-6"})},
        {QStringLiteral("Colourblocks"), 6, 6, 0, ageBands({"3-5", "3-6"})},
        {QStringLiteral("Hey Duggee"), 6, 6, 0, ageBands({"0-5", "2-5"})},
        {QStringLiteral("SciShow Kids"), 6, 6, 0, ageBands({"5-8"})},
        {QStringLiteral("Bluey"), 4, 4, 0, ageBands({"3-7"})},
        {QStringLiteral("Sesame Street"), 4, 4, 0, ageBands({"2-6"})},
        {QStringLiteral("Octonauts"), 4, 4, 0, ageBands({"3-7"})},
        {QStringLiteral("CBeebies"), 4, 0, 0, ageBands({"0-5"})},
        {QStringLiteral("PBS KIDS"), 0, 4, 0, ageBands({"3-8"})},
        {QStringLiteral("Preschool show"), 3, 0, 0, ageBands({"0-5"})},
        {QStringLiteral("Arabic series one"), 0, 0, 8, ageBands({"2-6"})},
        {QStringLiteral("Arabic series two"), 0, 0, 8, ageBands({"0-5"})},
        {QStringLiteral("Arabic series three"), 0, 0, 6, ageBands({"0-5"})},
        {QStringLiteral("Arabic series four"), 0, 0, 6, ageBands({"3-7"})},
    };
    return table;
}

const KidsDiscoveryList &KidsBuiltInList::rows()
{
    // Filled only from the maker's reviews; see the header.
    static const KidsDiscoveryList table;
    return table;
}

bool KidsBuiltInList::conforms(const KidsDiscoveryList &table)
{
    if (table.isEmpty())
        return true;
    qsizetype at = 0;
    QSet<QString> days;
    QHash<QString, QHash<int, int>> counts; // show -> block -> rows
    QHash<QString, QSet<QString>> idsByBlock;
    for (int b = 0; b < blocks().size(); ++b) {
        const Block &block = blocks()[b];
        // Checked before a row of the block is read, so table[at] stays in range. With 100 rows
        // the first block fits, the second needs 92 + 89 = 181, and the answer is false.
        if (table.size() < at + block.rows)
            return false;
        QString lastDay;
        QString lastShow;
        QSet<QString> daysOfBlock;
        QSet<QString> showsOfDay;
        for (int i = 0; i < block.rows; ++i, ++at) {
            const KidsDiscoveryEntry &row = table[at];
            if (row.region() != block.region || row.language() != block.language)
                return false;
            if (row.reviewed() != lastDay) {
                // One batch per review day: a day that was left does not come back in the block.
                if (daysOfBlock.contains(row.reviewed()))
                    return false;
                daysOfBlock.insert(row.reviewed());
                // A new day starts with no shows seen, so a show may return on a later day of the
                // same block.
                showsOfDay.clear();
                lastShow.clear();
            }
            // Show by show within a batch: a show that was left does not come back that day.
            if (row.source() != lastShow && showsOfDay.contains(row.source()))
                return false;
            showsOfDay.insert(row.source());
            lastShow = row.source();
            lastDay = row.reviewed();
            days.insert(row.reviewed());
            counts[row.source()][b] += 1;
            idsByBlock[QString::number(b)].insert(row.id());
        }
    }
    // Rows beyond 92 + 89 + 28 = 209 are refused here.
    if (at != table.size() || days.size() != 3)
        return false;
    for (const Show &show : composition()) {
        const QHash<int, int> rowsOf = counts.take(show.name);
        if (rowsOf.value(0) != show.gb || rowsOf.value(1) != show.us || rowsOf.value(2) != show.arabic)
            return false;
    }
    // take() removed the known shows, so what is left is a source composition() does not name.
    if (!counts.isEmpty())
        return false;
    for (const KidsDiscoveryEntry &row : table) {
        for (const Show &show : composition()) {
            if (show.name == row.source() && !show.ages.contains(row.age()))
                return false;
        }
    }
    const QSet<QString> gb = idsByBlock.value(QStringLiteral("0"));
    const QSet<QString> us = idsByBlock.value(QStringLiteral("1"));
    // A set as large as its block means that no id repeats inside it. The 85 common ids leave 7
    // for GB alone and 4 for US alone.
    return QSet<QString>(gb).intersect(us).size() == 85 && gb.size() == 92 && us.size() == 89;
}
