#include "ui/screens/cabinet/cabinet_stand_ins.h"

#include "i18n.h"
#include "services/sources/title_cleaner.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_focus_node.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_soundbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel *titleLabel(QRgb colour, double size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;background:transparent;")
                             .arg(cabinetColour(colour).name(QColor::HexArgb))
                             .arg(qRound(Ui::u(size))));
    return label;
}

QString displayTitle(const std::optional<MediaItem> &item)
{
    return item ? cleanTitle(item->name()).title : QString();
}

// A screen of the title above the soundbar, the layout the telly and the panel share.
QVBoxLayout *screenColumn(QWidget *owner, QLabel *title, CabinetSoundbar *soundbar)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(Ui::u(10)));
    column->addWidget(title, 1);
    if (soundbar)
        column->addWidget(soundbar);
    return column;
}

} // namespace

CabinetTelly::CabinetTelly(CabinetSoundbar *soundbar, const CabinetSkin &, QWidget *parent)
    : QWidget(parent), m_title(titleLabel(0xFFF2F4F7, 22, this))
{
    setObjectName(QStringLiteral("cabinet-telly"));
    m_title->setStyleSheet(m_title->styleSheet() + QStringLiteral("background:#FF05070A;border-radius:8px;"));
    screenColumn(this, m_title, soundbar);
}

void CabinetTelly::setItem(const std::optional<MediaItem> &item)
{
    m_title->setText(displayTitle(item));
}

QString CabinetTelly::shownTitle() const
{
    return m_title->text();
}

CabinetHoloPanel::CabinetHoloPanel(QRgb glass, QRgb tint, CabinetSoundbar *soundbar, QWidget *parent)
    : QWidget(parent), m_glass(glass), m_title(titleLabel(tint, 22, this))
{
    setObjectName(QStringLiteral("cabinet-holo-panel"));
    screenColumn(this, m_title, soundbar);
}

void CabinetHoloPanel::setItem(const std::optional<MediaItem> &item)
{
    m_title->setText(displayTitle(item));
}

QString CabinetHoloPanel::shownTitle() const
{
    return m_title->text();
}

void CabinetHoloPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor edge = cabinetColour(m_glass);
    edge.setAlphaF(0.5);
    QColor fill = cabinetColour(m_glass);
    fill.setAlphaF(0.08);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Ui::u(12), Ui::u(12));
}

CabinetPhoneLayout::CabinetPhoneLayout(QWidget *parent) : QWidget(parent), m_text(titleLabel(0xFFB4BBC8, 15, this))
{
    setObjectName(QStringLiteral("cabinet-phone-shelves"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_text);
}

void CabinetPhoneLayout::show(int titles, const QString &note)
{
    m_text->setText(titles > 0 ? Luro::tr(QStringLiteral("{0} titles"), {QString::number(titles)}) : Luro::tr(note));
}

QString CabinetPhoneLayout::text() const
{
    return m_text->text();
}

CabinetReferenceWall::CabinetReferenceWall(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cabinet-reference-wall"));
    new QHBoxLayout(this);
}

void CabinetReferenceWall::setInputs(Inputs inputs)
{
    m_in = std::move(inputs);
    QString shown = m_in.emptyText.value_or(QString());
    for (qsizetype i = 0; i < std::min<qsizetype>(8, m_in.items.size()); ++i)
        shown += QLatin1Char('|') + m_in.items.at(i).key();
    if (shown == m_shown && m_row)
        return;
    m_shown = shown;
    delete m_row;
    m_row = new QWidget(this);
    layout()->addWidget(m_row);
    auto *row = new QHBoxLayout(m_row);
    row->setSpacing(qRound(Ui::u(18)));
    if (m_in.emptyText) {
        row->addWidget(titleLabel(0xFFB4BBC8, 15, m_row));
        static_cast<QLabel *>(row->itemAt(0)->widget())->setText(*m_in.emptyText);
        return;
    }
    const CabinetSkin &walnut = CabinetSkin::byId(QStringLiteral("walnut"));
    const double width = Ui::u(130);
    for (qsizetype i = 0; i < std::min<qsizetype>(8, m_in.items.size()); ++i) {
        const MediaItem item = m_in.items.at(i);
        auto *c = new CabinetCase(item, width, walnut, [this, item] {
            if (m_in.onOpen)
                m_in.onOpen(item);
        }, m_row);
        c->setObjectName(QStringLiteral("cabinet-case-") + item.key());
        c->setAutofocus(i == 0);
        row->addWidget(c, 0, Qt::AlignBottom);
    }
    row->addStretch(1);
}

void CabinetReferenceWall::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up && m_in.onUp) {
        m_in.onUp(0);
        event->accept();
        return;
    }
    event->ignore();
}

CabinetOpenCase::CabinetOpenCase(MediaItem item, const CabinetSkin &skin, bool holo, QString room, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_skin(&skin), m_holo(holo), m_room(std::move(room))
{
    setObjectName(QStringLiteral("cabinet-open-case"));
    setFocusPolicy(Qt::StrongFocus);
}

void CabinetOpenCase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusWhenShown(this, this);
}

void CabinetOpenCase::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isBack(event->key())) {
        Navigator::popIfTop(this);
        event->accept();
        return;
    }
    event->ignore();
}

void CabinetOpenCase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    CabinetRoom::paintRoom(p, size(), *m_skin);
    QFont f;
    f.setPixelSize(qRound(Ui::u(34)));
    f.setWeight(QFont::ExtraBold);
    p.setFont(f);
    p.setPen(cabinetColour(0xFFF2F4F7));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, cleanTitle(m_item.name()).title);
}
