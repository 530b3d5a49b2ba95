#include "support/test_registry.h"

#include "models/media.h"

#include <QTest>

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
};

LURO_TEST(TestMediaTexts)
#include "tst_media_texts.moc"
