/*
 * Draws what lies over the picture: a passive layer with the buffering ring, the toast and the
 * typed channel number, and two dimmed views with buttons, one for an error and one for the sleep
 * timer's question. Playback state stays in the core and chrome, and button clicks go back to them
 * or to the given close function. In the dimmed views resizeEvent() places the labels and buttons,
 * and paintEvent() hangs the icon above the first label, so both must use the same icon size and
 * gap.
 */
#include "ui/screens/player/player_layers.h"

#include "i18n.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/player/player_chrome.h"
#include "ui/screens/player/player_core.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>

namespace {

QFont sizedFont(const QWidget *w, double px, int weight)
{
    QFont f = w->font();
    // QFont refuses a pixel size of 0 or less, so the result is held at 1 or more; a scaled size
    // of 22.5 rounds to 23.
    f.setPixelSize(std::max(1, int(std::lround(Ui::u(px)))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

QLabel *label(QWidget *parent, const char *name, double px, int weight, const QColor &colour)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(sizedFont(l, px, weight));
    l->setAlignment(Qt::AlignCenter);
    // Wrapping makes heightForWidth() grow with the text, which the layouts below rely on.
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// A pill button of the page's dialogs: filled with the accent, or outlined.
QPushButton *pillButton(QWidget *parent, const char *name, const QString &text, bool filled)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFont(sizedFont(b, 15, QFont::Bold));
    b->setFocusPolicy(Qt::StrongFocus);
    const QString accent = N3::accent().name();
    // QString::arg fills the lowest marker still open, so each chain must follow the order of the
    // markers; the first call of the filled style takes %1 and %2 together. HexArgb keeps the
    // outline's alpha, which a plain name() would drop.
    b->setStyleSheet(filled ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:%3px;"
                                             "padding:%4px %5px;} QPushButton:focus{border:2px solid white;}")
                                  .arg(accent, N3::onAccent().name())
                                  .arg(int(Ui::u(22)))
                                  .arg(int(Ui::u(10)))
                                  .arg(int(Ui::u(22)))
                            : QStringLiteral("QPushButton{background:transparent;color:white;border:1px solid %1;"
                                             "border-radius:%2px;padding:%3px %4px;} QPushButton:focus{border:2px solid white;}")
                                  .arg(QColor(255, 255, 255, 150).name(QColor::HexArgb))
                                  .arg(int(Ui::u(22)))
                                  .arg(int(Ui::u(10)))
                                  .arg(int(Ui::u(22))));
    // Lets Return and Enter click the focused button; outside a QDialog a push button has this off
    // unless it is set.
    b->setAutoDefault(true);
    return b;
}

} // namespace

// ---- PlayerMessages --------------------------------------------------------------------------

PlayerMessages::PlayerMessages(PlayerCore &core, PlayerChrome &chrome, QWidget *parent)
    : QWidget(parent), m_core(core), m_chrome(chrome)
{
    setObjectName(QStringLiteral("playerMessages"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Runs for the widget's whole life at about 30 ticks a second; at 12 degrees a tick the ring
    // turns once in 30 ticks, roughly a second.
    m_spinTimer = startTimer(33);
}

void PlayerMessages::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spinTimer)
        return;
    if (m_core.buffering() && !m_core.error()) {
        m_spin = (m_spin + 12) % 360;
        const int d = int(Ui::u(64));
        // Repaints a 64-unit square around the 56-unit ring instead of the whole layer. Ticks stop
        // repainting once buffering ends, so erasing the ring, like showing a toast or digits,
        // needs an update from elsewhere.
        update(QRect(width() / 2 - d / 2, height() / 2 - d / 2, d, d));
    }
}

void PlayerMessages::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_core.buffering() && !m_core.error()) {
        const double d = Ui::u(56);
        const QRectF box(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d);
        p.setPen(QPen(N3::accent(), Ui::u(4), Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree and positive runs counter-clockwise, so the minus
        // sign turns the ring clockwise: m_spin = 90 starts the arc at six o'clock. The inset of
        // half the pen's width keeps the stroke inside the box.
        p.drawArc(box.adjusted(Ui::u(2), Ui::u(2), -Ui::u(2), -Ui::u(2)), -m_spin * 16, 270 * 16);
    }
    if (const std::optional<QString> &toast = m_chrome.toast()) {
        p.setFont(sizedFont(this, 16, QFont::Bold));
        const QString text = Luro::tr(*toast);
        const QFontMetricsF fm(p.font());
        const double w = fm.horizontalAdvance(text) + Ui::u(36);
        const double h = fm.height() + Ui::u(20);
        const QRectF pill((width() - w) / 2, Ui::u(28), w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 178));
        p.drawRoundedRect(pill, h / 2, h / 2);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, text);
    }
    if (!m_chrome.digits().isEmpty()) {
        const QFont big = sizedFont(this, 44, QFont::Black);
        const QFont small = sizedFont(this, 14, QFont::DemiBold);
        const QString title = m_chrome.digitsTitle();
        // The title counts for at most 320 units, so a long one can't stretch the box. At scale 1,
        // digits 75 wide and a title of 500 give 320 + 40 = 360, and the title is then elided to
        // 360 - 24 = 336.
        const double w = std::max(QFontMetricsF(big).horizontalAdvance(m_chrome.digits()),
                                  std::min(QFontMetricsF(small).horizontalAdvance(title), Ui::u(320)))
            + Ui::u(40);
        const double h = QFontMetricsF(big).height() + QFontMetricsF(small).height() + Ui::u(28);
        const QRectF box(width() - Ui::u(36) - w, Ui::u(28), w, h);
        p.setPen(QPen(N3::accent(), Ui::u(2)));
        p.setBrush(QColor(0, 0, 0, 191));
        p.drawRoundedRect(box, Ui::u(14), Ui::u(14));
        p.setPen(Qt::white);
        p.setFont(big);
        p.drawText(box.adjusted(0, Ui::u(10), 0, 0), Qt::AlignHCenter | Qt::AlignTop, m_chrome.digits());
        p.setPen(N3::muted());
        p.setFont(small);
        p.drawText(box.adjusted(Ui::u(12), 0, -Ui::u(12), -Ui::u(12)), Qt::AlignHCenter | Qt::AlignBottom,
                   QFontMetricsF(small).elidedText(title, Qt::ElideRight, box.width() - Ui::u(24)));
    }
}

