#pragma once

#include "services/playback/subtitle_rules.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class HttpClient;
class MediaEngine;

// Adds subtitles to a playing engine from a file the user chose or from a web address. Both
// routes copy the text into the "subtitles" folder first, so the engine only ever reads a
// local file of ours: a chosen file is read at most 5 MiB, a web address at most 4 MiB within
// 20 s over http or https. The copies are not removed. UI thread only.
class SubtitleLoader
{
public:
    static constexpr std::chrono::milliseconds kWebTimeout{20'000};

    // folder: where the copies go (made with its parents when missing); webTimeout: the whole
    // download's time cap.
    SubtitleLoader(HttpClient &http, const Clock &clock, QString folder,
                   std::chrono::milliseconds webTimeout = kWebTimeout);

    // The default folder: "subtitles" in the temporary folder.
    static QString defaultFolder();

    // The subtitles of the address, added and selected; answers their name (the address's last
    // path segment, else its host).
    QCoro::Task<QString> fromUrl(MediaEngine *engine, QString text);
    // The subtitles of a chosen file, copied and added under the file's own name; answers it.
    QCoro::Task<QString> fromFile(MediaEngine *engine, QString chosenPath);

    // Runs "sub-add" for a local file of ours, selecting it under the title.
    static QCoro::Task<void> add(MediaEngine *engine, QString location, QString title);

private:
    QString writeCopy(const QString &chosenName, const QByteArray &bytes) const;

    HttpClient &m_http;
    const Clock &m_clock;
    QString m_folder;
    std::chrono::milliseconds m_webTimeout;
};
