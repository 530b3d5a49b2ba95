/*
 * Shows recordings of several kinds in one list and runs the actions on them. load() reads files,
 * scheduled recordings and series rules from the recorder into members; refresh() turns these,
 * with the smart recordings held by the state, into m_lines, which the list's heights, binder and
 * row test all read. startLoad() sets both going once the page can find its state. Questions and
 * playback run as detached coroutines, and a confirmed cancel or delete ends in a new load(). The
 * page may go away during a wait, so its coroutines hold a QPointer to it and test that before
 * they touch a member again.
 */
#include "ui/screens/recordings/recordings_screen.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "services/recording/desktop_recorder.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/reminders.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/recordings/recordings_texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A question of the page: the plain no-button first with the focus, the filled yes-button
// after it. True only for yes. The focus goes back to where it was (the row asked about).
QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString no, QString yes)
{
    // Taken before the dialog gets the focus, and held by a QPointer because the list may drop
    // that tile while the question is open.
    const QPointer<QWidget> before = QApplication::focusWidget();
    const QList<DialogChoice> choices{
        DialogChoice{.id = QStringLiteral("no"), .label = Luro::tr(no), .key = QStringLiteral("recordings-no"),
                     .filled = false, .focused = true},
        DialogChoice{.id = QStringLiteral("yes"), .label = Luro::tr(yes), .key = QStringLiteral("recordings-yes"),
                     .filled = true, .focused = false}};
    // Title and button labels come untranslated and are translated here; the text comes ready to
    // show, since the callers build it from names and times.
    auto asking = OverlayDialog::ask(context, Luro::tr(title), std::move(text), choices, QStringLiteral("recordings-ask"));
    const std::optional<QString> answer = co_await std::move(asking);
    if (before && before->isVisible())
        before->setFocus(Qt::OtherFocusReason);
    // An answer without a value compares unequal to "yes", so a dismissed dialog counts as no.
    co_return answer == QStringLiteral("yes");
}

QString span(const ScheduledRecording &recording)
{
    return RecordingsTexts::when(recording.start) + QStringLiteral(" – ") + hhmm(recording.end);
}

QString fileLine(const Recording &recording)
{
    return RecordingsTexts::when(recording.modified) + QStringLiteral(" · ") + recording.size();
}

// The start counts and the end does not: for a recording from 20:00 to 21:00 this is true at 20:00
// and false at 21:00.
bool recordingNow(const ScheduledRecording &recording, const QDateTime &now)
{
    return recording.start <= now && recording.end > now;
}

// Turns a read that throws into an empty value, so that one failing list does not keep the others
// from showing. The caller cannot tell it from a read that found nothing. T needs a default
// constructor.
template <typename T>
QCoro::Task<T> orEmpty(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return T();
    }
}

// The page's list, whose arrow keys pass over the lines that are not rows (the headings and
// the foot).
class RecordingsList final : public VirtualList
{
public:
    explicit RecordingsList(std::function<bool(int)> isRow) : m_isRow(std::move(isRow)) {}

protected:
    int step(int index, TvDirection direction) const override
    {
        // Repeats the base class's step until it lands on a row or goes negative, which means
        // there is none that way. With heading, row, heading, row, a step down from 1 to 2 goes on
        // to 3.
        int next = VirtualList::step(index, direction);
        while (next >= 0 && !m_isRow(next))
            next = VirtualList::step(next, direction);
        return next;
    }

private:
    std::function<bool(int)> m_isRow;
};

} // namespace

