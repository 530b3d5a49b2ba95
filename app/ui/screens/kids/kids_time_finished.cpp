/*
 * Builds and paints the end-of-time page: the skin's scene under a dark veil, with a glass panel
 * in a scroll area over it. The constructor creates the widgets once and then calls fill(), which
 * sets whatever depends on the skin; setSkin() stores a different skin and runs fill() again. The
 * page and its panel both read m_skin while painting, so they need no copy of it. resizeEvent()
 * sizes the scroll area, and showing the page repeats that and moves the focus to the button,
 * whose click runs the stored callback.
 */
#include "ui/screens/kids/kids_time_finished.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/asset_picture.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/kids/kids_focus.h"
#include "ui/screens/kids/kids_time_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The dark glass panel in the middle.
class KidsTimeFinished::Panel final : public QWidget
{
public:
    // Has no parent yet: the constructor later hands the panel to tvRowScroll(). The page pointer
    // is for reading the skin at paint time.
    explicit Panel(KidsTimeFinished *page) : m_page(page) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_page->m_skin.glass(QColor::fromRgba(KidsTimeColours::darkGlass), Ui::u(28), KidsGlassOptions{0.82}).paint(p, rect());
    }

private:
    KidsTimeFinished *m_page;
};

KidsTimeFinished::KidsTimeFinished(const KidsSkin &skin, std::function<void()> onParent, QWidget *parent)
    : QWidget(parent), m_skin(skin), m_onParent(std::move(onParent)), m_panel(new Panel(this))
{
    setObjectName(QStringLiteral("kids-time-finished"));

    auto *column = new QVBoxLayout(m_panel);
    const int pad = qRound(Ui::u(28));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(qRound(Ui::u(12)));

    // The stretches at both ends keep the moon and buddy centred together, and the moon alone when
    // the buddy is hidden.
    auto *pictures = new QHBoxLayout;
    pictures->addStretch();
    auto *moon = new QLabel(m_panel);
    moon->setPixmap(IconGlyphs::pixmap(Glyph{QStringLiteral("bedtime")}, QColor::fromRgba(KidsTimeColours::paleMoon), Ui::u(48)));
    pictures->addWidget(moon);
    m_buddy = new QLabel(m_panel);
    pictures->addWidget(m_buddy);
    pictures->addStretch();
    column->addLayout(pictures);

    auto *title = new QLabel(Luro::tr(QStringLiteral("All done for today")), m_panel);
    title->setObjectName(QStringLiteral("kids-time-finished-title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setFont(Layout::textFont(Ui::u(30), 800));
    title->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
    column->addWidget(title);
    m_goodNight = new QLabel(m_panel);
    m_goodNight->setAlignment(Qt::AlignCenter);
    m_goodNight->setWordWrap(true);
    m_goodNight->setFont(Layout::textFont(Ui::u(18), 600));
    m_goodNight->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
    column->addWidget(m_goodNight);
    auto *ask = new QLabel(Luro::tr(QStringLiteral("Ask a grown-up if you need more time.")), m_panel);
    ask->setAlignment(Qt::AlignCenter);
    ask->setWordWrap(true);
    ask->setFont(Layout::textFont(Ui::u(16)));
    ask->setStyleSheet(QStringLiteral("color:rgba(255,255,255,210);background:transparent;"));
    column->addWidget(ask);

    m_grownUps = new QPushButton(Luro::tr(QStringLiteral("Grown-ups")), m_panel);
    m_grownUps->setObjectName(QStringLiteral("kids-time-grownups"));
    m_grownUps->setFocusPolicy(Qt::StrongFocus);
    m_grownUps->setAutoDefault(true); // OK presses it
    m_grownUps->setFont(Layout::textFont(Ui::u(18), 700));
    m_grownUps->setMinimumHeight(qRound(Ui::u(52)));
    // An empty std::function throws when called, so a page built without an action ignores the
    // click.
    connect(m_grownUps, &QPushButton::clicked, this, [this] {
        if (m_onParent)
            m_onParent();
    });
    auto *outline = new KidsFocusOutline(m_grownUps, 999, m_panel);
    column->addSpacing(qRound(Ui::u(6)));
    column->addWidget(outline, 0, Qt::AlignHCenter);

    // Comes after the panel's content is built. resizeEvent() uses m_scroll, so it has to be set
    // before the page is first laid out.
    m_scroll = tvRowScroll(m_panel, this);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Needs m_buddy, m_goodNight and m_grownUps, so it can't run before they are created.
    fill();
}

void KidsTimeFinished::setSkin(const KidsSkin &skin)
{
    // An equal skin leaves the widgets alone and saves scaling the buddy picture again.
    if (skin == m_skin)
        return;
    m_skin = skin;
    fill();
    update();
}

// Applies the skin to the existing widgets and may run any number of times. Both outcomes for the
// buddy set its visibility, so a skin with a picture brings back a label that an earlier one hid.
void KidsTimeFinished::fill()
{
    const QImage &buddy = AssetPicture::of(m_skin.buddy);
    if (buddy.isNull()) {
        m_buddy->clear();
        m_buddy->hide();
    } else {
        // Scales in device pixels and then tags the pixmap with the ratio, so it stays sharp at
        // the same logical size. If Ui::u(72) is 72 and the ratio is 2, a 200 by 100 picture
        // becomes 144 by 72 pixels and is shown 72 by 36.
        const qreal dpr = devicePixelRatioF();
        QPixmap picture = QPixmap::fromImage(buddy.scaled(QSize(qRound(Ui::u(72) * dpr), qRound(Ui::u(72) * dpr)),
                                                          Qt::KeepAspectRatio, Qt::SmoothTransformation));
        picture.setDevicePixelRatio(dpr);
        m_buddy->setPixmap(picture);
        m_buddy->show();
    }
    m_goodNight->setText(Luro::tr(m_skin.goodNight));
    const KidsButtonColours colours = m_skin.buttonsInForce().back();
    m_grownUps->setIcon(QIcon(IconGlyphs::pixmap(Glyph{QStringLiteral("lock")}, QColor::fromRgba(colours.label), Ui::u(24))));
    m_grownUps->setIconSize(QSize(qRound(Ui::u(24)), qRound(Ui::u(24))));
    // The three-string arg() fills %1 to %3 in one pass; the two after it fill %4, the radius, and
    // %5, the side padding. name() gives #rrggbb, so alpha in the skin's colours has no effect
    // here.
    m_grownUps->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:3px solid %3;border-radius:%4px;"
                                             "padding:0 %5px;}")
                                  .arg(QColor::fromRgba(colours.fill).name(), QColor::fromRgba(colours.label).name(),
                                       QColor::fromRgba(m_skin.focus).name())
                                  .arg(qRound(Ui::u(26)))
                                  .arg(qRound(Ui::u(22))));
}

