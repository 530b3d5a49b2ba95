/*
 * Draws the sound panel and turns presses on its rows into setting changes, a pushed sound check
 * page or the closing of the panel. A tile takes OK, Space or a mouse release and hands its row to
 * activate, which starts the coroutine write for the three settings. The write waits for the store
 * and then calls refresh, which copies the stored values back into the tiles, so a tile shows a
 * new value once the store has answered and not at the press. Sizes are multiples of unit, so the
 * panel scales as a whole.
 */
#include "ui/screens/cabinet/cabinet_reference_panel.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/cabinet/cabinet_reference_wall.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_soundbar.h"
#include "ui/screens/multiview/sound_check_screen.h"
#include "ui/screens/settings/setting_writes.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// The fixed texts of a row: the object name, the icon name and the untranslated label, which is
// translated where it is used.
struct RowSpec
{
    const char *key;
    const char *icon;
    const char *label;
};

// Indexed by CabinetWallPanel::Row, so the entries must stand in the order of that enum: clear,
// mono, balance, check, close.
constexpr RowSpec kRowSpecs[] = {
    {"cabinet-wall-sound-clear", "record_voice_over", "Clearer speech"},
    {"cabinet-wall-sound-mono", "hearing", "Mono sound"},
    {"cabinet-wall-sound-balance", "graphic_eq", "Sound balance"},
    {"cabinet-wall-sound-check", "speaker", "Check your sound"},
    {"cabinet-wall-sound-close", "close", "Close"},
};

} // namespace

// One touchable row: icon, label and the trailing switch or text.
class CabinetWallPanel::RowTile final : public QWidget
{
public:
    RowTile(CabinetWallPanel &panel, Row row) : QWidget(&panel), m_panel(panel), m_row(row)
    {
        setObjectName(QString::fromLatin1(kRowSpecs[row].key));
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(Luro::tr(QString::fromLatin1(kRowSpecs[row].label)));
    }

    // Empty for a row without a switch. paintEvent looks at this first, so the trailing text is
    // drawn only while it is empty.
    std::optional<bool> on; // the switch, when the row has one
    QString trailing;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double k = m_panel.unit();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hasFocus()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 12 * k, 12 * k);
            p.fillPath(shape, cabinetColour(0x33FFFFFF));
            p.setPen(QPen(cabinetColour(0xFFFFD98A), 3 * k));
            p.drawPath(shape);
        }
        const double icon = 25 * k;
        // What is left of the row for the next part. Icon, then switch or trailing text, each cut
        // their width off it, so the label gets the rest and is elided to that.
        QRectF inner = QRectF(rect()).adjusted(17 * k, 9 * k, -17 * k, -9 * k);
        IconGlyphs::paint(p, QRectF(inner.left(), inner.center().y() - icon / 2, icon, icon),
                          Glyph{QString::fromLatin1(kRowSpecs[m_row].icon), GlyphStyle::rounded}, cabinetColour(0xFFE4EBE8));
        inner.setLeft(inner.left() + icon + 14 * k);
        if (on) {
            const QRectF track(inner.right() - 44 * k, inner.center().y() - 12 * k, 44 * k, 24 * k);
            p.setPen(Qt::NoPen);
            p.setBrush(*on ? cabinetColour(0xFFE1BA79) : cabinetColour(0xFF55524C));
            p.drawRoundedRect(track, 12 * k, 12 * k);
            p.setBrush(Qt::white);
            // The knob is 20 wide in a track of 44 with 2 to spare at either end: it starts at 2
            // when off and at 44 - 22 = 22 when on.
            p.drawEllipse(QRectF(*on ? track.right() - 22 * k : track.left() + 2 * k, track.top() + 2 * k, 20 * k, 20 * k));
            inner.setRight(track.left() - 8 * k);
        } else if (!trailing.isEmpty()) {
            QFont f;
            f.setPixelSize(std::max(1, qRound(15 * k)));
            p.setFont(f);
            p.setPen(cabinetColour(0xFFCCD4D2));
            const double w = QFontMetricsF(f).horizontalAdvance(trailing);
            p.drawText(QRectF(inner.right() - w, inner.top(), w, inner.height()), Qt::AlignVCenter | Qt::AlignRight, trailing);
            inner.setRight(inner.right() - w - 8 * k);
        }
        QFont f;
        f.setPixelSize(std::max(1, qRound(20 * k)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(Luro::tr(QString::fromLatin1(kRowSpecs[m_row].label)), Qt::ElideRight, inner.width()));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (TvKeys::isOk(event->key()) || event->key() == Qt::Key_Space) {
            // A held key would flip the setting over and over, so repeats are swallowed: accepted,
            // but without effect.
            if (!event->isAutoRepeat())
                m_panel.activate(m_row);
            event->accept();
            return;
        }
        // The arrows and Back are not used here; ignoring them lets the event go on to the panel
        // and the widgets above it.
        event->ignore();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row drops the press, so a pointer dragged off it changes nothing.
        if (rect().contains(event->position().toPoint()))
            m_panel.activate(m_row);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    CabinetWallPanel &m_panel;
    Row m_row;
};

