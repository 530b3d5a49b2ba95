/*
 * Searches and browses another device's content through m_args.request, and either asks it to play
 * a result (library mode) or adds titles and whole categories to a profile. Each action becomes a
 * JSON command for run(), which lets one through at a time, and apply() writes the reply into the
 * state fields. rebuild() then makes the category or the result grid from those fields, while
 * updateControls() only adjusts widgets that already exist. The panel can go away during a wait,
 * so the coroutines check for that before they touch a member again.
 */
#include "ui/screens/remote/remote_content_browser.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "platform/voice.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/bottom_sheet.h"
#include "ui/kit/widgets/glyph_view.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

// The wait between two sends of the same command while the device answers that it is still
// loading.
constexpr std::chrono::seconds kLoadingPause{1};

// The command names are compared as well as sent: apply() reads the name back from the command to
// know what a reply answers.
const QString kDo = QStringLiteral("do");
const QString kLibrarySearch = QStringLiteral("remote-library-search");
const QString kContentSearch = QStringLiteral("remote-content-search");
const QString kUnlock = QStringLiteral("remote-content-unlock");
const QString kAdd = QStringLiteral("remote-content-add");
const QString kAddCategory = QStringLiteral("remote-content-add-category");
const QString kPlay = QStringLiteral("remote-library-play");

// Only a JSON true counts. A missing field, the number 1 or the text "true" gives false, so a
// reply with the wrong type cannot switch a flag on.
bool exactlyTrue(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

// A whole JSON number or 0. A missing field and the text "40" give 0, and so does 2.5: it is cut
// to 2, and 2 is not equal to 2.5.
qint64 integerOr0(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    return number == double(qint64(number)) ? qint64(number) : 0;
}

// A value that is no array gives an empty list and elements that are no objects are dropped, so
// the builders can read fields without testing the shape of the reply.
QList<QJsonObject> mapsOf(const QJsonValue &value)
{
    QList<QJsonObject> out;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject())
            out << element.toObject();
    }
    return out;
}

// Tells the commands whose reply replaces the lists from add, play and unlock. run() scrolls to
// the top only after these, so adding a title leaves the reader where they were.
bool isSearch(const QJsonObject &command)
{
    const QString what = command.value(kDo).toString();
    return what == kLibrarySearch || what == kContentSearch;
}

QString textSheet(const QColor &colour)
{
    // HexArgb keeps the alpha of a half-transparent theme colour; the default form of name() would
    // drop it.
    return QStringLiteral("color:%1;background:transparent;").arg(colour.name(QColor::HexArgb));
}

// The key becomes the object name, by which style sheets and lookups can find the label. The text
// wraps, so a long one grows downwards unless capLines() limits it.
QLabel *makeLabel(const QString &text, double size, int weight, const QColor &colour, const QString &key, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setFont(Layout::textFont(size, weight));
    label->setStyleSheet(textSheet(colour));
    label->setWordWrap(true);
    return label;
}

QPushButton *makeButton(const QString &text, const QString &key, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setStyleSheet(dialogButtonSheet(filled));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Up to `lines` lines of the text in the label's font and width.
void capLines(QLabel *label, int lines)
{
    // With a line spacing of 20 and two lines the limit is 20 * 2 + 2 = 42 pixels. Text beyond it
    // is cut off, not shortened with dots.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 2);
}

QString kindIcon(const QString &kind)
{
    if (kind == u"live")
        return QStringLiteral("live_tv");
    if (kind == u"series")
        return QStringLiteral("tv");
    // Any other kind, an empty one included, gets the film icon, so a card is never left without a
    // picture.
    return QStringLiteral("movie");
}

// Empties a grid before it is filled again. The widgets are deleted at once and not later, so
// pointers kept to their buttons dangle from here on and both callers clear their button lists
// straight after.
void clearLayout(QGridLayout *layout)
{
    // takeAt() hands the item over to the caller and closes the gap, so taking index 0 until it
    // returns null reaches every item.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        // Deleting a layout item does not delete the widget it holds, hence the two deletes; the
        // widget goes first because it is reached through the item.
        delete item;
    }
}

} // namespace

