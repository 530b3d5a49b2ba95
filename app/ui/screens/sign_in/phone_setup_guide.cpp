/*
 * Shows a phone set-up guide one step at a time. The constructor builds the parts that stay:
 * header, counter, progress bar, video button, scroll area and the Back and Next row. showStep()
 * then fills them from the steps() table and puts a newly built widget into the scroll area, with
 * the picture or card that illustration() picks by step index. next() and back() only move the
 * index through showStep(), and moving on from the last step closes the page. The order of the
 * steps() table and the cases in illustration() must therefore be kept in line.
 */
#include "ui/screens/sign_in/phone_setup_guide.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/asset_picture.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/sign_in/phone_setup_video.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double kGuideColumnWidth = 820;

// How far the steps have come: a line-coloured track filled in the accent colour.
class GuideProgress final : public QWidget
{
public:
    explicit GuideProgress(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("phone-guide-progress"));
        setFixedHeight(qRound(Ui::u(6)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The stored value stays within 0 to 1, so the fill can never be wider than the track. The
    // accessible name carries the same value as a whole percentage: 3 of 7 steps gives 0.4286,
    // read out as "43%".
    void setFraction(double fraction)
    {
        m_fraction = std::clamp(fraction, 0.0, 1.0);
        setAccessibleName(QStringLiteral("%1%").arg(qRound(m_fraction * 100)));
        update();
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Half the height as corner radius gives the track and its fill fully round ends.
        const qreal radius = height() / 2.0;
        p.setBrush(N3::line());
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        p.setBrush(N3::accent());
        p.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), radius, radius);
    }

private:
    double m_fraction = 0;
};

// A guide picture fitted inside its width (at most maxWidth units, and no taller than the
// window allows) with rounded corners.
class GuidePicture final : public QWidget
{
public:
    // The height set here assumes the full maxWidth, because the real width is not known before
    // the layout has run. resizeEvent() corrects it afterwards.
    GuidePicture(const QString &asset, double maxWidth, const QString &caption, QWidget *parent)
        : QWidget(parent), m_image(AssetPicture::of(asset)), m_maxWidth(maxWidth)
    {
        setObjectName(QStringLiteral("phone-guide-picture"));
        setAccessibleName(caption);
        setAccessibleDescription(caption);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(pictureSize(qRound(Ui::u(maxWidth))).height());
    }

    QSize sizeHint() const override { return pictureSize(qRound(Ui::u(m_maxWidth))); }
    // Takes the room in pixels and returns the size the picture is drawn at. With one pixel to a
    // unit, a 1600x900 image, maxWidth 680, room 900 and a 1080 pixel high window, the bounds are
    // 680x388 and the result is 680x382. An image that did not load gets a box 120 units high, so
    // the step still has a shape.
    QSize pictureSize(int room) const
    {
        if (m_image.isNull())
            return QSize(std::min(room, qRound(Ui::u(m_maxWidth))), qRound(Ui::u(120)));
        // A third of the window's height at most, so that a step fits the smallest window.
        const int most = std::max(1, int(Ui::screen().height() * 0.36));
        return m_image.size().scaled(std::min(room, qRound(Ui::u(m_maxWidth))), most, Qt::KeepAspectRatio);
    }

protected:
    // The height depends on the width alone, so the second resize that setFixedHeight() causes
    // arrives at the same height and the process settles.
    void resizeEvent(QResizeEvent *) override { setFixedHeight(pictureSize(width()).height()); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize size = pictureSize(width());
        // Centred across the widget for when the height limit makes the picture narrower than the
        // room. No vertical offset is needed, as the widget is already exactly as tall as the
        // picture.
        const QRectF box((width() - size.width()) / 2.0, 0, size.width(), size.height());
        QPainterPath rounded;
        rounded.addRoundedRect(box, Ui::u(12), Ui::u(12));
        p.setClipPath(rounded);
        if (m_image.isNull())
            p.fillRect(box, N3::surface2());
        else
            p.drawImage(box, m_image);
    }

private:
    QImage m_image;
    double m_maxWidth;
};

QFrame *guideCard(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("phone-guide-card"));
    // The rule is tied to the object name, so the border and background apply to the card and are
    // not inherited by the labels inside it.
    frame->setStyleSheet(QStringLiteral("#phone-guide-card{background:%1;border:1px solid %2;border-radius:%3px;}")
                             .arg(N3::surface().name(), N3::line().name())
                             .arg(qRound(Ui::u(14))));
    return frame;
}

