/*
 * Builds the parent panel once and afterwards changes only texts, visibility and enabled state of
 * the same widgets. setStatus works all of it out from the given status, above all from whether a
 * request is open and whether parent approval is unlocked or locked out. The buttons run the
 * callbacks of RemoteParentActions and change nothing on screen themselves, so the effect of a
 * press appears with a later status.
 */
#include "ui/screens/remote/remote_parent_controls.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/screens/settings/parent_alerts_tile.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The key is the object name, not the text, which the caller sets. HexArgb carries the colour's
// alpha into the style sheet, where the plain name() would drop it.
QLabel *line(const QString &key, double size, int weight, const QColor &colour, QWidget *parent, Qt::Alignment align = Qt::AlignLeft)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setFont(Layout::textFont(size, weight));
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name(QColor::HexArgb)));
    label->setWordWrap(true);
    label->setAlignment(align);
    return label;
}

QPushButton *button(const QString &text, const QString &key, const QString &sheet, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(key);
    b->setStyleSheet(sheet);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

void giveIcon(QPushButton *button, const QString &glyph, const QColor &colour)
{
    // The pixmap is drawn at 20 scaled units and the icon size is set to match, as a button would
    // otherwise use the size its style prescribes.
    button->setIcon(QIcon(IconGlyphs::pixmap(Glyph{glyph}, colour, Ui::u(20))));
    button->setIconSize(QSize(qRound(Ui::u(20)), qRound(Ui::u(20))));
}

QString textButtonSheet()
{
    // The one argument fills both places of %1, the text colour and the focus border.
    return QStringLiteral("QPushButton{color:%1;background:transparent;border:none;padding:8px 12px;font-weight:600;}"
                          "QPushButton:focus{border:2px solid %1;border-radius:8px;}")
        .arg(N3::accent().name());
}

} // namespace

// Makes the widgets of every state up front, in the order they appear from top to bottom;
// setStatus later hides those that do not apply. A callback may be left empty, and its button then
// does nothing.
RemoteParentControls::RemoteParentControls(RemoteParentActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("remote-parent-controls"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    // The scroll area takes the body as its content, so the column laid out below may grow taller
    // than the panel.
    QScrollArea *scroll = tvRowScroll(body, this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the focus scrolls the panel
    outer->addWidget(scroll, 1);
    auto *column = new QVBoxLayout(body);
    const int margin = qRound(Ui::u(20));
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(qRound(Ui::u(12)));

    QLabel *title = line(QStringLiteral("remote-parent-title"), 22, 800, N3::text(), body);
    title->setText(Luro::tr(QStringLiteral("Parent controls")));
    column->addWidget(title);
    m_add = button(Luro::tr(QStringLiteral("Add content")), QStringLiteral("remote-parent-add"), dialogButtonSheet(true), body);
    giveIcon(m_add, QStringLiteral("add"), N3::onAccent());
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_actions.onAddContent)
            m_actions.onAddContent();
    });
    column->addWidget(m_add, 0, Qt::AlignHCenter);
    QLabel *explain = line(QStringLiteral("remote-parent-explain"), 15, 400, N3::muted(), body, Qt::AlignHCenter);
    explain->setText(Luro::tr(QStringLiteral("Approve a channel, movie or TV show with your household PIN. No need to leave the remote.")));
    column->addWidget(explain);
    m_alerts = new ParentAlertsTile(body);
    column->addWidget(m_alerts);
    m_error = line(QStringLiteral("remote-parent-error"), 15, 600, N3::danger(), body);
    column->addWidget(m_error);
    m_status = line(QStringLiteral("remote-parent-status"), 17, 700, N3::text(), body);
    column->addWidget(m_status);
    m_lockedLine = line(QStringLiteral("remote-parent-locked"), 15, 600, N3::text(), body);
    m_lockedLine->setText(Luro::tr(QStringLiteral("Too many wrong PINs. Please wait before trying again.")));
    column->addWidget(m_lockedLine);
    m_note = line(QStringLiteral("remote-parent-note"), 15, 500, N3::text(), body);
    column->addWidget(m_note);
    m_unlock = button(Luro::tr(QStringLiteral("Unlock parent controls")), QStringLiteral("remote-parent-unlock"), dialogButtonSheet(true), body);
    giveIcon(m_unlock, QStringLiteral("lock"), N3::onAccent());
    connect(m_unlock, &QPushButton::clicked, this, [this] {
        if (m_actions.onUnlock)
            m_actions.onUnlock();
    });
    column->addWidget(m_unlock, 0, Qt::AlignLeft);
    // "Allow" and "Not now" share onAnswer and differ only in the flag they pass.
    m_allow = button(Luro::tr(QStringLiteral("Allow")), QStringLiteral("remote-parent-allow"), dialogButtonSheet(true), body);
    connect(m_allow, &QPushButton::clicked, this, [this] {
        if (m_actions.onAnswer)
            m_actions.onAnswer(true);
    });
    column->addWidget(m_allow, 0, Qt::AlignLeft);
    m_notNow = button(Luro::tr(QStringLiteral("Not now")), QStringLiteral("remote-parent-not-now"), dialogButtonSheet(false), body);
    connect(m_notNow, &QPushButton::clicked, this, [this] {
        if (m_actions.onAnswer)
            m_actions.onAnswer(false);
    });
    column->addWidget(m_notNow, 0, Qt::AlignLeft);
    // setStatus neither hides nor disables this button, which is what lets firstFocus fall back to
    // it.
    m_lock = button(Luro::tr(QStringLiteral("Lock parent controls")), QStringLiteral("remote-parent-lock"), textButtonSheet(), body);
    m_lock->setFont(Layout::textFont(15, 600));
    connect(m_lock, &QPushButton::clicked, this, [this] {
        if (m_actions.onLock)
            m_actions.onLock();
    });
    column->addWidget(m_lock, 0, Qt::AlignLeft);
    column->addStretch(1);
    // An empty status hides the error, the locked line, the note and the buttons of a request, so
    // none of them shows before the first real status.
    setStatus({});
}