// Builds every fixed control once, in the order they appear from top to bottom. The two grids stay
// empty here and are filled by rebuild(). The voice is chosen from m_args because args has been
// moved from by then.
RemoteContentBrowser::RemoteContentBrowser(ContentBrowserArgs args, QWidget *parent)
    : QWidget(parent), m_args(std::move(args)), m_voice(m_args.voice ? m_args.voice : Voice::platform()),
      m_openedName(QStringLiteral("All"))
{
    setObjectName(QStringLiteral("content-browser"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget;
    m_scroll = tvRowScroll(m_body, this);
    m_scroll->setObjectName(QStringLiteral("content-browser-scroll"));
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the focus scrolls the panel
    outer->addWidget(m_scroll, 1);

    auto *column = new QVBoxLayout(m_body);
    const int gap = qRound(Ui::u(10));
    column->setContentsMargins(gap, gap, gap, gap);
    column->setSpacing(gap);

    // 1. Title and close.
    auto *titleRow = new QHBoxLayout;
    // A title given by the caller is shown as it is, without translation; the two built-in ones
    // are translated.
    const QString title = m_args.title ? *m_args.title
                                       : Luro::tr(libraryMode() ? QStringLiteral("Search available content") : QStringLiteral("Add content"));
    titleRow->addWidget(makeLabel(title, 22, 800, N3::text(), QStringLiteral("content-browser-title"), m_body), 1);
    QPushButton *closeButton = makeIconButton(QStringLiteral("close"), QStringLiteral("Close"), N3::text());
    closeButton->setParent(m_body);
    closeButton->setObjectName(QStringLiteral("content-browser-close"));
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    titleRow->addWidget(closeButton);
    column->addLayout(titleRow);

    // 2. The device label, 3. the hint.
    QLabel *device = makeLabel(m_args.deviceLabel, 15, 500, N3::muted(), QStringLiteral("content-browser-device"), m_body);
    capLines(device, 2);
    // The label stays in the column when there is no device name, but hidden, so it takes no room.
    device->setVisible(!m_args.deviceLabel.isEmpty());
    column->addWidget(device);
    // Stays empty in add mode for a profile that is not a child's, and then no hint label is made
    // at all.
    QString hint;
    if (libraryMode())
        hint = m_args.kidsMode ? QStringLiteral("Search only this child’s allowed channels, movies and TV shows. No PIN needed.")
                               : QStringLiteral("Search Live TV, Movies and TV shows on this device.");
    else if (m_args.kidsMode)
        hint = QStringLiteral("Add a whole category, or browse it and add individual items.");
    if (!hint.isEmpty())
        column->addWidget(makeLabel(Luro::tr(hint), 15, 400, N3::text(), QStringLiteral("content-browser-hint"), m_body));

    // 4. The kind selector (add mode).
    if (!libraryMode()) {
        auto *kinds = new QHBoxLayout;
        kinds->setSpacing(0);
        const QList<QPair<QString, QString>> segments{{QStringLiteral("live"), QStringLiteral("Live TV")},
                                                       {QStringLiteral("movie"), QStringLiteral("Movies")},
                                                       {QStringLiteral("series"), QStringLiteral("TV shows")}};
        for (const auto &[id, label] : segments) {
            // The object name has to end with the kind id: updateControls() finds the chosen
            // segment by that ending.
            QPushButton *segment = makeButton(Luro::tr(label), QStringLiteral("content-kind-") + id, false, m_body);
            segment->setCheckable(true);
            connect(segment, &QPushButton::clicked, this, [this, id] { setKind(id); });
            kinds->addWidget(segment);
            m_kindButtons << segment;
        }
        kinds->addStretch();
        column->addLayout(kinds);
    }

    // 5. Voice search, shown once voice input says it is there.
    m_voiceButton = makeButton(Luro::tr(QStringLiteral("Voice search")), QStringLiteral("content-voice"), false, m_body);
    m_voiceButton->setVisible(false);
    connect(m_voiceButton, &QPushButton::clicked, this, [this] { voiceSearch(); });
    column->addWidget(m_voiceButton, 0, Qt::AlignLeft);

    // 6. The field, 7. Search, 8. the status line.
    m_field = new TvTextField(m_body);
    m_field->setObjectName(QStringLiteral("content-search-field"));
    m_field->setPlaceholderText(Luro::tr(QStringLiteral("Search this device’s library")));
    m_field->setAccessibleName(Luro::tr(QStringLiteral("Search this device’s library")));
    m_field->setMaxLength(kMaxQuery);
    m_field->setArrowsLeave(true);
    // Submitting from the field does the same as the Search button, so both start at the first
    // page with the text as it stands.
    m_field->setOnSubmitted([this](const QString &) { search(); });
    column->addWidget(m_field);
    m_searchButton = makeButton(Luro::tr(QStringLiteral("Search")), QStringLiteral("content-search"), true, m_body);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { search(); });
    column->addWidget(m_searchButton, 0, Qt::AlignLeft);
    m_status = makeLabel(QString(), 15, 500, N3::text(), QStringLiteral("content-status"), m_body);
    column->addWidget(m_status);

    // 9. The category grid and its paging.
    m_categoryGrid = new QWidget(m_body);
    m_categoryGrid->setObjectName(QStringLiteral("content-category-grid"));
    m_categoryLayout = new QGridLayout(m_categoryGrid);
    m_categoryLayout->setContentsMargins(0, 0, 0, 0);
    m_categoryLayout->setSpacing(gap);
    column->addWidget(m_categoryGrid);
    m_categoryPaging = new QWidget(m_body);
    auto *categoryPaging = new QHBoxLayout(m_categoryPaging);
    categoryPaging->setContentsMargins(0, 0, 0, 0);
    m_previousCategories = makeButton(Luro::tr(QStringLiteral("Previous categories")), QStringLiteral("content-categories-previous"), false, m_categoryPaging);
    m_moreCategoriesButton = makeButton(Luro::tr(QStringLiteral("More categories")), QStringLiteral("content-categories-more"), false, m_categoryPaging);
    connect(m_previousCategories, &QPushButton::clicked, this, [this] { categoryPage(-1); });
    connect(m_moreCategoriesButton, &QPushButton::clicked, this, [this] { categoryPage(1); });
    categoryPaging->addWidget(m_previousCategories);
    categoryPaging->addStretch();
    categoryPaging->addWidget(m_moreCategoriesButton);
    column->addWidget(m_categoryPaging);

    // 10. The results: back to the categories, the opened category, the grid and its paging.
    m_resultsHeader = new QWidget(m_body);
    auto *header = new QHBoxLayout(m_resultsHeader);
    header->setContentsMargins(0, 0, 0, 0);
    m_backToCategories = makeButton(Luro::tr(QStringLiteral("Categories")), QStringLiteral("content-back-to-categories"), false, m_resultsHeader);
    connect(m_backToCategories, &QPushButton::clicked, this, [this] { showCategories(); });
    header->addWidget(m_backToCategories);
    m_openedLabel = makeLabel(QString(), 17, 700, N3::text(), QStringLiteral("content-opened-name"), m_resultsHeader);
    header->addWidget(m_openedLabel, 1);
    m_addOpened = makeButton(Luro::tr(QStringLiteral("Add category")), QStringLiteral("content-add-opened"), false, m_resultsHeader);
    // Reads the opened category at the time of the click, because this one button serves whichever
    // category is open. Without an id the whole kind is open, and there is no single category to
    // add.
    connect(m_addOpened, &QPushButton::clicked, this, [this] {
        if (m_opened)
            confirmAddCategory(*m_opened, m_openedName);
    });
    header->addWidget(m_addOpened);
    column->addWidget(m_resultsHeader);
    m_resultGrid = new QWidget(m_body);
    m_resultGrid->setObjectName(QStringLiteral("content-result-grid"));
    m_resultLayout = new QGridLayout(m_resultGrid);
    m_resultLayout->setContentsMargins(0, 0, 0, 0);
    m_resultLayout->setSpacing(gap);
    column->addWidget(m_resultGrid);
    m_paging = new QWidget(m_body);
    auto *paging = new QHBoxLayout(m_paging);
    paging->setContentsMargins(0, 0, 0, 0);
    m_previous = makeButton(Luro::tr(QStringLiteral("Previous")), QStringLiteral("content-previous"), false, m_paging);
    m_pageLabel = makeLabel(QString(), 15, 600, N3::text(), QStringLiteral("content-page"), m_paging);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_next = makeButton(Luro::tr(QStringLiteral("Next")), QStringLiteral("content-next"), false, m_paging);
    connect(m_previous, &QPushButton::clicked, this, [this] { page(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { page(1); });
    paging->addWidget(m_previous);
    paging->addWidget(m_pageLabel, 1);
    paging->addWidget(m_next);
    column->addWidget(m_paging);
    column->addStretch(1);

    setStatus(Luro::tr(libraryMode() ? QStringLiteral("Say or type a channel, movie or TV show to find it.")
                                     : QStringLiteral("Choose Live TV, Movies or TV shows to browse. Search to narrow the list.")));
    // Must come after all the controls have been made: updateControls() goes through every one of
    // them without a null check.
    rebuild();
    // A constructor cannot wait, so the question runs on its own; the voice button stays hidden
    // until the answer is in.
    detach(askVoice(), QStringLiteral("Content browser voice"));
}

RemoteContentBrowser::~RemoteContentBrowser() = default;

QString RemoteContentBrowser::query() const
{
    return m_field->text();
}

QWidget *RemoteContentBrowser::firstFocus() const
{
    // The field is also where the focus goes when a rebuild has removed the button that had it.
    return m_field;
}

// Asks once whether voice input is there and shows the button accordingly. With startVoice set,
// listening then begins without a press.
QCoro::Task<void> RemoteContentBrowser::askVoice()
{
    const QPointer<RemoteContentBrowser> self(this);
    // A share of its own keeps the voice alive through the wait even if the panel, and m_voice
    // with it, is destroyed.
    const std::shared_ptr<Voice> voice = m_voice;
    auto asking = voice->available();
    const bool there = co_await std::move(asking);
    // Tested before the first member is touched: self is null once the panel is destroyed, and in
    // that case gone() must not be called either, which the order of the two tests ensures.
    if (!self || gone())
        co_return;
    m_voiceAvailable = there;
    m_voiceAsked = true;
    rebuild();
    if (there && m_args.startVoice) {
        // After the first frame.
        QTimer::singleShot(0, this, [this] { voiceSearch(); });
    }
}

void RemoteContentBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The grids made in the constructor used a width from before the panel was laid out, so the
    // columns are counted again on showing.
    rebuild();
}

void RemoteContentBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing sends many events, and a rebuild deletes and remakes every card, so it is done only
    // when a column count differs from the one last built. Both rebuild functions store their
    // count even for a hidden grid; otherwise the hidden one would differ at each event.
    if (resultColumns() != m_builtResultColumns || categoryColumns() != m_builtCategoryColumns)
        rebuild();
}

int RemoteContentBrowser::resultColumns() const
{
    // One column for each 210 units of width, between 1 and 5. Where a unit is one pixel, 700
    // gives 3, 150 gives 0 and is raised to 1, and 1300 gives 6 and is lowered to 5. The lower
    // limit also keeps the divisions in rebuildResults() from dividing by zero.
    return std::clamp(int(width() / Ui::u(210)), 1, 5);
}

int RemoteContentBrowser::categoryColumns() const
{
    // Category tiles are wider than cards: at one pixel a unit, 700 gives 2 columns where the
    // results get 3. Never less than 1, as rebuildCategories() divides by it.
    return std::clamp(int(width() / Ui::u(240)), 1, 4);
}

// ---- Commands --------------------------------------------------------------------------------

QJsonObject RemoteContentBrowser::searchCommand(qint64 offset, bool browse) const
{
    // Carries the whole position (query, category, both offsets), so the command can be sent again
    // unchanged by run(). A null category means that none is open. Library mode has no kind
    // selector and sends a fixed kind.
    QJsonObject command{{kDo, libraryMode() ? kLibrarySearch : kContentSearch},
                        {QStringLiteral("kind"), libraryMode() ? QStringLiteral("movie") : m_kind},
                        {QStringLiteral("query"), query()},
                        {QStringLiteral("category"), m_opened ? QJsonValue(*m_opened) : QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("offset"), offset},
                        {QStringLiteral("categoryOffset"), m_categoryOffset}};
    // Left out when false; apply() reads a missing key as false. It asks for the category grid to
    // be shown with the reply.
    if (browse)
        command.insert(QStringLiteral("browse"), true);
    return command;
}

// Every command leaves through here, so each one, the unlock included, names the profile and the
// account the panel was opened for.
QCoro::Task<LinkReply> RemoteContentBrowser::send(QJsonObject command)
{
    command.insert(QStringLiteral("profile"), m_args.profileId);
    command.insert(QStringLiteral("account"), m_args.accountId);
    auto asking = m_args.request(std::move(command));
    LinkReply reply = co_await std::move(asking);
    co_return reply;
}

void RemoteContentBrowser::runDetached(QJsonObject command)
{
    // For click handlers, which cannot wait for a coroutine. The command is moved into run(), so
    // nothing of the caller's has to outlive the call.
    detach(run(std::move(command)), QStringLiteral("Content browser"));
}

// Carries one command from sending to showing its reply: it sends, asks for the PIN if the parent
// controls are locked, repeats while the device is loading, then applies the last reply. The busy
// flag is held throughout, the PIN dialog and the pauses included.
QCoro::Task<void> RemoteContentBrowser::run(QJsonObject command)
{
    // A command that comes while another is running is dropped, not queued. Callers that change
    // state first, such as openCategory(), therefore test m_busy themselves.
    if (m_busy || gone())
        co_return;
    setBusy(true);
    const QPointer<RemoteContentBrowser> self(this);
    // Asked after each wait below. On a false answer the coroutine ends at once, without touching
    // the panel, which may already be destroyed.
    const auto stillHere = [&self] { return self && !self->gone(); };
    try {
        // Sends a copy, because the same command may be needed again after the unlock or while
        // loading, and apply() reads it at the end.
        auto sending = send(command);
        LinkReply reply = co_await std::move(sending);
        if (!stillHere())
            co_return;
        // Only add mode unlocks; in library mode the same refusal goes on to fail() like any
        // other.
        if (!libraryMode() && !reply.ok && reply.why == u"parent_locked") {
            auto asking = RemoteParentPinDialog::ask(this, QStringLiteral("Unlock parent controls"), QStringLiteral("Unlock"), m_args.skin);
            const std::optional<QString> pin = co_await std::move(asking);
            if (!stillHere())
                co_return;
            // The dialog was left without a PIN: the lists and the status stay as they were and
            // the controls are given back.
            if (!pin) {
                setBusy(false);
                co_return;
            }
            auto unlocking = send(QJsonObject{{kDo, kUnlock}, {QStringLiteral("pin"), *pin}});
            // Takes the place of the first reply on purpose. If the unlock is refused, apply()
            // gets that reason, such as wrong_pin, and shows its text in place of the lock.
            reply = co_await std::move(unlocking);
            if (!stillHere())
                co_return;
            // The reply to the unlock does not answer the command itself, so the command is sent
            // once more. If that is refused as locked again, fail() reports it and no second
            // dialog opens.
            if (reply.ok) {
                auto again = send(command);
                reply = co_await std::move(again);
                if (!stillHere())
                    co_return;
            }
        }
        // The first send is not counted: with kLoadingRepeats at 3 a command would go out up to
        // four times, with a pause before each repeat. A refusal ends the loop early, and a reply
        // that still says loading after the last repeat is applied as it is.
        for (int repeat = 0; repeat < kLoadingRepeats && reply.ok && exactlyTrue(reply.data.value(QStringLiteral("loading"))); ++repeat) {
            setStatus(Luro::tr(QStringLiteral("Loading this device’s library…")));
            auto pausing = AppScope::read(this).timers().sleep(kLoadingPause);
            co_await std::move(pausing);
            if (!stillHere())
                co_return;
            auto again = send(command);
            reply = co_await std::move(again);
            if (!stillHere())
                co_return;
        }
        // Applied while still busy, so the new buttons start out disabled; setBusy(false) at the
        // end enables them.
        apply(command, reply);
        // Waits for the next turn of the event loop, by which time setBusy(false) has run. Giving
        // the focus back can scroll the panel, so the jump to the top has to come after it.
        if (reply.ok && isSearch(command))
            QTimer::singleShot(0, this, [this] { scrollToTop(); });
    } catch (...) {
        // Without this a throwing request would leave every control disabled for good. The
        // exception is then passed on to whoever waits for run().
        if (self)
            self->setBusy(false);
        throw;
    }
    setBusy(false);
}

// Empties the results and shows the reason as a sentence. The categories and the opened one are
// kept, so the way back to them remains. apply() rebuilds afterwards; this function does not.
void RemoteContentBrowser::fail(const QString &why)
{
    m_items.clear();
    QString text;
    if (why == u"no_pin")
        text = QStringLiteral("Set a household PIN in the receiving device’s Parental controls first.");
    else if (why == u"wrong_pin")
        text = QStringLiteral("Wrong PIN. Tap Search to try again.");
    else if (why == u"locked")
        text = QStringLiteral("Too many wrong PINs. Wait before trying again.");
    else if (why == u"expired")
        text = QStringLiteral("The device or profile changed. Close this panel and open it again.");
    else if (why == u"full")
        text = QStringLiteral("This profile’s saved-content limit has been reached.");
    else if (why == u"query")
        text = libraryMode() ? QStringLiteral("Say or type a title to search for.")
                             : QStringLiteral("Choose Live TV, Movies or TV shows to browse. Search to narrow the list.");
    else
        text = QStringLiteral("Could not complete that request. Check the device connection and try again.");
    setStatus(Luro::tr(text));
}

// Brings the state in line with a reply. The command is passed along because the reply does not
// say what it answers: play changes only the status, an add marks what is already listed, and a
// search replaces the lists.
void RemoteContentBrowser::apply(const QJsonObject &command, const LinkReply &reply)
{
    if (!reply.ok) {
        fail(reply.why);
        rebuild();
        return;
    }
    const QString what = command.value(kDo).toString();
    // Nothing in the lists has changed, so they are not rebuilt and the cards keep their place.
    if (what == kPlay) {
        setStatus(Luro::tr(QStringLiteral("Opening your selection…")));
        return;
    }
    // An add is marked in the lists held here and not fetched again, so the page and the scroll
    // position survive it.
    if (what == kAdd || what == kAddCategory) {
        if (what == kAddCategory) {
            const QString id = command.value(QStringLiteral("category")).toString();
            for (QJsonObject &category : m_categories) {
                if (category.value(QStringLiteral("id")).toString() == id)
                    category.insert(QStringLiteral("added"), true);
            }
            // With the category open, the listed items belong to it and are marked too. With none
            // open m_opened is empty and equals no id, so the items stay unmarked even if some
            // belong to the added category.
            if (m_opened == id) {
                for (QJsonObject &item : m_items)
                    item.insert(QStringLiteral("added"), true);
            }
        } else {
            const QString key = command.value(QStringLiteral("key")).toString();
            // Does not stop at the first match, so a title listed twice under one key is marked in
            // both places.
            for (QJsonObject &item : m_items) {
                if (item.value(QStringLiteral("key")).toString() == key)
                    item.insert(QStringLiteral("added"), true);
            }
        }
        setStatus(Luro::tr(QStringLiteral("Added to this profile’s available content. Close this panel to play it.")));
        rebuild();
        return;
    }
    const QJsonObject &data = reply.data;
    // From here on it is a search reply. Lists and offsets are all replaced together, and a field
    // missing from the reply becomes empty, 0 or false and does not keep its old value.
    m_items = mapsOf(data.value(QStringLiteral("items")));
    m_categories = mapsOf(data.value(QStringLiteral("categories")));
    // The offset is taken from the reply, not from the command, so the page number and the next
    // step follow what the device really sent.
    m_offset = integerOr0(data.value(QStringLiteral("offset")));
    m_hasMore = exactlyTrue(data.value(QStringLiteral("hasMore")));
    m_categoryOffset = integerOr0(data.value(QStringLiteral("categoryOffset")));
    m_moreCategories = exactlyTrue(data.value(QStringLiteral("moreCategories")));
    // The category grid needs both: the command asked to browse and there are categories. A device
    // without categories goes straight to the results.
    m_browsing = exactlyTrue(command.value(QStringLiteral("browse"))) && !m_categories.isEmpty();
    QString text;
    // Tested before the empty list: a library still loading may have no items yet, and that must
    // not read as "no matching titles".
    if (exactlyTrue(data.value(QStringLiteral("loading"))))
        text = QStringLiteral("Loading this device’s library. Tap Search again in a moment.");
    else if (m_items.isEmpty())
        text = QStringLiteral("No matching titles. Try another name.");
    else if (m_browsing)
        text = QStringLiteral("Choose a category to browse.");
    else if (libraryMode())
        text = QStringLiteral("Choose a result to open it.");
    else
        text = QStringLiteral("Choose what you want, then select Add.");
    setStatus(Luro::tr(text));
    rebuild();
}

// Locks or frees all controls around a command, and carries the focus over the time in which they
// are disabled.
void RemoteContentBrowser::setBusy(bool on)
{
    // A repeated call must stop here; otherwise a second "on" would overwrite the remembered focus
    // with whatever has it by then.
    if (m_busy == on)
        return;
    if (on) {
        // Has to be read before updateControls(), since Qt takes the focus away from a widget that
        // gets disabled. A focus outside this panel is not remembered.
        QWidget *focused = QApplication::focusWidget();
        m_focusBeforeBusy = focused && isAncestorOf(focused) ? focused : nullptr;
    }
    m_busy = on;
    // On release this must run before the test below, which asks isEnabled(): the control is only
    // enabled again by this call.
    updateControls();
    // A control disabled while busy gave its focus away; it takes it back unless the focus has
    // gone outside the panel (a dialog).
    QWidget *now = QApplication::focusWidget();
    if (!on && m_focusBeforeBusy && m_focusBeforeBusy->isEnabled() && m_focusBeforeBusy->isVisible() &&
        !m_focusBeforeBusy->hasFocus() && (!now || isAncestorOf(now)))
        m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
}

void RemoteContentBrowser::setStatus(const QString &text)
{
    // Keeps the text as shown, already translated by the caller.
    m_statusText = text;
    m_status->setText(text);
}

void RemoteContentBrowser::scrollToTop()
{
    m_scroll->verticalScrollBar()->setValue(0);
}

// ---- Actions ---------------------------------------------------------------------------------

void RemoteContentBrowser::search()
{
    // Starts at the first page and leaves browsing, but stays inside the opened category if there
    // is one.
    runDetached(searchCommand(0, false));
}

void RemoteContentBrowser::search(const QString &text)
{
    // Cuts the text to the length the field allows, then searches as if it had been typed.
    // listen() instead refuses a text that is too long.
    m_field->setText(text.left(kMaxQuery));
    search();
}

// Switches to another kind and browses it from the start. Nothing of the old kind may stay, as its
// category ids and offsets say nothing about the new one.
void RemoteContentBrowser::setKind(const QString &kind)
{
    if (m_busy || libraryMode()) {
        // A checkable button toggles itself when clicked, before this is called. The rebuild sets
        // the segments back to the kind that is really chosen.
        rebuild();
        return;
    }
    // An empty kind keeps the present one and only loads it afresh.
    if (!kind.isEmpty())
        m_kind = kind;
    m_items.clear();
    m_categories.clear();
    m_opened.reset();
    m_openedName = QStringLiteral("All");
    m_categoryOffset = 0;
    // Cleared before searchCommand(), which reads the query from the field; in the other order the
    // old text would narrow the new list.
    m_field->setText(QString());
    // Shows the emptied lists straight away instead of leaving the old kind's cards up until the
    // reply comes.
    rebuild();
    runDetached(searchCommand(0, true));
}

void RemoteContentBrowser::openCategory(const std::optional<QString> &id, const QString &name)
{
    // Tested before the state changes: run() would drop the command, and the header would then
    // name a category whose titles were never fetched.
    if (m_busy)
        return;
    m_opened = id;
    m_openedName = name;
    // The text in the field goes along, so opening a category with a query typed lists only what
    // matches in it.
    runDetached(searchCommand(0, false));
}

void RemoteContentBrowser::showCategories()
{
    if (m_busy || m_categories.isEmpty())
        return;
    // Needs no request: the categories of the last reply are still held, and only the grid shown
    // changes. An opened category stays open.
    m_browsing = true;
    rebuild();
    QTimer::singleShot(0, this, [this] { scrollToTop(); });
}

void RemoteContentBrowser::page(int direction)
{
    // Moves by one step and stays inside the range: back from offset 0 asks for 0 again, and
    // forward from one step asks for two. m_offset itself changes only when the reply arrives.
    const qint64 to = std::clamp<qint64>(m_offset + direction * kPageStep, 0, kMaxOffset);
    runDetached(searchCommand(to, false));
}

void RemoteContentBrowser::categoryPage(int direction)
{
    // The reply brings the new category offset.
    QJsonObject command = searchCommand(0, true);
    // Overwrites the offset that searchCommand() put in. The browse flag in the same command keeps
    // the category grid on screen when the reply comes.
    command.insert(QStringLiteral("categoryOffset"), std::clamp<qint64>(m_categoryOffset + direction * kCategoryStep, 0, kMaxOffset));
    runDetached(std::move(command));
}

void RemoteContentBrowser::addItem(const QString &key)
{
    // The key alone names the title; apply() looks for the same key in m_items to mark it.
    runDetached(QJsonObject{{kDo, kAdd}, {QStringLiteral("key"), key}});
}

void RemoteContentBrowser::playItem(const QString &key)
{
    runDetached(QJsonObject{{kDo, kPlay}, {QStringLiteral("key"), key}});
}

void RemoteContentBrowser::confirmAddCategory(const QString &id, const QString &name)
{
    if (m_busy)
        return;
    // The panel is not busy while the question is open, so run() makes its own busy test once the
    // answer is there.
    detach(addCategoryAfterAsking(id, name), QStringLiteral("Content browser category"));
}

// Takes the strings by value: the tile that was clicked, and the strings held by its handler, may
// be deleted by a rebuild while the dialog waits.
QCoro::Task<void> RemoteContentBrowser::addCategoryAfterAsking(QString id, QString name)
{
    const QPointer<RemoteContentBrowser> self(this);
    auto asking = OverlayDialog::ask(
        this, Luro::tr(QStringLiteral("Add {0}?"), {name}),
        Luro::tr(QStringLiteral("Allow this whole category for this child, including titles added to it later. Individually locked content stays locked.")),
        {DialogChoice{QStringLiteral("cancel"), Luro::tr(QStringLiteral("Cancel")), QStringLiteral("content-add-category-cancel"), false, true},
         DialogChoice{QStringLiteral("add"), Luro::tr(QStringLiteral("Add category")), QStringLiteral("content-add-category-confirm"), true, false}},
        QStringLiteral("content-add-category-dialog"));
    const std::optional<QString> answer = co_await std::move(asking);
    // An empty answer differs from "add" just as "cancel" does, so everything but the confirm
    // button leaves the category alone.
    if (!self || gone() || answer != QStringLiteral("add"))
        co_return;
    auto running = run(QJsonObject{{kDo, kAddCategory}, {QStringLiteral("kind"), m_kind}, {QStringLiteral("category"), id}});
    co_await std::move(running);
}

void RemoteContentBrowser::voiceSearch()
{
    detach(listen(), QStringLiteral("Content browser voice"));
}

// Listens once and searches for what was heard. It holds the busy flag while listening, so no
// other command can start under it.
QCoro::Task<void> RemoteContentBrowser::listen()
{
    if (m_busy || gone())
        co_return;
    setBusy(true);
    const QPointer<RemoteContentBrowser> self(this);
    // Held here so that the voice outlives the panel if that is closed while listening.
    const std::shared_ptr<Voice> voice = m_voice;
    auto listening = voice->listen(I18n::current(), Luro::tr(QStringLiteral("Say what to search for")));
    const std::optional<QString> heard = co_await std::move(listening);
    if (!self || gone())
        co_return;
    // Must be cleared before run() below, which returns at once when it finds the panel busy.
    setBusy(false);
    if (!heard) {
        setStatus(Luro::tr(QStringLiteral("No speech captured. Try Voice search again, or type a title.")));
        co_return;
    }
    // A phrase that is too long is refused, not cut, so no search is made for half a title. The
    // field keeps its former text.
    if (heard->size() > kMaxQuery) {
        setStatus(Luro::tr(QStringLiteral("Please say a shorter title (up to 100 characters).")));
        co_return;
    }
    m_field->setText(*heard); // the field keeps its cursor at the end of a set text
    // Built after the field has been set, since the command takes its query from there.
    auto running = run(searchCommand(0, false));
    co_await std::move(running);
}

// Closes the panel once, however often it is asked to. An owner that gave onClose does the closing
// itself; otherwise the nearest bottom sheet around the panel is closed.
void RemoteContentBrowser::close()
{
    if (m_closed)
        return;
    // Set before onClose is called, so a callback that leads back here returns at the top.
    m_closed = true;
    if (m_args.onClose) {
        m_args.onClose();
        return;
    }
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *sheet = qobject_cast<BottomSheet *>(up)) {
            sheet->close();
            return;
        }
    }
}

