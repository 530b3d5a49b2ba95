/*
 * Lays out a whole wall by arithmetic from the window size and the UI scale, with no layout
 * objects. build() works from left to right: it shares out the width, fills both bays, then adds
 * the centre unit, the disc and the glass wall on one content widget. Later siblings lie over
 * earlier ones, so the order of creation is also the stacking order. The returned struct only
 * points at the widgets, and its counting methods walk those pointers.
 */
#pragma once

// A cabinet wall put together from the painted pieces, as the gallery test and the paint
// benchmark show it: the room, two bays of two shelf rows of cases with lamps over them, the
// centre unit with three drawers and a disc where the telly stands, and the glass wall with glass
// drawers at the right. Header only (the benchmark builds it in too). UI thread only.
#include "models/media.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_disc.h"
#include "ui/screens/cabinet/cabinet_drawer.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QList>
#include <QWidget>

#include <functional>

// Owns nothing: the caller deletes window when done, and the pointers are not to be used after
// that. Copying the struct copies pointers to the same wall.
struct CabinetWallRig
{
    QWidget *window = nullptr;
    CabinetRoom *room = nullptr;
    QList<CabinetShelf *> shelves;
    QList<CabinetCase *> cases;
    QList<CabinetLamp *> lamps;
    CabinetCentre *centre = nullptr;
    QList<CabinetDrawer *> drawers;
    CabinetHoloWall *glassWall = nullptr;
    QList<CabinetGlassDrawer *> glassDrawers;
    CabinetDisc *disc = nullptr;

    // The layers whose paints count as furniture repaints, and what they keep.
    QList<PaintedLayer *> layers() const
    {
        // Call after build() only: centre and glassWall are added without a null check, and the
        // sums below use each entry. Cases, drawers and the disc are not counted.
        QList<PaintedLayer *> out;
        for (CabinetShelf *s : shelves)
            out << s;
        for (CabinetLamp *l : lamps)
            out << l;
        out << centre << glassWall;
        return out;
    }
    int furnitureRenders() const
    {
        int n = 0;
        for (PaintedLayer *l : layers())
            n += l->renders();
        return n;
    }
    qint64 layerBytes() const
    {
        qint64 n = 0;
        for (PaintedLayer *l : layers())
            n += l->layerBytes();
        return n;
    }

