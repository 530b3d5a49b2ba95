/*
 * Drives the browse page of one media kind: a header row with the controls, a search field, a row
 * of group chips and a body that holds the titles or a notice in their place. Almost every change
 * ends in refresh(), which reads the shared app state, decides between the page's own widgets and
 * a full-page special view, and then updates header, field, chips and body in that order. The
 * costlier parts keep a key of what they last showed and are rebuilt when it differs, so calling
 * refresh() often is cheap and leaves focus alone. Loads, searches and dialogs run as detached
 * coroutines, which hold guarded pointers because the page may be gone when they resume.
 */
#include "ui/screens/films/browse_screen.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/settings/settings_store.h"
#include "services/sources/title_cleaner.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogue_search.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/navigation/page_host.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/films/browse_rules.h"
#include "ui/screens/films/browse_views.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/vod_cascade_view.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/cabinet/cabinet_screen.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

QWidget *makeVodCascade(MediaKind kind, const QString &presentation, std::function<void()> onBack, QWidget *parent)
{
    return new VodCascadeView(kind, presentation, std::move(onBack), parent);
}

namespace {

const QString kBrowseContext = QStringLiteral("Browse");

// One line of text cut with an ellipsis at its width; it gives way when its row is short.
class BrowseTitleLabel final : public QLabel
{
public:
    BrowseTitleLabel(const QFont &font, const QColor &colour)
    {
        setFont(font);
        m_colour = colour;
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // The label keeps the whole text and cuts it while painting, so a label that grows wider shows
    // more again without being told the text anew.
    void setFullText(const QString &text)
    {
        setText(text);
        update();
    }
    QSize sizeHint() const override
    {
        // Asks for room for the uncut text plus 2 spare pixels, so that text which just fits is
        // not elided.
        return QSize(fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height());
    }
    // A minimum width of zero lets the layout squeeze the label below its text width; with
    // QLabel's own minimum the title would push the header's buttons instead.
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(m_colour);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

private:
    QColor m_colour;
};

QLabel *browseMutedLabel(const QString &text, qreal size, int weight = QFont::Normal)
{
    auto *label = new QLabel(text);
    label->setFont(Layout::textFont(size, weight));
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
    return label;
}

QWidget *browseGap(qreal width)
{
    auto *w = new QWidget;
    w->setFixedWidth(qRound(width));
    return w;
}

// Runs a forced load, keeping its failure from the crash reports: the load state tells it.
QCoro::Task<void> loadQuietly(QCoro::Task<void> task)
{
    // Swallowing everything here means that a caller awaiting this task always gets control back.
    // forcedLoad() relies on that to clear its flag after a load that failed.
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

// ---- BrowseSortButton ------------------------------------------------------------------------

class BrowseSortButton::Face final : public QWidget
{
public:
    explicit Face(BrowseSortButton *button) : QWidget(button), m_button(button)
    {
        // The face lies over the button, so mouse events have to pass through it to reach the tile
        // that handles the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return m_button->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_button->isLit()) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::withOpacity(N3::text(), 0.08));
            p.drawRoundedRect(QRectF(rect()), Ui::u(12), Ui::u(12));
        }
        const qreal icon = Ui::u(22);
        const qreal pad = Ui::u(10);
        IconGlyphs::paint(p, QRectF(pad, (height() - icon) / 2, icon, icon), Glyph{QStringLiteral("sort")}, N3::muted());
        // The compact face is the icon alone; sizeHint() leaves out the label's width in the same
        // case, and the two have to stay in step.
        if (m_button->compact())
            return;
        p.setFont(Layout::textFont(14, 600));
        p.setPen(N3::muted());
        p.drawText(QRectF(pad + icon + Ui::u(6), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_button->label());
    }

private:
    BrowseSortButton *m_button;
};

BrowseSortButton::BrowseSortButton(std::function<void()> action, QWidget *parent) : FocusTile(parent), m_face(new Face(this))
{
    setObjectName(QStringLiteral("browse-sort"));
    setToolTip(Luro::tr(QStringLiteral("Sort")));
    setAccessibleName(Luro::tr(QStringLiteral("Sort")));
    setContent(m_face);
    setOnTap(std::move(action));
    setFocusedScale(1);
    setRing(true);
    setRadius(Ui::u(12));
    // The lit background is painted by the face, not by the tile, so the face has to repaint when
    // the lit state changes.
    connect(this, &FocusTile::litChanged, m_face, [this] { m_face->update(); });
}

// Called on every header refresh, so an unchanged label and mode return at once. On a change both
// the button and its face announce a new size, because the face takes its hint from the button.
void BrowseSortButton::setFace(const QString &label, bool compact)
{
    if (label == m_label && compact == m_compact)
        return;
    m_label = label;
    m_compact = compact;
    updateGeometry();
    m_face->updateGeometry();
    m_face->update();
}

QSize BrowseSortButton::sizeHint() const
{
    // In Ui units the compact width is 10 + 22 + 10 = 42, the same as the height, which makes a
    // square. With a label, 6 and the measured text are added, and the sum is rounded up so that a
    // fraction of a pixel never cuts the last letter. The paddings, icon size and font repeat
    // those in the face's paintEvent().
    const qreal pad = Ui::u(10);
    qreal width = pad + Ui::u(22) + pad;
    if (!m_compact)
        width += Ui::u(6) + QFontMetricsF(Layout::textFont(14, 600)).horizontalAdvance(m_label);
    return QSize(qCeil(width), qRound(Ui::u(42)));
}

// ---- BrowseScreen ----------------------------------------------------------------------------

BrowseScreen::BrowseScreen(MediaKind kind, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("BrowseScreen-") + mediaKindName(kind));
    TvFocusPolicy::markScope(this);
    installEventFilter(new TvFocusPolicy(this));
    // The lambda looks the state up when a search runs and not now, since in the constructor the
    // page may not yet be placed where the state can be found.
    m_searchFunction = [this](QString query, MediaKind of) {
        return state().search().find(std::move(query), {of}, BrowseRules::kSearchResults);
    };
}

// The offer goes before the sign-in services it was made with.
BrowseScreen::~BrowseScreen()
{
    // Left to Qt, the offer would go with the other child widgets in the QWidget destructor, which
    // runs after the members of this class, m_signIn among them, are already destroyed.
    delete m_offer;
}

AppState &BrowseScreen::state() const
{
    // Looked up through this widget at each call, so it may be used only while the page exists. A
    // coroutine that needs the state after a wait takes its own guarded pointer first.
    return AppScope::read(this);
}

void BrowseScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), N3::bg());
}

