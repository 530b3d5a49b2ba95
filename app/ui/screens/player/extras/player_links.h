#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A paired TV the playback may be handed to: its link id, name and where it answers.
struct TvDevice
{
    QString id;
    QString name;
    QString address;
    quint16 port = 47820;
};

// A paired device's answer: ok, or the reason code of the refusal.
struct TvReply
{
    bool ok = false;
    QString why;
    QJsonObject data;
};

// The hooks the player's menu calls for what other parts of the program provide: handing
// playback to a paired TV, the search over available content and picture-in-picture. Each hook
// left empty counts as not available on this device. UI thread only.
struct PlayerLinks
{
    // Lets the user pick a paired TV (pairing first when needed); none when nothing was chosen.
    std::function<QCoro::Task<std::optional<TvDevice>>(QWidget *context)> pickTv;
    // Sends a sealed command and answers the device's reply; never throws.
    std::function<QCoro::Task<TvReply>(TvDevice device, QJsonObject command)> send;
    // The TV is in Kids mode: asks for its parent PIN and resends once; "cancelled" when declined.
    std::function<QCoro::Task<TvReply>(QWidget *context, TvDevice device, QJsonObject command, TvReply refused)>
        approveKidsHandoff;
    // The sentence for a refusal reason.
    std::function<QString(const QString &why, const QString &deviceName)> why;
    // The search over available content; true when a title was played from it.
    std::function<QCoro::Task<bool>(QWidget *context)> searchContent;
    // Picture-in-picture: whether it exists here, and entering it.
    std::function<bool()> pipSupported;
    std::function<QCoro::Task<void>()> enterPip;
};