    // Builds the wall in a new window of that size; cover(i) gives the i-th case's cover address.
    static CabinetWallRig build(const CabinetSkin &skin, QSize size, int casesPerRow,
                                const std::function<std::optional<QString>(int)> &cover, const QString &discCover = {})
    {
        CabinetWallRig rig;
        const double u = Ui::scale();
        rig.window = new QWidget;
        rig.window->resize(size);
        auto *content = new QWidget;
        rig.room = new CabinetRoom(skin, content, rig.window);
        rig.room->setGeometry(rig.window->rect());
        // Marked before any tile is made. Tiles give their focus rectangle relative to their host,
        // which the gallery test relies on.
        FocusTile::markHost(content);
        const double W = size.width(), H = size.height();
        const double margin = 24 * u;
        const double top = 0.1 * H, bottom = H - margin;
        const double glassW = 0.1 * W;
        // The width left after two margins, the centre, the glass wall and three 12u gaps, halved.
        // At 1920 wide and u = 1: (1920 - 48 - 192 - 499.2 - 36) / 2 = 572.4.
        const double bayW = (W - 2 * margin - glassW - 0.26 * W - 3 * 12 * u) / 2;
        const double centreW = 0.26 * W;
        const double rowH = (bottom - top) / 2;
        // A case is 1.5 times as tall as wide. The first limit is the row's height, the second the
        // bay's width with 10u between cases. At 1920×1080, u = 1 and four a row: min(288, 127.1),
        // so the width decides.
        const double caseW = std::min((rowH - 14 * u - 28 * u) / 1.5, (bayW - 24 * u) / casesPerRow - 10 * u);
        // Runs on through both bays: with four a row the left bay holds 0 to 7 and the right one 8
        // to 15.
        int index = 0;
        const QList<double> bayLefts{margin, margin + bayW + 12 * u + centreW + 12 * u};
        for (int bay = 0; bay < 2; ++bay) {
            for (int row = 0; row < 2; ++row) {
                auto *cases = new QWidget;
                auto *shelf = new CabinetShelf(skin, row, bay == 0, cases, content);
                shelf->setGeometry(QRectF(bayLefts[bay], top + row * rowH, bayW, rowH).toRect());
                for (int i = 0; i < casesPerRow; ++i, ++index) {
                    const MediaKind kind = index % 5 == 3 ? MediaKind::series : MediaKind::movie;
                    static const char *const tags[] = {"", " 4K", " HD", "", " SD"};
                    // The name counts from one but the id and object name from zero: case 1 is
                    // called "Title 2 4K". The tags repeat every five cases.
                    const QString name = QStringLiteral("Title %1%2").arg(index + 1).arg(QString::fromLatin1(tags[index % 5]));
                    auto *c = new CabinetCase(MediaItem({.id = QString::number(index), .kind = kind, .name = name, .icon = cover(index)}),
                                              caseW, skin, [] {}, cases);
                    c->setObjectName(QStringLiteral("cabinet-case-%1").arg(index));
                    // Leaves the foot of the case 18u above the bottom of the shelf, whatever the
                    // width of the case.
                    c->move(int(16 * u + i * (caseW + 10 * u)), int(rowH - 14 * u - caseW * 1.5 - 4 * u));
                    rig.cases << c;
                }
                rig.shelves << shelf;
            }
            // Cyber skins get no lamps, so layers() is two entries shorter for them. The lamp is
            // made after both shelves of its bay and so lies over them.
            if (!skin.isCyber()) {
                auto *lamp = new CabinetLamp(skin, false, content);
                lamp->setGeometry(QRectF(bayLefts[bay], top, bayW, rowH * 0.9).toRect());
                rig.lamps << lamp;
            }
        }
        const double centreLeft = margin + bayW + 12 * u;
        const double unit = 0.3 * (bottom - top);
        rig.centre = new CabinetCentre(skin, unit, false, content);
        rig.centre->setGeometry(QRectF(centreLeft, top, centreW, bottom - top).toRect());
        const double foot = cabinetUnitFoot(unit, u);
        // Three drawers with four gaps of 8u, counting the outer two: (499.2 - 32) / 3 = 155.7 at
        // 1920 wide and u = 1.
        const double drawerW = (centreW - 4 * 8 * u) / 3;
        const QStringList labels{QStringLiteral("Carry on"), QStringLiteral("My List"), QStringLiteral("Just added")};
        for (int i = 0; i < 3; ++i) {
            // A child of content, not of the centre unit, so it is placed in the wall's
            // coordinates. The numbers come out as 0, 7 and 14, which covers a drawer with zero.
            auto *d = new CabinetDrawer(skin, labels[i], i * 7, [] {}, content);
            d->setObjectName(QStringLiteral("cabinet-drawer-%1").arg(i));
            d->setGeometry(QRectF(centreLeft + 8 * u + i * (drawerW + 8 * u), bottom - foot - unit + 22 * u, drawerW,
                                  unit - foot - 34 * u).toRect());
            rig.drawers << d;
        }
        // Limited by the centre's width and by the height left above the unit. At 1920×1080 and u
        // = 1 that is min(299.5, 398.2).
        const double discSize = std::min(centreW * 0.6, (bottom - top - unit) * 0.6);
        rig.disc = new CabinetDisc(discCover, discSize, content);
        rig.disc->move(int(centreLeft + (centreW - discSize) / 2), int(top + 40 * u));

        const double glassLeft = W - margin - glassW;
        const QRgb glass = skin.stage(kCabinetHoloAccent).glow;
        rig.glassWall = new CabinetHoloWall(glass, content);
        rig.glassWall->setGeometry(QRectF(glassLeft, top, glassW, bottom - top).toRect());
        const QList<Glyph> icons{{QStringLiteral("play_circle"), GlyphStyle::rounded},
                                 {QStringLiteral("bookmark"), GlyphStyle::rounded},
                                 {QStringLiteral("new_releases"), GlyphStyle::rounded}};
        for (int i = 0; i < 3; ++i) {
            auto *d = new CabinetGlassDrawer(glass, icons[i], labels[i], i * 7, [] {}, content);
            // Counted up from the bottom in steps of 78u, 70u of drawer and 8u of gap. With u = 1
            // and a bottom of 1056 the tops are 822, 900 and 978.
            d->setGeometry(QRectF(glassLeft + 8 * u, bottom - (3 - i) * 78 * u, glassW - 16 * u, 70 * u).toRect());
            rig.glassDrawers << d;
        }
        return rig;
    }
};
