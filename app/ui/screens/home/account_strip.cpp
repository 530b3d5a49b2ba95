/*
 * Builds the strip's cells and buttons once, and afterwards only rewrites, shows or hides them.
 * The constructor puts them in a wrapping layout in display order with placeholder texts. A
 * refresh then reads the accounts, the sources and the clock, and settles on one of three states:
 * the examples, the main account alone, or extra accounts in use. The examples flag it stores is
 * read again by the users button, for its look and for what a press does, so a press acts on the
 * state of the last refresh.
 */
#include "ui/screens/home/account_strip.h"

#include "i18n.h"
#include "platform/detach.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/sources.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/wrap_layout.h"
#include "ui/screens/home/account_strip_info.h"
#include "ui/screens/home/account_strip_rules.h"
#include "ui/screens/home/home_header_button.h"
#include "ui/screens/home/home_header_named.h"
#include "ui/screens/home/home_header_dialogs.h"
#include "ui/screens/sign_in/live_accounts.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const Glyph kStripPerson{QStringLiteral("person")};

// The strip's one look, whatever the colour scheme.
CascadeDecoration stripLook()
{
    CascadeDecoration d;
    // QColor takes red, green, blue and alpha here, so 0xD9 (217 of 255) makes the fill about 85
    // percent opaque.
    d.fill = {{0, QColor(0x0B, 0x12, 0x18, 0xD9)}};
    d.border = {QColor(0x8A, 0x96, 0x9E, 0x55), Ui::u(1)};
    d.radius = Ui::u(14);
    d.shadows = {{QColor(0, 0, 0, 90), QPointF(0, Ui::u(4)), 14, -6}};
    return d;
}

