/*
 * Runs the search page from the first keystroke to the shown sections. An edit reaches changed(),
 * which starts run(); that waits out the debounce, then search() asks the catalogues and, on the
 * full page, the guide. Two counters sort out late answers: m_ticket voids a pending wait,
 * m_generation a search already under way. Answers end in rebuild(), which gathers results, hits
 * and recent channels into one content and hands it to the sections. Until start() has found the
 * AppState, rebuild() shows nothing. The coroutines check a QPointer after waiting, because the
 * page may be gone by then.
 */
#include "ui/screens/search/search_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "platform/voice.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogue_search.h"
#include "state/catalogues.h"
#include "state/guide_access.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/guide_hit_tile.h"
#include "ui/screens/search/search_sections.h"
#include "ui/screens/shell/destinations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The search glyph that leads the field.
class LeadGlyph final : public QWidget
{
public:
    LeadGlyph()
    {
        setFixedSize(qRound(Ui::u(28)), qRound(Ui::u(28)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        IconGlyphs::paint(p, QRectF(rect()), Glyph{QStringLiteral("search")}, N3::muted());
    }
};

// The guide's state as its status block shows it: loading for the first time, failed without a
// guide, or neither.
int guideStateOf(const GuideIndex &guide)
{
    // Loading is tested before the error, so a new attempt after a failure gives 1. A reload or an
    // error with a guide already loaded gives 3, because the old guide can still be searched.
    if (guide.loading() && !guide.loadedAt())
        return 1;
    if (!guide.loadedAt() && guide.error())
        return 2;
    // The value goes into the content's signature, so the step from 0 or 1 to 3 is enough to have
    // the status block built anew.
    return guide.loadedAt() ? 3 : 0;
}

} // namespace

SearchScreen::SearchScreen(bool vodOnly, std::shared_ptr<Voice> voice, QWidget *parent)
    : QWidget(parent), m_vodOnly(vodOnly), m_voice(voice ? std::move(voice) : Voice::platform()),
      m_scroll(new QScrollArea)
{
    setObjectName(destinationPageName(vodOnly ? DestPage::filmSearch : DestPage::search));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName(QStringLiteral("search-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroll->viewport()->setAutoFillBackground(false);
    // The scroll area would take the arrow keys for scrolling before they reach the page.
    m_scroll->installEventFilter(new TvFocusPolicy(m_scroll));
    outer->addWidget(new TvGroup(m_scroll, this));

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("search-page"));
    auto *column = new QVBoxLayout(page);
    const int gutter = qRound(Layout::gutterAt(Ui::designWidth()));
    // Inside the safe area except at the bottom, where the 48-unit foot ends the column.
    const QMarginsF safe = Ui::tvSafe();
    column->setContentsMargins(gutter + qRound(safe.left()), qRound(Ui::u(16) + safe.top()),
                               gutter + qRound(safe.right()), qRound(Ui::u(48)));
    column->setSpacing(qRound(Ui::u(16)));
    // The field takes the width up to its 640 units; what is left stays empty at its right.
    auto *fieldLine = new QHBoxLayout;
    fieldLine->setContentsMargins(0, 0, 0, 0);
    fieldLine->addWidget(makeField(), 1);
    fieldLine->addStretch(0);
    column->addLayout(fieldLine);

    SearchActions actions;
    // The sections keep these callbacks, so each checks that the page still exists. m_sections is
    // null at this point; the lambdas read it only when they are called.
    QPointer<SearchScreen> self = this;
    actions.recent = [self](const MediaItem &channel) {
        if (!self)
            return;
        // Zapping goes through the recent channels shown.
        QList<MediaItem> shown;
        for (const SearchContent::Recent &recent : self->m_sections->content().recent)
            shown << recent.channel;
        Nav::openItem(self, channel, shown);
    };
    actions.poster = [self](const MediaItem &item) {
        if (self)
            Nav::openItem(self, item);
    };
    // The found channels go along as the list to zap through, as the recent ones do above.
    actions.channel = [self](const MediaItem &channel) {
        if (self)
            Nav::openItem(self, channel, self->m_sections->content().channels);
    };
    actions.hit = [self](const GuideHit &hit) {
        if (self)
            detach(self->actOn(hit), QStringLiteral("Search hit"));
    };
    // Only the scroll bar is needed here. The layout later maps positions into m_scroll->widget(),
    // so setWidget() has to run before the first show() of the sections; start() runs from the
    // event loop, after this constructor.
    m_sections = new SearchSections(m_scroll, std::move(actions), page);
    column->addWidget(m_sections);
    column->addStretch(1);
    m_scroll->setWidget(page);
    // The shell's backdrop shows through; setWidget turned the page's own fill on.
    page->setAutoFillBackground(false);
    // The tiles' skins lie on the page and move with it.
    FocusTile::markHost(page);

    // Voice input is asked for at once; the loads start after the first frame, when the page
    // lies under the state's scope.
    detach(askVoice(), QStringLiteral("Voice input"));
    QTimer::singleShot(0, this, [this] { start(); });
}

SearchScreen::~SearchScreen() = default;

// Only a state that was found is kept. While the page lies under no scope, each call looks again,
// which lets start() succeed on a later try; if the kept state is destroyed, the QPointer turns
// null and the lookup is repeated.
AppState *SearchScreen::state()
{
    if (!m_state) {
        m_state = AppScope::tryOf(this);
        if (!m_state)
            return nullptr;
    }
    return m_state.data();
}

QString SearchScreen::text() const
{
    return m_field->text();
}

int SearchScreen::cellsBuilt() const
{
    return m_sections->cellsBuilt();
}

// The full page with vod() true gives live, movie, series. The films page with vod() false gives
// an empty list, so callers must cope with no kinds at all.
QList<MediaKind> SearchScreen::kinds(AppState &st) const
{
    QList<MediaKind> out;
    if (!m_vodOnly)
        out << MediaKind::live;
    if (st.sources().vod())
        out << MediaKind::movie << MediaKind::series;
    return out;
}

QWidget *SearchScreen::makeField()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("search-field-row"));
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(10)));
    row->addWidget(new LeadGlyph);
    m_field = new TvTextField(box);
    m_field->setObjectName(QStringLiteral("search-field"));
    m_field->setPlaceholderText(Luro::tr(m_vodOnly ? QStringLiteral("Search movies and series")
                                                   : QStringLiteral("Search channels, programmes, movies and series")));
    m_field->setTextInputAction(TvTextField::Action::search);
    m_field->setTextSize(18);
    // A desktop text field keeps its arrow keys: Up and Down (and Right at the end of the text)
    // leave it by the arrow-key rule, as a remote needs.
    m_field->setArrowsLeave(true);
    // This filter is what lets Right leave the field, see eventFilter(). It is left out on a TV
    // field and where there is no editor.
    if (QWidget *editor = m_field->editor(); editor && !m_field->isTv())
        editor->installEventFilter(this);
    // Text put in by setFieldText() does not count as an edit; its callers start or cancel the
    // search themselves.
    m_field->setOnChanged([this](const QString &text) {
        if (!m_settingText)
            changed(text);
    });
    row->addWidget(m_field, 1);
    m_clear = makeIconButton(QStringLiteral("close"), QStringLiteral("Clear"), N3::text());
    m_clear->setObjectName(QStringLiteral("search-clear"));
    connect(m_clear, &QPushButton::clicked, this, [this] { clear(); });
    row->addWidget(m_clear);
    m_mic = makeIconButton(QStringLiteral("mic"), QStringLiteral("Search by voice"), N3::text());
    m_mic->setObjectName(QStringLiteral("search-voice"));
    connect(m_mic, &QPushButton::clicked, this, [this] { detach(voice(), QStringLiteral("Voice search")); });
    row->addWidget(m_mic);
    // Reads the field and both buttons, so it can be called only once all three exist.
    updateFieldEnd();
    auto *group = new TvGroup(box);
    group->setMaximumWidth(qRound(Ui::u(640)));
    group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return group;
}

