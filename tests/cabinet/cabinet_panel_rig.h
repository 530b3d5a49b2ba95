#pragma once

// The cabinet page's rig with what the panels read: a metadata service whose records the test
// sets (none, basic, full) and which counts the full fetches, image addresses on a loopback
// picture host, and a link launcher that records what it is asked to open. UI thread only.
#include "cabinet_page_rig.h"
#include "cabinet_test_kit.h"

#include "support/recording_link_launcher.h"
#include "support/scripted_http_server.h"

#include "services/metadata/metadata_service.h"
#include "state/absent_services.h"
#include "state/app_state.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/kit/widgets/net_image.h"

#include <QHash>
#include <QStringList>

#include <memory>

// The records are what the test saves; full() writes down the key and, when a full record is
// set for it, stores that first.
class ScriptedMetadata final : public AbsentMetadata
{
public:
    QStringList fulls;
    QHash<QString, TmdbInfo> fullRecords;

    bool enabled() const override { return true; }
    QCoro::Task<std::optional<TmdbInfo>> full(MediaItem item) override
    {
        fulls << item.key();
        if (const auto it = fullRecords.constFind(item.key()); it != fullRecords.cend()) {
            TmdbInfo record = *it;
            record.full = true;
            save(item, record);
        }
        co_return valueOf(peek(item));
    }
};

// Holds the program's scene list for a test and puts the shipped one back afterwards.
struct CabinetHeldScenes
{
    QList<CabinetScene> shipped;
    CabinetHeldScenes()
    {
        auto loaded = awaitTask(CabinetScenes::load());
        if (loaded.ok())
            shipped = *loaded.value;
    }
    ~CabinetHeldScenes() { CabinetScenes::setReady(shipped); }
};

struct CabinetPanelRig
{
    ScriptedHttpServer pictures;
    CabinetArtCache art;
    ServiceRegistry platform;
    std::shared_ptr<RecordingLinkLauncher> links = std::make_shared<RecordingLinkLauncher>();
    ScriptedMetadata *metadata = nullptr;
    std::unique_ptr<CabinetPageRig> page;

    explicit CabinetPanelRig(QSize window = QSize(1920, 1080), double scale = 1)
    {
        platform.registerService(PlatformServices::Slot::LinkLauncher, links);
        page = std::make_unique<CabinetPageRig>(window, scale, [this](AppStateParts &parts) {
            auto scripted = std::make_unique<ScriptedMetadata>();
            metadata = scripted.get();
            parts.metadata = std::move(scripted);
        });
        TmdbClientOptions options;
        options.apiBase = pictures.url(QStringLiteral("/3"));
        options.imageBase = pictures.url(QStringLiteral("/t/p"));
        state().metadata().setClient(std::make_shared<TmdbClient>(QStringLiteral("0123456789abcdef0123456789abcdef"), options));
        const QColor colours[] = {QColor(0xC8, 0x4B, 0x31), QColor(0x2E, 0x86, 0xAB), QColor(0x6A, 0x4C, 0x93), QColor(0xE0, 0xB0, 0x3B)};
        for (int i = 0; i < 4; ++i) {
            ScriptedHttpServer::Reply reply;
            reply.body = cabinetPng(colours[i]);
            reply.headers = {{"Content-Type", "image/png"}};
            for (const char *size : {"w92", "w185", "w342", "w500", "w780"})
                pictures.script(QByteArrayLiteral("/t/p/") + size + "/p" + QByteArray::number(i) + ".png", reply);
            pictures.script(QByteArrayLiteral("/cover/") + QByteArray::number(i) + ".png", reply);
        }
    }

    ~CabinetPanelRig() { page.reset(); }

    // Whether the widget's pictures that are asked for have arrived (hidden loaders included).
    static bool ready(const QWidget *widget)
    {
        for (const NetImage *image : widget->findChildren<NetImage *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!image->url().isEmpty() && !image->hasPicture())
                return false;
        }
        return true;
    }

    AppState &state() const { return *page->state; }

    // A cover on the picture host.
    QString cover(int n) const { return pictures.url(QStringLiteral("/cover/%1.png").arg(n % 4)).toString(); }

    // A record with a backdrop, a poster, the given cast count and the rest of a title's details.
    static TmdbInfo record(const QString &title, int cast = 5, std::optional<QString> trailer = QStringLiteral("tr41l3r"))
    {
        TmdbInfo info;
        info.id = 42;
        info.title = title;
        info.overview = QStringLiteral("A keeper of a lighthouse on a far island finds a message that was never meant "
                                       "for him, and follows it across a winter of storms to the city it came from.");
        info.posterPath = QStringLiteral("/p1.png");
        info.backdropPath = QStringLiteral("/p2.png");
        info.year = QStringLiteral("2019");
        info.rating = 8.14;
        info.genres = {QStringLiteral("Drama"), QStringLiteral("Mystery"), QStringLiteral("Crime"), QStringLiteral("War")};
        info.runtimeMinutes = 125;
        info.tagline = QStringLiteral("Some messages find their reader.");
        info.director = QStringLiteral("Ada Quill");
        info.trailerKey = trailer;
        const char *names[] = {"Rhea Stone", "Tom Alder Vance", "Mio", "Jon Brandt", "Clara Wend", "Ivo Lark", "Nell Garside"};
        for (int i = 0; i < cast; ++i)
            info.cast << CastMember{QString::fromLatin1(names[i % 7]), QStringLiteral("Role %1").arg(i + 1),
                                    QStringLiteral("/p%1.png").arg(i % 4)};
        return info;
    }
};
