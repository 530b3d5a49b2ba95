#pragma once

#include "luro_error.h"

#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

// A refusal of the parent-alert relay: "Parent alerts unavailable" for a status other than 200,
// "Invalid relay response" for a reply that is too long or not a JSON object.
class FamilyRelayError : public LuroError
{
public:
    using LuroError::LuroError;
};

// The parent-alert relay of the maker's web service, where a device wakes a parent's phone and
// a phone revokes its routes. An immutable value; copies post on their own.
class FamilyRelay
{
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{8'000};
    static constexpr std::chrono::milliseconds kHeadTimeout{12'000};
    static constexpr std::chrono::milliseconds kChunkTimeout{8'000};
    static constexpr qint64 kMaxReplyBytes = 8192;

    // origin: an https origin without a path (the maker's web service when empty); authorities:
    // trusted besides the system's (a test's own).
    explicit FamilyRelay(QString origin = {}, QList<QSslCertificate> authorities = {});

    const QString &origin() const { return m_origin; }

    // POSTs body as JSON to "/family/<name>" and gives the reply's object. Follows no redirect
    // and drops the connection on every path. Throws FamilyRelayError, or HttpError for the
    // network and each time cap.
    QCoro::Task<QJsonObject> familyPost(QString name, QJsonObject body) const;

private:
    static QCoro::Task<QJsonObject> post(FamilyRelay relay, QString name, QJsonObject body);

    QString m_origin;
    QList<QSslCertificate> m_authorities;
};
