#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <bitset>
#include <optional>
#include <vector>

// Cheap first tests before case-sensitive patterns, for one pattern or several at once.
//
// When a pattern is a plain alternation of literal texts (with optional characters, small groups
// and classes, \d, '.' and \b at the ends of a branch; nothing that repeats or anchors), every
// text it can match is known in advance and the verdict answers for the pattern itself; only
// where that cannot be sure (a line break or a surrogate where '.' stands, a surrogate anywhere in
// a text that would match) is the pattern itself needed.
//
// Otherwise it keeps the literal texts one of which every match of the pattern contains (for each
// top-level branch, its longest run of plain characters outside groups, classes and optional
// characters): when a text holds none of them, the pattern cannot match it.
//
// One pass over a text answers for every pattern. Built once; const use from any thread.
class LiteralPrefilter
{
public:
    enum class Verdict { No, Yes, Unsure };
    // Bit i stands for pattern i; a pattern in neither mask cannot match.
    struct Verdicts
    {
        quint32 yes = 0;
        quint32 unsure = 0;
        Verdict of(int pattern) const
        {
            const quint32 bit = quint32(1) << pattern;
            return (yes & bit) ? Verdict::Yes : (unsure & bit) ? Verdict::Unsure : Verdict::No;
        }
    };
    static constexpr int kMaxPatterns = 32;

    explicit LiteralPrefilter(QStringView pattern);
    explicit LiteralPrefilter(const QList<QStringView> &patterns);

    // The required literals of the first pattern, one per branch; empty when some branch has none.
    const QStringList &literals() const { return m_literals; }
    // Whether the verdicts on the first pattern can be Yes and No for the pattern itself.
    bool exact() const { return m_exact & 1; }
    Verdicts verdicts(QStringView text) const;
    // On the first pattern.
    Verdict verdict(QStringView text) const { return verdicts(text).of(0); }
    // False only when the first pattern cannot match `text`.
    bool mayMatch(QStringView text) const { return verdict(text) != Verdict::No; }

    static QStringList requiredLiterals(QStringView pattern);

    // Every text a plain alternation can match, '.' written as kAnyCharacter and \b as
    // kWordBoundary; none when the pattern is no plain alternation (or expands too far).
    static std::optional<QStringList> alternatives(QStringView pattern);
    static constexpr char16_t kAnyCharacter = 0xFFFF;
    static constexpr char16_t kWordBoundary = 0xFFFE;

private:
    static size_t bucket(char16_t a, char16_t b) { return (size_t(a) * 131u + b) & (kBuckets - 1); }
    static constexpr size_t kBuckets = 4096;

    struct Needle
    {
        QString text; // without the boundary marks
        quint32 bit = 0;
        bool exact = false; // a whole match of its pattern, not only a part every match holds
        bool boundaryBefore = false;
        bool boundaryAfter = false;
        bool hasAny = false; // holds kAnyCharacter
    };
    // The needles of one pattern; false when it is no plain alternation.
    static bool exactNeedles(QStringView pattern, quint32 bit, std::vector<Needle> &out);

    QStringList m_literals;
    quint32 m_exact = 0;
    quint32 m_always = 0; // patterns without a literal to look for
    std::vector<Needle> m_needles;
    std::bitset<kBuckets> m_pairs;  // first two characters of the needles
    std::vector<int> m_byBucket;    // needle indices, in bucket order
    std::vector<int> m_bucketStart; // per bucket: where its indices begin in m_byBucket
};
