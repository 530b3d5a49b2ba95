#pragma once

#include "detail_rig.h"

#include "platform/voice.h"
#include "ui/screens/search/search_screen.h"

#include <QPointer>

// The search page's world: the detail rig's state with the fake panel as the live source too,
// serving News (three channels, one with a Cyrillic name), Sport (one) and Late (one, to be
// locked), two films and a series, and a guide with programmes around the rig's start time, the
// clock at 5 March 2024 09:07 UTC. UI thread only.
struct SearchRig : DetailRig
{
    QPointer<SearchScreen> screen;

    explicit SearchRig(QSize window = QSize(1280, 720), bool withFilms = true);

    static QDateTime startTime();
    // Signs in to the panel as the live source; the guide is left to the page.
    void signIn();
    // Pushes the page and runs its first loads (the guide's too on the full page).
    SearchScreen *open(bool vodOnly, std::shared_ptr<Voice> voice = nullptr);
    // Types the text into the field (as the keys would) and lets the debounce run out.
    void type(const QString &text, bool runOut = true);
    // Moves the clock past the debounce and lets what it starts finish.
    void runOut();
    MediaItem channel(const QString &name) const;
    void lockLate();
    // The names of the entries shown, in order: "recent:<name>", "poster:<name>",
    // "channel:<name>", "hit:<title>", titles as "title:<text>", "no-matches", "status:<text>".
    QStringList shown() const;
};

// A voice input that hears the given answer.
class HeardVoice final : public Voice
{
public:
    explicit HeardVoice(std::optional<QString> answer) : m_answer(std::move(answer)) {}
    QStringList asked;

protected:
    QCoro::Task<bool> supported() override { co_return true; }
    QCoro::Task<std::optional<QString>> ask(QString language, QString prompt) override
    {
        asked << language + u'|' + prompt;
        co_return m_answer;
    }

private:
    std::optional<QString> m_answer;
};
