/*
 * Turns a channel into an ordered list of options and shows them as rows that can take focus,
 * handing the chosen id back to an awaiting caller. channelMenuOptions decides which options
 * exist, and the dialog's constructor turns each one into a tile with a painted body. Both static
 * calls build a dialog and pass it, with its first row, to presentAndWait, whose task they return.
 */
#include "ui/screens/live/shared/channel_menu.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// One row of the menu: the accent icon and the label.
class MenuRowBody final : public QWidget
{
public:
    MenuRowBody(QString glyph, QString label) : m_glyph(std::move(glyph)), m_label(std::move(label))
    {
        // The body fills a FocusTile, so mouse events have to fall through to the tile; otherwise
        // the body would be the widget under the pointer.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool lit = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? N3::surface2() : N3::surface());
        p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        const bool rtl = isRightToLeft();
        const qreal icon = Ui::u(22);
        const QRectF iconBox(Ui::u(12), (height() - icon) / 2, icon, icon);
        IconGlyphs::paint(p, TilePaint::flip(iconBox, width(), rtl), Glyph{m_glyph, GlyphStyle::rounded}, N3::accent());
        // The label starts 48 units in (12 + 22 + 14) and its width leaves 12 units free at the
        // far end. The clamp keeps the width from going negative on a very narrow row.
        const QRectF label(iconBox.right() + Ui::u(14), 0, std::max<qreal>(0, width() - iconBox.right() - Ui::u(26)), height());
        TilePaint::text(p, TilePaint::flip(label, width(), rtl), m_label, Layout::textFont(16, 600), N3::text(), 1, rtl);
    }

private:
    QString m_glyph;
    QString m_label;
};

} // namespace

QList<ChannelMenuOption> channelMenuOptions(const MediaItem &channel, bool favourite)
{
    // Both wordings of the favourite share the id "fav", so a caller sees the same answer for
    // adding and removing and has to go by the channel's current state.
    QList<ChannelMenuOption> options{
        {QStringLiteral("watch"), QStringLiteral("Watch"), QStringLiteral("play_arrow")},
        favourite ? ChannelMenuOption{QStringLiteral("fav"), QStringLiteral("Remove from Favourites"), QStringLiteral("star")}
                  : ChannelMenuOption{QStringLiteral("fav"), QStringLiteral("Add to Favourites"), QStringLiteral("star_border")},
        {QStringLiteral("multi"), QStringLiteral("Watch in Multiview"), QStringLiteral("grid_view")},
        {QStringLiteral("hide"), QStringLiteral("Hide this channel"), QStringLiteral("visibility_off")},
        {QStringLiteral("picks"), QStringLiteral("Use for Top picks"), QStringLiteral("auto_awesome")},
    };
    if (channel.categoryId())
        options << ChannelMenuOption{QStringLiteral("picksGroup"), QStringLiteral("Use this channel's group for Top picks"),
                                     QStringLiteral("folder_special")};
    return options;
}

ChannelMenuDialog::ChannelMenuDialog(const QString &title, const QList<ChannelMenuOption> &options, QWidget *parent)
    : LiveChoiceOverlay(false, qRound(Ui::u(420)), parent)
{
    setObjectName(QStringLiteral("channel-menu"));
    QWidget *box = panel();
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(qRound(Ui::u(20)), qRound(Ui::u(18)), qRound(Ui::u(20)), qRound(Ui::u(18)));
    column->setSpacing(qRound(Ui::u(6)));
    addTitle(column, title, QStringLiteral("channel-menu-title"));
    auto *rows = new QWidget(box);
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, qRound(Ui::u(6)), 0, 0);
    rowColumn->setSpacing(qRound(Ui::u(6)));
    for (const ChannelMenuOption &option : options) {
        // Labels are translated here, so the option lists themselves stay in English and compare
        // equal whatever the language.
        auto *body = new MenuRowBody(option.glyph, Luro::tr(option.label));
        FocusTile *row = addChoiceRow(rowColumn, option.id, QStringLiteral("channel-menu-") + option.id, body,
                                      qRound(Ui::u(48)));
        // lit is a plain field, so the update() is what makes a focus change visible.
        row->setOnFocus([body](bool on) {
            body->lit = on;
            body->update();
        });
        // Stays null when there are no options, and first() then returns null.
        if (!m_first)
            m_first = row;
    }
    column->addWidget(new TvGroup(rows, box));
}

QCoro::Task<std::optional<QString>> ChannelMenuDialog::ask(QWidget *context, MediaItem channel, bool favourite)
{
    // The name goes through Luro::bidi here, while askWith uses its title as given.
    auto *dialog = new ChannelMenuDialog(Luro::bidi(channel.name()), channelMenuOptions(channel, favourite));
    return presentAndWait(dialog, context, dialog->first());
}

QCoro::Task<std::optional<QString>> ChannelMenuDialog::askWith(QWidget *context, QString title,
                                                             QList<ChannelMenuOption> options)
{
    auto *dialog = new ChannelMenuDialog(title, options);
    return presentAndWait(dialog, context, dialog->first());
}
