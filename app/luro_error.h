#pragma once

#include <QString>
#include <exception>

// Base of every failure the user may see: the message is the sentence shown on screen.
class LuroError : public std::exception
{
public:
    explicit LuroError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
