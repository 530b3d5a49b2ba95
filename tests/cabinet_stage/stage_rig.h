#pragma once

// The cabinet stage offscreen under an AppScope over a real state, with a metadata service that
// writes down the full-detail fetches, and callbacks that act as the page does: onIndex builds the
// stage again with the new index. Header only (the benchmark builds it in too). UI thread only.
#include "support/await.h"
#include "support/kit_test.h"
#include "support/manual_timers.h"
#include "support/test_state.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "state/absent_services.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/screens/cabinet/cabinet_focus_node.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_stage.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The metadata service with no lookups that counts the full-detail fetches.
class StageMetadata final : public AbsentMetadata
{
public:
    QStringList fulls;
    QCoro::Task<std::optional<TmdbInfo>> full(MediaItem item) override
    {
        fulls << item.key();
        co_return peek(item) ? std::optional<TmdbInfo>(*peek(item)) : std::nullopt;
    }
};

inline MediaItem stageTitle(int n, MediaKind kind = MediaKind::movie)
{
    return MediaItem({.id = QString::number(n), .kind = kind, .name = QStringLiteral("Title %1").arg(n)});
}

inline QList<MediaItem> stageTitles(int count, MediaKind kind = MediaKind::movie)
{
    QList<MediaItem> out;
    out.reserve(count);
    for (int n = 1; n <= count; ++n)
        out << stageTitle(n, kind);
    return out;
}

// A scene of the catalogue over one of the program's room pictures, default pad values.
inline CabinetScene stageScene(CabinetScene::Projector projector = CabinetScene::Projector::pad, bool ownPad = true,
                               bool emitterInPlate = false, bool plinth = false)
{
    CabinetScene s;
    s.key = s.name = QStringLiteral("test-room");
    s.image = QStringLiteral("assets/cabinet/room-space.webp");
    s.accent = 0xFFFF8A3D;
    s.projector = projector;
    s.ownPad = ownPad;
    s.emitterInPlate = emitterInPlate;
    s.plinth = plinth;
    return s;
}

struct StageRig
{
    KitTest::Environment kit;
    QTemporaryDir folder;
    ManualClock clock{QDateTime(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC)};
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    StageMetadata *metadata = nullptr;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppScope> scope;
    CabinetFocusNode node;
    QPointer<CabinetStage> stage;
    CabinetStage::Inputs in;
    QList<int> indices;
    QStringList opened;
    int downs = 0;
    int ups = 0;

    explicit StageRig(QSize window = QSize(1280, 720), double scale = 1) : kit(FormFactor::desktop, QSizeF(window))
    {
        kit.ui().pretend(FormFactor::desktop, scale, QSizeF(window));
        state = makeTestState(folder.filePath(QStringLiteral("preferences.json")), secure, clock, timers,
                              [this](AppStateParts &parts) {
                                  auto service = std::make_unique<StageMetadata>();
                                  metadata = service.get();
                                  parts.metadata = std::move(service);
                              });
        scope = std::make_unique<AppScope>(*state);
        scope->resize(window);
    }

    ~StageRig()
    {
        delete stage.data();
        scope.reset();
        ManualTimers::settle();
        state.reset();
        ManualTimers::settle();
    }

    // Builds the stage filling a box of that size (the window's when empty).
    CabinetStage *build(const QString &style, QList<MediaItem> items, int index = 0, bool withDown = false, QSize size = {},
                        const QString &skin = QStringLiteral("walnut"))
    {
        const CabinetSkin &plain = CabinetSkin::byId(skin);
        const std::optional<CabinetScene> scene = CabinetScenes::pick(skin, QString());
        in.style = style;
        in.items = std::move(items);
        in.index = index;
        in.skin = &plain.stage(style == QLatin1String("holo") ? (scene && scene->accent ? *scene->accent : kCabinetHoloAccent)
                                                                : kCabinetFlipAccent);
        in.note = QStringLiteral("Nothing here yet");
        in.onIndex = [this](int position) {
            indices << position;
            in.index = position;
            if (stage)
                stage->setInputs(in);
        };
        in.onOpen = [this](const MediaItem &item) { opened << item.key(); };
        in.onUp = [this] { ++ups; };
        if (withDown)
            in.onDown = [this] { ++downs; };
        stage = new CabinetStage(in, node, scope.get());
        stage->setGeometry(QRect(QPoint(), size.isEmpty() ? scope->size() : size));
        scope->show();
        KitTest::activate(scope.get());
        settle();
        return stage;
    }

    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            ManualTimers::settle();
            QCoreApplication::processEvents();
        }
    }

    // The time the rest waits, on the page's timers.
    void wait(std::chrono::milliseconds by)
    {
        settle();
        timers.advance(by);
        settle();
    }

    // A key event through the stage's key handler; whether it was taken.
    bool key(int key, bool repeat = false, QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        const bool taken = stage->keys(&event);
        settle();
        return taken;
    }
};