// ---- Building ----------------------------------------------------------------------------------

QStringList RemoteContentBrowser::keys() const
{
    // In the order of the cards. It lists what the last reply held, even while the category grid
    // is shown in place of the results.
    QStringList out;
    for (const QJsonObject &item : m_items)
        out << item.value(QStringLiteral("key")).toString();
    return out;
}

// Null when there is no card for the key, as when the categories are showing. The pointer holds
// only until the next rebuild deletes the button.
QPushButton *RemoteContentBrowser::cardButton(const QString &key) const
{
    for (const auto &[cardKey, button] : m_cardButtons) {
        if (cardKey == key)
            return button;
    }
    return nullptr;
}

// No id finds the first tile, the one for the whole kind. Null while the results are shown, since
// the list is then empty.
QPushButton *RemoteContentBrowser::categoryButton(const std::optional<QString> &id) const
{
    for (const auto &[tileId, button] : m_categoryButtons) {
        if (tileId == id)
            return button;
    }
    return nullptr;
}

// Null for every id in library mode, where tiles have no add button.
QPushButton *RemoteContentBrowser::categoryAddButton(const QString &id) const
{
    for (const auto &[tileId, button] : m_categoryAddButtons) {
        if (tileId == id)
            return button;
    }
    return nullptr;
}

