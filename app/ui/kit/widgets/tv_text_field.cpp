/*
 * Wraps a one-line or multi-line Qt editor in a widget that is a plain field or, on a TV, a closed
 * box opened for typing. m_open carries the TV state: open() and close() flip it along with the
 * editor's focus policy, and refreshLook turns it and the focus into ring and hint. While closed,
 * the field's own keyPressEvent gets the keys; while open, eventFilter sees them ahead of the
 * editor. The application's focusChanged signal closes a field that lost focus by other means.
 */
#include "ui/kit/widgets/tv_text_field.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/kit_animation.h"
#include "ui/kit/widgets/tv_keys.h"

#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kRing = 3;
constexpr int kGap = 3;
constexpr int kGlowRoom = 6; // room beside the ring for its glow

const QString kHint = QStringLiteral("Press OK to type");

// The themed text input: filled with the raised surface, outlined in the line colour, outlined in
// the accent at the ring's width while it has focus. The padding gives back what the wider focus
// outline takes, so the text never moves.
QString textInputSheet(const char *type, bool obscured, double textSize)
{
    const int radius = qRound(Ui::u(12));
    const int across = qRound(Ui::u(12));
    const int down = qRound(Ui::u(9));
    // Each arg call fills the lowest numbers still free, so the order of the calls must follow the
    // numbering. With down at 9 the text starts 1 + 9 = 10 pixels in without focus and 3 + 7 = 10
    // with it.
    const QString sheet = QStringLiteral("%1{background:%2;color:%3;border:1px solid %4;border-radius:%5px;"
                                         "padding:%6px %7px;font-size:%8px;selection-background-color:%9;"
                                         "selection-color:%10;%11}"
                                         "%1:focus{border:%12px solid %9;padding:%13px %14px;}")
                              .arg(QLatin1String(type), N3::surface2().name(), N3::text().name(), N3::line().name())
                              .arg(radius)
                              .arg(down)
                              .arg(across)
                              .arg(qRound(Ui::u(textSize)))
                              .arg(N3::accent().name(), N3::onAccent().name(),
                                   obscured ? QStringLiteral("lineedit-password-character:8226;") : QString())
                              .arg(kRing)
                              .arg(down + 1 - kRing)
                              .arg(across + 1 - kRing);
    return sheet;
}

} // namespace

// Builds one of the two editors for the field's lifetime; m_line or m_multi being set tells which.
// The plain branch returns early, so m_ringBox, m_hint and m_ringAnim stay null there and their
// users test m_tv or the pointer first.
TvTextField::TvTextField(QWidget *parent, int maxLines) : QWidget(parent), m_tv(Ui::isTv())
{
    QWidget *edit;
    if (maxLines > 1) {
        m_multi = new QPlainTextEdit;
        m_multi->setTabChangesFocus(true);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            // A multi-line field keeps its length cap by cutting what was typed or pasted beyond it.
            if (m_maxLength > 0 && m_multi->document()->characterCount() - 1 > m_maxLength) {
                // characterCount includes the document's closing paragraph mark, so 5 typed
                // characters count as 6 and the test takes 1 off. Removing the excess fires
                // textChanged again, and that nested run reports the shortened text; the return
                // avoids a second report.
                QTextCursor cursor = m_multi->textCursor();
                cursor.setPosition(m_maxLength);
                cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                m_multi->setTextCursor(cursor);
                return;
            }
            if (m_onChanged)
                m_onChanged(m_multi->toPlainText());
        });
        edit = m_multi;
    } else {
        m_line = new QLineEdit;
        connect(m_line, &QLineEdit::textChanged, this, [this](const QString &t) {
            if (m_onChanged)
                m_onChanged(t);
        });
        // On a TV the action key is taken before the line edit sees it (see eventFilter), so the
        // key cannot travel on and reopen the field it just closed.
        if (!m_tv)
            connect(m_line, &QLineEdit::returnPressed, this, [this] { submitted(); });
        edit = m_line;
    }
    edit->setObjectName(QStringLiteral("TvTextField.text"));
    setObjectName(QStringLiteral("TvTextField"));
    applyInputLook();
    if (ThemeState *theme = ThemeState::current())
        connect(theme, &ThemeState::changed, this, &TvTextField::applyInputLook);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    if (!m_tv) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(edit);
        setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(edit);
        return;
    }

    setFocusPolicy(Qt::StrongFocus);
    layout->setContentsMargins(kGlowRoom, kGlowRoom, kGlowRoom, 0);
    m_ringBox = new QWidget;
    auto *ringLayout = new QVBoxLayout(m_ringBox);
    // The field paints the ring behind its children, so 3 pixels for the ring and 3 of gap keep
    // the editor from covering it.
    ringLayout->setContentsMargins(kRing + kGap, kRing + kGap, kRing + kGap, kRing + kGap);
    ringLayout->addWidget(edit);
    layout->addWidget(m_ringBox);
    // The single space keeps the label one line high, so the field does not grow when the hint
    // appears.
    m_hint = new QLabel(QStringLiteral(" "));
    m_hint->setObjectName(QStringLiteral("TvTextField.hint"));
    const double s = Ui::scale();
    m_hint->setContentsMargins(qRound(16 * s), qRound(4 * s), qRound(16 * s), 0);
    layout->addWidget(m_hint);
    layout->addSpacing(kGlowRoom);

    m_ringAnim = KitAnimation::make(this, [this](qreal v) {
        m_ringT = v;
        update();
    });
    edit->installEventFilter(this);
    // On a multi-line editor mouse presses arrive at the viewport and key presses at the editor,
    // so both are filtered.
    if (m_multi)
        m_multi->viewport()->installEventFilter(this);
    setEditorFocusable(false);
    // close() clears m_open before moving the focus, so its own move is not taken for one from
    // outside. A window losing activation reports null here, which closes the field too.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus taken elsewhere (a click, the screen): closed, without moving focus again.
        if (m_open && now != editor()) {
            m_open = false;
            setEditorFocusable(false);
        }
        refreshLook();
    });
    refreshLook();
}

