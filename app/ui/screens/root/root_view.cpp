/*
 * Builds the application's widget tree and keeps it in step with the window's size, the interface
 * scale, the language and the region. A changed language runs build() again, which replaces the
 * whole frame, while a changed scale keeps the widgets and refreshes them in place. Keys arrive in
 * two ways, passed up to keyPressEvent or caught on the window by eventFilter, and both end in
 * handleKey. The pointers to the page host, navigator, root page and storage host belong to the
 * current frame, so callers must fetch them again after a rebuild.
 */
#include "ui/screens/root/root_view.h"

#include "i18n.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "state/first_run.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/navigator_observer.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/tv_guide_key.h"
#include "ui/screens/player/player_page_host.h"
#include "ui/screens/root/app_root.h"
#include "ui/screens/root/storage_status_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

RootView::RootView(RootScreens screens, QWidget *parent) : QWidget(parent), m_screens(std::move(screens))
{
    setObjectName(QStringLiteral("playerApp"));
    setFocusPolicy(Qt::NoFocus);
    AppScope::of(this);
    if (UiScale *scale = UiScale::current())
        connect(scale, &UiScale::changed, this, &RootView::scaleChanged);
    if (ThemeState *theme = ThemeState::current())
        connect(theme, &ThemeState::changed, this, qOverload<>(&QWidget::update));
    // A new interface language builds the whole view again, so every text is translated anew.
    connect(&AppScope::read(this).appearance().language(), &I18n::epochChanged, this, [this] { build(); });
    build();
}

RootView::~RootView() = default;

const RootScreens *RootView::screensOf(const QWidget *widget)
{
    // The walk starts at the widget itself, and the result points into the root view found, so it
    // must not be kept beyond that view's life.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *root = qobject_cast<const RootView *>(w))
            return &root->m_screens;
    }
    return nullptr;
}

void RootView::build()
{
    // The old frame is hidden at once but deleted only from the event loop, because the language
    // change may have been started by a widget inside it that is still running its handler.
    if (m_frame) {
        m_frame->hide();
        m_frame->deleteLater();
    }
    m_builtScale = Ui::scale();
    // The direction is set before any child is made, so the new widgets inherit it.
    applyDirection();
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("rootFrame"));
    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);

    // The page host holds the program's one navigator, so the player opens over every page.
    m_pages = new PlayerPageHost(m_frame, m_screens.pages);
    m_navigator = m_pages->navigator();
    m_navigator->setObserver(std::make_unique<PerfObserver>());
    m_root = new AppRoot(m_screens, m_navigator);
    m_navigator->setRoot(m_root);
    QWidget *layered = m_pages;
    // Each layer wraps the result of the one before, so the list runs from the inside out: guide
    // key, link host, then reminder. An empty maker is skipped.
    for (const RootScreens::Layer &layer : {m_screens.guideKey, m_screens.linkHost, m_screens.reminderHost}) {
        if (layer)
            layered = layer(layered);
    }
    m_storage = new StorageStatusHost(layered, m_frame);
    auto *group = new TvGroup(m_storage, m_frame);
    frameLayout->addWidget(group);
    placeInset();
    // A child added to a parent that is already visible stays hidden until shown, which is the
    // case on every rebuild while the window is open.
    m_frame->show();
    refresh();
}

void RootView::placeInset()
{
    if (!m_frame)
        return;
    const QMarginsF inset = Ui::tvSafe();
    m_frame->setGeometry(rect().marginsRemoved(inset.toMargins()));
}

QString RootView::localeNameFor(const QLocale &language, const std::optional<QString> &regionCode)
{
    // German with region "at" gives "de_AT"; with "840", which is not two letters long, or with no
    // region it gives "de".
    const QString code = QLocale::languageToCode(language.language());
    if (!regionCode || regionCode->size() != 2 || QLocale::codeToTerritory(*regionCode) == QLocale::AnyTerritory)
        return code;
    return code + u'_' + regionCode->toUpper();
}

// Arabic reads right to left: the whole window follows, the dialogs and notices over it included,
// and every widget made from here on starts in that direction. The direction is the widgets'
// alone: painters keep the application's, so what paints itself mirrors by its own widget's.
void RootView::applyDirection()
{
    const Qt::LayoutDirection direction = I18n::rtl() ? Qt::RightToLeft : Qt::LeftToRight;
    for (QWidget *w : {static_cast<QWidget *>(this), window()}) {
        // The attribute is tested too, because a direction that matches only by inheritance could
        // still change with the parent. When this view is its own window, the second pass finds
        // nothing to do.
        if (w->layoutDirection() != direction || !w->testAttribute(Qt::WA_SetLayoutDirection))
            w->setLayoutDirection(direction);
    }
}