// With "news" in the field, Right at position 4 tries to leave, while at position 2 it moves the
// cursor as usual. Right together with Shift or Ctrl stays with the editor. The key is swallowed
// only if inDirection() returns true; otherwise the editor gets it.
bool SearchScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != m_field->editor())
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const auto *line = qobject_cast<const QLineEdit *>(m_field->editor());
    // Up and Down leave the field by itself; Right leaves it at the end of the text.
    if (key->key() == Qt::Key_Right && key->modifiers() == Qt::NoModifier && line &&
        line->cursorPosition() == line->text().size() && TvFocusPolicy::inDirection(m_field->editor(), TvDirection::right))
        return true;
    return QWidget::eventFilter(watched, event);
}

// The two buttons share the end of the field: with text the clear button shows, without text the
// microphone, and neither when there is no text and no voice input.
void SearchScreen::updateFieldEnd()
{
    const bool hasText = !m_field->text().isEmpty();
    // Read before the button is hidden, since Qt takes the focus away from a hidden widget and the
    // check below would come too late.
    const bool clearHadFocus = m_clear->hasFocus();
    m_clear->setVisible(hasText);
    m_mic->setVisible(!hasText && m_voiceAvailable);
    if (clearHadFocus && !hasText)
        m_field->setFocus(Qt::OtherFocusReason);
}