TvTextField::~TvTextField()
{
    // The editor goes with the widget's children, after this destructor: the focus it gives up
    // then must not reach this field, nor its events the filter.
    disconnect(m_focusWatch);
    if (QWidget *edit = editor())
        edit->removeEventFilter(this);
    if (m_multi)
        m_multi->viewport()->removeEventFilter(this);
}

QWidget *TvTextField::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi);
}

QString TvTextField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

// Text set from code reaches m_onChanged as typed text does, since the editor signals textChanged
// for both.
void TvTextField::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_multi->setPlainText(text);
}

void TvTextField::setPlaceholderText(const QString &text)
{
    if (m_line)
        m_line->setPlaceholderText(text);
    else
        m_multi->setPlaceholderText(text);
}

void TvTextField::setObscureText(bool on)
{
    if (!m_line)
        return;
    m_obscured = on;
    m_line->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    // The password character is part of the style sheet, so the sheet is built again once
    // m_obscured is set.
    applyInputLook();
    m_line->setInputMethodHints(on ? (m_line->inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText)
                                   : m_line->inputMethodHints());
}

void TvTextField::setHideHint(bool on)
{
    m_hideHint = on;
    if (m_hint)
        m_hint->setVisible(!on);
}

void TvTextField::setMaxLength(int length)
{
    // A multi-line field applies the cap at its next text change, with 0 meaning no cap; a line
    // edit cuts text that is too long at once.
    m_maxLength = length;
    if (m_line)
        m_line->setMaxLength(length);
}

void TvTextField::setInputMethodHints(Qt::InputMethodHints hints)
{
    editor()->setInputMethodHints(hints);
}

QString TvTextField::hintText() const
{
    return m_hint && !m_hideHint ? m_hint->text() : QString();
}

void TvTextField::setEditorFocusable(bool on)
{
    editor()->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void TvTextField::setTextSize(double px)
{
    m_textSize = px;
    applyInputLook();
}

void TvTextField::applyInputLook()
{
    QWidget *edit = editor();
    edit->setStyleSheet(m_line ? textInputSheet("QLineEdit", m_obscured, m_textSize)
                              : textInputSheet("QPlainTextEdit", false, m_textSize));
    QPalette colours = edit->palette();
    colours.setColor(QPalette::PlaceholderText, N3::muted());
    edit->setPalette(colours);
}

void TvTextField::refreshLook()
{
    if (!m_tv)
        return;
    // An open field has no ring: the focus is then in the editor, whose own accent outline shows
    // it.
    const bool ringed = hasFocus() && !m_open;
    if (m_hint) {
        m_hint->setText(ringed ? kHint : QStringLiteral(" "));
        QFont f = m_hint->font();
        f.setPixelSize(12);
        m_hint->setFont(f);
        QPalette p = m_hint->palette();
        p.setColor(QPalette::WindowText, N3::accent());
        m_hint->setPalette(p);
    }
    KitAnimation::animateTo(m_ringAnim, m_ringT, ringed ? 1.0 : 0.0, [this](qreal v) { m_ringT = v; });
    update();
}

// The focus moves only after the event loop returns, so the key or click that opened the field
// finishes first. By then the field may be hidden or closed again, hence the checks in the timer.
void TvTextField::open()
{
    m_open = true;
    setEditorFocusable(true);
    QPointer<TvTextField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible() || !self->m_open)
            return;
        self->editor()->setFocus(Qt::OtherFocusReason);
        QGuiApplication::inputMethod()->show();
    });
    refreshLook();
}

// Hands the focus from the editor back to the field and, given a direction, moves on from there
// once the current key event is over. When nothing lies that way the focus stays on the closed
// field.
void TvTextField::close(std::optional<TvDirection> then)
{
    QGuiApplication::inputMethod()->hide();
    // Cleared before setFocus, because the focus events it sets off run refreshLook, which must
    // find the field closed to show the ring.
    m_open = false;
    setFocus(Qt::OtherFocusReason);
    setEditorFocusable(false);
    refreshLook();
    if (!then)
        return;
    QPointer<TvTextField> self(this);
    const TvDirection direction = *then;
    QTimer::singleShot(0, this, [self, direction] {
        if (self && self->isVisible())
            TvFocusPolicy::inDirection(self, direction);
    });
}

