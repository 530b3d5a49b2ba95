#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class Spinner;

// The look of one multiview tile inside its focus tile: on the surface colour with rounded
// corners and a border (the accent while focused, faint white on the tile with sound), and one
// of four faces: "Add a channel", a spinner, an error icon, or the picture with a label of the
// sound and the channel's name at its lower left. UI thread only.
class MultiviewTileFace final : public QWidget
{
    Q_OBJECT
public:
    enum class Face { empty, loading, failed, picture };

    explicit MultiviewTileFace(QWidget *parent = nullptr);

    // The picture's view is placed inside the border; the face does not own it.
    void showFace(Face face, const QString &name, bool sound, QWidget *picture);
    void setFocused(bool on);

    Face face() const { return m_face; }
    bool sound() const { return m_sound; }
    bool focusedLook() const { return m_focused; }
    // The label's box (tests look at its pixels).
    QRect labelRect() const;
    static constexpr int kBorder = 3;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    Face m_face = Face::empty;
    QString m_name;
    bool m_sound = false;
    bool m_focused = false;
    Spinner *m_spinner;
    QPointer<QWidget> m_picture;
    QWidget *m_label;
};
