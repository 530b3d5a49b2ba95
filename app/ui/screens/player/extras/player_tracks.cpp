/*
 * Carries out the player's audio and subtitle choices: the dialog, the automatic pick, timing,
 * speed, and subtitles from a file or address. Rows in the dialog close it with a number that
 * pickTracks() decodes, while timing and speed buttons act at once and have the dialog's body
 * rebuilt. For each stream opened() must come first, as it clears what belonged to the last one;
 * tracksReported() may then pick subtitles once. The engine is asked of the session at each use,
 * and the coroutines check after waiting that this object and the page still exist.
 */
#include "ui/screens/player/extras/player_tracks.h"

#include "i18n.h"
#include "services/playback/subtitle_choice.h"
#include "services/playback/subtitle_loader.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/player/extras/player_dialog.h"
#include "ui/screens/player/extras/player_session.h"
#include "ui/screens/player/extras/subtitle_address_dialog.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// One slot for the whole program, holding the subtitle toggle of the PlayerTracks made last.
struct ToggleSlot
{
    // Only compared, never followed: it tells a destructor whether the slot is still its own.
    const PlayerTracks *owner = nullptr;
    PlayerTracks::Toggle toggle;
};

ToggleSlot &toggleSlot()
{
    static ToggleSlot slot;
    return slot;
}

bool isLiveEntry(const PlayerSession &session)
{
    const QList<Playable> list = session.playlist();
    const int i = session.currentIndex();
    // An index outside the list, such as in an empty playlist, counts as not live.
    return i >= 0 && i < list.size() && list.at(i).isLive;
}

// An empty id, "no" and "auto" all count as off, so the automatic pick and the toggle may still
// choose a track in those states.
bool subtitlesOn(const QString &id)
{
    return !id.isEmpty() && id != QLatin1String("no") && id != QLatin1String("auto");
}

