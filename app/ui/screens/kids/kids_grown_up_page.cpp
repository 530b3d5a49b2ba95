/*
 * Builds the common frame of the grown-up pages and the small widgets they share. The constructor
 * nests an inner widget in an arrow-key group, then stacks the header and the stretching body in
 * it; a derived page fills these through the protected accessors. The arrow button and the Back
 * key both end in the same close method, which hands a result to the navigator.
 */
#include "ui/screens/kids/kids_grown_up_page.h"

#include "i18n.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/settings/settings_rows.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KidsGrownUpPage::KidsGrownUpPage(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    TvFocusPolicy::markScope(this);
    FocusTile::markHost(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // The Window colour shows only because autoFillBackground is on; without that the page would
    // let what lies behind show through.
    palette.setColor(QPalette::Window, N3::bg());
    setPalette(palette);
    // Everything inside moves the focus by the arrow-key rule.
    auto *inner = new QWidget;
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new TvGroup(inner, this));
    auto *outer = new QVBoxLayout(inner);
    const int gutter = qRound(Layout::gutterAt(Ui::screen().width()));
    outer->setContentsMargins(gutter, qRound(Ui::u(12)), gutter, 0);
    outer->setSpacing(qRound(Ui::u(6)));
    m_header = new QHBoxLayout;
    m_header->setSpacing(qRound(Ui::u(4)));
    m_back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    m_back->setObjectName(name + QStringLiteral("-back"));
    m_back->setAutoDefault(true); // OK presses it
    connect(m_back, &QPushButton::clicked, this, [this] { closePage(); });
    m_header->addWidget(m_back);
    m_title = new QLabel(this);
    m_title->setObjectName(name + QStringLiteral("-title"));
    m_title->setFont(Layout::textFont(Ui::u(24), 900));
    QPalette text = m_title->palette();
    text.setColor(QPalette::WindowText, N3::text());
    m_title->setPalette(text);
    // An explicit minimum replaces the label's own, which is the full text width, so a long title
    // can shrink and leave room for header buttons.
    m_title->setMinimumWidth(qRound(Ui::u(80)));
    m_header->addWidget(m_title, 1);
    outer->addLayout(m_header);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    outer->addLayout(m_body, 1);
}

void KidsGrownUpPage::closePage(const QVariant &value)
{
    // Pops only while this page is on top, so a second click or a late call cannot close another
    // page. Without a navigator nothing happens.
    if (Navigator *nav = Navigator::of(this); nav && nav->top() == this)
        nav->pop(value);
}

void KidsGrownUpPage::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isBack(event->key())) {
        // Accepting the key keeps it from travelling on to the parent, which could act on Back a
        // second time.
        event->accept();
        closePage();
        return;
    }
    QWidget::keyPressEvent(event);
}

QLabel *KidsGrownUpPage::heading(const QString &english, QWidget *parent)
{
    auto *label = new QLabel(Luro::tr(english), parent);
    label->setFont(Layout::textFont(Ui::u(16), 800));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, N3::accent());
    label->setPalette(palette);
    // The 16u side inset matches the one in note(), so that both texts start on the same line.
    label->setContentsMargins(qRound(Ui::u(16)), qRound(Ui::u(6)), qRound(Ui::u(16)), qRound(Ui::u(2)));
    return label;
}

QLabel *KidsGrownUpPage::note(const QString &english, QWidget *parent)
{
    auto *label = new QLabel(Luro::tr(english), parent);
    label->setWordWrap(true);
    label->setFont(Layout::textFont(Ui::u(13)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, N3::muted());
    label->setPalette(palette);
    label->setContentsMargins(qRound(Ui::u(16)), 0, qRound(Ui::u(16)), qRound(Ui::u(6)));
    return label;
}

QPushButton *KidsGrownUpPage::headerButton(const QString &english, const QString &key, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(Luro::tr(english), parent);
    // The key is used untranslated as the object name, so it stays the same in each language.
    button->setObjectName(key);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    button->setStyleSheet(filled ? dialogButtonSheet(true) : settingsTextButtonSheet(15));
    return button;
}

// The callback made by kidsLitRow holds a plain pointer to its face, so the face must live as long
// as the tile can report focus.
FocusTile *kidsLitRowOf(QWidget *face, std::function<void(bool)> onLit)
{
    auto *tile = new FocusTile;
    tile->setFocusedScale(1);
    tile->setRadius(Ui::u(10));
    tile->setContent(face);
    tile->setOnFocus(std::move(onLit));
    return tile;
}
