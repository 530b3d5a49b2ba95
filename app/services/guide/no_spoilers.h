#pragma once

#include "models/media.h"
#include "services/guide/gprog.h"
#include "services/settings/text_set.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A programme's title and description after result hiding.
struct HiddenTexts
{
    QString title;
    std::optional<QString> description;
};

// No-spoiler mode: rewrites the titles and descriptions of sport programmes so that no screen
// shows a score or a result, and tells the live previews when a sport channel must not be shown
// playing. Pure text work over fixed patterns (compiled once); the mode itself is one
// process-wide hook. The hook is set on the UI thread; the rest may run on any thread while the
// hook does.
class NoSpoilers
{
public:
    NoSpoilers() = delete;

    // Replaces the hook that answers whether the mode is on (initially: never). None restores
    // the initial one.
    static void setIsOn(std::function<bool()> isOn);
    static bool on();

    // "Result hidden (no-spoiler mode)", translated.
    static QString hiddenNote();

    // The texts after hiding; the inputs unchanged when the mode is off or the programme is not
    // sport (by the classifier on that channel, else by a sport-only channel name).
    static HiddenTexts clean(const QString &title, const std::optional<QString> &description,
                             const QString &channelName, const QStringList &cats = {});
    // Scores become "?-?"; a title that gives the result away keeps only its lead-in before the
    // first colon, or the kind label, followed by "result hidden".
    static QString cleanTitle(const QString &title, const QString &kindLabel);
    // The hidden note in place of a description that gives a score or a result away.
    static std::optional<QString> cleanDesc(const std::optional<QString> &description);

    // The same list when the mode is off, else a copy in which changed programmes carry the new
    // texts and every other field as it was.
    static QList<EpgProgramme> list(const QList<EpgProgramme> &programmes, const QString &channelName);
    // The same record when the mode is off or nothing changes, else one with the new texts.
    static GProg prog(const GProg &prog, const QString &channelName);
    // Whether a live preview of the channel must stay hidden.
    static bool previewHidden(const QString &channelName, const std::optional<QString> &description,
                              const std::optional<QString> &title);
};

// "My teams": the two team names of a match title, and whether a title names a followed team.
// Pure; any thread.
class MyTeams
{
public:
    MyTeams() = delete;

    // The two names of "A v B" (also "vs", "vs."), without a sport or "live" lead-in, a trailing
    // "live"/"highlights" or a note after a dash, bar or bracket; empty unless there are exactly
    // two pieces of 2 to 60 characters.
    static QStringList teamsIn(const QString &title);
    // Whether a followed team's name stands in the title as a whole word (any case).
    static bool matches(const QString &title, const TextSet &teams);
};
