#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class TvTextField;

// A setting found by the search: its section (as the search table names it) and its title.
struct SettingsHit
{
    QString section;
    QString title;
    bool operator==(const SettingsHit &) const = default;
};

// One section of the search table and its setting titles, in result order.
struct SettingsSearchSection
{
    QString section;
    QStringList titles;
};

// The fixed table the search runs over: section and setting titles, not the live rows.
const QList<SettingsSearchSection> &settingsSearchTable();

// A text folded for matching: lower case, the three apostrophes made one, trimmed.
QString settingsPlain(const QString &text);

// The settings whose title, section and their translations together hold every word of the
// query, in table order, from the sections the filter admits; none for a blank query. The folded
// texts are made once per interface table. UI thread only.
QList<SettingsHit> findSettings(const QString &query, const std::function<bool(const QString &section)> &filter);

// "Find a setting": a search box and up to twelve hits, each opening its section; answers the
// chosen hit, or none on "Close" or Back. `shownSections` are the titles (as the areas show them)
// of the sections the page holds now: only those are searched. UI thread only.
class SettingsFindDialog final : public OverlayBase
{
    Q_OBJECT
public:
    static constexpr int kShownHits = 12;

    explicit SettingsFindDialog(QStringList shownSections, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<SettingsHit>> ask(QWidget *context, QStringList shownSections);

    // Runs the search for the text as typed.
    void setQuery(const QString &text);
    const QList<SettingsHit> &hits() const { return m_hits; }
    TvTextField *box() const { return m_box; }
    void close(std::optional<SettingsHit> hit);

Q_SIGNALS:
    void answered(std::optional<SettingsHit> hit);

protected:
    void cancel() override { close(std::nullopt); }

private:
    QPushButton *hitRow(int index);

    QStringList m_shown;
    TvTextField *m_box;
    QLabel *m_nothing;
    QWidget *m_rowsHost;
    QVBoxLayout *m_rows;
    QList<QPushButton *> m_rowPool;
    QList<SettingsHit> m_hits;
};
