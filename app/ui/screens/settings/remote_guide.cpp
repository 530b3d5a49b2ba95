/*
 * Shows the guide to the remote's keys as a dialog: a painted remote on the left, the translated
 * key lines on the right and one button to close it. Opening it is a coroutine that puts the
 * dialog over the page stack, or over the window where there is no stack, and waits for its closed
 * signal. Each way of closing goes through close(), which sends that signal from the callback of
 * the dismissal. The painted remote is kept from screen readers by an accessibility factory, while
 * each key line gives them its plain text.
 */
#include "ui/screens/settings/remote_guide.h"

#include "i18n.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/settings/help_guides.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QAccessibleWidget>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Lengths of the drawing, in design units.
constexpr double kBodyWidth = 120;
constexpr double kPad = 18;
// The ring, the disc and the small buttons are given as diameters; the painting code halves them.
constexpr double kRing = 84;
constexpr double kDisc = 38;
constexpr double kSmall = 30;
// Adds up to 244. The gaps of 14 and 10 are written again in paintEvent, so a change to one needs
// the same change there.
constexpr double kHeight = kPad + kRing + 14 + kSmall + 10 + kSmall + 40 + kPad;

// What screen readers are told of the drawing: nothing, it is invisible to them.
class HiddenFromReaders final : public QAccessibleWidget
{
public:
    explicit HiddenFromReaders(QWidget *widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Keeps the other state flags of the widget and adds only this one.
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Qt asks the installed factories by class name, and null leaves the object to the others. The
// name is compared as text, so renaming the class would end the match without a compile error. Qt
// owns the interface returned.
QAccessibleInterface *hiddenPicture(const QString &className, QObject *object)
{
    if (className == u"RemotePicture" && object && object->isWidgetType())
        return new HiddenFromReaders(static_cast<QWidget *>(object));
    return nullptr;
}

// Leaves its own pen and brush set on the painter, so code that draws after it must set both
// again.
void smallButton(QPainter &p, const QPointF &centre, const Glyph &glyph)
{
    const double r = Ui::u(kSmall) / 2;
    p.setPen(QPen(N3::muted(), Ui::u(1.5)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r, r);
    const double s = Ui::u(17);
    IconGlyphs::paint(p, QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s), glyph, N3::text());
}

QLabel *heading(const QString &english, QWidget *parent)
{
    // Translated first and put in capitals afterwards, because the English text as written is the
    // key of the lookup.
    auto *label = new QLabel(Luro::tr(english).toUpper(), parent);
    label->setObjectName(QStringLiteral("remote-heading"));
    QFont font = label->font();
    font.setPixelSize(qRound(Ui::u(12)));
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(1.2));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(N3::accent().name()));
    return label;
}

} // namespace

