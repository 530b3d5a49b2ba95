#pragma once

#include "models/media.h"
#include "services/guide/guide_index.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <optional>

// A list picker of the personal cards: a title, a scrolling list of the given size in units with
// one row per entry (one line, or a line over a smaller grey one, each cut with an ellipsis),
// the first row focused, and a "Close" button. OK on a row closes it with the row's place; Close
// or Back with none. UI thread only.
class HomeListDialog final : public OverlayBase
{
    Q_OBJECT
public:
    struct Row
    {
        QString line;
        QString detail; // none: a one-line row
    };

    HomeListDialog(const QString &title, const QList<Row> &rows, QSizeF listSize, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<int>> ask(QWidget *context, QString name, QString title, QList<Row> rows,
                                               QSizeF listSize);
    const QList<QPushButton *> &rows() const { return m_rows; }
    QPushButton *closeButton() const { return m_close; }
    void close(std::optional<int> index);

Q_SIGNALS:
    void answered(std::optional<int> index);

protected:
    void cancel() override { close(std::nullopt); }

private:
    QList<QPushButton *> m_rows;
    QPushButton *m_close;
};

// The My List picker ("home-my-list"), or the message "Your list is empty" for no titles; a
// title chosen while the context is still shown is opened with the list as its siblings.
QCoro::Task<void> openPersonalList(QWidget *context, QList<MediaItem> items);
// The My teams picker ("home-my-teams"); a match chosen while the context is still shown is
// acted on as a guide programme.
QCoro::Task<void> openTeamMatches(QWidget *context, QList<GuideHit> hits);
// The recordings page ("recordings"), pushed above the context's page.
QCoro::Task<void> openRecordingsPage(QWidget *context);
