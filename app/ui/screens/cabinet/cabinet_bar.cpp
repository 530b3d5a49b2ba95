/*
 * Lays out the row of controls across the top of a cabinet page and paints each one. The bar reads
 * the screen once, while it is built, to choose its pills. Afterwards only the category's second
 * line changes, through refresh(). Each pill keeps its own texts, and its inner face reads them
 * back at every paint, so a change of text or focus needs no more than an update of the face. Taps
 * go back to the screen through a guarded pointer, and key presses the pills leave unhandled reach
 * the bar, which may pass the focus on to the soundbar.
 */
#include "ui/screens/cabinet/cabinet_bar.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/cabinet/cabinet_focus_node.h"
#include "ui/screens/cabinet/cabinet_screen.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

// The pill's content widget. It keeps no state of its own: everything is read from the pill while
// painting, so whoever changes the pill must call update() on this face.
class CabinetPill::Face final : public QWidget
{
public:
    // Pointer events pass through to the pill, which is the widget that carries the tap action.
    explicit Face(const CabinetPill &pill) : m_pill(pill) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double u = Ui::scale();
        const bool focused = m_pill.isFocusedTile();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The outline is stroked along the middle of this path. At scale 1 the half pixel inset
        // keeps the whole one pixel line inside the widget instead of losing its outer half.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12 * u, 12 * u);
        p.fillPath(shape, focused ? N3::accent() : cabinetColour(0x8F10141B));
        p.setPen(QPen(cabinetColour(0x33FFFFFF), u));
        p.drawPath(shape);
        const QColor ink = focused ? N3::onAccent() : cabinetColour(0xFFF2F4F7);
        QRectF inner = QRectF(rect()).adjusted(8 * u, 8 * u, -8 * u, -8 * u);
        // A compact pill leaves out its icon to give the label the room; so does a pill made with
        // an empty icon name.
        if (!m_pill.compact() && !m_pill.icon().isEmpty()) {
            const double icon = 18 * u;
            IconGlyphs::paint(p, QRectF(inner.left(), inner.center().y() - icon / 2, icon, icon),
                              Glyph{m_pill.icon(), GlyphStyle::rounded}, ink);
            // The text starts 26 units further in: 18 for the icon and 8 for the gap. At scale 1 a
            // pill 230 wide has 214 inside its padding, which leaves 188 for the text.
            inner.setLeft(inner.left() + icon + 8 * u);
        }
        QFont label;
        // A font's pixel size must be above zero, hence the lower bound for very small scales.
        label.setPixelSize(qMax(1, qRound(14 * u)));
        label.setWeight(QFont::ExtraBold);
        QFont value;
        value.setPixelSize(qMax(1, qRound(12 * u)));
        const QFontMetricsF lm(label), vm(value);
        // One or two lines are centred as a block. With a label line of 18 and a value line of 15
        // in a pill 48 high, h is 33 and y is 24 - 16.5 = 7.5, so the value starts at 25.5. A
        // value that is set but empty still counts as a line and lifts the label.
        const double h = lm.height() + (m_pill.value() ? vm.height() : 0);
        double y = inner.center().y() - h / 2;
        p.setFont(label);
        // The pen still holds the outline's colour from the shape above and has to be set again
        // for the text.
        p.setPen(ink);
        p.drawText(QRectF(inner.left(), y, inner.width(), lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   lm.elidedText(m_pill.label(), Qt::ElideRight, inner.width()));
        if (m_pill.value()) {
            y += lm.height();
            p.setFont(value);
            p.setPen(focused ? N3::onAccent() : cabinetColour(0xFFB4BBC8));
            p.drawText(QRectF(inner.left(), y, inner.width(), vm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       vm.elidedText(*m_pill.value(), Qt::ElideRight, inner.width()));
        }
    }

private:
    // Refers to the pill that made this face as its content, so the face must not outlive it.
    const CabinetPill &m_pill;
};

// A null node is allowed: that pill is simply not tied to any of the screen's focus nodes, as with
// Back.
CabinetPill::CabinetPill(CabinetFocusNode *node, bool compact, QString icon, QString label, std::optional<QString> value,
                         std::function<void()> onTap, QWidget *parent)
    : FocusTile(parent), m_compact(compact), m_icon(std::move(icon)), m_label(std::move(label)), m_value(std::move(value))
{
    setContent(new Face(*this));
    setOnTap(std::move(onTap));
    setAutofocus(false);
    setFocusedScale(1.03);
    setRadius(Ui::u(12));
    setRing(true);
    setMinimumHeight(qRound(Ui::u(48)));
    setAccessibleName(m_value ? m_label + QStringLiteral(", ") + *m_value : m_label);
    // The face picks its fill and ink by the focus, so it must repaint whenever that changes. With
    // the face as context object the connection ends together with it.
    connect(this, &FocusTile::focusChanged, content(), [this] { content()->update(); });
    if (node)
        node->attach(this);
}

void CabinetPill::setValue(std::optional<QString> value)
{
    // An unchanged value costs no repaint, so refresh() can be called freely.
    if (value == m_value)
        return;
    m_value = std::move(value);
    content()->update();
}

namespace {

// Indexed by the number worked out in the bar's constructor: the order here and the order there
// must change together. The texts are looked up for translation when they are used.
const char *const kTitles[] = {"My List", "Carry on", "Just added"};

} // namespace

// Which controls exist follows from small, showBack and the screen's drawer state at this moment.
// Nothing here adds or removes a pill later, so another combination needs a new bar.
CabinetBar::CabinetBar(CabinetScreen &screen, bool small, bool showBack, bool keys, QWidget *parent)
    : QWidget(parent), m_screen(screen), m_small(small), m_keys(keys)
{
    setObjectName(QStringLiteral("cabinet-bar"));
    const int gutter = qRound(Layout::gutter(&screen));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(gutter, qRound(Ui::u(10)), gutter, qRound(Ui::u(8)));
    row->setSpacing(0);
    const auto width = [](CabinetPill *pill, double w) { pill->setFixedWidth(qRound(Ui::u(w))); };
    const auto gap = [row] { row->addSpacing(qRound(Ui::u(8))); };
    // The taps hold this guarded pointer and not the screen itself. It turns null when the page is
    // destroyed, and a tap that arrives after that does nothing.
    QPointer<CabinetScreen> page(&screen);
    if (showBack) {
        auto *back = new CabinetPill(nullptr, small, QStringLiteral("arrow_back"), Luro::tr(QStringLiteral("Back")),
                                     std::nullopt, [page] {
                                         // The back action may be unset, so it is tested before it
                                         // is called.
                                         if (page && page->onBack())
                                             page->onBack()();
                                     });
        back->setObjectName(QStringLiteral("cabinet-back"));
        width(back, 110);
        row->addWidget(back);
        gap();
    }
    const QString kindLabel = screen.kind() == MediaKind::series ? QStringLiteral("TV Shows") : QStringLiteral("Movies");
    m_category = new CabinetPill(&screen.shelfNode(), small, QStringLiteral("folder_open"), Luro::tr(kindLabel),
                                 screen.shelfName(), [page] {
                                     if (page)
                                         detach(page->pickShelf(), QStringLiteral("Cabinet categories"));
                                 });
    m_category->setObjectName(QStringLiteral("cabinet-category"));
    // On a small bar the category stretches over the spare width but keeps at least 120 units;
    // otherwise it is fixed at 230.
    if (small) {
        m_category->setMinimumWidth(qRound(Ui::u(120)));
        row->addWidget(m_category, 1);
    } else {
        width(m_category, 230);
        row->addWidget(m_category);
    }
    gap();
    const bool drawerPage = screen.inDrawer();
    if (!drawerPage && !small) {
        auto *myList = new CabinetPill(&screen.myListNode(), false, QStringLiteral("bookmark"),
                                       Luro::tr(QStringLiteral("My List")), std::nullopt, [page] {
                                           if (page)
                                               page->openDrawer(QStringLiteral("list"));
                                       });
        myList->setObjectName(QStringLiteral("cabinet-my-list"));
        width(myList, 140);
        row->addWidget(myList);
    }
    if (drawerPage) {
        // My List is asked for first, then the drawer's id. Any id other than "carry" ends at 2,
        // "Just added".
        const int which = screen.myList() ? 0 : screen.drawer() == QLatin1String("carry") ? 1 : 2;
        auto *title = new QLabel(Luro::tr(QString::fromLatin1(kTitles[which])), this);
        title->setObjectName(QStringLiteral("cabinet-title"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("color:#F2F4F7;font-size:%1px;font-weight:800;background:transparent;")
                                 .arg(qRound(Ui::u(18))));
        // The title takes the spare width. On a small drawer page the category has the same
        // stretch, so the two share it.
        row->addWidget(title, 1);
    } else if (!small) {
        // Pushes View to the right end. On a small bar the stretched category already does that.
        row->addStretch(1);
    }
    if (!drawerPage) {
        gap();
        auto *view = new CabinetPill(&screen.viewNode(), small, small ? QString() : QStringLiteral("tune"),
                                     Luro::tr(QStringLiteral("View")), std::nullopt, [page] {
                                         if (page)
                                             detach(page->pickView(), QStringLiteral("Cabinet view"));
                                     });
        view->setObjectName(QStringLiteral("cabinet-view"));
        width(view, small ? 84 : 120);
        row->addWidget(view);
    }
}

void CabinetBar::refresh()
{
    m_category->setValue(m_screen.shelfName());
}

// The key is the object name given in the constructor. The result is null for a pill this bar was
// built without, such as "cabinet-my-list" on a small bar.
CabinetPill *CabinetBar::pill(const QString &key) const
{
    return findChild<CabinetPill *>(key);
}

void CabinetBar::keyPressEvent(QKeyEvent *event)
{
    // The call to focus() stands last because it acts: it is tried only when all the other
    // conditions hold. Auto-repeat is left out, so holding Down does not jump to the soundbar. If
    // the soundbar refuses the focus, the key is ignored below and goes on to the parent widget.
    if (m_keys && event->key() == Qt::Key_Down && !event->isAutoRepeat() && m_screen.myListNode().hasFocus()
        && m_screen.soundbarNode().focus()) {
        event->accept();
        return;
    }
    event->ignore();
}