void RemoteContentBrowser::rebuild()
{
    rebuildCategories();
    rebuildResults();
    // Has to come last: the tiles just made are enabled, and this gives them the busy and added
    // state.
    updateControls();
}

// Derives what is visible, enabled and checked from the state fields. It neither makes nor deletes
// a widget, so setBusy() can call it without losing cards, focus or scroll position.
void RemoteContentBrowser::updateControls()
{
    for (int i = 0; i < m_kindButtons.size(); ++i) {
        QPushButton *segment = m_kindButtons.at(i);
        // The name "content-kind-live" ends with "live", so exactly the segment of m_kind is
        // checked and filled.
        segment->setChecked(segment->objectName().endsWith(m_kind));
        segment->setStyleSheet(dialogButtonSheet(segment->isChecked()));
        segment->setEnabled(!m_busy);
    }
    m_voiceButton->setVisible(m_voiceAvailable);
    m_voiceButton->setEnabled(!m_busy);
    m_field->setEnabled(!m_busy);
    m_searchButton->setText(Luro::tr(m_busy ? QStringLiteral("Please wait…") : QStringLiteral("Search")));
    m_searchButton->setEnabled(!m_busy);

    m_categoryGrid->setVisible(m_browsing);
    // Hidden when everything fits on one page: nothing before it and nothing after it.
    m_categoryPaging->setVisible(m_browsing && (m_categoryOffset > 0 || m_moreCategories));
    m_previousCategories->setEnabled(!m_busy && m_categoryOffset != 0);
    m_moreCategoriesButton->setEnabled(!m_busy && m_moreCategories);

    const bool results = !m_browsing;
    // Needed for the way back to the categories or for the name of the opened one; a plain search
    // without either has no header.
    m_resultsHeader->setVisible(results && (!m_categories.isEmpty() || m_opened));
    m_backToCategories->setVisible(!m_categories.isEmpty());
    m_backToCategories->setEnabled(!m_busy);
    // For the whole kind there is no id, so the name "All" that goes with it is held but not
    // shown.
    m_openedLabel->setVisible(m_opened.has_value());
    m_openedLabel->setText(m_openedName);
    bool openedAdded = false;
    for (const QJsonObject &category : std::as_const(m_categories)) {
        if (m_opened && category.value(QStringLiteral("id")).toString() == *m_opened)
            openedAdded = exactlyTrue(category.value(QStringLiteral("added")));
    }
    m_addOpened->setVisible(m_opened.has_value() && !libraryMode());
    // Off once the category is marked as added, so it cannot be added twice from here.
    m_addOpened->setEnabled(!m_busy && !openedAdded);
    m_resultGrid->setVisible(results);
    m_paging->setVisible(results && (m_offset > 0 || m_hasMore));
    m_previous->setEnabled(!m_busy && m_offset != 0);
    m_next->setEnabled(!m_busy && m_hasMore);
    // The offset counts titles and the label counts pages from 1: offset 0 is page 1, and an
    // offset of two steps is page 3.
    m_pageLabel->setText(Luro::tr(QStringLiteral("Page {0}"), {m_offset / kPageStep + 1}));
    for (const auto &[id, button] : std::as_const(m_categoryButtons))
        button->setEnabled(!m_busy);
    // The added mark was put on the button when it was made. Without it, the end of a busy time
    // would enable the buttons of added categories again.
    for (const auto &[id, button] : std::as_const(m_categoryAddButtons))
        button->setEnabled(!m_busy && !button->property("added").toBool());
    // The same for cards: one already added stays disabled when the others are freed.
    for (const auto &[key, button] : std::as_const(m_cardButtons))
        button->setEnabled(!m_busy && !button->property("added").toBool());
}

