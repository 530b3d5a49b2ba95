#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <bitset>
#include <vector>

// A cheap first test before a case-sensitive pattern: the literal texts one of which every match
// of the pattern contains, found in the pattern itself (for each top-level branch, its longest
// run of plain characters outside groups, classes and optional characters). When a text holds
// none of them, the pattern cannot match it. Built once; const use from any thread.
class LiteralPrefilter
{
public:
    explicit LiteralPrefilter(QStringView pattern);

    // The literals, one per branch; empty when some branch has none (then mayMatch is always true).
    const QStringList &literals() const { return m_literals; }
    // False only when the pattern cannot match `text`.
    bool mayMatch(QStringView text) const;

    static QStringList requiredLiterals(QStringView pattern);

private:
    static size_t bucket(char16_t a, char16_t b) { return (size_t(a) * 131u + b) & (kBuckets - 1); }
    static constexpr size_t kBuckets = 4096;

    QStringList m_literals;
    bool m_always = true;
    bool m_single = false; // some literal is one character long
    std::bitset<kBuckets> m_pairs; // first two characters of the literals
    std::vector<int> m_byBucket;    // literal indices, in bucket order
    std::vector<int> m_bucketStart; // per bucket: where its indices begin in m_byBucket
};
