#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Voice input over the platform's "player/apps" channel. This desktop build has no such
// channel: the platform's voice (Voice::platform) reports itself unavailable and hears
// nothing. Subclasses stand for a channel that answers. Header only. UI thread only.
class Voice
{
public:
    virtual ~Voice() = default;

    // The program's voice input: on this platform never available.
    static std::shared_ptr<Voice> platform();

    // Whether voice input is offered. Never fails.
    QCoro::Task<bool> available();
    // The spoken text, trimmed; none when voice input is not available, on any error or for
    // an empty answer. Never fails.
    QCoro::Task<std::optional<QString>> listen(QString language, QString prompt);

protected:
    // Whether the channel is there at all.
    virtual QCoro::Task<bool> supported() = 0;
    // The channel's "voice" method with the arguments "prompt" and "language"; may throw.
    virtual QCoro::Task<std::optional<QString>> ask(QString language, QString prompt) = 0;
};

// The absent "player/apps" channel of this platform.
class AbsentVoice final : public Voice
{
protected:
    QCoro::Task<bool> supported() override { co_return false; }
    QCoro::Task<std::optional<QString>> ask(QString, QString) override { co_return std::nullopt; }
};

inline std::shared_ptr<Voice> Voice::platform()
{
    return std::make_shared<AbsentVoice>();
}

inline QCoro::Task<bool> Voice::available()
{
    try {
        auto asking = supported();
        const bool there = co_await std::move(asking);
        co_return there;
    } catch (...) {
        co_return false;
    }
}

inline QCoro::Task<std::optional<QString>> Voice::listen(QString language, QString prompt)
{
    try {
        auto checking = supported();
        const bool there = co_await std::move(checking);
        if (!there)
            co_return std::nullopt;
        auto asking = ask(std::move(language), std::move(prompt));
        const std::optional<QString> heard = co_await std::move(asking);
        if (!heard)
            co_return std::nullopt;
        const QString text = heard->trimmed();
        if (text.isEmpty())
            co_return std::nullopt;
        co_return text;
    } catch (...) {
        co_return std::nullopt;
    }
}
