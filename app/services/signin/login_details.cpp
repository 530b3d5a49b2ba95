/*
 * Finds a server address, user name and password in text recognised from a picture, using both the
 * plain text and the places of its words. rows() levels the word boxes and groups them into rows
 * of phrases; fromPlaces() pairs labels with the values beside or below them, and the same rows
 * are also joined to text for LoginTextReader. readLoginDetails() takes each field from the first
 * of these sources that has it, and finish() repairs the combined result. Without word boxes the
 * plain text alone is used.
 */
#include "services/signin/login_details.h"

#include "platform/ecma_regex.h"
#include "services/signin/login_labels.h"
#include "services/signin/pattern_match.h"
#include "services/signin/setup_code.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using LoginDetailsReader::Cell;
using LoginDetailsReader::Row;

double cellHeight(const Cell &cell)
{
    return cell.bottom - cell.top;
}

double cellMiddle(const Cell &cell)
{
    return (cell.top + cell.bottom) / 2;
}

// The median slope of the lines of two or more words, from their first to their last word.
double skewOf(const QList<QList<ReadWord>> &lines)
{
    std::vector<double> slopes;
    for (const QList<ReadWord> &line : lines) {
        if (line.size() < 2)
            continue;
        const ReadWord &a = line.first();
        const ReadWord &b = line.last();
        // Taken between the middles of the two words. The test below wants them at least three
        // word heights apart, since over a short distance a small error in a box gives a large
        // slope.
        const double dx = (b.left + b.right) / 2 - (a.left + a.right) / 2;
        const double h = a.bottom - a.top;
        // A word of no height (or a reversed box) would give an infinite or undefined slope.
        if (!(h > 0) || dx == 0 || !(std::abs(dx) >= 3 * h))
            continue;
        // With middles at (10, 100) and (410, 108) this is 8 / 400 = 0.02.
        const double slope = ((b.top + b.bottom) / 2 - (a.top + a.bottom) / 2) / dx;
        if (std::isfinite(slope))
            slopes.push_back(slope);
    }
    if (slopes.empty())
        return 0;
    std::sort(slopes.begin(), slopes.end());
    // The median keeps a few badly read lines from tilting the whole picture. Of an even number of
    // slopes the upper middle one is taken.
    return slopes[slopes.size() / 2];
}

double typicalHeight(const QList<ReadWord> &words)
{
    std::vector<double> heights;
    heights.reserve(size_t(words.size()));
    for (const ReadWord &w : words) {
        const double h = w.bottom - w.top;
        heights.push_back(std::isnan(h) ? 0 : h);
    }
    std::sort(heights.begin(), heights.end());
    // The list must not be empty, which rows() sees to by returning early. The floor of 4 keeps
    // the row limit there at 2 or more when heights are tiny or unusable.
    return std::max(4.0, heights[heights.size() / 2]);
}

bool isLabelCell(const Cell &cell)
{
    return LoginLabels::labelOf(cell.text).has_value();
}

// Judges the horizontal place alone; the caller has already chosen a lower row. For a label from
// 100 to 150 with h 20, a cell starting at 170 is accepted in a plain row (80 to 180) but refused
// under a header, where its left edge must be less than 30 away, as the next column may be close.
bool standsUnder(const Cell &cell, const Cell &label, bool header, double h)
{
    const bool overlaps = cell.left < label.right && cell.right > label.left;
    if (overlaps)
        return true;
    if (header)
        return std::abs(cell.left - label.left) < 1.5 * h;
    return cell.left >= label.left - h && cell.left <= label.left + 4 * h;
}

} // namespace

