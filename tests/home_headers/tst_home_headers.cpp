/*
 * Drives the home page's headers in a shown window and checks what they lay out, say and do at
 * given widths, with given accounts and by keys. Tests that need accounts or the examples build a
 * HomeRig, bring the state into shape, set the dashboard layout and then open the home; tests of
 * the basic header or of one tile put the widget straight into a LiveRig. Account answers arrive
 * through a fake panel on the loopback, so a test waits with the QTRY macros until the state holds
 * them and then refreshes the home before it reads the widgets. The header, strip and warning are
 * reached through the home's header block, which a test reads again once the state may have made
 * parts of it anew.
 */
#include "home_rig.h"

#include "support/fake_xtream_server.h"
#include "support/loopback_port.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "models/media.h"
#include "services/settings/settings_store.h"
#include "services/settings/sign_in_entries.h"
#include "state/accounts.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/look_icon.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/account_strip.h"
#include "ui/screens/home/account_strip_info.h"
#include "ui/screens/home/account_strip_rules.h"
#include "ui/screens/home/basic_destination.h"
#include "ui/screens/home/basic_header.h"
#include "ui/screens/home/dash_grid_view.h"
#include "ui/screens/home/home_header_block.h"
#include "ui/screens/home/home_header_button.h"
#include "ui/screens/home/home_header_named.h"
#include "ui/screens/home/home_header_row.h"
#include "ui/screens/home/home_header_warning.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/sign_in/login_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Reads the address and the login from the server at the time of the call, so a test that wants
// another login calls setLogin() before it signs in.
ProviderConfig loginOf(const FakeXtreamServer &server)
{
    return ProviderConfig::xtream(server.server(), server.username(), server.password());
}

// May run more than once on one rig: the second call reads back what the first one saved and adds
// its account to it, which is how tests get two accounts. Callers wrap it in QVERIFY, since a
// false result leaves the rig without the account they go on to check.
bool signIn(HomeRig &rig, const FakeXtreamServer &server, const QString &name)
{
    // The saved accounts are read first, as the boot reads them.
    if (!awaitTask(rig.state().accounts().loadAccounts()).ok())
        return false;
    const auto signedIn = awaitTask(rig.state().accounts().loginSource(loginOf(server), name));
    // The caller gets a bool and no reason, so the message goes to the log here.
    if (!signedIn.ok())
        qWarning("sign-in failed: %s", qPrintable(signedIn.errorMessage()));
    return signedIn.ok();
}

// Extra TV accounts as the secure store keeps them, read again as the boot reads them; every one
// of them on a loopback port where nothing answers.
bool storeExtras(HomeRig &rig, const QStringList &names)
{
    QList<SavedAccount> extras;
    for (const QString &name : names) {
        // A closed port is asked for once per name. A closed loopback port refuses the connection
        // at once, so the check of the extra fails fast instead of waiting for a timeout.
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(closedLoopbackPort());
        // The display name keeps its case while the login name is lowered: "Sports" signs in as
        // "sports". A test can therefore tell which of the two a widget shows.
        extras << SavedAccount(name, ProviderConfig::xtream(address, name.toLower(), QStringLiteral("pw")));
    }
    // The list goes straight into the store without a sign-in, because nothing would answer one.
    // The load that follows is what brings it into the running state.
    if (!awaitTask(rig.state().settings().signIns().saveLiveExtras(extras)).ok())
        return false;
    return awaitTask(rig.state().accounts().loadAccounts()).ok();
}

// The panel's account answer with another status word.
QByteArray accountWith(const FakeXtreamServer &server, const QString &status)
{
    // The status is pasted into the JSON without escaping, so it must hold no quotes or
    // backslashes. The expiry is in seconds since the epoch, 1798761600 being the start of 1
    // January 2027 UTC, and statusRule() repeats that number. The counts 1 and 2 come back as "1
    // of 2 in use".
    return QByteArray(R"({"user_info":{"username":")") + server.username().toUtf8() + R"(","password":"x","auth":1,"status":")"
        + status.toUtf8() + R"(","exp_date":"1798761600","active_cons":"1","max_connections":"2"},"server_info":{"timestamp_now":1767000000}})";
}

// Gives the block as it is now. After a change of layout, or after notices that may rebuild the
// header, tests call this again instead of using a pointer from before.
HomeHeaderBlock *blockOf(DashboardScreen *home)
{
    return home->headerBlock();
}

// A tile without a face yields a marker and not an empty string, because an empty text is a real
// result: the kids button without its label has a face whose text is empty.
QString faceText(const QWidget *tile)
{
    const HeaderButtonFace *face = headerFaceOf(tile);
    return face ? face->text() : QStringLiteral("<no face>");
}

// Null counts as not shown, so a test can ask about a part that was not made at this width. Qt
// reports a widget as visible when its ancestors are shown too, so the window has to be up before
// this tells anything.
bool shown(const QWidget *w)
{
    return w && w->isVisible();
}

// Sends the key to the native window and not to a widget, so Qt routes it to the focused control
// through the same event filters as a real key press. A failed check here returns from this helper
// alone; the test is marked as failed, but its caller goes on.
void press(Qt::Key key)
{
    QWidget *window = QApplication::activeWindow();
    QVERIFY(window && window->windowHandle());
    QTest::keyClick(window->windowHandle(), key);
    // Runs the event loop for a moment, so that focus moves and calls queued by the key are done
    // before the caller looks.
    QTest::qWait(20);
}

// Climbs from the focused widget to its ancestors, so it also holds when the focus is on a child
// of the named widget. With nothing focused the loop has no start and the answer is false.
bool focusIn(const QString &name)
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w->objectName() == name)
            return true;
    }
    return false;
}

// Checks before each press, so no key is sent when the focus is already there. With the default of
// 10 tries at most ten keys go out, and the final check covers the last of them.
bool moveFocusTo(const QString &name, Qt::Key key, int tries = 10)
{
    for (int i = 0; i < tries && !focusIn(name); ++i)
        press(key);
    return focusIn(name);
}

// Looks through all widgets of the application, so it does not matter which parent or window the
// dialog has. A dialog that is hidden but not yet deleted counts as gone.
QWidget *overlayNamed(const QString &key)
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == key && w->isVisible())
            return w;
    }
    return nullptr;
}

// OK on the focused control opens the dialog of the key; Back closes it and the focus comes back.
void opensAndCloses(const QString &key)
{
    // Remembered before the key, because the dialog takes the focus away. The last check compares
    // this pointer, so the control that opened the dialog must outlive it.
    QWidget *from = QApplication::focusWidget();
    press(Qt::Key_Return);
    QTRY_VERIFY(overlayNamed(key));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!overlayNamed(key));
    QTRY_COMPARE(QApplication::focusWidget(), from);
}

