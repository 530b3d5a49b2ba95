/*
 * Paints the soundbar and runs the sound panel that it opens. A tap on the bar starts
 * showCabinetSound(), which puts a panel over the navigator or the window and waits for its closed
 * signal. Each setting row starts a write, and when that has ended, well or not, the panel reads
 * the stored values again, so its texts come from the store and not from the press. The bar's face
 * is a cached picture that is painted anew when one of its inputs changes.
 */
#include "ui/screens/cabinet/cabinet_soundbar.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_base.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/screens/cabinet/cabinet_focus_node.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/multiview/sound_check_screen.h"
#include "ui/screens/settings/display_section.h"
#include "ui/screens/settings/setting_writes.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// Walks a grid row by row and leaves out the dots near the middle. It needs u above zero, because
// both loops advance by the pitch.
QList<QPointF> GrillePainter::dots(QSizeF size) const
{
    QList<QPointF> out;
    const double pitch = 4.5 * u;
    const double middle = size.width() / 2;
    // Half the width of the gap. On a 300 x 30 bar with u = 1 it is min(72, 70) = 70, so no dot
    // has its centre between x = 80 and x = 220.
    const double clear = std::min(0.24 * size.width(), 70 * u);
    for (double y = pitch; y < size.height() - pitch / 2; y += pitch) {
        for (double x = 1.5 * pitch; x < size.width() - pitch; x += pitch) {
            if (std::abs(x - middle) < clear)
                continue;
            out << QPointF(x, y);
        }
    }
    return out;
}

void GrillePainter::paint(QPainter &p, QSizeF size) const
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(cabinetColour(0x4DFFFFFF));
    const double r = 0.8 * u;
    for (const QPointF &dot : dots(size))
        p.drawEllipse(dot, r, r);
    p.restore();
}

namespace {

// The bar's face: body, grille and label, in the focused or plain look.
class SoundbarFace final : public QWidget
{
public:
    // Presses go through the face to the tile, which handles the tap.
    SoundbarFace(const CabinetSoundbar &bar) : m_bar(bar) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The face is kept as a picture: the telly it stands in repaints whole with each title.
        const bool focused = m_bar.isFocusedTile();
        const QString label = Luro::tr(QStringLiteral("Sound"));
        const Look look{size(), devicePixelRatioF(), Ui::scale(), focused, m_bar.skin().glow, label};
        // The label is part of the comparison, so a change of language also renews the picture.
        if (m_face.isNull() || !(look == m_look)) {
            m_look = look;
            // The picture is sized in device pixels, 450 x 45 for a 300 x 30 face at ratio 1.5;
            // setting the ratio on it lets paintFace() go on in logical units.
            m_face = QPixmap((QSizeF(size()) * look.dpr).toSize());
            m_face.setDevicePixelRatio(look.dpr);
            m_face.fill(Qt::transparent);
            QPainter into(&m_face);
            paintFace(into, look);
        }
        QPainter p(this);
        p.drawPixmap(0, 0, m_face);
    }

private:
    // The inputs of the cached picture. A new value that paintFace() depends on belongs in here as
    // well, or the old picture would stay on screen after it changes.
    struct Look
    {
        QSize size;
        double dpr = 0;
        double u = 0;
        bool focused = false;
        QRgb glow = 0;
        QString label;
        bool operator==(const Look &) const = default;
    };

    // Paints from back to front: halo, body with grille, outline, then the centred row of icon,
    // label and dot.
    void paintFace(QPainter &p, const Look &look) const
    {
        const double u = look.u;
        const bool focused = look.focused;
        const QRgb glow = look.glow;
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(box, 12 * u, 12 * u);
        if (focused) {
            p.setPen(QPen(cabinetColour(glow).lighter(100), 1));
            QColor halo = cabinetColour(glow);
            halo.setAlphaF(0.35);
            // The halo goes first, because the opaque body painted next covers the inner half of
            // this wide stroke.
            p.setPen(QPen(halo, 4 * u));
            p.drawPath(shape);
        }
        p.save();
        // The clip keeps the grille's dots inside the rounded corners; restoring it lets the
        // outline be drawn at its full width.
        p.setClipPath(shape);
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, cabinetColour(0xFF2A2F39));
        g.setColorAt(1, cabinetColour(0xFF0C0E12));
        p.fillPath(shape, g);
        GrillePainter{u}.paint(p, size());
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(focused ? QPen(cabinetColour(glow), 3 * u) : QPen(cabinetColour(0xFF3A404C), 1));
        p.drawPath(shape);