namespace LoginDetailsReader {

QList<Row> rows(const QList<ReadWord> &words)
{
    if (words.isEmpty())
        return {};
    QList<QList<ReadWord>> lines;
    QHash<int, qsizetype> lineAt;
    for (const ReadWord &w : words) {
        auto found = lineAt.constFind(w.line);
        if (found == lineAt.constEnd()) {
            lineAt.insert(w.line, lines.size());
            lines.append({w});
        } else {
            lines[*found].append(w);
        }
    }
    const double skew = skewOf(lines);
    const double typical = typicalHeight(words);

    std::vector<Cell> cells;
    cells.reserve(size_t(words.size()));
    for (const QList<ReadWord> &line : std::as_const(lines)) {
        for (const ReadWord &w : line) {
            // Takes out the tilt in proportion to the distance from the left: at slope 0.02 a word
            // centred at 400 moves up by 8.
            const double shift = (w.left + w.right) / 2 * skew;
            cells.push_back({w.text, w.left, w.right, w.top - shift, w.bottom - shift});
        }
    }
    // NaN keys would break the ordering; they sort as 0.
    const auto key = [](const Cell &c) {
        const double k = c.top + c.bottom;
        return std::isnan(k) ? 0.0 : k;
    };
    std::stable_sort(cells.begin(), cells.end(), [&key](const Cell &a, const Cell &b) { return key(a) < key(b); });

    struct Group
    {
        QList<Cell> cells;
        double middleSum = 0;
    };
    std::vector<Group> groups;
    for (const Cell &cell : cells) {
        // Half the larger of the cell's height and the typical one. With a typical height of 20
        // and a cell of 18 the limit is 10, so a middle at 107 joins a row averaging 100 and one
        // at 112 does not.
        const double limit = std::max(cellHeight(cell), typical) / 2;
        Group *target = nullptr;
        // The cells come sorted by height on the page, so a fitting row is among the latest; up to
        // four are tried, newest first.
        for (size_t back = 0; back < 4 && back < groups.size(); ++back) {
            Group &g = groups[groups.size() - 1 - back];
            const double mean = g.middleSum / double(g.cells.size());
            if (std::abs(mean - cellMiddle(cell)) < limit) {
                target = &g;
                break;
            }
        }
        if (!target) {
            groups.push_back({});
            target = &groups.back();
        }
        target->cells.append(cell);
        target->middleSum += cellMiddle(cell);
    }

    QList<Row> out;
    out.reserve(qsizetype(groups.size()));
    for (Group &g : groups) {
        std::stable_sort(g.cells.begin(), g.cells.end(), [](const Cell &a, const Cell &b) {
            return (std::isnan(a.left) ? 0.0 : a.left) < (std::isnan(b.left) ? 0.0 : b.left);
        });
        Row row;
        for (const Cell &cell : std::as_const(g.cells)) {
            if (!row.isEmpty()) {
                Cell &phrase = row.last();
                // A gap narrower than the taller of the two cells is a space within a phrase. At
                // height 20, words 8 apart become one cell and words 45 apart stay two.
                // Overlapping boxes have a negative gap and join.
                if (cell.left - phrase.right < std::max(cellHeight(phrase), cellHeight(cell))) {
                    phrase.text += u' ' + cell.text;
                    phrase.right = std::max(phrase.right, cell.right);
                    phrase.top = std::min(phrase.top, cell.top);
                    phrase.bottom = std::max(phrase.bottom, cell.bottom);
                    continue;
                }
            }
            row.append(cell);
        }
        out.append(row);
    }
    return out;
}

QString valueFor(const QString &key, const QString &text)
{
    static const QRegularExpression blanks = Ecma::regex(u"\\s+");
    QString value = LoginLabels::scannedValue(text);
    // Empty means "no value here", which sends the caller on to look elsewhere. This keeps a
    // neighbouring label or heading from being taken as a value.
    if (value.isEmpty() || LoginLabels::labelOf(value) || LoginLabels::isHeading(value))
        return {};
    if (key != LoginLabels::kServer)
        return value;
    // Recognition may split an address with blanks, so they are removed before it is judged.
    value = PatternMatch::replaced(blanks, LoginLabels::serverValue(value), QString());
    return LoginLabels::plausibleServer(value) ? value : QString();
}

LoginDetails fromPlaces(const QList<Row> &rows)
{
    LoginDetails out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        qsizetype labels = 0;
        qsizetype labelsOrHeadings = 0;
        for (const Cell &cell : row) {
            const bool label = isLabelCell(cell);
            labels += label ? 1 : 0;
            labelsOrHeadings += (label || LoginLabels::isHeading(cell.text)) ? 1 : 0;
        }
        // In a header row the right neighbour is the next column's title, so values are sought
        // below instead. Two labels make one, as does a row of two or more cells that are all
        // labels or headings.
        const bool header = labels >= 2 || (labelsOrHeadings >= 2 && labelsOrHeadings == row.size());
        for (qsizetype c = 0; c < row.size(); ++c) {
            const Cell &label = row[c];
            const std::optional<QString> key = LoginLabels::labelOf(label.text);
            // The first value found for a field stays; later labels of the same kind are passed
            // over.
            if (!key || !out.value(*key).isEmpty())
                continue;
            const double h = cellHeight(label);
            if (!header && c + 1 < row.size()) {
                const QString value = valueFor(*key, row[c + 1].text);
                if (!value.isEmpty()) {
                    out.field(*key) = value;
                    continue;
                }
            }
            for (qsizetype below = i + 1; below < rows.size() && below <= i + 4; ++below) {
                const Row &under = rows[below];
                // Besides the four-row limit, a row starting more than seven label heights below
                // the label ends the search: 140 for a label 20 high.
                if (under.isEmpty() || under.first().top - label.bottom > 7 * h)
                    break;
                const Cell *found = nullptr;
                for (const Cell &cell : under) {
                    if (standsUnder(cell, label, header, h)) {
                        found = &cell;
                        break;
                    }
                }
                if (!found)
                    continue;
                // Another label in this column means that whatever follows belongs to that one. An
                // unusable value, by contrast, lets the search go on to the next row.
                if (isLabelCell(*found))
                    break;
                const QString value = valueFor(*key, found->text);
                if (!value.isEmpty()) {
                    out.field(*key) = value;
                    break;
                }
            }
        }
    }
    return out;
}