CabinetWallPanel::CabinetWallPanel(CabinetReferenceWall &wall, QWidget *parent) : QWidget(parent), m_wall(wall)
{
    setObjectName(QStringLiteral("cabinet-wall-sound-panel"));
    // Fills the whole array, one tile for each enum value from clear to close; refresh and
    // resizeEvent use the entries without a null check.
    for (int r = clear; r <= close; ++r)
        m_rows[r] = new RowTile(*this, Row(r));
    // The arrows walk the rows and stay inside the panel until Back or Close shuts it.
    TvFocusPolicy::markScope(this);
    installEventFilter(new TvFocusPolicy(this));
}

// A pen is centred on its path, so the border is drawn on a box moved in by half its width and
// with radii smaller by the same amount. A border of 3 on a radius of 35 runs 1.5 inside the edge
// with a radius of 33.5. The shadow takes rx alone for its corners.
void cabinetWallBox(QPainter &p, const QRectF &box, double rx, double ry, QRgb fill, double border, QRgb borderColour,
                    const BoxShadowSpec &shadow)
{
    Shadow::paint(p, box, rx, shadow);
    QPainterPath shape;
    shape.addRoundedRect(box, rx, ry);
    p.fillPath(shape, cabinetColour(fill));
    p.setPen(QPen(cabinetColour(borderColour), border));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), std::max(0.0, rx - border / 2),
                      std::max(0.0, ry - border / 2));
}

QWidget *CabinetWallPanel::row(Row row) const
{
    return m_rows[row];
}

// Pixels per reference pixel: the wall gives the panel a place 410 reference pixels wide (485 to
// 895), so a panel 820 pixels wide has a unit of 2.
double CabinetWallPanel::unit() const
{
    return width() / 410.0;
}

QString CabinetWallPanel::balanceText() const
{
    return m_rows[balance]->trailing;
}

// Without an app state above the panel the tiles keep what they showed before. Mono and clearer
// speech become switches here, since setting the optional is what gives a row its switch.
void CabinetWallPanel::refresh()
{
    AppState *state = AppScope::tryOf(this);
    if (!state)
        return;
    const PlaybackPreferences &prefs = state->settings().playback();
    m_rows[clear]->on = prefs.clearSpeech();
    m_rows[mono]->on = prefs.monoAudio();
    m_rows[balance]->trailing = Luro::tr(cabinetBalanceName(prefs.audioBalance()));
    for (RowTile *row : m_rows)
        row->update();
}

// The setting rows start a detached write and return at once; the tile changes when that write
// calls refresh.
void CabinetWallPanel::activate(Row row)
{
    switch (row) {
    case clear:
    case mono:
    case balance:
        detach(write(row), QStringLiteral("Cabinet wall sound"));
        return;
    case check: {
        // The page needs both a navigator to stand on and the app state it is built with; if
        // either is absent the press does nothing.
        QPointer<Navigator> nav = Navigator::of(this);
        AppState *state = AppScope::tryOf(this);
        if (nav && state)
            detach(nav->push(new SoundCheckScreen(*state), fadeRoute(QStringLiteral("SoundCheckScreen"))),
                   QStringLiteral("Sound check"));
        return;
    }
    case close:
        m_wall.openSound(false);
        return;
    }
}

