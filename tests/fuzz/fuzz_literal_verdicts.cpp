// The literal verdicts against the patterns they answer for: a Yes must be a match and a No no
// match, whatever the text (taken as UTF-16, so lone surrogates and line breaks come up).
#include "fuzz_support.h"

#include "platform/ecma_regex.h"
#include "services/guide/literal_prefilter.h"

#include <QRegularExpression>
#include <QString>

#include <cstring>
#include <vector>

namespace {

struct Case
{
    QString pattern;
    QRegularExpression re;
    LiteralPrefilter filter;
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = [] {
        const QStringList patterns = {
            QStringLiteral(R"(formula ?1|\bf1\b|grand prix|moto ?gp|\bthe open\b|racing\b)"),
            QStringLiteral(R"((thursday|sunday|monday) night football|league (one|two)|serie [ab]|euro 20\d\d)"),
            QStringLiteral(R"(fu(ß|ss)ball|f[uú]tbol|women.s super league|canal\+ ?sport|\bnews\b|e4)"),
        };
        std::vector<Case> out;
        for (const QString &pattern : patterns)
            out.push_back(Case{pattern, Ecma::regex(pattern), LiteralPrefilter(pattern)});
        return out;
    }();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size_t(text.size()) * sizeof(char16_t));
    for (const Case &c : cases()) {
        const LiteralPrefilter::Verdict verdict = c.filter.verdict(text);
        if (verdict == LiteralPrefilter::Verdict::Unsure)
            continue;
        FUZZ_CHECK((verdict == LiteralPrefilter::Verdict::Yes) == c.re.match(text).hasMatch());
    }
    return 0;
}
