/*
 * Shows a list of radio rows over the page and hands the picked key to a waiting coroutine. ask()
 * creates the dialog over the navigator or the window, enters it with the focus on the current row
 * and suspends until answered() fires. A row's click and cancel() both go through close(), which
 * emits that signal from the callback it gives to dismiss(). The constructor sizes the scroll area
 * and the box from the rows' size hint, so the rows have to be added before that.
 */
#include "ui/kit/widgets/choice_dialog.h"

#include "i18n.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/scroll_behavior.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString rowSheet(bool selected)
{
    const QColor accent = N3::accent();
    // The first arg() fills %1 to %3 together and each later call takes the lowest marker left, so
    // the calls have to stay in the order of the numbers: %4 radius, %5 and %6 padding, %7 font
    // size, %8 weight, %9 and %10 the focus border.
    return QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:%4px;"
                          "padding:%5px %6px;font-size:%7px;font-weight:%8;text-align:left;}"
                          "QPushButton:focus{border:%9px solid %10;}")
        .arg(selected ? N3::withOpacity(accent, 0.22).name(QColor::HexArgb) : QStringLiteral("transparent"),
             N3::text().name(), selected ? accent.name() : N3::line().name())
        .arg(qRound(Ui::u(12)))
        .arg(qRound(Ui::u(10)))
        .arg(qRound(Ui::u(14)))
        .arg(qRound(Ui::u(15)))
        .arg(selected ? 800 : 600)
        .arg(qMax(1, qRound(Layout::focusRing())))
        .arg(accent.name());
}

} // namespace

ChoiceDialog::ChoiceDialog(const QString &title, const QList<ChoiceOption> &options, const QString &current,
                           QWidget *parent)
    : OverlayBase(20, parent)
{
    QWidget *box = panel();
    centreInOverlay(this, box);

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(12);
    auto *titleLabel = new QLabel(Luro::tr(title), box);
    titleLabel->setObjectName(QStringLiteral("choice-title"));
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(20))));
    column->addWidget(titleLabel);

    auto *rows = new QWidget;
    auto *list = new QVBoxLayout(rows);
    list->setContentsMargins(qRound(Ui::u(8)), qRound(Ui::u(8)), qRound(Ui::u(8)), qRound(Ui::u(12)));
    list->setSpacing(6);
    QPushButton *first = nullptr;
    for (const ChoiceOption &option : options) {
        const bool selected = option.key == current;
        const QString mark = selected ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked");
        // A button takes "&" for a shortcut mark; doubled, it shows as itself.
        auto *b = new QPushButton(Luro::tr(option.label).replace(QLatin1Char('&'), QStringLiteral("&&")), rows);
        b->setObjectName(QStringLiteral("choice-") + option.key);
        b->setProperty("selected", selected);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setStyleSheet(rowSheet(selected));
        QPixmap icon(qRound(Ui::u(22)), qRound(Ui::u(22)));
        icon.fill(Qt::transparent);
        {
            // The painter has to end before the pixmap is copied into the icon, hence the block.
            QPainter p(&icon);
            IconGlyphs::paint(p, QRectF(icon.rect()), Glyph{mark, GlyphStyle::rounded}, selected ? N3::accent() : N3::muted());
        }
        b->setIcon(QIcon(icon));
        b->setIconSize(icon.size());
        // The lambda outlives the loop, so it captures its own copy of the key.
        const QString key = option.key;
        connect(b, &QPushButton::clicked, this, [this, key] { close(key); });
        list->addWidget(b);
        m_rows << b;
        // The first row stands in until the selected one is met; when no option has the current
        // key, it keeps the focus.
        if (selected || !first)
            first = b;
    }
    QScrollArea *scroll = tvRowScroll(rows, box);
    scroll->setObjectName(QStringLiteral("choice-rows"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QSize wanted = rows->sizeHint();
    // Rows taller than 70 percent of the screen scroll: on a height of 1000, rows of 900 get an
    // area of 700.
    scroll->setFixedHeight(qMin(wanted.height(), qRound(Ui::screen().height() * 0.7)));
    // As wide as the longest row, between 420 units and nine tenths of the screen.
    const int across = column->contentsMargins().left() + column->contentsMargins().right();
    // The screen limit is applied last, so on a narrow screen it wins over the minimum of 420
    // units.
    box->setFixedWidth(qMin(qMax(qRound(Ui::u(420)), wanted.width() + across), qRound(Ui::screen().width() * 0.9)));
    column->addWidget(scroll);
    // ask() reads this proxy back as the widget to focus; an empty option list leaves it null.
    if (first)
        setFocusProxy(first);
}

QPushButton *ChoiceDialog::row(const QString &key) const
{
    for (QPushButton *b : m_rows) {
        if (b->objectName() == QStringLiteral("choice-") + key)
            return b;
    }
    return nullptr;
}

void ChoiceDialog::close(std::optional<QString> key)
{
    dismiss([&] { Q_EMIT answered(std::move(key)); });
}

QCoro::Task<std::optional<QString>> pickOption(QWidget *context, QList<ChoiceOption> options, QString title,
                                               QString current)
{
    return ChoiceDialog::ask(context, std::move(options), std::move(title), std::move(current));
}

QCoro::Task<std::optional<QString>> ChoiceDialog::ask(QWidget *context, QList<ChoiceOption> options, QString title,
                                                      QString current)
{
    // Without a context there is no window to cover, so the answer is the same as for Back.
    if (!context)
        co_return std::nullopt;
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<ChoiceDialog> dialog = new ChoiceDialog(title, options, current, host);
    dialog->setObjectName(QStringLiteral("choice-dialog"));
    dialog->enter(context, dialog->focusProxy());
    const auto answer = co_await qCoro(dialog.data(), &ChoiceDialog::answered);
    co_return answer;
}
