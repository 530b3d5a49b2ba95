// Draws the phone pictures of the phone set-up guide and the frames of its video:
//   <out>/phone-choices-86.png   the phone page's "Add details from my phone" choices
//   <out>/phone-review-86.png    the phone page with the details it read and "Send to my TV"
//   <frames>/frame-00000.png ... the video's frames (640 x 360, 25 a second), from the TV picture
// Run by scripts/make-phone-guide.sh; by hand:
//   g++ -std=c++20 -fPIC scripts/make-phone-guide-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-phone-guide-pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make-phone-guide-pictures <out> <tv picture> <frames>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Paints mock phone pages with QPainter and saves them as PNG files: first two stills, then a
// numbered run of video frames. The screen functions draw into whatever width and height phone()
// hands them once it has drawn the body and clipped to the glass, so the same page drawing serves
// the large still and the small phone in the video. main() walks a list of scenes, and
// videoFrame() paints one moment of a scene. The drawing helpers leave the painter's pen, brush
// and font as they last set them, so code that paints directly sets its own first.
const QColor kPage(16, 20, 24);
const QColor kCard(35, 42, 50);
const QColor kLine(58, 68, 79);
const QColor kText(238, 242, 246);
const QColor kMuted(160, 170, 182);
const QColor kAccent(61, 139, 253);

// The size is in pixels, not points, so text keeps its proportion to the layout whatever the
// screen's resolution. It is rounded and held to at least 1 because Qt refuses a pixel size of
// zero or less; 14 units at scale 0.72 give 10.1 and so 10.
QFont font(qreal pixels, int weight = QFont::Normal)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qMax(1, qRound(pixels)));
    f.setWeight(QFont::Weight(weight));
    return f;
}

void roundedBox(QPainter &p, const QRectF &box, qreal radius, const QColor &fill, const QColor &border = {})
{
    // A default QColor is invalid, which is how a caller asks for a box without a border.
    p.setPen(border.isValid() ? QPen(border, 2) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
}

// Flags given by a caller replace the default set as a whole, so a caller that still wants
// wrapping must name Qt::TextWordWrap again.
void text(QPainter &p, const QRectF &box, const QString &words, const QFont &f, const QColor &colour,
          int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap)
{
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, flags, words);
}

// A phone of the given screen size at the origin, the screen's painter transform set for the
// screen drawing; the screen spans (0, 0) to (w, h) in the callback.
void phone(QPainter &p, const QRectF &body, const std::function<void(QPainter &, qreal w, qreal h)> &screen)
{
    roundedBox(p, body, body.width() * 0.11, QColor(12, 12, 14), QColor(90, 96, 104));
    const qreal bezel = body.width() * 0.045;
    // The glass is inset by 4.5% of the body's width at the sides and by 2.2 times that at top and
    // bottom. A body of 460 x 1060 has a bezel of 20.7 and a glass of about 419 x 969.
    const QRectF glass = body.adjusted(bezel, bezel * 2.2, -bezel, -bezel * 2.2);
    QPainterPath clip;
    clip.addRoundedRect(glass, body.width() * 0.07, body.width() * 0.07);
    p.save();
    // The clip path is in the body's coordinates, so it is set before the translate; set
    // afterwards, it would move with the origin. The restore drops both, which keeps later drawing
    // such as the video's caption unclipped and unshifted.
    p.setClipPath(clip);
    p.fillRect(glass, kPage);
    p.translate(glass.topLeft());
    screen(p, glass.width(), glass.height());
    p.restore();
}

void pageButton(QPainter &p, const QRectF &box, const QString &label, bool main, qreal scale)
{
    roundedBox(p, box, 14 * scale, main ? kAccent : kCard, main ? QColor() : kLine);
    text(p, box.adjusted(8 * scale, 0, -8 * scale, 0), label, font(16 * scale, QFont::DemiBold), main ? Qt::white : kText, Qt::AlignCenter | Qt::TextWordWrap);
}