// One tile with a button to open the category and, in add mode, one to add it. Without an id it
// stands for the whole kind, which can be opened but not added. The tile also enters its buttons
// in the lists, so it may be called only while the grid is being rebuilt.
QWidget *RemoteContentBrowser::categoryTile(const std::optional<QString> &id, const QString &name, bool added, QWidget *parent)
{
    auto *tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("content-category-tile"));
    // The selector names the frame, so the background and the round corners do not spread to the
    // buttons and labels inside.
    tile->setStyleSheet(QStringLiteral("QFrame#content-category-tile{background:%1;border-radius:%2px;}")
                            .arg(N3::withOpacity(N3::text(), 0.08).name(QColor::HexArgb))
                            .arg(qRound(Ui::u(12))));
    auto *column = new QVBoxLayout(tile);
    const int pad = qRound(Ui::u(8));
    column->setContentsMargins(pad, pad, pad, pad);
    auto *open = new QPushButton(tile);
    open->setObjectName(QStringLiteral("content-category-open"));
    open->setStyleSheet(dialogButtonSheet(false));
    open->setFocusPolicy(Qt::StrongFocus);
    auto *openLayout = new QVBoxLayout(open);
    QLabel *label = makeLabel(name, 16, 700, N3::text(), QStringLiteral("content-category-name"), open);
    // The label lies over the button and would otherwise catch the click meant for it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    capLines(label, 3);
    openLayout->addWidget(label);
    open->setMinimumHeight(qRound(Ui::u(56)));
    connect(open, &QPushButton::clicked, this, [this, id, name] { openCategory(id, name); });
    column->addWidget(open);
    // Added in the order the tiles are made; rebuildCategories() relies on that to find a tile by
    // its place.
    m_categoryButtons << qMakePair(id, open);
    if (id && !libraryMode()) {
        QPushButton *add = makeButton(Luro::tr(added ? QStringLiteral("Category added") : QStringLiteral("Add category")),
                                      QStringLiteral("content-category-add"), false, tile);
        // Read by updateControls(), which decides from it whether the button may be enabled.
        add->setProperty("added", added);
        const QString categoryId = *id;
        connect(add, &QPushButton::clicked, this, [this, categoryId, name] { confirmAddCategory(categoryId, name); });
        column->addWidget(add);
        m_categoryAddButtons << qMakePair(categoryId, add);
    }
    return tile;
}

