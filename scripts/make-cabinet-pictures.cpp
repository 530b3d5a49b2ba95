// Draws the cabinet's pictures and its room list into assets/cabinet/:
//   scenes.json          the hologram rooms, one for each cabinet skin
//   room-<skin>.webp     each room (1920 x 1080) with a projector pad on its floor
//   cyber-wall.webp      the neon city wall behind the cyber skin's centre unit (1920 x 1080)
//   city-5k.webp         the night skyline behind the opened case without a room (5120 x 2880)
// Build and run once after changing the drawing:
//   g++ -std=c++20 -fPIC scripts/make-cabinet-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-cabinet-pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make-cabinet-pictures assets/cabinet
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

struct Room
{
    const char *key;
    const char *name;
    const char *skin;
    QRgb wall;
    QRgb wallLow;
    QRgb floor;
    QRgb light;
    const char *accent;
    double padX;
    const char *projector;
};

const Room kRooms[] = {
    {"walnut-den", "Walnut den", "walnut", 0xFF3A2618, 0xFF1C120B, 0xFF4A3020, 0xFFFFC98A, "FFB870", 0.5, "pad"},
    {"modern-lounge", "Modern lounge", "modern", 0xFF4C585C, 0xFF273135, 0xFF5C6668, 0xFFF2D8AB, "F2D8AB", 0.5, "bar"},
    {"cyber-alley", "Neon alley", "cyber", 0xFF121E33, 0xFF070C18, 0xFF101A2A, 0xFF52E7F2, "52E7F2", 0.5, "cube"},
    {"carbon-studio", "Carbon studio", "carbon", 0xFF1A1E25, 0xFF0A0B0E, 0xFF20242C, 0xFF5BD6C2, "5BD6C2", 0.5, "pad"},
    {"space-deck", "Observation deck", "space", 0xFF0C1224, 0xFF03050B, 0xFF151B2A, 0xFF7FB2FF, "7FB2FF", 0.5, "pad"},
};

QColor at(QRgb c, double alpha)
{
    QColor out = QColor::fromRgba(c);
    out.setAlphaF(alpha);
    return out;
}

