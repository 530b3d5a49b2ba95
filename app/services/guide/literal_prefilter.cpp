/*
 * Decides, for up to kMaxPatterns patterns at once, whether a text matches, cannot match or needs
 * the real pattern library. The constructor turns each pattern into needles: every text it can
 * match when these can be listed, otherwise one literal per branch that a match must contain; a
 * pattern with neither is unsure for every text. Needles are bucketed by their first two
 * characters. verdicts() then walks the text once, looks up each pair of neighbouring characters
 * and sets the pattern's bit in yes or unsure; a bit in neither means no match.
 */
#include "services/guide/literal_prefilter.h"

#include "services/guide/xmltv_text.h"

#include <cstring>

namespace {

// Splits at the '|' that stand outside groups and classes.
QList<QStringView> branches(QStringView pattern)
{
    // For example, "a(b|c)|[|]d" splits into "a(b|c)" and "[|]d". There is always at least one
    // branch, and an empty one stays in the list, so "a|" gives "a" and an empty branch that later
    // yields no literal.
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
    // run collects characters that stand side by side in every match; cut closes it and keeps the
    // longest, the first one on a tie. For "ab?cd+e" the runs are "a", "cd" and "e", so "cd" is
    // returned.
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
            // What a group or class matches can vary, so nothing inside it counts. A ')' within a
            // class does not close the group, and nested groups are counted: in "(a(b)c)d" depth
            // goes 0, 1, 0 and the last ')' ends the skip with i on it.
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

// Expands a plain alternation into every text it matches; see LiteralPrefilter::alternatives.
class Expander
{
public:
    explicit Expander(QStringView pattern) : m_pattern(pattern) {}

    std::optional<QStringList> run()
    {
        // A stray ')' at the top level stops the parse early, so a position short of the end means
        // the pattern was not read as a whole.
        qsizetype i = 0;
        std::optional<QStringList> all = alternation(i, false);
        if (!all || i != m_pattern.size())
            return std::nullopt;
        return all;
    }

private:
    static constexpr qsizetype kMaxTexts = 4096;

    // alternation, sequence and atom descend into one another and share the position i, which each
    // leaves just past what it has read. No value means the construct is not supported, and that
    // refusal passes up to run(), so a list is never partial.
    std::optional<QStringList> alternation(qsizetype &i, bool inGroup)
    {
        QStringList out;
        for (;;) {
            std::optional<QStringList> branch = sequence(i);
            if (!branch)
                return std::nullopt;
            out += *branch;
            if (out.size() > kMaxTexts)
                return std::nullopt;
            if (i < m_pattern.size() && m_pattern[i] == u'|') {
                ++i;
                continue;
            }
            if (inGroup) {
                if (i >= m_pattern.size() || m_pattern[i] != u')')
                    return std::nullopt;
                ++i;
            }
            return out;
        }
    }

    std::optional<QStringList> sequence(qsizetype &i)
    {
        // Starts from one empty text, so an empty branch stands for the empty text. Each atom
        // multiplies the list: "ab?c" goes from {""} to {"a"}, {"ab", "a"} and {"abc", "ac"}.
        QStringList texts{QString()};
        while (i < m_pattern.size() && m_pattern[i] != u'|' && m_pattern[i] != u')') {
            std::optional<QStringList> choices = atom(i);
            if (!choices)
                return std::nullopt;
            if (i < m_pattern.size() && m_pattern[i] == u'?') {
                ++i;
                if (choices->contains(QString(QChar(LiteralPrefilter::kWordBoundary))))
                    return std::nullopt;
                choices->append(QString());
            }
            if (i < m_pattern.size() && QStringView(u"?*+{").contains(m_pattern[i]))
                return std::nullopt;
            // Checked before the product is built: \d\d\d gives 1000 texts, while a fourth \d
            // would make 10000 and is refused.
            if (texts.size() * choices->size() > kMaxTexts)
                return std::nullopt;
            QStringList next;
            next.reserve(texts.size() * choices->size());
            for (const QString &text : std::as_const(texts)) {
                for (const QString &choice : std::as_const(*choices))
                    next.append(text + choice);
            }
            texts = std::move(next);
        }
        return texts;
    }

    static QStringList digits()
    {
        QStringList out;
        for (char16_t c = u'0'; c <= u'9'; ++c)
            out.append(QString(QChar(c)));
        return out;
    }

    // The two markers stand in the expanded texts for '.' and \b. A pattern that has one of these
    // characters written in it is refused, as it would be taken for the marker.
    static bool marker(QChar c)
    {
        return c == QChar(LiteralPrefilter::kAnyCharacter) || c == QChar(LiteralPrefilter::kWordBoundary);
    }

    std::optional<QStringList> atom(qsizetype &i)
    {
        const QChar c = m_pattern[i++];
        if (c == u'\\') {
            if (i >= m_pattern.size())
                return std::nullopt;
            const QChar e = m_pattern[i++];
            if (e == u'd')
                return digits();
            if (e == u'b')
                return QStringList{QString(QChar(LiteralPrefilter::kWordBoundary))};
            if (e.isLetterOrNumber() || marker(e))
                return std::nullopt;
            return QStringList{QString(e)};
        }
        if (c == u'(') {
            // Any "(?" construct is refused, plain non-capturing groups as well; the pattern then
            // falls back to its required literals.
            if (i < m_pattern.size() && m_pattern[i] == u'?')
                return std::nullopt;
            return alternation(i, true);
        }
        if (c == u'[')
            return characterClass(i);
        if (c == u'.')
            return QStringList{QString(QChar(LiteralPrefilter::kAnyCharacter))};
        if (QStringView(u"^$*+?{}]").contains(c) || marker(c))
            return std::nullopt;
        return QStringList{QString(c)};
    }

    std::optional<QStringList> characterClass(qsizetype &i)
    {
        // A negated class has no short list of members, and a leading ']' would be a member rather
        // than the end.
        if (i >= m_pattern.size() || m_pattern[i] == u'^' || m_pattern[i] == u']')
            return std::nullopt;
        QString members;
        while (i < m_pattern.size() && m_pattern[i] != u']') {
            QChar c = m_pattern[i++];
            if (c == u'\\') {
                if (i >= m_pattern.size())
                    return std::nullopt;
                c = m_pattern[i++];
                if (c == u'd') {
                    members += u"0123456789";
                    continue;
                }
                if (c.isLetterOrNumber())
                    return std::nullopt;
            }
            if (marker(c))
                return std::nullopt;
            // A '-' makes a range only when a member follows, so in "[a-]" it is a plain
            // character. "[a-c]" adds a, b and c and moves past the '-' and the 'c'.
            if (i + 1 < m_pattern.size() && m_pattern[i] == u'-' && m_pattern[i + 1] != u']') {
                const QChar last = m_pattern[i + 1];
                if (last == u'\\' || last < c || last.unicode() - c.unicode() > 128)
                    return std::nullopt;
                for (char16_t k = c.unicode(); k <= last.unicode(); ++k)
                    members += QChar(k);
                i += 2;
                continue;
            }
            members += c;
        }
        if (i >= m_pattern.size())
            return std::nullopt;
        ++i; // the ']'
        QStringList out;
        for (const QChar member : std::as_const(members)) {
            const QString one(member);
            if (!out.contains(one))
                out.append(one);
        }
        return out;
    }

    QStringView m_pattern;
};

// ASCII letters, digits and '_': what \b looks at (PCRE2 without Unicode properties).
bool isWord(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Where '.' might not match one code unit: at a line break (which ones count depends on how the
// pattern library was built) or half of a surrogate pair.
bool unsureForAny(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029
        || (c & 0xF800) == 0xD800;
}

} // namespace

std::optional<QStringList> LiteralPrefilter::alternatives(QStringView pattern)
{
    return Expander(pattern).run();
}

QStringList LiteralPrefilter::requiredLiterals(QStringView pattern)
{
    QStringList out;
    for (QStringView branch : branches(pattern)) {
        const QString run = longestRun(branch);
        // One branch without a literal makes the whole list useless, since a match through that
        // branch may hold none of the other branches' literals.
        if (run.isEmpty())
            return {};
        out.append(run);
    }
    return out;
}

bool LiteralPrefilter::exactNeedles(QStringView pattern, quint32 bit, std::vector<Needle> &out)
{
    const std::optional<QStringList> texts = alternatives(pattern);
    if (!texts)
        return false;
    // Gathered apart, so that a refusal halfway through leaves out as it was.
    std::vector<Needle> needles;
    for (QString text : *texts) {
        Needle needle;
        needle.bit = bit;
        needle.exact = true;
        // Boundaries at the ends become flags and leave the text: \b(live|tba)\b gives "live" and
        // "tba" with both flags set. A text that was nothing but boundaries ends up empty and is
        // refused below.
        needle.boundaryBefore = text.startsWith(QChar(kWordBoundary));
        while (text.startsWith(QChar(kWordBoundary)))
            text.remove(0, 1);
        needle.boundaryAfter = text.endsWith(QChar(kWordBoundary));
        while (text.endsWith(QChar(kWordBoundary)))
            text.chop(1);
        needle.hasAny = text.contains(QChar(kAnyCharacter));
        // Each needle is found by its first two characters, which must be plain.
        if (text.size() < 2 || text.contains(QChar(kWordBoundary)) || text[0] == QChar(kAnyCharacter)
            || text[1] == QChar(kAnyCharacter))
            return false;
        needle.text = std::move(text);
        needles.push_back(std::move(needle));
    }
    out.insert(out.end(), needles.begin(), needles.end());
    return true;
}

LiteralPrefilter::LiteralPrefilter(QStringView pattern) : LiteralPrefilter(QList<QStringView>{pattern})
{
}

LiteralPrefilter::LiteralPrefilter(const QList<QStringView> &patterns)
{
    Q_ASSERT(!patterns.isEmpty() && patterns.size() <= kMaxPatterns);
    for (int p = 0; p < int(patterns.size()); ++p) {
        const quint32 bit = quint32(1) << p;
        const QStringList literals = requiredLiterals(patterns[p]);
        if (p == 0)
            m_literals = literals;
        if (exactNeedles(patterns[p], bit, m_needles)) {
            m_exact |= bit;
            continue;
        }
        // One short literal is enough to give up on the search: if it alone were left out, a match
        // that holds only that literal would be missed.
        bool always = literals.isEmpty();
        for (const QString &literal : literals)
            always = always || literal.size() < 2; // rare; not worth a test of its own
        if (always) {
            m_always |= bit;
            continue;
        }
        for (const QString &literal : literals)
            m_needles.push_back(Needle{literal, bit});
    }
    std::vector<std::vector<int>> buckets(kBuckets);
    for (int i = 0; i < int(m_needles.size()); ++i) {
        const QString &text = m_needles[size_t(i)].text;
        const size_t b = bucket(text[0].unicode(), text[1].unicode());
        m_pairs.set(b);
        buckets[b].push_back(i);
    }
    // The buckets are flattened into one index list: bucket sizes 2, 0 and 1 would give the starts
    // 0, 2, 2 and 3. The extra last entry lets verdicts() read b + 1 for the last bucket too.
    m_bucketStart.reserve(kBuckets + 1);
    for (const std::vector<int> &indices : buckets) {
        m_bucketStart.push_back(int(m_byBucket.size()));
        m_byBucket.insert(m_byBucket.end(), indices.begin(), indices.end());
    }
    m_bucketStart.push_back(int(m_byBucket.size()));
}

LiteralPrefilter::Verdicts LiteralPrefilter::verdicts(QStringView text) const
{
    Verdicts out;
    out.unsure = m_always;
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    // Every needle has two characters or more, so stopping one short of the end misses nothing; a
    // shorter text gets only the m_always bits.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const size_t b = bucket(p[i], p[i + 1]);
        if (!m_pairs.test(b))
            continue;
        for (int k = m_bucketStart[b]; k < m_bucketStart[b + 1]; ++k) {
            const Needle &needle = m_needles[size_t(m_byBucket[size_t(k)])];
            // A yes needs no more proof, so the pattern's other needles are skipped; an unsure
            // pattern goes on, as a later place may still settle it.
            if (out.yes & needle.bit)
                continue;
            const qsizetype m = needle.text.size();
            if (m > n - i)
                continue;
            const char16_t *q = QStringView(needle.text).utf16();
            bool unsureHere = false;
            if (!needle.hasAny) {
                if (q[0] != p[i] || q[1] != p[i + 1] || !XmltvText::same(QStringView(p + i, m), QStringView(q, m)))
                    continue;
            } else {
                qsizetype j = 0;
                for (; j < m; ++j) {
                    if (q[j] == kAnyCharacter) {
                        // '.' takes a whole surrogate pair, so a match may go on one unit later.
                        if (QChar::isSurrogate(p[i + j]))
                            out.unsure |= needle.bit;
                        unsureHere = unsureHere || unsureForAny(p[i + j]);
                    } else if (q[j] != p[i + j]) {
                        break;
                    }
                }
                if (j < m)
                    continue;
            }
            if (!needle.exact) {
                out.unsure |= needle.bit;
                continue;
            }
            // \b holds where exactly one of the two neighbours is a word character, and beyond the
            // text's edges counts as non-word. In "alive" the needle "live" has 'a' before 'l',
            // both word characters, so a leading boundary fails.
            if (needle.boundaryBefore && (i > 0 && isWord(p[i - 1])) == isWord(p[i]))
                continue;
            if (needle.boundaryAfter && (i + m < n && isWord(p[i + m])) == isWord(p[i + m - 1]))
                continue;
            if (unsureHere)
                out.unsure |= needle.bit;
            else
                out.yes |= needle.bit;
        }
    }
    // The pattern library refuses text that is not well-formed UTF-16, so a literal match there
    // settles nothing.
    if (out.yes && XmltvText::hasSurrogate(text)) {
        out.unsure |= out.yes;
        out.yes = 0;
    }
    // A sure match at one place outweighs a doubtful one at another, so the two sets never
    // overlap.
    out.unsure &= ~out.yes;
    return out;
}
