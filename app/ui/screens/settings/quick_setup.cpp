/*
 * Shows the set-up presets as cards, marks the one the present settings match, and applies a
 * chosen preset after a question, with a way back. A refresh takes one reading of the knobs, finds
 * the matching preset from it, tells the card faces and lays everything out by hand through
 * arrange, which also answers how high the view must be. Choosing compares the preset's targets
 * with a reading, asks, keeps the old values, writes the new ones in turn and then tells the
 * listeners; undo sends the kept values through the same writes. The coroutines hold guarded
 * pointers, because the view or the state may be gone after a wait.
 */
#include "ui/screens/settings/quick_setup.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/settings/setting_writes.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/screens/settings/setup_question.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr qreal kCardGap = 10;
constexpr qreal kCardPad = 16;
constexpr qreal kCardIcon = 28;
// In units, not pixels: arrange divides the inner width by the UI scale before it compares, and
// exactly 560 still gives one column.
constexpr qreal kTwoColumnsOver = 560;

QFont presetTitleFont()
{
    return Layout::textFont(15, QFont::Bold);
}

QFont presetTextFont()
{
    return Layout::textFont(13);
}

QFont presetNowFont()
{
    return Layout::textFont(12.5, QFont::Bold);
}

} // namespace

// The face of one preset card: its icon in the accent colour, the title in bold, the text in the
// muted colour and, on the current preset, an accent tint and "Your set-up now". The border is
// 2 units of accent while focused, 1 unit of accent on the current preset, else 1 unit of line;
// each change of look is eased over the theme's animation time.
class SetupPresetFace final : public QWidget
{
public:
    explicit SetupPresetFace(const SetupPreset &preset, QWidget *parent = nullptr) : QWidget(parent), m_preset(preset)
    {
        // The face covers its tile, so the mouse has to pass through it for the tile to be
        // clicked.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_anim = new QVariantAnimation(this);
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toReal();
            update();
        });
        // Both ends of the easing start at the same look, so the first paint is settled whatever
        // m_t is.
        m_from = m_to = look();
    }

    void setFocused(bool on)
    {
        if (on == m_focused)
            return;
        m_focused = on;
        restyle();
    }
    void setCurrent(bool on)
    {
        if (on == m_current)
            return;
        m_current = on;
        // The current card has one more line of text, so its height changes with the mark and not
        // only its colours.
        updateGeometry();
        restyle();
    }
    bool isCurrent() const { return m_current; }

    // Measures with the same fonts, text width and gaps that paintEvent draws with; a change to
    // one must be made in the other, or text is cut off or leaves a hole.
    int heightFor(int width) const
    {
        const qreal inner = textWidth(width);
        // The height of 1e6 is only room enough for wrapped text of any likely length; the
        // bounding rectangle gives back what is really used.
        qreal h = QFontMetricsF(presetTitleFont())
                      .boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, Luro::tr(m_preset.title))
                      .height();
        h += Ui::u(4) + QFontMetricsF(presetTextFont())
                            .boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, Luro::tr(m_preset.text))
                            .height();
        if (m_current)
            h += Ui::u(6) + QFontMetricsF(presetNowFont()).height();
        // Short text still leaves room for the icon: at a scale of 1 a card is never lower than 28
        // + 2 * 16 = 60.
        return qCeil(qMax(h, Ui::u(kCardIcon)) + 2 * Ui::u(kCardPad));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Look now = Look::between(m_from, m_to, m_t);
        // A pen is centred on its path, so the box shrinks by half the border on each side; a
        // border of 2 is inset by 1 and stays inside the widget instead of being clipped.
        const QRectF box = QRectF(rect()).adjusted(now.width / 2, now.width / 2, -now.width / 2, -now.width / 2);
        p.setPen(QPen(now.border, now.width));
        p.setBrush(now.fill);
        p.drawRoundedRect(box, Ui::u(14), Ui::u(14));

        const qreal pad = Ui::u(kCardPad);
        const QColor accent = N3::accent();
        IconGlyphs::paint(p, QRectF(pad, pad, Ui::u(kCardIcon), Ui::u(kCardIcon)), Glyph{m_preset.icon, GlyphStyle::rounded},
                          accent);
        const qreal left = pad + Ui::u(kCardIcon) + Ui::u(12);
        const qreal inner = textWidth(width());
        qreal y = pad;
        const QString title = Luro::tr(m_preset.title);
        const qreal titleH =
            QFontMetricsF(presetTitleFont()).boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, title).height();
        p.setFont(presetTitleFont());
        p.setPen(N3::text());
        p.drawText(QRectF(left, y, inner, titleH), Qt::TextWordWrap, title);
        y += titleH + Ui::u(4);
        const QString text = Luro::tr(m_preset.text);
        const qreal textH =
            QFontMetricsF(presetTextFont()).boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, text).height();
        p.setFont(presetTextFont());
        p.setPen(N3::muted());
        p.drawText(QRectF(left, y, inner, textH), Qt::TextWordWrap, text);
        y += textH + Ui::u(6);
        if (m_current) {
            p.setFont(presetNowFont());
            p.setPen(accent);
            p.drawText(QRectF(left, y, inner, QFontMetricsF(presetNowFont()).height()), Qt::AlignLeft | Qt::AlignVCenter,
                       Luro::tr(QStringLiteral("Your set-up now")));
        }
    }