// Can be called more than once: the constructor and showEvent() both schedule it. Without a state
// it returns before setting m_started, so the next show tries again; once started, further calls
// do nothing.
void SearchScreen::start()
{
    AppState *st = state();
    if (!st || m_started)
        return;
    m_started = true;
    for (const MediaKind kind : kinds(*st))
        detach(st->catalogues().ensureLoaded(kind), QStringLiteral("Search catalogue"));
    st->search().prepare(kinds(*st));
    if (live()) {
        // Connected before ensureGuide() is started, so a change it signals straight away is not
        // missed. refresh() updates the page at once, while requery() goes through the debounce.
        m_listenedGuide = &st->guide();
        connect(m_listenedGuide, &GuideIndex::changed, this, &SearchScreen::requery);
        // The status block follows the guide as well.
        connect(m_listenedGuide, &GuideIndex::changed, this, &SearchScreen::refresh);
        detach(st->guideAccess().ensureGuide(), QStringLiteral("Search guide"));
    }
    // From now on the page follows the state.
    AppScope::of(this);
    refresh();
}

QCoro::Task<void> SearchScreen::askVoice()
{
    QPointer<SearchScreen> self = this;
    // A copy of its own keeps the Voice alive until the answer is in, even if the page is
    // destroyed meanwhile.
    const std::shared_ptr<Voice> voice = m_voice;
    auto asking = voice->available();
    const bool available = co_await std::move(asking);
    if (!available || !self)
        co_return;
    self->m_voiceAvailable = true;
    self->updateFieldEnd();
}

// The flag is up only during setText(), so it silences the callbacks made within that call and no
// later edit.
void SearchScreen::setFieldText(const QString &text)
{
    m_settingText = true;
    m_field->setText(text);
    m_settingText = false;
}

void SearchScreen::changed(const QString &text)
{
    const bool empty = text.trimmed().isEmpty();
    // Crossing between empty and not empty rebuilds at once, so the recent channels come and go
    // without the debounce wait. Spaces alone count as empty.
    if (empty != m_queryEmpty) {
        m_queryEmpty = empty;
        rebuild();
    }
    updateFieldEnd();
    // A new wait voids the one pending.
    const quint64 ticket = ++m_ticket;
    detach(run(text, ticket), QStringLiteral("Search"));
}

// Takes the text by value because the caller's string may be gone when the wait ends. If "ne" is
// typed at 0 ms and "new" at 300 ms, the first wait ends at 450 ms with an outdated ticket and
// stops; the second searches at 750 ms.
QCoro::Task<void> SearchScreen::run(QString text, quint64 ticket)
{
    QPointer<SearchScreen> self = this;
    QPointer<AppState> st = state();
    if (!st)
        co_return;
    auto pause = st->timers().sleep(kDebounce);
    co_await std::move(pause);
    if (!self || !st || self->m_ticket != ticket)
        co_return;
    // A count and not a flag, because a newer search can begin while an older one still waits for
    // its answer.
    ++self->m_running;
    auto searching = search(std::move(text));
    co_await std::move(searching);
    if (self)
        --self->m_running;
}

// Shows the catalogue answer first and the guide's when it arrives, each with its own rebuild.
// run() has just checked the state, which is why st is used here before any test. The generation
// rises only now and not in changed(), so a search under way may still deliver during the next
// debounce wait.
QCoro::Task<void> SearchScreen::search(QString text)
{
    QPointer<SearchScreen> self = this;
    QPointer<AppState> st = state();
    const int generation = ++m_generation;
    QList<MediaItem> found;
    try {
        auto finding = st->search().find(text, kinds(*st));
        found = co_await std::move(finding);
    } catch (...) {
        // A search that cannot run finds nothing.
    }
    // Past the wait, members are reached through self only: the page may be gone, or a newer
    // search or clear() may have raised the generation.
    if (!self || !st || self->m_generation != generation)
        co_return;
    self->m_results = found;
    ++self->m_catalogueAnswers;
    self->rebuild();
    // The guide is asked from two characters on, not counting outer spaces. With "a " the other
    // branch runs and drops the hits of the previous text.
    if (self->live() && text.trimmed().size() >= 2) {
        QList<GuideHit> hits;
        try {
            auto searchingGuide = st->guide().searchAsync(text);
            hits = co_await std::move(searchingGuide);
        } catch (...) {
        }
        // The state is not tested again because nothing below uses it.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_hits = hits;
        ++self->m_guideAnswers;
        self->rebuild();
    } else if (!self->m_hits.isEmpty()) {
        self->m_hits.clear();
        self->rebuild();
    }
}

