#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

// The facts of a title shown as chips: picture, sound, subtitles, seasons and episodes. A value.
struct CascadeInformation
{
    bool fourK = false;
    bool surround = false;
    bool subtitles = false;
    std::optional<int> seasons;
    std::optional<int> episodes;

    // The translated chip texts in their fixed order; empty when there is nothing to say.
    QStringList labels() const;
};

// The chips of a title's facts in a wrapping row (8 apart, 6 between lines); an empty box when
// there are none. UI thread only.
class CascadeInformationPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit CascadeInformationPanel(CascadeInformation information, QWidget *parent = nullptr);

    const QStringList &labels() const { return m_labels; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QRectF> chipRects(qreal width) const;

    QStringList m_labels;
};
