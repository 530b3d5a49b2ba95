#include "support/test_registry.h"

#include "models/media.h"

#include <QTest>

#include <thread>

// The packed optional texts of MediaItem give back every text exactly: characters beyond
// Latin-1 (surrogate pairs and lone surrogates too), empty and null texts, and long texts, in
// any mixture, through copies and moves that outlive the original.
class TestMediaTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyCharacterComesBack()
    {
        const QString samples[] = {
            QStringLiteral("caf\u00e9 \u00ff"),                 // Latin-1, one byte each
            QStringLiteral("\u65e5\u672c \U0001F4FA"),         // UTF-16 with a surrogate pair
            QString(QChar(0xD800)) + u'x',                     // a lone surrogate
            QStringLiteral(""),                                // empty, not null
            QString(),                                         // null
            QString(70'000, u'a') + QChar(0x100),              // long, UTF-16
            QStringLiteral("http://h/a.ts"),
        };
        constexpr int kCount = int(std::size(samples));
        for (int shift = 0; shift < kCount; ++shift) {
            const auto pick = [&](int i) { return std::optional<QString>(samples[(i + shift) % kCount]); };
            MediaItem::Fields f{.id = QStringLiteral("1"), .kind = MediaKind::movie, .name = QStringLiteral("n")};
            f.categoryId = pick(0);
            f.icon = pick(1);
            f.containerExtension = pick(2);
            f.year = pick(3);
            f.plot = pick(4);
            f.url = pick(5);
            f.epgChannelId = pick(6);
            f.releaseDate = shift % 2 ? std::nullopt : pick(1);

            std::optional<MediaItem> original(std::in_place, f);
            const MediaItem copy = *original;
            MediaItem moved = std::move(*original);
            original.reset();
            for (const MediaItem *item : {&copy, static_cast<const MediaItem *>(&moved)}) {
                const MediaItem::Fields back = item->fields();
                const std::optional<QString> MediaItem::Fields::*members[] = {
                    &MediaItem::Fields::categoryId, &MediaItem::Fields::icon, &MediaItem::Fields::containerExtension,
                    &MediaItem::Fields::year,       &MediaItem::Fields::plot, &MediaItem::Fields::url,
                    &MediaItem::Fields::epgChannelId, &MediaItem::Fields::releaseDate,
                };
                for (const auto member : members) {
                    QCOMPARE((back.*member).has_value(), (f.*member).has_value());
                    if (!(f.*member))
                        continue;
                    QCOMPARE(*(back.*member), *(f.*member));
                    QCOMPARE((back.*member)->isNull(), (f.*member)->isNull());
                    QCOMPARE((back.*member)->size(), (f.*member)->size());
                }
            }
        }
    }

    // The numbers kept in the shared block come back in every mixture of present numbers and
    // texts, zero and negative ones too, whether the fields were copied or taken.
    void numbersComeBack()
    {
        for (int mask = 0; mask < 32; ++mask) {
            MediaItem::Fields f{.id = QStringLiteral("id"), .kind = MediaKind::movie, .name = QStringLiteral("name")};
            if (mask & 1)
                f.tmdbId = mask & 8 ? 0 : -42;
            if (mask & 2)
                f.rating = mask & 8 ? 0.0 : 7.25;
            if (mask & 4)
                f.added = mask & 8 ? -1 : 1'700'000'000;
            if (mask & 16) {
                f.categoryId = QStringLiteral("c");
                f.url = QStringLiteral("http://h/a.mkv");
            }
            MediaItem::Fields taken = f;
            const MediaItem copied(f);
            const MediaItem moved(std::move(taken));
            for (const MediaItem *item : {&copied, &moved}) {
                const MediaItem copy = *item;
                QCOMPARE(copy.id(), f.id);
                QCOMPARE(copy.name(), f.name);
                QCOMPARE(copy.tmdbId(), f.tmdbId);
                QCOMPARE(copy.rating(), f.rating);
                QCOMPARE(copy.added(), f.added);
                QCOMPARE(copy.categoryId(), f.categoryId);
                QCOMPARE(copy.url(), f.url);
                QCOMPARE(copy.year(), std::nullopt);
                QCOMPARE(MediaItem(copy.fields()).toJson(), MediaItem(f).toJson());
            }
        }
    }

    void assignmentsShareAndRelease()
    {
        MediaItem a({.id = QStringLiteral("a"), .kind = MediaKind::live, .name = QStringLiteral("A"),
                     .icon = QStringLiteral("i\u0100")});
        MediaItem b({.id = QStringLiteral("b"), .kind = MediaKind::live, .name = QStringLiteral("B")});
        b = a;
        a = MediaItem({.id = QStringLiteral("c"), .kind = MediaKind::movie, .name = QStringLiteral("C"),
                       .url = QStringLiteral("u")});
        QCOMPARE(b.icon(), QStringLiteral("i\u0100"));
        QCOMPARE(b.url(), std::nullopt);
        QCOMPARE(a.url(), QStringLiteral("u"));
        QCOMPARE(a.icon(), std::nullopt);
        const MediaItem &self = a;
        a = self;
        QCOMPARE(a.url(), QStringLiteral("u"));
        QList<MediaItem> list(1000, b);
        list.clear();
        QCOMPARE(b.icon(), QStringLiteral("i\u0100"));
    }

    // Addresses that start alike share their start between items: each still reads back whole,
    // whatever the mixture of prefixes, characters and threads, and outlives the others.
    void sharedAddressStartsReadBack()
    {
        const QString starts[] = {
            QStringLiteral("http://provider.example.com:8080/live/u/p/"),
            QStringLiteral("http://provider.example.com:8080/movie/u/p/"),
            QStringLiteral("http://日本.example.com/logos/long/path/"),
            QStringLiteral("rtmp://h/twenty-four-chars/"), // just over the shortest shared start
            QStringLiteral("http://a/b/"),                 // too short to share
            QStringLiteral("http://provider.example.com:8080/series/u/p/"),
        };
        const auto make = [&](int i) {
            const QString &start = starts[(i * 7 + i / 3) % std::size(starts)];
            const QString end = i % 5 == 0 ? QStringLiteral("café-%1.ts").arg(i)
                              : i % 5 == 1 ? QStringLiteral("éĀ%1.mkv").arg(i)
                              : i % 5 == 2 ? QString()
                                           : QString::number(i) + QStringLiteral(".png");
            return MediaItem({.id = QString::number(i), .kind = MediaKind::live, .name = QStringLiteral("n"),
                              .icon = start + end + u'x', .url = start + end});
        };
        QList<MediaItem> items;
        for (int i = 0; i < 200; ++i)
            items.append(make(i));
        // Made on another thread, read and released here after that thread has ended.
        QList<MediaItem> fromWorker;
        std::thread worker([&] {
            for (int i = 200; i < 300; ++i)
                fromWorker.append(make(i));
        });
        worker.join();
        items.append(fromWorker);
        fromWorker.clear();
        for (int i = 0; i < 300; i += 2)
            items[i] = MediaItem(); // the others keep what they share
        for (int i = 1; i < 300; i += 2) {
            const MediaItem expected = make(i);
            QCOMPARE(items[i].url(), expected.url());
            QCOMPARE(items[i].icon(), expected.icon());
            QCOMPARE(items[i].url()->size(), expected.url()->size());
        }
    }
};

LURO_TEST(TestMediaTexts)
#include "tst_media_texts.moc"