        QFont f;
        // A font's pixel size must be above zero, which a very small scale could otherwise break.
        f.setPixelSize(qMax(1, qRound(11.5 * u)));
        f.setWeight(QFont::ExtraBold);
        const QString &label = look.label;
        const double textW = QFontMetricsF(f).horizontalAdvance(label);
        const double icon = 14 * u, dot = 6 * u;
        // Icon, gap, label, gap and dot are centred as one row. With u = 1 and a label 40 wide the
        // row is 14 + 5 + 40 + 8 + 6 = 73, so on a 300 wide bar it starts at 113.5.
        const double total = icon + 5 * u + textW + 8 * u + dot;
        double x = (width() - total) / 2;
        const double mid = height() / 2.0;
        IconGlyphs::paint(p, QRectF(x, mid - icon / 2, icon, icon), Glyph{QStringLiteral("volume_up"), GlyphStyle::rounded},
                          cabinetColour(0xFFB4BBC8));
        x += icon + 5 * u;
        p.setFont(f);
        p.setPen(cabinetColour(0xFFF2F4F7));
        p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
        x += textW + 8 * u;
        p.setPen(Qt::NoPen);
        p.setBrush(cabinetColour(glow));
        p.drawEllipse(QRectF(x, mid - dot / 2, dot, dot));
    }

    const CabinetSoundbar &m_bar;
    Look m_look;
    QPixmap m_face;
};

// The panel itself: its rows show the stored values, read again after every write.
class CabinetSoundPanel final : public OverlayBase
{
    Q_OBJECT
public:
    explicit CabinetSoundPanel(AppState &state, QWidget *parent) : OverlayBase(Ui::u(20), parent), m_state(&state)
    {
        QWidget *box = panel();
        centreInOverlay(this, box);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(qRound(Ui::u(8)), qRound(Ui::u(8)), qRound(Ui::u(8)), qRound(Ui::u(12)));
        column->setSpacing(qRound(Ui::u(4)));
        auto *title = new QLabel(Luro::tr(QStringLiteral("Sound")), box);
        title->setObjectName(QStringLiteral("cabinet-sound-title"));
        title->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;padding:%3px;")
                                 .arg(N3::text().name())
                                 .arg(qRound(Ui::u(20)))
                                 .arg(qRound(Ui::u(10))));
        column->addWidget(title);
        m_clear = row(QStringLiteral("cabinet-sound-clear"), QStringLiteral("record_voice_over"), column,
                      [this] { detach(write(Entry::clear), QStringLiteral("Cabinet sound")); });
        m_mono = row(QStringLiteral("cabinet-sound-mono"), QStringLiteral("hearing"), column,
                     [this] { detach(write(Entry::mono), QStringLiteral("Cabinet sound")); });
        m_balance = row(QStringLiteral("cabinet-sound-balance"), QStringLiteral("graphic_eq"), column,
                        [this] { detach(write(Entry::balance), QStringLiteral("Cabinet sound")); });
        m_check = row(QStringLiteral("cabinet-sound-check"), QStringLiteral("speaker"), column, [this] { checkSound(); });
        m_check->setText(Luro::tr(QStringLiteral("Check your sound")));
        QPushButton *close = row(QStringLiteral("cabinet-sound-close"), QStringLiteral("close"), column,
                                 [this] { finish(); });
        close->setText(Luro::tr(QStringLiteral("Close")));
        box->setFixedWidth(qRound(Ui::u(440)));
        // Must follow the rows, since it writes into the three setting buttons.
        reread();
        // open() passes this proxy on to enter(), so it has to be set before the panel is opened.
        setFocusProxy(m_clear);
    }

    void open(QWidget *context) { enter(context, focusProxy()); }

    // Close, cancel and the sound check leave through here. The closed signal comes from the
    // dismiss callback, and showCabinetSound() waits for it.
    void finish()
    {
        dismiss([this] { Q_EMIT closed(); });
    }