private:
    struct Look
    {
        QColor fill;
        QColor border;
        qreal width = 1;

        // Gives look a at t = 0 and look b at t = 1; the width runs straight between them, so 1 to
        // 2 is 1.5 at t = 0.5.
        static Look between(const Look &a, const Look &b, qreal t)
        {
            return {N3::mix(a.fill, b.fill, t), N3::mix(a.border, b.border, t), a.width + (b.width - a.width) * t};
        }
    };

    Look look() const
    {
        const QColor accent = N3::accent();
        Look l;
        l.fill = m_current ? N3::withOpacity(accent, 0.12) : N3::surface();
        l.border = m_focused || m_current ? accent : N3::line();
        l.width = Ui::u(m_focused ? 2 : 1);
        return l;
    }

    void restyle()
    {
        // The new easing starts from what is on screen now, even in the middle of the last one: a
        // border half way from 1 to 2 starts at 1.5 and does not jump. This must come before m_to
        // and m_t are overwritten, as it is worked out from both.
        m_from = Look::between(m_from, m_to, m_t);
        m_to = look();
        m_anim->stop();
        const int ms = int(N3::anim().count());
        // Without an animation time, or while hidden, the new look applies at once, so a card that
        // is shown later does not open with a stale change.
        if (ms <= 0 || !isVisible()) {
            m_t = 1;
            update();
            return;
        }
        m_t = 0;
        m_anim->setDuration(ms);
        m_anim->start();
    }

    qreal textWidth(int width) const
    {
        // What is left beside the icon: at a scale of 1 a card 300 wide gives 300 - 32 - 28 - 12 =
        // 228. The floor of 40 keeps the wrapping width positive in a very narrow card.
        return qMax<qreal>(40, width - 2 * Ui::u(kCardPad) - Ui::u(kCardIcon) - Ui::u(12));
    }

    // A reference, not a copy: the preset has to outlive the face. QuickSetup hands in the
    // elements of setupPresets().
    const SetupPreset &m_preset;
    bool m_focused = false;
    bool m_current = false;
    Look m_from;
    Look m_to;
    qreal m_t = 1;
    QVariantAnimation *m_anim;
};

