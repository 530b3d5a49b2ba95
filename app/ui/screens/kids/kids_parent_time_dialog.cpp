/*
 * Shows the grown-ups' panel of Kids mode, with rows for bonus time, the daily limit, bedtime,
 * leaving and, if the caller gave an action for it, adding content. open builds the dialog over a
 * widget and waits for its closed signal. Rows that change a setting end in store, which waits for
 * the write, tells the caller and closes the dialog; the limit and bedtime rows ask for a value in
 * a further dialog first. The other rows close the dialog and then run the caller's action. The
 * dialog can go away during a wait, so the coroutines check it before going on.
 */
#include "ui/screens/kids/kids_parent_time_dialog.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/kids_time_records.h"
#include "services/settings/settings_store.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/time_picker_dialog.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/kids/kids_dialog_frame.h"
#include "ui/screens/kids/kids_focus.h"

#include <QCoro/QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Minutes per day in the order offered; 0 is the "Off" entry.
const QList<int> kDailyChoices{0, 30, 60, 90, 120, 180, 240};
// Keys of the two bedtime choices. The answer is compared with these and not with the text shown,
// so they are not translated.
const QString kChooseTime = QStringLiteral("choose");
const QString kOff = QStringLiteral("off");

} // namespace

KidsParentTimeDialog::KidsParentTimeDialog(const KidsSkin &skin, SettingsStore &settings, Actions actions, QWidget *parent)
    : OverlayBase(KidsDialogFrame::kRadius, parent), m_skin(skin), m_settings(settings), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("kids-parent-dialog"));
    setProperty("kidsBehindPin", true);
    returnFocusOnDismiss();
    // Below a screen height of 600 the margins, gaps and rows shrink, so that more of the panel
    // fits.
    m_compact = Ui::screen().height() < 600;
    QWidget *box = panel();
    centreInOverlay(this, box);
    // 420u, but at most nine tenths of the screen: on a screen 400 wide the limit is 360.
    box->setFixedWidth(std::min(qRound(Ui::u(420)), qRound(Ui::screen().width() * 0.9)));
    new KidsDialogFrame(skin, box);
    const QColor text = KidsDialogFrame::textOf(skin);

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, m_compact ? 14 : 22, 24, m_compact ? 12 : 18);
    column->setSpacing(m_compact ? 8 : 12);
    auto *heading = new QLabel(Luro::tr(QStringLiteral("Grown-ups")), box);
    heading->setObjectName(QStringLiteral("kids-parent-title"));
    heading->setFont(Layout::textFont(Ui::u(20), 800));
    heading->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(text.name()));
    column->addWidget(heading);

    auto *rows = new QWidget;
    rows->setAttribute(Qt::WA_TranslucentBackground);
    auto *list = new QVBoxLayout(rows);
    list->setContentsMargins(6, 6, 6, 6);
    list->setSpacing(m_compact ? 2 : 6);
    KidsTimeRecords &time = settings.kidsTime();
    if (m_actions.addContent) {
        QPushButton *add = addRow(list, QStringLiteral("kids-add-content"), QStringLiteral("Add content"), {});
        connect(add, &QPushButton::clicked, this, [this] {
            // Copied before close, so that the call does not depend on the dialog's members once
            // it is closed. No check for an empty function is needed, because this row exists only
            // when the action is set.
            const std::function<void()> run = m_actions.addContent;
            close();
            run();
        });
        addDivider(list);
    }
    QPushButton *bonus15 = addRow(list, QStringLiteral("kids-bonus-15"), QStringLiteral("15 more minutes"), {});
    // A click handler cannot wait, so the task is detached; store does the waiting and closes the
    // dialog afterwards.
    connect(bonus15, &QPushButton::clicked, this, [this] { detach(store(m_settings.kidsTime().giveKidsBonus(15)), QStringLiteral("Kids bonus")); });
    QPushButton *bonus60 = addRow(list, QStringLiteral("kids-bonus-60"), QStringLiteral("1 more hour"), {});
    connect(bonus60, &QPushButton::clicked, this, [this] { detach(store(m_settings.kidsTime().giveKidsBonus(60)), QStringLiteral("Kids bonus")); });
    addDivider(list);
    // The value is read once, while the row is built. It needs no later update because a stored
    // change closes the dialog.
    QPushButton *daily = addRow(list, QStringLiteral("kids-parent-daily"), QStringLiteral("Daily time limit"),
                                dailyText(time.kidsDailyMinutes()));
    connect(daily, &QPushButton::clicked, this, [this] { detach(chooseDaily(), QStringLiteral("Kids daily limit")); });
    QPushButton *bedtime = addRow(list, QStringLiteral("kids-parent-bedtime"), QStringLiteral("Bedtime"),
                                  bedtimeText(time.kidsBedtimeMinute()));
    connect(bedtime, &QPushButton::clicked, this, [this] { detach(chooseBedtime(), QStringLiteral("Kids bedtime")); });
    addDivider(list);
    QPushButton *exit = addRow(list, QStringLiteral("kids-parent-exit"), QStringLiteral("Leave Kids mode"), {});
    connect(exit, &QPushButton::clicked, this, [this] {
        // This row is there even when no leave action was given, so the copy is tested before the
        // call; the dialog closes either way.
        const std::function<void()> run = m_actions.leave;
        close();
        if (run)
            run();
    });

    QScrollArea *scroll = tvRowScroll(rows, box);
    scroll->setObjectName(QStringLiteral("kids-parent-rows"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    scroll->viewport()->setAutoFillBackground(false);
    // As high as the rows need, up to 62 % of the screen: at a height of 1000, rows of 400 get 400
    // and rows of 800 get 620 and scroll. The hint counts the rows added so far, so this has to
    // come after the last one.
    scroll->setFixedHeight(std::min(rows->sizeHint().height(), qRound(Ui::screen().height() * 0.62)));
    column->addWidget(scroll);

    auto *buttons = new QWidget(box);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 4, 0, 0);
    buttonRow->addStretch();
    auto *cancelButton = new QPushButton(Luro::tr(QStringLiteral("Cancel")), buttons);
    cancelButton->setObjectName(QStringLiteral("kids-parent-cancel"));
    cancelButton->setStyleSheet(dialogButtonSheet(false));
    cancelButton->setFocusPolicy(Qt::StrongFocus);
    cancelButton->setAutoDefault(true); // OK presses it
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(); });
    buttonRow->addWidget(new KidsFocusOutline(cancelButton, 10, buttons));
    column->addWidget(buttons);
    TvFocusPolicy::markScope(box);
    box->installEventFilter(new TvFocusPolicy(box));
}