QLabel *guideCaption(const QString &text, QWidget *parent)
{
    // The picture has the same words as its accessible name, so this label serves those who read
    // the screen.
    QLabel *label = SignInLook::text(text, 13, parent, true);
    label->setObjectName(QStringLiteral("phone-guide-caption"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The table is built on the first call and shared from then on; callers get a reference that stays
// valid. The array index is the step number used by showStep() and illustration(), so moving an
// entry also means moving its case there. The strings stay in English here and are translated each
// time a step is shown.
const std::array<PhoneSetupStep, PhoneSetupGuideScreen::kSteps> &PhoneSetupGuideScreen::steps()
{
    static const std::array<PhoneSetupStep, kSteps> all{{
        {"Find your service details",
         "Find the address, username and password your TV service sent you. They may be in an email, a saved "
         "screenshot or a text file. Luro does not issue these details.",
         "drafts"},
        {"Scan the code on your TV",
         "On the TV, choose Start free, then choose My TV service. Under Set up with your phone, point your phone "
         "camera at the square code and open the link.",
         "qr_code_2"},
        {"Choose how to enter them",
         "On the phone, tap Add details from my phone. Then choose Take a photo or Choose a saved picture or file. For "
         "WhatsApp, Telegram, Messages or email, save the picture to Photos or Files first, or copy the text and paste "
         "it.",
         "smartphone"},
        {"Choose your picture or file",
         "For a photo, point your camera at the address, username and password on the email or letter. For a saved "
         "picture or file, choose Photos, Files or Downloads. Save an attachment from a message or email to your phone "
         "first. A .txt or .json login file works too.",
         "photo_library"},
        {"Check what Luro read",
         "The phone fills in the address, username and password it found. The password is shown so you can check every "
         "character; use Hide password when you are done. Tap a box to correct anything that looks wrong.",
         "fact_check"},
        {"Send and look at your TV",
         "Tap Send to my TV on your phone. Look back at the TV while Luro signs in. If it says the details did not "
         "work, check them and try again.",
         "send_to_mobile"},
        {"Want to use home Wi-Fi?",
         "The code on the TV works over your home Wi-Fi, so your phone must be on the same Wi-Fi as the TV. If your "
         "phone cannot open it, choose Use internet on the TV. The internet code works even when your phone is on "
         "another network.",
         "wifi"},
    }};
    return all;
}

PhoneSetupGuideScreen::PhoneSetupGuideScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("phone-setup-guide"));
    TvFocusPolicy::markScope(this);
    auto *content = new PageBackdrop(false, this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(content);
    QVBoxLayout *column = SignInLook::centredColumn(content, kGuideColumnWidth, 20, 12);

    auto *head = new QHBoxLayout;
    head->setSpacing(qRound(Ui::u(12)));
    QPushButton *closeButton = makeIconButton(QStringLiteral("close"), QStringLiteral("Close guide"), N3::text());
    closeButton->setObjectName(QStringLiteral("phone-guide-close"));
    closeButton->setAutoDefault(true); // OK presses it
    connect(closeButton, &QPushButton::clicked, this, [this] { leave(); });
    head->addWidget(closeButton);
    QLabel *heading = SignInLook::text(Luro::tr(QStringLiteral("Set up Luro from your phone")), 24, content, false, 800);
    heading->setObjectName(QStringLiteral("phone-guide-heading"));
    head->addWidget(heading, 1);
    column->addLayout(head);

    m_counter = SignInLook::text(QString(), 15, content, false, 700);
    m_counter->setObjectName(QStringLiteral("phone-guide-counter"));
    // Added to the end of the label's own style sheet, since setting a new one alone would drop
    // the rules already there.
    m_counter->setStyleSheet(m_counter->styleSheet() + QStringLiteral("color:%1;").arg(N3::accent().name()));
    column->addWidget(m_counter);
    m_progress = new GuideProgress(content);
    column->addWidget(m_progress);

    auto *watch = new PageButton(Luro::tr(QStringLiteral("Watch and listen to the guide")), PageButton::Look::outlined,
                                 content, Glyph{QStringLiteral("play_circle")});
    watch->setObjectName(QStringLiteral("phone-guide-watch-video"));
    connect(watch, &QPushButton::clicked, this, [this] { openVideo(); });
    // The whole width, so that Up reaches it from either button below.
    column->addWidget(watch);

    // The empty widget only holds the place until showStep() puts the first step in.
    m_scroll = SignInLook::scrollArea(new QWidget, content);
    m_scroll->setObjectName(QStringLiteral("phone-guide-step"));
    // Without focus of its own the scroll area does not take the arrow keys, and focus moves
    // between the buttons.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The step takes all the spare height, which keeps the button row in one place however long
    // the text is.
    column->addWidget(m_scroll, 1);

    auto *buttons = new QWidget(content);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    m_back = new PageButton(Luro::tr(QStringLiteral("Back")), PageButton::Look::outlined, buttons,
                            Glyph{QStringLiteral("arrow_back")});
    m_back->setObjectName(QStringLiteral("phone-guide-back"));
    // Starts without a label because showStep() sets its text and icon for each step.
    m_next = new PageButton(QString(), PageButton::Look::filled, buttons);
    m_next->setObjectName(QStringLiteral("phone-guide-next"));
    connect(m_back, &QPushButton::clicked, this, [this] { back(); });
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_next);
    column->addWidget(new TvGroup(buttons, content));

    // Has to come last: showStep() uses the counter, progress bar, scroll area and both buttons,
    // none of which is set before this point.
    showStep(0);
}

// Redraws everything that depends on the step. An index outside the table is pulled back into it,
// so -1 shows the first step and 9 shows the last, index 6.
void PhoneSetupGuideScreen::showStep(int step)
{
    m_step = std::clamp(step, 0, kSteps - 1);
    const PhoneSetupStep &shown = steps()[size_t(m_step)];
    m_counter->setText(Luro::tr(QStringLiteral("Step {0} of {1}"), {m_step + 1, kSteps}));
    // m_progress is declared as a plain QWidget because its class is private to this source; the
    // constructor always stores a GuideProgress there, which the cast relies on. The step on show
    // counts as reached, so the bar begins at 1/7 and is full on the last step.
    static_cast<GuideProgress *>(m_progress)->setFraction(double(m_step + 1) / kSteps);

    // Has no parent yet; the scroll area becomes its owner in setWidget().
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("phone-guide-step-content"));
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(qRound(Ui::u(12)));
    QLabel *title = SignInLook::text(Luro::tr(QString::fromUtf8(shown.title)), 26, box, false, 800);
    title->setObjectName(QStringLiteral("phone-guide-title"));
    lines->addWidget(title);
    QLabel *text = SignInLook::text(QString(), 17, box, true);
    text->setObjectName(QStringLiteral("phone-guide-text"));
    // Rich text is needed for the line height. The translated text is escaped below, so a "<" or
    // "&" in it shows as written and is not read as markup.
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<div style=\"line-height:150%\">%1</div>")
                      .arg(Luro::tr(QString::fromUtf8(shown.text)).toHtmlEscaped()));
    lines->addWidget(text);
    lines->addWidget(illustration(m_step, Glyph{QString::fromUtf8(shown.icon)}));
    lines->addStretch(1);
    m_scroll->setWidget(box); // the step shown before goes with its widget
    // Must follow setWidget(), which switches this property on for the widget it is given.
    box->setAutoFillBackground(false); // the page's ground shows through, as the scroll area's does
    // Otherwise a step opened after scrolling down a long one could start part of the way down.
    m_scroll->verticalScrollBar()->setValue(0);

    const bool last = m_step == kSteps - 1;
    // Read before Back is disabled, because a widget loses focus when it is disabled. Going back
    // to the first step would otherwise leave a remote control user with nothing selected, so
    // focus is handed to Next.
    const bool backHadFocus = m_back->hasFocus();
    m_back->setEnabled(m_step > 0);
    if (backHadFocus && !m_back->isEnabled())
        m_next->setFocus(Qt::OtherFocusReason);
    m_next->setText(last ? Luro::tr(QStringLiteral("Done")) : Luro::tr(QStringLiteral("Next")));
    m_next->setIcon(Glyph{last ? QStringLiteral("check") : QStringLiteral("arrow_forward")});
    // The counter never has focus, so assistive software is told directly that its text has
    // changed.
    QAccessibleEvent announce(m_counter, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
}

