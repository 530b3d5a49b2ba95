#pragma once

#include "ui/kit/widgets/icon_glyph.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One section of a help article: its title and its lines, English. A line "1. …" is a numbered
// step.
struct GuideSection
{
    QString title;
    QStringList lines;
};

// One help article of the built-in help, English; screens translate its texts when they show them.
struct Guide
{
    QString id;
    QString title;
    QString summary;
    Glyph icon;
    QList<GuideSection> sections;
};

// The place in the settings page that a section of an article leads to.
struct GuideSettingLink
{
    QString area;
    QString section;
    bool operator==(const GuideSettingLink &) const = default;
};

// The fourteen articles in display order.
const QList<Guide> &guides();
// The article with the id, or none.
std::optional<Guide> guideById(const QString &id);
// The settings link of an article's section (keyed by the article id and the section title as
// the table holds them), or none.
std::optional<GuideSettingLink> guideSetting(const QString &guideId, const QString &sectionTitle);

// The remote's key lines, English, as the key guide and the help articles show them: the keys
// that work everywhere and those that work while watching.
const QStringList &remoteKeysEverywhere();
const QStringList &remoteKeysWhileWatching();
