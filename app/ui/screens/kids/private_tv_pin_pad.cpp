/*
 * Collects a short PIN from twelve focusable tiles or from a hardware keyboard. Taps and typed
 * digits both end in press, which decides what a key may do, and entry changes pass through
 * setPin, which updates the dots and tells the owner. Typed keys arrive through an event filter on
 * the tiles, because the focus sits on a tile and not on the pad itself. The tiles are kept in the
 * same order as the key table, which is how a key finds its tile.
 */
#include "ui/screens/kids/private_tv_pin_pad.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QAccessible>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using PadKey = PrivateTvPinPad::Key;

// This order fixes both the place on the grid and the index in m_keys. It must hold the same keys
// in the same order as the tiles are created, or keyTile returns the wrong one.
constexpr PadKey kPadKeyOrder[] = {PadKey::d1, PadKey::d2, PadKey::d3, PadKey::d4, PadKey::d5, PadKey::d6,
                                   PadKey::d7, PadKey::d8, PadKey::d9, PadKey::erase, PadKey::d0, PadKey::submit};

// Relies on d1 to d9 being the first nine enumerators, in order: d5 has the value 4, and '1' + 4
// is '5'. Zero comes after erase in the enumeration, so it needs a case of its own.
std::optional<QChar> padDigitOf(PadKey key)
{
    switch (key) {
    case PadKey::erase:
    case PadKey::submit:
        return std::nullopt;
    case PadKey::d0:
        return QChar(u'0');
    default:
        return QChar(u'1' + int(key));
    }
}

// A key's face: filled with the accent while focused, outlined otherwise.
class PadKeyFace final : public QWidget
{
public:
    PadKeyFace(QString label, QColor accent, QWidget *parent) : QWidget(parent), m_label(std::move(label)), m_accent(accent)
    {
        // The face covers the tile, so it must let clicks through for the tile to receive them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setLabel(QString label)
    {
        m_label = std::move(label);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Focus is read from the enclosing tile at paint time and not stored here, which is why
        // the pad asks for a repaint on every focus change.
        const FocusTile *tile = FocusTile::tileOf(this);
        const bool focused = tile && tile->isFocusedTile();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = Ui::u(10);
        QColor labelColour = N3::text();
        if (focused) {
            p.setBrush(m_accent);
            p.setPen(QPen(Qt::white, 3));
            // The box is inset by half the pen's width, 1.5 for the 3 pixel border and 0.5 for the
            // thin one below, so that the stroke is not cut at the widget's edge.
            p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), r, r);
            labelColour = PrivateTvPinPad::labelOnAccent(m_accent);
        } else {
            p.setBrush(N3::surface2());
            p.setPen(QPen(m_accent, 1));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        }
        // A single digit is drawn large; a word such as the submit label gets the smaller size to
        // fit the same key.
        p.setFont(Layout::textFont(m_label.size() == 1 ? 22 : 15, QFont::Bold));
        p.setPen(labelColour);
        p.drawText(rect(), Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
    QColor m_accent;
};

} // namespace

PrivateTvPinPad::PrivateTvPinPad(Fields fields, QWidget *parent)
    : QWidget(parent), m_fields(std::move(fields)), m_dots(new QLabel(this))
{
    setObjectName(QStringLiteral("tv-pin-pad"));
    setFocusPolicy(Qt::NoFocus);
    const QColor accentColour = accent();
    const int width = qRound(Ui::u(300));
    setFixedWidth(width);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(Ui::u(12)));

    m_dots->setObjectName(QStringLiteral("tv-pin-dots"));
    m_dots->setAlignment(Qt::AlignCenter);
    m_dots->setFixedHeight(qRound(Ui::u(44)));
    m_dots->setAccessibleName(Luro::tr(QStringLiteral("PIN entered")));
    QFont dotFont = Layout::textFont(24, QFont::Bold);
    dotFont.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(8));
    m_dots->setFont(dotFont);
    m_dots->setStyleSheet(QStringLiteral("QLabel{color:%1;border:1px solid %2;border-radius:%3px;background:transparent;}")
                              .arg(accentColour.name(), accentColour.name())
                              .arg(qRound(Ui::u(10))));
    column->addWidget(m_dots);

    auto *grid = new QWidget(this);
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    const int gap = qRound(Ui::u(6));
    cells->setSpacing(gap);
    // Where Ui::u leaves values unchanged, 300 minus two gaps of 6 gives three keys of 96, each 31
    // high. The integer division can leave a pixel or two unused.
    const int keyWidth = (width - 2 * gap) / 3;
    const int keyHeight = qRound(keyWidth / 3.1);
    for (int i = 0; i < 12; ++i) {
        const Key key = kPadKeyOrder[i];
        auto *tile = new FocusTile(grid);
        tile->setObjectName(QStringLiteral("tv-pin-key-%1").arg(i));
        tile->setFocusedScale(1);
        tile->setRadius(Ui::u(10));
        tile->setRing(true);
        tile->setQuickFlash(key != Key::submit);
        auto *face = new PadKeyFace(keyLabel(key), accentColour, tile);
        tile->setContent(face);
        tile->setFixedSize(keyWidth, keyHeight);
        tile->setAccessibleName(keyLabel(key));
        tile->setOnTap([this, key] { press(key); });
        connect(tile, &FocusTile::focusChanged, face, [face] { face->update(); });
        // Whichever key has the focus, its key events pass through the pad first, so digits can be
        // typed from anywhere on the grid.
        tile->installEventFilter(this);
        cells->addWidget(tile, i / 3, i % 3);
        m_keys.push_back(tile);
    }
    column->addWidget(new TvGroup(grid, this));
    // Gives the dots their empty text and description. The entry is already empty, so onChanged is
    // not called during construction.
    setPin(QString());
}