// The phone page's first screen: what to do and the three ways in.
void choicesScreen(QPainter &p, qreal w, qreal h)
{
    // The page is laid out 340 units wide and s turns units into pixels: about 1.23 in the still,
    // whose glass is 418.6 wide, and 0.72 in the video, where it is 245.7. The last line is placed
    // from h instead, so it stays at the bottom whatever the glass's proportions.
    const qreal s = w / 340.0;
    text(p, QRectF(20 * s, 20 * s, w - 40 * s, 70 * s), QStringLiteral("Add details from my phone"), font(23 * s, QFont::Bold), kText);
    text(p, QRectF(20 * s, 100 * s, w - 40 * s, 70 * s),
         QStringLiteral("Take a photo of your login details, choose a saved picture or file, or paste the text."),
         font(15 * s), kMuted, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    const QStringList choices{QStringLiteral("Take a photo"), QStringLiteral("Choose a saved picture or file"),
                              QStringLiteral("Paste or type the details")};
    qreal y = 190 * s;
    for (int i = 0; i < choices.size(); ++i) {
        // The first choice alone gets the accent fill. Buttons 60 units high in steps of 74 start
        // at 190, 264 and 338, with gaps of 14.
        pageButton(p, QRectF(20 * s, y, w - 40 * s, 60 * s), choices[i], i == 0, s);
        y += 74 * s;
    }
    text(p, QRectF(20 * s, h - 60 * s, w - 40 * s, 40 * s), QStringLiteral("Sent straight to your TV."), font(13 * s),
         kMuted, Qt::AlignCenter);
}

// The phone page with what it read, ready to send.
void reviewScreen(QPainter &p, qreal w, qreal h)
{
    const qreal s = w / 340.0;
    text(p, QRectF(20 * s, 24 * s, w - 40 * s, 40 * s), QStringLiteral("Check your details"), font(23 * s, QFont::Bold), kText);
    const QList<std::pair<QString, QString>> fields{{QStringLiteral("Service address"), QStringLiteral("http://tv.example.com:8080")},
                                                    {QStringLiteral("Username"), QStringLiteral("sam.example")},
                                                    {QStringLiteral("Password"), QStringLiteral("Rtu-846")}};
    // A field takes 94 units: its label, a 48-unit box starting 26 below the label's top, and a
    // gap of 20. After three fields y is 80 + 3 * 94 = 362, where "Hide password" goes.
    qreal y = 80 * s;
    for (const auto &[label, value] : fields) {
        text(p, QRectF(20 * s, y, w - 40 * s, 22 * s), label, font(14 * s), kMuted);
        roundedBox(p, QRectF(20 * s, y + 26 * s, w - 40 * s, 48 * s), 12 * s, QColor(11, 14, 17), kLine);
        text(p, QRectF(34 * s, y + 26 * s, w - 68 * s, 48 * s), value, font(16 * s), kText);
        y += 94 * s;
    }
    text(p, QRectF(20 * s, y, w - 40 * s, 24 * s), QStringLiteral("Hide password"), font(14 * s, QFont::DemiBold), kAccent);
    pageButton(p, QRectF(20 * s, h - 92 * s, w - 40 * s, 60 * s), QStringLiteral("Send to my TV"), true, s);
}

QImage phonePicture(void (*screen)(QPainter &, qreal, qreal))
{
    QImage image(760, 1140, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the ground is filled before anything is drawn on it.
    image.fill(QColor(28, 33, 39));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    phone(p, QRectF(150, 40, 460, 1060), screen);
    return image;
}

// One scene of the video: the TV on the left, the phone on the right, a caption below.
struct Scene
{
    double seconds;
    QString caption;
    std::function<void(QPainter &, qreal w, qreal h, double t)> phoneScreen; // t: 0..1 through the scene
    bool tvSignedIn = false;
};

// Paints at 1280 x 720, twice the width and height main() saves, so the smooth scaling down also
// softens edges and text.
QImage videoFrame(const QImage &tv, const Scene &scene, double t)
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient ground(0, 0, 0, 720);
    ground.setColorAt(0, QColor(22, 27, 33));
    ground.setColorAt(1, QColor(12, 15, 18));
    p.fillRect(frame.rect(), ground);
    // The TV.
    const QRectF set(60, 90, 800, 460);
    roundedBox(p, set, 14, QColor(8, 8, 10), QColor(70, 76, 84));
    const QRectF picture = set.adjusted(14, 14, -14, -14);
    if (scene.tvSignedIn) {
        p.fillRect(picture, kPage);
        text(p, picture, QStringLiteral("Signed in. Enjoy watching."), font(34, QFont::Bold), kText, Qt::AlignCenter);
    } else {
        // The picture is stretched to the 772 x 432 area whatever its own proportions, so one
        // close to 16:9 looks undistorted.
        p.drawImage(picture, tv);
    }
    p.fillRect(QRectF(set.center().x() - 60, set.bottom(), 120, 18), QColor(50, 54, 60));
    // The phone.
    phone(p, QRectF(930, 70, 270, 560), [&](QPainter &q, qreal w, qreal h) { scene.phoneScreen(q, w, h, t); });
    text(p, QRectF(60, 600, 1160, 90), scene.caption, font(30, QFont::DemiBold), kText, Qt::AlignCenter | Qt::TextWordWrap);
    return frame;
}

void cameraScreen(QPainter &p, qreal w, qreal h, double t)
{
    p.fillRect(QRectF(0, 0, w, h), QColor(40, 44, 50));
    const qreal side = w * 0.7;
    const QRectF aim((w - side) / 2, (h - side) / 2, side, side);
    p.setPen(QPen(QColor(255, 255, 255, 220), 4));
    // phone() has left the body's dark fill as the brush; without this reset the aiming frame
    // would be painted solid.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(aim, 16, 16);
    // The scan line starts in the middle and makes two full sweeps in the scene. The factor 0.45
    // keeps it between 5% and 95% of the frame's height: t = 0.125 gives 0.95, t = 0.375 gives
    // 0.05.
    const qreal y = aim.top() + aim.height() * (0.5 + 0.45 * std::sin(t * 2 * M_PI * 2));
    p.setPen(QPen(kAccent, 3));
    p.drawLine(QPointF(aim.left() + 8, y), QPointF(aim.right() - 8, y));
    text(p, QRectF(10, h - 70, w - 20, 50), QStringLiteral("Point at the code on the TV"), font(15), kText, Qt::AlignCenter | Qt::TextWordWrap);
}

void sentScreen(QPainter &p, qreal w, qreal h, double)
{
    roundedBox(p, QRectF(16, h / 2 - 60, w - 32, 120), 16, QColor(23, 67, 42));
    text(p, QRectF(16, h / 2 - 60, w - 32, 120), QStringLiteral("Sent. Look at your TV."), font(19, QFont::Bold), kText, Qt::AlignCenter | Qt::TextWordWrap);
}

} // namespace

