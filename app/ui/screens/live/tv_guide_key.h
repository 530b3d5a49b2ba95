#pragma once

#include <QWidget>

class QKeyEvent;

// Whether a key event asks for the guide: a first key-down of the remote's GUIDE key, or of G
// while the focused widget (none counts) is not, and lies inside no, editable text field.
bool isTvGuideKey(const QKeyEvent *event, const QWidget *focused);

// Opens Live TV in the guide grid from anywhere: closes every page above the shell and posts
// the one shared "guide" request. Refused (false) without a page stack above the view, before
// the program is ready, while the profile chooser shows, in Kids mode and without a live
// source. UI thread only.
bool openTvGuide(QWidget *context);

// Wraps a page: a guide key that no widget inside took opens the guide. It never takes focus.
// UI thread only.
class TvGuideKey final : public QWidget
{
    Q_OBJECT
public:
    explicit TvGuideKey(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_child;
};
