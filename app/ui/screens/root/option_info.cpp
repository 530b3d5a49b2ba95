/*
 * Attaches help to option widgets: a title is looked up in the help map, and a hit either wraps
 * the view in an OptionInfo that takes over its place or adds an icon button beside the title. The
 * wrapper watches the view's widget subtree through an event filter, so the menu key and, where
 * asked for, a held mouse press lead to the same dialog as the icon. The dialog runs as a detached
 * coroutine whose answer may push a guide page. Lookups use the untranslated title; translation
 * happens when text is shown or, in autoHelp, compared.
 */
#include "ui/screens/root/option_info.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/ecma_regex.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/root/root_view.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

// The small information icon beside an option's title.
class InfoButton final : public QAbstractButton
{
public:
    explicit InfoButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("optionInfoButton"));
        setFocusPolicy(Qt::NoFocus);
        TvFocusPolicy::setSkipTraversal(this);
        setCursor(Qt::PointingHandCursor);
        const int side = qRound(Ui::u(20));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        IconGlyphs::paint(p, QRectF(rect()), Glyph{QStringLiteral("info")}, N3::muted());
    }
};

// The view must not be null. For anything but a button only a direct child label counts, so a
// title nested one widget deeper gives an empty string.
QString viewTitle(const QWidget *view)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(view))
        return button->text();
    if (const auto *label = view->findChild<QLabel *>(QStringLiteral("optionTitle"), Qt::FindDirectChildrenOnly))
        return label->text();
    return {};
}

} // namespace

// "Home card 2" is looked up as "Home card", while "Home card 4" fails the pattern and is looked
// up as it stands. The first matching entry is returned as a copy.
std::optional<OptionHelp> OptionInfo::infoFor(const QString &title)
{
    static const QRegularExpression homeCard = Ecma::regex(u"^Home card [123]$");
    const QString key = homeCard.match(title).hasMatch() ? QStringLiteral("Home card") : title;
    for (const OptionHelp &entry : helpMap()) {
        if (entry.title == key)
            return entry;
    }
    return std::nullopt;
}

// The title is taken by value because the coroutine needs it after the caller has returned.
QCoro::Task<void> OptionInfo::showHelp(QWidget *context, QString title)
{
    const std::optional<OptionHelp> help = infoFor(title);
    if (!help || !context)
        co_return;
    // The context can be destroyed while the dialog is open; this pointer then turns null and the
    // code after the wait stops.
    QPointer<QWidget> from(context);
    QList<DialogChoice> choices;
    if (help->guide)
        choices << DialogChoice{QStringLiteral("guide"), Luro::tr(QStringLiteral("Open the guide")),
                                QStringLiteral("optionInfoGuide"), false, false};
    choices << DialogChoice{QStringLiteral("ok"), Luro::tr(QStringLiteral("OK")), QStringLiteral("optionInfoOk"), true,
                            true};
    auto ask = OverlayDialog::ask(context, Luro::tr(title), Luro::tr(help->text), choices,
                                  QStringLiteral("optionInfo"));
    const std::optional<QString> answer = co_await std::move(ask);
    // An answer without a value also compares unequal to "guide", so it ends here just as OK does.
    if (answer != QStringLiteral("guide") || !from)
        co_return;
    Navigator *nav = Navigator::of(from);
    const RootScreens *screens = RootView::screensOf(from);
    if (!nav || !screens || !screens->helpGuide)
        co_return;
    // The guide is present here, since the choice with this id is added only when the entry has
    // one.
    detach(nav->push(screens->helpGuide(*help->guide, nav), fadeRoute(QStringLiteral("GuideScreen"))),
           QStringLiteral("Help guide"));
}

