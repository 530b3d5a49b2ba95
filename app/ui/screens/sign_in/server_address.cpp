/*
 * Keeps a server address as bare text plus a scheme, and shows the two as a button and a text
 * field. Typing runs from the field through setText() to follow(), which cuts off schemes;
 * textChanged then carries the shortened text back to the field, and plainHttpChanged updates the
 * button. A menu entry calls pick(), which ends the guessing by address until clear(). Both
 * widgets hold a reference to the ServerAddress, so it has to outlive them.
 */
#include "ui/screens/sign_in/server_address.h"

#include "i18n.h"
#include "platform/ecma_regex.h"
#include "services/signin/cleartext_check.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Anchored at the start, so follow() skips leading white space before matching. Built on the first
// call and kept.
const QRegularExpression &schemePattern()
{
    static const QRegularExpression pattern = Ecma::regex(u"^https?://", Ecma::IgnoreCase);
    return pattern;
}

QIcon glyphIcon(const QString &name)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    IconGlyphs::paint(p, QRectF(0, 0, 48, 48), Glyph{name}, N3::text());
    return QIcon(pixmap);
}

} // namespace

// Signals sent from here reach nobody, as nothing can be connected yet; the widgets therefore read
// the state themselves when they are built.
ServerAddress::ServerAddress(const QString &initial, QObject *parent) : QObject(parent)
{
    if (!initial.isEmpty())
        setText(initial);
}

void ServerAddress::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    follow();
    Q_EMIT textChanged(m_text);
}

void ServerAddress::follow()
{
    qsizetype lead = 0;
    while (lead < m_text.size() && m_text.at(lead).isSpace())
        ++lead;
    const QString t = m_text.mid(lead);
    const QRegularExpressionMatch scheme = schemePattern().match(t);
    if (scheme.hasMatch()) {
        m_schemeChosen = true;
        setPlainHttp(scheme.captured().toLower() == QLatin1String("http://"));
        m_text = t.mid(scheme.capturedLength());
        follow(); // the rest may hold a scheme again ("https://http://…")
        return;
    }
    if (!m_schemeChosen)
        setPlainHttp(isHomeNetworkAddress(t));
}

void ServerAddress::setPlainHttp(bool on)
{
    if (m_plainHttp == on)
        return;
    m_plainHttp = on;
    Q_EMIT plainHttpChanged(on);
}

QString ServerAddress::full() const
{
    const QString t = m_text.trimmed();
    if (t.isEmpty())
        return {};
    return (m_plainHttp ? QStringLiteral("http://") : QStringLiteral("https://")) + t;
}

// Picking the scheme already shown sends no signal but still fixes it. A scheme typed later into
// the text overrides the pick.
void ServerAddress::pick(bool plainHttp)
{
    m_schemeChosen = true;
    setPlainHttp(plainHttp);
}

void ServerAddress::clear()
{
    m_schemeChosen = false;
    m_menuOpen = false;
    // Noted before the text is emptied, so that clearing an empty box sends no textChanged.
    const bool had = !m_text.isEmpty();
    m_text.clear();
    setPlainHttp(false);
    if (had)
        Q_EMIT textChanged(m_text);
}

SchemePicker::SchemePicker(ServerAddress &address, QWidget *parent)
    : QWidget(parent), m_address(address), m_button(new PageButton(QString(), PageButton::Look::outlined, this)),
      m_menu(new QMenu(this))
{
    m_button->setObjectName(QStringLiteral("scheme-picker"));
    // 56 pixels high whatever the scale; as wide as "https://" in both states.
    m_button->setFixedHeight(56);
    const QFontMetrics fm(m_button->font());
    m_button->setFixedWidth(fm.horizontalAdvance(QStringLiteral("https://")) + qRound(Ui::u(64)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_menu->setObjectName(QStringLiteral("scheme-menu"));
    m_menu->setStyleSheet(QStringLiteral("QMenu{background:%1;color:%2;border:1px solid %3;padding:6px;}"
                                         "QMenu::item{padding:10px 18px;}QMenu::item:selected{background:%4;}")
                              .arg(N3::surface().name(), N3::text().name(), N3::line().name(),
                                   N3::withOpacity(N3::accent(), 0.25).name(QColor::HexArgb)));
    for (bool plain : {true, false}) {
        QAction *entry = m_menu->addAction(plain ? glyphIcon(QStringLiteral("home")) : glyphIcon(QStringLiteral("public")),
                                           plain ? QStringLiteral("http://  ") + Luro::tr(QStringLiteral("Home network"))
                                                 : QStringLiteral("https://  ") + Luro::tr(QStringLiteral("Internet")));
        entry->setCheckable(true);
        entry->setData(plain);
        connect(entry, &QAction::triggered, this, [this, plain] {
            if (m_active)
                m_address.pick(plain);
        });
    }
    connect(m_menu, &QMenu::aboutToShow, this, [this] { m_address.setMenuOpen(true); });
    // Also sent when the menu closes without a choice, so the flag does not stay set.
    connect(m_menu, &QMenu::aboutToHide, this, [this] { m_address.setMenuOpen(false); });
    connect(m_button, &QPushButton::clicked, this, [this] { toggleMenu(); });
    connect(&m_address, &ServerAddress::plainHttpChanged, this, [this] { refresh(); });
    refresh();
}

void SchemePicker::setActive(bool active)
{
    m_active = active;
    m_button->setEnabled(active);
}

void SchemePicker::toggleMenu()
{
    if (!m_active)
        return;
    if (m_menu->isVisible()) {
        m_menu->hide();
        return;
    }
    // Qt flips a checkable action whenever it is triggered, even if the scheme stays the same, so
    // the marks are set from the model at each opening.
    for (QAction *entry : m_menu->actions())
        entry->setChecked(entry->data().toBool() == m_address.plainHttp());
    for (QAction *entry : m_menu->actions()) {
        if (entry->isChecked())
            m_menu->setActiveAction(entry);
    }
    m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height())));
}

void SchemePicker::refresh()
{
    const bool plain = m_address.plainHttp();
    m_button->setText(plain ? QStringLiteral("http://") : QStringLiteral("https://"));
    m_button->setIcon(Glyph{plain ? QStringLiteral("home") : QStringLiteral("lock")});
    m_button->setAccessibleName(plain ? QStringLiteral("http://") : QStringLiteral("https://"));
}

ServerAddressField::ServerAddressField(ServerAddress &address, QWidget *parent)
    : QWidget(parent), m_address(address), m_picker(new SchemePicker(address, this)), m_field(new TvTextField(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(10)));
    row->addWidget(m_picker, 0, Qt::AlignBottom);
    auto *column = new QVBoxLayout;
    column->setSpacing(qRound(Ui::u(4)));
    column->addWidget(SignInLook::fieldLabel(Luro::tr(QStringLiteral("Local or web address")), this));
    m_field->setObjectName(QStringLiteral("server-address"));
    m_field->setPlaceholderText(Luro::tr(QStringLiteral("192.168.1.20:8080 or your complete link")));
    m_field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    // Filled before the change handler is set, so the initial text is not reported back to the
    // model.
    m_field->setText(address.text());
    column->addWidget(m_field);
    row->addLayout(column, 1);

    m_field->setOnChanged([this](const QString &t) { m_address.setText(t); });
    // While typing, the two texts mostly agree and the field is left alone; rewriting it each time
    // would throw the caret to the end. They differ after a scheme was cut off or the box was
    // cleared.
    connect(&m_address, &ServerAddress::textChanged, this, [this](const QString &t) {
        if (m_field->text() != t)
            m_field->setText(t); // the caret ends at the end
    });
}
