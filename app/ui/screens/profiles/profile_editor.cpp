/*
 * Builds the dialog that adds, edits or deletes a profile, and the small PIN and question helpers
 * around it. showProfileEditor reads whether a PIN is set, turns the profile into starting values
 * and waits in open until the closed signal. While the dialog is up, taps change only m_values,
 * and sync copies those values back to the swatches and switches. Save and delete both pass
 * through runAlone, which lets one of them run at a time, and their steps check that the dialog
 * still exists after a wait before they touch it again.
 */
#include "ui/screens/profiles/profile_editor.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/settings_store.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/profiles/profile_avatar.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Sizes here are in design units and go through Ui::u before they reach a widget.
constexpr double kContentWidth = 440;
constexpr double kSwatch = 40;
constexpr std::chrono::milliseconds kPinReminderShown{6000};

// Kept untranslated, because failed() translates its text when it shows it. Both delete paths use
// it.
const QString kRemoveFailed =
    QStringLiteral("The master profile could not be removed. Check device storage permissions and try again.");

// One colour swatch: the circle, and on the chosen one a ring in the text colour and a check.
class SwatchFace final : public QWidget
{
public:
    SwatchFace(int colour, QWidget *parent) : QWidget(parent), m_colour(colour)
    {
        // The press must reach the FocusTile around this face, which holds the tap handler.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setChosen(bool on)
    {
        if (on != m_chosen) {
            m_chosen = on;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal ring = Ui::u(3);
        // A pen is drawn centred on the outline, so half of it falls outside the ellipse. With a
        // ring of 4 pixels the box shrinks by 2 on each side and the ring stays inside the widget.
        const QRectF box = QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
        p.setPen(m_chosen ? QPen(N3::text(), ring) : Qt::NoPen);
        p.setBrush(ProfileAvatar::colourOf(m_colour));
        p.drawEllipse(box);
        // Insets of 0.22 on both sides leave 0.56 of the circle for the check: a box 50 pixels
        // wide gives a glyph 28 wide.
        if (m_chosen)
            IconGlyphs::paint(p, box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22,
                                              -box.height() * 0.22),
                              Glyph{QStringLiteral("check"), GlyphStyle::rounded}, Qt::white);
    }

private:
    int m_colour;
    bool m_chosen = false;
};

QLabel *editorText(const QString &text, double size, const QColor &colour, int weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Layout::textFont(size, weight));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name()));
    return label;
}

// The oldest other profile the household can move to before the current one is deleted: one
// that asks no PIN and is not a kids profile, so nobody lands in Kids mode mid-way.
std::optional<Profile> profileToSwitchTo(const AppState &state, const Profile &leaving)
{
    // The first match wins, so the order of all() decides. With B locked, C a kids profile and D
    // plain, leaving A gives D; without D the result is empty and the caller has to stop.
    for (const Profile &other : state.profiles().all()) {
        if (other.id() != leaving.id() && !other.locked() && !other.kids())
            return other;
    }
    return std::nullopt;
}

} // namespace

ProfileEditorValues ProfileEditor::valuesFor(const AppState &state, const std::optional<Profile> &profile,
                                             bool firstRun, bool pinSet)
{
    ProfileEditorValues values;
    // Set for new and existing profiles alike; the name, flags and current mark keep their
    // defaults when no profile is given.
    values.pinSet = pinSet;
    values.firstRun = firstRun;
    if (profile) {
        values.name = profile->name();
        values.colour = profile->colour();
        values.kids = profile->kids();
        values.locked = profile->locked();
        const std::optional<Profile> current = state.currentProfile();
        values.current = current && current->id() == profile->id();
    } else {
        // A new profile starts on the colour numbered by the present count, so profiles added in
        // turn start on different colours: with 3 profiles it is colour 3, with 8 it wraps round
        // to 0.
        values.colour = state.viewers().profileCount() % int(ProfileAvatar::colours().size());
    }
    return values;
}