OptionInfo::OptionInfo(QString title, QWidget *view, bool longPress)
    : m_title(std::move(title)), m_view(view), m_longPress(longPress)
{
    setObjectName(QStringLiteral("optionInfo"));
    setFocusPolicy(Qt::NoFocus);
    TvFocusPolicy::setSkipTraversal(this);
    QWidget *parent = view->parentWidget();
    QLayout *holder = parent ? parent->layout() : nullptr;
    // The wrapper takes this rectangle itself when no layout manages the view.
    const QRect place = view->geometry();
    if (parent)
        setParent(parent);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // replaceWidget hands back the layout item that held the view, and the caller owns it.
    // Deleting the item leaves the view itself alive.
    if (holder && holder->indexOf(view) >= 0)
        delete holder->replaceWidget(view, this);
    else
        setGeometry(place);
    // This makes the view a child of the wrapper. Done before the swap above, it would take the
    // view out of the old layout and lose its position there.
    layout->addWidget(view);
    // Without longPress m_hold stays null, which the mouse cases of eventFilter test for.
    if (longPress) {
        m_hold = new QTimer(this);
        m_hold->setSingleShot(true);
        m_hold->setInterval(kLongPressMs);
        connect(m_hold, &QTimer::timeout, this, &OptionInfo::open);
    }
    follow(view);
}

// Watches the keys and presses of the view and of everything inside it, now and later.
void OptionInfo::follow(QObject *object)
{
    // Following an object twice does no harm: Qt keeps one installation of a filter per object.
    object->installEventFilter(this);
    for (QObject *child : object->children()) {
        if (child->isWidgetType())
            follow(child);
    }
}

// The caller has to go on with the returned widget, which may be a new parent of the view.
QWidget *OptionInfo::wrap(const QString &title, QWidget *view, bool longPress)
{
    if (!view || !infoFor(title))
        return view;
    return new OptionInfo(title, view, longPress);
}

void OptionInfo::open()
{
    detach(showHelp(this, m_title), QStringLiteral("Option help"));
}

bool OptionInfo::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!TvKeys::isMenu(key->key()))
            break;
        // A held key sends repeats. Only the first press opens the dialog, but the repeats are
        // consumed too, so the view doesn't see them.
        if (!key->isAutoRepeat())
            open();
        return true;
    }
    case QEvent::ChildAdded:
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
            follow(child);
        break;
    // A press starts the wait and still reaches the view. Released after 300 ms, it stops the
    // timer; held for the full 500 ms, it opens the help.
    case QEvent::MouseButtonPress:
        if (m_hold)
            m_hold->start();
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
        if (m_hold && m_hold->isActive())
            m_hold->stop();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The filter sits on the view and its children, not on the wrapper, so a menu key delivered to the
// wrapper itself is handled here by the same rule.
void OptionInfo::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isMenu(event->key())) {
        if (!event->isAutoRepeat())
            open();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget *OptionInfo::button(const QString &title, QWidget *parent)
{
    auto *button = new InfoButton(parent);
    button->setToolTip(Luro::tr(QStringLiteral("More information")));
    QPointer<InfoButton> self(button);
    // The title is captured untranslated, because showHelp uses it as the lookup key.
    connect(button, &QAbstractButton::clicked, button, [self, title] {
        if (self)
            detach(showHelp(self, title), QStringLiteral("Option help"));
    });
    return button;
}

QWidget *OptionInfo::titleWith(const QString &title, QWidget *extra, QWidget *parent)
{
    // The label starts without a parent: it goes either to the given parent or, through the
    // layout, to the row.
    auto *label = new QLabel(Luro::tr(title));
    label->setObjectName(QStringLiteral("optionTitle"));
    const bool help = infoFor(title).has_value();
    if (!help && !extra) {
        label->setParent(parent);
        return label;
    }
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("optionTitleRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(qRound(Ui::u(6)));
    // The stretch gives the spare width to the title, so the icon and the extra sit after it at
    // the row's end.
    layout->addWidget(label, 1);
    if (help)
        layout->addWidget(button(title, row));
    if (extra)
        layout->addWidget(extra);
    return row;
}

QWidget *OptionInfo::autoHelp(QWidget *view)
{
    // Catches both a wrapper and a view already directly inside one, so that repeated calls don't
    // nest wrappers.
    if (!view || qobject_cast<OptionInfo *>(view) || qobject_cast<OptionInfo *>(view->parentWidget()))
        return view;
    const QString text = viewTitle(view);
    if (text.isEmpty())
        return view;
    for (const OptionHelp &entry : helpMap()) {
        // The wrapper gets the map's English title, not the text found on the view, since infoFor
        // could not look up a translation.
        if (Luro::tr(entry.title) == text)
            return new OptionInfo(entry.title, view, true);
    }
    return view;
}
