/*
 * Provides the dialog used over the player, a titled panel with a scrolling body, along with the
 * rows, headings and chips to fill it. A caller fills the body and awaits run(), which shows the
 * dialog, picks the first focus and waits for closed(). The ways of closing found here all go
 * through finish(), which lets only the first one count. While the dialog is open, a filter on the
 * whole application handles keys for whichever child has the focus, so the children need no
 * navigation code of their own.
 */
#include "ui/screens/player/extras/player_dialog.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_keys.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The width is kept unscaled, and layoutPanel() scales and limits it when the size of the
// surroundings is known.
PlayerDialog::PlayerDialog(const QString &title, double width, QWidget *parent)
    : OverlayBase(Ui::u(18), parent), m_width(width)
{
    auto *column = new QVBoxLayout(panel());
    const int pad = qRound(Ui::u(20));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(qRound(Ui::u(10)));
    auto *titleLabel = new QLabel(title, panel());
    titleLabel->setObjectName(QStringLiteral("dialog-title"));
    titleLabel->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;")
                                  .arg(N3::text().name())
                                  .arg(qRound(Ui::u(20))));
    column->addWidget(titleLabel);

    m_scroll = new QScrollArea(panel());
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes no focus, so moving with the arrows does not stop on it between the
    // rows.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The transparent rules find their widgets by object name. Renaming the viewport or the body
    // below without changing this text brings their own background back.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"
                                           "QWidget#dialog-viewport,QWidget#dialog-body{background:transparent;}"
                                           "QScrollBar:vertical{width:%1px;background:transparent;margin:0;}"
                                           "QScrollBar::handle:vertical{background:%2;border-radius:%3px;min-height:24px;}"
                                           "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
                                           "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}")
                                .arg(qRound(Ui::u(6)))
                                .arg(N3::line().name())
                                .arg(qRound(Ui::u(3))));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->setObjectName(QStringLiteral("dialog-viewport"));
    m_bodyWidget = new QWidget;
    m_bodyWidget->setObjectName(QStringLiteral("dialog-body"));
    m_bodyWidget->setAutoFillBackground(false);
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(0, 0, qRound(Ui::u(10)), 0);
    m_body->setSpacing(qRound(Ui::u(4)));
    // The scroll area takes ownership of the body, which was made without a parent.
    m_scroll->setWidget(m_bodyWidget);
    column->addWidget(m_scroll, 1);
    // Installed on the application, so a key is seen before the focused child handles it. finish()
    // removes it again.
    qApp->installEventFilter(this);
}

