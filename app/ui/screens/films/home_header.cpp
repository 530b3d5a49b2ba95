/*
 * Supplies the widgets of the film home that surround its rows, put together from a tile that
 * paints itself. A chip hands its face to the focus tile as content; focus changes light the
 * face's fade, and the painting mixes its colours from the fade's value. The top bar and the tab
 * row are made of such chips and report taps through the callbacks they were given, without
 * changing any state of their own. Their texts and measures are fixed when they are built, so
 * another width class needs a new bar.
 */
#include "ui/screens/films/home_header.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/films/detail_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// ---- HomeChip ---------------------------------------------------------------------------------

class HomeChip::Face final : public QWidget
{
public:
    // The face keeps a pointer to its chip and reads label, look and chosen state from it when
    // measuring and painting, so it holds no copies that could fall behind.
    explicit Face(HomeChip *chip) : m_chip(chip), m_fade(new LitFade(this))
    {
        // The face lies over the tile as its child; without this, presses would land here instead
        // of on the chip.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    LitFade *fade() const { return m_fade; }

    QSize sizeHint() const override
    {
        // Without a label the chip is a 44 unit square, which the painting rounds into a circle.
        // With one it is 42 units high and 16 + 20 + 8 + 16 = 60 units wider than its text.
        // Rounding the width up keeps the last letter from being cut.
        const qreal height = Ui::u(m_chip->m_label.isEmpty() ? 44 : 42);
        if (m_chip->m_label.isEmpty())
            return QSize(qRound(height), qRound(height));
        const QFontMetricsF metrics(font());
        return QSize(qCeil(Ui::u(16) * 2 + Ui::u(20) + Ui::u(8) + metrics.horizontalAdvance(m_chip->m_label)),
                     qRound(height));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal t = m_fade->value();
        // Drawn one pixel inside the widget, so that the smoothed outline is not clipped at its
        // edges. Half the height as radius gives the pill, or the circle when the box is square.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = box.height() / 2;
        QColor ink;
        // Being chosen comes before the look, and the fade plays no part in these colours, so
        // focus does not alter a filled chip's face.
        if (m_chip->m_chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::accent());
            ink = N3::onAccent();
        } else if (m_chip->m_look == Look::outlined) {
            // The outline's colour follows the fade smoothly, but its width jumps from 1.2 to 2
            // units once the fade passes 0.5. The fill's opacity grows from 0.04 to 0.12, for
            // instance 0.08 halfway.
            p.setPen(QPen(N3::mix(N3::line(), N3::accent(), t), Ui::u(t > 0.5 ? 2 : 1.2)));
            p.setBrush(N3::withOpacity(N3::text(), 0.04 + 0.08 * t));
            ink = N3::text();
        } else {
            p.setPen(QPen(N3::line(), Ui::u(1)));
            p.setBrush(N3::withOpacity(N3::text(), 0.04 + 0.08 * t));
            ink = N3::mix(N3::muted(), N3::accent(), t);
        }
        p.drawRoundedRect(box, radius, radius);
        const qreal icon = Ui::u(20);
        if (m_chip->m_label.isEmpty()) {
            IconGlyphs::paint(p, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon),
                              Glyph{m_chip->m_icon, GlyphStyle::rounded}, ink);
            return;
        }
        const qreal x = Ui::u(16);
        IconGlyphs::paint(p, QRectF(x, (height() - icon) / 2, icon, icon), Glyph{m_chip->m_icon, GlyphStyle::rounded}, ink);
        p.setFont(font());
        // On an unchosen plain chip the icon moves towards the accent colour while the label moves
        // towards the text colour; in the other cases both share one ink.
        p.setPen(m_chip->m_look == Look::plain && !m_chip->m_chosen ? N3::mix(N3::muted(), N3::text(), t) : ink);
        p.drawText(QRectF(x + icon + Ui::u(8), 0, width() - x - icon - Ui::u(8), height()),
                   Qt::AlignVCenter | Qt::AlignLeft, m_chip->m_label);
    }