// Back wall, floor in perspective, a soft light from above and the projector pad.
QImage room(const Room &r, QRandomGenerator &random)
{
    QImage image(kW, kH, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double horizon = kH * 0.66;
    QLinearGradient wall(0, 0, 0, horizon);
    wall.setColorAt(0, QColor::fromRgba(r.wallLow));
    wall.setColorAt(0.55, QColor::fromRgba(r.wall));
    wall.setColorAt(1, QColor::fromRgba(r.wallLow));
    p.fillRect(QRectF(0, 0, kW, horizon), wall);

    // Panels or windows along the wall.
    for (int i = 0; i < 7; ++i) {
        const QRectF panel(90 + i * 260, 120, 200, horizon - 220);
        QLinearGradient g(panel.topLeft(), panel.bottomLeft());
        if (QString::fromLatin1(r.skin) == QLatin1String("space")) {
            p.fillRect(panel, QColor(3, 5, 12));
            for (int s = 0; s < 40; ++s) {
                p.setPen(Qt::NoPen);
                p.setBrush(at(0xFFFFFFFF, 0.3 + 0.6 * random.generateDouble()));
                const double d = 1 + 2 * random.generateDouble();
                p.drawEllipse(QPointF(panel.left() + random.generateDouble() * panel.width(),
                                      panel.top() + random.generateDouble() * panel.height()), d, d);
            }
            p.setPen(QPen(QColor(90, 110, 140), 6));
            p.setBrush(Qt::NoBrush);
            p.drawRect(panel);
            continue;
        }
        g.setColorAt(0, at(r.light, 0.10));
        g.setColorAt(1, at(r.light, 0.02));
        p.fillRect(panel, g);
        p.setPen(QPen(at(r.light, 0.18), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(panel);
    }
    if (QString::fromLatin1(r.skin) == QLatin1String("cyber")) {
        for (int i = 0; i < 5; ++i) {
            p.setPen(QPen(at(i % 2 ? 0xFFFF3EA5 : r.light, 0.8), 5));
            p.drawLine(QPointF(140 + i * 380, 80 + (i % 3) * 30), QPointF(340 + i * 380, 80 + (i % 3) * 30));
        }
    }

    QLinearGradient floor(0, horizon, 0, kH);
    floor.setColorAt(0, QColor::fromRgba(r.floor).darker(160));
    floor.setColorAt(1, QColor::fromRgba(r.floor));
    p.fillRect(QRectF(0, horizon, kW, kH - horizon), floor);
    p.setPen(QPen(QColor(0, 0, 0, 70), 2));
    for (int i = -12; i <= 12; ++i)
        p.drawLine(QPointF(kW / 2 + i * 60, horizon), QPointF(kW / 2 + i * 260, kH));
    p.fillRect(QRectF(0, horizon - 4, kW, 8), QColor(0, 0, 0, 120));

    QRadialGradient spot(QPointF(kW * r.padX, kH * 0.3), kW * 0.45);
    spot.setColorAt(0, at(r.light, 0.22));
    spot.setColorAt(1, at(r.light, 0));
    p.fillRect(image.rect(), spot);

    // The projector pad: an ellipse 0.34 of the width across, squashed to 0.3.
    const QPointF pad(kW * r.padX, kH * 0.84);
    const double rx = kW * 0.34 / 2, ry = rx * 0.3;
    QRadialGradient glow(pad, rx * 1.3);
    glow.setColorAt(0, at(r.light, 0.35));
    glow.setColorAt(1, at(r.light, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(pad, rx * 1.3, ry * 1.3);
    p.setBrush(QColor(20, 22, 28));
    p.drawEllipse(pad, rx, ry);
    p.setBrush(QColor(44, 48, 58));
    p.drawEllipse(pad - QPointF(0, 6), rx * 0.96, ry * 0.9);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(at(r.light, 0.85), 4));
    p.drawEllipse(pad - QPointF(0, 6), rx * 0.8, ry * 0.74);
    p.end();
    return image;
}

// A night city of lit towers seen through glass, cyan and magenta.
QImage cyberWall(QRandomGenerator &random)
{
    QImage image(kW, kH, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kH);
    sky.setColorAt(0, QColor(6, 10, 24));
    sky.setColorAt(0.6, QColor(24, 14, 48));
    sky.setColorAt(1, QColor(8, 12, 26));
    p.fillRect(image.rect(), sky);
    for (int layer = 0; layer < 3; ++layer) {
        const double shade = 0.35 + 0.3 * layer;
        double x = -40;
        while (x < kW) {
            const double w = 60 + random.generateDouble() * 140;
            const double h = kH * (0.25 + 0.5 * random.generateDouble()) * (1 - 0.2 * layer);
            const QRectF tower(x, kH - h, w, h);
            p.fillRect(tower, QColor(int(10 * shade), int(16 * shade), int(34 * shade) + 10));
            for (double wy = tower.top() + 12; wy < kH - 8; wy += 18) {
                for (double wx = tower.left() + 8; wx < tower.right() - 8; wx += 14) {
                    if (random.generateDouble() < 0.35) {
                        const bool pink = random.generateDouble() < 0.3;
                        p.fillRect(QRectF(wx, wy, 6, 8), pink ? QColor(255, 62, 165, int(120 * shade))
                                                             : QColor(82, 231, 242, int(140 * shade)));
                    }
                }
            }
            x += w + 8;
        }
    }
    p.end();
    return image;
}

// A night skyline under a deep blue sky with a haze of light along the horizon, drawn large so
// that it stays sharp when a 4K page is covered with it.
QImage citySkyline(QRandomGenerator &random)
{
    constexpr int w = 5120;
    constexpr int h = 2880;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(4, 8, 22));
    sky.setColorAt(0.55, QColor(14, 26, 58));
    sky.setColorAt(0.72, QColor(40, 44, 86));
    sky.setColorAt(1, QColor(6, 8, 18));
    p.fillRect(image.rect(), sky);
    for (int i = 0; i < 420; ++i) {
        const QPointF star(random.generateDouble() * w, random.generateDouble() * h * 0.45);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 230, 255, 60 + random.bounded(120)));
        p.drawEllipse(star, 2.0, 2.0);
    }
    QRadialGradient haze(QPointF(w / 2.0, h * 0.72), w * 0.5);
    haze.setColorAt(0, QColor(61, 242, 255, 60));
    haze.setColorAt(1, QColor(61, 242, 255, 0));
    p.fillRect(image.rect(), haze);
    for (int layer = 0; layer < 3; ++layer) {
        const double shade = 0.4 + 0.3 * layer;
        const double base = h * (0.8 + 0.06 * layer);
        double x = -60;
        while (x < w) {
            const double tw = 120 + random.generateDouble() * 260;
            const double th = h * (0.18 + 0.34 * random.generateDouble()) * (1 - 0.22 * layer);
            const QRectF tower(x, base - th, tw, h - base + th);
            p.fillRect(tower, QColor(int(8 * shade), int(12 * shade) + 4, int(26 * shade) + 12));
            for (double wy = tower.top() + 24; wy < h - 16; wy += 34) {
                for (double wx = tower.left() + 14; wx < tower.right() - 14; wx += 26) {
                    if (random.generateDouble() < 0.3) {
                        const bool warm = random.generateDouble() < 0.35;
                        p.fillRect(QRectF(wx, wy, 12, 16), warm ? QColor(255, 196, 110, int(150 * shade))
                                                               : QColor(120, 226, 255, int(130 * shade)));
                    }
                }
            }
            x += tw + 14;
        }
    }
    p.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets/cabinet");
    QRandomGenerator random(2027);
    bool ok = true;
    QJsonArray scenes;
    for (const Room &r : kRooms) {
        const QString file = QStringLiteral("room-%1.webp").arg(QString::fromLatin1(r.skin));
        ok &= room(r, random).save(out + u'/' + file, "WEBP", 78);
        scenes.append(QJsonObject{{"key", r.key},
                                  {"name", r.name},
                                  {"file", file},
                                  {"width", kW},
                                  {"height", kH},
                                  {"padX", r.padX},
                                  {"padY", 0.84},
                                  {"padWidth", 0.34},
                                  {"padSquash", 0.3},
                                  {"ownPad", true},
                                  {"skin", r.skin},
                                  {"accent", r.accent},
                                  {"projector", r.projector}});
    }
    ok &= cyberWall(random).save(out + QStringLiteral("/cyber-wall.webp"), "WEBP", 78);
    QRandomGenerator cityRandom(5120);
    ok &= citySkyline(cityRandom).save(out + QStringLiteral("/city-5k.webp"), "WEBP", 78);
    QFile json(out + QStringLiteral("/scenes.json"));
    ok &= json.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ok &= json.write(QJsonDocument(QJsonObject{{"scenes", scenes}}).toJson(QJsonDocument::Indented)) > 0;
    return ok ? 0 : 1;
}
