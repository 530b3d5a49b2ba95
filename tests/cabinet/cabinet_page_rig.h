/*
 * Lets a test drive one cabinet page by keys, with the pickers answered by the test. The
 * constructor builds the state and a window holding an empty page stack; a test then sets the
 * skin, puts titles in, calls open() and sends keys. Picker requests end in recording fields, and
 * their answers come from the fields beside them. The window is made over the state, so it has to
 * go first. The free functions at the end make numbered titles for put().
 */
#pragma once

// The cabinet page offscreen under an AppScope over a real state: the settings, the library
// store and the catalogues put in by the test, a page stack, and pickers that record what they
// were asked and answer what the test set. Header only (the benchmark builds it in too). UI
// thread only.
#include "support/await.h"
#include "support/kit_test.h"
#include "support/live_test_source.h"
#include "support/manual_timers.h"
#include "support/test_state.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/cabinet/cabinet_screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// Has nothing to wait for, so the answer is ready at once. It is taken by value: changing the
// rig's field later leaves an answer already given as it was.
inline QCoro::Task<std::optional<QString>> cabinetAnswer(std::optional<QString> answer)
{
    co_return answer;
}

struct CabinetPageRig
{
    KitTest::Environment kit;
    QTemporaryDir folder;
    // Declared before timers, which is built from it.
    ManualClock clock{QDateTime(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC)};
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppScope> scope;
    Navigator *nav = nullptr;
    // Turns null by itself when the page is deleted, so a test can check that the page has gone.
    QPointer<CabinetScreen> page;
    int backs = 0;

    // What the pickers were asked, and what they answer.
    QList<QList<ChoiceOption>> offered;
    QStringList currents;
    std::optional<QString> optionAnswer;
    int viewsAsked = 0;
    std::optional<QString> viewAnswer;

    // adjust: changes the state's parts before it is made.
    explicit CabinetPageRig(QSize window = QSize(1920, 1080), double scale = 1,
                            const std::function<void(AppStateParts &)> &adjust = {})
        : kit(FormFactor::desktop, QSizeF(window))
    {
        kit.ui().pretend(FormFactor::desktop, scale, QSizeF(window));
        state = makeTestState(folder.filePath(QStringLiteral("preferences.json")), secure, clock, timers, adjust);
        // Each store step is awaited before the next, so the scope below is made over a state that
        // is already set up.
        awaitTask(state->library().init());
        awaitTask(state->library().clear());
        awaitTask(state->sources().activateEmpty());
        scope = std::make_unique<AppScope>(*state);
        scope->resize(window);
        nav = new Navigator(scope.get());
        scope->layout()->addWidget(nav);
    }

    ~CabinetPageRig()
    {
        // Member order alone would also drop the scope before the state. The resets are written
        // out so that whatever each one queues is run before the next step.
        scope.reset();
        ManualTimers::settle();
        state.reset();
        ManualTimers::settle();
    }

    CabinetScreen::Pickers pickers()
    {
        CabinetScreen::Pickers p;
        // The answer is read when the picker is asked, so a test may set optionAnswer after
        // open(). Entry i of offered and entry i of currents belong to the same request.
        p.option = [this](QWidget *, QList<ChoiceOption> options, QString, QString current) {
            offered << options;
            currents << current;
            return cabinetAnswer(optionAnswer);
        };
        p.view = [this](QWidget *, MediaKind) {
            ++viewsAsked;
            return cabinetAnswer(viewAnswer);
        };
        return p;
    }

    void set(const QString &skin, const QString &style = QStringLiteral("shelves"))
    {
        awaitTask(state->settings().browse().setCabinetSkin(skin));
        awaitTask(state->settings().browse().setCabinetStyle(style));
    }

    // A film-and-series source, so that something counts as added.
    void addSource() { state->sources().setVodSource(std::make_shared<LiveTestSource>(QStringLiteral("cabinet"))); }

    void put(MediaKind kind, QList<MediaItem> items, QList<Category> categories = {})
    {
        // The id matches the default category of cabinetTitle(), so plain titles need no category
        // list from the test.
        if (categories.isEmpty())
            categories << Category{QStringLiteral("c1"), QStringLiteral("First"), kind};
        state->catalogues().applyCatalog(kind, categories, std::move(items));
        state->notifyListeners();
        settle();
    }

    CabinetScreen *open(MediaKind kind = MediaKind::movie)
    {
        page = new CabinetScreen(kind, [this] { ++backs; }, false, std::nullopt, pickers());
        nav->setRoot(page);
        scope->show();
        // key() sends to the application's focus widget, so the window has to be active before a
        // test presses anything.
        KitTest::activate(scope.get());
        settle();
        return page;
    }

    static void settle()
    {
        // Work done in one round may queue more for the next. Four rounds are a fixed bound; use
        // waitFor() for what takes real time, such as a download.
        for (int i = 0; i < 4; ++i) {
            ManualTimers::settle();
            QCoreApplication::processEvents();
        }
    }

    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000)
    {
        return QTest::qWaitFor(
            [&] {
                // qWaitFor() runs the event loop but knows nothing of the manual timers, so they
                // are settled before each check.
                ManualTimers::settle();
                return done();
            },
            timeoutMs);
    }

    // A key to the focused widget: a press (or a repeat) and its release.
    static void key(int key, bool repeat = false)
    {
        QWidget *target = QApplication::focusWidget();
        // With no focus the key is dropped silently, and the test sees only that nothing changed.
        if (!target)
            return;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(target, &press);
        // Goes to the widget that took the press, even when the press moved the focus elsewhere.
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(target, &release);
        settle();
    }

    static QString focused()
    {
        QWidget *w = QApplication::focusWidget();
        // An empty name means either no focus or a focused widget without an object name.
        return w ? w->objectName() : QString();
    }
};

inline MediaItem cabinetTitle(int n, MediaKind kind = MediaKind::movie, std::optional<QString> icon = std::nullopt,
                              const QString &category = QStringLiteral("c1"))
{
    // The added time grows with n, so a higher number is a newer title: title 3 has 1700000003.
    return MediaItem({.id = QString::number(n),
                      .kind = kind,
                      .name = QStringLiteral("Title %1").arg(n),
                      .categoryId = category,
                      .icon = std::move(icon),
                      .added = 1'700'000'000 + n});
}

inline QList<MediaItem> cabinetTitles(int count, MediaKind kind = MediaKind::movie)
{
    QList<MediaItem> out;
    for (int n = 1; n <= count; ++n)
        out << cabinetTitle(n, kind);
    return out;
}
