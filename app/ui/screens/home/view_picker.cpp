/*
 * Builds the lists of layouts for the home, live and film or series areas, asks the user to pick
 * one and stores the pick. Each picker gives ask one function that lists the options and another
 * that names the one in force; ask loops until a real option or a dismissal comes back. The chosen
 * key is then written to BrowsePreferences and the AppState is notified. Keys tie the parts
 * together: the option builders create them, vodChoice and liveViewChoice derive them from the
 * settings, and the pickers turn them back into settings, so a changed key has to change in all of
 * these.
 */
#include "ui/screens/home/view_picker.h"

#include "i18n.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/live/live_views.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// Handled inside ask, which starts the examples and asks again, so this key does not reach the
// code that stores a choice.
const QString kExamples = QStringLiteral("examples:on");
const QString kTitle = QStringLiteral("Choose view");

// The name under which the cascade presentation is stored for a kind. Whatever is not a movie
// counts as a series, here and in the two helpers below.
QString kindName(MediaKind kind)
{
    return kind == MediaKind::movie ? QStringLiteral("movie") : QStringLiteral("series");
}

QString storedBrowseView(const BrowsePreferences &browse, MediaKind kind)
{
    return kind == MediaKind::movie ? browse.movieBrowseView() : browse.seriesBrowseView();
}

// Not a coroutine itself: it hands back the task of the setter it picked. Only one branch of the
// conditional runs, so view is moved from once.
QCoro::Task<bool> setBrowseView(BrowsePreferences &browse, MediaKind kind, QString view)
{
    return kind == MediaKind::movie ? browse.setMovieBrowseView(std::move(view)) : browse.setSeriesBrowseView(std::move(view));
}

bool offered(const QList<ChoiceOption> &options, const QString &key)
{
    return std::any_of(options.begin(), options.end(), [&](const ChoiceOption &o) { return o.key == key; });
}

QList<ChoiceOption> withExamples(bool nothingAdded, QList<ChoiceOption> options)
{
    if (nothingAdded)
        options.prepend({kExamples, QStringLiteral("See examples")});
    return options;
}

// The face of the View button: a dark fill with an accent border, the tune icon and the word.
class ViewButtonFace final : public QWidget
{
public:
    ViewButtonFace(bool compact, QWidget *parent = nullptr) : QWidget(parent), m_compact(compact)
    {
        // Clicks fall through to the ViewButton around the face, which holds the tap action.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Set by ViewButton on litChanged, which also calls update; setting it alone repaints nothing.
    bool lit = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = N3::accent();
        const double border = lit ? 2.5 : 1;
        // A pen is centred on its path, so the box is drawn in by half the border: 1.25 on each
        // side when lit, 0.5 otherwise. Without that the outer half of the line would be cut off
        // at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        QPainterPath path;
        path.addRoundedRect(box, Ui::u(12), Ui::u(12));
        p.fillPath(path, lit ? QColor(0x0E, 0x3B, 0x3F, 235) : QColor(0x0A, 0x14, 0x1C, 150));
        p.setPen(QPen(lit ? accent : N3::withOpacity(accent, 0.55), border));
        p.drawPath(path);
        const double icon = Ui::u(20);
        const QFont font = Layout::textFont(14, 800);
        const QString word = Luro::tr(QStringLiteral("View"));
        // Includes the gap of 8 before the word, so icon, gap and word are centred as one block.
        // When compact it is 0 and the icon alone is centred: at a width of 48 and a scale of one,
        // x is (48 - 20) / 2 = 14.
        const double text = m_compact ? 0 : QFontMetricsF(font).horizontalAdvance(word) + Ui::u(8);
        double x = (width() - icon - text) / 2;
        IconGlyphs::paint(p, QRectF(x, (height() - icon) / 2, icon, icon), Glyph{QStringLiteral("tune"), GlyphStyle::rounded},
                          accent);
        if (m_compact)
            return;
        p.setFont(font);
        p.setPen(N3::text());
        p.drawText(QRectF(x + icon + Ui::u(8), 0, text, height()), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                   word);
    }

private:
    bool m_compact;
};

