#pragma once

#include "services/guide/gprog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>

// The eleven sport kinds in their fixed order; a programme's kind byte is the position + 1
// (0: not sport).
inline constexpr std::array<QStringView, 11> sportKindNames = {
    u"Football", u"F1 & Motorsport", u"Boxing & UFC", u"Rugby", u"Cricket", u"Darts & Snooker",
    u"Golf", u"Tennis", u"NFL & US Sports", u"Racing", u"Other sport",
};

// Channel reference (GProg::channel) to the channel's display name.
using GuideNames = QHash<QString, QString>;

// The programme classifier: a fixed set of patterns and weights, no state beyond the compiled
// patterns (built once per process on first use). Pure; any thread.
class GuideSmarts
{
public:
    // The title begins with a filler word ("Off Air", "TBA", "Teleshopping", ...).
    static bool isJunk(const GProg &prog);
    // The title or description reads "live", or the title reads as a match ("A v B").
    static bool isLiveEvent(const GProg &prog);
    // The sport kind's name for a programme on the channel of that display name, or none.
    static std::optional<QString> sportOf(const GProg &prog, const QString &channelName);
    // The kind byte: the position of sportOf's name in sportKindNames + 1, or 0.
    static quint8 sportKind(const GProg &prog, const QString &channelName);
    // How much the programme is worth suggesting (0..16).
    static int pickScore(const GProg &prog, const QString &channelName);
};

struct GuideClassification
{
    QList<quint8> sportKinds; // one kind byte per programme
    QList<qint16> pickScores; // one pick score per programme
};

// Classifies a whole guide, in list order; a programme whose channel reference has no name in
// `names` gets 0 and 0. Pure; meant for a background worker.
GuideClassification classifyGuide(const GProgList &progs, const GuideNames &names);

// What the classifier reads from a programme's own texts, apart from its channel: read where a
// guide is parsed, so that classifying it later only adds the channels. A plain value; any thread.
struct GuideTextFacts
{
    quint32 bits = 0;
};

// Room kept with a text that programmes share (a title, a description) for the facts read from
// it, so that the next programme with that text finds them there instead of in a table. A
// title's facts hold for the categories they were read with. A plain value.
struct GuideTextNote
{
    QStringList cats;
    quint32 bits = 0;
    bool known = false;
};

// Reads the facts of programme after programme, testing each distinct title (with its
// categories) and description once. One thread at a time; one reader per parsing thread.
class GuideTextReader
{
public:
    GuideTextReader();
    ~GuideTextReader();
    GuideTextReader(const GuideTextReader &) = delete;
    GuideTextReader &operator=(const GuideTextReader &) = delete;

    GuideTextFacts read(const GProg &prog);
    // The same facts, kept in and taken from the notes of the programme's title and description
    // texts where they are given (null: none; a note serves only programmes with its text).
    GuideTextFacts read(const GProg &prog, GuideTextNote *title, GuideTextNote *desc);

private:
    struct Tables;
    std::unique_ptr<Tables> m_tables;
};

// classifyGuide with each programme's facts already read (`facts` parallel to `progs`): the same
// result.
GuideClassification classifyGuide(const GProgList &progs, const GuideNames &names, const QList<GuideTextFacts> &facts);