// A missing field reads as false or empty, and each call sets every changeable widget, so nothing
// is left over from the status before.
void RemoteParentControls::setStatus(const QJsonObject &status)
{
    const bool offline = status.value(QStringLiteral("offline")).toBool();
    // The offline status that RemoteScreen makes holds no "parent" object, so the buttons of a
    // request disappear along with this one being disabled.
    m_add->setEnabled(!offline);
    const QString error = status.value(QStringLiteral("parentError")).toString();
    // The error arrives as a text to translate; an empty one skips the translation and hides the
    // line.
    m_error->setText(error.isEmpty() ? QString() : Luro::tr(error));
    m_error->setVisible(!error.isEmpty());
    const QJsonObject parent = status.value(QStringLiteral("parent")).toObject();
    const QJsonValue request = parent.value(QStringLiteral("request"));
    // A missing key gives an undefined value and is treated like null. Anything else counts as an
    // open request, even an empty object.
    const bool open = !request.isUndefined() && !request.isNull(); // the TV sends null when none is open
    QString statusLine;
    // The connection is tested first, then Kids mode. The label of an open request is shown as the
    // TV sent it, without translation.
    if (offline)
        statusLine = Luro::tr(QStringLiteral("Waiting for the TV connection…"));
    else if (status.value(QStringLiteral("kids")).toBool())
        statusLine = open ? parent.value(QStringLiteral("label")).toString()
                          : Luro::tr(QStringLiteral("No request waiting. Your child can choose Grown-ups on the TV to ask for help."));
    else
        statusLine = Luro::tr(QStringLiteral("Kids mode is off on this device."));
    m_status->setText(statusLine);
    const bool locked = parent.value(QStringLiteral("locked")).toBool();
    const bool unlocked = parent.value(QStringLiteral("unlocked")).toBool();
    // The lockout shows only with an open request, together with the disabled unlock button below.
    m_lockedLine->setVisible(open && locked);
    m_note->setText(Luro::tr(unlocked ? QStringLiteral("Parent controls unlocked for up to five minutes.")
                                      : QStringLiteral("Enter the TV household PIN on this phone once. Parent approval stays unlocked for five minutes.")));
    m_note->setVisible(open);
    // With a request open, exactly one of "Allow" and "Unlock parent controls" shows, beside "Not
    // now". Open and unlocked gives "Allow"; open and locked out gives a greyed "Unlock parent
    // controls" under the locked line; without a request all three are hidden.
    m_allow->setVisible(open && unlocked);
    m_unlock->setVisible(open && !unlocked);
    m_unlock->setEnabled(!locked);
    m_notNow->setVisible(open);
}

QString RemoteParentControls::errorText() const
{
    // Visibility is asked relative to the panel, so the text is also right while the panel is not
    // on screen.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

QString RemoteParentControls::statusLine() const
{
    return m_status->text();
}

QString RemoteParentControls::requestNote() const
{
    return m_note->isVisibleTo(this) ? m_note->text() : QString();
}

QWidget *RemoteParentControls::firstFocus() const
{
    // A disabled button cannot take the focus, so an offline panel starts on the lock button.
    return m_add->isEnabled() ? static_cast<QWidget *>(m_add) : m_lock;
}

bool RemoteParentControls::showsLockedLine() const
{
    return m_lockedLine->isVisibleTo(this);
}