// Deletes all category tiles and makes them again if the grid is showing. The focus is carried
// over by its place in the grid, since the old buttons themselves are gone afterwards.
void RemoteContentBrowser::rebuildCategories()
{
    // Has to be read before clearLayout(), which deletes the button that may have the focus.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && m_categoryGrid->isAncestorOf(focused);
    int focusIndex = -1;
    // Only the open buttons are searched. If an add button had the focus, the index stays -1 and
    // the field gets it below.
    for (int i = 0; hadFocus && i < m_categoryButtons.size(); ++i) {
        if (m_categoryButtons.at(i).second == focused)
            focusIndex = i;
    }
    clearLayout(m_categoryLayout);
    m_categoryButtons.clear();
    m_categoryAddButtons.clear();
    // Stored before the early return, so that resizeEvent() has a count to compare with while the
    // grid is hidden.
    m_builtCategoryColumns = categoryColumns();
    if (!m_browsing)
        return;
    const QString all = m_kind == u"live" ? QStringLiteral("All channels") : m_kind == u"series" ? QStringLiteral("All TV shows") : QStringLiteral("All movies");
    int index = 0;
    const auto place = [&](QWidget *tile) {
        // Fills row by row: with 3 columns, index 4 goes to row 4 / 3 = 1, column 4 % 3 = 1, the
        // middle of the second row.
        m_categoryLayout->addWidget(tile, index / m_builtCategoryColumns, index % m_builtCategoryColumns);
        ++index;
    };
    // Always the first tile, even when the device sent no categories.
    place(categoryTile(std::nullopt, Luro::tr(all), false, m_categoryGrid));
    for (const QJsonObject &category : std::as_const(m_categories))
        place(categoryTile(category.value(QStringLiteral("id")).toString(), category.value(QStringLiteral("name")).toString(),
                           exactlyTrue(category.value(QStringLiteral("added"))), m_categoryGrid));
    // Equal stretch gives the columns equal shares of the spare width, whatever the length of the
    // names in them.
    for (int c = 0; c < m_builtCategoryColumns; ++c)
        m_categoryLayout->setColumnStretch(c, 1);
    // The new page may have fewer tiles than the old one: with the focus on place 7 and only 5
    // tiles left, the field takes it.
    if (focusIndex >= 0 && focusIndex < m_categoryButtons.size())
        m_categoryButtons.at(focusIndex).second->setFocus(Qt::OtherFocusReason);
    else if (hadFocus)
        m_field->setFocus(Qt::OtherFocusReason);
}