// Asks with the options and, for "See examples", starts them and asks again.
QCoro::Task<std::optional<QString>> ask(QWidget *context, std::function<QList<ChoiceOption>(AppState &)> options,
                                        std::function<QString(AppState &, const QList<ChoiceOption> &)> current)
{
    // The widget and the state can both be destroyed while a dialog is open, so they are held by
    // QPointer and tested again before further use. context must not be null; the three pickers
    // check that before they call.
    QPointer<QWidget> from = context;
    QPointer<AppState> state = &AppScope::read(context);
    for (;;) {
        // Built anew in each round: once the examples count as added, the "See examples" row is
        // gone from the next dialog. While nothing counts as added, it is offered again.
        const QList<ChoiceOption> offer = options(*state);
        auto picking = pickOption(from, offer, kTitle, current(*state, offer));
        std::optional<QString> chosen = co_await std::move(picking);
        // Ends on a dismissal or a real option. chosen may be dereferenced only after the first
        // test has shown that it holds a key. With the state gone the answer is none even if an
        // option was picked, as there is nowhere left to store it.
        if (!chosen || *chosen != kExamples || !state)
            co_return state ? chosen : std::nullopt;
        auto starting = startExamples(*state);
        co_await std::move(starting);
        // The user may have left the screen while the examples were starting; no second dialog is
        // opened over a hidden or destroyed widget.
        if (!from || !from->isVisible() || !state)
            co_return std::nullopt;
    }
}

} // namespace

ViewButton::ViewButton(std::function<void()> action, bool compact, QWidget *parent)
    : FocusTile(parent), m_compact(compact)
{
    setObjectName(QStringLiteral("view-button"));
    setAccessibleName(Luro::tr(kTitle));
    auto *face = new ViewButtonFace(compact);
    setContent(face);
    setOnTap(std::move(action));
    // The face shows the focus itself, with another fill and a thicker border, so the tile's own
    // scaling and ring are turned off.
    setFocusedScale(1);
    setRing(false);
    setRadius(Ui::u(12));
    // face is the context object, so Qt drops the connection when the face is destroyed and the
    // lambda cannot reach a dead pointer.
    connect(this, &FocusTile::litChanged, face, [face](bool lit) {
        face->lit = lit;
        face->update();
    });
}

QSize ViewButton::sizeHint() const
{
    // Measures with the font, icon size and gap that ViewButtonFace paints with, so the two have
    // to change together. The 28 leaves 14 on either side. At a scale of one, compact gives 20 + 0
    // + 28 = 48, just the minimum; a word 40 wide gives 20 + 48 + 28 = 96.
    const double textWidth = m_compact ? 0
                                       : QFontMetricsF(Layout::textFont(14, 800)).horizontalAdvance(Luro::tr(QStringLiteral("View")))
                                             + Ui::u(8);
    return QSize(qMax(qRound(Ui::u(48)), qRound(Ui::u(20) + textWidth + Ui::u(28))), qRound(Ui::u(40)));
}

// Turns the stored settings into a view without changing them. A presentation other than
// "standard" belongs to the cascade and outranks the stored view: with the presentation "cards", a
// stored "grid" is ignored and the answer is "cascade".
QString vodViewOf(const SettingsStore &settings, MediaKind kind)
{
    const BrowsePreferences &browse = settings.browse();
    if (browse.cascadePresentation(kindName(kind)) != QLatin1String("standard"))
        return QStringLiteral("cascade");
    const QString stored = storedBrowseView(browse, kind);
    // A stored cabinet is only passed over while it is not allowed; the setting stays, so it is in
    // force again once cabinetAllowed agrees.
    if (stored == QLatin1String("cabinet"))
        return cabinetAllowed(settings) ? stored : QStringLiteral("cascade");
    // Known names only; an empty or unknown value ends at the cascade below.
    for (const char *view : {"cascade", "grid", "list", "shelves"}) {
        if (stored == QLatin1String(view))
            return stored;
    }
    return QStringLiteral("cascade");
}