RecordingsScreen::RecordingsScreen(QWidget *parent)
    : QWidget(parent), m_spinner(new Spinner(40)), m_empty(new QLabel),
      m_list(new RecordingsList([this](int index) { return isRow(index); }))
{
    setObjectName(QStringLiteral("recordings"));
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("RecordingsScreen{background:%1;}").arg(N3::bg().name()));
    TvFocusPolicy::markScope(this);
    FocusTile::markHost(this);

    // One column centred on the page, at most 900 wide.
    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(qRound(Ui::u(24)), qRound(Ui::u(20)), qRound(Ui::u(24)), 0);
    page->setSpacing(0);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("recordings-column"));
    column->setMaximumWidth(qRound(Ui::u(900)));
    page->addStretch(0);
    page->addWidget(column, 1);
    page->addStretch(0);
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, qRound(Ui::u(8)));
    headerRow->setSpacing(qRound(Ui::u(8)));
    m_back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    m_back->setObjectName(QStringLiteral("recordings-back"));
    connect(m_back, &QPushButton::clicked, this, [this] { leave(); });
    headerRow->addWidget(m_back);
    auto *title = new QLabel(Luro::tr(QStringLiteral("Recordings")));
    title->setObjectName(QStringLiteral("recordings-title"));
    title->setFont(Layout::textFont(28, 900));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(N3::text().name()));
    headerRow->addWidget(title, 1);
    rows->addWidget(header);

    m_spinner->setObjectName(QStringLiteral("recordings-spinner"));
    rows->addWidget(m_spinner, 1, Qt::AlignCenter);

    m_empty->setObjectName(QStringLiteral("recordings-empty"));
    m_empty->setText(Luro::tr(QStringLiteral("Nothing recorded yet.")));
    m_empty->setFont(Layout::textFont(16, 500));
    m_empty->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
    m_empty->setContentsMargins(qRound(Ui::u(24)), qRound(Ui::u(24)), qRound(Ui::u(24)), qRound(Ui::u(24)));
    m_empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_empty->hide();
    rows->addWidget(m_empty);

    m_list->setObjectName(QStringLiteral("recordings-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the keys scroll it
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QAbstractScrollArea{background:transparent;}"));
    // A heading further down is taller than the first, which sets the panels apart: a heading, two
    // rows and a second heading take 32 + 68 + 68 + 52 = 220 units. The bounds check matters
    // because refresh() empties and refills m_lines before setCount() tells the list, which may
    // still ask by its old count.
    m_list->setExtents([this](int index) {
        if (index < 0 || index >= int(m_lines.size()))
            return 0;
        switch (m_lines[size_t(index)].kind) {
        case RecordingsLine::Kind::heading: return qRound(Ui::u(index == 0 ? 32 : 52));
        case RecordingsLine::Kind::foot: return qRound(Ui::u(40));
        case RecordingsLine::Kind::row: break;
        }
        return qRound(Ui::u(68));
    });
    m_list->setFactory([] { return new RecordingsLineTile; });
    // The cast holds because the factory above makes nothing but RecordingsLineTile.
    m_list->setBinder([this](FocusTile *tile, int index) {
        if (index >= 0 && index < int(m_lines.size()))
            static_cast<RecordingsLineTile *>(tile)->bind(m_lines[size_t(index)]);
    });
    // The same test as in RecordingsList::step(), so both agree on which lines can be reached.
    m_list->setTraversable([this](int index) { return isRow(index); });
    m_list->hide();
    rows->addWidget(m_list, 1);
    // While the notice stands alone under the header, this stretch takes the spare height and
    // keeps it up there.
    rows->addStretch(0);

    // After the first frame, when the page lies under the state's scope.
    QTimer::singleShot(0, this, [this] { startLoad(); });
}

RecordingsScreen::~RecordingsScreen() = default;

QWidget *RecordingsScreen::backButton() const
{
    return m_back;
}

int RecordingsScreen::rowsBuilt() const
{
    return m_list->tileCount();
}

// A call with no scope above the page does nothing and leaves m_subscribed unset, so a later one
// can still succeed. Once one has got through, further calls return at once.
void RecordingsScreen::startLoad()
{
    if (m_subscribed || !AppScope::tryOf(this))
        return;
    AppScope::of(this); // every change of the state builds the rows again
    m_subscribed = true;
    // Puts the spinner up, as m_files has no value before the first load() ends.
    refresh();
    detach(load(), QStringLiteral("Recordings"));
}

// Reads the three lists one after another and stores them together, so refresh() never mixes old
// and new ones. Loads can overlap, since a confirmed cancel or delete starts another; one whose
// ticket is no longer the newest drops what it read. If load 1 still waits when load 2 starts,
// m_loads is 2 and load 1 stores nothing, even if it ends last.
QCoro::Task<void> RecordingsScreen::load()
{
    AppState *state = AppScope::tryOf(this);
    if (!state)
        co_return;
    QPointer<RecordingsScreen> self = this;
    const quint64 ticket = ++m_loads;
    DesktopRecorder &recorder = state->recorder();
    const std::optional<QString> folder = state->reminders().recordFolder();
    auto readFiles = orEmpty(recorder.files(folder));
    const QList<Recording> files = co_await std::move(readFiles);
    if (!self)
        co_return;
    auto readScheduled = orEmpty(recorder.scheduled());
    const QList<ScheduledRecording> scheduled = co_await std::move(readScheduled);
    if (!self)
        co_return;
    auto readSeries = orEmpty(recorder.seriesRules());
    const QList<SeriesRecordingRule> series = co_await std::move(readSeries);
    // self is tested first, because m_loads belongs to the page and cannot be read once that is
    // gone.
    if (!self || ticket != m_loads)
        co_return;
    m_files = files;
    m_scheduled = scheduled;
    m_series = series;
    refresh();
}

// An empty section adds nothing, not even its heading, and front() and back() below need at least
// one row. A lone row gets both flags and is rounded at top and bottom.
void RecordingsScreen::addSection(const QString &heading, std::vector<RecordingsLine> rows)
{
    if (rows.empty())
        return;
    m_lines.push_back(RecordingsLine{.kind = RecordingsLine::Kind::heading, .key = {}, .title = RecordingsTexts::label(heading)});
    rows.front().firstInBox = true;
    rows.back().lastInBox = true;
    for (RecordingsLine &row : rows)
        m_lines.push_back(std::move(row));
}

void RecordingsScreen::refresh()
{
    AppState *state = AppScope::tryOf(this);
    if (!state)
        return;
    // m_files keeps its old value during a later load(), so the spinner belongs to the first one
    // and a reload leaves the rows standing until the new lists are in.
    const bool loading = !m_files.has_value();
    const QList<SmartRecording> &smart = state->reminders().smartRecordings();
    // The test of loading comes first because m_files must not be dereferenced without a value.
    const bool empty = !loading && m_files->isEmpty() && smart.isEmpty() && m_scheduled.isEmpty() && m_series.isEmpty();
    m_spinner->setVisible(loading);
    m_empty->setVisible(empty);

    // The current row keeps its place by its key, or the row now at its position takes it; it
    // keeps the focus when it had it.
    QString focusedKey;
    int focusedAt = -1;
    // Read before the focus is moved below, as it decides at the end whether the current row gets
    // the focus back. The key, too, has to be copied before m_lines is cleared.
    const bool focusInList = m_list->isAncestorOf(QApplication::focusWidget());
    if (isRow(m_list->currentIndex())) {
        focusedAt = m_list->currentIndex();
        focusedKey = m_lines[size_t(focusedAt)].key;
    }
    // The list itself holds the focus while its tiles are bound anew or dropped; otherwise the
    // focus could go with its tile and land elsewhere on the page.
    if (focusInList)
        m_list->setFocus(Qt::OtherFocusReason);

    m_lines.clear();
    if (!loading && !empty) {
        QPointer<RecordingsScreen> self = this;
        // One moment serves the whole rebuild, so the rows are judged alike. A waiting row becomes
        // a running one at the next refresh(), not by itself when its start time comes.
        const QDateTime now = state->clock().now();
        std::vector<RecordingsLine> rows;
        for (const SeriesRecordingRule &rule : std::as_const(m_series)) {
            // The action is copied into a tile and may run after m_series was replaced, so it
            // carries its own copy of the rule and a guarded pointer to the page. It serves as tap
            // and bin alike: OK on the row asks to cancel, as the bin does.
            const auto cancel = [self, rule] {
                if (self)
                    self->cancelSeries(rule);
            };
            rows.push_back(RecordingsLine{
                .kind = RecordingsLine::Kind::row,
                .key = rule.id,
                .title = rule.title,
                .subtitle = Luro::tr(QStringLiteral("Future matching episodes will be recorded automatically")),
                .icon = RecordingIcon::series,
                .binTip = Luro::tr(QStringLiteral("Cancel series")),
                .tap = cancel,
                .bin = cancel});
        }
        addSection(QStringLiteral("Series recordings"), std::move(rows));

        // A vector that was moved from has no promised content, so it is emptied before the next
        // section fills it.
        rows = {};
        for (const ScheduledRecording &recording : std::as_const(m_scheduled)) {
            const bool onNow = recordingNow(recording, now);
            const auto cancel = [self, recording] {
                if (self)
                    self->cancelRecording(recording);
            };
            rows.push_back(RecordingsLine{
                .kind = RecordingsLine::Kind::row,
                .key = recording.id,
                .title = recording.title,
                .subtitle = onNow ? Luro::tr(QStringLiteral("Recording now, until {0}"), {hhmm(recording.end)}) : span(recording),
                .icon = onNow ? RecordingIcon::recordingNow : RecordingIcon::waiting,
                .binTip = Luro::tr(QStringLiteral("Cancel recording")),
                .tap = cancel,
                .bin = cancel});
        }
        addSection(QStringLiteral("Scheduled"), std::move(rows));

        rows = {};
        for (const SmartRecording &recording : smart) {
            const std::optional<MediaItem> channel = state->catalogues().byKey(recording.channelKey);
            const QString id = recording.id;
            // The "smart:" prefix here and "file:" below keep the keys of these two sections
            // apart, even where an id reads like a path. The title goes without a channel name
            // when the catalogues do not know the key.
            rows.push_back(RecordingsLine{
                .kind = RecordingsLine::Kind::row,
                .key = QStringLiteral("smart:") + recording.id,
                .title = channel ? recording.title + QStringLiteral(" · ") + channel->name() : recording.title,
                .subtitle = RecordingsTexts::smartStatus(recording, now),
                .icon = RecordingIcon::replay,
                .binTip = Luro::tr(QStringLiteral("Delete")),
                .tap = [self, recording] {
                    if (self)
                        self->playSmart(recording);
                },
                .bin = [self, id] {
                    // Removed without a question, unlike the other bins, and without a load(), as
                    // refresh() reads the smart recordings straight from the state.
                    if (AppState *st = self ? AppScope::tryOf(self) : nullptr)
                        st->reminders().removeSmartRecording(id);
                }});
        }
        addSection(QStringLiteral("From catch-up"), std::move(rows));

        rows = {};
        for (const Recording &recording : std::as_const(*m_files)) {
            rows.push_back(RecordingsLine{
                .kind = RecordingsLine::Kind::row,
                .key = QStringLiteral("file:") + recording.path,
                .title = recording.title(),
                .subtitle = fileLine(recording),
                .icon = RecordingIcon::file,
                .binTip = Luro::tr(QStringLiteral("Delete")),
                .tap = [self, recording] {
                    if (self)
                        self->playFile(recording);
                },
                .bin = [self, recording] {
                    if (self)
                        self->deleteFile(recording);
                }});
        }
        addSection(QStringLiteral("On this device"), std::move(rows));
        m_lines.push_back(RecordingsLine{.kind = RecordingsLine::Kind::foot});
    }
    m_list->setVisible(!m_lines.empty());
    // The list learns the new count when m_lines is complete, so the lines it then asks for exist.
    m_list->setCount(int(m_lines.size()));

    // Still loading, or nothing to show. m_focusFirst stays as it is, so rows that arrive later
    // can take the focus from the back arrow.
    if (m_lines.empty()) {
        if (focusInList || m_focusFirst)
            m_back->setFocus(Qt::OtherFocusReason);
        return;
    }
    int target = -1;
    // Looks among the new rows for the old key, wherever it has moved to; if two rows share a key,
    // the later one is taken.
    if (!focusedKey.isEmpty()) {
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].kind == RecordingsLine::Kind::row && m_lines[i].key == focusedKey)
                target = int(i);
        }
    }
    if (target < 0 && focusedAt >= 0) {
        // The row that took the place of the one that went, else the last row before it.
        for (int i = std::min(focusedAt, int(m_lines.size()) - 1); i >= 0 && target < 0; --i) {
            if (m_lines[size_t(i)].kind == RecordingsLine::Kind::row)
                target = i;
        }
    }
    // The focus follows just when the list had it, so a rebuild behind an open dialog changes the
    // current row without pulling the focus off the dialog.
    if (target >= 0) {
        m_list->setCurrentIndex(target, focusInList);
    } else if (m_focusFirst && isVisible()) {
        focusFirstRow();
    }
}