// One card with picture, name and a single button, which plays in library mode and adds in add
// mode. The button is entered in m_cardButtons under the item's key.
QWidget *RemoteContentBrowser::resultCard(const QJsonObject &item, QWidget *parent)
{
    const QString key = item.value(QStringLiteral("key")).toString();
    const QString kind = item.value(QStringLiteral("kind")).toString();
    const bool added = exactlyTrue(item.value(QStringLiteral("added")));
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("content-result-card"));
    card->setStyleSheet(QStringLiteral("QFrame#content-result-card{background:%1;border-radius:%2px;}")
                            .arg(N3::withOpacity(N3::text(), 0.08).name(QColor::HexArgb))
                            .arg(qRound(Ui::u(12))));
    auto *column = new QVBoxLayout(card);
    const int pad = qRound(Ui::u(8));
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(qRound(Ui::u(6)));
    // Live channels get a lower picture than films and series.
    const int artHeight = qRound(Ui::u(kind == u"live" ? 80 : 150));
    QWidget *art = m_args.picture ? m_args.picture(key, card) : nullptr;
    // The caller may give no picture function, or the function may return null; the icon of the
    // kind stands in for both.
    if (!art)
        art = new GlyphView(Glyph{kindIcon(kind)}, N3::muted(), card);
    // Makes the card the owner, whatever parent the picture came with, so clearLayout() deletes it
    // along with the card.
    art->setParent(card);
    art->setObjectName(QStringLiteral("content-result-art"));
    art->setFixedHeight(artHeight);
    column->addWidget(art);
    QLabel *name = makeLabel(item.value(QStringLiteral("name")).toString(), 15, 700, N3::text(), QStringLiteral("content-result-name"), card);
    capLines(name, 3);
    column->addWidget(name);
    // Library results can be of different kinds, so each card says its own. In add mode the kind
    // selector above already tells.
    if (libraryMode()) {
        const QString shown = kind == u"live" ? QStringLiteral("Live TV") : kind == u"series" ? QStringLiteral("TV show") : QStringLiteral("Movie");
        column->addWidget(makeLabel(Luro::tr(shown), 13, 500, N3::muted(), QStringLiteral("content-result-kind"), card));
    }
    column->addStretch(1);
    QPushButton *button = nullptr;
    if (libraryMode()) {
        button = makeButton(Luro::tr(QStringLiteral("Play")), QStringLiteral("content-play"), true, card);
        button->setToolTip(Luro::tr(QStringLiteral("Play selection")));
        connect(button, &QPushButton::clicked, this, [this, key] { playItem(key); });
    } else if (added) {
        button = makeButton(QStringLiteral("✓ ") + Luro::tr(QStringLiteral("Added")), QStringLiteral("content-added"), false, card);
        // Such a button has no click handler at all, and this mark keeps updateControls() from
        // enabling it.
        button->setProperty("added", true);
    } else {
        button = makeButton(Luro::tr(QStringLiteral("Add")), QStringLiteral("content-add"), true, card);
        button->setToolTip(Luro::tr(QStringLiteral("Add title")));
        connect(button, &QPushButton::clicked, this, [this, key] { addItem(key); });
    }
    column->addWidget(button);
    m_cardButtons << qMakePair(key, button);
    return card;
}

