#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;

// A scrolling text that the remote reads: it takes the focus, its vertical bar always shows, and
// Arrow Down / Up move the text 120 pixels and Page Down / Up 420 (repeats too), clamped to the
// text and eased over the theme's animation time. At an end the arrow that would go further
// hands the focus to the control beyond that end (when one is set) and the text stays; other keys
// pass on, as every key does before the text has been laid out. UI thread only.
class ReaderScroll final : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kLineStep = 120;
    static constexpr int kPageStep = 420;

    explicit ReaderScroll(QWidget *content, QWidget *parent = nullptr);

    // Where the text is heading (the running animation's end, else where it is).
    int target() const;
    int offset() const;
    int maximum() const;
    // The controls the focus goes to past the top and past the end.
    void setAbove(QWidget *widget) { m_above = widget; }
    void setBelow(QWidget *widget) { m_below = widget; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void moveBy(int delta);

    QVariantAnimation *m_anim;
    int m_target = 0;
    QWidget *m_above = nullptr;
    QWidget *m_below = nullptr;
};

// The frame of a reading page: the theme's background, a title bar with a back button and the
// title, then the reader over a centred column at most 860 units wide. Back (the button or the
// key) pops the page; the reader takes the focus when the page shows. UI thread only.
class ReaderFrame : public QWidget
{
    Q_OBJECT
public:
    QLabel *titleLabel() const { return m_title; }
    QPushButton *backButton() const { return m_back; }
    ReaderScroll *reader() const { return m_reader; }

protected:
    // title: already translated.
    ReaderFrame(const QString &title, QWidget *parent);

    // The column the page's content goes into.
    QVBoxLayout *column() const { return m_column; }
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QPushButton *m_back;
    ReaderScroll *m_reader;
    QVBoxLayout *m_column;
};