// Returns a widget without a parent, which the caller's layout takes over. Some steps share a
// picture: indexes 2 and 3 use the same one with the same caption, while 4 and 5 use one picture
// with different captions. The icon is used only by the default case.
QWidget *PhoneSetupGuideScreen::illustration(int step, const Glyph &icon)
{
    // Translates the words once and uses them both as the picture's accessible name and as the
    // visible caption, so the two cannot differ.
    const auto picture = [](const QString &asset, double maxWidth, const QString &words) {
        auto *box = new QWidget;
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(qRound(Ui::u(8)));
        const QString text = Luro::tr(words);
        lines->addWidget(new GuidePicture(asset, maxWidth, text, box));
        lines->addWidget(guideCaption(text, box));
        return box;
    };
    switch (step) {
    case 0: {
        QFrame *example = guideCard(nullptr);
        auto *lines = new QVBoxLayout(example);
        const int pad = qRound(Ui::u(18));
        lines->setContentsMargins(pad, pad, pad, pad);
        lines->setSpacing(qRound(Ui::u(6)));
        lines->addWidget(SignInLook::text(Luro::tr(QStringLiteral("Example details only")), 14, example, true, 700));
        // Only the labels are translated when shown; the sample values appear exactly as written
        // here.
        const QList<std::pair<QString, QString>> rows{
            {QStringLiteral("Service address"), QStringLiteral("http://tv.example.com:8080")},
            {QStringLiteral("Username"), QStringLiteral("sam.example")},
            {QStringLiteral("Password"), QStringLiteral("Rtu-846")},
        };
        for (const auto &[label, value] : rows) {
            QLabel *name = SignInLook::text(Luro::tr(label), 13, example, false, 700);
            name->setStyleSheet(name->styleSheet() + QStringLiteral("color:%1;").arg(N3::accent().name()));
            lines->addWidget(name);
            QLabel *shown = SignInLook::text(value, 18, example);
            shown->setObjectName(QStringLiteral("phone-guide-example-value"));
            lines->addWidget(shown);
        }
        return example;
    }
    case 1:
        return picture(QStringLiteral("guides/phone-setup-tv-code-84.png"), 680,
                       QStringLiteral("Example TV sign-in screen. Scan the fresh square code on your own TV."));
    case 2:
    case 3:
        return picture(QStringLiteral("guides/phone-choices-86.png"), 380,
                       QStringLiteral("The secure phone page opens Add details from my phone to show separate photo, "
                                      "saved-file and paste choices."));
    case 4:
        return picture(QStringLiteral("guides/phone-review-86.png"), 380,
                       QStringLiteral("The phone shows the details it read. These are example details; check yours "
                                      "before sending."));
    case 5:
        return picture(QStringLiteral("guides/phone-review-86.png"), 380,
                       QStringLiteral("Choose Send to my TV at the bottom of the phone page."));
    // With the index clamped by showStep(), this is reached only for index 6, the step about home
    // Wi-Fi and the internet code.
    default: {
        QFrame *internet = guideCard(nullptr);
        auto *line = new QHBoxLayout(internet);
        const int pad = qRound(Ui::u(18));
        line->setContentsMargins(pad, pad, pad, pad);
        line->setSpacing(qRound(Ui::u(14)));
        line->addWidget(new GlyphLabel(icon, N3::accent(), Ui::u(30), internet));
        line->addWidget(SignInLook::text(Luro::tr(QStringLiteral("Type your details on the internet phone page")), 17,
                                         internet),
                        1);
        return internet;
    }
    }
}

void PhoneSetupGuideScreen::next()
{
    if (m_step == kSteps - 1)
        leave();
    else
        showStep(m_step + 1);
}

// Does nothing on the first step; it never closes the guide. Leaving is the task of leave(), which
// the Back key uses instead.
void PhoneSetupGuideScreen::back()
{
    if (m_step > 0)
        showStep(m_step - 1);
}

void PhoneSetupGuideScreen::leave()
{
    Navigator::popIfTop(this);
}

// The push is detached, so the click handler returns at once. Outside a navigator nothing happens.
void PhoneSetupGuideScreen::openVideo()
{
    if (Navigator *nav = Navigator::of(this))
        detach(nav->push(new PhoneSetupVideoScreen(nav)), QStringLiteral("Phone set-up video"));
}

void PhoneSetupGuideScreen::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isBack(event->key())) {
        // Accepting the key keeps Qt from passing it on to the parent widget, which might act on
        // it a second time.
        event->accept();
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhoneSetupGuideScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Next is the starting point, so repeated presses of OK walk through the whole guide.
    focusWhenShown(this, m_next);
}