// Deletes all result cards and makes them again unless the categories are showing. The focus
// follows the title by its key, not its place, because a new page or query can move it or drop it.
void RemoteContentBrowser::rebuildResults()
{
    QWidget *focused = QApplication::focusWidget();
    QString focusKey;
    for (const auto &[key, button] : std::as_const(m_cardButtons)) {
        // Compared before the cards are deleted; the key is a copy and outlives them.
        if (button == focused)
            focusKey = key;
    }
    clearLayout(m_resultLayout);
    m_cardButtons.clear();
    m_builtResultColumns = resultColumns();
    if (m_browsing)
        return;
    int index = 0;
    for (const QJsonObject &item : std::as_const(m_items)) {
        // Same filling as the category grid, row by row. Aligned to the top, a short card keeps
        // its own height beside a taller one.
        m_resultLayout->addWidget(resultCard(item, m_resultGrid), index / m_builtResultColumns, index % m_builtResultColumns,
                                  Qt::AlignTop);
        ++index;
    }
    for (int c = 0; c < m_builtResultColumns; ++c)
        m_resultLayout->setColumnStretch(c, 1);
    if (!focusKey.isEmpty()) {
        QPushButton *button = cardButton(focusKey);
        // The button of a title just added is about to be disabled by updateControls() and could
        // not keep the focus, so the field takes it, as it does when the title is no longer
        // listed.
        if (button && !button->property("added").toBool())
            button->setFocus(Qt::OtherFocusReason);
        else
            m_field->setFocus(Qt::OtherFocusReason);
    }
}