// Lays out the heading, the scrolled fields and the buttons from the starting values. The name
// field and the two rows are created without a parent in the initialiser list and get their place
// in the tree further down, so each must be put into the layout here.
ProfileEditor::ProfileEditor(AppState &state, std::optional<Profile> profile, ProfileEditorValues values,
                             QWidget *parent)
    : OverlayBase(20, parent), m_state(state), m_profile(std::move(profile)), m_values(std::move(values)),
      m_name(new TvTextField), m_kidsRow(new SettingsListRow), m_lockRow(new SettingsListRow)
{
    setObjectName(QStringLiteral("profile-editor"));
    returnFocusOnDismiss();
    QWidget *box = panel();
    centreInOverlay(this, box);
    FocusTile::markHost(box);
    // The second limit leaves room for the panel's side margins, 24 + 24 = 48 units. At scale 1 on
    // a screen 500 wide it gives 450 - 48 = 402, which wins over 440; on one 1920 wide the 440
    // stays.
    const int contentWidth = qMin(qRound(Ui::u(kContentWidth)), qRound(Ui::screen().width() * 0.9) - qRound(Ui::u(48)));

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(qRound(Ui::u(24)), qRound(Ui::u(22)), qRound(Ui::u(24)), qRound(Ui::u(18)));
    column->setSpacing(qRound(Ui::u(14)));
    QLabel *heading = editorText(title(), 20, N3::text(), QFont::ExtraBold, box);
    heading->setObjectName(QStringLiteral("dialog-title"));
    column->addWidget(heading);

    auto *content = new QWidget;
    content->setFixedWidth(contentWidth);
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, qRound(Ui::u(4)), 0, qRound(Ui::u(4)));
    fields->setSpacing(qRound(Ui::u(12)));
    fields->addWidget(SignInLook::fieldLabel(Luro::tr(QStringLiteral("Name")), content));
    m_name->setParent(content);
    m_name->setObjectName(QStringLiteral("profile-name"));
    m_name->setMaxLength(kNameLength);
    m_name->setText(m_values.name);
    m_name->setAutofocus(true);
    m_name->setArrowsLeave(true);
    m_name->setTextInputAction(TvTextField::Action::done);
    // The field's submit action takes the same path as the Save button, so a submit followed by a
    // click still starts one save.
    m_name->setOnSubmitted([this](const QString &) { detach(save(), QStringLiteral("Profile save")); });
    fields->addWidget(m_name);

    auto *swatches = new QWidget(content);
    auto *swatchRow = new QHBoxLayout(swatches);
    swatchRow->setContentsMargins(0, qRound(Ui::u(4)), 0, qRound(Ui::u(4)));
    swatchRow->setSpacing(qRound(Ui::u(10)));
    // The loop index is the colour number itself: the face, the object name, the tap handler and
    // the position in m_swatches must all use the same one, as sync compares positions with the
    // stored colour.
    for (int i = 0; i < int(ProfileAvatar::colours().size()); ++i) {
        auto *tile = new FocusTile(swatches);
        tile->setObjectName(QStringLiteral("profile-colour-%1").arg(i));
        tile->setFocusedScale(1.06);
        tile->setRadius(Ui::u(kSwatch / 2));
        tile->setRing(true);
        // sync() casts this content back to SwatchFace without a check, so a tile in m_swatches
        // must not be given content of another type.
        tile->setContent(new SwatchFace(i, tile));
        // After the content: the tile takes its size limits from it.
        tile->setFixedSize(qRound(Ui::u(kSwatch)), qRound(Ui::u(kSwatch)));
        tile->setOnTap([this, i] { chooseColour(i); });
        swatchRow->addWidget(tile);
        m_swatches << tile;
    }
    swatchRow->addStretch();
    fields->addWidget(new TvGroup(swatches, content));

    m_kidsRow->setObjectName(QStringLiteral("profile-kids"));
    m_kidsRow->setIcon(Glyph{QStringLiteral("child_care"), GlyphStyle::rounded});
    m_kidsRow->setTitle(QStringLiteral("Kids profile"));
    m_kidsRow->setSubtitle(Luro::tr(QStringLiteral("Opens straight into Kids mode")));
    m_kidsRow->setTrailing(SettingsListRow::Trailing::toggle);
    // The new state is worked out from m_values and not from the row, which only shows what sync
    // last gave it.
    m_kidsRow->setOnActivate([this] { setKids(!m_values.kids); });
    fields->addWidget(new SettingsLit(m_kidsRow, content));

    m_lockRow->setObjectName(QStringLiteral("profile-lock"));
    m_lockRow->setIcon(Glyph{QStringLiteral("lock"), GlyphStyle::rounded});
    m_lockRow->setTitle(QStringLiteral("Lock with the parental PIN"));
    m_lockRow->setSubtitle(m_values.pinSet ? Luro::tr(QStringLiteral("Asks for the PIN before opening"))
                                           : Luro::tr(QStringLiteral("Set a parental PIN in Settings first")));
    m_lockRow->setTrailing(SettingsListRow::Trailing::toggle);
    // pinSet is fixed when the dialog opens, so a PIN set meanwhile does not enable this row until
    // the dialog is opened again.
    m_lockRow->setEnabled(m_values.pinSet);
    m_lockRow->setOnActivate([this] { setLocked(!m_values.locked); });
    m_lockLit = new SettingsLit(m_lockRow, content);
    fields->addWidget(m_lockLit);

    auto *scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // after setWidget, which turns it on
    // The arrows move the focus before the scroll area would scroll with them.
    scroll->installEventFilter(new TvFocusPolicy(scroll));
    scroll->setFixedWidth(contentWidth + qRound(Ui::u(4)));
    scroll->setMaximumHeight(qRound(Ui::screen().height() * 0.6));
    // The area asks for the height of its content up to 60 percent of the screen, and scrolls
    // beyond that. On a screen 1000 high, content of 450 gets 450, while content of 800 gets 600.
    scroll->setMinimumHeight(qMin(content->sizeHint().height(), qRound(Ui::screen().height() * 0.6)));
    column->addWidget(new TvGroup(scroll, box));

    auto *actions = new QWidget(box);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, qRound(Ui::u(6)), 0, 0);
    actionRow->setSpacing(qRound(Ui::u(8)));
    // The count is read once here. When the offer fails, m_delete stays null, and other code has
    // to allow for that.
    const bool offersDelete = !m_values.firstRun && m_profile && m_state.viewers().profileCount() > 1;
    if (offersDelete) {
        m_delete = new PageButton(Luro::tr(QStringLiteral("Delete profile")), PageButton::Look::text, actions,
                                  Glyph{QStringLiteral("delete"), GlyphStyle::rounded});
        m_delete->setObjectName(QStringLiteral("profile-delete"));
        m_delete->setTint(N3::danger());
        connect(m_delete, &QPushButton::clicked, this, [this] { detach(remove(), QStringLiteral("Profile delete")); });
        actionRow->addWidget(m_delete);
    }
    actionRow->addStretch();
    m_cancel = new PageButton(m_values.firstRun ? Luro::tr(QStringLiteral("Skip for now")) : Luro::tr(QStringLiteral("Cancel")),
                              PageButton::Look::text, actions);
    m_cancel->setObjectName(QStringLiteral("profile-cancel"));
    // Edits live only in m_values and the name field until a save, so closing is enough to drop
    // them.
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
    actionRow->addWidget(m_cancel);
    m_save = new PageButton(Luro::tr(QStringLiteral("Save")), PageButton::Look::filled, actions);
    m_save->setObjectName(QStringLiteral("profile-save"));
    connect(m_save, &QPushButton::clicked, this, [this] { detach(save(), QStringLiteral("Profile save")); });
    actionRow->addWidget(m_save);
    column->addWidget(new TvGroup(actions, box));
    setFocusProxy(m_name);
    // Must come last: it reaches into the swatches, both rows and m_lockLit, which all have to
    // exist by now.
    sync();
}

