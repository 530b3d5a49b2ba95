#pragma once

#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QColor>
#include <QMarginsF>
#include <QString>

#include <functional>
#include <optional>

class BasicDestinationText;
class LookIcon;
class QBoxLayout;
class QVariantAnimation;

// One large destination tile of the pathway and basic layouts and of the personal cards: an
// icon and a text block on a box tinted by the title's hue, animated between its focused and
// unfocused looks over the theme's animation time. With the fill switch on it takes its height
// from its content or its parent and lays out as a row with the large icon; off, it has a fixed
// height and, on a page that is not compact, a column. It plans itself again on refresh() and
// when the window changes between compact and not. UI thread only.
class BasicDestination final : public FocusTile
{
    Q_OBJECT
public:
    struct Inputs
    {
        Glyph icon;
        QString title;    // English
        QString subtitle; // English
        std::function<void()> onTap;
        bool autofocus = false;
        bool fill = false;
        QString key; // object name; none: "basic-destination"
    };

    enum class Arrangement { column, row };

    // How the tile lays out, lengths in logical pixels.
    struct Plan
    {
        std::optional<double> height; // none with the fill switch on
        QMarginsF padding;
        Arrangement arrangement = Arrangement::row;
        double iconSize = 32;
        bool operator==(const Plan &) const = default;
    };

    static Plan planFor(bool compact, bool fill);
    // "Movies" a light blue, "TV Shows" an amber, every other title the cascade teal.
    static QColor hueOf(const QString &title);

    explicit BasicDestination(Inputs inputs, QWidget *parent = nullptr);
    ~BasicDestination() override;

    void refresh();

    const Plan &plan() const { return m_plan; }
    QColor hue() const { return hueOf(m_inputs.title); }
    LookIcon *icon() const { return m_icon; }
    BasicDestinationText *text() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Face;

    Inputs m_inputs;
    Plan m_plan;
    bool m_planned = false;
    Face *m_face;
    QBoxLayout *m_box = nullptr;
    LookIcon *m_icon;
    BasicDestinationText *m_text;
};