PrivateTvPinPad::~PrivateTvPinPad() = default;

QColor PrivateTvPinPad::accent() const
{
    return m_fields.accent.value_or(N3::accent());
}

// An accent with a luminance above 0.5 gets black text; at 0.5 or below, the theme's own colour
// for text on an accent is used.
QColor PrivateTvPinPad::labelOnAccent(const QColor &accent)
{
    return N3::luminance(accent) > 0.5 ? QColor(Qt::black) : N3::onAccent();
}

QString PrivateTvPinPad::keyLabel(Key key) const
{
    if (const std::optional<QChar> digit = padDigitOf(key))
        return QString(*digit);
    if (key == Key::erase)
        return Luro::tr(QStringLiteral("Delete"));
    return Luro::tr(m_fields.submitLabel);
}

FocusTile *PrivateTvPinPad::keyTile(Key key) const
{
    for (int i = 0; i < 12; ++i) {
        if (kPadKeyOrder[i] == key)
            return m_keys.at(i);
    }
    return nullptr;
}

// Submit and erase do nothing on an empty entry, and a digit beyond the eighth is dropped without
// calling onChanged.
void PrivateTvPinPad::press(Key key)
{
    if (key == Key::submit) {
        if (!m_pin.isEmpty() && m_fields.onSubmit)
            m_fields.onSubmit(m_pin);
        return;
    }
    if (key == Key::erase) {
        if (!m_pin.isEmpty())
            setPin(m_pin.chopped(1));
        return;
    }
    // Dereferencing the digit is valid because the two keys without one have returned above.
    if (m_pin.size() < kMaxDigits)
        setPin(m_pin + *padDigitOf(key));
}

// The comparison has to come before the move, which empties the argument. Typing 3 after "12"
// shows three dots and reports "123"; setting an equal entry refreshes the dots but reports
// nothing.
void PrivateTvPinPad::setPin(QString pin)
{
    const bool changed = pin != m_pin;
    m_pin = std::move(pin);
    m_dots->setText(QString(m_pin.size(), QChar(0x2022)));
    m_dots->setAccessibleDescription(QStringLiteral("%1 digits").arg(m_pin.size()));
    if (changed && m_fields.onChanged)
        m_fields.onChanged(m_pin);
}

// Returns true when the key was used up. Other keys, such as the arrows and OK, give false and
// travel on to the tile.
bool PrivateTvPinPad::handleKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        press(Key::erase);
        return true;
    }
    QString label = QKeySequence(event->key()).toString();
    if (event->modifiers() & Qt::KeypadModifier)
        label = QStringLiteral("Numpad ") + label;
    // A keypad label is cut back to its bare digit: "Numpad 7" loses seven characters and becomes
    // "7". The length test then keeps out names such as "F7".
    if (label.startsWith(QStringLiteral("Numpad ")))
        label = label.mid(7);
    if (label.size() == 1 && label.at(0) >= u'0' && label.at(0) <= u'9') {
        // The character's distance from '1' is the enumerator's value: '7' gives 6, which is d7.
        // Zero has to be picked separately, as it does not follow this rule.
        press(label.at(0) == u'0' ? Key::d0 : Key(label.at(0).unicode() - u'1'));
        return true;
    }
    return false;
}

bool PrivateTvPinPad::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event)) || QWidget::eventFilter(watched, event);
    // A letter must not reach a key as a shortcut either.
    if (event->type() == QEvent::KeyRelease) {
        // The press of these two keys was consumed above, so their release is consumed as well and
        // the tile does not see half a keystroke.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Only the first showing moves the focus to "1". Later show events leave it alone, so the user's
// place on the grid is not lost.
void PrivateTvPinPad::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focusGiven)
        return;
    m_focusGiven = true;
    m_keys.front()->setFocus(Qt::OtherFocusReason);
}
