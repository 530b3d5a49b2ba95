#pragma once

#include "models/media.h"
#include "platform/cancel_token.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class MetadataNotifier;
class NetImage;
class QPainter;

// What the telly, the holographic panel and the opened case share: the facts of a title as they
// show them, the painted text and picture pieces they are made of, the wait for the full details
// and the trailer's watch page. UI thread only.

// The address of a picture path at a size of the image service; none without a path.
using CabinetImageUrl = std::function<std::optional<QString>(const std::optional<QString> &path, const QString &size)>;
// The image addresses of the state above the widget.
CabinetImageUrl cabinetImages(const QWidget *widget);

// The title's data as the three views read it from the item and its record (none: no record).
struct CabinetTitleFacts
{
    QString title;
    QString overview;
    QString tagline;
    std::optional<QString> year;
    std::optional<double> rating;
    QList<CastMember> cast;
    std::optional<QString> trailerKey;
    std::optional<QString> director;
    bool series = false;

    static CabinetTitleFacts of(const MediaItem &item, const TmdbInfo *info);
    // The facts line's parts: the year, the rating's star, "{n} min", "{0} seasons" and at most
    // `genres` genres, each where known.
    QStringList factLine(const TmdbInfo *info, qsizetype genres) const;
    // "FILM" or "BOX SET", translated.
    QString band() const;
};

namespace CabinetPanelRules {
// "45m" under an hour, else "2h 5m".
QString runtime(int minutes);
// "★ " and the rating with one decimal place.
QString star(double rating);
// One initial, ". " and the last word for a name of two words or more; else the name as given.
QString shortName(const QString &name);
// The watch page of the trailer on the video site.
QUrl trailerUrl(const QString &key);
// Hands the trailer's watch page to the link opener; the outcome is not checked.
void openTrailer(const QString &key);
// A colour blended towards another by t, every channel.
QRgb mix(QRgb a, QRgb b, double t);
// A colour with its alpha replaced.
QRgb at(QRgb c, double alpha);
} // namespace CabinetPanelRules

// A font of the cabinet panels: size in design units, scaled by the interface and, unless told
// otherwise, by the text scale.
QFont cabinetFont(double size, int weight = 400, double spacing = 0, bool textScaled = true);

// Wrapped text cut to a number of lines, the last ending in an ellipsis; painted in one colour.
// Passive: it takes no input.
class CabinetText final : public QWidget
{
public:
    CabinetText(QFont font, QRgb colour, int maxLines, double lineHeight = 1.2, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setColour(QRgb colour);
    void setMaxLines(int lines);
    void setItalic(bool italic);
    void setFont(const QFont &font);
    const QString &text() const { return m_text; }
    int maxLines() const { return m_maxLines; }
    QRgb colour() const { return m_colour; }
    // The height of the text at a width, all its lines up to the limit.
    double heightAt(double width) const;
    // How many lines fit the limit and the text at a width.
    int linesAt(double width) const;
    double lineStep() const;
    const QFont &font() const { return m_font; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    QRgb m_colour;
    int m_maxLines;
    double m_lineHeight;
};

// A picture loaded through a hidden NetImage and drawn by its owner, so that it can be clipped
// and layered with what the owner paints. The owner is repainted when the picture arrives.
class CabinetPicture final
{
public:
    // onReady runs when a picture arrives; none repaints the owner.
    explicit CabinetPicture(QWidget *owner, std::function<void()> onReady = {});

    // The address and the width to decode at (device pixels); the same address keeps the picture.
    void load(const QString &address, int decodeWidth);
    const QString &address() const { return m_address; }
    bool ready() const;
    QImage image() const;
    // Draws the picture over the box, scaled to cover it and aligned as told.
    void paintCover(QPainter &p, const QRectF &box, Qt::Alignment align = Qt::AlignCenter) const;

private:
    NetImage *m_image;
    QString m_address;
};

// A painting kept as a picture while its key and size stay: gradients over large boxes are drawn
// once, and each paint only copies them. With two kept, the picture before the last stays too,
// so a painting that goes back and forth between two looks (a picture on its way, then in) is
// not drawn again each time.
class CabinetPaintCache final
{
public:
    using Paint = std::function<void(QPainter &, QSizeF)>;
    explicit CabinetPaintCache(int kept = 1) : m_kept(kept) {}
    // The picture of that key and size, painted when neither kept picture is of them.
    const QPixmap &get(const QString &key, QSizeF size, qreal dpr, const Paint &paint);
    // The key of the picture last answered.
    const QString &key() const { return m_key[0]; }
    int renders() const { return m_renders; }

private:
    int m_kept;
    QPixmap m_picture[2];
    QString m_key[2];
    int m_renders = 0;
};

// The round portrait of a cast member, or the silhouette on its dark fill while there is none.
void cabinetPaintPortrait(QPainter &p, const QRectF &circle, const CabinetPicture &picture, double icon);

// The wait before the full details are asked for: each schedule drops the wait before it, and
// only an item that stays scheduled for 400 ms has MetadataService.full called for it, while
// the owner is still shown.
class CabinetDetailFetch final
{
public:
    explicit CabinetDetailFetch(QWidget *owner);
    ~CabinetDetailFetch();
    CabinetDetailFetch(const CabinetDetailFetch &) = delete;
    CabinetDetailFetch &operator=(const CabinetDetailFetch &) = delete;

    void schedule(const std::optional<MediaItem> &item);
    void cancel();
    // Calls the owner's refresh on every change of the item's record; none: listens to nothing.
    // Answers the notifier followed.
    std::shared_ptr<MetadataNotifier> follow(const std::optional<MediaItem> &item, std::function<void()> refresh);

private:
    QWidget *m_owner;
    CancelSource m_wait;
    std::shared_ptr<MetadataNotifier> m_notifier;
    QMetaObject::Connection m_listening;
};