// The widgets are made on the first show and not in the constructor, because both build() and
// refresh() look up sizes and state through this widget. Later shows skip all that and only settle
// the focus.
void BrowseScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_built) {
        build();
        AppScope::of(this);
        refresh();
        QTimer::singleShot(0, this, &BrowseScreen::firstLoad);
    }
    // Posted, so that it runs once the show is finished and the children count as visible. Focus
    // is left alone when a visible widget outside this page has it, such as a button of a dialog;
    // focus on the window or on the page itself counts as free.
    QTimer::singleShot(0, this, [this] {
        const QWidget *focus = QApplication::focusWidget();
        const bool elsewhere = focus && focus->isVisible() && focus != window() && !isAncestorOf(focus) && focus != this;
        if (isVisible() && !elsewhere && !focusInPage())
            takeFirstFocus();
    });
}

// The width decides the field's place, the compact buttons and the split or preview layouts, so a
// resize goes through refresh(). Resizes that come before the first show are ignored, as there are
// no widgets yet.
void BrowseScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_built)
        refresh();
}

// Makes the lasting frame of the page, once. The View button, the chips and the body are not made
// here: the refresh functions add them to the layouts prepared below, so those must exist before
// the first refresh().
void BrowseScreen::build()
{
    m_built = true;
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_own = new QWidget;
    m_own->setObjectName(QStringLiteral("browse-page"));
    m_stack->addWidget(m_own);
    auto *column = new QVBoxLayout(m_own);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const int gutter = qRound(Layout::gutter(this));

    // The header row.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("browse-header"));
    m_header = new QHBoxLayout(header);
    m_header->setContentsMargins(gutter, qRound(Ui::u(18)), gutter, qRound(Ui::u(6)));
    m_header->setSpacing(0);
    m_back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    m_back->setObjectName(QStringLiteral("browse-back"));
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    m_header->addWidget(m_back);
    m_backGap = browseGap(Ui::u(6));
    m_header->addWidget(m_backGap);
    auto *title = new BrowseTitleLabel(Layout::textFont(28, 900), N3::text());
    title->setObjectName(QStringLiteral("browse-title"));
    title->setFullText(Luro::tr(BrowseRules::kindTitle(m_kind)));
    m_title = title;
    m_header->addWidget(m_title, 0);
    m_header->addWidget(browseGap(Ui::u(12)));
    m_count = browseMutedLabel(QString(), 16);
    m_count->setObjectName(QStringLiteral("browse-count"));
    m_header->addWidget(m_count);
    m_countGap = browseGap(Ui::u(16));
    m_header->addWidget(m_countGap);
    // The View button's place: index 6 of the row.
    m_header->addStretch(1);
    m_fieldSlot = new QWidget;
    auto *slotRow = new QHBoxLayout(m_fieldSlot);
    slotRow->setContentsMargins(0, 0, 0, 0);
    m_fieldSlot->setFixedWidth(qRound(Ui::u(300)));
    m_header->addWidget(m_fieldSlot);
    m_header->addWidget(browseGap(Ui::u(8)));
    m_sort = new BrowseSortButton([this] { pickSort(); });
    m_header->addWidget(m_sort);
    m_refresh = makeIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh"), N3::text());
    m_refresh->setObjectName(QStringLiteral("browse-refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { forcedLoad(); });
    m_header->addWidget(m_refresh);
    column->addWidget(header);

    // The search field, in the header or on its own row.
    m_fieldBox = new QWidget;
    // The box is given no parent here. The first placeField() finds that its parent is neither the
    // header slot nor the separate row and puts it into the right one.
    m_fieldBox->setObjectName(QStringLiteral("browse-search"));
    auto *fieldRow = new QHBoxLayout(m_fieldBox);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(qRound(Ui::u(6)));
    auto *searchIcon = new QLabel(QStringLiteral("search"));
    searchIcon->setFont(IconGlyphs::font(Ui::u(22)));
    searchIcon->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
    fieldRow->addWidget(searchIcon);
    m_field = new TvTextField;
    m_field->setObjectName(QStringLiteral("browse-search-field"));
    m_field->setPlaceholderText(Luro::tr(BrowseRules::searchHint(m_kind)));
    m_field->setTextInputAction(TvTextField::Action::search);
    m_field->setOnChanged([this](const QString &text) { search(text); });
    fieldRow->addWidget(m_field, 1);
    m_clear = makeIconButton(QStringLiteral("close"), QStringLiteral("Clear"), N3::muted());
    m_clear->setObjectName(QStringLiteral("browse-search-clear"));
    m_clear->hide();
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // Read before the search is cleared, since search() hides this button and a hidden widget
        // loses the focus. The field then takes it over, so a remote is not left without a focused
        // control.
        const bool hadFocus = m_clear->hasFocus();
        m_field->setText(QString());
        search(QString());
        if (hadFocus)
            m_field->setFocus(Qt::OtherFocusReason);
    });
    fieldRow->addWidget(m_clear);
    m_fieldRow = new QWidget;
    m_fieldRow->setObjectName(QStringLiteral("browse-search-row"));
    auto *ownRow = new QHBoxLayout(m_fieldRow);
    ownRow->setContentsMargins(gutter, 0, gutter, qRound(Ui::u(6)));
    column->addWidget(m_fieldRow);

    // The chip row.
    m_chipBox = new QWidget;
    m_chipBox->setObjectName(QStringLiteral("browse-chips"));
    // The height is 52 + 2 * 6 = 64 Ui units. Each part is rounded by itself, exactly as the
    // margins below are, so the chips are left with the full 52 after rounding.
    m_chipBox->setFixedHeight(qRound(Ui::u(52)) + 2 * qRound(Ui::u(6)));
    auto *chipOuter = new QVBoxLayout(m_chipBox);
    chipOuter->setContentsMargins(0, qRound(Ui::u(6)), 0, qRound(Ui::u(6)));
    m_chipScroll = new QScrollArea;
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    // The scroll area must not become a focus stop of its own between the header and the chips.
    m_chipScroll->setFocusPolicy(Qt::NoFocus);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_chipScroll->viewport()->setAutoFillBackground(false);
    auto *chipContent = new QWidget;
    chipContent->setAutoFillBackground(false);
    // The arrows are taken below the scroll area, which would scroll by them.
    chipContent->installEventFilter(new TvFocusPolicy(chipContent));
    m_chipLayout = new QHBoxLayout(chipContent);
    m_chipLayout->setContentsMargins(gutter, 0, gutter, 0);
    m_chipLayout->setSpacing(qRound(Ui::u(8)));
    // This stretch stays the last item of the row and holds the chips to the left. refreshChips()
    // counts on it when it inserts at count() - 1.
    m_chipLayout->addStretch(1);
    m_chipScroll->setWidget(chipContent);
    chipContent->setAutoFillBackground(false); // setWidget turned it on
    chipOuter->addWidget(m_chipScroll);
    column->addWidget(m_chipBox);
    // Focus coming into the row from outside lands on the chip in force.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Moves within the row are left alone, or the arrows could never leave the selected chip.
        // The same test ends the recursion: the setFocus() below raises this signal again, but
        // then the old widget is already in the row.
        if (!now || !m_chipBox->isAncestorOf(now) || (old && m_chipBox->isAncestorOf(old)))
            return;
        for (FocusTile *chip : std::as_const(m_chips)) {
            if (chip != now && chipFaceOf(chip) && chipFaceOf(chip)->isSelected()) {
                chip->setFocus(Qt::OtherFocusReason);
                revealGently(chip);
                return;
            }
        }
    });

    // The body.
    auto *bodyBox = new QWidget;
    bodyBox->setObjectName(QStringLiteral("browse-body"));
    m_bodyColumn = new QVBoxLayout(bodyBox);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bodyBox, 1);
}

