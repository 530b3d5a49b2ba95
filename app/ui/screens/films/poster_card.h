#pragma once

#include "models/media.h"
#include "ui/kit/widgets/painted_layer.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FocusTile;
class QFont;
class MetadataNotifier;
class NetImage;
class QLabel;
class RatingBadge;

// The one-line texts under the cards. UI thread only.
namespace CardText {
// A transparent label in the font and colour.
QLabel *line(const QFont &font, const QColor &colour, QWidget *parent);
// Shows the text on one line of that width, cut with an ellipsis.
void setElided(QLabel *label, const QString &text, int width);
} // namespace CardText

// The artwork box of a card: its children are clipped to rounded corners; it takes no input.
class RoundedArt final : public QWidget
{
    Q_OBJECT
public:
    explicit RoundedArt(qreal radius, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal m_radius;
};

// The artwork tile every card starts from: a growing (1.06), ringed focus tile of radius 10 u
// holding a rounded box of the given size with a picture that covers it, decoded at twice the
// card's width.
struct CardArt
{
    FocusTile *tile;
    RoundedArt *content;
    NetImage *image;

    static CardArt make(const QString &name, QSize size, std::function<void()> onTap);
    // Hands the content to the tile once the caller has laid its layers over the picture.
    void finish() const;
};

// The generated artwork of a title without a picture: a gradient of the title's own hue and the
// cleaned title at the bottom left. UI thread only.
class TitleTile final : public PaintedLayer
{
    Q_OBJECT
public:
    explicit TitleTile(const QString &title, QWidget *parent = nullptr);
    const QString &shownTitle() const { return m_title; }

protected:
    void paintLayer(QPainter &painter, QSizeF size) override;

private:
    const QString m_title;
};

// The rating pill: a star and the rating on black at 65 %. UI thread only.
class RatingBadge final : public PaintedLayer
{
    Q_OBJECT
public:
    explicit RatingBadge(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintLayer(QPainter &painter, QSizeF size) override;

private:
    QString m_text;
};

// The portrait card of a film or series: the 2:3 artwork in a growing, ringed focus tile (the
// movie-database poster, else the item's icon, else the generated title tile), the rating badge,
// and optionally the cleaned title and a caption. It listens to its own item's metadata notifier
// alone and reads the state without following it; it must be made under the state's scope.
// UI thread only.
class PosterCard final : public QWidget
{
    Q_OBJECT
public:
    struct Fields
    {
        MediaItem item;
        qreal width = 0;
        std::function<void()> onTap{};
        std::function<void()> onMenu{};
        bool showTitle = false;
        std::optional<QString> caption{};
        std::function<void(bool)> onFocus{};
    };

    PosterCard(Fields fields, QWidget *parent);
    ~PosterCard() override;

    const MediaItem &item() const { return m_fields.item; }
    FocusTile *tile() const { return m_tile; }
    NetImage *image() const { return m_image; }
    // The badge's text, none while no badge shows.
    std::optional<QString> badge() const;

    QSize sizeHint() const override;

private:
    // Shows the metadata as it stands.
    void present();

    const Fields m_fields;
    std::shared_ptr<MetadataNotifier> m_notifier;
    FocusTile *m_tile;
    NetImage *m_image;
    RatingBadge *m_badge;
    QLabel *m_title = nullptr;
    QLabel *m_caption = nullptr;
};