// The callback may delete the field, so self is checked before any member is used again. It may
// also move the focus, which closes a TV field through the focus watch; the m_open test then ends
// the run.
void TvTextField::submitted()
{
    const QString t = text();
    QPointer<TvTextField> self(this);
    if (m_onSubmitted)
        m_onSubmitted(t);
    if (!self)
        return;
    if (!m_tv) {
        // A plain field keeps the arrow keys while it has focus: "next" is the keyboard's way on
        // to the field below.
        if (m_action == Action::next)
            TvFocusPolicy::inDirection(this, TvDirection::down);
        return;
    }
    if (!m_open)
        return;
    // With a callback and an action other than next the field stays open, so the text can be
    // edited further after it was submitted.
    if (m_action == Action::next)
        close(TvDirection::down);
    else if (!m_onSubmitted)
        close();
}

void TvTextField::keyPressEvent(QKeyEvent *event)
{
    if (!m_tv) {
        // The line edit has submitted a plain field on Enter and passes the key on; a field that
        // acted on it ends the key here, since the focus may have moved on and the key must not
        // act again on the control that has it now.
        if (TvKeys::isEnter(event->key()) && m_line && (m_onSubmitted || m_action == Action::next)) {
            event->accept();
            return;
        }
        return QWidget::keyPressEvent(event);
    }
    if (m_onMenu && TvKeys::isMenu(event->key())) {
        m_onMenu();
        event->accept();
        return;
    }
    if (!m_open && TvKeys::isOk(event->key())) {
        open();
        event->accept();
        return;
    }
    // Ignored keys travel up to the parents, where a TvFocusPolicy on a group can turn an arrow
    // into a focus move.
    event->ignore();
}

void TvTextField::setArrowsLeave(bool on)
{
    // Switching off leaves the filter installed, since eventFilter asks m_arrowsLeave itself.
    // Installing it again does not make it run twice.
    m_arrowsLeave = on;
    if (on && !m_tv && m_line)
        m_line->installEventFilter(this);
}

bool TvTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_tv) {
        if (event->type() != QEvent::KeyPress || watched != m_line || !m_arrowsLeave)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() != Qt::NoModifier || (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down))
            return false;
        // False when nothing lies that way, so the key goes on to the line edit.
        return TvFocusPolicy::inDirection(m_line, key->key() == Qt::Key_Up ? TvDirection::up : TvDirection::down);
    }
    if (event->type() == QEvent::MouseButtonPress && !m_open) {
        open();
        return false;
    }
    if (event->type() != QEvent::KeyPress || watched != editor())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (m_onMenu && TvKeys::isMenu(key->key())) {
        m_onMenu();
        return true;
    }
    if (!m_open)
        return false;
    const int k = key->key();
    // Taken in a multi-line field too: there the arrows leave the text instead of moving between
    // its lines.
    if (k == Qt::Key_Up || k == Qt::Key_Down) {
        close(k == Qt::Key_Up ? TvDirection::up : TvDirection::down);
        return true;
    }
    if (TvKeys::isBack(k)) {
        close();
        return true;
    }
    // Enter submits a one-line field.
    if (TvKeys::isEnter(k) && m_line) {
        submitted();
        return true;
    }
    // Other keys, among them Enter in a multi-line field, go on to the editor.
    return false;
}

void TvTextField::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    refreshLook();
}

void TvTextField::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    refreshLook();
}

void TvTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done on the first show alone, so that coming back to a page does not pull the focus here
    // again.
    if (m_autofocus && !m_autofocusDone) {
        m_autofocusDone = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void TvTextField::paintEvent(QPaintEvent *)
{
    if (!m_tv || !m_ringBox || m_ringT <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = m_ringBox->geometry();
    const qreal radius = 16 * Ui::scale() + 6;
    // The one shadow picture of the cache serves every step: the painter fades it.
    p.setOpacity(m_ringT);
    if (!N3::flat())
        Shadow::paint(p, box, radius, BoxShadowSpec{N3::withOpacity(N3::accent(), 0.35), QPointF(), 18, 1});
    p.setPen(QPen(N3::accent(), kRing));
    p.setBrush(Qt::NoBrush);
    // A pen covers half its width on either side of its path. Moving the path in by 3 / 2 = 1.5
    // pixels puts the outer edge on the box: in a box 100 wide the path runs from 1.5 to 98.5 and
    // the stroke covers 0 to 100.
    const qreal h = kRing / 2.0;
    p.drawRoundedRect(box.adjusted(h, h, -h, -h), radius - h, radius - h);
}

// Clearing the focus also closes an open TV field, whose focus watch then sees null.
void dropKeyboardFocus()
{
    if (QWidget *w = QApplication::focusWidget())
        w->clearFocus();
    QGuiApplication::inputMethod()->hide();
}
