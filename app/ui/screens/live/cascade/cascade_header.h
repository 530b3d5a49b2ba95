#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class ViewButton;

// "Live TV", chevrons and the group (and channel): the last part is the current one.
// UI thread only.
class CascadeBreadcrumb final : public QWidget
{
public:
    CascadeBreadcrumb();
    void setParts(QStringList parts);
    const QStringList &parts() const { return m_parts; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_parts;
};

// The cascade's header (object name "cascade-header"). Wide: the wordmark, a rule, "Live TV",
// the View button and the breadcrumb. Narrow: "Live TV", the breadcrumb, the View button
// (label-less when compact) and, off a TV, the "TV Guide" control. UI thread only.
class CascadeHeader final : public QWidget
{
public:
    struct Options
    {
        bool narrow = false;
        bool compact = false; // the narrow View and TV Guide controls show their icons only
        int gutter = 0;
        std::function<void()> pickView;
        std::function<void()> openGuide;
    };

    explicit CascadeHeader(Options options);

    ViewButton *viewButton() const { return m_viewButton; }
    CascadeBreadcrumb *breadcrumb() const { return m_breadcrumb; }

private:
    ViewButton *m_viewButton;
    CascadeBreadcrumb *m_breadcrumb;
};

// The step trail "Categories", "Channels", "Watch" with the current step, under the header;
// an empty strip of no height on a screen less than 480 tall.
QWidget *cascadeStepTrail(int current, bool narrow, int gutter);