// The reverse of what pickVodView writes. The presentation "max" gives "look:max"; a stored grid
// with the standard presentation gives "view:grid".
QString vodChoice(const SettingsStore &settings, MediaKind kind)
{
    const BrowsePreferences &browse = settings.browse();
    const QString presentation = browse.cascadePresentation(kindName(kind));
    if (presentation != QLatin1String("standard"))
        return QStringLiteral("look:") + presentation;
    const QString view = vodViewOf(settings, kind);
    if (view != QLatin1String("cabinet"))
        return QStringLiteral("view:") + view;
    const QString style = browse.cabinetStyle();
    const QString skin = browse.cabinetSkin();
    // Only these two skins have rows of their own. Any other, such as the "walnut" that
    // pickVodView sets, is reported as plain "style:shelves".
    if (style == QLatin1String("shelves") && (skin == QLatin1String("modern") || skin == QLatin1String("cyber")))
        return QStringLiteral("style:shelves:") + skin;
    // Mirrors vodViewOptions, which lists the scenes one by one only when there are at least two.
    // With fewer, the last line builds the key of the single row, "style:holo".
    if (style == QLatin1String("holo") && CabinetScenes::ready().size() > 1) {
        if (const std::optional<CabinetScene> scene = CabinetScenes::pick(skin, browse.cabinetRoom()))
            return QStringLiteral("style:holo:") + scene->key;
    }
    return QStringLiteral("style:") + style;
}

// pickHomeView stores these keys unchanged as the dashboard layout. "basic" is also compared in
// pickLiveView, where it helps decide whether columns are offered.
QList<ChoiceOption> homeViewOptions(bool nothingAdded)
{
    return withExamples(nothingAdded, {{QStringLiteral("grid"), QStringLiteral("Zodovad Tiles — all shortcuts")},
                                       {QStringLiteral("hero"), QStringLiteral("Zodovad Spotlight — three big pictures")},
                                       {QStringLiteral("classic"), QStringLiteral("Zodovad Live Focus — Now and Next")},
                                       {QStringLiteral("split"), QStringLiteral("Zodovad Split View — Live beside Movies & Shows")},
                                       {QStringLiteral("basic"), QStringLiteral("Zodovad Basic — simplest to use")},
                                       {QStringLiteral("pathway"), QStringLiteral("Zodovad Pathway — pick up where you left off")}});
}

QList<ChoiceOption> liveViewOptions(bool nothingAdded, bool columns)
{
    QList<ChoiceOption> options{{QStringLiteral("cascade"), QStringLiteral("Zodovad")}};
    for (const char *look : {"big", "list", "cards", "showcase"}) {
        const QString id = QString::fromLatin1(look);
        options.append({id, LiveSimpleLook::name(id)});
    }
    if (columns)
        options.append({QStringLiteral("columns"), QStringLiteral("Columns")});
    options.append({QStringLiteral("guide"), QStringLiteral("TV Guide")});
    return withExamples(nothingAdded, options);
}