void BrowseScreen::firstLoad()
{
    // loadAndPrepare() deals with a failed load itself; the empty handler drops whatever else may
    // be thrown, such as from preparing the search.
    detach(loadAndPrepare(), kBrowseContext, [](const std::exception_ptr &) {});
}

QCoro::Task<void> BrowseScreen::loadAndPrepare()
{
    // Both guards are made before the first wait. After it neither the page nor the state may be
    // touched without checking them.
    QPointer<BrowseScreen> self(this);
    QPointer<AppState> st = &state();
    try {
        auto loading = st->catalogues().ensureLoaded(m_kind);
        co_await std::move(loading);
    } catch (...) {
        // The load state carries the failure.
    }
    // Reached after a failed load as well, because the exception was swallowed above.
    if (self && st)
        st->search().prepare({m_kind});
}

// Brings the whole page in line with the state and may be called at any time: it does nothing
// before build() or while another call is running. That second test matters because showing,
// hiding and moving widgets can send a resize back into this function.
void BrowseScreen::refresh()
{
    if (!m_built || m_inRefresh)
        return;
    // Every return below has to clear this flag first, or the page would never refresh again.
    m_inRefresh = true;
    AppState &s = state();
    Catalogues &catalogues = s.catalogues();
    const LoadState load = catalogues.stateOf(m_kind);

    // A kind never loaded is asked for after the frame while the page is still there.
    if (load == LoadState::idle && s.sources().vod() && !m_loadAsked) {
        // Several refreshes can happen before the timer fires; the flag keeps them from queuing
        // more than one request. It is cleared as the timer runs, so a kind that turns idle again
        // later can be asked for again.
        m_loadAsked = true;
        QTimer::singleShot(0, this, [this] {
            m_loadAsked = false;
            detach(loadQuietly(state().catalogues().ensureLoaded(m_kind)), kBrowseContext);
        });
    }

    const QString view = vodViewOf(s.settings(), m_kind);
    if (view == QLatin1String("cabinet")) {
        const MediaKind kind = m_kind;
        QPointer<BrowseScreen> self(this);
        showSpecial(Shown::cabinet, QStringLiteral("cabinet-") + mediaKindName(kind), [kind, self] {
            return new CabinetScreen(kind, [self] {
                if (self && self->m_onBack)
                    self->m_onBack();
            });
        });
        m_inRefresh = false;
        return;
    }
    // Unlike the cabinet, the cascade waits for a loaded catalogue. Until then control falls
    // through to the page's own widgets, whose body shows the spinner, or the error with its retry
    // button.
    if (view == QLatin1String("cascade") && load == LoadState::loaded) {
        const QString presentation = s.settings().browse().cascadePresentation(mediaKindName(m_kind));
        QPointer<BrowseScreen> self(this);
        const auto back = [self] {
            if (self && self->m_onBack)
                self->m_onBack();
        };
        const MediaKind kind = m_kind;
        // The presentation is part of the key, so changing that setting replaces the cascade,
        // while other refreshes keep the one on screen.
        showSpecial(Shown::cascade, QStringLiteral("cascade-") + presentation,
                    [this, kind, presentation, back] { return makeVodCascade(kind, presentation, back, this); });
        m_inRefresh = false;
        return;
    }
    if (m_shown != Shown::own) {
        // Asked before the special view is deleted, since deleting it takes the focus away with
        // it.
        const bool hadFocus = m_special && m_special->isAncestorOf(QApplication::focusWidget());
        m_shown = Shown::own;
        m_stack->setCurrentWidget(m_own);
        delete m_special;
        m_special = nullptr;
        m_specialKey.clear();
        // Posted because the chips and body are filled only further down; at this point there may
        // be nothing to land on.
        if (hadFocus)
            QTimer::singleShot(0, this, [this] {
                if (!focusInPage())
                    takeFirstFocus();
            });
    }

    const bool loaded = load == LoadState::loaded;
    refreshHeader(loaded);
    placeField();
    refreshChips(loaded);
    refreshBody();
    m_inRefresh = false;
    // The page holds the focus itself while there is no control to give it to, as takeFirstFocus()
    // does during a load. Once a refresh may have brought one, the focus is handed on; the test is
    // repeated in the timer because the focus can move in between.
    if (m_firstFocusGiven && QApplication::focusWidget() == this)
        QTimer::singleShot(0, this, [this] {
            if (QApplication::focusWidget() == this && isVisible())
                takeFirstFocus();
        });
}

