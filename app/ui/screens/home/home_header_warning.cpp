/*
 * Shows a tinted panel naming the TV accounts that are down, with a button that retries them.
 * refresh() takes the names from the live lists and writes the sentence; the constructor leaves
 * the text empty until then. A press starts a detached retry that reports nothing back to the
 * panel, so the text changes only at the next refresh.
 */
#include "ui/screens/home/home_header_warning.h"

#include "i18n.h"
#include "platform/detach.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/home_header_button.h"
#include "ui/screens/home/home_header_named.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

// Shows the warning icon in the danger colour.
class WarningIcon final : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return QSize(HomeHeaders::px(24), HomeHeaders::px(24)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        IconGlyphs::paint(p, QRectF(rect()), Glyph{QStringLiteral("warning")}, N3::danger());
    }
};

// Whatever the retry finds shows through the state on the next refresh; its errors go nowhere.
QCoro::Task<void> retryQuietly(QPointer<AppState> state)
{
    try {
        // The call itself is inside the try as well, so an error thrown before the first
        // suspension is swallowed like one from the awaited task.
        auto retrying = state->accounts().retryLive();
        co_await std::move(retrying);
    } catch (...) {
    }
}

} // namespace

DownWarning::DownWarning(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("home-down-warning"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(HomeHeaders::px(14), HomeHeaders::px(10), HomeHeaders::px(14), HomeHeaders::px(10));
    row->setSpacing(HomeHeaders::px(12));
    auto *icon = new WarningIcon(this);
    icon->setFixedSize(HomeHeaders::px(24), HomeHeaders::px(24));
    row->addWidget(icon);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("down-warning-text"));
    m_text->setWordWrap(true);
    m_text->setFont(Layout::textFont(14));
    // The stretch of 1 gives the text the width left by the icon and button, and the sentence
    // wraps within it.
    row->addWidget(m_text, 1);

    HeaderButtonFace::Shape shape;
    shape.iconSize = 18;
    shape.padding = {12, 8, 14, 8};
    auto *face = new HeaderButtonFace(Glyph{QStringLiteral("refresh")}, QStringLiteral("Try again"), shape, HeaderLooks::outlined);
    // The press handler holds a guarded pointer, so a press handled after the panel is destroyed
    // does nothing.
    QPointer<DownWarning> self = this;
    m_retry = makeHeaderButton(QStringLiteral("down-warning-retry"), face, [self] {
        if (!self)
            return;
        // The state is looked up at the press rather than stored, so the panel holds no pointer to
        // it between refreshes.
        detach(retryQuietly(&AppScope::read(self)), QStringLiteral("TV accounts retry"));
    }, 1.04);
    row->addWidget(new TvGroup(m_retry, this));
}

QString DownWarning::sentence(const QStringList &down)
{
    const QString names = down.join(QStringLiteral(" & "));
    // One name takes the singular sentence; two such as "A" and "B" are joined to "A & B" and take
    // the plural. An empty list would also take the plural, with nothing where the names belong,
    // so pass at least one name.
    if (down.size() == 1)
        return Luro::tr(QStringLiteral("{0} isn't working right now. Its channels are hidden until it's back; your other accounts still play."),
                        {names});
    return Luro::tr(QStringLiteral("{0} aren't working right now. Their channels are hidden until they're back."), {names});
}

void DownWarning::refresh(AppState &state)
{
    m_text->setText(sentence(state.liveLists().liveDown()));
    // The colour is read again at each refresh, so the label follows a changed theme without being
    // rebuilt.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, N3::text());
    m_text->setPalette(palette);
}

QString DownWarning::text() const
{
    return m_text->text();
}

void DownWarning::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The fill and border use the danger colour at 0.14 and 0.6 opacity, so the page behind shows
    // through; both are read at each paint.
    PanelDecoration{{{0, N3::withOpacity(N3::danger(), 0.14)}}, {N3::withOpacity(N3::danger(), 0.6), 1}, Ui::u(12), std::nullopt}
        .paint(p, QRectF(rect()));
}