int main(int argc, char **argv)
{
    // Created before the argument count is checked, because Qt takes its own options such as
    // -platform out of argc and argv. Drawing text also needs the application object.
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <out> <tv picture> <frames>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QImage tv(QString::fromLocal8Bit(argv[2]));
    const QString frames = QString::fromLocal8Bit(argv[3]);
    if (tv.isNull()) {
        std::fprintf(stderr, "cannot read the TV picture\n");
        return 1;
    }
    // The folder for the stills must already exist, as save() creates none. A failed save only
    // clears ok; the run goes on and the exit code reports it at the end.
    bool ok = phonePicture(choicesScreen).save(out + QStringLiteral("/phone-choices-86.png"));
    ok &= phonePicture(reviewScreen).save(out + QStringLiteral("/phone-review-86.png"));

    const QList<Scene> scenes{
        {3.0, QStringLiteral("On the TV, open My TV service. A square code shows."), [](QPainter &p, qreal w, qreal h, double) {
             text(p, QRectF(10, 0, w - 20, h), QStringLiteral("Open the camera"), font(18, QFont::Bold), kMuted, Qt::AlignCenter);
         }},
        {3.5, QStringLiteral("Point the phone's camera at the code and open the link."), cameraScreen},
        {3.5, QStringLiteral("Choose a photo, a saved picture or file, or type the details."),
         [](QPainter &p, qreal w, qreal h, double) { choicesScreen(p, w, h); }},
        {3.5, QStringLiteral("Check what the phone read, then tap Send to my TV."),
         [](QPainter &p, qreal w, qreal h, double) { reviewScreen(p, w, h); }},
        {3.0, QStringLiteral("Look back at the TV while Luro signs in."), sentScreen, true},
    };
    QDir().mkpath(frames);
    constexpr int kRate = 25;
    int index = 0;
    for (const Scene &scene : scenes) {
        // The cast drops a part frame: 3.5 seconds give 87.5 and so 87 frames. The five scenes
        // come to 75 + 87 + 87 + 87 + 75 = 411.
        const int count = int(scene.seconds * kRate);
        // index runs on across scenes, so the frame numbers have no gaps, while i restarts to give
        // t from 0 up to just under 1 within a scene.
        for (int i = 0; i < count; ++i, ++index) {
            const QImage frame = videoFrame(tv, scene, double(i) / count).scaled(640, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Padding to five digits makes the order by name the order in time: index 7 becomes
            // frame-00007.png.
            ok &= frame.save(frames + QStringLiteral("/frame-%1.png").arg(index, 5, 10, QLatin1Char('0')));
        }
    }
    std::fprintf(stderr, "%d frames\n", index);
    return ok ? 0 : 1;
}
