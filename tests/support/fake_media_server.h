#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <chrono>
#include <memory>
#include <vector>

class QHttpServer;
class QTcpServer;

// A loopback Jellyfin or Emby server for tests: sign-in by name ("/Users/AuthenticateByName"),
// the user record, "/Items" paged by StartIndex and Limit with or without "TotalRecordCount",
// and the episodes of a series. Every read must carry the token (in the Jellyfin
// "Authorization" header or as "X-Emby-Token"), else 401. Listens on 127.0.0.1 at a free port
// from construction. UI thread only.
class FakeMediaServer
{
public:
    enum class Mode {
        Normal,
        Unauthorized, // 401 for every read
        Slow,         // every reply only after slowDelay
        Oversized,    // every read answers a JSON object of oversizedBytes bytes
    };

    struct Request
    {
        QByteArray method;
        QString path; // percent-encoded, as sent
        QUrlQuery query;
        QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
        QByteArray body;

        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    };

    FakeMediaServer();
    ~FakeMediaServer();
    FakeMediaServer(const FakeMediaServer &) = delete;
    FakeMediaServer &operator=(const FakeMediaServer &) = delete;

    // "http://127.0.0.1:<port>".
    QString address() const;

    // The login accepted; "ann" and "p@ss w/rd" until set.
    void setLogin(const QString &username, const QString &password);
    QString username() const { return m_username; }
    QString password() const { return m_password; }
    QString token() const { return QStringLiteral("tok-5f1e"); }
    QString userId() const { return QStringLiteral("u-42"); }

    // The items of "IncludeItemTypes" ("Movie", "Series") in server order.
    void setItems(const QString &type, QList<QJsonObject> items);
    // n generated items of a type: ids "<prefix><i>", names "<Type> <i>", genres from a short list
    // (every fifth without), a primary image tag, a movie-database id and a creation date.
    static QList<QJsonObject> generated(const QString &type, int n);
    // Whether "/Items" replies carry "TotalRecordCount" (they do until set).
    void setTotalCount(bool on) { m_totalCount = on; }
    // The reply of "/Shows/<id>/Episodes" for one series id (decoded); {"Items":[]} otherwise.
    void setEpisodes(const QString &seriesId, const QJsonValue &reply) { m_episodes.insert(seriesId, reply); }

    void setMode(Mode mode) { m_mode = mode; }
    void setSlowDelay(std::chrono::milliseconds delay) { m_slowDelay = delay; }
    void setOversizedBytes(qsizetype bytes) { m_oversizedBytes = bytes; }

    const QList<Request> &requests() const { return m_requests; }
    // The requests for one path (decoded, without query).
    int countOf(const QString &path) const;

private:
    struct Answer
    {
        int status = 200;
        QByteArray body;
    };
    Answer answer(const Request &request, const QStringList &segments) const;
    bool authorised(const Request &request) const;

    std::unique_ptr<QHttpServer> m_http;
    QTcpServer *m_listener = nullptr; // owned by m_http once bound
    QString m_username = QStringLiteral("ann");
    QString m_password = QStringLiteral("p@ss w/rd");
    Mode m_mode = Mode::Normal;
    bool m_totalCount = true;
    std::chrono::milliseconds m_slowDelay{2000};
    qsizetype m_oversizedBytes = 4096;
    QHash<QString, QList<QJsonObject>> m_items;
    QHash<QString, QJsonValue> m_episodes;
    QList<Request> m_requests;
    struct Held;
    std::vector<std::shared_ptr<Held>> m_held;
};