Q_SIGNALS:
    void closed();

protected:
    void cancel() override { finish(); }

private:
    enum class Entry { clear, mono, balance };

    // Builds one button, draws its icon, wires its action and appends it, so the rows stand in the
    // order of the calls.
    QPushButton *row(const QString &key, const QString &icon, QVBoxLayout *column, std::function<void()> run)
    {
        auto *b = new QPushButton(panel());
        b->setObjectName(key);
        b->setFocusPolicy(Qt::StrongFocus);
        // Each arg() fills the lowest number still open, so the order of the values has to follow
        // the numbers; the last call fills %6 and %7 together.
        b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid transparent;"
                                        "border-radius:%2px;padding:%3px %4px;font-size:%5px;font-weight:700;"
                                        "text-align:left;}QPushButton:disabled{color:%6;}"
                                        "QPushButton:focus{border:2px solid %7;}")
                             .arg(N3::text().name())
                             .arg(qRound(Ui::u(10)))
                             .arg(qRound(Ui::u(10)))
                             .arg(qRound(Ui::u(12)))
                             .arg(qRound(Ui::u(15)))
                             .arg(N3::muted().name(), N3::accent().name()));
        QPixmap picture(qRound(Ui::u(22)), qRound(Ui::u(22)));
        picture.fill(Qt::transparent);
        {
            // The painter ends with this block, before the picture is turned into an icon.
            QPainter p(&picture);
            IconGlyphs::paint(p, QRectF(picture.rect()), Glyph{icon, GlyphStyle::rounded}, N3::text());
        }
        b->setIcon(QIcon(picture));
        b->setIconSize(picture.size());
        connect(b, &QPushButton::clicked, this, std::move(run));
        column->addWidget(b);
        return b;
    }

    static QString onOff(bool on) { return Luro::tr(on ? QStringLiteral("On") : QStringLiteral("Off")); }

    // Shows what the store holds now.
    void reread()
    {
        // The panel does not own the app state, which may be gone by the time a write returns.
        if (!m_state)
            return;
        const PlaybackPreferences &prefs = m_state->settings().playback();
        const bool mono = prefs.monoAudio();
        m_clear->setProperty("on", prefs.clearSpeech());
        m_clear->setText(Luro::tr(QStringLiteral("Clearer speech")) + QStringLiteral("    ") + onOff(prefs.clearSpeech()));
        m_mono->setProperty("on", mono);
        m_mono->setText(Luro::tr(QStringLiteral("Mono sound")) + QStringLiteral("    ") + onOff(mono));
        // Mono sound leaves the balance without effect, so the row says so and is disabled below
        // instead of showing a step.
        const QString second = mono ? Luro::tr(QStringLiteral("Not used while Mono sound is on"))
                                    : Luro::tr(cabinetBalanceName(prefs.audioBalance()));
        m_balance->setProperty("second", second);
        m_balance->setText(Luro::tr(QStringLiteral("Sound balance")) + QLatin1Char('\n') + second);
        m_balance->setEnabled(!mono);
    }

    // The write of one entry: the switch turned, the balance one step on.
    static QCoro::Task<bool> store(PlaybackPreferences &prefs, Entry entry)
    {
        // The balance entry leaves the switch for the last return, so the function ends in a
        // return for whatever value it gets.
        switch (entry) {
        case Entry::clear:
            return prefs.setClearSpeech(!prefs.clearSpeech());
        case Entry::mono:
            return prefs.setMonoAudio(!prefs.monoAudio());
        case Entry::balance:
            break;
        }
        return prefs.setAudioBalance(cabinetNextBalance(prefs.audioBalance()));
    }

    // Stores one change and shows the outcome. The new value is worked out from the stored one at
    // the time of the press.
    QCoro::Task<void> write(Entry entry)
    {
        // The panel may be closed and deleted during the wait, so it is reached through a guard
        // afterwards.
        QPointer<CabinetSoundPanel> self(this);
        QPointer<AppState> state = m_state;
        // One write at a time: a press that comes while another is still being stored is dropped.
        if (!state || m_writing)
            co_return;
        m_writing = true;
        auto storing = store(state->settings().playback(), entry);
        auto kept = keepSetting(std::move(storing));
        try {
            co_await std::move(kept);
        } catch (...) {
            // What the store kept is what the panel shows.
        }
        // Without this test the next lines would touch members of a deleted panel.
        if (!self)
            co_return;
        // Reached after a failed write too, since the exception is caught above; otherwise the
        // rows would stay blocked.
        m_writing = false;
        reread();
    }

    void checkSound()
    {
        // The navigator is looked up before finish(), while the panel still has its place in the
        // widget tree.
        QPointer<Navigator> nav = Navigator::of(this);
        QPointer<AppState> state = m_state;
        finish();
        // Both are guarded pointers, as dismissing the panel may run other code before the new
        // page is pushed.
        if (nav && state)
            detach(nav->push(new SoundCheckScreen(*state), fadeRoute(QStringLiteral("SoundCheckScreen"))),
                   QStringLiteral("Sound check"));
    }

    QPointer<AppState> m_state;
    QPushButton *m_clear;
    QPushButton *m_mono;
    QPushButton *m_balance;
    QPushButton *m_check;
    // True from the start of a write until its result is shown.
    bool m_writing = false;
};

} // namespace