LoginDetails finish(LoginDetails details)
{
    static const QRegularExpression twoParts = Ecma::regex(u"^([A-Za-z0-9._@-]+) ([A-Za-z0-9._@-]+)$");
    static const QRegularExpression joinerAtEnd = Ecma::regex(u"[._@-]$");
    static const QRegularExpression joinerAtStart = Ecma::regex(u"^[._@-]");
    static const QRegularExpression twoPasswordParts = Ecma::regex(u"^(\\S{2,}) (\\S{2,})$");

    const QUrl url(details.server);
    // A whole link may have been read as the server. When its query holds both user name and
    // password, these replace the separately read ones and the repairs below are skipped.
    if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.authority().isEmpty()
        && url.hasQuery()) {
        const std::optional<QMap<QString, QString>> query = SetupCodes::decodedQuery(url);
        if (query && !query->value(LoginLabels::kUsername).isEmpty() && !query->value(LoginLabels::kPassword).isEmpty()) {
            details.server = SetupCodes::origin(url, true);
            details.username = query->value(LoginLabels::kUsername);
            details.password = query->value(LoginLabels::kPassword);
            return details;
        }
    }
    if (const QRegularExpressionMatch m = PatternMatch::first(twoParts, details.username); m.hasMatch()) {
        // A gap in a user name is taken for a lost underscore, unless a joining character already
        // stands beside it: "ann lee" becomes "ann_lee", and "ann. lee" becomes "ann.lee".
        const bool direct = PatternMatch::test(joinerAtEnd, m.captured(1)) || PatternMatch::test(joinerAtStart, m.captured(2));
        details.username = m.captured(1) + (direct ? QString() : QStringLiteral("_")) + m.captured(2);
    }
    // A single gap in a password is closed without a joiner, so "abc def" becomes "abcdef". Both
    // parts need two characters or more, so "a bcd" stays.
    if (const QRegularExpressionMatch m = PatternMatch::first(twoPasswordParts, details.password); m.hasMatch())
        details.password = m.captured(1) + m.captured(2);
    // The same text in both fields suggests one value was picked up twice, so the password is left
    // empty. This runs after the repairs so that it compares their results.
    if (!details.password.isEmpty()
        && (details.password == details.username || LoginLabels::scannedValue(details.password) == details.username))
        details.password.clear();
    return details;
}

} // namespace LoginDetailsReader

LoginDetails readLoginDetails(const QString &text, const QList<ReadWord> &words)
{
    using namespace LoginDetailsReader;
    const QList<Row> found = rows(words);
    const LoginDetails fromText = LoginTextReader::fromText(text);
    if (found.isEmpty())
        return finish(fromText);
    QStringList rowTexts;
    rowTexts.reserve(found.size());
    for (const Row &row : found) {
        QStringList cells;
        for (const Cell &cell : row)
            cells << cell.text;
        // Three blanks keep the border between cells apart from the single blank within a phrase.
        rowTexts << cells.join(QStringLiteral("   "));
    }
    const LoginDetails places = fromPlaces(found);
    const LoginDetails fromRows = LoginTextReader::fromText(rowTexts.join(u'\n'));
    LoginDetails combined;
    for (const QString &key : {LoginLabels::kServer, LoginLabels::kUsername, LoginLabels::kPassword}) {
        // Each field is chosen on its own, so the server may come from the places and the password
        // from the plain text.
        for (const LoginDetails *source : {&places, &fromRows, &fromText}) {
            if (!source->value(key).isEmpty()) {
                combined.field(key) = source->value(key);
                break;
            }
        }
    }
    return finish(combined);
}
