#pragma once

#include "platform/cancel_token.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class ArtCache;
class QVariantAnimation;

// The one view through which the application shows artwork. It always fills its box: the picture
// when it is there, else the placeholder (while loading, on failure and without an address).
// Addresses: http(s) web addresses through the artwork cache, or "asset:" and a relative path
// below the assets folder. Anything else (files, other schemes, absolute asset paths or paths
// with "..") is refused and shows the placeholder. UI thread only.
class NetImage : public QWidget
{
    Q_OBJECT
public:
    enum class Fit { cover, contain, fill };
    enum class Source { none, asset, web, refused };

    explicit NetImage(QWidget *parent = nullptr);

    void setUrl(const QString &url);
    QString url() const { return m_url; }
    void setFit(Fit fit);
    void setAlignment(Qt::Alignment alignment);
    // Takes ownership; none means a box filled with the scheme's surface2.
    void setPlaceholder(QWidget *placeholder);
    void setDecodeWidth(std::optional<int> width);
    // Laid over a loaded web picture only; takes ownership.
    void setOverlay(QWidget *overlay);
    // The cache to use instead of artCache (tests).
    void setCache(ArtCache *cache);

    // What a view shows once its picture is in and faded in: the picture and its drawing at the
    // view's size. Another view of the same address and size shows it at once with adopt().
    struct Shown
    {
        QString url;
        QString loadedKey;
        QImage picture;
        QImage drawn;
        qint64 drawnFrom = 0;
        bool web = false;
    };
    std::optional<Shown> shown() const;
    // False (and nothing changes) unless the view would load that address at that width.
    bool adopt(const Shown &shown);

    bool hasPicture() const { return !m_picture.isNull(); }
    QImage picture() const { return m_picture; }
    qreal opacity() const { return m_opacity; }

    // Which kind of address this is; for an asset, its path below the assets folder.
    static Source classify(const QString &url, QString *assetPath = nullptr);
    // The width a picture is decoded at: the caller's, else the box width times the pixel ratio
    // clamped to 64..1920, or the picture's own size for an unbounded box.
    static std::optional<int> decodeWidthFor(std::optional<int> given, double maxLogicalWidth, double devicePixelRatio);

Q_SIGNALS:
    // The load for the current address and width ended; ok when a picture is shown.
    void finished(bool ok);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void scheduleLoad();
    void startLoad();
    void present(QImage picture, bool web);
    void layoutChildren();
    QString loadKey(Source source) const;

    QString m_url;
    Fit m_fit = Fit::cover;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    QPointer<QWidget> m_placeholder;
    QPointer<QWidget> m_overlay;
    std::optional<int> m_decodeWidth;
    ArtCache *m_cache = nullptr;

    QImage m_picture;
    QImage m_shown;         // the picture at the size it was last shown
    qint64 m_shownFrom = 0; // the picture it was made from
    bool m_web = false;
    std::optional<QString> m_loadedKey; // what was last loaded (address and width)
    CancelSource m_load; // the load in flight; replaced by the next one, cancelled with the view
    bool m_loadPending = false;
    qreal m_opacity = 1;
    QVariantAnimation *m_fade;
};