void KidsTimeFinished::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    const QImage &scene = AssetPicture::of(m_skin.scene);
    if (scene.isNull()) {
        p.fillRect(box, QColor::fromRgba(m_skin.background));
    } else {
        // Covers the page without distortion and crops the overflow evenly. On a 1280 by 720 page
        // a 1000 by 1000 scene grows to 1280 by 1280 and is drawn from y = -280.
        const QSizeF covered = QSizeF(scene.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF((box.width() - covered.width()) / 2, (box.height() - covered.height()) / 2), covered), scene);
    }
    p.fillRect(box, QColor(0, 0, 0, 140));
}

void KidsTimeFinished::resizeEvent(QResizeEvent *)
{
    // Keeps a margin around the panel and never goes below zero. With a scale of 1, a page 400
    // wide gives a panel of 400 - 32 = 368 at x = 16. Height follows the size hint until the page
    // is too short, and then the scroll area takes over.
    const int margin = qRound(Ui::u(16));
    const int width = std::min(qRound(Ui::u(520)), std::max(0, this->width() - 2 * margin));
    const int wanted = m_panel->sizeHint().height();
    const int height = std::min(wanted, std::max(0, this->height() - 2 * margin));
    m_scroll->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void KidsTimeFinished::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Measures the panel again, as its size hint may have changed since the last resize. Null is
    // fine because the handler doesn't look at its event.
    resizeEvent(nullptr);
    m_grownUps->setFocus(Qt::OtherFocusReason);
}

void KidsTimeFinished::keyPressEvent(QKeyEvent *event)
{
    // Back stays here: the page is left only through a grown-up.
    if (TvKeys::isBack(event->key())) {
        // Accepting the event stops Qt from passing it on to the parent widget, which could
        // otherwise act on Back.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
