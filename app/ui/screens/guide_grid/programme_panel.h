#pragma once

#include "models/media.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

// What the programme panel shows: the selected channel and programme as the guide holds them.
struct ProgrammePanelData
{
    std::optional<MediaItem> channel;
    std::optional<int> number;              // the channel's place in the group, from 1
    std::optional<EpgProgramme> programme;  // P: the selected one, else the one on now
    std::optional<EpgProgramme> next;       // the one after P
    bool listingKnown = false;              // the channel's listing has arrived
    bool watchAgain = false;
    QDateTime now;
};

// The panel beside or below the guide's preview: the channel, the programme's title, day, times,
// progress and "Watch again"; in the full form also its description, the next programme and the
// key hints. Painted; it takes no focus. UI thread only.
class ProgrammePanel final : public QWidget
{
    Q_OBJECT
public:
    explicit ProgrammePanel(QWidget *parent = nullptr);

    void setData(ProgrammePanelData data);
    const ProgrammePanelData &data() const { return m_data; }
    void setCompact(bool compact);
    bool compact() const { return m_compact; }

    // The texts as drawn (tests read them).
    QString titleText() const;
    QString dayText() const;
    // 0..1 when a progress bar shows.
    std::optional<double> progress() const;
    bool showsDescription() const;
    bool showsNext() const;
    bool showsHints() const { return !m_compact; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double paintContent(QPainter *painter, double width) const;

    ProgrammePanelData m_data;
    bool m_compact = true;
};
