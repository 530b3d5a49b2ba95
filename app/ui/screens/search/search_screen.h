#pragma once

#include "models/media.h"
#include "services/guide/guide_index.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

class AppState;
class QPushButton;
class QScrollArea;
class SearchSections;
class TvTextField;
class Voice;

// The Search page of the shell: one field searches the loaded catalogues and, on the full page,
// the programme guide as the user types (450 ms after the last edit; a newer query voids the
// answers of every older one), and shows films and series as posters, channels as rows and
// programmes as guide tiles. With an empty field the full page offers the channels watched
// last. The films-and-series page (vodOnly) searches films and series only and never loads or
// follows the guide. Its text and results live as long as the shell keeps the page. It must be
// placed under an AppScope before its first frame. UI thread only.
class SearchScreen final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce{450};
    static constexpr int kRecentShown = 8;

    // voice: the voice input to offer (the platform's when none).
    explicit SearchScreen(bool vodOnly, std::shared_ptr<Voice> voice = nullptr, QWidget *parent = nullptr);
    ~SearchScreen() override;

    bool vodOnly() const { return m_vodOnly; }
    TvTextField *field() const { return m_field; }
    QString text() const;
    const QList<MediaItem> &results() const { return m_results; }
    const QList<GuideHit> &hits() const { return m_hits; }
    int generation() const { return m_generation; }
    // How many catalogue and guide answers were shown so far.
    int catalogueAnswers() const { return m_catalogueAnswers; }
    int guideAnswers() const { return m_guideAnswers; }
    // Whether a search whose wait has ended is still under way.
    bool searching() const { return m_running > 0; }
    bool voiceAvailable() const { return m_voiceAvailable; }
    // The whole tiles and rows built for the sections so far (they are built as they come near
    // the view).
    int cellsBuilt() const;
    // The media kinds this page searches, in order.
    QList<MediaKind> kinds(AppState &state) const;

    // What the field's edits, the voice answer and a guide change run: the search of the text.
    void changed(const QString &text);
    // Asks for a spoken search text.
    QCoro::Task<void> voice();
    // Empties the field, the results and the hits; no earlier search fills them again.
    void clear();

public Q_SLOTS:
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool live() const { return !m_vodOnly; }
    AppState *state();
    QWidget *makeField();
    void start();
    QCoro::Task<void> askVoice();
    // Searches again when the guide changed.
    void requery();
    QCoro::Task<void> run(QString text, quint64 ticket);
    QCoro::Task<void> search(QString text);
    QCoro::Task<void> actOn(GuideHit hit);
    void setFieldText(const QString &text);
    void updateFieldEnd();
    void rebuild(bool force = false);

    const bool m_vodOnly;
    const std::shared_ptr<Voice> m_voice;
    QPointer<AppState> m_state;
    QPointer<GuideIndex> m_listenedGuide;

    QList<MediaItem> m_results;
    QList<GuideHit> m_hits;
    bool m_wasVisible = false;
    bool m_voiceAvailable = false;
    int m_generation = 0;
    int m_catalogueAnswers = 0;
    int m_guideAnswers = 0;
    int m_running = 0;
    bool m_queryEmpty = true;
    quint64 m_ticket = 0; // of the pending debounce wait; raised to cancel it
    bool m_settingText = false;
    bool m_started = false;

    QScrollArea *m_scroll;
    TvTextField *m_field = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_mic = nullptr;
    SearchSections *m_sections = nullptr;
};