// Works out the new value from the stored one, waits for the store, then shows what it holds. The
// early returns come before m_writing is set, so they cannot leave it set.
QCoro::Task<void> CabinetWallPanel::write(Row row)
{
    // The panel can be destroyed while the coroutine is suspended, so it is looked at through a
    // guarded pointer afterwards.
    QPointer<CabinetWallPanel> self(this);
    QPointer<AppState> state = AppScope::tryOf(this);
    // A press that comes while an earlier write is still under way is dropped, whichever setting
    // row it is on.
    if (!state || m_writing)
        co_return;
    PlaybackPreferences &prefs = state->settings().playback();
    // With mono sound on the balance is not used, and its row does nothing.
    if (row == balance && prefs.monoAudio())
        co_return;
    m_writing = true;
    QCoro::Task<bool> storing = row == clear ? prefs.setClearSpeech(!prefs.clearSpeech())
        : row == mono                        ? prefs.setMonoAudio(!prefs.monoAudio())
                                             : prefs.setAudioBalance(cabinetNextBalance(prefs.audioBalance()));
    auto kept = keepSetting(std::move(storing));
    try {
        // A failed write must still reach the lines below, or m_writing would stay true and the
        // setting rows would stop answering.
        co_await std::move(kept);
    } catch (...) {
        // What the store kept is what the panel shows.
    }
    // From here on members may be touched, which needs the panel to be alive.
    if (!self)
        co_return;
    m_writing = false;
    refresh();
}

// Stacks the first four rows down from the title and hangs Close from the bottom edge. With a unit
// of 1 a row is 43 high, and in a panel 528 high Close starts at 528 - 18 - 43 = 467.
void CabinetWallPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double k = unit();
    const double left = 24 * k, right = 24 * k, top = 24 * k, bottom = 18 * k;
    const double rowH = 25 * k + 18 * k;
    QFont title;
    title.setPixelSize(std::max(1, qRound(28 * k)));
    // Measured with the same font size that paintEvent uses for the title; changing one without
    // the other would let the rows run into it.
    double y = top + QFontMetricsF(title).height() + 20 * k;
    const double w = width() - left - right;
    m_rows[clear]->setGeometry(QRectF(left, y, w, rowH).toAlignedRect());
    y += rowH + 18 * k;
    m_rows[mono]->setGeometry(QRectF(left, y, w, rowH).toAlignedRect());
    // The gap after mono is 33, wider than the others, because the divider is drawn in it.
    y += rowH + 33 * k;
    m_rows[balance]->setGeometry(QRectF(left, y, w, rowH).toAlignedRect());
    y += rowH + 16 * k;
    m_rows[check]->setGeometry(QRectF(left, y, w, rowH).toAlignedRect());
    m_rows[close]->setGeometry(QRectF(left, height() - bottom - rowH, w, rowH).toAlignedRect());
}

void CabinetWallPanel::paintEvent(QPaintEvent *)
{
    const double k = unit();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    cabinetWallBox(p, QRectF(rect()), 35 * k, 35 * k, 0xFA1A1B1D, 3 * k, 0xFF9D9B91,
                   BoxShadowSpec{cabinetColour(0xAA000000), QPointF(8 * k, 12 * k), 25 * k});
    QFont title;
    title.setPixelSize(std::max(1, qRound(28 * k)));
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(24 * k, 24 * k, width() - 48 * k, QFontMetricsF(title).height()), Qt::AlignLeft | Qt::AlignVCenter,
               Luro::tr(QStringLiteral("Sound")));
    // The divider between the switches and the balance.
    const QRect mono = m_rows[CabinetWallPanel::mono]->geometry();
    // Half of the 33 left below the mono row, so this number must follow the gap in resizeEvent.
    const double lineY = mono.bottom() + 33 * k / 2;
    p.setPen(QPen(cabinetColour(0x669C9C9C), std::max(1.0, k)));
    p.drawLine(QPointF(24 * k, lineY), QPointF(width() - 24 * k, lineY));
}
