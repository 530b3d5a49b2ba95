#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class Profile;
class QPainter;

// The round coloured initial of a profile: a circle in the profile's colour with the first
// user-perceived character of its name (a combined emoji stays whole) in upper case, white and
// heaviest, at 0.42 of the diameter; an empty name gives an empty circle. UI thread only.
class ProfileAvatar final : public QWidget
{
    Q_OBJECT
public:
    // The profile colours in order; a colour number picks one modulo 8.
    static const QList<QColor> &colours();
    static QColor colourOf(int colour);
    // The first user-perceived character of the name in upper case; empty for an empty name.
    static QString initialOf(const QString &name);
    // Paints the avatar of the name and colour number filling the box's smaller side.
    static void paint(QPainter &painter, const QRectF &box, const QString &name, int colour);

    // size: the diameter in design units (multiplied by the interface scale).
    ProfileAvatar(const Profile &profile, qreal size, QWidget *parent = nullptr);
    ProfileAvatar(QString name, int colour, qreal size, QWidget *parent = nullptr);

    void setProfile(const QString &name, int colour);
    const QString &name() const { return m_name; }
    int colour() const { return m_colour; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_colour;
    qreal m_size;
};