namespace {

// "Using Zodovad": the route icon beside the heading and how the layouts are used, on an accent
// tint.
QWidget *makeZodovadGuide(QLabel **heading, QLabel **text, QWidget *parent)
{
    // Both labels are handed back without text; refresh fills them, so that the wording is set in
    // one place.
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("setup-guide"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The selector names this panel alone, so the tint and the round corners are not inherited by
    // the labels inside.
    panel->setStyleSheet(QStringLiteral("QWidget#setup-guide{background:%1;border-radius:%2px;}")
                             .arg(N3::withOpacity(N3::accent(), 0.10).name(QColor::HexArgb))
                             .arg(qRound(Ui::u(14))));
    auto *row = new QHBoxLayout(panel);
    const int pad = qRound(Ui::u(14));
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(qRound(Ui::u(12)));
    auto *icon = new QLabel(panel);
    const qreal side = Ui::u(26);
    QPixmap glyph(qCeil(side), qCeil(side));
    // A new pixmap has undefined contents, so it is cleared before the icon is painted over it.
    glyph.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has ended before the pixmap is handed to
        // the label.
        QPainter p(&glyph);
        IconGlyphs::paint(p, QRectF(glyph.rect()), Glyph{QStringLiteral("route"), GlyphStyle::rounded}, N3::accent());
    }
    icon->setPixmap(glyph);
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setSpacing(qRound(Ui::u(4)));
    *heading = new QLabel(panel);
    (*heading)->setFont(Layout::textFont(15, QFont::Bold));
    (*heading)->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
    *text = new QLabel(panel);
    (*text)->setWordWrap(true);
    (*text)->setFont(Layout::textFont(13));
    (*text)->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
    words->addWidget(*heading);
    words->addWidget(*text);
    row->addLayout(words, 1);
    return panel;
}

// Writes the settings strictly in list order, each finished before the next begins; a knob id that
// is not known is passed over. The list is taken by value so that it lives in the coroutine across
// the waits. A write that throws leaves the rest unwritten.
QCoro::Task<void> writeKnobs(AppState &state, QList<KnobSetting> settings)
{
    for (const KnobSetting &setting : std::as_const(settings)) {
        const SetupKnob *knob = setupKnob(setting.knob);
        if (!knob)
            continue;
        auto writing = knob->write(state, setting.value);
        co_await std::move(writing);
    }
}

} // namespace

QuickSetup::QuickSetup(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quick-setup"));
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_guide = makeZodovadGuide(&m_guideHeading, &m_guideText, this);
    m_intro = new QLabel(this);
    m_intro->setObjectName(QStringLiteral("setup-intro"));
    m_intro->setWordWrap(true);
    m_intro->setFont(Layout::textFont(13.5));
    m_intro->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
    // Cards and faces are added in step with the presets, so one index means the same preset in
    // all three lists; refresh and arrange depend on it.
    for (const SetupPreset &preset : setupPresets()) {
        auto *tile = new FocusTile(this);
        tile->setObjectName(QStringLiteral("setup-card-") + preset.id);
        tile->setAccessibleName(Luro::tr(preset.title));
        tile->setRadius(Ui::u(14));
        tile->setFocusedScale(1.02);
        tile->setRing(false);
        tile->setAutofocus(false);
        auto *face = new SetupPresetFace(preset);
        tile->setContent(face);
        connect(tile, &FocusTile::focusChanged, face, [face](bool focused) { face->setFocused(focused); });
        // The id is copied into the tap handler, and choose looks the preset up again by it.
        const QString id = preset.id;
        tile->setOnTap([this, id] { detach(choose(id), QStringLiteral("Quick set-up")); });
        m_cards << tile;
        m_faces << face;
    }
    // Sets the texts now; when no state can be found yet, the marking of the current preset is
    // left to showEvent.
    refresh();
}

QuickSetup::~QuickSetup() = default;

// Looks the state up once and remembers it. A failed lookup is not remembered, so the next call
// tries again, for instance after the view has been put into its page.
AppState *QuickSetup::follow()
{
    if (!m_state)
        m_state = AppScope::tryOf(this);
    return m_state;
}

void QuickSetup::showEvent(QShowEvent *event)
{
    // Only a view that has not found its state needs this; later shows do not take a new reading.
    if (!m_state)
        refresh();
    QWidget::showEvent(event);
}

QString QuickSetup::currentPresetId() const
{
    return m_current ? m_current->id : QString();
}