RemotePicture::RemotePicture(QWidget *parent) : QWidget(parent)
{
    // A static initialiser runs once for the whole program, so the factory is installed with the
    // first picture and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(hiddenPicture);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("remote-picture"));
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

QSize RemotePicture::sizeHint() const
{
    return QSize(qRound(Ui::u(kBodyWidth)), qRound(Ui::u(kHeight)));
}

void RemotePicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the one-pixel outline on whole pixels and inside the
    // widget.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(N3::line(), 1));
    p.setBrush(N3::surface2());
    // Half of the body's width of 120, which makes the top and bottom ends half circles.
    const double radius = Ui::u(60);
    p.drawRoundedRect(body, radius, radius);

    const double cx = width() / 2.0;
    // The ring, its arrow marks and the OK disc.
    const double ringR = Ui::u(kRing) / 2;
    // The centre lies 18 + 42 = 60 units below the top, which is also the centre of the rounded
    // end, so the ring sits evenly inside it.
    const QPointF ringCentre(cx, Ui::u(kPad) + ringR);
    const double border = Ui::u(3);
    p.setPen(QPen(N3::accent(), border));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ringCentre, ringR - border / 2, ringR - border / 2);
    const double mark = Ui::u(22);
    // 42 - 11 - 1.5 = 29.5 units from the centre, so the box of each mark ends at 40.5, in the
    // middle of the ring's stroke.
    const double reach = ringR - mark / 2 - border / 2;
    const struct
    {
        const char *glyph;
        QPointF at;
    } marks[] = {
        {"arrow_drop_up", ringCentre + QPointF(0, -reach)},
        {"arrow_drop_down", ringCentre + QPointF(0, reach)},
        {"arrow_left", ringCentre + QPointF(-reach, 0)},
        {"arrow_right", ringCentre + QPointF(reach, 0)},
    };
    for (const auto &m : marks) {
        IconGlyphs::paint(p, QRectF(m.at.x() - mark / 2, m.at.y() - mark / 2, mark, mark),
                          Glyph{QString::fromLatin1(m.glyph)}, N3::accent());
    }
    const double discR = Ui::u(kDisc) / 2;
    // Without a pen the disc keeps exactly its radius; the ring's pen would widen it by half a
    // stroke.
    p.setPen(Qt::NoPen);
    p.setBrush(N3::accent());
    p.drawEllipse(ringCentre, discR, discR);
    QFont ok = font();
    ok.setPixelSize(qRound(Ui::u(12)));
    ok.setWeight(QFont::Black);
    p.setFont(ok);
    p.setPen(N3::onAccent());
    p.drawText(QRectF(ringCentre.x() - discR, ringCentre.y() - discR, 2 * discR, 2 * discR), Qt::AlignCenter,
               QStringLiteral("OK"));

    // Back and Home side by side, then Play.
    const double small = Ui::u(kSmall);
    // The centre of the first row: 18 + 84 + 14 + 15 = 131 units from the top.
    const double rowY = Ui::u(kPad + kRing + 14) + small / 2;
    // Half the distance between the two centres: (30 + 14) / 2 = 22, which leaves a gap of 14
    // between the circles.
    const double apart = (small + Ui::u(14)) / 2;
    smallButton(p, QPointF(cx - apart, rowY), Glyph{QStringLiteral("arrow_back")});
    smallButton(p, QPointF(cx + apart, rowY), Glyph{QStringLiteral("home"), GlyphStyle::outlined});
    // Centred at 131 + 15 + 10 + 15 = 171, so it ends at 186 and leaves the 40 + 18 that kHeight
    // counts below it.
    smallButton(p, QPointF(cx, rowY + small / 2 + Ui::u(10) + small / 2), Glyph{QStringLiteral("play_arrow")});
}