// Goes through changed(), so a burst of guide changes ends in one search, 450 ms after the last of
// them.
void SearchScreen::requery()
{
    if (text().trimmed().size() >= 2)
        changed(text());
}

QCoro::Task<void> SearchScreen::voice()
{
    QPointer<SearchScreen> self = this;
    auto listening = m_voice->listen(I18n::current(), Luro::tr(QStringLiteral("Say what to search for")));
    const std::optional<QString> heard = co_await std::move(listening);
    if (!heard || !self)
        co_return;
    // This sets the text silently, so changed() is called by hand below and the heard text waits
    // out the debounce like a typed one. No answer leaves field and results as they were.
    self->setFieldText(*heard);
    self->rebuild();
    self->changed(*heard);
}

void SearchScreen::clear()
{
    setFieldText(QString());
    // Both counters are needed: the ticket stops a wait that has not ended, the generation a
    // search that is already asking.
    ++m_ticket;
    ++m_generation;
    // Set by hand because changed() does not run here; rebuild() needs it to bring the recent
    // channels back.
    m_queryEmpty = true;
    m_results.clear();
    m_hits.clear();
    updateFieldEnd();
    rebuild();
}

QCoro::Task<void> SearchScreen::actOn(GuideHit hit)
{
    QPointer<SearchScreen> self = this;
    auto acting = actOnHit(this, std::move(hit));
    co_await std::move(acting);
    // Forced, because the signature covers only a hit's channel, start and title; whatever else
    // acting on it changed would not cause a rebuild.
    if (self)
        self->rebuild(true);
}

void SearchScreen::refresh()
{
    rebuild();
}

void SearchScreen::rebuild(bool force)
{
    AppState *st = state();
    if (!st || !m_started)
        return;
    SearchContent content;
    const QString typed = text();
    // The same threshold as in search(), so the programme section is not offered for a text the
    // guide is never asked about.
    const bool twoTrimmed = typed.trimmed().size() >= 2;
    if (live() && m_queryEmpty) {
        const QList<MediaItem> recent = st->liveLists().recentChannels();
        // Of twelve recent channels the first eight are shown. A channel without a current
        // programme gets an empty second line.
        for (qsizetype i = 0; i < recent.size() && i < kRecentShown; ++i) {
            const std::optional<EpgProgramme> now = st->guideAccess().programmeNow(recent[i]);
            content.recent << SearchContent::Recent{recent[i], now ? now->title : QString()};
        }
    }
    content.noMatches = typed.size() >= 2 && m_results.isEmpty() && m_hits.isEmpty();
    // Splits the mixed results by kind and keeps their order within each list; an item of another
    // kind is left out.
    for (const MediaItem &item : std::as_const(m_results)) {
        if (item.kind() == MediaKind::movie || item.kind() == MediaKind::series)
            content.posters << item;
        else if (item.kind() == MediaKind::live)
            content.channels << item;
    }
    if (live() && twoTrimmed) {
        content.programmes = true;
        content.hits = m_hits;
        content.guide = &st->guide();
        // The guide's state counts only while the status block stands in for the hits. With hits
        // on show, a change of state alone does not rebuild their tiles.
        if (m_hits.isEmpty())
            content.guideState = guideStateOf(st->guide());
    }
    m_sections->show(std::move(content), force);
}

void SearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page placed under the scope only after its first turn of the loop starts here.
    if (!m_started)
        QTimer::singleShot(0, this, [this] { start(); });
    // Only the step from hidden to visible moves the focus; a repeated show event without a hide
    // between them does not.
    const bool turnedVisible = !m_wasVisible;
    m_wasVisible = true;
    if (!turnedVisible || !(Ui::isTv() || Ui::isDesktop()))
        return;
    QPointer<SearchScreen> self = this;
    // Put off by one turn of the loop, so the focus given back by a closing page is already in
    // place when it is checked.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        // A page closed above this one gives the focus back to what opened it.
        QWidget *focus = QApplication::focusWidget();
        if (focus && self->m_sections->isAncestorOf(focus))
            return;
        self->m_field->setFocus(Qt::OtherFocusReason);
    });
}

void SearchScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_wasVisible = false;
}
