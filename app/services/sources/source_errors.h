#pragma once

#include "luro_error.h"

#include <QUrl>

// Failures the catalogue sources raise besides the HTTP client's own HttpError (whose time-out
// kinds are the one time-out error the error sentences recognise). Any thread.

// Text or data of the wrong form: a malformed MAC address, an unknown source kind, a reply that
// is not JSON, a listing over its byte allowance.
class FormatError : public LuroError
{
public:
    using LuroError::LuroError;
};

// Something the player does not do, such as loading a playlist over FTP.
class UnsupportedOperationError : public LuroError
{
public:
    using LuroError::LuroError;
};

// A download answered with a status other than 200.
class HttpStatusError : public LuroError
{
public:
    HttpStatusError(QString message, int status, QUrl url)
        : LuroError(std::move(message)), m_status(status), m_url(std::move(url)) {}
    int status() const { return m_status; }
    const QUrl &url() const { return m_url; }

private:
    int m_status;
    QUrl m_url;
};

// A local file that is missing, unreadable, not a regular file or not valid UTF-8.
class SourceFileError : public LuroError
{
public:
    SourceFileError(QString message, QString path) : LuroError(std::move(message)), m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

private:
    QString m_path;
};
