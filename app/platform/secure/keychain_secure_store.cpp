#include "platform/secure/keychain_secure_store.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// A key no one writes: reading it only asks whether the credential store answers.

// Starts a job and completes when it has finished.
QCoro::Task<void> run(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    // Never store secrets in a plain settings file when the credential store is missing.
    job->setInsecureFallback(false);
    // The wait starts (and connects to the signal) before the job does, so an early finish
    // cannot be missed.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

void logFailure(const char *what, const QString &key, const QKeychain::Job &job)
{
    // Only the key and QtKeychain's message: never the entry's text.
    qWarning("Secure store: %s of \"%s\" failed: %s", what, qPrintable(key), qPrintable(job.errorString()));
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString serviceName) : m_service(std::move(serviceName)) {}

QCoro::Task<SecureRead> KeychainSecureStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    co_await run(job.get());
    switch (job->error()) {
    case QKeychain::NoError:
        co_return SecureRead::foundValue(job->textData());
    case QKeychain::EntryNotFound:
        co_return SecureRead::missing();
    default:
        logFailure("reading", key, *job);
        co_return SecureRead::failure(job->errorString());
    }
}

QCoro::Task<bool> KeychainSecureStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        logFailure("writing", key, *job);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> KeychainSecureStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    co_await run(job.get());
    // Nothing stored under the key is what removing asks for.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        logFailure("removing", key, *job);
        co_return false;
    }
    co_return true;
}

