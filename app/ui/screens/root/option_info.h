#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QTimer;

// The help of one option: its English title as the settings write it, the help text (English,
// translated when shown) and the help guide that tells more, if any.
struct OptionHelp
{
    QString title;
    QString text;
    std::optional<QString> guide;
};

// The help of an option: a small dialog with its help text and, where a help guide tells more,
// "Open the guide". It opens on the context-menu key or F10 while the option has focus, on a
// long press, and from the information button beside the title. Everything is keyed by the
// option's English title. UI thread only.
class OptionInfo final : public QWidget
{
    Q_OBJECT
public:
    // How long a press must last to open the help.
    static constexpr int kLongPressMs = 500;

    // Every option with help, in lookup order.
    static const QList<OptionHelp> &helpMap();
    // The help of a title; "Home card 1" to "Home card 3" share the help of "Home card".
    static std::optional<OptionHelp> infoFor(const QString &title);
    // Shows the help dialog of the title (its heading the title given) and completes when it
    // closes; nothing for a title without help.
    static QCoro::Task<void> showHelp(QWidget *context, QString title);

    // The option's view with its help keys, or the view alone when the title has no help.
    static QWidget *wrap(const QString &title, QWidget *view, bool longPress = false);
    // The title for a list row: the translated title alone when it has no help and no extra is
    // given, else a row of the title, the information button (with help) and the extra.
    static QWidget *titleWith(const QString &title, QWidget *extra = nullptr, QWidget *parent = nullptr);
    // The information button: a small icon out of focus traversal that opens the help.
    static QWidget *button(const QString &title, QWidget *parent = nullptr);
    // Gives an option view of a generic list its help: the first title of the map whose
    // translation is the view's title text exactly (a button's text, or the text of its child
    // label named "optionTitle"); the view unchanged when none fits or it already has help.
    static QWidget *autoHelp(QWidget *view);

    const QString &title() const { return m_title; }
    QWidget *view() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    OptionInfo(QString title, QWidget *view, bool longPress);
    void follow(QObject *object);
    void open();

    QString m_title;
    QWidget *m_view;
    bool m_longPress;
    QTimer *m_hold = nullptr;
};