QString ProfileEditor::title() const
{
    if (m_values.firstRun)
        return Luro::tr(QStringLiteral("Set up your profile"));
    return m_profile ? Luro::tr(QStringLiteral("Edit profile")) : Luro::tr(QStringLiteral("Add profile"));
}

void ProfileEditor::sync()
{
    // The modulo matches the way the avatar picks its colour: a stored 10 with 8 swatches marks
    // swatch 2.
    for (int i = 0; i < m_swatches.size(); ++i)
        static_cast<SwatchFace *>(m_swatches[i]->content())->setChosen(i == m_values.colour % m_swatches.size());
    m_kidsRow->setOn(m_values.kids);
    m_lockRow->setOn(lockShownOn());
    // Only the row is hidden. The locked flag in m_values survives, so turning Kids off again
    // brings back the earlier choice; saveSteps leaves the lock out for a kids profile.
    m_lockLit->setVisible(!m_values.kids);
}

void ProfileEditor::chooseColour(int colour)
{
    m_values.colour = colour;
    sync();
}

void ProfileEditor::setKids(bool on)
{
    m_values.kids = on;
    sync();
}

void ProfileEditor::setLocked(bool on)
{
    // Repeats the rule of the disabled row for callers that come here directly. Without a PIN the
    // stored flag stays as it was, even though the switch shows off.
    if (!m_values.pinSet)
        return;
    m_values.locked = on;
    sync();
}