// Takes any index, including a negative one for no line and one past the end, so callers can pass
// the list's current index unchecked.
bool RecordingsScreen::isRow(int index) const
{
    return index >= 0 && index < int(m_lines.size()) && m_lines[size_t(index)].kind == RecordingsLine::Kind::row;
}

int RecordingsScreen::firstRow() const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == RecordingsLine::Kind::row)
            return int(i);
    }
    return -1;
}

void RecordingsScreen::focusFirstRow()
{
    const int row = firstRow();
    if (row < 0)
        return;
    // Cleared after a row was found, not before, so the wish outlasts an empty list and is then
    // met once.
    m_focusFirst = false;
    m_list->setCurrentIndex(row, true);
}

void RecordingsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<RecordingsScreen> self = this;
    // Put off by a turn of the event loop. By then a refresh() may have set the focus in the list,
    // and the first test leaves that alone.
    QTimer::singleShot(0, this, [self] {
        // Shown again (a page above it closed): the current row, else the first.
        if (!self || self->m_list->isAncestorOf(QApplication::focusWidget()))
            return;
        const int current = self->m_list->currentIndex();
        const int row = self->loaded() ? (self->isRow(current) ? current : self->firstRow()) : -1;
        // The back arrow is the fallback while the lists load or hold no row, but not when the
        // page is hidden or another lies on top, as that one would lose the focus.
        if (row < 0) {
            // Already a turn of the loop later: a row the lists brought meanwhile is not taken
            // back from.
            if (const Navigator *nav = Navigator::of(self); self->isVisible() && (!nav || nav->isTop(self)))
                self->m_back->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The first focus has now been given, so a later refresh() does not jump back to the first
        // row.
        self->m_focusFirst = false;
        self->m_list->setCurrentIndex(row, true);
    });
}