// The prefix tells pickVodView what to write: "look:" a presentation of the cascade, "view:" a
// plain view, "style:" a cabinet style. pickVodView passes cabinetAllowed for cabinet, the same
// test vodViewOf makes, so a cabinet is not reported as in force while its rows are left out.
QList<ChoiceOption> vodViewOptions(bool nothingAdded, bool cabinet)
{
    QList<ChoiceOption> options;
    if (cabinet) {
        options << ChoiceOption{QStringLiteral("style:shelves"), QStringLiteral("Cabinet")}
                << ChoiceOption{QStringLiteral("style:shelves:modern"), QStringLiteral("Cabinet · Modern Living")}
                << ChoiceOption{QStringLiteral("style:shelves:cyber"), QStringLiteral("Cabinet · Cyberpunk")}
                << ChoiceOption{QStringLiteral("style:flip"), QStringLiteral("Flip through")};
        const QList<CabinetScene> &scenes = CabinetScenes::ready();
        // Two or more scenes get a row each, labelled with the key if the name is empty; with one
        // or none, a single row stands for the style. vodChoice repeats this test and must stay in
        // step with it.
        if (scenes.size() > 1) {
            for (const CabinetScene &scene : scenes)
                options << ChoiceOption{QStringLiteral("style:holo:") + scene.key,
                                        QStringLiteral("Hologram: ") + (scene.name.isEmpty() ? scene.key : scene.name)};
        } else {
            options << ChoiceOption{QStringLiteral("style:holo"), QStringLiteral("Hologram")};
        }
    }
    options << ChoiceOption{QStringLiteral("view:cascade"), QStringLiteral("Zodovad")}
            << ChoiceOption{QStringLiteral("look:cards"), QStringLiteral("Zodovad Cards")}
            << ChoiceOption{QStringLiteral("look:shelf"), QStringLiteral("Zodovad Shelf")}
            << ChoiceOption{QStringLiteral("look:max"), QStringLiteral("Zodovad Max")}
            << ChoiceOption{QStringLiteral("view:grid"), QStringLiteral("Grid")}
            << ChoiceOption{QStringLiteral("view:list"), QStringLiteral("List")}
            << ChoiceOption{QStringLiteral("view:shelves"), QStringLiteral("Shelves")};
    return withExamples(nothingAdded, options);
}

// The cascade flag comes first and hides any saved view. A saved view that is not among the
// offered rows, such as "columns" while that row is withheld, is answered as "list", which
// liveViewOptions includes in every case.
QString liveViewChoice(const SettingsStore &settings, const QList<ChoiceOption> &offer)
{
    const BrowsePreferences &browse = settings.browse();
    if (browse.liveCascade())
        return QStringLiteral("cascade");
    const QString saved = browse.liveView();
    return offered(offer, saved) ? saved : QStringLiteral("list");
}

// state is held by reference across the await but not used here after it. Exceptions from
// startDemo stop here, so ask can simply go on to its next round.
QCoro::Task<void> startExamples(AppState &state)
{
    if (!state.catalogues().nothingAddedYet())
        co_return;
    try {
        auto starting = state.sources().startDemo();
        co_await std::move(starting);
    } catch (...) {
    }
}

QCoro::Task<std::optional<QString>> pickHomeView(QWidget *context)
{
    if (!context)
        co_return std::nullopt;
    QPointer<AppState> state = &AppScope::read(context);
    auto asking = ask(
        context, [](AppState &st) { return homeViewOptions(st.catalogues().nothingAddedYet()); },
        [](AppState &st, const QList<ChoiceOption> &) { return st.settings().browse().dashboardLayout(); });
    const std::optional<QString> chosen = co_await std::move(asking);
    // A dismissal passes straight through: nothing is written and no listener is told.
    if (!chosen || !state)
        co_return chosen;
    auto storing = state->settings().browse().setDashboardLayout(*chosen);
    co_await std::move(storing);
    // The state may have gone during the write. Listeners are told only afterwards, so that they
    // read back the new layout.
    if (state)
        state->notifyListeners();
    co_return chosen;
}

