/*
 * Checks which signed envelopes KidsListManifest accepts and what entries it makes from the
 * accepted ones. Most cases start from a good payload, change one thing and sign the result, so a
 * refusal comes from the rule under test and not from a stale signature; cases about the envelope
 * itself change it after signing instead. Each envelope is judged twice, as a JSON object and as
 * received text, and both ways must agree. The key table is filled once before the tests, and the
 * time is fixed at kNowSeconds, on which all the age limits in the cases depend.
 */
#include "kids_list_rig.h"

#include "services/kids/kids_list_manifest.h"
#include "support/test_registry.h"

#include <QTest>

#include <functional>

using namespace KidsListRig;

namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(kNowSeconds, Qt::UTC);

QJsonArray goodVideos(int count)
{
    QJsonArray videos;
    for (int i = 0; i < count; ++i)
        videos.append(video(videoId(i)));
    return videos;
}

} // namespace

// The checks of a signed reviewed-video list and the entries made from it.
class KidsListManifestTest : public QObject
{
    Q_OBJECT
private:
    TestSigner m_signer;
    TrustedKeys m_keys;

    // The change is made before the signing, so the signature fits whatever the payload has
    // become.
    QJsonObject signedWith(const std::function<void(QJsonObject &)> &change) const
    {
        QJsonObject p = payload(7, goodVideos(3));
        change(p);
        return envelope(m_signer, p);
    }
    // The payload JSON with one piece of its text replaced, signed as it then stands.
    QJsonObject signedText(const QByteArray &from, const QByteArray &to) const
    {
        QByteArray text = json(payload(7, goodVideos(3)));
        Q_ASSERT(text.contains(from));
        text.replace(from, to);
        return envelope(m_signer, base64Url(text));
    }
    // One extra video after 50 good ones: a single bad row must refuse the whole list, not just
    // drop out of it.
    QJsonObject withVideo(const QJsonValue &extra) const
    {
        return signedWith([&](QJsonObject &p) {
            QJsonArray videos = goodVideos(50);
            videos.append(extra);
            p.insert(QStringLiteral("videos"), videos);
        });
    }
    // A payload whose base64 text is exactly length characters.
    QJsonObject ofLength(qsizetype length) const
    {
        QJsonObject p = payload(7, goodVideos(1));
        p.insert(QStringLiteral("pad"), QString());
        // Four base64 characters carry three bytes: 8388608 / 4 * 3 = 6291456. For 8388609 the
        // division rounds down to the same byte count, and the one character missing is appended
        // below.
        const qsizetype bytes = length / 4 * 3;
        p.insert(QStringLiteral("pad"), QString(bytes - json(p).size(), QLatin1Char('x')));
        QString text = base64Url(json(p));
        if (text.size() < length)
            text += QLatin1Char('A');
        return envelope(m_signer, text);
    }

private Q_SLOTS:
    // The public key is stored under the id that envelope() uses by default; a case with another
    // id finds no key.
    void initTestCase() { m_keys.put(kKeyId, m_signer.publicKey()); }

