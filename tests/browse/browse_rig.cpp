/*
 * Drives the browse page for the tests: it stores a view, pushes the page, types queries and
 * stands between the page and the state's search. With holding on, a search becomes an entry in
 * the held list and a coroutine that suspends until answer() or the destructor fills the entry and
 * resumes it. Both sides share the entry, so it outlives whichever lets go first. The hold flag is
 * read when a search starts, so it must be set before the query's pause runs out.
 */
#include "browse_rig.h"

#include "services/settings/settings_store.h"
#include "state/catalogue_search.h"
#include "state/catalogues.h"
#include "ui/kit/widgets/tv_text_field.h"

#include <QLineEdit>

namespace {

// An answer given before the await is taken without suspending; otherwise the handle stays in the
// entry for whoever answers.
struct HeldAwaiter
{
    std::shared_ptr<HeldSearch> search;
    bool await_ready() const { return search->answer.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { search->waiting = handle; }
    void await_resume() const {}
};

} // namespace

QCoro::Task<QList<MediaItem>> heldAnswer(std::shared_ptr<HeldSearch> search)
{
    HeldAwaiter awaiter{search};
    co_await awaiter;
    co_return *search->answer;
}

BrowseRig::BrowseRig(QSize window, bool withKey) : FilmRig(withKey, window) {}

BrowseRig::~BrowseRig()
{
    for (const std::shared_ptr<HeldSearch> &search : std::as_const(held)) {
        if (!search->answer) {
            // The answer goes in before the resume, because the coroutine dereferences it as soon
            // as it runs on.
            search->answer = QList<MediaItem>();
            if (search->waiting)
                search->waiting.resume();
        }
    }
    settle();
}

void BrowseRig::setView(MediaKind kind, const QString &view, const QString &look)
{
    BrowsePreferences &browse = state->settings().browse();
    if (kind == MediaKind::movie)
        awaitTask(browse.setMovieBrowseView(view));
    else
        awaitTask(browse.setSeriesBrowseView(view));
    awaitTask(browse.setCascadePresentation(kind == MediaKind::movie ? QStringLiteral("movie") : QStringLiteral("series"), look));
    // An open page takes up the new view on this notification, so tests can check it right after
    // the call.
    state->notifyListeners();
}

BrowseScreen *BrowseRig::open(MediaKind kind, bool waitForLoad)
{
    page = new BrowseScreen(kind, [this] { ++backs; }, nav);
    page->setSearchFunction([this](QString query, MediaKind of) -> QCoro::Task<QList<MediaItem>> {
        searched << query;
        if (holdSearches) {
            auto search = std::make_shared<HeldSearch>();
            search->query = query;
            held << search;
            return heldAnswer(search);
        }
        return state->search().find(query, {of}, 300);
    });
    detach(nav->push(page), QStringLiteral("Browse"));
    scope->show();
    KitTest::activate(scope.get());
    if (waitForLoad) {
        waitFor([this, kind] {
            // A failed load ends the wait too, so a caller that needs titles must check for them.
            const LoadState load = state->catalogues().stateOf(kind);
            return load == LoadState::loaded || load == LoadState::failed;
        });
    }
    settle();
    return page;
}

void BrowseRig::resize(QSize size)
{
    kit.ui().pretend(FormFactor::desktop, 1, QSizeF(size));
    scope->resize(size);
    settle();
    settle();
}

void BrowseRig::type(const QString &text)
{
    auto *line = qobject_cast<QLineEdit *>(page->searchField()->editor());
    line->setText(text);
    settle();
}

void BrowseRig::answer(const QString &query, const QList<MediaItem> &items)
{
    for (const std::shared_ptr<HeldSearch> &search : std::as_const(held)) {
        // A query held twice is answered oldest first, one entry per call; a query not held
        // changes nothing.
        if (search->query == query && !search->answer) {
            search->answer = items;
            if (search->waiting)
                search->waiting.resume();
            settle();
            return;
        }
    }
}

QStringList BrowseRig::shownNames()
{
    QStringList out;
    for (const MediaItem &item : page->shownList())
        out << item.name();
    return out;
}
