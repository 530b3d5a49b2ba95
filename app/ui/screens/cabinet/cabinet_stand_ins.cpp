#include "ui/screens/cabinet/cabinet_stand_ins.h"

#include "i18n.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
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

} // namespace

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