// Keeps the skin by address, so the skin must outlive the bar, as the shared constants do. The
// face refers back to the bar for its focus and its glow.
CabinetSoundbar::CabinetSoundbar(const CabinetSkin &skin, CabinetFocusNode &node, QWidget *parent)
    : FocusTile(parent), m_skin(&skin)
{
    setObjectName(QStringLiteral("cabinet-soundbar"));
    setContent(new SoundbarFace(*this));
    setRadius(Ui::u(12));
    setFocusedScale(1);
    // The tile's own ring and focus scaling are switched off, because SoundbarFace paints the
    // focused look itself.
    setRing(false);
    setAutofocus(false);
    setAccessibleName(Luro::tr(QStringLiteral("Sound")));
    setOnTap([this] { detach(showCabinetSound(this), QStringLiteral("Cabinet sound")); });
    // The face reads the focus when it paints, so a change of focus has to ask for a repaint. With
    // the face as context the connection ends together with it.
    connect(this, &FocusTile::focusChanged, content(), [this] { content()->update(); });
    setRestingShadow(BoxShadowSpec{cabinetColour(0xB3000000), QPointF(0, Ui::u(4)), Ui::u(6)});
    setFixedHeight(qRound(Ui::u(30)));
    node.attach(this);
}

QSize CabinetSoundbar::sizeHint() const
{
    return QSize(qRound(Ui::u(300)), qRound(Ui::u(30)));
}

QCoro::Task<void> showCabinetSound(QWidget *context)
{
    if (!context)
        co_return;
    AppState &state = AppScope::read(context);
    Navigator *nav = Navigator::of(context);
    // Without a navigator around the context the panel lies over its window.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<CabinetSoundPanel> panel = new CabinetSoundPanel(state, host);
    panel->setObjectName(QStringLiteral("cabinet-sound-panel"));
    panel->open(context);
    // Resumes once the dismissal has emitted the signal, so whoever awaits this function goes on
    // after the panel has been closed.
    co_await qCoro(panel.data(), &CabinetSoundPanel::closed);
}

QString cabinetBalanceName(double balance)
{
    for (const auto &[value, name] : soundBalanceNames()) {
        // An exact comparison: a number close to a step but not equal to it counts as no step.
        if (value == balance)
            return name;
    }
    return QStringLiteral("Even");
}

double cabinetNextBalance(double balance)
{
    const QList<std::pair<double, QString>> &steps = soundBalanceNames();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // The remainder wraps the end round: with seven steps, index 6 leads to (6 + 1) % 7 = 0,
        // the first one.
        if (steps[i].first == balance)
            return steps[(i + 1) % steps.size()].first;
    }
    return steps.first().first;
}

#include "cabinet_soundbar.moc"