RemoteGuideDialog::RemoteGuideDialog(QWidget *parent) : OverlayBase(20, parent)
{
    setObjectName(QStringLiteral("remote-guide"));
    QWidget *box = panel();
    centreInOverlay(this, box);
    const int pad = qRound(Ui::u(24));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(pad, qRound(Ui::u(22)), pad, qRound(Ui::u(18)));
    column->setSpacing(qRound(Ui::u(14)));
    QLabel *title = SignInLook::text(Luro::tr(QStringLiteral("Your remote in Luro")), 20, box, false, 800);
    title->setObjectName(QStringLiteral("dialog-title"));
    column->addWidget(title);

    auto *content = new QWidget;
    // Fixed before the height is asked for further down: the lines wrap, so their height depends
    // on this width.
    content->setFixedWidth(qRound(Ui::u(760)));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(22)));
    row->addWidget(new RemotePicture(content), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(qRound(Ui::u(6)));
    texts->addWidget(heading(QStringLiteral("Everywhere"), content));
    for (const QString &line : remoteKeysEverywhere())
        texts->addWidget(keyLine(line, content));
    texts->addSpacing(qRound(Ui::u(12)));
    texts->addWidget(heading(QStringLiteral("While watching"), content));
    for (const QString &line : remoteKeysWhileWatching())
        texts->addWidget(keyLine(line, content));
    texts->addSpacing(qRound(Ui::u(10)));
    QLabel *note = new QLabel(Luro::tr(QStringLiteral("You can read this again in Settings, under Help & guides.")), content);
    note->setObjectName(QStringLiteral("remote-note"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(12.5))));
    texts->addWidget(note);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    QScrollArea *scroll = SignInLook::scrollArea(content, box);
    scroll->setFocusPolicy(Qt::NoFocus);
    content->setAutoFillBackground(false); // the panel's colour shows through
    scroll->setFixedWidth(content->width() + 2);
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(content->width()) : content->sizeHint().height();
    // As tall as the text needs, but at most 60% of the screen; the rest scrolls. On a screen 720
    // high the limit is 432, so a text of 300 keeps its 300 and one of 500 is cut to 432.
    scroll->setFixedHeight(std::min(wanted, qRound(Ui::screen().height() * 0.6)));
    column->addWidget(scroll);

    auto *buttons = new QWidget(box);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 6, 0, 0);
    buttonRow->addStretch();
    m_gotIt = new QPushButton(Luro::tr(QStringLiteral("Got it")), buttons);
    m_gotIt->setObjectName(QStringLiteral("remote-got-it"));
    m_gotIt->setStyleSheet(dialogButtonSheet(true));
    m_gotIt->setFocusPolicy(Qt::StrongFocus);
    // Lets Enter press the button while it has the focus, not only Space.
    m_gotIt->setAutoDefault(true);
    connect(m_gotIt, &QPushButton::clicked, this, &RemoteGuideDialog::close);
    buttonRow->addWidget(m_gotIt);
    column->addWidget(new TvGroup(buttons, box));
    // Focus given to the dialog itself is passed on to the button.
    setFocusProxy(m_gotIt);
}

QLabel *RemoteGuideDialog::keyLine(const QString &english, QWidget *parent)
{
    const QString line = Luro::tr(english);
    // For "OK: select" this is 2, so "OK: " becomes bold and "select" muted. The search runs on
    // the translation, which must keep a colon followed by a space to be split.
    const qsizetype at = line.indexOf(QStringLiteral(": "));
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("remote-key-line"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    // The label's text is markup, so the plain line is given to screen readers separately.
    label->setAccessibleName(line);
    // Each part is escaped after the split, so "<" or "&" in a translation shows as written and
    // the position still fits the raw line. The three values go in with one arg call, so a "%2"
    // inside a translation is not taken for a placeholder.
    const QString body = at < 0 ? line.toHtmlEscaped()
                                : QStringLiteral("<b>%1</b><span style=\"color:%2\">%3</span>")
                                      .arg(line.left(at + 2).toHtmlEscaped(), N3::muted().name(),
                                           line.mid(at + 2).toHtmlEscaped());
    // The percent sign after 130 has no digit behind it, so arg leaves it alone.
    label->setText(QStringLiteral("<div style=\"line-height:130%\">%1</div>").arg(body));
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::text().name()).arg(qRound(Ui::u(14.5))));
    return label;
}

void RemoteGuideDialog::close()
{
    // The signal is sent from the callback given to dismiss, so a caller waiting in open() goes on
    // only when that callback runs.
    dismiss([this] { Q_EMIT closed(); });
}

QCoro::Task<void> RemoteGuideDialog::open(QWidget *context)
{
    // Without a context there is nothing to show the dialog over, so the task completes at once.
    if (!context)
        co_return;
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    // The host is the dialog's parent, so the dialog cannot outlive the stack or window it covers.
    QPointer<RemoteGuideDialog> dialog = new RemoteGuideDialog(host);
    dialog->enter(context, dialog->gotIt());
    co_await qCoro(dialog.data(), &RemoteGuideDialog::closed);
}

QCoro::Task<void> showRemoteGuide(QWidget *context)
{
    // Completes together with the dialog and passes no result, since the guide asks for no choice.
    auto showing = RemoteGuideDialog::open(context);
    co_await std::move(showing);
}