void ProfileEditor::close()
{
    // The signal is what open() waits for, so every way out of the dialog has to pass through here
    // or the awaiting caller is not resumed by it.
    dismiss([this] { Q_EMIT closed(); });
}

void ProfileEditor::failed(const QString &text)
{
    SnackBar::show(this, Luro::tr(text));
}

// Takes the steps as a member pointer, so that a refused call never creates their coroutine. A
// call that comes while another runs, or after the dialog was dismissed, is dropped and not
// queued.
QCoro::Task<void> ProfileEditor::runAlone(QCoro::Task<void> (ProfileEditor::*steps)())
{
    if (m_busy || isDismissed())
        co_return;
    m_busy = true;
    // The dialog can be destroyed while the steps wait, for example together with its host; the
    // flag may then no longer be written.
    QPointer<ProfileEditor> self(this);
    auto running = (this->*steps)();
    co_await std::move(running);
    if (self)
        m_busy = false;
}

QCoro::Task<void> ProfileEditor::save()
{
    return runAlone(&ProfileEditor::saveSteps);
}

QCoro::Task<void> ProfileEditor::saveSteps()
{
    // A name of only spaces trims to nothing. The save then ends without a message, and the dialog
    // stays open for another try.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        co_return;
    QPointer<ProfileEditor> self(this);
    // The state reference and a copy of the values are taken before the first wait. The later
    // steps use these locals, so a write of two parts can finish although the dialog has gone, and
    // taps made meanwhile don't change what is saved.
    AppState &state = m_state;
    const ProfileEditorValues values = m_values;
    // Detached, so the save doesn't wait for the reminder. It is given the parent as its context
    // because the dialog itself is about to close.
    if (values.kids && !values.pinSet)
        detach(warnIfNoPin(parentWidget()), QStringLiteral("PIN reminder"));
    if (!m_profile) {
        auto adding = state.viewers().addProfile(values.colour, values.kids, name);
        const std::optional<Profile> added = co_await std::move(adding);
        // addProfile has no parameter for the lock, so a locked new profile takes two writes: the
        // profile first, then a copy of it with the flag set. When nothing was added there is
        // nothing to lock and the second write is skipped.
        if (added && values.locked && !values.kids && values.pinSet) {
            ProfileChanges lock;
            lock.locked = true;
            auto locking = state.viewers().saveProfile(added->copyWith(lock, state.clock()));
            co_await std::move(locking);
        }
    } else {
        // The dialog can change these four fields. The copy starts from the profile as it was when
        // the dialog opened.
        ProfileChanges edits;
        edits.colour = values.colour;
        edits.kids = values.kids;
        edits.locked = values.locked && !values.kids; // a kids profile is never locked
        edits.name = name;
        const Profile changed = m_profile->copyWith(edits, state.clock());
        auto saving = state.viewers().saveProfile(changed);
        co_await std::move(saving);
    }
    if (self)
        close();
}

