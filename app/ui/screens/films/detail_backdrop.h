#pragma once

#include <QWidget>

class NetImage;

// The picture behind the top of the detail page: cropped to cover, anchored at the top, under
// a darkening towards the text (left to right on a wide screen, else towards the bottom) and a
// fade into the background from 55 % of its height. The page moves it and fades it while its
// list scrolls. UI thread only.
class DetailBackdrop final : public QWidget
{
    Q_OBJECT
public:
    explicit DetailBackdrop(QWidget *parent = nullptr);

    void setUrl(const QString &url);
    QString url() const;
    void setWide(bool wide);
    // 1: fully shown; 0: only the background.
    void setVisibility(double visibility);
    double visibility() const { return m_visibility; }
    NetImage *picture() const { return m_picture; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Shade;

    NetImage *m_picture;
    Shade *m_shade;
    bool m_wide = true;
    double m_visibility = 1;
};
