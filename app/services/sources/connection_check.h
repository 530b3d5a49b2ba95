#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class CatalogProvider;
class TmdbClient;

enum class ConnectionCheckState { good, note, problem };

// One row of a connection check: the step, what was found, what the user can do. The texts are
// English; the screen translates them when it shows them (the two with a value already are).
struct ConnectionCheckResult
{
    QString title;
    QString message;
    std::optional<QString> advice;
    ConnectionCheckState state = ConnectionCheckState::good;
};

// The time limits of the check's steps; tests shorten them.
struct ConnectionCheckLimits
{
    std::chrono::milliseconds account{12'000};
    std::chrono::milliseconds channels{20'000};
    std::chrono::milliseconds sample{12'000}; // the playback route and the guide, each
};

// Diagnoses one source step by step: does it answer and accept the sign-in, does it deliver
// live channels, a playable address for a sample channel and guide information, and, when a
// movie-database client is given, does that service answer. It only reads: nothing is changed
// or stored. A step past its time limit is given up; the source's request may still finish and
// its result is dropped.
//
// UI thread only. The source is held until every request of the check has ended.
class ConnectionChecker
{
public:
    using Limits = ConnectionCheckLimits;

    explicit ConnectionChecker(Limits limits = {}) : m_limits(limits) {}

    const Limits &limits() const { return m_limits; }

    // The rows in step order; never fails (every failure of a step is a row). No source gives
    // the one row that asks to add one. artwork may be null; it must outlive the run.
    QCoro::Task<QList<ConnectionCheckResult>> run(std::shared_ptr<CatalogProvider> source,
                                                  TmdbClient *artwork = nullptr) const;

private:
    const Limits m_limits;
};