    void verifyRules()
    {
        struct Case
        {
            const char *name;
            // Called in the loop, not while the table is built, so the large payloads are made one
            // at a time.
            std::function<QJsonObject()> envelope;
            bool accepted;
            // The lowest sequence the check accepts; a list at the minimum itself still passes.
            qint64 minimum = 0;
        };
        const auto changed = [&](const char *key, QJsonValue value) {
            // key and value are copied because the function runs after changed() has returned and
            // its parameters are gone. The same holds for the helpers below.
            return [=, this] { return signedWith([&](QJsonObject &p) { p.insert(QLatin1String(key), value); }); };
        };
        // Changes the finished envelope and leaves its signature as it was, so this serves the
        // fields around the payload.
        const auto envelopeChanged = [&](const char *key, QJsonValue value) {
            return [=, this] {
                QJsonObject e = envelope(m_signer, payload(7, goodVideos(3)));
                e.insert(QLatin1String(key), value);
                return e;
            };
        };
        const auto times = [&](qint64 issued, qint64 expires) {
            return [=, this] {
                return signedWith([&](QJsonObject &p) {
                    p.insert(QStringLiteral("issued_at"), issued);
                    p.insert(QStringLiteral("expires_at"), expires);
                });
            };
        };
        const auto plain = [&] { return envelope(m_signer, payload(7, goodVideos(3))); };
        const QByteArray payloadBytes = json(payload(7, goodVideos(3)));
        // In the past, so the cases that use it cannot fail for being issued too early.
        const qint64 issued = kNowSeconds - 100;
        // The limits are tried from both sides where they count. The issue time may lie 299 s
        // ahead but not 301, and the span may be 400 * 86400 = 34560000 s but not a second more. A
        // list that expires exactly now is already refused. The payload text may have 8388608
        // characters, which is 8 * 1024 * 1024, and no more. The issuer must match exactly, so
        // even a closing slash or the default port is refused.
        const QList<Case> cases{
            {"well signed", plain, true},
            {"another schema", envelopeChanged("schema", QStringLiteral("luro-update-v1")), false},
            {"unknown key id", [&] { return envelope(m_signer, base64Url(payloadBytes), QStringLiteral("other")); }, false},
            {"another key", [&] { return envelope(TestSigner(), payload(7, goodVideos(3))); }, false},
            {"payload not text", envelopeChanged("payload", 5), false},
            {"no signature",
             [&] {
                 QJsonObject e = plain();
                 e.remove(QStringLiteral("signature"));
                 return e;
             },
             false},
            {"63-byte signature", envelopeChanged("signature", base64Url(QByteArray(63, 's'))), false},
            {"signature of 129 characters",
             [&] {
                 QJsonObject e = plain();
                 // The signature text has 86 characters, and 43 more make 129. The front part is
                 // still the genuine signature, so a reader that took only the start would wrongly
                 // accept it.
                 e.insert(QStringLiteral("signature"), e.value(QStringLiteral("signature")).toString() + QString(43, 'A'));
                 return e;
             },
             false},
            {"tampered byte",
             [&] {
                 QJsonObject e = plain();
                 QString text = e.value(QStringLiteral("payload")).toString();
                 // Picks whichever of the two letters is not there, so the text is sure to change.
                 // The signature stays that of the old text.
                 text[20] = text[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
                 e.insert(QStringLiteral("payload"), text);
                 return e;
             },
             false},
            {"padded base64",
             [&] {
                 QByteArray bytes = payloadBytes;
                 // Base64 adds "=" only when the byte count is no multiple of three. A blank after
                 // the JSON is harmless there, so one is added when needed to make sure that
                 // padding appears.
                 while (bytes.size() % 3 == 0)
                     bytes.append(' ');
                 return envelope(m_signer, QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding)));
             },
             true},
            {"standard alphabet",
             [&] {
                 // "?" and ">" in a title give "/" and "+" in the base64 text.
                 QJsonArray videos = goodVideos(1);
                 QJsonObject v = videos[0].toObject();
                 v.insert(QStringLiteral("title"), QStringLiteral("?\?>?\?>?\?>"));
                 videos[0] = v;
                 const QString text = QString::fromLatin1(json(payload(7, videos)).toBase64());
                 Q_ASSERT(text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('+')));
                 return envelope(m_signer, text);
             },
             true},
            {"payload of 8388608 characters", [&] { return ofLength(8'388'608); }, true},
            {"payload of 8388609 characters", [&] { return ofLength(8'388'609); }, false},
            {"payload not JSON", [&] { return envelope(m_signer, base64Url("{\"issuer\":")); }, false},
            {"payload a list", [&] { return envelope(m_signer, base64Url("[1,2]")); }, false},
            {"issuer with a slash", changed("issuer", QStringLiteral("https://luroplayer.app/")), false},
            {"issuer with a port", changed("issuer", QStringLiteral("https://luroplayer.app:443")), false},
            {"another audience", changed("audience", QStringLiteral("luro-player-updates")), false},
            {"sequence 0", changed("sequence", 0), false},
            {"sequence below the minimum", plain, false, 8},
            {"sequence at the minimum", plain, true, 7},
            {"sequence with a fraction", [&] { return signedText("\"sequence\":7", "\"sequence\":7.0"); }, false},
            {"sequence with an exponent", [&] { return signedText("\"sequence\":7", "\"sequence\":7e0"); }, false},
            {"sequence as text", changed("sequence", QStringLiteral("7")), false},
            {"issued_at with a fraction",
             [&] {
                 // Has to be the time that payload() writes, 60 s before now; otherwise the text
                 // to replace is not found.
                 const QByteArray at = QByteArray::number(kNowSeconds - 60);
                 return signedText("\"issued_at\":" + at, "\"issued_at\":" + at + ".5");
             },
             false},
            {"issued 299 s ahead", times(kNowSeconds + 299, kNowSeconds + 86'400), true},
            {"issued 301 s ahead", times(kNowSeconds + 301, kNowSeconds + 86'400), false},
            {"span of 400 days", times(issued, issued + 34'560'000), true},
            {"span of 400 days and a second", times(issued, issued + 34'560'001), false},
            {"expires now", times(issued, kNowSeconds), false},
            {"expires before issued", times(kNowSeconds + 200, kNowSeconds + 100), false},
            {"videos not a list", changed("videos", QJsonObject()), false},
            {"no videos key",
             [&] {
                 return signedWith([](QJsonObject &p) { p.remove(QStringLiteral("videos")); });
             },
             false},
            {"empty list", changed("videos", QJsonArray()), true},
            {"one video not an object", [&] { return withVideo(QStringLiteral("vid00000001")); }, false},
            {"one region in small letters", [&] { return withVideo(video(videoId(99), QStringLiteral("gb"))); }, false},
            {"one region of any", [&] { return withVideo(video(videoId(99), QStringLiteral("*"))); }, false},
            {"one language in capitals",
             [&] { return withVideo(video(videoId(99), QStringLiteral("GB"), QStringLiteral("EN"))); }, false},
            {"one id of 10 characters", [&] { return withVideo(video(QStringLiteral("abcdefghij"))); }, false},
            {"one id with a dot", [&] { return withVideo(video(QStringLiteral("abcdefghij."))); }, false},
            {"one day without its zero",
             [&] {
                 // The same day with its zero is accepted in the other rows, so the missing digit
                 // alone refuses this list.
                 QJsonObject v = video(videoId(99));
                 v.insert(QStringLiteral("reviewed"), QStringLiteral("2026-1-02"));
                 return withVideo(v);
             },
             false},
            {"one without its day",
             [&] {
                 QJsonObject v = video(videoId(99));
                 v.remove(QStringLiteral("reviewed"));
                 return withVideo(v);
             },
             false},
            {"day not checked against the calendar",
             [&] {
                 QJsonObject v = video(videoId(99));
                 // Month 19 and day 45 have the right number of digits, which is all that is asked
                 // of the day.
                 v.insert(QStringLiteral("reviewed"), QStringLiteral("2026-19-45"));
                 return withVideo(v);
             },
             true},
        };
        for (const Case &c : cases) {
            const QJsonObject envelope = c.envelope();
            // The case's own minimum goes to both checks; without it, the two cases around
            // sequence 7 and 8 would lose their meaning.
            const std::optional<KidsVerifiedList> list = KidsListManifest::verify(envelope, m_keys, kNow, c.minimum);
            // The envelope as received is walked in place; it must judge the same.
            const std::optional<KidsVerifiedList> received = KidsListManifest::verifyText(json(envelope), m_keys, kNow, c.minimum);
            // The case fails when either way of checking differs from the table, so the two cannot
            // drift apart unnoticed.
            if (list.has_value() != c.accepted || received.has_value() != c.accepted)
                QFAIL(c.name);
            // Every accepted case in the table keeps sequence 7.
            if (list)
                QCOMPARE(list->sequence, 7);
        }
        // An escape in the envelope's payload text stands for the same text.
        QByteArray escaped = json(plain());
        // The searched piece is 11 characters long, so the position is that of the first character
        // of the payload text.
        const qsizetype at = escaped.indexOf("\"payload\":\"") + 11;
        escaped.replace(at, 1, "\\u00" + QByteArray::number(uchar(escaped[at]), 16));
        QVERIFY(KidsListManifest::verifyText(escaped, m_keys, kNow));
        // A key of the table that is not 32 bytes refuses what it would check.
        TrustedKeys shortKey;
        shortKey.put(kKeyId, m_signer.publicKey().left(31));
        QVERIFY(!KidsListManifest::verify(plain(), shortKey, kNow));
        // As received: the envelope text must be one UTF-8 JSON object.
        QVERIFY(KidsListManifest::verifyText(json(plain()), m_keys, kNow));
        QVERIFY(!KidsListManifest::verifyText("[]", m_keys, kNow));
        // The byte 0xff cannot occur in UTF-8, so the text is refused although a good object
        // stands before it.
        QVERIFY(!KidsListManifest::verifyText(json(plain()) + "\xff", m_keys, kNow));
    }

    void entries()
    {
        QJsonObject full = video(videoId(1));
        // Same id, region and language as full but another title, so the title of the first entry
        // shows that the earlier row wins.
        QJsonObject repeat = video(videoId(1));
        repeat.insert(QStringLiteral("title"), QStringLiteral("Second"));
        QJsonObject elsewhere = video(videoId(1), QStringLiteral("US"));
        // The four fields a video cannot do without; title, source and age have fallbacks.
        QJsonObject bare{{QStringLiteral("id"), videoId(2)},
                         {QStringLiteral("region"), QStringLiteral("GB")},
                         {QStringLiteral("language"), QStringLiteral("en")},
                         {QStringLiteral("reviewed"), QStringLiteral("2026-11-02")}};
        QJsonObject messy = bare;
        messy.insert(QStringLiteral("id"), videoId(3));
        // The tab, the "|" and the control character each end up as a single blank. That leaves 21
        // characters before the run of "x", so 68 of these fit ahead of the ellipsis.
        messy.insert(QStringLiteral("title"), QStringLiteral(" Hey\tDuggee |  The\u0001Badge ") + QString(100, 'x'));
        messy.insert(QStringLiteral("source"), QString(60, QLatin1Char('s')));
        // Blanks alone count as no age, so the fallback is expected.
        messy.insert(QStringLiteral("age"), QStringLiteral("   "));
        QJsonObject odd = bare;
        odd.insert(QStringLiteral("id"), videoId(4));
        // Numbers in both fields: the title turns 42 into text, while the source accepts text only
        // and falls back.
        odd.insert(QStringLiteral("title"), 42);
        odd.insert(QStringLiteral("source"), 12);
        const std::optional<KidsVerifiedList> list = KidsListManifest::verify(
            envelope(m_signer, payload(9, QJsonArray{full, repeat, elsewhere, bare, messy, odd})), m_keys, kNow);
        QVERIFY(list);
        QCOMPARE(list->sequence, 9);
        // Six videos go in and five come out, in order: full, elsewhere, bare, messy and odd at 0
        // to 4.
        QCOMPARE(list->entries.size(), 5); // the repeat of id, region and language is dropped
        const KidsDiscoveryEntry &first = list->entries[0];
        QCOMPARE(first.title(), QStringLiteral("Episode vid00000001"));
        QCOMPARE(first.region(), QStringLiteral("GB"));
        QCOMPARE(first.source(), QStringLiteral("Bluey"));
        QCOMPARE(first.age(), QStringLiteral("3\u20137"));
        QCOMPARE(first.reviewed(), QStringLiteral("2026-11-02"));
        QCOMPARE(first.url(), QStringLiteral("https://www.youtube.com/watch?v=vid00000001"));
        QCOMPARE(list->entries[1].region(), QStringLiteral("US"));
        const KidsDiscoveryEntry &plainOne = list->entries[2];
        QCOMPARE(plainOne.title(), QStringLiteral("YouTube video"));
        QCOMPARE(plainOne.source(), QStringLiteral("YouTube"));
        QCOMPARE(plainOne.age(), QStringLiteral("0\u20135"));
        const KidsDiscoveryEntry &cleaned = list->entries[3];
        // Titles end in an ellipsis when cut and have 90 characters with it; the source below is
        // cut at 40 with no mark.
        QCOMPARE(cleaned.title().size(), 90);
        QVERIFY(cleaned.title().startsWith(QStringLiteral("Hey Duggee The Badge xxx")));
        QVERIFY(cleaned.title().endsWith(QChar(0x2026)));
        QCOMPARE(cleaned.source(), QString(40, QLatin1Char('s')));
        QCOMPARE(cleaned.age(), QStringLiteral("0\u20135"));
        QCOMPARE(list->entries[4].title(), QStringLiteral("42"));
        QCOMPARE(list->entries[4].source(), QStringLiteral("YouTube"));
        // The stored form replaces each "|" of the title.
        const KidsDiscoveryEntry piped(QStringLiteral("A|B"), videoId(5), QStringLiteral("GB"), QStringLiteral("en"),
                                       QStringLiteral("2026-11-02"), QStringLiteral("Bluey"), QStringLiteral("0\u20135"));
        // The stored form puts "|" between address and name, so one inside the name becomes a
        // blank and the first "|" still ends the address.
        QCOMPARE(piped.stored(), QStringLiteral("link:https://www.youtube.com/watch?v=vid00000005|A B"));
    }
};

LURO_TEST(KidsListManifestTest)
#include "tst_kids_list_manifest.moc"
