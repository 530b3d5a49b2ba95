#pragma once

#include "support/scripted_http_server.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

// A loopback stand-in for The Movie Database on 127.0.0.1, answering from the replies in
// tests/fixtures/tmdb: searches (by title, a year keeping only the results of that year),
// film and series details (full with "append_to_response"), a season, the discover pages, the
// lists and "/configuration", all under "/3". Every request is recorded. A second port serves
// generated PNG pictures for image addresses ("/t/p/<size>/<file>", as wide as the size word).
// UI thread only.
class FakeTmdbServer
{
public:
    enum class Mode {
        Normal,
        Unauthorized, // 401 for every request
        ServerError,  // 500
        Stall,        // no answer at all
        NotUtf8,      // 200 with bytes that are not UTF-8
        NotJson,      // 200 with an HTML page
        NotObject,    // 200 with a JSON list
        BadId,        // 200 with ids and episode numbers that are not integers
    };

    FakeTmdbServer();
    ~FakeTmdbServer();
    FakeTmdbServer(const FakeTmdbServer &) = delete;
    FakeTmdbServer &operator=(const FakeTmdbServer &) = delete;

    static QByteArray fixture(const QString &name);

    // "http://127.0.0.1:<port>/3" and "http://127.0.0.1:<image port>/t/p".
    QUrl apiBase() const;
    QUrl imageBase() const;

    void setMode(Mode mode) { m_mode = mode; }
    // The next `count` requests answer 429, then the mode answers again.
    void setRateLimited(int count) { m_rateLimited = count; }

    struct Request
    {
        QByteArray path;   // "/3/search/movie"
        QByteArray target; // with the query exactly as sent
        QUrlQuery query;
        QByteArray accept;
        QByteArray authorization;
    };
    QList<Request> requests() const;
    QList<ScriptedHttpServer::Request> imageRequests() const { return m_images->requests(); }

private:
    ScriptedHttpServer::Reply answer(const ScriptedHttpServer::Request &request);
    ScriptedHttpServer::Reply normalAnswer(const QByteArray &path, const QUrlQuery &query) const;

    std::unique_ptr<ScriptedHttpServer> m_api;
    std::unique_ptr<ScriptedHttpServer> m_images;
    Mode m_mode = Mode::Normal;
    int m_rateLimited = 0;
};
