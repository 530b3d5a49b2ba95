/*
 * Reads hologram scenes from a JSON catalogue and works out where a scene's picture and floor pad
 * land on a stage. A load reads the bytes on a worker, parses them back in the awaiting coroutine
 * and then holds the list. The lookups search that held list only, so they find nothing until a
 * load or setReady has filled it. A badly typed field is thrown as BadScene inside the parser and
 * comes out as no catalogue at all, which a load holds as an empty list.
 */
#include "ui/screens/cabinet/cabinet_scenes.h"

#include "platform/app_paths.h"
#include "platform/background.h"
#include "platform/local_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace {

constexpr qint64 kMaxCatalogueBytes = 1024 * 1024;

// A field rule that empties the whole catalogue.
struct BadScene
{
};

// A missing key or a value that is not a number gives the fallback; unlike optionalText, it never
// fails the load.
double number(const QJsonObject &o, const char *key, double fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : fallback;
}

// Missing or null: none; a text: the text; anything else: the whole load fails.
std::optional<QString> optionalText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw BadScene{};
    return v.toString();
}

// A text of hexadecimal digits, the lowest 24 bits taken and made opaque; none for a value that
// is not a text, a failure for a text that is not a hexadecimal number.
std::optional<QRgb> accentOf(const QJsonObject &o)
{
    const QJsonValue v = o.value(QLatin1String("accent"));
    if (!v.isString())
        return std::nullopt;
    const QString text = v.toString();
    // Sixteen digits of four bits fill the 64-bit value exactly, so no digit is shifted out below.
    if (text.isEmpty() || text.size() > 16)
        throw BadScene{};
    quint64 value = 0;
    for (const QChar c : text) {
        const int digit = c.isDigit() ? c.unicode() - '0'
                          : (c >= u'a' && c <= u'f') ? c.unicode() - 'a' + 10
                          : (c >= u'A' && c <= u'F') ? c.unicode() - 'A' + 10
                                                     : -1;
        if (digit < 0)
            throw BadScene{};
        value = (value << 4) | quint64(digit);
    }
    // "FF8040" and "12FF8040" both give 0xFFFF8040: the digits above the lowest six are dropped
    // and the alpha is set.
    return QRgb(0xFF000000u | (value & 0xFFFFFFu));
}

CabinetScene sceneOf(const QJsonObject &o)
{
    CabinetScene s;
    s.key = o.value(QLatin1String("key")).toString();
    s.name = optionalText(o, "name").value_or(s.key);
    s.image = QStringLiteral("assets/cabinet/") + o.value(QLatin1String("file")).toString();
    s.width = number(o, "width", 1920);
    s.height = number(o, "height", 1080);
    s.padX = number(o, "padX", 0.5);
    // Falls back to the pad's place, so padX must have been read before it.
    s.centreX = number(o, "centreX", s.padX);
    s.padY = number(o, "padY", 0.84);
    s.padWidth = number(o, "padWidth", 0.34);
    s.padSquash = number(o, "padSquash", 0.3);
    // True unless the JSON says exactly false; emitterInPlate and plinth are the reverse, false
    // unless exactly true.
    s.ownPad = o.value(QLatin1String("ownPad")) != QJsonValue(false);
    s.emitterInPlate = o.value(QLatin1String("emitterInPlate")) == QJsonValue(true);
    s.skin = optionalText(o, "skin");
    s.accent = accentOf(o);
    s.plinth = o.value(QLatin1String("plinth")) == QJsonValue(true);
    const QJsonValue projector = o.value(QLatin1String("projector"));
    if (projector == QJsonValue(QStringLiteral("bar")))
        s.projector = CabinetScene::Projector::bar;
    else if (projector == QJsonValue(QStringLiteral("cube")))
        s.projector = CabinetScene::Projector::cube;
    return s;
}

// The catalogue's text; empty when the file is missing, unreadable or too large.
QByteArray readCatalogueFile(const QString &path)
{
    // A failed read becomes empty bytes, which parse refuses, so the loading coroutine ends with
    // an empty list instead of an exception.
    try {
        return readLocalFile(path, kMaxCatalogueBytes);
    } catch (...) {
        return QByteArray();
    }
}

} // namespace

QString CabinetScene::imageAddress() const
{
    const QLatin1String prefix("assets/");
    return QStringLiteral("asset:") + (image.startsWith(prefix) ? image.mid(prefix.size()) : image);
}