// Counts from the start of the server, sign-in included. A test that wants the requests of one
// step takes the count before it and compares the difference.
int requestsOf(const FakeXtreamServer &server, const QString &action)
{
    int n = 0;
    for (const FakeXtreamServer::Request &r : server.requests())
        n += r.action() == action ? 1 : 0;
    return n;
}

// A page of a basic header over destination tiles, padded by the gutter as the layouts pad it.
struct BasicPage
{
    // The page, the header and the tiles belong to the widget tree under the root; this struct
    // only points at them. It has to live as long as keys may still reach the page, since the
    // callbacks write into it.
    QWidget *page;
    BasicHeader *header;
    QList<BasicDestination *> tiles;
    // What the callbacks have run, in order. Comparing the whole list proves both that the right
    // action ran and that it ran once.
    QStringList calls;
};

// Builds the page but neither shows nor refreshes it, so a test can still change things in
// between. The callbacks capture the address of the new struct, hence the heap allocation; the
// caller owns it and puts it into a unique_ptr. The header keeps a pointer to the focus slot, so
// the slot must outlive the page. It installs the root's layout and is therefore called once per
// root.
BasicPage *basicPage(QWidget *root, FocusSlot &profile, const QString &name, bool tiles)
{
    auto *made = new BasicPage;
    made->page = new QWidget(root);
    // The page is the filter's parent because installEventFilter() takes no ownership; this way
    // the filter is deleted with the page.
    made->page->installEventFilter(new TvFocusPolicy(made->page));
    auto *column = new QVBoxLayout(made->page);
    const int g = int(Layout::gutter(root));
    // The side margins must be exactly one gutter each: basicHeaderWidths() expects the header to
    // be two gutters narrower than the window.
    column->setContentsMargins(g, g / 2, g, g);
    BasicHeader::Inputs inputs;
    inputs.accountName = name;
    // A fixed text, so it does not follow the rig's clock.
    inputs.accountDetail = QStringLiteral("Expires 1 Jan 2027 (1144 days left)");
    inputs.openUsers = [made] { made->calls << QStringLiteral("users"); };
    inputs.openSettings = [made] { made->calls << QStringLiteral("settings"); };
    inputs.kids = [made] { made->calls << QStringLiteral("kids"); };
    inputs.profileFocus = &profile;
    inputs.layoutTitle = QStringLiteral("Zodovad Basic");
    made->header = new BasicHeader(inputs, made->page);
    column->addWidget(made->header);
    // The width, clock and chip tests look at the header alone. The picture test asks for the
    // tiles, since it needs somewhere for the focus to start below the header.
    if (tiles) {
        auto *row = new QHBoxLayout;
        row->setSpacing(int(Ui::u(18)));
        const QList<std::pair<QString, QString>> titles{{QStringLiteral("Live TV"), QStringLiteral("live_tv")},
                                                        {QStringLiteral("Movies"), QStringLiteral("movie")},
                                                        {QStringLiteral("TV Shows"), QStringLiteral("tv")}};
        for (const auto &[title, icon] : titles) {
            BasicDestination::Inputs d;
            d.icon = Glyph{icon};
            d.title = title;
            d.subtitle = QStringLiteral("Pick up where you left off");
            d.onTap = [made, title] { made->calls << title; };
            // One tile of the row asks for the focus, so the start of a walk by keys is known.
            d.autofocus = title == QLatin1String("Live TV");
            // The key ends up as the tile's object name, as destinationTiles() checks, so each
            // title gives a name of its own: "basic-dest-Movies".
            d.key = QStringLiteral("basic-dest-") + title;
            auto *tile = new BasicDestination(d, made->page);
            made->tiles << tile;
            row->addWidget(tile);
        }
        column->addSpacing(int(Ui::u(24)));
        column->addLayout(row);
    }
    // Takes up the spare height. Without it the layout would share that height among the rows, and
    // the header would no longer sit at the top at its own size.
    column->addStretch(1);
    auto *rootColumn = new QVBoxLayout(root);
    rootColumn->setContentsMargins(0, 0, 0, 0);
    rootColumn->addWidget(made->page);
    return made;
}

// The page shown in the rig's window, its header refreshed from the state.
std::unique_ptr<BasicPage> openBasicPage(LiveRig &rig, FocusSlot &profile, const QString &name, bool tiles)
{
    // For tests that have nothing to do between building and refreshing. basicClock() and
    // profileChip() call basicPage() themselves, the first to change a setting before the refresh,
    // the second to fix the chip's width before the window is shown.
    std::unique_ptr<BasicPage> page(basicPage(rig.root, profile, name, tiles));
    rig.show();
    page->header->refresh(*rig.state);
    rig.settle();
    return page;
}

} // namespace