// The program's own file chooser, without a nested event loop.
QCoro::Task<std::optional<QString>> chooseWithDialog(QWidget *context)
{
    auto *dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(Luro::tr(QStringLiteral("Subtitles")) + QStringLiteral(" (*.srt *.vtt *.ass *.ssa *.sub)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QFileDialog> guard(dialog);
    // open() returns at once; the coroutine sleeps until the dialog reports that it has finished.
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    // The dialog deletes itself on closing, so the guard is tested before its files are read.
    // Cancelling and an empty selection both give no file.
    if (!guard || result != QDialog::Accepted || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return guard->selectedFiles().first();
}

// The body of the "Audio & subtitles" dialog, built again in place after every timing or speed
// change with the focus kept on the same control.
class TracksBody
{
public:
    // Takes the track lists and current ids once; each rebuild shows these and not later changes
    // in the engine. Without an engine the lists stay empty and the dialog offers "Default" and
    // the off row.
    TracksBody(PlayerDialog *dialog, PlayerTracks &tracks, MediaEngine *engine, bool live, double soundDelay,
               std::function<void(double)> setSound)
        : m_dialog(dialog), m_tracks(tracks), m_engine(engine), m_live(live), m_sound(soundDelay),
          m_setSound(std::move(setSound))
    {
        if (m_engine) {
            m_list = m_engine->tracks();
            m_audio = m_engine->audioTrack();
            m_subtitle = m_engine->subtitleTrack();
        }
    }

    // Returns the widget to focus: the one named focusKey if it exists, else the current audio row
    // or "Default". It can be nullptr, when there are audio tracks but none is the current one.
    QWidget *build(const QString &focusKey = {})
    {
        if (m_content)
            m_content->deleteLater();
        m_content = new QWidget(m_dialog->bodyWidget());
        auto *column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(qRound(Ui::u(4)));
        m_dialog->body()->addWidget(m_content);
        QWidget *focus = nullptr;

        column->addWidget(dialogHeading(Luro::tr(QStringLiteral("AUDIO")), m_content));
        QList<MediaTrack> audio;
        // "auto" and "no" are modes and not tracks to list, so they get no row.
        for (const MediaTrack &t : m_list.audio)
            if (t.id != QLatin1String("auto") && t.id != QLatin1String("no"))
                audio << t;
        // Only says what plays; the row is not connected, so pressing it chooses nothing.
        if (audio.isEmpty()) {
            auto *row = new DialogRow(Glyph{}, Luro::tr(QStringLiteral("Default")), m_content);
            row->setObjectName(QStringLiteral("tracks-audio-default"));
            column->addWidget(row);
            focus = row;
        }
        for (int i = 0; i < audio.size(); ++i) {
            const MediaTrack &t = audio.at(i);
            auto *row = new DialogRow(Glyph{}, Luro::tr(trackLabel(t.id, t.title, t.language)), m_content);
            row->setObjectName(QStringLiteral("tracks-audio-") + t.id);
            if (t.id == m_audio) {
                row->setMark(DialogRow::Mark::check);
                focus = row;
            }
            PlayerDialog *dialog = m_dialog;
            // The number counts rows shown, not the engine's entries: with "auto", "no", "1" and
            // "2" listed, track "2" is row 1 and finishes with 101. Rows 0 to 899 stay below the
            // subtitles' 1000.
            QObject::connect(row, &DialogRow::clicked, dialog, [dialog, i] { dialog->finish(100 + i); });
            column->addWidget(row);
        }
        m_audioRows = audio;

        column->addWidget(dialogHeading(Luro::tr(QStringLiteral("SUBTITLES")), m_content));
        QList<MediaTrack> subs;
        // The off entry is made by hand and put first, so subtitle row 0, result 1000, selects
        // "no".
        MediaTrack off;
        off.id = QStringLiteral("no");
        off.type = QStringLiteral("sub");
        subs << off;
        for (const MediaTrack &t : m_list.subtitle)
            if (t.id != QLatin1String("auto") && t.id != QLatin1String("no"))
                subs << t;
        for (int i = 0; i < subs.size(); ++i) {
            const MediaTrack &t = subs.at(i);
            auto *row = new DialogRow(Glyph{}, Luro::tr(trackLabel(t.id, t.title, t.language)), m_content);
            row->setObjectName(QStringLiteral("tracks-sub-") + t.id);
            // The off row is also marked when the current id is empty or "auto".
            const bool current = t.id == m_subtitle || (t.id == QLatin1String("no") && !subtitlesOn(m_subtitle));
            if (current)
                row->setMark(DialogRow::Mark::check);
            PlayerDialog *dialog = m_dialog;
            QObject::connect(row, &DialogRow::clicked, dialog, [dialog, i] { dialog->finish(1000 + i); });
            column->addWidget(row);
        }
        m_subRows = subs;
        auto *fromFile = new DialogRow(Glyph{QStringLiteral("folder_open")}, Luro::tr(QStringLiteral("Load a subtitle file")),
                                       m_content);
        fromFile->setObjectName(QStringLiteral("tracks-load-file"));
        QObject::connect(fromFile, &DialogRow::clicked, m_dialog, [d = m_dialog] { d->finish(1); });
        column->addWidget(fromFile);
        auto *fromUrl = new DialogRow(Glyph{QStringLiteral("link")}, Luro::tr(QStringLiteral("Subtitles from a web address")),
                                      m_content);
        fromUrl->setObjectName(QStringLiteral("tracks-load-url"));
        QObject::connect(fromUrl, &DialogRow::clicked, m_dialog, [d = m_dialog] { d->finish(2); });
        column->addWidget(fromUrl);

        // Judged by the subtitle that was current when the dialog was made.
        if (subtitlesOn(m_subtitle)) {
            column->addWidget(dialogHeading(Luro::tr(QStringLiteral("SUBTITLE TIMING")), m_content));
            auto *words = new QLabel(m_tracks.subDelayWords(), m_content);
            words->setObjectName(QStringLiteral("tracks-sub-timing"));
            words->setStyleSheet(labelSheet());
            column->addWidget(words);
            auto *buttons = new QHBoxLayout;
            addButton(buttons, QStringLiteral("tracks-sub-earlier"), QStringLiteral("Earlier"),
                      [this] { m_tracks.setSubDelay(m_tracks.subDelay() - PlayerTracks::kSubStep); });
            addButton(buttons, QStringLiteral("tracks-sub-later"), QStringLiteral("Later"),
                      [this] { m_tracks.setSubDelay(m_tracks.subDelay() + PlayerTracks::kSubStep); });
            // There only while there is a delay to clear, so pressing it makes it vanish in the
            // rebuild that follows.
            if (m_tracks.subDelay() != 0)
                addButton(buttons, QStringLiteral("tracks-sub-reset"), QStringLiteral("Reset"),
                          [this] { m_tracks.setSubDelay(0); });
            buttons->addStretch();
            column->addLayout(buttons);
        }

        column->addWidget(dialogHeading(Luro::tr(QStringLiteral("SOUND TIMING")), m_content));
        auto *sound = new DialogRow(Glyph{}, soundTimingWords(m_sound), m_content);
        sound->setObjectName(QStringLiteral("tracks-sound-timing"));
        // Text only: the focus passes it by and goes to the buttons.
        sound->setFocusPolicy(Qt::NoFocus);
        sound->setSecondLine(Luro::tr(QStringLiteral("If lips and sound do not match")));
        column->addWidget(sound);
        auto *soundButtons = new QHBoxLayout;
        addButton(soundButtons, QStringLiteral("tracks-sound-earlier"), QStringLiteral("Earlier"),
                  [this] { setSound(m_sound - PlayerTracks::kSoundStep); });
        addButton(soundButtons, QStringLiteral("tracks-sound-later"), QStringLiteral("Later"),
                  [this] { setSound(m_sound + PlayerTracks::kSoundStep); });
        if (m_sound != 0)
            addButton(soundButtons, QStringLiteral("tracks-sound-reset"), QStringLiteral("Reset"), [this] { setSound(0); });
        soundButtons->addStretch();
        column->addLayout(soundButtons);

        if (!m_live) {
            column->addWidget(dialogHeading(Luro::tr(QStringLiteral("PLAYBACK SPEED")), m_content));
            auto *chips = new QGridLayout;
            chips->setSpacing(qRound(Ui::u(6)));
            int chipAt = 0;
            for (double rate : PlayerTracks::speeds()) {
                // Comparing doubles exactly works because the speed is set from this same list or
                // to 1, which the list contains.
                QAbstractButton *chip = dialogChip(Luro::tr(speedLabel(rate)), rate == m_tracks.speed(), m_content);
                chip->setObjectName(QStringLiteral("tracks-speed-") + QString::number(rate));
                // The body widget is the receiver, so the handler goes with it at the next
                // rebuild.
                QObject::connect(chip, &QAbstractButton::clicked, m_content, [this, rate, key = chip->objectName()] {
                    m_tracks.setSpeed(rate);
                    rebuild(key);
                });
                chips->addWidget(chip, chipAt / 3, chipAt % 3);
                ++chipAt;
            }
            // An empty fourth column takes the spare width, so the chips stay together at the
            // start.
            chips->setColumnStretch(3, 1);
            column->addLayout(chips);
        }
        if (!focusKey.isEmpty())
            if (auto *kept = m_content->findChild<QWidget *>(focusKey))
                focus = kept;
        return focus;
    }

    const QList<MediaTrack> &audioRows() const { return m_audioRows; }
    const QList<MediaTrack> &subRows() const { return m_subRows; }

private:
    static QString labelSheet()
    {
        return QStringLiteral("color:%1;font-size:%2px;font-weight:600;").arg(N3::text().name()).arg(qRound(Ui::u(14)));
    }

    void setSound(double value)
    {
        // Keeps the result of soundTimingStep() and not the raw sum, so the label and the next
        // step start from the value that was handed on.
        m_sound = soundTimingStep(value, 0);
        m_setSound(m_sound);
    }

    void addButton(QHBoxLayout *row, const QString &key, const QString &label, std::function<void()> act)
    {
        QAbstractButton *b = dialogChip(Luro::tr(label), false, m_content);
        // These buttons do something once and hold no state, unlike the speed chips.
        b->setCheckable(false);
        b->setObjectName(key);
        QObject::connect(b, &QAbstractButton::clicked, m_content, [this, act = std::move(act), key] {
            // The action runs first, so the rebuilt body shows the new value and has or lacks
            // "Reset" accordingly.
            act();
            rebuild(key);
        });
        row->addWidget(b);
    }

    void rebuild(const QString &key)
    {
        // After the click has returned: the button that was clicked goes with the old body.
        QPointer<PlayerDialog> dialog(m_dialog);
        // Queued on the dialog, so the call is dropped if the dialog is deleted first.
        QMetaObject::invokeMethod(
            m_dialog,
            [this, dialog, key] {
                // The dialog may have finished since the click. Only the captured pointer is read
                // up to here, because the body object itself may be gone by then.
                if (!dialog || dialog->finished())
                    return;
                QWidget *old = m_content;
                // Cleared so that build() does not handle the old body again. Hiding it keeps the
                // two from showing together until the deletion takes place.
                m_content = nullptr;
                if (old) {
                    old->hide();
                    old->deleteLater();
                }
                QWidget *focus = build(key);
                // build() falls back to the current audio row when the key is gone, so the name
                // has to be compared and not just the pointer.
                if (!focus || focus->objectName() != key) {
                    // A reset button that went away: the focus moves to its row's first button.
                    const QString fallback = key.section(QLatin1Char('-'), 0, 1) + QStringLiteral("-earlier");
                    // "tracks-sub-reset" keeps its first two parts and becomes
                    // "tracks-sub-earlier", a button that is there whenever its section is.
                    if (auto *w = m_content->findChild<QWidget *>(fallback))
                        focus = w;
                }
                if (focus)
                    focus->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }

    PlayerDialog *m_dialog;
    PlayerTracks &m_tracks;
    // Read in the constructor only; building works on the lists taken there.
    MediaEngine *m_engine;
    bool m_live;
    double m_sound;
    std::function<void(double)> m_setSound;
    MediaTracks m_list;
    QString m_audio;
    QString m_subtitle;
    QWidget *m_content = nullptr;
    // The rows of the last build, in order. Results index into these two lists, so a result must
    // be decoded with them and not with a fresh list from the engine.
    QList<MediaTrack> m_audioRows;
    QList<MediaTrack> m_subRows;
};

} // namespace

const QList<double> &PlayerTracks::speeds()
{
    static const QList<double> rates{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    return rates;
}

PlayerTracks::PlayerTracks(AppState &state, PlayerSession &session, SubtitleLoader &loader, FileChooser chooser,
                           QObject *parent)
    : QObject(parent), m_state(state), m_session(session), m_loader(loader),
      m_chooser(chooser ? std::move(chooser) : FileChooser(chooseWithDialog)), m_page(session.page())
{
    QPointer<PlayerTracks> self(this);
    // Takes the slot over from any earlier object. The toggle holds a guarded pointer, since a
    // copy handed out by activeSubtitleToggle() can outlive this object; it then gives no value.
    toggleSlot() = ToggleSlot{this, [self]() -> QCoro::Task<std::optional<bool>> {
                                  if (!self)
                                      co_return std::nullopt;
                                  co_return co_await self->toggleSubtitles();
                              }};
}

PlayerTracks::~PlayerTracks()
{
    // If a newer object has taken the slot, its toggle must stay.
    if (toggleSlot().owner == this)
        toggleSlot() = ToggleSlot{};
}

PlayerTracks::Toggle PlayerTracks::activeSubtitleToggle()
{
    return toggleSlot().toggle;
}

bool PlayerTracks::shown() const
{
    return !m_page.isNull();
}

QString PlayerTracks::currentSubtitle() const
{
    MediaEngine *engine = m_session.engine();
    return engine ? engine->subtitleTrack() : QString();
}

void PlayerTracks::selectSubtitle(const QString &id)
{
    MediaEngine *engine = m_session.engine();
    // The task is not awaited: the switch goes on by itself and the caller learns nothing of its
    // outcome. The delay and speed setters below work the same way.
    if (engine && !engine->isReleased())
        [[maybe_unused]] QCoro::Task<void> selecting = engine->setSubtitleTrack(id);
}

SubtitleLook PlayerTracks::look() const
{
    return subtitleLook(m_state.settings().playback());
}

// The value is stored, when asked, even without an engine; opened() sends it from the settings on
// the next opening.
void PlayerTracks::setAudioDelay(double seconds, bool save)
{
    const double value = soundTimingStep(seconds, 0);
    if (save)
        [[maybe_unused]] QCoro::Task<bool> storing = m_state.settings().playback().setAudioDelay(value);
    MediaEngine *engine = m_session.engine();
    if (engine && !engine->isReleased())
        [[maybe_unused]] QCoro::Task<void> setting =
            engine->setProperty(QStringLiteral("audio-delay"), QString::number(value, 'f', 2));
}

void PlayerTracks::setSubDelay(double seconds)
{
    // Remembered without an engine too, but not stored in the settings: it lasts until the next
    // opening or newly loaded subtitles.
    m_subDelay = subtitleDelayStep(seconds);
    MediaEngine *engine = m_session.engine();
    if (engine && !engine->isReleased())
        [[maybe_unused]] QCoro::Task<void> setting =
            engine->setProperty(QStringLiteral("sub-delay"), QString::number(m_subDelay, 'f', 2));
}

QString PlayerTracks::subDelayWords() const
{
    return subtitleDelayWords(m_subDelay);
}

void PlayerTracks::setSpeed(double rate)
{
    m_speed = rate;
    MediaEngine *engine = m_session.engine();
    if (engine && !engine->isReleased())
        [[maybe_unused]] QCoro::Task<void> setting = engine->setRate(rate);
}

// Track ids mean something only within one stream, so the remembered subtitle is dropped.
// Subtitles, their delay and the speed go back to off, 0 and 1.
void PlayerTracks::opened(int openGeneration)
{
    m_openGeneration = openGeneration;
    m_lastSubtitle.reset();
    selectSubtitle(QStringLiteral("no"));
    setSubDelay(0);
    setSpeed(1);
    // The value has just come from the settings, so it is not written back.
    setAudioDelay(m_state.settings().playback().audioDelay(), false);
}

void PlayerTracks::tracksReported(int openGeneration)
{
    MediaEngine *engine = m_session.engine();
    // Tracks can be reported several times in one opening. Once a pick was made, or the toggle
    // turned subtitles off, this opening's number is recorded and later reports change nothing.
    if (!engine || !m_state.settings().playback().subtitlesAuto() || m_subtitlesSetIn == openGeneration)
        return;
    if (subtitlesOn(engine->subtitleTrack()))
        return;
    const std::optional<MediaTrack> pick = pickSubtitle(engine->tracks().subtitle, I18n::current());
    // Nothing is recorded when no track suits, so a later report with more tracks gets another
    // try.
    if (!pick)
        return;
    m_subtitlesSetIn = openGeneration;
    selectSubtitle(pick->id);
}

// Gives no value when the page has gone, false when there is no engine or no track to turn on, and
// true when subtitles were switched on or off.
QCoro::Task<std::optional<bool>> PlayerTracks::toggleSubtitles()
{
    if (!shown())
        co_return std::nullopt;
    MediaEngine *engine = m_session.engine();
    if (!engine)
        co_return false;
    const QString current = engine->subtitleTrack();
    if (subtitlesOn(current)) {
        // Remembered so that the next toggle brings back this track and not the automatic choice.
        for (const MediaTrack &t : engine->tracks().subtitle)
            if (t.id == current)
                m_lastSubtitle = t;
        // Marks the opening as settled, or the next track report could turn subtitles on again.
        m_subtitlesSetIn = m_openGeneration;
        selectSubtitle(QStringLiteral("no"));
        m_session.showToast(Luro::tr(QStringLiteral("Subtitles")) + QLatin1Char(' ') + Luro::tr(QStringLiteral("Off")));
        co_return true;
    }
    std::optional<MediaTrack> pick;
    if (m_lastSubtitle) {
        // The remembered track counts only while the engine still lists its id; otherwise the
        // choice is made as for automatic subtitles.
        for (const MediaTrack &t : engine->tracks().subtitle)
            if (t.id == m_lastSubtitle->id)
                pick = t;
    }
    if (!pick)
        pick = pickSubtitle(engine->tracks().subtitle, I18n::current());
    if (!pick)
        co_return false;
    selectSubtitle(pick->id);
    m_session.showToast(Luro::tr(QStringLiteral("Subtitles")) + QLatin1Char(' ') + Luro::tr(QStringLiteral("On")));
    co_return true;
}

QCoro::Task<void> PlayerTracks::pickTracks()
{
    QPointer<PlayerTracks> self(this);
    // Stops the controls from hiding while the dialog is up; bumpControls() at the end starts
    // their timer again.
    m_session.holdControls();
    MediaEngine *engine = m_session.engine();
    auto *dialog = new PlayerDialog(Luro::tr(QStringLiteral("Audio & subtitles")), 420);
    dialog->setObjectName(QStringLiteral("player-tracks"));
    // The button handlers hold a bare pointer to the body, so this shared pointer, kept by the
    // coroutine across the wait, is what keeps it alive.
    auto body = std::make_shared<TracksBody>(dialog, *this, engine, isLiveEntry(m_session),
                                             m_state.settings().playback().audioDelay(),
                                             [self](double value) {
                                                 if (self)
                                                     self->setAudioDelay(value, true);
                                             });
    QWidget *focus = body->build();
    QCoro::Task<std::optional<int>> asking = PlayerDialog::run(dialog, m_session.page(), focus);
    const std::optional<int> chosen = co_await std::move(asking);
    // Self is tested first, as m_session and m_page are members of an object that may have gone
    // during the wait.
    if (!self || !self->shown())
        co_return;
    // Asked for again, because the page may have another engine by now, or none.
    QPointer<MediaEngine> player(m_session.engine());
    // The highest range is tested first, since 1000 and up would also pass as 100 and up. A result
    // of 1002 means subtitle row 2, the second real track after the off row. A closed dialog has
    // no result and only restarts the controls.
    if (chosen && *chosen >= 1000 && *chosen - 1000 < body->subRows().size()) {
        selectSubtitle(body->subRows().at(*chosen - 1000).id);
    } else if (chosen && *chosen >= 100 && *chosen - 100 < body->audioRows().size()) {
        if (player && !player->isReleased())
            [[maybe_unused]] QCoro::Task<void> selecting = player->setAudioTrack(body->audioRows().at(*chosen - 100).id);
    } else if (chosen && (*chosen == 1 || *chosen == 2)) {
        // loadSubtitles() holds and restarts the controls itself, hence the return without doing
        // so here.
        co_await loadSubtitles(*chosen == 1);
        co_return;
    }
    m_session.bumpControls();
}

QCoro::Task<std::optional<QString>> PlayerTracks::askSubtitleUrl()
{
    QCoro::Task<std::optional<QString>> asking = SubtitleAddressDialog::ask(m_session.page());
    co_return co_await std::move(asking);
}

QCoro::Task<void> PlayerTracks::loadSubtitles(bool file)
{
    QPointer<PlayerTracks> self(this);
    m_session.holdControls();
    // Guarded, because choosing can take long: an engine deleted meanwhile reaches the loader as
    // nullptr.
    QPointer<MediaEngine> player(m_session.engine());
    try {
        std::optional<QString> name;
        if (file) {
            QCoro::Task<std::optional<QString>> choosing = m_chooser(m_session.page());
            const std::optional<QString> chosen = co_await std::move(choosing);
            // Checked before m_loader is touched, as it is a reference held by this object.
            // Cancelling leaves name empty, so no message follows.
            if (chosen && self && self->shown()) {
                QCoro::Task<QString> loading = m_loader.fromFile(player.data(), *chosen);
                name = co_await std::move(loading);
            }
        } else {
            QCoro::Task<std::optional<QString>> asking = askSubtitleUrl();
            const std::optional<QString> text = co_await std::move(asking);
            if (text && !text->trimmed().isEmpty() && self && self->shown()) {
                QCoro::Task<QString> loading = m_loader.fromUrl(player.data(), *text);
                name = co_await std::move(loading);
            }
        }
        if (name && self && self->shown()) {
            // A delay set for the former subtitles would put the new ones out of step.
            setSubDelay(0);
            m_session.showToast(Luro::tr(QStringLiteral("Subtitles on: {0}"), {*name}));
        }
    } catch (const SubtitleError &error) {
        if (self && self->shown())
            m_session.showToast(Luro::tr(error.message()));
    } catch (...) {
        if (self && self->shown())
            m_session.showToast(Luro::tr(QStringLiteral("No file browser here: use a web address instead")));
    }
    // Reached after success, cancelling and both kinds of error alike, so the controls held at the
    // start are released whenever the page is still there.
    if (self && self->shown())
        m_session.bumpControls();
}