// ---- PlayerErrorView -------------------------------------------------------------------------

PlayerErrorView::PlayerErrorView(PlayerCore &core, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_core(core)
{
    setObjectName(QStringLiteral("playerError"));
    m_text = label(this, "playerErrorText", 16, QFont::Normal, Qt::white);
    m_tip = label(this, "playerErrorTip", 14, QFont::Normal, N3::muted());
    m_tip->setText(Luro::tr("Tip: in Settings, try a bigger buffer or the other live stream format."));
    m_tryAgain = pillButton(this, "playerTryAgain", Luro::tr("Try again"), true);
    m_back = pillButton(this, "playerErrorBack", Luro::tr("Back"), false);
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_core.tryAgain(); });
    // The function is called without a test and an empty std::function would throw, so whoever
    // makes the view must supply one.
    connect(m_back, &QPushButton::clicked, this, [close = std::move(close)] { close(); });
}

void PlayerErrorView::refresh()
{
    m_text->setText(Luro::tr(m_core.error().value_or(QString())));
    // The text's height moves what stands below it, so a new text needs a new layout even at the
    // same size. Passing nullptr works because resizeEvent() doesn't read its event; keep it so.
    resizeEvent(nullptr);
}

void PlayerErrorView::resizeEvent(QResizeEvent *)
{
    const int margin = int(Ui::u(24));
    const int w = std::min(width() - 2 * margin, int(Ui::u(640)));
    const int x = (width() - w) / 2;
    const int iconH = int(Ui::u(48));
    const int textH = m_text->heightForWidth(w);
    const int tipH = m_tip->heightForWidth(w);
    const QSize a = m_tryAgain->sizeHint();
    const QSize b = m_back->sizeHint();
    const int total = iconH + int(Ui::u(12)) + textH + int(Ui::u(6)) + tipH + int(Ui::u(18)) + a.height();
    // Starts below the space kept for the painted icon. At scale 1 in a height of 600, with text
    // 40, tip 20 and buttons 40 high, total is 184, the block starts at 208 and the text at 268.
    int y = (height() - total) / 2 + iconH + int(Ui::u(12));
    m_text->setGeometry(x, y, w, textH);
    y += textH + int(Ui::u(6));
    m_tip->setGeometry(x, y, w, tipH);
    y += tipH + int(Ui::u(18));
    const int gap = int(Ui::u(12));
    const int rowW = a.width() + gap + b.width();
    m_tryAgain->setGeometry((width() - rowW) / 2, y, a.width(), a.height());
    m_back->setGeometry((width() - rowW) / 2 + a.width() + gap, y, b.width(), b.height());
}

void PlayerErrorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 222));
    const double s = Ui::u(48);
    const QRectF iconBox((width() - s) / 2, m_text->y() - Ui::u(12) - s, s, s);
    IconGlyphs::paint(p, iconBox, Glyph{QStringLiteral("error_outline")}, N3::danger());
}

// ---- StillWatchingPrompt ---------------------------------------------------------------------

StillWatchingPrompt::StillWatchingPrompt(PlayerChrome &chrome, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("playerStillWatching"));
    m_title = label(this, "stillWatchingTitle", 26, QFont::Black, Qt::white);
    m_title->setText(Luro::tr("Still watching?"));
    m_text = label(this, "stillWatchingText", 15, QFont::Normal, N3::muted());
    // The 2 is wording here; the prompt runs no timer of its own.
    m_text->setText(Luro::tr("Paused by the sleep timer. Luro closes in {0} minutes if nobody answers.", {2}));
    m_keep = pillButton(this, "keepWatching", Luro::tr("Keep watching"), true);
    // The lambda holds a reference to the chrome, which must outlive this prompt's button.
    connect(m_keep, &QPushButton::clicked, this, [&chrome] { chrome.keepWatching(); });
}

void StillWatchingPrompt::resizeEvent(QResizeEvent *)
{
    const int w = std::min(width() - int(Ui::u(48)), int(Ui::u(560)));
    const int x = (width() - w) / 2;
    const int titleH = m_title->heightForWidth(w);
    const int textH = m_text->heightForWidth(w);
    const QSize k = m_keep->sizeHint();
    const int icon = int(Ui::u(48));
    // The 40 is the sum of the three gaps: 12 under the icon, 8 under the title and 20 above the
    // button. Change them together, or the block is no longer centred.
    int y = (height() - (icon + titleH + textH + k.height() + int(Ui::u(40)))) / 2 + icon + int(Ui::u(12));
    m_title->setGeometry(x, y, w, titleH);
    y += titleH + int(Ui::u(8));
    m_text->setGeometry(x, y, w, textH);
    y += textH + int(Ui::u(20));
    m_keep->setGeometry((width() - k.width()) / 2, y, k.width(), k.height());
}

void StillWatchingPrompt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 191));
    const double s = Ui::u(48);
    IconGlyphs::paint(p, QRectF((width() - s) / 2, m_title->y() - Ui::u(12) - s, s, s), Glyph{QStringLiteral("bedtime")},
                      N3::accent());
}