void RootView::refresh()
{
    applyDirection();
    const QString name = localeNameFor(I18n::locale(), AppScope::read(this).firstRun().regionCode());
    // Setting a locale sends change events down the widget tree, so it is done only when the name
    // differs.
    if (name != m_localeName) {
        m_localeName = name;
        setLocale(QLocale(name));
    }
    update();
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scale is resolved from the new size before the inset is placed. If the scale changes,
    // its signal leads to scaleChanged.
    if (UiScale *scale = UiScale::current()) {
        scale->resolve(QSizeF(size()));
        scale->setTextScale(1.0);
        scale->applyFocusStyle();
    }
    placeInset();
}

void RootView::scaleChanged()
{
    const double scale = Ui::scale();
    if (scale == m_builtScale && !std::isnan(scale))
        return;
    m_builtScale = scale;
    rebuildAfterFrame();
}

// Every length below was computed from the old scale: once the current frame has ended, every
// view is laid out, restyled and painted again, and those that follow the state refresh.
void RootView::rebuildAfterFrame()
{
    // Several scale changes before the timer fires share one pass. The flag is cleared first
    // inside it, so a change made during the pass queues another.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        placeInset();
        const QList<QWidget *> views = findChildren<QWidget *>();
        for (QWidget *view : views) {
            // Views need no common base class: having a slot named refresh() is enough to be
            // called here, so renaming such a slot silently drops the view from the pass.
            if (view->metaObject()->indexOfSlot("refresh()") >= 0)
                QMetaObject::invokeMethod(view, "refresh");
            view->updateGeometry();
            view->update();
        }
    });
}

QWidget *RootView::focusedTextField()
{
    QWidget *focus = QApplication::focusWidget();
    // The nearest editor above the focus decides. A read-only line edit inside a TvTextField
    // therefore gives null, and the walk stops at the window so a dialog never finds a field of
    // its parent.
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (const auto *line = qobject_cast<QLineEdit *>(w))
            return line->isReadOnly() ? nullptr : w;
        if (const auto *plain = qobject_cast<QPlainTextEdit *>(w))
            return plain->isReadOnly() ? nullptr : w;
        if (const auto *rich = qobject_cast<QTextEdit *>(w))
            return rich->isReadOnly() ? nullptr : w;
        if (qobject_cast<TvTextField *>(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool RootView::activateFocused()
{
    auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void RootView::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

// Returns true when the key is used up.
bool RootView::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Repeats count: holding Back walks down the stack. The first page is never popped.
        if (m_navigator && m_navigator->depth() > 1 && !m_navigator->hasOverlay())
            m_navigator->pop();
        // Escape is used up even when nothing was popped, on the first page or under an overlay.
        event->accept();
        return true;
    }
    if (key == Qt::Key_Select) {
        // A held key is swallowed but acts only on the first press, so holding it cannot click a
        // button repeatedly.
        if (!event->isAutoRepeat()) {
            if (QWidget *field = focusedTextField()) {
                QGuiApplication::inputMethod()->show();
                Q_EMIT keyboardRequested(field);
            } else {
                activateFocused();
            }
        }
        event->accept();
        return true;
    }
    if (TvKeys::isEnter(key)) {
        if (!event->isAutoRepeat())
            activateFocused();
        event->accept();
        return true;
    }
    // With focus the guide key's layer has seen the key already; without, it never does.
    if (m_screens.guideKey && !QApplication::focusWidget() && isTvGuideKey(event, nullptr) && openTvGuide(m_navigator)) {
        event->accept();
        return true;
    }
    return false;
}

bool RootView::eventFilter(QObject *watched, QEvent *event)
{
    // With a focus widget the key goes there first and reaches keyPressEvent if unused; handling
    // it here as well would act twice, such as popping two pages.
    if (watched == m_window && event->type() == QEvent::KeyPress && !QApplication::focusWidget() && isVisible())
        return handleKey(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *top = window();
    if (top == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    // The filter follows the view when it moves to another window. When the view is itself the
    // window, keys reach it directly and no filter is needed.
    m_window = top != this ? top : nullptr;
    if (m_window)
        m_window->installEventFilter(this);
    applyDirection();
}

void RootView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), N3::bg());
}
