#pragma once

#include <QObject>

class QProcess;

// Whether the platform asks programs to leave out animations. On Linux it follows the desktop's
// animation switch (GSettings "org.gnome.desktop.interface enable-animations"), read by a child
// process so the UI thread never waits for it; with no desktop answering the value is false.
// While an owner lives, reduced() reads the newest one; with none it is false. changed() follows
// every change of the value. UI thread only.
class MotionPreference final : public QObject
{
    Q_OBJECT
public:
    enum class Source { desktop, none };

    // A desktop source starts reading at once; none keeps the value at false until set().
    explicit MotionPreference(Source source = Source::desktop, QObject *parent = nullptr);
    ~MotionPreference() override;

    // The owner reduced() reads, or null.
    static MotionPreference *current();
    // The value of the newest owner; false with none.
    static bool reduced();

    bool value() const { return m_reduced; }
    // Sets the value as the platform would (tests, and the desktop reader).
    void set(bool reduced);

Q_SIGNALS:
    void changed(bool reduced);

private:
    void readDesktop();
    void takeLines(QProcess *process);

    bool m_reduced = false;
    QProcess *m_monitor = nullptr;
};