// Scales the picture to cover the stage, then enlarges it if the centre point, once in the middle,
// would leave a gap at the side nearest to it. On a 1600 x 900 stage a 1920 x 1080 picture with
// centreX 0.4 covers at 0.833, but needs 1.042 to reach the left edge and gets about 1.044. A
// centre within 5 % of an edge is not enlarged for, as the scale would grow without limit.
QRectF CabinetScene::plateOn(QSizeF stage) const
{
    const double W = stage.width(), H = stage.height();
    const double w = width, h = height, c = centreX;
    const double d = c < 0.5 ? c : 1 - c;
    double s = std::max(W / w, H / h);
    if (d > 0.05) {
        const double s2 = W / (2 * w * d);
        if (s < s2)
            s = s2 * 1.002;
    }
    // The pad's wish is clamped between H - h * s and 0, so no gap opens above or below. In the
    // same example with padY 0.84 the wish is about -209, inside -227 to 0, and is kept.
    const double top = std::min(0.0, std::max(H - h * s, 0.82 * H - padY * h * s));
    const double left = W / 2 - c * w * s;
    return QRectF(left, top, w * s, h * s);
}

CabinetScene::Pad CabinetScene::padOn(QSizeF stage) const
{
    const QRectF r = plateOn(stage);
    return Pad{QPointF(r.left() + padX * r.width(), r.top() + padY * r.height()), padWidth * r.width() / 2};
}

CabinetSceneCatalogue::CabinetSceneCatalogue(QString file) : m_file(std::move(file)) {}

std::optional<QList<CabinetScene>> CabinetSceneCatalogue::parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue scenes = doc.object().value(QLatin1String("scenes"));
    if (!scenes.isArray())
        return std::nullopt;
    QList<CabinetScene> out;
    try {
        // An entry without a text key and file is skipped, while a bad name, skin or accent in a
        // kept entry drops the whole list.
        for (const QJsonValue &entry : scenes.toArray()) {
            if (!entry.isObject())
                continue;
            const QJsonObject o = entry.toObject();
            if (!o.value(QLatin1String("key")).isString() || !o.value(QLatin1String("file")).isString())
                continue;
            out.append(sceneOf(o));
        }
    } catch (const BadScene &) {
        return std::nullopt;
    }
    return out;
}

QString CabinetSceneCatalogue::file() const
{
    if (m_file.isEmpty())
        return AppPaths::asset(QStringLiteral("cabinet/scenes.json"));
    return m_file;
}

// The list is in place before the outcome succeeds, because callers waiting on it copy m_scenes as
// soon as they go on.
void CabinetSceneCatalogue::finishLoad(const QByteArray &bytes)
{
    m_scenes = parse(bytes).value_or(QList<CabinetScene>());
    m_loaded = true;
    m_reading = false;
    m_read.succeed();
}

// Each co_return hands back a copy made first: GCC 12 moves from a member named in co_return.
QCoro::Task<QList<CabinetScene>> CabinetSceneCatalogue::load()
{
    if (m_loaded) {
        QList<CabinetScene> held = m_scenes;
        co_return held;
    }
    if (m_reading) {
        SharedOutcome<> read = m_read;
        co_await read.wait();
        QList<CabinetScene> held = m_scenes;
        co_return held;
    }
    // Set before the first suspension, so that a call arriving during the read waits for it
    // instead of starting another.
    m_reading = true;
    ++m_reads;
    const QString path = file();
    auto read = runInBackground([path] { return readCatalogueFile(path); });
    const QByteArray bytes = co_await std::move(read);
    finishLoad(bytes);
    QList<CabinetScene> held = m_scenes;
    co_return held;
}

void CabinetSceneCatalogue::setReady(QList<CabinetScene> scenes)
{
    m_scenes = std::move(scenes);
    m_loaded = true;
}

std::optional<CabinetScene> CabinetSceneCatalogue::pick(const QString &skin, const QString &room) const
{
    if (!room.isEmpty()) {
        for (const CabinetScene &s : m_scenes) {
            if (s.key == room)
                return s;
        }
    }
    return forSkin(skin);
}

// A scene without a skin matches no skin, not even an empty one, but can still be returned as the
// first of the list.
std::optional<CabinetScene> CabinetSceneCatalogue::forSkin(const QString &skin) const
{
    if (m_scenes.isEmpty())
        return std::nullopt;
    for (const CabinetScene &s : m_scenes) {
        if (s.skin == skin)
            return s;
    }
    return m_scenes.first();
}

CabinetSceneCatalogue &CabinetScenes::catalogue()
{
    static CabinetSceneCatalogue program{QString()};
    return program;
}
