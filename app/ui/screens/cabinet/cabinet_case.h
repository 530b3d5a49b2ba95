#pragma once

#include "models/media.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/net_image.h"

#include <QRgb>
#include <QString>

#include <functional>

struct CabinetSkin;

// The boxed case of one film or series: a plastic shell with a spine, a band naming the edition
// and the cover below it, one button for accessibility labelled with the display title. The case
// is width wide and 1.5 times that high. UI thread only.
class CabinetCase final : public FocusTile
{
    Q_OBJECT
public:
    struct Colours
    {
        QRgb band;
        QRgb bandText;
        QRgb shell;
        QRgb shell2;
        bool operator==(const Colours &) const = default;
    };

    CabinetCase(MediaItem item, double width, const CabinetSkin &skin, std::function<void()> open,
                QWidget *parent = nullptr);

    // Shows another title in the same case: its cover, text, band, accessible name and action.
    // The width stays; the focus callback is the caller's to set again. A face another case of
    // that width showed for the title (its cover's shown()) is shown at once, without a load.
    void setItem(MediaItem item, std::function<void()> open, const NetImage::Shown *face = nullptr);

    // Runs each time the case gains the focus.
    void setOnFocused(std::function<void()> action) { m_onFocused = std::move(action); }

    const MediaItem &item() const { return m_item; }
    QString title() const { return m_title; }
    NetImage *cover() const { return m_cover; }

    // The colours by kind, then by the quality tag of the raw name.
    static Colours colours(const MediaItem &item);
    // "BOX SET" (translated) for a series; "LURO" and the quality tag for the others.
    static QString bandLabel(const MediaItem &item);
    // The focus ring's colour and width (in design units) on that skin.
    static QRgb ringColour(const CabinetSkin &skin);
    static double ringWidth(const CabinetSkin &skin);
    // The spine's width in design units.
    static double spine(const MediaItem &item);

private:
    int decodeWidth() const;

    MediaItem m_item;
    double m_width;
    QWidget *m_blank = nullptr;
    QWidget *m_body = nullptr;
    QString m_title;
    NetImage *m_cover = nullptr;
    std::function<void()> m_onFocused;
};