void QuickSetup::refresh()
{
    // The texts come before the check for a state, so the view is readable without one and a
    // refresh also puts them into the present language.
    m_guideHeading->setText(Luro::tr(QStringLiteral("Using Zodovad")));
    m_guideText->setText(Luro::tr(QStringLiteral("Choose on the left to reveal results, then choose an item to see its "
                                                 "details on the right. With a remote or keyboard: Right moves forward, "
                                                 "Left or Back returns, and OK opens or plays.")));
    m_intro->setText(Luro::tr(QStringLiteral("Pick the set-up that sounds like you. Luro shows exactly what it will "
                                             "change first, and you can change anything afterwards.")));
    AppState *state = follow();
    if (!state)
        return;
    // Counts only the passes that had a state and really took a reading.
    ++m_readings;
    m_current = currentPreset(KnobReadings::of(*state));
    const QList<SetupPreset> &presets = setupPresets();
    // Presets are told apart by address, so m_current must point into this same list; when it is
    // null no card is marked.
    for (int i = 0; i < m_faces.size(); ++i)
        m_faces[i]->setCurrent(m_current == &presets[i]);
    updateGeometry();
    // The mark changes the height of cards while the view's width may stay the same, in which case
    // no resize would place them anew.
    arrange(width(), true);
}

// Measuring and placing share one pass so that the reported height cannot differ from the layout.
// With place false nothing is moved and m_columns stays as it is. At a scale of 1 a width of 700
// leaves 700 - 20 = 680 inside, which is over 560, so there are two columns of (680 - 10) / 2 =
// 335 each; a width of 580 leaves 560 and gives one column.
int QuickSetup::arrange(int width, bool place)
{
    const int gap = qRound(Ui::u(12));
    const int cardGap = qRound(Ui::u(kCardGap));
    const int pad = qRound(Ui::u(10));
    const int inner = qMax(1, width - 2 * pad);
    int y = pad;
    // The height for a width is -1 when the layout does not depend on the width; the size hint
    // stands in then.
    const int guideHeight = m_guide->heightForWidth(inner) > 0 ? m_guide->heightForWidth(inner) : m_guide->sizeHint().height();
    if (place)
        m_guide->setGeometry(pad, y, inner, guideHeight);
    y += guideHeight + gap;
    const int introHeight = m_intro->heightForWidth(inner);
    if (place)
        m_intro->setGeometry(pad, y, inner, introHeight);
    y += introHeight + gap;

    const int columns = inner / Ui::scale() > kTwoColumnsOver ? 2 : 1;
    if (place)
        m_columns = columns;
    const int cardWidth = (inner - (columns - 1) * cardGap) / columns;
    // Works row by row: the tallest face sets the height for its whole row, and the bound on the
    // inner loops allows for a last row with a single card.
    for (int first = 0; first < m_cards.size(); first += columns) {
        int rowHeight = 0;
        for (int i = first; i < qMin(first + columns, int(m_cards.size())); ++i)
            rowHeight = qMax(rowHeight, m_faces[i]->heightFor(cardWidth));
        if (place) {
            for (int i = first; i < qMin(first + columns, int(m_cards.size())); ++i)
                m_cards[i]->setGeometry(pad + (i - first) * (cardWidth + cardGap), y, cardWidth, rowHeight);
        }
        y += rowHeight + cardGap;
    }
    // The loop adds a gap after the last row too; it is taken off again and the bottom padding put
    // in its place.
    return y - cardGap + pad;
}

int QuickSetup::heightForWidth(int width) const
{
    // The cast holds because arrange changes no member and moves no widget when place is false.
    return const_cast<QuickSetup *>(this)->arrange(width, false);
}

QSize QuickSetup::sizeHint() const
{
    const int width = qRound(Ui::u(700));
    return QSize(width, heightForWidth(width));
}

void QuickSetup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