// Puts a full-page view over the page's own widgets. The same kind of view with the same key is
// kept, so its inner state survives refreshes; anything else deletes the old view before make()
// builds the new one.
void BrowseScreen::showSpecial(Shown shown, const QString &key, const std::function<QWidget *()> &make)
{
    if (m_shown == shown && m_specialKey == key && m_special)
        return;
    const QWidget *focus = QApplication::focusWidget();
    // Covers focus in the page's own widgets as well as in the old special view, both of which are
    // about to disappear from sight. Focus held outside the page is not taken.
    const bool hadFocus = focus && isAncestorOf(focus);
    delete m_special;
    m_special = make();
    m_stack->addWidget(m_special);
    m_stack->setCurrentWidget(m_special);
    m_shown = shown;
    m_specialKey = key;
    if (hadFocus)
        m_special->setFocus(Qt::OtherFocusReason);
}

bool BrowseScreen::fieldInHeader() const
{
    return m_fieldBox && m_fieldBox->parentWidget() == m_fieldSlot;
}

// Asks whether the row itself was hidden and not whether it is visible, so the answer is also
// right while the page is off screen.
bool BrowseScreen::chipsShown() const
{
    return m_chipBox && !m_chipBox->isHidden();
}

// Chips are found by object name, which is "chip-all", "chip-my-list" or "chip-" followed by the
// category id. Returns null when there is no such chip, for instance after its category has left
// the catalogue.
FocusTile *BrowseScreen::chip(const QString &key) const
{
    for (FocusTile *c : m_chips) {
        if (c->objectName() == key)
            return c;
    }
    return nullptr;
}

QString BrowseScreen::bodyText() const
{
    return m_bodyLabel ? m_bodyLabel->text() : QString();
}

void BrowseScreen::refreshHeader(bool loaded)
{
    AppState &s = state();
    // The width thresholds here and in placeField() are measured on the window, not on the page.
    const int width = window()->width();
    const bool basic = s.settings().browse().dashboardLayout() == QLatin1String("basic");
    m_back->setVisible(basic);
    m_backGap->setVisible(basic);

    // Before the catalogue is loaded there is nothing to count. During a search the number is that
    // of the results, since shownList() returns those.
    m_count->setVisible(loaded);
    if (loaded)
        m_count->setText(QString::number(shownList().size()));

    const bool compact = width < BrowseRules::kButtonTextsFrom;
    // The View button gets its compact mode when it is made, so crossing the threshold replaces
    // it, and the focus is carried over to the new one.
    if (!m_viewButton || m_viewButton->compact() != compact) {
        const bool hadFocus = m_viewButton && m_viewButton->hasFocus();
        delete m_viewButton;
        QPointer<BrowseScreen> self(this);
        m_viewButton = new ViewButton([self] {
            if (self)
                detach(self->pickView(), kBrowseContext);
        }, compact);
        // Placed relative to the gap after the count, so the button returns to the same spot each
        // time it is replaced.
        m_header->insertWidget(m_header->indexOf(m_countGap) + 1, m_viewButton);
        if (hadFocus)
            m_viewButton->setFocus(Qt::OtherFocusReason);
    }
    m_sort->setFace(Luro::tr(BrowseRules::sortLabel(s.settings().browse().vodSort())), compact);
}