// Builds one pressable row whose key becomes the object name that row() searches for. The title is
// translated here, while the value is shown as given, so callers pass it ready to read. An empty
// value leaves out the second line.
QPushButton *KidsParentTimeDialog::addRow(QVBoxLayout *list, const QString &key, const QString &title, const QString &value)
{
    const QColor text = KidsDialogFrame::textOf(m_skin);
    const QColor edge = KidsDialogFrame::edgeOf(m_skin);
    auto *row = new QPushButton;
    row->setObjectName(key);
    row->setFocusPolicy(Qt::StrongFocus);
    row->setAutoDefault(true); // OK presses it
    // A compact row is 40u with or without a value; otherwise a single line gets 48u and a row
    // with a value 58u.
    row->setMinimumHeight(qRound(Ui::u(m_compact ? 40 : value.isEmpty() ? 48 : 58)));
    // The unfocused row keeps a transparent 2px border, so gaining the focus changes colours only
    // and does not shift the text.
    row->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:2px solid transparent;border-radius:12px;}"
                                      "QPushButton:focus{background:%1;border-color:%2;}")
                           .arg(N3::withOpacity(edge, 0.18).name(QColor::HexArgb), edge.name()));
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(qRound(Ui::u(14)), qRound(Ui::u(m_compact ? 4 : 8)), qRound(Ui::u(14)), qRound(Ui::u(m_compact ? 4 : 8)));
    lines->setSpacing(2);
    auto *name = new QLabel(Luro::tr(title), row);
    name->setObjectName(key + QStringLiteral("-title"));
    name->setFont(Layout::textFont(Ui::u(16), 700));
    name->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(text.name()));
    // Lets a click on the label reach the button beneath it.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(name);
    if (!value.isEmpty()) {
        auto *below = new QLabel(value, row);
        below->setObjectName(key + QStringLiteral("-value"));
        below->setFont(Layout::textFont(Ui::u(13)));
        below->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::withOpacity(text, 0.72).name(QColor::HexArgb)));
        below->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(below);
    }
    list->addWidget(new KidsFocusOutline(row, 12));
    // Keeps the first row built: "Add content" where that action exists, otherwise "15 more
    // minutes".
    if (!m_first)
        m_first = row;
    return row;
}

void KidsParentTimeDialog::addDivider(QVBoxLayout *list)
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(N3::withOpacity(KidsDialogFrame::textOf(m_skin), 0.2).name(QColor::HexArgb)));
    list->addWidget(line);
}

// Zero and below read as "Off". Minutes are not turned into hours: 90 gives "90 minutes".
QString KidsParentTimeDialog::dailyText(int minutes)
{
    if (minutes <= 0)
        return Luro::tr(QStringLiteral("Off"));
    return Luro::tr(QStringLiteral("{0} minutes"), {QString::number(minutes)});
}

