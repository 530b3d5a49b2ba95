/*
 * Lets the user choose and order interests in an overlay. The list m_chosen is the one state:
 * toggle, move and reset change it and then call rebuild, which makes all the rows again from it
 * and from the fixed list of all(). Nothing leaves the dialog before close, which emits answered
 * with the list or with none. The coroutine ask creates the dialog, shows it and waits for that
 * signal, so its caller gets the result as a plain return value.
 */
#include "ui/screens/settings/interests_dialog.h"

#include "i18n.h"
#include "services/ordering.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QCoro/QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The pixmap is filled with transparency first, because a new QPixmap has undefined content and
// the glyph covers only part of it.
QIcon interestGlyph(const QString &name, const QColor &colour)
{
    QPixmap icon(qRound(Ui::u(22)), qRound(Ui::u(22)));
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    IconGlyphs::paint(p, QRectF(icon.rect()), Glyph{name, GlyphStyle::rounded}, colour);
    return QIcon(icon);
}

QString interestRowSheet(const QColor &text)
{
    // The focus border is at least 2 px, so rounding at a small scale can't bring it down to the 1
    // px of the resting border. The disabled colour is written as HexArgb because the plain name()
    // drops the alpha, which would show a disabled arrow at full strength.
    return QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid transparent;border-radius:%2px;"
                          "padding:%3px %4px;font-size:%5px;font-weight:600;text-align:left;}"
                          "QPushButton:focus{border:%6px solid %7;}QPushButton:disabled{color:%8;}")
        .arg(text.name())
        .arg(qRound(Ui::u(10)))
        .arg(qRound(Ui::u(6)))
        .arg(qRound(Ui::u(8)))
        .arg(qRound(Ui::u(15)))
        .arg(qMax(2, qRound(Layout::focusRing())))
        .arg(N3::accent().name(), N3::withOpacity(N3::muted(), 0.4).name(QColor::HexArgb));
}

QPushButton *interestButton(const QString &text, const QString &icon, const QColor &colour, const QString &key,
                            QWidget *parent)
{
    // A single "&" in a button text marks a shortcut letter and isn't drawn, so it is doubled:
    // "Darts & Snooker" is passed as "Darts && Snooker" and reads correctly.
    auto *button = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    // The key becomes the object name, by which rebuild looks a control up.
    button->setObjectName(key);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setIcon(interestGlyph(icon, colour));
    button->setIconSize(QSize(qRound(Ui::u(22)), qRound(Ui::u(22))));
    button->setStyleSheet(interestRowSheet(colour));
    return button;
}

} // namespace

const QStringList &InterestsDialog::all()
{
    // These English strings are the identity of an interest: they are compared with m_chosen, go
    // into the object names and are returned by ask. Only the label is translated, so changing a
    // string here would no longer match lists that hold the old one.
    static const QStringList interests{
        QStringLiteral("Football"), QStringLiteral("Cricket"),         QStringLiteral("Rugby"),
        QStringLiteral("Darts & Snooker"), QStringLiteral("F1 & Motorsport"), QStringLiteral("Boxing & UFC"),
        QStringLiteral("Golf"),     QStringLiteral("Tennis"),          QStringLiteral("Racing"),
        QStringLiteral("NFL & US Sports"), QStringLiteral("Films"),     QStringLiteral("Drama"),
        QStringLiteral("Documentaries"), QStringLiteral("Comedy"),     QStringLiteral("Kids"),
        QStringLiteral("News"),
    };
    return interests;
}