// Translates the text itself, so callers pass the source wording. The colour goes into a copy of
// the label's palette under WindowText, the role a QLabel draws its text with, and the other roles
// stay as they were.
QLabel *welcomeLine(const QString &text, const QColor &colour, int weight, QWidget *parent)
{
    auto *label = new QLabel(Luro::tr(text), parent);
    label->setWordWrap(true);
    label->setFont(Layout::textFont(14, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// One shape serves both buttons, so their icons, padding and text keep the same size side by side.
HeaderButtonFace::Shape stripButtonShape()
{
    HeaderButtonFace::Shape shape;
    shape.iconSize = 20;
    shape.radius = 12;
    shape.padding = {14, 10, 16, 10};
    shape.gap = 8;
    shape.textSize = 14;
    shape.textWeight = 800;
    return shape;
}

} // namespace

AccountStrip::AccountStrip(std::function<void()> onUsers, QWidget *parent)
    : CascadeSurface(parent), m_onUsers(std::move(onUsers))
{
    setObjectName(QStringLiteral("home-account-strip"));
    m_cells = new WrapLayout(HomeHeaders::px(22), HomeHeaders::px(10), this);
    m_cells->setCentredLines(true);
    m_cells->setContentsMargins(HomeHeaders::px(16), HomeHeaders::px(12), HomeHeaders::px(16), HomeHeaders::px(12));

    m_welcome = new QWidget(this);
    m_welcome->setObjectName(QStringLiteral("strip-welcome"));
    // Both lines wrap by word, so the cap on the width keeps the text a block instead of letting
    // it stretch across a wide strip.
    m_welcome->setMaximumWidth(HomeHeaders::px(640));
    auto *lines = new QVBoxLayout(m_welcome);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(HomeHeaders::px(2));
    // A QColor made from a single number reads it as 0xAARRGGBB and ignores the alpha byte, so
    // both lines are opaque.
    lines->addWidget(welcomeLine(QStringLiteral("You’re in. These are sample channels and films."), QColor(0xFFF3F6F8), 800, m_welcome));
    lines->addWidget(welcomeLine(QStringLiteral("Add your own TV service or media server whenever you are ready. There is no account and no code."),
                                 QColor(0xFFA9B4BA), 400, m_welcome));
    m_cells->addWidget(m_welcome);

    // The dash, the dots and "Unlimited" are only what the cells hold until a refresh sets them.
    m_user = new InfoCell(kStripPerson, QStringLiteral("Username"), QStringLiteral("—"), std::nullopt, this);
    m_status = new InfoCell(Glyph{QStringLiteral("check_circle")}, QStringLiteral("Status"), QStringLiteral("…"), std::nullopt, this);
    m_expiry = new InfoCell(Glyph{QStringLiteral("event")}, QStringLiteral("Expires"), QStringLiteral("Unlimited"), std::nullopt, this);
    for (InfoCell *cell : {m_user, m_status, m_expiry})
        m_cells->addWidget(cell);
    // The rows are all made here, so a refresh never adds or deletes a cell and the layout order
    // stays fixed. Rows without an account are hidden.
    for (int i = 0; i < kMaxRows; ++i) {
        auto *row = new InfoCell(Glyph{QStringLiteral("event")}, QString(), QString(), std::nullopt, this);
        row->setObjectName(QStringLiteral("strip-account-%1").arg(i));
        m_rows << row;
        m_cells->addWidget(row);
    }
    m_connections = new InfoCell(Glyph{QStringLiteral("devices")}, QStringLiteral("Connections"), QString(), std::nullopt, this);
    m_cells->addWidget(m_connections);
    m_user->setObjectName(QStringLiteral("strip-username"));
    m_status->setObjectName(QStringLiteral("strip-status"));
    m_expiry->setObjectName(QStringLiteral("strip-expires"));
    m_connections->setObjectName(QStringLiteral("strip-connections"));

    // The look comes from a lambda that reads m_examples at the time it is called, so one button
    // can be filled in the examples and outlined otherwise without being made again.
    auto *usersFace = new HeaderButtonFace(Glyph{QStringLiteral("switch_account")}, QStringLiteral("Switch user"), stripButtonShape(),
                                           [this](bool lit) { return m_examples ? HeaderLooks::filled(lit) : HeaderLooks::outlined(lit); });
    m_usersButton = makeHeaderButton(QStringLiteral("strip-users"), usersFace, [this] { runUsers(); }, 1.04);
    m_usersGroup = new TvGroup(m_usersButton, this);
    m_cells->addWidget(m_usersGroup);

    auto *accountsFace = new HeaderButtonFace(Glyph{QStringLiteral("add")}, QStringLiteral("Add account"), stripButtonShape(),
                                              HeaderLooks::outlined);
    // The dialog runs detached and may go on after the strip is gone. The lambdas therefore hold a
    // QPointer, which turns null when the strip is destroyed, where a plain this would dangle.
    QPointer<AccountStrip> self = this;
    m_accountsButton = makeHeaderButton(QStringLiteral("strip-accounts"), accountsFace, [self] {
        if (self)
            detach(HomeHeaders::refocusAfter([self] { return showLiveAccountsDialog(self); }), QStringLiteral("TV accounts"));
    }, 1.04);
    m_accountsGroup = new TvGroup(m_accountsButton, this);
    m_cells->addWidget(m_accountsGroup);
    setDecoration(stripLook());
}

AccountStrip::~AccountStrip() = default;

// Asks isHidden, which tells only whether the row itself was hidden. isVisible would also be false
// for every row while the strip or its window is not on screen.
QList<InfoCell *> AccountStrip::accountRows() const
{
    QList<InfoCell *> shown;
    for (InfoCell *row : m_rows) {
        if (!row->isHidden())
            shown << row;
    }
    return shown;
}

void AccountStrip::refresh(AppState &state)
{
    const Accounts &accounts = state.accounts();
    const Sources &sources = state.sources();
    m_examples = accounts.showingExamples();
    // The examples win over extra accounts: with both, this is false, and neither the account rows
    // nor the main account's status and expiry show.
    const bool extras = !accounts.activeExtras().isEmpty() && !m_examples;
    const std::optional<AccountInfo> &info = sources.accountInfo();

    m_welcome->setVisible(m_examples);
    const std::optional<QString> username = sources.username();
    // A missing user name and an empty one both show as a dash.
    m_user->set(kStripPerson, QStringLiteral("Username"), username && !username->isEmpty() ? *username : QStringLiteral("—"),
                std::nullopt);
    m_user->setVisible(!m_examples);

    // Status and expiry describe the main account alone, so they give way to the account rows.
    // While hidden they are not set and keep their old texts.
    const bool mainCells = !extras && !m_examples;
    if (mainCells) {
        // Any word other than "active" gets the error icon and the danger colour, and so does
        // missing account information, whose text is the dots.
        const bool active = info && AccountStripRules::statusActive(info->status);
        m_status->set(Glyph{active ? QStringLiteral("check_circle") : QStringLiteral("error")}, QStringLiteral("Status"),
                      info ? info->status : QStringLiteral("…"), active ? N3::accent() : N3::danger());
        const AccountStripRules::Expiry expiry = AccountStripRules::expiry(info, state.clock());
        m_expiry->set(Glyph{QStringLiteral("event")}, QStringLiteral("Expires"), expiry.text, expiry.colour);
    }
    m_status->setVisible(mainCells);
    m_expiry->setVisible(mainCells);

    const QList<LiveAccountRow> rows = extras ? liveAccountRows(state) : QList<LiveAccountRow>{};
    // Runs over the cells, not the accounts, so leftover cells are hidden again when the list
    // shrinks. With 2 accounts, cells 0 and 1 are set and cells 2 and 3 hidden; with 6, the last
    // two accounts get no cell.
    for (int i = 0; i < kMaxRows; ++i) {
        InfoCell *cell = m_rows[i];
        if (i >= rows.size()) {
            cell->hide();
            continue;
        }
        const LiveAccountRow &row = rows[i];
        if (row.down)
            cell->set(Glyph{QStringLiteral("error")}, row.name, QStringLiteral("Not answering"), N3::danger());
        else
            cell->set(Glyph{QStringLiteral("event")}, row.name, expiryText(row.info, state.clock()),
                      expiryColour(expiryDaysLeft(row.info, state.clock())));
        cell->show();
    }

    // Depends on the account information alone, not on the extras flag, so this cell can also
    // stand beside the account rows.
    const std::optional<QString> connections = AccountStripRules::connections(info);
    if (connections)
        m_connections->set(Glyph{QStringLiteral("devices")}, QStringLiteral("Connections"), *connections, std::nullopt);
    m_connections->setVisible(connections.has_value());

    HeaderButtonFace *users = headerFaceOf(m_usersButton);
    // The icon and wording here and the action in runUsers follow the same flag and must be
    // changed together.
    users->setIcon(Glyph{m_examples ? QStringLiteral("live_tv") : QStringLiteral("switch_account")});
    users->setText(m_examples ? QStringLiteral("Add my TV service") : QStringLiteral("Switch user"));
    users->update();
    // With a single saved account there is nobody to switch to, so the button goes. In the
    // examples it stays, because there it adds a service.
    m_usersGroup->setVisible(m_examples || accounts.savedAccounts().size() > 1);

    HeaderButtonFace *manage = headerFaceOf(m_accountsButton);
    // Looks at liveExtras, while the account rows depend on activeExtras, so the two need not
    // change together.
    const bool none = accounts.liveExtras().isEmpty();
    manage->setIcon(Glyph{none ? QStringLiteral("add") : QStringLiteral("manage_accounts")});
    manage->setText(none ? QStringLiteral("Add account") : QStringLiteral("Accounts"));
    m_accountsGroup->setVisible(!m_examples);
    // Texts and visibility have changed, so sizes the layout worked out earlier no longer hold.
    m_cells->invalidate();
}

// In the examples a press starts the flow for adding a service, detached from this call. Otherwise
// it calls the owner's callback, and a strip built without one does nothing.
void AccountStrip::runUsers()
{
    if (m_examples)
        detach(addTvService(this), QStringLiteral("Add a TV service"));
    else if (m_onUsers)
        m_onUsers();
}