QCoro::Task<void> ProfileEditor::remove()
{
    return runAlone(&ProfileEditor::removeSteps);
}

// Works as a chain of questions in which each refusal ends the whole delete. The first answer
// picks the path: the master copy and everything on the device, or this one profile. The second
// path may first have to move the household to another profile.
QCoro::Task<void> ProfileEditor::removeSteps()
{
    if (!m_profile)
        co_return;
    QPointer<ProfileEditor> self(this);
    AppState &state = m_state;
    // A copy of its own, since m_profile belongs to the dialog and the steps below run after
    // waits.
    const Profile profile = *m_profile;
    auto asking = askDestructive(
        this, QStringLiteral("delete-profile"), Luro::tr(QStringLiteral("Delete your master profile too?")),
        Luro::tr(QStringLiteral("Yes removes every saved user and profile on this device, plus the master copy. No "
                                "deletes only {0} here; you can load the master copy when you sign in again."),
                 {profile.name()}),
        Luro::tr(QStringLiteral("No, keep master")), Luro::tr(QStringLiteral("Yes, delete master")));
    const std::optional<bool> yes = co_await std::move(asking);
    // No answer is not the same as No: closing the question stops here, while the safe button goes
    // on and deletes this profile only.
    if (!self || !yes)
        co_return;

    if (*yes) {
        // Asked on this path whether or not the profile is locked, because it affects every
        // profile on the device.
        auto pin = askPin(this);
        const bool allowed = co_await std::move(pin);
        if (!allowed || !self)
            co_return;
        bool forgotten = false;
        // An exception and a false result end in the same message, and the dialog stays open.
        try {
            auto forgetting = state.accounts().signOutAndForget(false);
            forgotten = co_await std::move(forgetting);
        } catch (...) {
            forgotten = false;
        }
        if (!self)
            co_return;
        if (!forgotten) {
            failed(kRemoveFailed);
            co_return;
        }
        // Looked up while the dialog is still open, and held in a guarded pointer because close()
        // comes before its use.
        QPointer<Navigator> nav = Navigator::of(this);
        close();
        if (nav)
            nav->popToFirst();
        co_return;
    }

    // A locked profile is only taken off with the PIN.
    if (profile.locked()) {
        auto pin = askPin(this);
        const bool allowed = co_await std::move(pin);
        if (!allowed || !self)
            co_return;
    }
    // Read only now, after the questions, so that it is the profile current at this moment and not
    // the one noted when the dialog opened.
    const std::optional<Profile> current = state.currentProfile();
    if (current && current->id() == profile.id()) {
        const std::optional<Profile> other = profileToSwitchTo(state, profile);
        // With A current, B locked and C a kids profile there is nowhere to go: the message is
        // shown and nothing is deleted.
        if (!other) {
            failed(QStringLiteral("Open another profile first, then delete this one"));
            co_return;
        }
        // The switch has to finish before the delete, so that the profile being removed is no
        // longer the one in use.
        auto picking = state.viewers().pickProfile(*other);
        co_await std::move(picking);
        if (!self)
            co_return;
    }
    bool removed = false;
    try {
        auto deleting = state.viewers().deleteProfile(profile);
        removed = co_await std::move(deleting);
    } catch (...) {
        if (self)
            failed(kRemoveFailed);
        co_return;
    }
    // Only a true result closes the dialog.
    if (self && removed)
        close();
}