private:
    // Hides QWidget::font(), so sizeHint() measures with the very font that paintEvent() draws
    // with. If the two differed, the label would no longer fit its chip.
    QFont font() const { return Layout::textFont(14, 700); }

    HomeChip *m_chip;
    LitFade *m_fade;
};

// The face is made in the initialiser list while the chip is still under construction, which works
// because its constructor merely stores the pointer.
HomeChip::HomeChip(QString icon, QString label, Look look, std::function<void()> onTap, QWidget *parent)
    : FocusTile(parent), m_icon(std::move(icon)), m_label(std::move(label)), m_look(look), m_face(new Face(this))
{
    setContent(m_face);
    setRing(true);
    setOnTap(std::move(onTap));
    setAccessibleName(m_label);
    setOnFocus([this](bool on) { m_face->fade()->setLit(on); });
}

void HomeChip::setChosen(bool chosen)
{
    // The tab row sets its chips again on each filter update, so an unchanged state must not cost
    // a repaint. The size does not depend on the chosen state, hence no new layout.
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    m_face->update();
}

// ---- HomeTopBar -------------------------------------------------------------------------------

HomeTopBar::HomeTopBar(bool wide, bool demo, std::function<void()> onSettings, std::function<void()> onArtwork,
                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("home-top-bar"));
    const int gutter = qRound(Layout::gutter(parent));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(gutter, qRound(Ui::u(10)), gutter, qRound(Ui::u(10)));
    line->setSpacing(qRound(Ui::u(12)));
    if (wide) {
        auto *heading = new QWidget(this);
        auto *column = new QVBoxLayout(heading);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(qRound(Ui::u(2)));
        auto *title = new QLabel(Luro::tr(QStringLiteral("Movies & Shows")), heading);
        title->setObjectName(QStringLiteral("home-heading"));
        title->setFont(Layout::textFont(22, QFont::Black));
        title->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
        auto *sub = new QLabel(Luro::tr(QStringLiteral("Your library, ready when you are")), heading);
        sub->setFont(Layout::textFont(12.5));
        sub->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
        column->addWidget(title);
        column->addWidget(sub);
        line->addWidget(heading, 0, Qt::AlignVCenter);
    } else {
        line->addWidget(new Wordmark(Ui::u(22), this), 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    // An empty function means there is nothing to do, so no button is made and artworkButton()
    // stays null. On narrow screens the empty label turns the chip into the round icon form.
    if (onArtwork) {
        const QString label = wide ? Luro::tr(QStringLiteral("Get posters and banners")) : QString();
        m_artwork = new HomeChip(QStringLiteral("image"), label, HomeChip::Look::plain, std::move(onArtwork), this);
        m_artwork->setObjectName(QStringLiteral("artwork-button"));
        m_artwork->setFocusedScale(wide ? 1.04 : 1.08);
        line->addWidget(m_artwork, 0, Qt::AlignVCenter);
    }
    if (demo) {
        m_demo = new QLabel(Luro::tr(QStringLiteral("DEMO")), this);
        m_demo->setObjectName(QStringLiteral("demo-badge"));
        QFont font = Layout::textFont(11, QFont::ExtraBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        m_demo->setFont(font);
        // The first argument fills both places marked %1, the text and the border colour; the
        // others give the radius and the vertical and horizontal padding.
        m_demo->setStyleSheet(QStringLiteral("color:%1;background:rgba(0,0,0,0.55);border:1px solid %1;"
                                             "border-radius:%2px;padding:%3px %4px;")
                                  .arg(N3::accent().name())
                                  .arg(qRound(Ui::u(10)))
                                  .arg(qRound(Ui::u(3)))
                                  .arg(qRound(Ui::u(9))));
        line->addWidget(m_demo, 0, Qt::AlignVCenter);
    }
    // On wide screens no gear is made: settingsButton() returns null and onSettings is not bound
    // to anything here.
    if (!wide) {
        m_settings = new HomeChip(QStringLiteral("settings"), QString(), HomeChip::Look::plain, std::move(onSettings), this);
        m_settings->setObjectName(QStringLiteral("settings-button"));
        m_settings->setFocusedScale(1.08);
        line->addWidget(m_settings, 0, Qt::AlignVCenter);
    }
}

// ---- VodTabs ----------------------------------------------------------------------------------

VodTabs::VodTabs(VodFilter filter, std::function<void(VodFilter)> onChanged, QWidget *parent)
    : TvGroup(nullptr, parent), m_filter(filter)
{
    setObjectName(QStringLiteral("vod-tabs"));
    struct Tab
    {
        VodFilter filter;
        const char *label;
        const char *icon;
    };
    // The order must follow the numeric values of VodFilter, because setFilter() and tab() use the
    // filter's number as the position in m_tabs.
    static const Tab kTabs[] = {{VodFilter::all, "All", "grid_view"},
                                {VodFilter::films, "Movies", "movie"},
                                {VodFilter::series, "TV Shows", "tv"}};
    const qreal gap = Ui::u(10);
    auto *flow = new FlowBox(gap, gap, this);
    for (const Tab &t : kTabs) {
        // The tap closure copies the callback and the filter, since the constructor's arguments
        // are gone when it runs. It reports the choice and leaves the filling of the chips to
        // setFilter().
        auto *chip = new HomeChip(QString::fromLatin1(t.icon), Luro::tr(QString::fromLatin1(t.label)), HomeChip::Look::outlined,
                                  [onChanged, f = t.filter] { onChanged(f); });
        chip->setObjectName(QStringLiteral("vod-tab-%1").arg(int(t.filter)));
        chip->setFocusedScale(1.06);
        chip->setAutofocus(t.filter == VodFilter::all);
        chip->setChosen(t.filter == filter);
        flow->addWidget(chip);
        m_tabs << chip;
    }
    const int gutter = qRound(Layout::gutter(parent));
    layout()->setContentsMargins(gutter, qRound(Ui::u(6)), gutter, qRound(Ui::u(6)));
    layout()->addWidget(flow);
}

// Compares each chip's position with the filter's number. Going from one tab to another repaints
// two chips, the one that loses the fill and the one that gains it.
void VodTabs::setFilter(VodFilter filter)
{
    m_filter = filter;
    for (qsizetype n = 0; n < m_tabs.size(); ++n)
        m_tabs[n]->setChosen(int(n) == int(filter));
}

// ---- HomeErrorBox -----------------------------------------------------------------------------

HomeErrorBox::HomeErrorBox(std::function<void()> onRetry, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("home-error"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(qRound(Layout::gutter(parent)), qRound(Ui::u(24)), qRound(Layout::gutter(parent)),
                               qRound(Ui::u(24)));
    column->setSpacing(qRound(Ui::u(12)));
    // The picture is text in the icon font, so its size comes from the font and its colour from
    // the style sheet, as with the message below.
    auto *icon = new QLabel(this);
    icon->setFont(IconGlyphs::font(Ui::u(44)));
    icon->setText(QStringLiteral("cloud_off"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
    column->addWidget(icon);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("home-error-message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(Layout::textFont(14));
    m_message->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
    column->addWidget(m_message);
    m_retry = new DetailButton(DetailButton::Kind::outlined, QStringLiteral("refresh"), Luro::tr(QStringLiteral("Try again")),
                               std::move(onRetry), this);
    m_retry->setObjectName(QStringLiteral("home-retry"));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
}

// Cuts out the first "Exception: ", 11 characters, wherever it stands: "Load: Exception: no route"
// becomes "Load: no route". A second one stays, and a text without it is shown unchanged.
void HomeErrorBox::setMessage(const QString &message)
{
    QString text = message;
    const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    m_message->setText(text);
}

// Gives the text as shown, after the cut, not the string that was passed in.
QString HomeErrorBox::message() const
{
    return m_message->text();
}
