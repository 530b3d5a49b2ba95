#pragma once

#include "models/media.h"
#include "ui/kit/cascade/cascade_information.h"
#include "ui/screens/films/detail_rules.h"

#include <QWidget>

#include <optional>

class FlowBox;
class NetImage;
class QLabel;
class QVBoxLayout;
class ResumeBar;

// What the header block of the detail page shows. A value.
struct DetailHeaderContent
{
    QString title;
    std::optional<QString> logo; // the logo's address
    QList<DetailRules::Fact> facts;
    std::optional<CascadeInformation> series;
    std::optional<QString> tagline;
    QString overview;
    std::optional<double> resume; // a film's watched share
};

// The block of title or logo, facts, series panel, tagline, overview and resume bar of the
// detail page, above the actions it is given. Updated in place. UI thread only.
class DetailHeader final : public QWidget
{
    Q_OBJECT
public:
    DetailHeader(bool wide, QWidget *actions, QWidget *parent = nullptr);

    void show(const DetailHeaderContent &content);

    QLabel *titleLabel() const { return m_title; }
    NetImage *logo() const { return m_logo; }
    bool logoShown() const;
    QStringList factTexts() const;
    QString overviewText() const;
    QStringList seriesLabels() const;
    bool resumeShown() const;

private:
    void showFacts(const QList<DetailRules::Fact> &facts);

    bool m_wide;
    QVBoxLayout *m_column;
    QLabel *m_title;
    NetImage *m_logo;
    QString m_logoUrl;
    bool m_logoLoaded = false;
    FlowBox *m_facts;
    QList<DetailRules::Fact> m_shownFacts;
    QWidget *m_seriesGap;
    QWidget *m_series = nullptr;
    std::optional<CascadeInformation> m_shownSeries;
    QWidget *m_taglineGap;
    QLabel *m_tagline;
    QLabel *m_overview;
    QWidget *m_resumeGap;
    ResumeBar *m_resume;
};

// A row of the facts card.
struct DetailFactRow
{
    QString label;
    QString value;
};

// The panel of director, seasons, release and languages beside the header on a wide screen;
// hidden without rows.
class FactsCard final : public QWidget
{
    Q_OBJECT
public:
    explicit FactsCard(QWidget *parent = nullptr);
    // The rows of a record, in their order.
    static QList<DetailFactRow> rowsOf(const TmdbInfo &info);
    void show(const QList<DetailFactRow> &rows);
    int rowCount() const { return int(m_rows.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    QList<QWidget *> m_rowWidgets;
    QList<DetailFactRow> m_rows;
};

// The cast heading and a horizontal row of portraits with names and characters.
class CastRow final : public QWidget
{
    Q_OBJECT
public:
    using ImageUrl = DetailRules::ImageUrl;

    explicit CastRow(qreal gutter, QWidget *parent = nullptr);
    void show(const QList<CastMember> &cast, const ImageUrl &image);
    int entryCount() const { return m_count; }
    // The placeholder letter of a name: its first character, "?" when empty.
    static QString initialOf(const QString &name);

private:
    qreal m_gutter;
    QWidget *m_strip;
    int m_count = 0;
    QList<CastMember> m_cast;
};