QString KidsParentTimeDialog::bedtimeText(int minute)
{
    // Only a negative value is off, since 0 is midnight and shows as 00:00. 1230 gives 1230 / 60 =
    // 20 and 1230 % 60 = 30, so 20:30. Values must stay below 1440, as QTime has no hour 24.
    if (minute < 0)
        return Luro::tr(QStringLiteral("Off"));
    return Luro::bidi(QTime(minute / 60, minute % 60).toString(QStringLiteral("HH:mm")));
}

QPushButton *KidsParentTimeDialog::row(const QString &key) const
{
    // Null when no row has the key, as for "kids-add-content" without its action.
    return findChild<QPushButton *>(key);
}

void KidsParentTimeDialog::close()
{
    // The closed signal is what open waits for, so a way out that skipped it would leave that
    // coroutine waiting.
    dismiss([&] { Q_EMIT closed(); });
}

// Takes the write as a task, waits for it, then reports the change and closes.
QCoro::Task<void> KidsParentTimeDialog::store(QCoro::Task<bool> write)
{
    if (m_busy || isDismissed())
        co_return;
    QPointer<KidsParentTimeDialog> self = this;
    m_busy = true;
    co_await std::move(write);
    // The dialog may have been destroyed or dismissed during the write. From here on members are
    // reached through self, and a dismissed dialog neither reports nor closes again.
    if (!self || self->isDismissed())
        co_return;
    self->m_busy = false;
    if (self->m_actions.changed)
        self->m_actions.changed();
    // Tested again because the caller's changed function may itself have destroyed the dialog.
    if (self)
        self->close();
}

// Lets the user pick a limit and stores it. Dismissing the choice stores nothing and leaves this
// dialog open.
QCoro::Task<void> KidsParentTimeDialog::chooseDaily()
{
    if (m_busy)
        co_return;
    QPointer<KidsParentTimeDialog> self = this;
    QList<ChoiceOption> options;
    for (int minutes : kDailyChoices)
        options << ChoiceOption{QString::number(minutes),
                                minutes == 0 ? QStringLiteral("Off") : Luro::tr(QStringLiteral("{0} minutes"), {QString::number(minutes)})};
    // Passed as a key, so that the choice opens with the present limit.
    const int current = m_settings.kidsTime().kidsDailyMinutes();
    auto picking = pickOption(this, options, Luro::tr(QStringLiteral("Daily time limit")), QString::number(current));
    const std::optional<QString> picked = co_await std::move(picking);
    if (!picked || !self || self->isDismissed())
        co_return;
    // The key is the number of minutes as text, so "90" turns straight back into 90.
    auto storing = self->store(self->m_settings.kidsTime().setKidsDailyMinutes(picked->toInt()));
    co_await std::move(storing);
}

// Asks in up to two steps: first whether to set a time or switch bedtime off, then, for a time,
// the clock. Giving up at either step keeps the stored bedtime.
QCoro::Task<void> KidsParentTimeDialog::chooseBedtime()
{
    if (m_busy)
        co_return;
    QPointer<KidsParentTimeDialog> self = this;
    const int stored = m_settings.kidsTime().kidsBedtimeMinute();
    auto picking = pickOption(this, {{kChooseTime, QStringLiteral("Choose time")}, {kOff, QStringLiteral("Off")}},
                              Luro::tr(QStringLiteral("Bedtime")), stored < 0 ? kOff : kChooseTime);
    const std::optional<QString> picked = co_await std::move(picking);
    if (!picked || !self || self->isDismissed())
        co_return;
    // -1 means off and stays so unless a time is chosen below.
    int minute = -1;
    if (*picked == kChooseTime) {
        // Starts the clock at the stored bedtime, or at 20:00 when there is none.
        const QTime start = stored < 0 ? QTime(20, 0) : QTime(stored / 60, stored % 60);
        auto choosing = TimePickerDialog::ask(self, QStringLiteral("Bedtime"), start);
        const std::optional<QTime> time = co_await std::move(choosing);
        if (!time || !self || self->isDismissed())
            co_return;
        // Minutes since midnight, the form bedtimeText reads back: 20:30 becomes 20 * 60 + 30 =
        // 1230.
        minute = time->hour() * 60 + time->minute();
    }
    auto storing = self->store(self->m_settings.kidsTime().setKidsBedtimeMinute(minute));
    co_await std::move(storing);
}

QCoro::Task<void> KidsParentTimeDialog::open(QWidget *context, KidsSkin skin, SettingsStore &settings, Actions actions)
{
    QPointer<KidsParentTimeDialog> dialog = new KidsParentTimeDialog(skin, settings, std::move(actions));
    dialog->enter(context, dialog->firstFocus());
    // Ends when the dialog closes, whether a setting was stored, an action was chosen or "Cancel"
    // was pressed; the caller is not told which.
    co_await qCoro(dialog.data(), &KidsParentTimeDialog::closed);
}