// There is one search field for both layouts, and it is moved between the header slot and its own
// row. Moving the same widget keeps the typed text and its connections when the window crosses the
// threshold.
void BrowseScreen::placeField()
{
    const bool inHeader = window()->width() >= BrowseRules::kFieldInHeaderFrom;
    QWidget *target = inHeader ? m_fieldSlot : m_fieldRow;
    m_fieldRow->setVisible(!inHeader);
    m_fieldSlot->setVisible(inHeader);
    m_clear->setVisible(!m_field->text().isEmpty());
    if (m_fieldBox->parentWidget() == target)
        return;
    const QWidget *focus = QApplication::focusWidget();
    const bool hadFocus = focus && m_fieldBox->isAncestorOf(focus);
    // Adding the box to the other layout changes its parent, which hides a widget and can cost it
    // the focus; hence the show() and the focus given back.
    target->layout()->addWidget(m_fieldBox);
    m_fieldBox->show();
    if (hadFocus)
        m_field->setFocus(Qt::OtherFocusReason);
}

// Works in two steps: the chips are rebuilt only when the categories have changed, then the
// selection is set on each call. Before a load the row is hidden and the old chips stay as they
// were; during a search it is hidden but still kept up to date.
void BrowseScreen::refreshChips(bool loaded)
{
    m_chipBox->setVisible(loaded && !m_results);
    if (!loaded)
        return;
    const QList<Category> categories = state().catalogues().categoriesOf(m_kind);
    QString shown;
    for (const Category &c : categories)
        shown += c.id + u'=' + c.name + u'|';
    // The key lists ids and names in order: categories 7 "Drama" and 9 "Comedy" give
    // "7=Drama|9=Comedy|". A renamed, moved, added or removed category therefore rebuilds the row.
    if (shown != m_chipsShown) {
        m_chipsShown = shown;
        const QWidget *focus = QApplication::focusWidget();
        // The chips are about to be deleted, so the focused one is remembered by name and looked
        // up again among the new ones. If its category is gone, the focus is not restored here.
        const QString focusedKey = focus && m_chipBox->isAncestorOf(focus) ? focus->objectName() : QString();
        qDeleteAll(m_chips);
        m_chips.clear();
        QPointer<BrowseScreen> self(this);
        const auto add = [&](const QString &key, const QString &label, const QString &icon, std::optional<QString> id) {
            FocusTile *c = makeChip(key, label, icon, false, [self, id] {
                if (self)
                    self->chooseGroup(id);
            });
            // Inserted just before the closing stretch: in an empty row count() is 1 and the first
            // chip goes to index 0, the next to 1, and so on.
            m_chipLayout->insertWidget(m_chipLayout->count() - 1, c);
            m_chips << c;
        };
        // No id stands for the whole catalogue. My List travels in the same optional as a reserved
        // id, which items() tells apart from real categories.
        add(QStringLiteral("chip-all"), Luro::tr(QStringLiteral("All")), QString(), std::nullopt);
        add(QStringLiteral("chip-my-list"), Luro::tr(QStringLiteral("My List")), QStringLiteral("favorite"), BrowseRules::kMyList);
        for (const Category &c : categories)
            add(QStringLiteral("chip-") + c.id, Luro::tr(c.name), QString(), c.id);
        if (!focusedKey.isEmpty()) {
            if (FocusTile *again = chip(focusedKey))
                again->setFocus(Qt::OtherFocusReason);
        }
    }
    // Done on every call, because the group can change while the categories stay the same. With
    // group "7" the chip named "chip-7" is selected and the others are cleared.
    for (FocusTile *c : std::as_const(m_chips)) {
        QString key = QStringLiteral("chip-all");
        if (m_group)
            key = *m_group == BrowseRules::kMyList ? QStringLiteral("chip-my-list") : QStringLiteral("chip-") + *m_group;
        chipFaceOf(c)->setSelected(c->objectName() == key);
    }
}

// Returns the titles of the chosen group in the chosen order, from a memo as long as its key
// holds. The reference points at that memo, whose content changes when a later call recomputes it,
// so shownList() hands out a copy.
const QList<MediaItem> &BrowseScreen::items()
{
    AppState &s = state();
    Catalogues &catalogues = s.catalogues();
    const VodSort sort = s.settings().browse().vodSort();
    const QList<MediaItem> all = catalogues.itemsOf(m_kind);
    // Under the rating sort the current minute goes into the key, so the order is worked out again
    // once the minute changes: second 119 gives 1 and second 120 gives 2. For the other sorts it
    // stays 0 and time never spoils the memo.
    const qint64 minute = sort == VodSort::rating ? s.clock().now().toSecsSinceEpoch() / 60 : 0;
    const bool mine = m_group == BrowseRules::kMyList;
    const QStringList myKeys = mine ? s.viewers().myList() : QStringList();
    const QString key = BrowseRules::itemsKey(m_group, sort, catalogues.catalogVersion(m_kind), all.constData(), all.size(),
                                              minute, myKeys);
    if (key == m_itemsKey)
        return m_itemsMemo;
    ++m_itemsComputed;
    if (mine) {
        // The catalogue is filtered by the saved keys and not the other way round, so a saved
        // title that the catalogue no longer has simply drops out. The order comes from
        // sortedPart(), not from the order of saving.
        const QSet<QString> wanted(myKeys.cbegin(), myKeys.cend());
        QList<MediaItem> kept;
        for (const MediaItem &item : all) {
            if (wanted.contains(item.key()))
                kept << item;
        }
        m_itemsMemo = catalogues.sortedPart(m_kind, kept);
    } else {
        m_itemsMemo = catalogues.sortedVod(m_kind, m_group);
    }
    m_itemsKey = key;
    return m_itemsMemo;
}

// What counts is whether there are results at all, not whether they hold anything: a search that
// found nothing shows an empty list and does not fall back to the group.
QList<MediaItem> BrowseScreen::shownList()
{
    return m_results ? *m_results : items();
}