// The layout is created on m_rows, so m_rows has to stay declared before m_rowsColumn in the
// class: members are initialised in the order of declaration, not in the order written here.
InterestsDialog::InterestsDialog(QStringList chosen, QStringList defaults, QWidget *parent)
    : OverlayBase(16, parent), m_chosen(std::move(chosen)), m_defaults(std::move(defaults)), m_rows(new QWidget),
      m_rowsColumn(new QVBoxLayout(m_rows))
{
    QWidget *box = panel();
    centreInOverlay(this, box);
    // The wanted size is capped by the screen. If Ui::u(460) gives 460 and the screen is 400 wide,
    // the width is 400 * 0.95 = 380.
    box->setFixedSize(qRound(std::min(Ui::u(460), Ui::screen().width() * 0.95)),
                      qRound(std::min(Ui::u(480), Ui::screen().height() * 0.92)));
    auto *column = new QVBoxLayout(box);
    const int pad = qRound(Ui::u(18));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(qRound(Ui::u(8)));
    auto *heading = new QLabel(Luro::tr(QStringLiteral("I'm into")), box);
    heading->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(19))));
    column->addWidget(heading);
    auto *note = new QLabel(Luro::tr(QStringLiteral("The top of the list counts most in Top picks.")), box);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(13))));
    column->addWidget(note);
    m_rowsColumn->setContentsMargins(qRound(Ui::u(4)), qRound(Ui::u(4)), qRound(Ui::u(4)), qRound(Ui::u(4)));
    m_rowsColumn->setSpacing(qRound(Ui::u(2)));
    QScrollArea *scroll = tvRowScroll(m_rows, box);
    scroll->setObjectName(QStringLiteral("interests-rows"));
    // The stretch of 1 gives the rows the height that is left, so the heading and the buttons stay
    // in view while the rows scroll.
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    auto *resetButton = new QPushButton(Luro::tr(QStringLiteral("Reset to default")), box);
    resetButton->setObjectName(QStringLiteral("interests-reset"));
    resetButton->setStyleSheet(dialogButtonSheet(false));
    auto *cancelButton = new QPushButton(Luro::tr(QStringLiteral("Cancel")), box);
    cancelButton->setObjectName(QStringLiteral("interests-cancel"));
    cancelButton->setStyleSheet(dialogButtonSheet(false));
    auto *save = new QPushButton(Luro::tr(QStringLiteral("Save")), box);
    save->setObjectName(QStringLiteral("interests-save"));
    save->setStyleSheet(dialogButtonSheet(true));
    buttons->addWidget(resetButton);
    buttons->addStretch(1);
    // All three buttons get the focus policy, but the reset button is already in the layout, left
    // of the stretch, so only the other two are added on the right.
    for (QPushButton *b : {resetButton, cancelButton, save}) {
        b->setFocusPolicy(Qt::StrongFocus);
        if (b != resetButton)
            buttons->addWidget(b);
    }
    column->addLayout(buttons);
    connect(resetButton, &QPushButton::clicked, this, [this] { reset(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    // The list is read at the moment of the click, so it holds every change made until then.
    connect(save, &QPushButton::clicked, this, [this] { close(m_chosen); });
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
    // The empty key makes rebuild take the first button as the focus proxy. The dialog isn't
    // visible yet, so no focus moves here; ask hands the proxy to enter.
    rebuild({});
}

void InterestsDialog::rebuild(const QString &focusKey)
{
    // Sixteen rows at most: they are made again, and the focus is put back by name.
    while (QLayoutItem *item = m_rowsColumn->takeAt(0)) {
        // The stretch at the end of the column is an item without a widget, hence the check.
        if (QWidget *w = item->widget()) {
            w->hide();
            // The click that led here may come from a button in this very row, whose signal is
            // still being delivered. Deleting it at once would pull it away under its own handler,
            // so it is hidden now and deleted later.
            w->deleteLater();
        }
        // takeAt gives up ownership of the layout item, and deleting the item doesn't delete its
        // widget, so both are handled.
        delete item;
    }
    const QColor text = N3::text();
    for (int i = 0; i < m_chosen.size(); ++i) {
        const QString interest = m_chosen.at(i);
        auto *row = new QWidget(m_rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(qRound(Ui::u(4)));
        QPushButton *tick = interestButton(QStringLiteral("%1. %2").arg(i + 1).arg(interest), QStringLiteral("check_box"),
                                           text, QStringLiteral("interest-tick-") + interest, row);
        // The lambda keeps its own copy of the name. toggle takes a reference and changes
        // m_chosen, so a reference into that list could go stale halfway.
        connect(tick, &QPushButton::clicked, this, [this, interest] { toggle(interest); });
        line->addWidget(tick, 1);
        QPushButton *up = interestButton({}, QStringLiteral("arrow_upward"), text, QStringLiteral("interest-up-") + interest, row);
        up->setToolTip(Luro::tr(QStringLiteral("Move up")));
        // The first row can't go up and the last can't go down; with a single chosen interest both
        // arrows are disabled.
        up->setEnabled(i > 0);
        connect(up, &QPushButton::clicked, this, [this, interest] { move(interest, -1); });
        QPushButton *down =
            interestButton({}, QStringLiteral("arrow_downward"), text, QStringLiteral("interest-down-") + interest, row);
        down->setToolTip(Luro::tr(QStringLiteral("Move down")));
        down->setEnabled(i + 1 < m_chosen.size());
        connect(down, &QPushButton::clicked, this, [this, interest] { move(interest, 1); });
        line->addWidget(up);
        line->addWidget(down);
        m_rowsColumn->addWidget(row);
    }
    // Walking all() keeps the unchosen interests in the fixed order, whatever the order of
    // unticking. A chosen name that isn't in all() still has a numbered row above, but once
    // unticked it is gone from the dialog.
    QStringList others;
    for (const QString &interest : all()) {
        if (!m_chosen.contains(interest))
            others << interest;
    }
    if (!others.isEmpty()) {
        auto *divider = new QFrame(m_rows);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color:%1;").arg(N3::line().name()));
        m_rowsColumn->addWidget(divider);
        // High contrast mixes the text colour into the muted one, so the unchosen rows stay
        // readable.
        const QColor muted = N3::highContrast() ? N3::mix(N3::muted(), N3::text(), 0.55) : N3::muted();
        for (const QString &interest : std::as_const(others)) {
            QPushButton *tick = interestButton(Luro::tr(interest), QStringLiteral("check_box_outline_blank"), muted,
                                               QStringLiteral("interest-tick-") + interest, m_rows);
            connect(tick, &QPushButton::clicked, this, [this, interest] { toggle(interest); });
            m_rowsColumn->addWidget(tick);
        }
    }
    m_rowsColumn->addStretch(1);
    QWidget *focus = focusKey.isEmpty() ? nullptr : m_rows->findChild<QWidget *>(focusKey);
    if (focus && !focus->isEnabled())
        focus = m_rows->findChild<QWidget *>(QStringLiteral("interest-tick-") + focusKey.section(QLatin1Char('-'), 2));
    if (!focus && focusKey.isEmpty())
        focus = m_rows->findChild<QPushButton *>();
    if (focus) {
        setFocusProxy(focus);
        if (isVisible())
            focus->setFocus(Qt::OtherFocusReason);
    }
}

// Ticking again doesn't restore the old place: with Golf, News, toggling Golf leaves News, and
// toggling it once more gives News, Golf.
void InterestsDialog::toggle(const QString &interest)
{
    if (!m_chosen.removeOne(interest))
        m_chosen << interest;
    rebuild(QStringLiteral("interest-tick-") + interest);
}

void InterestsDialog::move(const QString &interest, int by)
{
    m_chosen = moveInOrder(m_chosen, interest, by);
    // The key names the arrow that was used, so the direction has to match the sign of the step.
    rebuild((by < 0 ? QStringLiteral("interest-up-") : QStringLiteral("interest-down-")) + interest);
}

// The defaults are copied and stay as they were, so this works any number of times. The order made
// so far is dropped, but nothing is answered until the user saves.
void InterestsDialog::reset()
{
    m_chosen = m_defaults;
    rebuild(QStringLiteral("interests-reset"));
    // The reset button lies outside m_rows, where rebuild searches, so it is given the focus here.
    if (auto *button = findChild<QPushButton *>(QStringLiteral("interests-reset")))
        button->setFocus(Qt::OtherFocusReason);
}

// None means cancelled, while an empty list means saved with nothing ticked; callers have to tell
// the two apart.
void InterestsDialog::close(std::optional<QStringList> order)
{
    dismiss([&] { Q_EMIT answered(std::move(order)); });
}

QCoro::Task<std::optional<QStringList>> InterestsDialog::ask(QWidget *context, QStringList chosen, QStringList defaults)
{
    // Without a context there is nothing to show the dialog on, which counts as cancelled.
    if (!context)
        co_return std::nullopt;
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<InterestsDialog> dialog = new InterestsDialog(std::move(chosen), std::move(defaults), host);
    dialog->setObjectName(QStringLiteral("interests-dialog"));
    dialog->enter(context, dialog->focusProxy());
    // answered is emitted only by close, so Save, Cancel and the override of cancel() all end this
    // wait. The context isn't used after it.
    const auto answer = co_await qCoro(dialog.data(), &InterestsDialog::answered);
    co_return answer;
}
