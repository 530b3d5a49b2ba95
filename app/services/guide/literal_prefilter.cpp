#include "services/guide/literal_prefilter.h"

#include <cstring>

namespace {

// Splits at the '|' that stand outside groups and classes.
QList<QStringView> branches(QStringView pattern)
{
    QList<QStringView> out;
    int depth = 0;
    bool inClass = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\') {
            ++i;
        } else if (inClass) {
            inClass = c != u']';
        } else if (c == u'[') {
            inClass = true;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u'|' && depth == 0) {
            out.append(pattern.sliced(start, i - start));
            start = i + 1;
        }
    }
    out.append(pattern.sliced(start));
    return out;
}

// The longest run of characters that every match of the branch holds one after another.
QString longestRun(QStringView branch)
{
    QString best, run;
    const auto cut = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    for (qsizetype i = 0; i < branch.size(); ++i) {
        const QChar c = branch[i];
        if (c == u'\\' && i + 1 < branch.size()) {
            const QChar e = branch[++i];
            if (e.isLetterOrNumber()) // \b \d \s \w \uXXXX ...: no plain character
                cut();
            else
                run += e;
        } else if (c == u'(' || c == u'[') {
            cut();
            // Skip the group or class whole.
            int depth = 0;
            bool inClass = c == u'[';
            for (++i; i < branch.size(); ++i) {
                const QChar d = branch[i];
                if (d == u'\\') {
                    ++i;
                } else if (inClass) {
                    if (d == u']') {
                        inClass = false;
                        if (c == u'[')
                            break;
                    }
                } else if (d == u'[') {
                    inClass = true;
                } else if (d == u'(') {
                    ++depth;
                } else if (d == u')') {
                    if (depth-- == 0)
                        break;
                }
            }
        } else if (c == u'?' || c == u'*' || c == u'{') {
            // The character before is optional (or counted): it leaves the run.
            if (!run.isEmpty())
                run.chop(1);
            cut();
            if (c == u'{') {
                while (i < branch.size() && branch[i] != u'}')
                    ++i;
            }
        } else if (c == u'+') {
            cut(); // at least once: the run up to here holds
        } else if (c == u'.' || c == u'^' || c == u'$') {
            cut();
        } else {
            run += c;
        }
    }
    cut();
    return best;
}

} // namespace

QStringList LiteralPrefilter::requiredLiterals(QStringView pattern)
{
    QStringList out;
    for (QStringView branch : branches(pattern)) {
        const QString run = longestRun(branch);
        if (run.isEmpty())
            return {};
        out.append(run);
    }
    return out;
}

LiteralPrefilter::LiteralPrefilter(QStringView pattern) : m_literals(requiredLiterals(pattern))
{
    m_always = m_literals.isEmpty();
    std::vector<std::vector<int>> buckets(kBuckets);
    for (int i = 0; i < int(m_literals.size()); ++i) {
        const QString &literal = m_literals.at(i);
        if (literal.size() == 1) {
            m_single = true;
            continue;
        }
        const size_t b = bucket(literal[0].unicode(), literal[1].unicode());
        m_pairs.set(b);
        buckets[b].push_back(i);
    }
    if (m_single)
        m_always = true; // rare; not worth a test of its own
    m_bucketStart.reserve(kBuckets + 1);
    for (const std::vector<int> &indices : buckets) {
        m_bucketStart.push_back(int(m_byBucket.size()));
        m_byBucket.insert(m_byBucket.end(), indices.begin(), indices.end());
    }
    m_bucketStart.push_back(int(m_byBucket.size()));
}

bool LiteralPrefilter::mayMatch(QStringView text) const
{
    if (m_always)
        return true;
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const size_t b = bucket(p[i], p[i + 1]);
        if (!m_pairs.test(b))
            continue;
        for (int k = m_bucketStart[b]; k < m_bucketStart[b + 1]; ++k) {
            const QString &literal = m_literals.at(m_byBucket[k]);
            const qsizetype m = literal.size();
            if (m <= n - i && std::memcmp(p + i, literal.utf16(), size_t(m) * sizeof(char16_t)) == 0)
                return true;
        }
    }
    return false;
}
