#pragma once

#include "platform/media/media_engine.h"
#include "services/playback/subtitle_look.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AppState;
class PlayerSession;
class SubtitleLoader;

// The player's "Audio & subtitles": the dialog with the track lists, loading subtitles from a
// file or a web address, subtitle and sound timing and the playback speed; the automatic
// subtitle choice at each opening and the subtitles toggle a paired remote presses. Owned by
// the player page. UI thread only.
class PlayerTracks final : public QObject
{
    Q_OBJECT
public:
    // Lets the user choose a subtitle file; none when nothing was chosen. Throws when this
    // device has no file chooser.
    using FileChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget *context)>;
    // The process-wide slot of the subtitles toggle: the newest page's, or empty.
    using Toggle = std::function<QCoro::Task<std::optional<bool>>()>;

    static constexpr double kSubStep = 0.25;
    static constexpr double kSoundStep = 0.05;
    static const QList<double> &speeds(); // 0.5, 0.75, 1, 1.25, 1.5, 2

    // chooser: none takes the program's file dialog.
    PlayerTracks(AppState &state, PlayerSession &session, SubtitleLoader &loader, FileChooser chooser = {},
                 QObject *parent = nullptr);
    ~PlayerTracks() override;

    // The "Audio & subtitles" dialog.
    QCoro::Task<void> pickTracks();
    // true when subtitles were switched on or off, false when none could be found, none when
    // the page has gone.
    QCoro::Task<std::optional<bool>> toggleSubtitles();
    // file: the file route, else the web-address route.
    QCoro::Task<void> loadSubtitles(bool file);
    // The typed address, or none when cancelled.
    QCoro::Task<std::optional<QString>> askSubtitleUrl();

    void setAudioDelay(double seconds, bool save = true);
    void setSubDelay(double seconds);
    double subDelay() const { return m_subDelay; }
    QString subDelayWords() const;
    void setSpeed(double rate);
    double speed() const { return m_speed; }
    // How the subtitle line is drawn, from the settings.
    SubtitleLook look() const;

    // At every opening, once the engine is tuned: subtitles off, delays and speed reset, the
    // stored sound timing applied.
    void opened(int openGeneration);
    // The engine reported a new track list during the opening: the automatic choice.
    void tracksReported(int openGeneration);

    static Toggle activeSubtitleToggle();

private:
    QString currentSubtitle() const;
    void selectSubtitle(const QString &id);
    bool shown() const;

    AppState &m_state;
    PlayerSession &m_session;
    SubtitleLoader &m_loader;
    FileChooser m_chooser;
    QPointer<QWidget> m_page;
    double m_subDelay = 0;
    double m_speed = 1;
    std::optional<MediaTrack> m_lastSubtitle;
    std::optional<int> m_subtitlesSetIn;
    int m_openGeneration = 0;
};
