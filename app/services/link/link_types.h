#pragma once

#include "platform/async_wait.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// A paired device: its link id, its display name and the 32-byte token that keys every command
// between the two devices. An immutable value.
struct LinkPeer
{
    QString id;
    QString name;
    QByteArray token;

    // {"id": text, "name": text, "token": standard base64}
    QJsonObject toJson() const;
    // None unless "id" and "name" are texts and "token" is strict base64.
    static std::optional<LinkPeer> fromJson(const QJsonValue &value);
};

// A device that answered discovery: its link id, name, IPv4 address and link port. An
// immutable value.
struct LinkDevice
{
    QString id;
    QString name;
    QString address;
    quint16 port = 47820;

    // The id, "@", the address, ":" and the port: a device at one network address.
    QString key() const;
};

// A device's answer to a command: ok, or the reason code of the refusal; with the answer's data
// (empty when it carries none).
struct LinkReply
{
    bool ok = false;
    QString why;
    QJsonObject data;

    static LinkReply refused(const QString &why) { return LinkReply{.ok = false, .why = why, .data = {}}; }
};

// A pairing waiting for a person on this device: the phone's name and the six-digit code both
// devices show. The first answer counts; later ones are ignored. UI thread only.
class LinkPairRequest
{
public:
    LinkPairRequest(QString phoneName, QString code) : m_phoneName(std::move(phoneName)), m_code(std::move(code)) {}

    const QString &phoneName() const { return m_phoneName; }
    const QString &code() const { return m_code; }
    // The person's choice, once given.
    SharedOutcome<bool> result() const { return m_result; }
    bool answered() const { return m_result.done(); }
    void answer(bool yes) { m_result.succeed(yes); }

private:
    const QString m_phoneName;
    const QString m_code;
    SharedOutcome<bool> m_result;
};

// A pairing started from this device, for one attempt: the device, the code to show, the shared
// secret and whether the device takes a cancel. An immutable value.
struct LinkPairing
{
    LinkDevice device;
    QString code;
    QByteArray secret;
    bool canCancel = false;
};