// Fits the panel to its content and centres it, up to 94% of the width and 86% of the height. At a
// scale of 1 in a 600 high area, a title of 24 and a body of 200 need 40 + 34 + 200 + 2 = 276,
// placed at y 162. A body of 700 would be held to 516 and scroll.
void PlayerDialog::layoutPanel()
{
    const int w = qMin(qRound(Ui::u(m_width)), qRound(width() * 0.94));
    const int maxH = qRound(height() * 0.86);
    m_bodyWidget->adjustSize();
    QLayout *column = panel()->layout();
    const QMargins m = column->contentsMargins();
    // Relies on the title being the first item of the panel's layout.
    const int titleH = column->itemAt(0)->sizeHint().height() + column->spacing();
    const int wanted = m.top() + m.bottom() + titleH + m_bodyWidget->sizeHint().height() + 2;
    const int h = qMin(wanted, maxH);
    panel()->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void PlayerDialog::resizeEvent(QResizeEvent *)
{
    layoutPanel();
}

// An empty result means the dialog closed without a choice. Back, a destroyed context and
// dismissOver() may come close together, so a call on a dismissed dialog does nothing and closed()
// is not sent again by it.
void PlayerDialog::finish(std::optional<int> result)
{
    if (isDismissed())
        return;
    qApp->removeEventFilter(this);
    dismiss([&] { Q_EMIT closed(result); });
}

QCoro::Task<std::optional<int>> PlayerDialog::run(PlayerDialog *dialog, QWidget *context, QWidget *first)
{
    QPointer<PlayerDialog> self(dialog);
    dialog->m_context = context;
    // A dialog does not outlast the widget it was opened for. With the dialog as receiver, the
    // connection ends when the dialog is deleted.
    if (context)
        connect(context, &QObject::destroyed, dialog, [dialog] { dialog->finish(std::nullopt); });
    dialog->enter(context);
    dialog->layoutPanel();
    QWidget *focus = first;
    // Without a wish from the caller, the first child of the body that can be reached by Tab gets
    // the focus, which skips headings and plain labels.
    if (!focus) {
        const QList<QWidget *> children = dialog->m_bodyWidget->findChildren<QWidget *>();
        for (QWidget *w : children) {
            if (w->focusPolicy() & Qt::TabFocus) {
                focus = w;
                break;
            }
        }
    }
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    else
        dialog->setFocus(Qt::OtherFocusReason);
    const std::optional<int> result = co_await qCoro(self.data(), &PlayerDialog::closed);
    co_return result;
}

// Closes the open dialogs that were run for this very context, each with an empty result. Dialogs
// of other contexts under the same host stay open.
void PlayerDialog::dismissOver(QWidget *context)
{
    if (!context)
        return;
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    if (!host)
        return;
    // Only direct children of the navigator, or of the window where there is none, are searched.
    // The list is a copy, so closing dialogs during the walk does not disturb it.
    const QList<PlayerDialog *> open = host->findChildren<PlayerDialog *>(Qt::FindDirectChildrenOnly);
    for (PlayerDialog *dialog : open) {
        if (dialog->m_context == context)
            dialog->finish(std::nullopt);
    }
}

bool PlayerDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Arrow keys move through the body in its order, whatever child has the focus.
    if (event->type() == QEvent::KeyPress && !isDismissed()) {
        // Qt offers a key to the window object before the widget. That object is no QWidget, so
        // the cast gives null and the key is handled once, at the widget.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            auto *key = static_cast<QKeyEvent *>(event);
            // A text editor keeps its own sideways, OK and space keys.
            const bool typing = w->testAttribute(Qt::WA_InputMethodEnabled);
            if (typing && key->key() != Qt::Key_Up && key->key() != Qt::Key_Down && !TvKeys::isBack(key->key()))
                return QWidget::eventFilter(watched, event);
            const bool next = key->key() == Qt::Key_Down || key->key() == Qt::Key_Right;
            const bool prev = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left;
            // Down and Right go forward, Up and Left go back. Returning true keeps the focused
            // child from acting on the same arrow.
            if (next || prev) {
                focusNextPrevChild(next);
                // The body scrolls after the focus has moved, with 24 units to spare above or
                // below so that part of the neighbouring row shows.
                if (QWidget *f = QApplication::focusWidget(); f && m_bodyWidget->isAncestorOf(f))
                    m_scroll->ensureWidgetVisible(f, 0, qRound(Ui::u(24)));
                return true;
            }
            if (TvKeys::isBack(key->key())) {
                finish(std::nullopt);
                return true;
            }
            // OK on a focused button presses it, rows and chips alike.
            if (auto *button = qobject_cast<QAbstractButton *>(w); button && TvKeys::isOkOrSpace(key->key())) {
                // Holding OK presses the button once. The repeats are swallowed too, so the button
                // does not see them.
                if (!key->isAutoRepeat())
                    button->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The label is stored as the button's text and drawn by paintEvent(). Strong focus includes Tab
// focus, so run() can choose a row as the first focus.
DialogRow::DialogRow(Glyph icon, const QString &label, QWidget *parent) : QAbstractButton(parent), m_icon(std::move(icon))
{
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void DialogRow::setSecondLine(const QString &text)
{
    m_second = text;
    // A second line raises the preferred height from 48 to 62 units, so the layout has to be told.
    // A mark fits into the existing height and needs only a repaint.
    updateGeometry();
    update();
}

void DialogRow::setMark(Mark mark)
{
    m_mark = mark;
    update();
}

QSize DialogRow::sizeHint() const
{
    return QSize(qRound(Ui::u(300)), qRound(Ui::u(m_second.isEmpty() ? 48 : 62)));
}

void DialogRow::keyPressEvent(QKeyEvent *event)
{
    // The filter of an open PlayerDialog takes OK before it gets here, so this serves a row used
    // without that filter.
    if (TvKeys::isOkOrSpace(event->key()) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Icon and mark take their room from the two sides and the text gets the rest. At a scale of 1 and
// a width of 300 with both, the text runs from 46 to 258 and is shortened to 212.
void DialogRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (hasFocus()) {
        p.setPen(QPen(N3::accent(), Ui::u(2)));
        p.setBrush(N3::withOpacity(N3::accent(), 0.14));
        p.drawRoundedRect(box, Ui::u(10), Ui::u(10));
    }
    qreal x = Ui::u(12);
    const qreal iconSize = Ui::u(22);
    if (!m_icon.isNull()) {
        IconGlyphs::paint(p, QRectF(x, (height() - iconSize) / 2, iconSize, iconSize), m_icon, N3::text());
        x += iconSize + Ui::u(12);
    }
    qreal right = width() - Ui::u(12);
    if (m_mark != Mark::none) {
        const qreal s = Ui::u(20);
        const QRectF markBox(right - s, (height() - s) / 2, s, s);
        if (m_mark == Mark::check) {
            IconGlyphs::paint(p, markBox, Glyph{QStringLiteral("check")}, N3::accent());
        } else {
            p.setPen(QPen(m_mark == Mark::radioOn ? N3::accent() : N3::muted(), Ui::u(2)));
            p.setBrush(Qt::NoBrush);
            // The ring is inset by 2 pixels and the dot by 6, so in a mark 20 wide they measure 16
            // and 8 across.
            p.drawEllipse(markBox.adjusted(2, 2, -2, -2));
            if (m_mark == Mark::radioOn) {
                p.setPen(Qt::NoPen);
                p.setBrush(N3::accent());
                p.drawEllipse(markBox.adjusted(6, 6, -6, -6));
            }
        }
        right -= s + Ui::u(10);
    }
    QFont f = font();
    f.setPixelSize(qRound(Ui::u(15)));
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(N3::text());
    const qreal w = right - x;
    if (m_second.isEmpty()) {
        p.drawText(QRectF(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(w)));
    } else {
        // The boxes of the two lines overlap, but the texts are centred in them and stay apart: in
        // a row 62 high, the boxes 8 to 39 and 31 to 54 have their middles at 23.5 and 42.5.
        p.drawText(QRectF(x, Ui::u(8), w, height() / 2.0), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(w)));
        QFont small = f;
        small.setPixelSize(qRound(Ui::u(12)));
        small.setWeight(QFont::Normal);
        p.setFont(small);
        p.setPen(N3::muted());
        p.drawText(QRectF(x, height() / 2.0, w, height() / 2.0 - Ui::u(8)), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(small).elidedText(m_second, Qt::ElideRight, int(w)));
    }
}

// A plain label takes no focus, so moving with the arrows passes over it.
QWidget *dialogHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;letter-spacing:1px;padding-top:%3px;")
                             .arg(N3::accent().name())
                             .arg(qRound(Ui::u(12)))
                             .arg(qRound(Ui::u(8))));
    return label;
}

// The chip is checkable, so a click switches its own checked look. For a choice of one among
// several, the caller has to keep the other chips in step.
QAbstractButton *dialogChip(const QString &text, bool selected, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setCheckable(true);
    b->setChecked(selected);
    const QColor accent = N3::accent();
    // The values fill the numbered places in rising order, so the calls have to keep theirs: text
    // and accent colour, radius, the two paddings, font size, and last the text colour of a
    // checked chip.
    b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:%3px;"
                                    "padding:%4px %5px;font-weight:700;font-size:%6px;}"
                                    "QPushButton:checked{background:%2;color:%7;}"
                                    "QPushButton:focus{border:3px solid %1;}")
                         .arg(N3::text().name(), accent.name())
                         .arg(qRound(Ui::u(16)))
                         .arg(qRound(Ui::u(6)))
                         .arg(qRound(Ui::u(14)))
                         .arg(qRound(Ui::u(13)))
                         .arg(N3::onAccent().name()));
    // OK on a focused chip presses it, as on the rows.
    return b;
}
