#pragma once

#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/kids/kids_skin.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class NetImage;

// What a kids card shows.
struct KidsCardFields
{
    KidsSkin skin{};
    QString title;
    std::optional<QString> image{}; // a web address or an "asset:" path
    std::optional<QString> subtitle{};
    std::optional<qreal> progress{}; // 0..1 of a resume point
    std::function<void()> onTap{};
    bool autofocus = false;
    std::optional<Glyph> icon{};
    std::optional<QColor> accent{};
};

// How a card's picture area is filled.
enum class KidsPictureCase { iconAndImage, imageOnly, neither, iconOnly };

// The big card of a show, channel, film or video in Kids mode: a framed picture with the title on
// a dark plate below it, a "Carry on" badge and bar for a resume point. It draws its own border
// and glow; OK or a click runs its action. The fields can be given again (a pooled card).
// UI thread only.
class KidsShowCard final : public FocusTile
{
    Q_OBJECT
public:
    explicit KidsShowCard(QWidget *parent = nullptr);
    KidsShowCard(KidsCardFields fields, QWidget *parent = nullptr);

    void setFields(KidsCardFields fields);
    const KidsCardFields &fields() const { return m_fields; }

    KidsPictureCase pictureCase() const;
    // The frame's tint and the border in force now (tests read them).
    QColor tint() const;
    BorderSide border() const;
    NetImage *image() const;
    // Whether the picture area shows the icon, the buddy picture or the loaded picture now.
    bool showsBigIcon() const;
    bool showsBuddy() const;
    bool showsIconBadge() const;

private:
    class Face;
    Face *m_face;
    KidsCardFields m_fields;
};