QCoro::Task<void> QuickSetup::choose(QString presetId)
{
    const SetupPreset *preset = setupPreset(presetId);
    AppState *state = follow();
    if (!preset || !state)
        co_return;
    // The question and the writes each suspend this coroutine, and the view or the state can be
    // destroyed meanwhile; both are checked after each wait before they are used again.
    QPointer<QuickSetup> self = this;
    QPointer<AppState> alive = state;
    const KnobReadings readings = KnobReadings::of(*state);
    QList<KnobSetting> changes;
    QList<SetupChange> shown;
    const QList<KnobSetting> targets = presetTargets(*preset);
    for (const KnobSetting &target : targets) {
        const SetupKnob *knob = setupKnob(target.knob);
        // Leaves out knobs that cannot be used now and those that already have the wanted value,
        // so the question lists real changes only.
        if (!readings.usable(target.knob) || sameKnobValue(readings.value(target.knob), target.value))
            continue;
        changes << target;
        shown << SetupChange{Luro::tr(knob->label), knob->describe(readings.value(target.knob)), knob->describe(target.value)};
    }
    // The question is asked even when the list is empty, that is, when the preset is already in
    // force; the check after it then ends the flow with nothing written.
    auto asking = SetupQuestion::ask(this, *preset, shown);
    const std::optional<bool> yes = co_await std::move(asking);
    // A missing answer counts as a no.
    if (!yes || !*yes || !self || !alive || changes.isEmpty())
        co_return;

    // The old values are read after the answer and not taken from the earlier reading, so undo
    // brings back what was in force just before the writes, even if a setting changed while the
    // question was open. It has to happen before writeKnobs.
    QList<KnobSetting> kept;
    for (const KnobSetting &change : std::as_const(changes))
        kept << KnobSetting{change.knob, setupKnob(change.knob)->read(*alive)};
    auto writing = writeKnobs(*alive, changes);
    co_await std::move(writing);
    if (!alive)
        co_return;
    // One notice after all the writes, and before the check of the view: the settings have changed
    // even if the view has gone.
    alive->notifyListeners();
    if (!self)
        co_return;
    self->refresh();
    // The message lies outside the page, where the arrows do not reach: its "Undo" takes the
    // focus while it is shown, and the card has it back when it goes.
    QPointer<QWidget> card = QApplication::focusWidget();
    SnackBar *bar = SnackBar::show(self, Luro::tr(QStringLiteral("Set up for: {0}"), {Luro::tr(preset->title)}), kUndoShown,
                                   SnackAction{Luro::tr(QStringLiteral("Undo")), [self, kept, card] {
                                                   // The focus goes back to the card before the undo
                                                   // starts; the undo itself does not need the card to
                                                   // exist.
                                                   if (card)
                                                       card->setFocus();
                                                   if (self)
                                                       detach(self->undo(kept), QStringLiteral("Quick set-up undo"));
                                               }});
    if (bar && bar->action()) {
        bar->action()->setFocus();
        // When the message goes, the card takes the focus only if nothing else has it, so a user
        // who has moved on is not pulled back. The view is the context object, so the connection
        // ends with it.
        connect(bar, &QObject::destroyed, self, [card] {
            if (card && card->isVisible() && !QApplication::focusWidget())
                card->setFocus();
        });
    }
}

QCoro::Task<void> QuickSetup::undo(QList<KnobSetting> kept)
{
    AppState *state = follow();
    if (!state)
        co_return;
    QPointer<QuickSetup> self = this;
    QPointer<AppState> alive = state;
    auto writing = writeKnobs(*state, std::move(kept));
    co_await std::move(writing);
    if (!alive)
        co_return;
    // As in choose, the listeners are told even when the view has gone.
    alive->notifyListeners();
    if (self)
        self->refresh();
}

QList<QWidget *> quickSetUpSectionRows(SettingsScreen &screen)
{
    SettingsRowKit &kit = screen.rows();
    auto *view = kit.reuse<QuickSetup>(QStringLiteral("quick-setup"), [&screen] { return new QuickSetup(&screen); });
    SettingsStore &settings = screen.state().settings();
    // The choice deals in strings, so the flag is turned into "true" or "false" to be shown, and
    // any value other than "true" is stored as false.
    QWidget *howMuch = kit.choice(
        QStringLiteral("tune"),
        [&settings](QString value) { return keepSetting(settings.looks().setShowAdvanced(value == u"true")); },
        {{QStringLiteral("false"), QStringLiteral("Everyday settings")}, {QStringLiteral("true"), QStringLiteral("All settings")}},
        QStringLiteral("How much to show"), settings.looks().showAdvanced() ? QStringLiteral("true") : QStringLiteral("false"),
        QStringLiteral("Everyday settings keep technical options out of the way"));
    return {view, howMuch};
}