// Qt passes a key up to the page when the focused child did not accept it. The tests below rest on
// that: an Up or Down that arrives from inside the list found no further row there.
void RecordingsScreen::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (TvKeys::isBack(key)) {
        event->accept();
        leave();
        return;
    }
    // Up from the first row reaches the back arrow, Down from it the list's current row.
    QWidget *focus = QApplication::focusWidget();
    if (key == Qt::Key_Up && focus && m_list->isAncestorOf(focus)) {
        m_back->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    if (key == Qt::Key_Down && focus && m_list->isAncestorOf(focus)) {
        event->accept(); // the last row: nothing lies below
        return;
    }
    if (key == Qt::Key_Down && focus == m_back && m_list->isVisible()) {
        const int current = m_list->currentIndex();
        // The current index may be none or no longer a row, in which case the first row is used.
        const int index = isRow(current) ? current : firstRow();
        if (index >= 0)
            m_list->setCurrentIndex(index, true);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecordingsScreen::leave()
{
    Navigator::popIfTop(this);
}

// ---- Actions ---------------------------------------------------------------------------------

void RecordingsScreen::cancelRecording(ScheduledRecording recording)
{
    // The coroutine takes the recording by value, so it keeps its own copy while the dialog is
    // open, whatever happens to the row it came from. The same goes for the three actions below.
    detach(askCancel(std::move(recording)), QStringLiteral("Cancel recording"));
}

void RecordingsScreen::cancelSeries(SeriesRecordingRule rule)
{
    detach(askCancelSeries(std::move(rule)), QStringLiteral("Cancel series"));
}

void RecordingsScreen::deleteFile(Recording recording)
{
    detach(askDelete(std::move(recording)), QStringLiteral("Delete recording"));
}

void RecordingsScreen::playSmart(SmartRecording recording)
{
    detach(openSmart(std::move(recording)), QStringLiteral("Play smart recording"));
}

QCoro::Task<void> RecordingsScreen::askCancel(ScheduledRecording recording)
{
    QPointer<RecordingsScreen> self = this;
    auto asking = confirm(this, QStringLiteral("Cancel this recording?"), recording.title + QLatin1Char('\n') + span(recording),
                          QStringLiteral("Keep it"), QStringLiteral("Cancel recording"));
    const bool yes = co_await std::move(asking);
    // The state is looked up again after the wait, through self, because the page may have closed
    // while the question stood open.
    AppState *state = self ? AppScope::tryOf(self) : nullptr;
    if (!yes || !state)
        co_return;
    auto cancelling = state->recorder().cancel(recording);
    co_await std::move(cancelling);
    if (!self)
        co_return;
    // The lists are read again instead of the row being taken out, so the page shows what the
    // recorder now reports.
    auto reloading = self->load();
    co_await std::move(reloading);
}

QCoro::Task<void> RecordingsScreen::askCancelSeries(SeriesRecordingRule rule)
{
    QPointer<RecordingsScreen> self = this;
    auto asking = confirm(this, QStringLiteral("Cancel this series recording?"),
                          Luro::tr(QStringLiteral("Future episodes of {0} will not be recorded. Recordings already made are kept."),
                                   {rule.title}),
                          QStringLiteral("Keep it"), QStringLiteral("Cancel series"));
    // Saying no, dismissing the dialog and losing the page all end here with the rule untouched.
    const bool yes = co_await std::move(asking);
    AppState *state = self ? AppScope::tryOf(self) : nullptr;
    if (!yes || !state)
        co_return;
    auto cancelling = state->recorder().cancelSeries(rule.id);
    co_await std::move(cancelling);
    if (!self)
        co_return;
    auto reloading = self->load();
    co_await std::move(reloading);
}

QCoro::Task<void> RecordingsScreen::askDelete(Recording recording)
{
    QPointer<RecordingsScreen> self = this;
    auto asking = confirm(this, QStringLiteral("Delete this recording?"), recording.title() + QLatin1Char('\n') + fileLine(recording),
                          QStringLiteral("Cancel"), QStringLiteral("Delete"));
    const bool yes = co_await std::move(asking);
    AppState *state = self ? AppScope::tryOf(self) : nullptr;
    if (!yes || !state)
        co_return;
    // The folder is asked for at this point, after the answer, so a setting changed since the list
    // was loaded is the one used.
    auto deleting = state->recorder().deleteFile(recording, state->reminders().recordFolder());
    const bool deleted = co_await std::move(deleting);
    if (!self)
        co_return;
    // A failed delete is told to the user, and the reload follows either way, so the list matches
    // the drive again.
    if (!deleted)
        SnackBar::show(self, Luro::tr(QStringLiteral("Couldn't delete it. Try again.")));
    auto reloading = self->load();
    co_await std::move(reloading);
}

void RecordingsScreen::playFile(const Recording &recording)
{
    // All that is needed is copied before the player opens, so the reference need not outlive this
    // call. url holds a plain path, which localFile marks as such; the key names the playable and
    // is not the row's, which starts with "file:".
    Playable playable{.url = recording.path,
                      .title = recording.title(),
                      .subtitle = fileLine(recording),
                      .key = QStringLiteral("rec:") + recording.path,
                      .isLive = false,
                      .localFile = true};
    PlayerPage page;
    page.playlist = {playable};
    page.startIndex = 0;
    detach(Nav::openPlayer(this, std::move(page)), QStringLiteral("Play recording"));
}

QCoro::Task<void> RecordingsScreen::openSmart(SmartRecording recording)
{
    QPointer<RecordingsScreen> self = this;
    AppState *state = AppScope::tryOf(this);
    if (!state)
        co_return;
    auto asking = state->reminders().smartPlayable(recording);
    const std::optional<Playable> playable = co_await std::move(asking);
    if (!self)
        co_return;
    if (!playable) {
        // No playable has two readings, told apart by the clock. For a recording that ends at
        // 21:00, a try at 20:30 says it has yet to be on; from 21:00 the message is that the
        // channel is missing.
        const bool notYet = recording.end > state->clock().now();
        SnackBar::show(self, notYet ? Luro::tr(QStringLiteral("It can be watched once it has been on."))
                                    : Luro::tr(QStringLiteral("This channel isn't in your list any more.")));
        co_return;
    }
    PlayerPage page;
    page.playlist = {*playable};
    page.startIndex = 0;
    auto opening = Nav::openPlayer(self, std::move(page));
    co_await std::move(opening);
}

QCoro::Task<void> openRecordings(QWidget *context)
{
    // Tested before the page is made, so without a navigator nothing is created that no one would
    // own.
    Navigator *nav = Navigator::of(context);
    if (!nav)
        co_return;
    auto pushing = nav->push(new RecordingsScreen, fadeRoute(QStringLiteral("RecordingsScreen")));
    co_await std::move(pushing);
}