QCoro::Task<std::optional<QString>> pickLiveView(QWidget *context)
{
    if (!context)
        co_return std::nullopt;
    QPointer<AppState> state = &AppScope::read(context);
    auto asking = ask(
        context,
        [](AppState &st) {
            // Columns need both the "basic" home layout and enough width. This is worked out again
            // in each round of ask.
            const bool columns = st.settings().browse().dashboardLayout() == QLatin1String("basic") && !liveColumnsTooNarrow();
            return liveViewOptions(st.catalogues().nothingAddedYet(), columns);
        },
        [](AppState &st, const QList<ChoiceOption> &offer) { return liveViewChoice(st.settings(), offer); });
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || !state)
        co_return chosen;
    // Two settings are involved. Picking "cascade" sets the flag and leaves the saved live view
    // alone; picking "cards" clears the flag and then saves "cards". Clearing is needed because
    // liveViewChoice looks at the flag first.
    const bool cascade = *chosen == QLatin1String("cascade");
    auto storing = state->settings().browse().setLiveCascade(cascade);
    co_await std::move(storing);
    if (!cascade && state) {
        auto saving = state->settings().browse().setLiveView(*chosen);
        co_await std::move(saving);
    }
    if (state)
        state->notifyListeners();
    co_return chosen;
}

// Each kind has its own stored view and presentation, while the cabinet's style, skin and room are
// shared: a skin picked for films also applies to series shown in the cabinet.
QCoro::Task<std::optional<QString>> pickVodView(QWidget *context, MediaKind kind)
{
    if (!context)
        co_return std::nullopt;
    QPointer<AppState> state = &AppScope::read(context);
    auto asking = ask(
        context,
        [](AppState &st) { return vodViewOptions(st.catalogues().nothingAddedYet(), cabinetAllowed(st.settings())); },
        [kind](AppState &st, const QList<ChoiceOption> &) { return vodChoice(st.settings(), kind); });
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || !state)
        co_return chosen;
    BrowsePreferences &browse = state->settings().browse();
    const QString kindText = kindName(kind);
    // "look:cards" stores the view "cascade" and the presentation "cards"; mid(5) drops the five
    // characters of the prefix.
    if (chosen->startsWith(QLatin1String("look:"))) {
        auto view = setBrowseView(browse, kind, QStringLiteral("cascade"));
        co_await std::move(view);
        auto look = browse.setCascadePresentation(kindText, chosen->mid(5));
        co_await std::move(look);
    } else if (chosen->startsWith(QLatin1String("view:"))) {
        // The presentation has to go back to "standard", or vodViewOf would keep answering
        // "cascade" whatever view is stored next.
        auto look = browse.setCascadePresentation(kindText, QStringLiteral("standard"));
        co_await std::move(look);
        auto view = setBrowseView(browse, kind, chosen->mid(5));
        co_await std::move(view);
    } else if (chosen->startsWith(QLatin1String("style:"))) {
        auto look = browse.setCascadePresentation(kindText, QStringLiteral("standard"));
        co_await std::move(look);
        // Unpacks up to two levels: "style:shelves:cyber" becomes "shelves:cyber", then the skin
        // "cyber" and the style "shelves". A key starting "style:holo:" stores the scene's key as
        // the room. "flip" and plain "holo" match no branch and leave skin and room as they were.
        QString style = chosen->mid(6);
        if (style == QLatin1String("shelves")) {
            // Plain Cabinet has to set a skin too: with "modern" left over, vodChoice would go on
            // marking the Modern Living row.
            auto skin = browse.setCabinetSkin(QStringLiteral("walnut"));
            co_await std::move(skin);
        } else if (style.startsWith(QLatin1String("shelves:"))) {
            auto skin = browse.setCabinetSkin(style.mid(8));
            co_await std::move(skin);
            style = QStringLiteral("shelves");
        } else if (style.startsWith(QLatin1String("holo:"))) {
            auto room = browse.setCabinetRoom(style.mid(5));
            co_await std::move(room);
            style = QStringLiteral("holo");
        }
        auto styling = browse.setCabinetStyle(style);
        co_await std::move(styling);
        // The switch to the cabinet comes last, when its skin, room and style are already stored.
        auto view = setBrowseView(browse, kind, QStringLiteral("cabinet"));
        co_await std::move(view);
    }
    if (state)
        state->notifyListeners();
    co_return chosen;
}