// The home's headers: the width tables, the captions, the chips, the account strip and its
// rules, the down warning and its retry, the destination tiles, their keys and pictures.
class HomeHeadersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows come in pairs on the two sides of a limit: 360 brings the wordmark, 505 the clock,
    // 600 ends the phone form, and 1000 spells out View and Kids mode. At 840 something is lost
    // instead: the wordmark and the Settings button both go, so the wordmark shows from 360 to 839
    // only.
    void homeHeaderWidths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("wordmark");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("clock");
        QTest::addColumn<bool>("viewCompact");
        QTest::addColumn<bool>("kidsLabel");
        QTest::addColumn<bool>("phone");

        QTest::newRow("359: no wordmark") << 359.0 << false << true << false << true << false << true;
        QTest::newRow("360: wordmark") << 360.0 << true << true << false << true << false << true;
        QTest::newRow("504: no clock") << 504.0 << true << true << false << true << false << true;
        QTest::newRow("505: clock") << 505.0 << true << true << true << true << false << true;
        QTest::newRow("599: phone greeting") << 599.0 << true << true << true << true << false << true;
        QTest::newRow("600: not compact") << 600.0 << true << true << true << true << false << false;
        QTest::newRow("839: settings") << 839.0 << true << true << true << true << false << false;
        QTest::newRow("840 wide: no wordmark, no settings") << 840.0 << false << false << true << true << false << false;
        QTest::newRow("999: View compact") << 999.0 << false << false << true << true << false << false;
        QTest::newRow("1000: View and Kids mode") << 1000.0 << false << false << true << false << true << false;
    }
    // Each row gets a window of its own width. The header's plan is first compared with the one
    // worked out for that width, then each visible part with the table, so a failure tells a wrong
    // plan from a plan wrongly applied.
    void homeHeaderWidths()
    {
        QFETCH(double, width);
        QFETCH(bool, wordmark);
        QFETCH(bool, settings);
        QFETCH(bool, clock);
        QFETCH(bool, viewCompact);
        QFETCH(bool, kidsLabel);
        QFETCH(bool, phone);
        HomeRig rig(QSizeF(width, 760));
        // The live list is put into the state directly and no account is signed in. That is why
        // the greeting further down is a bare "Welcome" without a name.
        rig.live.activate(sampleGroups(), sampleChannels());
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        HomeHeader *header = blockOf(rig.open())->header();
        QCOMPARE(header->plan(), HomeHeaderPlan::at(width, false));
        QCOMPARE(shown(header->wordmark()), wordmark);
        // Asks about the placed widget, because with captions on the button sits inside a box and
        // the box is what the header lays out.
        QCOMPARE(shown(header->placed(header->settingsButton())), settings);
        QCOMPARE(shown(header->clockLabel()), clock);
        // The clock's text must be empty whenever its label is absent, so the two are checked
        // against the same column.
        QCOMPARE(header->clock().isEmpty(), !clock);
        QCOMPARE(header->viewButton()->compact(), viewCompact);
        QCOMPARE(faceText(header->kidsButton()), kidsLabel ? QStringLiteral("Kids mode") : QString());
        QCOMPARE(header->plan().phone, phone);
        // The phone form gives up size for lines: at 599 the greeting may take 4 lines at 17, at
        // 600 it has 2 lines at 28.
        QCOMPARE(header->plan().greetingLines, phone ? 4 : 2);
        QCOMPARE(header->plan().greetingSize, phone ? 17.0 : 28.0);
        // The tile layout shows the date unless compact; the greeting names the account.
        QCOMPARE(header->date().isEmpty(), width < 600);
        QCOMPARE(header->greeting(), QStringLiteral("Welcome"));
        QVERIFY(shown(header->kidsButton()));
        QVERIFY(shown(header->viewButton()));
    }

    // The limits of the basic header differ from those of the tile layout: 360 brings the wordmark
    // and 526 widens the gap before View from 6 to 10. 700 brings the title, the "Kids" label, the
    // full View button and the wider gap after the title; 900 brings the clock and the longer
    // "Kids mode".
    void basicHeaderWidths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("wordmark");
        QTest::addColumn<bool>("title");
        QTest::addColumn<bool>("clock");
        QTest::addColumn<QString>("kids");
        QTest::addColumn<bool>("viewCompact");
        QTest::addColumn<double>("viewGap");
        QTest::addColumn<double>("afterTitle");

        QTest::newRow("359") << 359.0 << false << false << false << "" << true << 6.0 << 6.0;
        QTest::newRow("360") << 360.0 << true << false << false << "" << true << 6.0 << 6.0;
        QTest::newRow("525") << 525.0 << true << false << false << "" << true << 6.0 << 6.0;
        QTest::newRow("526") << 526.0 << true << false << false << "" << true << 10.0 << 6.0;
        QTest::newRow("699") << 699.0 << true << false << false << "" << true << 10.0 << 6.0;
        QTest::newRow("700") << 700.0 << true << true << false << "Kids" << false << 10.0 << 18.0;
        QTest::newRow("899") << 899.0 << true << true << false << "Kids" << false << 10.0 << 18.0;
        QTest::newRow("900") << 900.0 << true << true << true << "Kids mode" << false << 10.0 << 18.0;
        QTest::newRow("1280") << 1280.0 << true << true << true << "Kids mode" << false << 10.0 << 18.0;
    }
    void basicHeaderWidths()
    {
        QFETCH(double, width);
        QFETCH(bool, wordmark);
        QFETCH(bool, title);
        QFETCH(bool, clock);
        QFETCH(QString, kids);
        QFETCH(bool, viewCompact);
        QFETCH(double, viewGap);
        QFETCH(double, afterTitle);
        LiveRig rig(QSizeF(width, 720));
        FocusSlot profile(QStringLiteral("basic-profile"));
        std::unique_ptr<BasicPage> page = openBasicPage(rig, profile, QStringLiteral("Ann"), false);
        BasicHeader *header = page->header;
        // Padded by the gutter on both sides, the header still works with the whole width.
        QCOMPARE(header->width(), int(width - 2 * Layout::gutter(header)));
        QCOMPARE(header->pageWidth(), width);
        // The plan must follow the page and not the header's own width. In a window of 700 the
        // padded header is narrower than 700, and a plan made from that width would leave out the
        // title and the "Kids" label.
        QCOMPARE(header->plan(), BasicHeaderPlan::at(width));
        QCOMPARE(shown(header->wordmark()), wordmark);
        QCOMPARE(shown(header->titleLabel()), title);
        QCOMPARE(header->clock().isEmpty(), !clock);
        QCOMPARE(faceText(header->kidsButton()), kids);
        QCOMPARE(header->viewButton()->compact(), viewCompact);
        QCOMPARE(header->plan().viewGap, viewGap);
        QCOMPARE(header->plan().afterTitle, afterTitle);
        // Building the header is what fills the slot: it then points at the profile chip, and the
        // chip carries the slot's name as its object name.
        QCOMPARE(profile.widget(), header->profileChip());
        QCOMPARE(header->profileChip()->objectName(), QStringLiteral("basic-profile"));
        QVERIFY(shown(header->settingsButton()));
        // Chip and kids button must not overlap, not even at 359. The button may sit inside a
        // caption box, where its own x counts from the box, so its position is mapped to the
        // header first.
        QVERIFY(header->profileChip()->geometry().right() < header->kidsButton()->mapTo(header, QPoint(0, 0)).x());
    }

    // The basic header's clock: the language's short form, or the 24-hour form with "clock24".
    void basicClock()
    {
        // An evening hour, so that the 24-hour form cannot be mistaken for a 12-hour one.
        const QDateTime evening(QDate(2026, 3, 7), QTime(19, 5));
        QCOMPARE(basicClockText(evening, true), QStringLiteral("19:05"));
        // The expected text is asked from QLocale and not written out, because the short form,
        // down to the kind of space before PM, depends on the locale data Qt comes with.
        QCOMPARE(basicClockText(evening, false), QLocale(QStringLiteral("en")).toString(evening.time(), QLocale::ShortFormat));
        LiveRig rig(QSizeF(1280, 720));
        rig.clock.set(evening);
        FocusSlot profile(QStringLiteral("basic-profile"));
        // Built by hand so that the 24-hour setting is stored before the header's first refresh.
        std::unique_ptr<BasicPage> page(basicPage(rig.root, profile, QStringLiteral("Ann"), false));
        rig.show();
        QVERIFY(rig.ok(rig.state->settings().looks().setClock24(true)));
        page->header->refresh(*rig.state);
        QCOMPARE(page->header->clock(), QStringLiteral("19:05"));
        // Read again at every refresh.
        rig.clock.advance(10min);
        page->header->refresh(*rig.state);
        // 19:05 plus the ten minutes by which the rig's clock was moved on.
        QCOMPARE(page->header->clock(), QStringLiteral("19:15"));
    }

    // The form factor decides before the size does: a TV has no captions even at 960x540, while a
    // desktop gets them at 1000x560 and not at 1280x720.
    void captions_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<bool>("captioned");

        QTest::newRow("tv") << int(FormFactor::tv) << QSizeF(1920, 1080) << false;
        QTest::newRow("small tv: never") << int(FormFactor::tv) << QSizeF(960, 540) << false;
        QTest::newRow("phone") << int(FormFactor::phone) << QSizeF(390, 844) << true;
        QTest::newRow("desktop") << int(FormFactor::desktop) << QSizeF(1280, 720) << false;
        QTest::newRow("short desktop window") << int(FormFactor::desktop) << QSizeF(1000, 560) << true;
    }
    void captions()
    {
        QFETCH(int, form);
        QFETCH(QSizeF, screen);
        QFETCH(bool, captioned);
        // The form factor travels through the table as an int and is turned back here. The rig has
        // to exist before the captions are asked for, as HomeHeaders::captioned() takes no
        // argument and answers for the environment set up at that moment.
        LiveRig rig(screen, FormFactor(form));
        FocusSlot profile(QStringLiteral("basic-profile"));
        std::unique_ptr<BasicPage> page = openBasicPage(rig, profile, QStringLiteral("Ann"), false);
        BasicHeader *header = page->header;
        QCOMPARE(HomeHeaders::captioned(), captioned);
        const QList<std::pair<QWidget *, QString>> buttons{{header->kidsButton(), QStringLiteral("Kids")},
                                                          {header->viewButton(), QStringLiteral("View")},
                                                          {header->settingsButton(), QStringLiteral("Settings")}};
        for (const auto &[button, caption] : buttons) {
            QWidget *placed = header->placed(button);
            // With captions the button is wrapped, so placed() returns another widget; without
            // them it returns the button itself.
            QCOMPARE(placed != button, captioned);
            // The caption under the kids button is "Kids" at these widths, whatever the label on
            // its face says. Without a caption the text is empty.
            QCOMPARE(HomeHeaders::captionOf(placed), captioned ? caption : QString());
        }
        if (captioned) {
            // The box a captioned button sits in: 46 units under the phone header, else 56.
            const int box = HomeHeaders::phoneHeader(header) ? 46 : 56;
            // Relies on the box being the first child of the captioned widget, so a child put in
            // front of it would break this check.
            QCOMPARE(header->placed(header->kidsButton())->findChildren<QWidget *>().first()->height(), box);
        }
    }

    // The letter is the first character that is not blank, in upper case, while the name is shown
    // as given: "  bob" gives B beside "  bob". A name of nothing but blanks falls back to "User"
    // and so to U. The last two rows stand around the width of 90 from which the text is shown.
    void profileChip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("chipWidth"); // 0: as laid out
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("text");

        QTest::newRow("a name") << "ann" << 0 << "A" << "ann" << true;
        QTest::newRow("blank") << "" << 0 << "U" << "User" << true;
        QTest::newRow("all blanks") << "   " << 0 << "U" << "User" << true;
        QTest::newRow("leading blanks: the letter after them, the name unchanged") << "  bob" << 0 << "B" << "  bob" << true;
        QTest::newRow("under 90 wide: the avatar only") << "ann" << 80 << "A" << "ann" << false;
        QTest::newRow("90 wide: the name too") << "ann" << 90 << "A" << "ann" << true;
    }
    void profileChip()
    {
        QFETCH(QString, name);
        QFETCH(int, chipWidth);
        QFETCH(QString, letter);
        QFETCH(QString, shownName);
        QFETCH(bool, text);
        LiveRig rig(QSizeF(1280, 720));
        FocusSlot profile(QStringLiteral("basic-profile"));
        std::unique_ptr<BasicPage> page(basicPage(rig.root, profile, name, false));
        // Fixed before the window is shown, so the first layout already has this width and decides
        // with it whether the name fits.
        if (chipWidth > 0)
            page->header->profileChip()->setFixedWidth(chipWidth);
        rig.show();
        rig.settle();
        QCOMPARE(page->header->profileLetter(), letter);
        QCOMPARE(page->header->profileName(), shownName);
        QCOMPARE(page->header->profileShowsText(), text);
        // The chip runs the open-users action, and the slot hands the focus to it.
        QVERIFY(profile.focus());
        press(Qt::Key_Return);
        QCOMPARE(page->calls, QStringList{QStringLiteral("users")});
    }

    // Three things vary. The title picks the hue: blue for Movies, amber for TV Shows, teal for
    // the others here. The window picks a column of 190 or, when compact, a row of 96, both times
    // the text scale: 190 x 1.5 is 285 and 96 x 1.5 is 144. Fill wins over the window and gives a
    // row without a fixed height.
    void destinationTiles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("window");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<QRgb>("hue");
        QTest::addColumn<double>("height"); // 0: none fixed
        QTest::addColumn<bool>("column");

        const QRgb teal = Zodovad::kAccent;
        QTest::newRow("Up next: teal, a column") << "Up next" << 1280.0 << false << 1.0 << teal << 190.0 << true;
        QTest::newRow("Movies: blue") << "Movies" << 1280.0 << false << 1.0 << QRgb(0xFF7CC4FF) << 190.0 << true;
        QTest::newRow("TV Shows: amber") << "TV Shows" << 1280.0 << false << 1.0 << QRgb(0xFFF5B83D) << 190.0 << true;
        QTest::newRow("compact: a row of 96") << "Live TV" << 560.0 << false << 1.0 << teal << 96.0 << false;
        QTest::newRow("compact, large text") << "Live TV" << 560.0 << false << 1.5 << teal << 144.0 << false;
        QTest::newRow("wide, large text") << "Live TV" << 1280.0 << false << 1.5 << teal << 285.0 << true;
        QTest::newRow("fill: a row of its content's height") << "Movies" << 1280.0 << true << 1.0 << QRgb(0xFF7CC4FF) << 0.0 << false;
        QTest::newRow("fill on a compact page") << "Live TV" << 560.0 << true << 1.0 << teal << 0.0 << false;
    }
    void destinationTiles()
    {
        QFETCH(QString, title);
        QFETCH(double, window);
        QFETCH(bool, fill);
        QFETCH(double, textScale);
        QFETCH(QRgb, hue);
        QFETCH(double, height);
        QFETCH(bool, column);
        LiveRig rig(QSizeF(window, 720));
        // Set before the tile is made, since the tile's height is worked out from the text scale.
        rig.kit.ui().setTextScale(textScale);
        auto *box = new QVBoxLayout(rig.root);
        QStringList ran;
        // Filled by position: icon, title, subtitle, action, autofocus, fill, key. The plain true
        // asks for the focus, which the test waits for below.
        BasicDestination::Inputs inputs{Glyph{QStringLiteral("movie")}, title, QStringLiteral("Something to watch"),
                                        [&ran] { ran << QStringLiteral("ok"); }, true, fill, QStringLiteral("dest")};
        // Made without a parent; adding it to the layout hands it to the rig's root, which deletes
        // it.
        auto *tile = new BasicDestination(inputs);
        box->addWidget(tile);
        box->addStretch(1);
        rig.show();
        rig.settle();
        QCOMPARE(tile->objectName(), QStringLiteral("dest"));
        QCOMPARE(tile->hue().rgba(), hue);
        QCOMPARE(tile->plan().arrangement == BasicDestination::Arrangement::column, column);
        // With a fixed height the tile must have it to the pixel. With fill the plan holds no
        // height at all, and the tile gets just what its size hint asks for, because the stretch
        // below takes the rest.
        if (height > 0) {
            QCOMPARE(tile->height(), qRound(height));
        } else {
            QVERIFY(!tile->plan().height);
            QCOMPARE(tile->height(), tile->sizeHint().height());
        }
        const bool compact = window < 600;
        // A column has an icon of 54, a filling row 46 and a compact row 32. Fill is asked before
        // compact, so a filling tile on a 560 page has 46.
        const double icon = column ? 54 : fill ? 46 : 32;
        QCOMPARE(tile->plan().iconSize, icon);
        // The narrow top padding of 12 goes with either kind of row; the column has 22.
        QCOMPARE(tile->plan().padding.top(), compact || fill ? 12.0 : 22.0);
        // It takes the focus first; the icon turns teal and OK runs the action.
        QTRY_VERIFY(tile->hasFocus());
        QCOMPARE(tile->icon()->sizeHint().width(), qCeil(icon));
        press(Qt::Key_Return);
        QCOMPARE(ran, QStringList{QStringLiteral("ok")});
        // The glass look makes every icon a quarter larger.
        rig.kit.theme().setGlass(true);
        // 54 becomes 67.5, 46 becomes 57.5 and 32 becomes 40. The factor follows N3::glassy(), so
        // where the look is not in force the plain size is expected. The plan is worked out anew
        // here and not read from the tile.
        QCOMPARE(BasicDestination::planFor(compact, fill).iconSize, icon * (N3::glassy() ? 1.25 : 1.0));
    }

    // The limits lie between 7 and 8 days ahead, where amber ends, and between half a day and two
    // days past. Half a day past is -43,200,000 ms, which cut towards zero makes 0 whole days, so
    // it still reads "0 days left" and not "expired".
    void expiryTable_data()
    {
        QTest::addColumn<qint64>("fromNow"); // ms; 0: no expiry date
        QTest::addColumn<bool>("colourSafe");
        QTest::addColumn<QString>("ending");
        // The two markers stand for theme colours that do not exist yet while this table is
        // filled. As fully transparent values they cannot clash with the opaque colours of the
        // other rows.
        QTest::addColumn<QRgb>("colour"); // 0: the muted colour; 1: the text colour

        const qint64 day = 86'400'000;
        QTest::newRow("7 days ahead: amber") << 7 * day << false << "  (7 days left)" << QRgb(0xFFF5B83D);
        QTest::newRow("8 days ahead: text colour") << 8 * day << false << "  (8 days left)" << QRgb(1);
        QTest::newRow("12 hours past: 0 days, amber") << -day / 2 << false << "  (0 days left)" << QRgb(0xFFF5B83D);
        QTest::newRow("2 days past: red, expired") << -2 * day << false << "  (expired)" << QRgb(0xFFF87171);
        QTest::newRow("no expiry: Unlimited, muted") << qint64(0) << false << "" << QRgb(0);
        QTest::newRow("colour-safe: amber becomes sky blue") << 7 * day << true << "  (7 days left)" << QRgb(0xFF56B4E9);
        QTest::newRow("colour-safe: red becomes orange") << -2 * day << true << "  (expired)" << QRgb(0xFFFF9F43);
    }
    void expiryTable()
    {
        QFETCH(qint64, fromNow);
        QFETCH(bool, colourSafe);
        QFETCH(QString, ending);
        QFETCH(QRgb, colour);
        KitTest::Environment kit;
        kit.theme().setColourSafe(colourSafe);
        // Time stands still here. With a running clock a few milliseconds would pass before the
        // rule is asked, and 7 days less a moment is 6 whole days.
        ManualClock clock;
        AccountInfo info{QStringLiteral("Active")};
        // A zero leaves the expiry unset, which is how an account without an end date looks to the
        // rule.
        if (fromNow != 0)
            info.expiry = clock.now().addMSecs(fromNow);
        const AccountStripRules::Expiry shown = AccountStripRules::expiry(info, clock);
        if (fromNow == 0) {
            QCOMPARE(shown.text, QStringLiteral("Unlimited"));
        } else {
            // The date is written by the same prettyDate() as elsewhere in the app, so what this
            // pins down is the ending and the two blanks before it. Dereferencing is fine because
            // a valid ISO date goes in.
            const QString date = *prettyDate(info.expiry->date().toString(Qt::ISODate));
            QCOMPARE(shown.text, date + ending);
        }
        // The theme's colours are looked up only now, after the kit and the colour-safe setting
        // are in place.
        const QColor expected = colour == 0 ? N3::muted() : colour == 1 ? N3::text() : QColor::fromRgba(colour);
        QCOMPARE(shown.colour, expected);
        // Without any account state yet: Unlimited in the muted colour as well.
        QCOMPARE(AccountStripRules::expiry(std::nullopt, clock).text, QStringLiteral("Unlimited"));
    }

    // The word is compared without regard to case, yet the strip shows it as the panel sent it:
    // "ACTIVE" counts as active and stays in capitals.
    void statusRule_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("active");

        QTest::newRow("ACTIVE in capitals") << "ACTIVE" << true;
        QTest::newRow("Active") << "Active" << true;
        QTest::newRow("Expired") << "Expired" << false;
    }
    // The strip of one signed-in panel account: its status, expiry and connections from the
    // panel's answer, one account and so no users button, and "Add account".
    void statusRule()
    {
        QFETCH(QString, status);
        QFETCH(bool, active);
        FakeXtreamServer panel;
        HomeRig rig;
        QVERIFY(signIn(rig, panel, QStringLiteral("Home")));
        // Changed after the sign-in, so the sign-in itself runs on the panel's usual answer. The
        // status under test then arrives with a later fetch, which is why the state is polled for
        // it once the home is open.
        panel.setReply(QString(), accountWith(panel, status));
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *home = rig.open();
        // The account info is empty until the panel has answered; the default value lets the
        // comparison fail quietly and be tried again.
        QTRY_COMPARE(rig.state().sources().accountInfo().value_or(AccountInfo{}).status, status);
        home->refresh();
        AccountStrip *strip = blockOf(home)->strip();
        QVERIFY(shown(strip));
        QVERIFY(!shown(strip->welcome()));
        QCOMPARE(strip->userCell()->shownValue(), panel.username());
        QCOMPARE(strip->statusCell()->shownLabel(), QStringLiteral("STATUS"));
        QCOMPARE(strip->statusCell()->shownValue(), status);
        QCOMPARE(strip->statusCell()->icon().name, active ? QStringLiteral("check_circle") : QStringLiteral("error"));
        QCOMPARE(strip->statusCell()->valueColour(), active ? N3::accent() : N3::danger());
        const QDateTime expiry = QDateTime::fromSecsSinceEpoch(1798761600);
        // Whole days, cut and not rounded, counted from the rig's clock and not from today's date,
        // so the expected text does not change with the day of the run.
        const qint64 days = rig.live.clock.now().msecsTo(expiry) / 86'400'000;
        QVERIFY(strip->expiryCell()->shownValue().endsWith(QStringLiteral("  (%1 days left)").arg(days)));
        // The plain text colour holds while the rig's clock stands at least 8 days before the
        // expiry; from 7 days on the rule gives amber.
        QCOMPARE(strip->expiryCell()->valueColour(), N3::text());
        QCOMPARE(strip->connectionsCell()->shownValue(), QStringLiteral("1 of 2 in use"));
        QVERIFY(!shown(strip->usersButton()));
        QCOMPARE(faceText(strip->accountsButton()), QStringLiteral("Add account"));
        // Rows per account belong to a setup with extra TV accounts; a single account uses the
        // status and expiry cells instead.
        QVERIFY(strip->accountRows().isEmpty());
        // The tile layout's header: the greeting with the display name and the date.
        QCOMPARE(blockOf(home)->header()->greeting(), QStringLiteral("Welcome, Home"));
        QVERIFY(!blockOf(home)->header()->date().isEmpty());
        QVERIFY(!shown(blockOf(home)->header()->chipGroup()));
    }

    // Two saved accounts: "Switch user", which runs the users action; the accounts button opens
    // the TV accounts dialog.
    void stripForTwoAccounts()
    {
        FakeXtreamServer first, second;
        // Gives the second panel its own login, so the two saved accounts differ in more than
        // their address.
        second.setLogin(QStringLiteral("bea"), QStringLiteral("2"));
        HomeRig rig;
        QVERIFY(signIn(rig, first, QStringLiteral("Home")));
        QVERIFY(signIn(rig, second, QStringLiteral("Cabin")));
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *home = rig.open();
        AccountStrip *strip = blockOf(home)->strip();
        QVERIFY(shown(strip->usersButton()));
        QCOMPARE(faceText(strip->usersButton()), QStringLiteral("Switch user"));
        strip->usersButton()->setFocus();
        opensAndCloses(QStringLiteral("users-dialog"));
        // Starts from the users button, where opensAndCloses() has just made sure the focus came
        // back, so this also checks the way by keys between the strip's two buttons.
        QVERIFY(moveFocusTo(QStringLiteral("strip-accounts"), Qt::Key_Right));
        opensAndCloses(QStringLiteral("live-accounts-dialog"));
    }

    // The examples: the welcome text and "Add my TV service" only, which opens the sign-in page
    // to add a source; in a picture layout no strip, one chip naming demo and "Add user".
    void stripForTheExamples()
    {
        HomeRig rig;
        // No panel is needed: the examples are switched on in the state, and the strip has to
        // recognise them without any account.
        QVERIFY(awaitTask(rig.state().sources().activateExamples()).ok());
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *home = rig.open();
        AccountStrip *strip = blockOf(home)->strip();
        QVERIFY(shown(strip));
        QVERIFY(shown(strip->welcome()));
        for (const QWidget *hidden : std::initializer_list<const QWidget *>{strip->userCell(), strip->statusCell(), strip->expiryCell(),
                                                                            strip->accountsButton()})
            QVERIFY2(!shown(hidden), qPrintable(hidden->objectName()));
        QCOMPARE(faceText(strip->usersButton()), QStringLiteral("Add my TV service"));
        QCOMPARE(headerFaceOf(strip->usersButton())->icon().name, QStringLiteral("live_tv"));
        strip->usersButton()->setFocus();
        press(Qt::Key_Return);
        LoginScreen *login = nullptr;
        // The assignment inside the macro is meant: the search runs again at each poll until the
        // sign-in page exists, and the pointer found last is used below.
        QTRY_VERIFY((login = rig.live.root->window()->findChild<LoginScreen *>()));
        // The page must open for adding a source to the app, neither as the form for an extra live
        // account nor at the choice between sources.
        QVERIFY(login->flags().addingSource);
        QVERIFY(!login->flags().addingLiveAccount);
        QVERIFY(!login->flags().startAtSourceChoice);

        // A second rig, so the picture layout is looked at on a fresh home and not behind the
        // sign-in page opened above.
        HomeRig pictures(QSizeF(1280, 720));
        QVERIFY(awaitTask(pictures.state().sources().activateExamples()).ok());
        QVERIFY(pictures.ok(pictures.state().settings().browse().setDashboardLayout("hero")));
        HomeHeaderBlock *block = blockOf(pictures.open());
        QVERIFY(!shown(block->strip()));
        QCOMPARE(block->header()->chips(), QStringList{QStringLiteral("Username: demo")});
        QCOMPARE(faceText(block->header()->usersTile()), QStringLiteral("Add user"));
        QVERIFY(block->header()->date().isEmpty());
        // A picture layout greets at 23, where the tile layout uses 28 on a page of this width.
        QCOMPARE(block->header()->plan().greetingSize, 23.0);
        QCOMPARE(block->header()->greeting(), QStringLiteral("Welcome, Demo"));
    }

    // Extra TV accounts: one row per account (main first, at most four) in place of status and
    // expiry, "Not answering" for one that does not answer, the chips of a picture layout, and
    // the warning's sentence.
    void stripWithExtraAccounts_data()
    {
        // Main and extras share four rows: with five extras the main account takes the first, A, B
        // and C the rest, and D and E get none. The labels are in capitals although the names are
        // stored as typed.
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("one extra") << QStringList{"Sports"} << QStringList{"HOME", "SPORTS"};
        QTest::newRow("five extras: four rows") << QStringList{"A", "B", "C", "D", "E"} << QStringList{"HOME", "A", "B", "C"};
    }
    void stripWithExtraAccounts()
    {
        QFETCH(QStringList, extras);
        QFETCH(QStringList, rows);
        FakeXtreamServer panel;
        HomeRig rig;
        QVERIFY(signIn(rig, panel, QStringLiteral("Home")));
        // After the sign-in, so that there is a main account for the extras to stand beside, and
        // before the home opens, so that it starts with the full list.
        QVERIFY(storeExtras(rig, extras));
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *home = rig.open();
        // The list of accounts that are down fills once the checks of the extras have failed,
        // which happens after the home is open.
        QTRY_VERIFY(!rig.state().liveLists().liveDown().isEmpty());
        home->refresh();
        HomeHeaderBlock *block = blockOf(home);
        AccountStrip *strip = block->strip();
        QVERIFY(!shown(strip->statusCell()));
        QVERIFY(!shown(strip->expiryCell()));
        QStringList labels;
        for (const InfoCell *row : strip->accountRows())
            labels << row->shownLabel();
        QCOMPARE(labels, rows);
        const InfoCell *main = strip->accountRows().first();
        // The main account keeps its expiry, but inside its row, now that the expiry cell is gone.
        QCOMPARE(main->icon().name, QStringLiteral("event"));
        QVERIFY(main->shownValue().startsWith(QStringLiteral("Expires ")));
        // The checked extras (the first three) do not answer.
        const InfoCell *second = strip->accountRows().at(1);
        QCOMPARE(second->shownValue(), QStringLiteral("Not answering"));
        QCOMPARE(second->valueColour(), N3::danger());
        QCOMPARE(faceText(strip->accountsButton()), QStringLiteral("Accounts"));

        // Taken from the state and not from the table, because not every extra is checked. The
        // warning must name exactly these, joined as in "A & B".
        const QStringList down = rig.state().liveLists().liveDown();
        QVERIFY(shown(block->warning()));
        QCOMPARE(block->warning()->text(), DownWarning::sentence(down));
        QVERIFY(block->warning()->text().startsWith(down.join(QStringLiteral(" & "))));

        // A picture layout: the chips name the first four rows, and no strip.
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("classic")));
        // The layout was changed under an open home. The notice makes the home take it up, and the
        // block is then read again, since the one from before may be gone.
        rig.state().notifyListeners();
        rig.settle();
        block = blockOf(home);
        QVERIFY(!shown(block->strip()));
        QVERIFY(shown(block->warning()));
        QStringList chips;
        // Chips keep the names as typed, while the rows are in capitals, so the names are looked
        // up again. The chips gathered so far give the index: Home is the first, and with one chip
        // in the list the next row is extras[0], with two it is extras[1].
        for (const QString &row : rows)
            chips << QStringLiteral("Username: ") + (row == QLatin1String("HOME") ? QStringLiteral("Home") : extras.value(chips.size() - 1));
        QCOMPARE(block->header()->chips(), chips);
    }

    // The wording turns with the number of names: one name takes the singular and the remark about
    // the other accounts, two take the plural without it.
    void warningSentences()
    {
        QCOMPARE(DownWarning::sentence({QStringLiteral("Sports")}),
                 QStringLiteral("Sports isn't working right now. Its channels are hidden until it's back; your other accounts still play."));
        QCOMPARE(DownWarning::sentence({QStringLiteral("A"), QStringLiteral("B")}),
                 QStringLiteral("A & B aren't working right now. Their channels are hidden until they're back."));
    }

    // "Try again" starts one retry without waiting for it; a second press while it runs joins it,
    // so the live list is fetched again once.
    void tryAgainStartsOneRetry()
    {
        TestEnv::freshHome(); // no catalogue cached by an earlier test, so each retry fetches
        FakeXtreamServer panel;
        HomeRig rig;
        QVERIFY(signIn(rig, panel, QStringLiteral("Home")));
        QVERIFY(storeExtras(rig, {QStringLiteral("Sports")}));
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *home = rig.open();
        QTRY_VERIFY(!rig.state().liveLists().liveDown().isEmpty());
        home->refresh();
        // The first fetch of the live list must be over before the requests are counted, or it
        // would be taken for one made by the retry.
        QTRY_COMPARE(rig.state().catalogues().stateOf(MediaKind::live), LoadState::loaded);
        rig.settle();
        DownWarning *warning = blockOf(home)->warning();
        QVERIFY(shown(warning));
        const int fetched = requestsOf(panel, QStringLiteral("get_live_streams"));
        // The panel holds its answers, so the retry is still running at the second press.
        panel.setMode(FakeXtreamServer::Mode::Held);
        warning->retryButton()->setFocus();
        press(Qt::Key_Return);
        // Checked right after the key without polling: the retry has to be marked as running while
        // the panel still holds its answer.
        QVERIFY(rig.state().accounts().retryingLive());
        press(Qt::Key_Return);
        QVERIFY(rig.state().accounts().retryingLive());
        // Back to normal before the held answers go out. In the other order, a request sent in
        // reply to a released answer could be held again and the retry would not end.
        panel.setMode(FakeXtreamServer::Mode::Normal);
        panel.releaseHeld();
        QTRY_VERIFY(!rig.state().accounts().retryingLive());
        rig.settle();
        // Two retries would have made this two more. The extra account does not disturb the count,
        // since its requests go to a closed port and not to this panel.
        QCOMPARE(requestsOf(panel, QStringLiteral("get_live_streams")), fetched + 1);
        // The account still does not answer: the warning stays.
        home->refresh();
        QVERIFY(shown(blockOf(home)->warning()));
        // Once the retry is over, a press starts a new one (the button as it is now: the state's
        // notices after the retry may have made the warning anew), once the flash of the
        // earlier press is over: a tile takes no press while it shows one.
        rig.settle();
        FocusTile *retry = blockOf(home)->warning()->retryButton();
        QTRY_VERIFY(!retry->isPressed());
        // Activated directly and not by key, because a warning made anew need not have the focus
        // on its button.
        retry->activate();
        QTRY_VERIFY(!rig.state().accounts().retryingLive());
        // Polled, so it does not matter whether the fetch is seen before or after the retry's end.
        // One fetch for each retry makes two.
        QTRY_COMPARE(requestsOf(panel, QStringLiteral("get_live_streams")), fetched + 2);
    }

    // The header by keys alone: from the tiles up to Settings, and in a picture layout to the
    // users tile, whose dialog Back closes again.
    void headerByKeys()
    {
        FakeXtreamServer panel;
        HomeRig rig(QSizeF(800, 720)); // neither compact nor wide: Settings shown, and the pictures
        QVERIFY(signIn(rig, panel, QStringLiteral("Home")));
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("hero")));
        DashboardScreen *home = rig.open();
        HomeHeader *header = blockOf(home)->header();
        QVERIFY(shown(header->usersTile()));
        QCOMPARE(faceText(header->usersTile()), QStringLiteral("Add user"));
        // With a single account the chip carries the panel's user name; with extra accounts it
        // carries the display name, "Home".
        QCOMPARE(header->chips(), QStringList{QStringLiteral("Username: ") + panel.username()});
        header->usersTile()->setFocus();
        opensAndCloses(QStringLiteral("users-dialog"));
        // The walk goes on from the users tile, where closing the dialog has left the focus.
        QVERIFY(moveFocusTo(QStringLiteral("home-settings"), Qt::Key_Right));
        press(Qt::Key_Return);
        // The rig notes the call and the home stays open, so the focus can move on from Settings
        // to the kids button.
        QCOMPARE(rig.calls, QStringList{QStringLiteral("settings")});
        QVERIFY(moveFocusTo(QStringLiteral("home-kids"), Qt::Key_Left));
        press(Qt::Key_Return);
        QTRY_COMPARE(rig.services.kidsStarts, 1);
        QVERIFY(moveFocusTo(QStringLiteral("view-button"), Qt::Key_Left));
        opensAndCloses(QStringLiteral("choice-dialog"));
        // The focus stays on the header across a rebuild of the home.
        header->usersTile()->setFocus();
        rig.state().notifyListeners();
        rig.settle();
        // The header pointer was read before the notice and is used after it on purpose: in this
        // layout the rebuild has to keep the same widgets, or the focus would be lost with the old
        // ones.
        QVERIFY(header->usersTile()->hasFocus());
    }

    void tileHeaderPictures_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("1280x720") << QSizeF(1280, 720);
        QTest::newRow("1920x1080") << QSizeF(1920, 1080);
    }
    void tileHeaderPictures()
    {
        QFETCH(QSizeF, size);
        FakeXtreamServer panel, second;
        second.setLogin(QStringLiteral("bea"), QStringLiteral("2"));
        HomeRig rig(size);
        QVERIFY(signIn(rig, second, QStringLiteral("Cabin")));
        QVERIFY(signIn(rig, panel, QStringLiteral("Home")));
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *home = rig.open();
        QTRY_VERIFY(rig.state().sources().accountInfo().has_value());
        home->refresh();
        rig.settle();
        // Leaves a little more time for painting that is still due, so the picture shows the
        // finished page.
        QTest::qWait(150);
        QWidget *window = rig.live.scope.get();
        const QImage shot = window->grab().toImage();
        // The size is part of the name, as in "home-header-tiles-1280x720", so the two rows do not
        // overwrite each other's picture.
        const QString name = QStringLiteral("home-header-tiles-%1x%2").arg(int(size.width())).arg(int(size.height()));
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/") + name + QStringLiteral(".png")));
        AccountStrip *strip = blockOf(home)->strip();
        // The strip's own dark fill just inside its left edge, whatever the scheme.
        const QPoint inside = strip->mapTo(window, QPoint(int(Ui::u(6)), strip->height() / 2));
        // Widget positions are in logical pixels and the grabbed image is in device pixels, so
        // each point is multiplied by the ratio: at a ratio of 2 the point (6, 40) is read at (12,
        // 80).
        const QColor fill = shot.pixelColor(inside * shot.devicePixelRatio());
        QVERIFY2(fill.lightness() < 50, qPrintable(fill.name()));
        // The status icon in the accent colour.
        InfoCell *status = strip->statusCell();
        // The icon is taken to be a square of 20 units at the cell's left edge, centred in its
        // height: in a cell 60 high with 20-pixel icons it starts at 20.
        const QRect icon(status->mapTo(window, QPoint(0, (status->height() - int(Ui::u(20))) / 2)), QSize(int(Ui::u(20)), int(Ui::u(20))));
        bool accent = false;
        // One pixel close to the accent is enough, as most of the square is background around the
        // glyph. The bounds are inclusive because QRect::right() and bottom() name the last pixel
        // inside.
        for (int x = icon.left(); x <= icon.right() && !accent; ++x) {
            for (int y = icon.top(); y <= icon.bottom() && !accent; ++y)
                accent = Screenshots::near(shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio()), N3::accent(), 50);
        }
        QVERIFY(accent);
        // The header and the strip sit above the tiles.
        QVERIFY(strip->mapTo(window, QPoint(0, strip->height())).y() <= home->grid()->mapTo(window, QPoint(0, 0)).y());
    }

    void basicHeaderPictures_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("1280x720") << QSizeF(1280, 720);
        QTest::newRow("1920x1080") << QSizeF(1920, 1080);
    }
    void basicHeaderPictures()
    {
        QFETCH(QSizeF, size);
        LiveRig rig(size);
        FocusSlot profile(QStringLiteral("basic-profile"));
        // There is no home behind this page to paint a background, so the root gets a fixed dark
        // one. The tints measured below then do not depend on the system's palette.
        rig.root->setAutoFillBackground(true);
        QPalette palette = rig.root->palette();
        palette.setColor(QPalette::Window, QColor(0x07, 0x0C, 0x12));
        rig.root->setPalette(palette);
        std::unique_ptr<BasicPage> page = openBasicPage(rig, profile, QStringLiteral("Ann"), true);
        QTRY_VERIFY(page->tiles.first()->hasFocus());
        // Time for the focus change on the first tile to finish drawing before the grab.
        QTest::qWait(400);
        QWidget *window = rig.scope.get();
        const QImage shot = window->grab().toImage();
        const QString name = QStringLiteral("home-header-basic-%1x%2").arg(int(size.width())).arg(int(size.height()));
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/") + name + QStringLiteral(".png")));
        // The tiles' tint near their top left: blue for Movies, amber for TV Shows.
        const auto tint = [&](const QWidget *tile) {
            // A spot 14 units in from the corner lies on the tile's own fill, clear of the rounded
            // edge.
            return shot.pixelColor(tile->mapTo(window, QPoint(int(Ui::u(14)), int(Ui::u(14)))) * shot.devicePixelRatio());
        };
        // The index follows the order of the titles in basicPage(): 1 is Movies, 2 is TV Shows.
        // Neither has the focus at the time of the grab, so the plain tint is measured.
        const QColor movies = tint(page->tiles[1]);
        const QColor shows = tint(page->tiles[2]);
        // Compares two channels with a margin of 20 and not an exact colour, since the tint is
        // blended with the dark ground beneath it.
        QVERIFY2(movies.blue() > movies.red() + 20, qPrintable(movies.name()));
        QVERIFY2(shows.red() > shows.blue() + 20, qPrintable(shows.name()));
        // By keys: Right to the next tile, Up to the header.
        press(Qt::Key_Right);
        QTRY_VERIFY(page->tiles[1]->hasFocus());
        press(Qt::Key_Return);
        QCOMPARE(page->calls, QStringList{QStringLiteral("Movies")});
        press(Qt::Key_Up);
        // Up may land on whichever control of the header is nearest, so only being inside the
        // header is required.
        QVERIFY(page->header->isAncestorOf(QApplication::focusWidget()));
    }
};

// The class is declared in a .cpp file, so the code moc makes for it has to be included below,
// after the full declaration; without that include the test would not link.
LURO_TEST(HomeHeadersTest)

#include "tst_home_headers.moc"