// Names the place where a scroll offset is kept. The list view in group 7 gives "list|7", and with
// no group "list|*". The grid adds the sort, so each order has its own offset, while all searches
// in one view share a single one.
QString BrowseScreen::scrollKey(const QString &view) const
{
    if (m_results)
        return view + QStringLiteral("|search");
    QString key = view + u'|' + m_group.value_or(QStringLiteral("*"));
    if (view == QLatin1String("grid"))
        key += u'|' + vodSortName(state().settings().browse().vodSort());
    return key;
}

// Picks one body by load state and content: spinner, error, offer or empty text, or a view of the
// titles. Each branch compares its signature with the one on screen and returns if they match,
// which is what keeps scroll position and focus through repeated refreshes.
void BrowseScreen::refreshBody()
{
    AppState &s = state();
    Catalogues &catalogues = s.catalogues();
    const LoadState load = catalogues.stateOf(m_kind);
    const int windowWidth = window()->width();

    if (load == LoadState::idle || load == LoadState::loading) {
        if (m_bodySignature == QLatin1String("spinner"))
            return;
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        auto *spinner = new Spinner(40);
        spinner->setObjectName(QStringLiteral("browse-spinner"));
        spinner->setFixedSize(qRound(Ui::u(48)), qRound(Ui::u(48)));
        column->addWidget(spinner, 0, Qt::AlignCenter);
        m_bodySignature = QStringLiteral("spinner");
        setBody(box, QStringLiteral("spinner"));
        return;
    }
    if (load == LoadState::failed) {
        const QString message = Luro::tr(BrowseRules::loadError(catalogues.errorOf(m_kind)));
        const QString signature = QStringLiteral("error:") + message;
        if (m_bodySignature == signature)
            return;
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->addStretch(1);
        auto *label = browseMutedLabel(message, 15);
        label->setObjectName(QStringLiteral("browse-error"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
        column->addSpacing(qRound(Ui::u(12)));
        auto *retry = new DetailButton(DetailButton::Kind::outlined, QStringLiteral("refresh"), Luro::tr(QStringLiteral("Try again")),
                                       [this] { forcedLoad(); });
        retry->setObjectName(QStringLiteral("browse-retry"));
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_bodySignature = signature;
        setBody(box, QStringLiteral("error"));
        m_bodyLabel = label;
        m_retry = retry;
        return;
    }

    // Outside a search this call also brings m_itemsKey up to date, and the signature below is
    // built from that key, so it has to come first.
    const QList<MediaItem> list = shownList();
    if (list.isEmpty()) {
        // A missing text is the sign to offer adding a source instead of showing a message.
        const std::optional<QString> text = BrowseRules::emptyText(catalogues.nothingAddedYet(), bool(m_results), m_group);
        if (!text) {
            if (m_bodySignature == QLatin1String("offer"))
                return;
            // Made when first needed and then kept, so later offers use the same services, which
            // have to outlive them.
            if (!m_signIn)
                m_signIn = std::make_unique<ProgramSignInServices>();
            auto *box = new QWidget;
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(0, qRound(Ui::u(40)), 0, 0);
            delete m_offer;
            auto *offer = new AddSourceOffer(*m_signIn, AddSourceOffer::Options{});
            offer->setObjectName(QStringLiteral("browse-add-source"));
            column->addWidget(offer);
            column->addStretch(1);
            m_bodySignature = QStringLiteral("offer");
            setBody(box, QStringLiteral("offer"));
            m_offer = offer;
            return;
        }
        const QString shown = Luro::tr(*text);
        const QString signature = QStringLiteral("empty:") + shown;
        if (m_bodySignature == signature)
            return;
        auto *label = browseMutedLabel(shown, 16);
        label->setObjectName(QStringLiteral("browse-empty"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        m_bodySignature = signature;
        setBody(label, QStringLiteral("empty"));
        m_bodyLabel = label;
        return;
    }

    // Any view name not handled here ends up as the grid, so the code below has just three cases.
    QString view = vodViewOf(s.settings(), m_kind);
    if (view != QLatin1String("list") && view != QLatin1String("shelves"))
        view = QStringLiteral("grid");
    const qreal gutter = Layout::gutter(this);
    const qreal poster = Layout::posterWidth(this);
    // A preview beside the grid needs a wide page and is dropped during a search, when the posters
    // get the full width.
    const bool split = view == QLatin1String("grid") && Layout::wide(this) && !m_results;
    const bool listPreview = windowWidth >= BrowseRules::kListPreviewFrom;
    const QString listKey = m_results ? QStringLiteral("results:%1").arg(m_searchGen) : m_itemsKey;
    // Gutter and poster width are included, so a resize that changes either of them, or turns the
    // split or the preview on or off, makes a new view. Other resizes leave the current one in
    // place.
    const QString signature = QStringList{view, listKey, QString::number(gutter), QString::number(poster),
                                          split ? QStringLiteral("split") : QString(),
                                          view == QLatin1String("list") && listPreview ? QStringLiteral("preview") : QString()}
                                  .join(u'#');

    // The preview's title stays while it is in the list, else it is the first.
    const bool previewed = split || view == QLatin1String("list");
    // The list view below dereferences m_selected, so a title has to be chosen before it is made.
    // first() is valid here because an empty list has already returned.
    if (previewed && (m_bodySignature != signature || !m_selected)) {
        const QString key = m_selected ? m_selected->key() : QString();
        const bool kept = m_selected && std::any_of(list.cbegin(), list.cend(), [&](const MediaItem &i) { return i.key() == key; });
        if (!kept)
            m_selected = list.first();
    }
    if (m_bodySignature == signature)
        return;

    QPointer<BrowseScreen> self(this);
    // Everything a view needs is handed over in this context, and its callbacks go through a
    // guarded pointer, so a view never has to know the page or outlive it.
    BrowseViewContext context{
        .kind = m_kind,
        .items = list,
        .searching = bool(m_results),
        .group = m_group,
        .categories = catalogues.categoriesOf(m_kind),
        .gutter = gutter,
        .posterWidth = poster,
        .scrollKey = scrollKey(view),
        .onMenu =
            [self](const MediaItem &item) {
                if (self)
                    detach(self->showMyListAction(item), kBrowseContext);
            },
        .select =
            [self](const MediaItem &item) {
                if (self)
                    self->select(item);
            },
        .offsetOf = [self](const QString &key) { return self ? self->m_offsets.value(key) : 0; },
        .keepOffset =
            [self](const QString &key, int offset) {
                // The offsets are kept in the page and not in the view, so they survive the
                // replacement of the view and the next one with the same key can ask for them. A
                // key never stored reads as 0.
                if (self)
                    self->m_offsets.insert(key, offset);
            },
    };
    // Views are made under the page, where the state can be read.
    QWidget *under = m_bodyColumn->parentWidget();
    BrowseView *made = nullptr;
    if (view == QLatin1String("list")) {
        made = new BrowseListView(context, *m_selected, listPreview, under);
    } else if (view == QLatin1String("shelves")) {
        // The last two inputs are functions, so the catalogue is queried for a shelf only when the
        // rules ask for it.
        BrowseRules::ShelfInputs inputs{.kind = m_kind,
                                        .results = m_results,
                                        .group = m_group,
                                        .shown = list,
                                        .categories = context.categories,
                                        .recentlyAdded = [this] { return state().catalogues().recentlyAdded(m_kind); },
                                        .itemsIn = [this](const QString &id) { return state().catalogues().itemsIn(m_kind, id); }};
        made = new BrowseShelvesView(context, BrowseRules::shelves(inputs), under);
    } else {
        made = new BrowsePosterView(context, split ? m_selected : std::nullopt, under);
    }
    m_bodySignature = signature;
    setBody(made, view);
    m_view = made;
}

// Swaps the body widget and, where the swap costs the page its focus, finds a new place for it.
void BrowseScreen::setBody(QWidget *body, const QString &kind)
{
    const QWidget *focus = QApplication::focusWidget();
    // Decided before the old body is hidden, because hiding it moves the focus and the answer
    // would be lost.
    const bool focusLost = !focus || focus == this || focus == window() || (m_body && m_body->isAncestorOf(focus));
    if (m_body) {
        // Hidden at once so that it does not share the column with the new body, but deleted
        // later: the change may have been started by a control inside the old body whose handler
        // is still running.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    m_bodyKind = kind;
    // These three point into the old body. Callers that have a label, a retry button or a view set
    // them after this call, never before it, or they would be wiped here.
    m_bodyLabel = nullptr;
    m_retry = nullptr;
    m_view = nullptr;
    m_bodyColumn->addWidget(body);
    body->show();
    // Before the first focus has been given, showEvent() takes care of it. The timer checks again
    // because another widget may have taken the focus by the time it runs.
    if (focusLost && isVisible() && m_firstFocusGiven)
        QTimer::singleShot(0, this, [this] {
            const QWidget *now = QApplication::focusWidget();
            if (isVisible() && (!now || now == this || now == window() || !now->isVisible()))
                takeFirstFocus();
        });
}

// Focus on the page widget itself does not count, since that is only the waiting place used while
// there is no control to focus.
bool BrowseScreen::focusInPage() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus != this && isAncestorOf(focus) && focus->isVisible();
}

// Tries the targets in order: the special view, the title view, the selected chip, the retry
// button, the search field, and last the page itself. From the first call on, setBody() and
// refresh() may move the focus as well.
void BrowseScreen::takeFirstFocus()
{
    m_firstFocusGiven = true;
    if (m_shown != Shown::own) {
        if (m_special)
            m_special->setFocus(Qt::OtherFocusReason);
        return;
    }
    // m_view is null for the spinner, error, offer and empty bodies, and a view may decline; in
    // both cases the search for a target goes on.
    if (m_view && m_view->takeFirstFocus())
        return;
    if (chipsShown()) {
        for (FocusTile *c : std::as_const(m_chips)) {
            if (chipFaceOf(c)->isSelected()) {
                c->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    if (m_retry) {
        m_retry->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Reached when a search has left no view to focus. The chips are hidden then, so the field
    // takes the focus and the query can be changed.
    if (m_results) {
        m_field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nothing to land on yet (a load under way): the page itself holds the focus, so that the
    // first arrow key finds a control inside and the chips or the view take it once shown.
    setFocus(Qt::OtherFocusReason);
}

// The selected title is not part of the body's signature, so moving through the titles never
// rebuilds the view; it is told of the new title directly.
void BrowseScreen::select(const MediaItem &item)
{
    if (m_selected && m_selected->key() == item.key())
        return;
    m_selected = item;
    if (m_view)
        m_view->setSelected(item);
}

// No value means the whole catalogue. The id is taken by value because refresh() may delete the
// chip whose handler passed it in.
void BrowseScreen::chooseGroup(std::optional<QString> group)
{
    m_group = std::move(group);
    refresh();
}

// Runs on each change of the text. Text long enough once trimmed starts a delayed search and the
// old results stay up meanwhile; shorter text ends the search and brings the group back.
void BrowseScreen::search(const QString &text)
{
    m_query = text;
    // Each keystroke outdates the pauses still running: if run 4 is waiting when run 5 starts, run
    // 4 wakes, finds 5 here and ends without searching.
    const int run = ++m_debounceRun;
    m_clear->setVisible(!text.isEmpty());
    if (text.trimmed().size() >= BrowseRules::kSearchFrom) {
        detach(runSearch(text, run), kBrowseContext);
        return;
    }
    // The pause counter cannot stop a search that is already past its pause. Raising this one
    // makes such a search drop its answer, so results do not reappear after the field was cleared.
    ++m_searchGen;
    if (m_results) {
        m_results.reset();
        refresh();
    }
}

// The text is taken by value, since this coroutine goes on after the caller's string is gone. Two
// counters guard it: one for the pause before the search, one for the answer after it.
QCoro::Task<void> BrowseScreen::runSearch(QString text, int debounceRun)
{
    QPointer<BrowseScreen> self(this);
    auto pause = state().timers().sleep(std::chrono::milliseconds(BrowseRules::kSearchPauseMs));
    co_await std::move(pause);
    if (!self || self->m_debounceRun != debounceRun)
        co_return;
    const int generation = ++m_searchGen;
    std::optional<QList<MediaItem>> answer;
    try {
        auto finding = m_searchFunction(text, m_kind);
        answer = co_await std::move(finding);
    } catch (...) {
        // A failed search leaves the results as they were.
    }
    // Answers can arrive out of order. If search 6 finishes after search 7 has begun, the counter
    // reads 7 and the answer of 6 is dropped, so it cannot replace newer results.
    if (!self || !answer || self->m_searchGen != generation)
        co_return;
    m_results = std::move(answer);
    refresh();
}

// The item is copied into the coroutine, because the view that passed it may be replaced while the
// dialog is open.
QCoro::Task<void> BrowseScreen::showMyListAction(MediaItem item)
{
    QPointer<BrowseScreen> self(this);
    const QString key = item.key();
    const bool was = state().viewers().inMyList(key);
    auto asking = OverlayDialog::ask(
        this, cleanTitle(item.name()).title,
        Luro::tr(was ? QStringLiteral("Remove this title from My List?") : QStringLiteral("Save this title to My List?")),
        {DialogChoice{QStringLiteral("cancel"), Luro::tr(QStringLiteral("Cancel")), QStringLiteral("my-list-cancel")},
         DialogChoice{QStringLiteral("confirm"),
                      Luro::tr(was ? QStringLiteral("Remove from My List") : QStringLiteral("Add to My List")),
                      QStringLiteral("my-list-confirm"), true, true}},
        QStringLiteral("my-list-dialog"));
    const std::optional<QString> answer = co_await std::move(asking);
    // A dialog closed without a choice gives no value, which also differs from "confirm", so it
    // ends here just like Cancel.
    if (!self || answer != QStringLiteral("confirm"))
        co_return;
    AppState &s = state();
    s.viewers().toggleMyList(key);
    s.notifyListeners();
    // With the key cleared, the next items() computes the list again instead of returning the memo
    // made before the change.
    m_itemsKey.clear();
    if (PageHost *host = PageHost::of(this))
        host->showMessage(Luro::tr(was ? QStringLiteral("Removed from My List") : QStringLiteral("Added to My List")));
    refresh();
}

// The page is not touched after the wait, so only the state is guarded. Listeners are told after
// the setting has been stored, so that they read the new order.
QCoro::Task<void> BrowseScreen::chooseSort(VodSort sort)
{
    QPointer<AppState> st = &state();
    auto storing = st->settings().browse().setVodSort(sort);
    co_await std::move(storing);
    if (st)
        st->notifyListeners();
}

void BrowseScreen::pickSort()
{
    QList<ChoiceOption> options;
    for (const VodSort sort : BrowseRules::sorts())
        options << ChoiceOption{vodSortName(sort), BrowseRules::sortLabel(sort)};
    const QString current = vodSortName(state().settings().browse().vodSort());
    QPointer<BrowseScreen> self(this);
    // The lambda captures nothing and takes what it needs as parameters. Those are copied into the
    // coroutine's frame, while captures would belong to the lambda object, which is gone when
    // pickSort() returns and the dialog is still open.
    auto run = [](QPointer<BrowseScreen> self, QList<ChoiceOption> options, QString current) -> QCoro::Task<void> {
        auto asking = pickOption(self, options, QStringLiteral("Sort"), current);
        const std::optional<QString> chosen = co_await std::move(asking);
        if (!self || !chosen)
            co_return;
        // The dialog deals in option keys, so the sort makes a round trip: vodSortName() turned it
        // into the key above and vodSortFromName() turns the chosen key back.
        auto storing = self->chooseSort(vodSortFromName(*chosen));
        co_await std::move(storing);
    };
    detach(run(self, options, current), kBrowseContext);
}

QCoro::Task<void> BrowseScreen::pickView()
{
    auto picking = pickVodView(this, m_kind);
    co_await std::move(picking);
}

// Serves both the header's refresh button and the retry button under an error.
void BrowseScreen::forcedLoad()
{
    // One forced load of this page at a time: a held key on a remote repeats the press.
    if (m_refreshing)
        return;
    m_refreshing = true;
    QPointer<BrowseScreen> self(this);
    auto run = [](QPointer<BrowseScreen> self, QCoro::Task<void> load) -> QCoro::Task<void> {
        auto quiet = loadQuietly(std::move(load));
        co_await std::move(quiet);
        // Reached after a failed load too, since loadQuietly() lets nothing through; otherwise one
        // failure would leave both buttons dead for the life of the page.
        if (self)
            self->m_refreshing = false;
    };
    detach(run(self, state().catalogues().ensureLoaded(m_kind, true)), kBrowseContext);
}
