#include "ui/screens/remote/remote_extras.h"

#include "i18n.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/bottom_sheet.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/remote/remote_screen.h"

#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A sheet with a title, one line and "Close", standing where a sheet of its own comes later.
class RemoteStandInSheet final : public BottomSheet
{
public:
    RemoteStandInSheet(const QString &key, const QString &title, const QString &line, qreal share)
        : BottomSheet(share)
    {
        setObjectName(key);
        QWidget *body = content()->parentWidget();
        auto *heading = new QLabel(title, body);
        QFont font = heading->font();
        font.setPixelSize(qRound(Ui::u(20)));
        font.setBold(true);
        heading->setFont(font);
        content()->addWidget(heading);
        auto *text = new QLabel(line, body);
        text->setWordWrap(true);
        content()->addWidget(text);
        m_close = makeChip(key + QStringLiteral("-close"), Luro::tr("Close"), QString(), false, [this] { close(); }, body,
                           ChipFace::Kind::tonal);
        content()->addWidget(m_close, 0, Qt::AlignLeft);
        content()->addStretch(1);
    }
    QWidget *first() const { return m_close; }

private:
    FocusTile *m_close;
};

void present(RemoteScreen &page, RemoteStandInSheet *sheet)
{
    sheet->present(&page, sheet->first());
}

} // namespace

namespace RemoteExtras {

void showExtras(RemoteScreen &page, bool parents)
{
    const QString title = parents ? Luro::tr("Parent controls")
                                  : Luro::tr(page.status().value(QStringLiteral("favouritesTitle")).toString().isEmpty()
                                                 ? QStringLiteral("Favourites")
                                                 : page.status().value(QStringLiteral("favouritesTitle")).toString());
    present(page, new RemoteStandInSheet(parents ? QStringLiteral("remote-parent-sheet") : QStringLiteral("remote-favourites-sheet"),
                                         title, page.device().name, 0.6));
}

void addContent(RemoteScreen &page)
{
    present(page, new RemoteStandInSheet(QStringLiteral("remote-add-sheet"), Luro::tr("Add content"), page.device().name, 0.6));
}

QWidget *favouritesStrip(RemoteScreen &)
{
    auto *strip = new QLabel;
    strip->setObjectName(QStringLiteral("remote-favourites-strip"));
    strip->setWordWrap(true);
    strip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return strip;
}

void refreshStrip(RemoteScreen &page, QWidget *strip)
{
    auto *label = qobject_cast<QLabel *>(strip);
    if (!label)
        return;
    if (page.offline()) {
        label->setText(Luro::tr("Waiting for the TV connection…"));
        return;
    }
    QStringList names;
    for (const QJsonValue &tile : page.status().value(QStringLiteral("favourites")).toArray())
        names << tile.toObject().value(QStringLiteral("name")).toString();
    label->setText(names.join(QStringLiteral(" · ")));
}

void openBrowser(RemoteScreen &page, const QString &, const QString &, const QString &label, bool)
{
    present(page, new RemoteStandInSheet(QStringLiteral("remote-browser-sheet"), Luro::tr("Search"), label, 0.9));
}

} // namespace RemoteExtras