// The texts are taken by value, so the coroutine owns them across the wait even if the caller's
// strings have gone.
QCoro::Task<std::optional<bool>> askDestructive(QWidget *context, QString key, QString title, QString text,
                                                QString safe, QString action)
{
    // The key is copied, not moved, as the question's name needs it again below: "delete-profile"
    // gives "delete-profile-no", "delete-profile-yes" and "delete-profile-question".
    const QList<DialogChoice> choices{
        {QStringLiteral("no"), std::move(safe), key + QStringLiteral("-no"), false, true},
        {QStringLiteral("yes"), std::move(action), key + QStringLiteral("-yes"), true, false, true},
    };
    auto asking = OverlayDialog::ask(context, std::move(title), std::move(text), choices, key + QStringLiteral("-question"));
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer)
        co_return std::nullopt;
    co_return *answer == QStringLiteral("yes");
}

QCoro::Task<void> showProfileEditor(QWidget *context, std::optional<Profile> profile, bool firstRun)
{
    if (!context)
        co_return;
    // Reading the PIN may suspend, and the page or the whole state can go in that time; both are
    // checked before the references are used again.
    QPointer<QWidget> caller(context);
    AppState &state = AppScope::read(context);
    QPointer<AppState> alive(&state);
    auto reading = pinIsSet(state);
    const bool pinSet = co_await std::move(reading);
    if (!caller || !alive)
        co_return;
    // Worked out after the wait, so the suggested colour and the current mark fit the profiles as
    // they are when the dialog opens.
    ProfileEditorValues values = ProfileEditor::valuesFor(state, profile, firstRun, pinSet);
    auto opening = ProfileEditor::open(caller, std::move(profile), std::move(values));
    co_await std::move(opening);
}

QCoro::Task<void> ProfileEditor::open(QWidget *context, std::optional<Profile> profile, ProfileEditorValues values)
{
    Navigator *nav = Navigator::of(context);
    // Without a navigator above the context, the dialog covers the context's window instead.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<ProfileEditor> editor =
        new ProfileEditor(AppScope::read(context), std::move(profile), std::move(values), host);
    editor->enter(context, editor->nameField());
    // Nothing suspends between enter and this wait, so control does not return to the event loop
    // before the signal is being listened for.
    co_await qCoro(editor.data(), &ProfileEditor::closed);
}

QCoro::Task<bool> pinIsSet(AppState &state)
{
    try {
        auto reading = state.settings().grownUpsPin().pin();
        const std::optional<QString> pin = co_await std::move(reading);
        // A stored but empty PIN counts as none.
        co_return pin && !pin->isEmpty();
    } catch (...) {
        // An unreadable PIN counts as none here: the lock stays unchangeable and nothing is told.
        co_return false;
    }
}

QCoro::Task<void> warnIfNoPin(QWidget *context)
{
    if (!context)
        co_return;
    QPointer<QWidget> caller(context);
    AppState &state = AppScope::read(context);
    QPointer<AppState> alive(&state);
    std::optional<QString> pin;
    try {
        auto reading = state.settings().grownUpsPin().pin();
        pin = co_await std::move(reading);
    } catch (...) {
        co_return; // a PIN that cannot be read may well be set
    }
    // The visibility check drops the reminder when the user has moved on during the read. An empty
    // stored PIN is treated like a missing one, as in pinIsSet.
    if (!caller || !alive || !caller->isVisible() || (pin && !pin->isEmpty()))
        co_return;
    SnackBar::show(caller,
                   Luro::tr(QStringLiteral("Set a PIN so children can't leave Kids (Settings → Kids mode → Grown-ups PIN)")),
                   kPinReminderShown);
}
