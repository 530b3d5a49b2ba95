#pragma once

#include "ui/screens/root/root_screens.h"

#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppRoot;
class Navigator;
class PlayerPageHost;
class StorageStatusHost;

// The application view: the program's one navigator with AppRoot as its first page, held by the
// page host on which the player opens, wrapped in the layers every page shares, from the outside
// in: the background, the TV safe inset, the interface scale's rebuild, the arrow-key focus
// group, the storage banner, the reminder pop-up, the link receiver and the guide key. It sets the interface scale from its size, the
// locale from the language and the stored region and the window's layout direction from the
// language (right to left in Arabic), and builds everything again when the interface
// language's rebuild counter moves.
//
// Keys that no page took: Escape (also repeated) pops the top page where the page allows it;
// Select opens the on-screen keyboard when a text field has focus and otherwise activates the
// focused control; Enter always activates; G opens the guide (see TvGuideKey). Keys that come to
// the window while nothing has focus are taken by the same rules.
//
// It must be made under an AppScope. UI thread only.
class RootView final : public QWidget
{
    Q_OBJECT
public:
    RootView(RootScreens screens, QWidget *parent);
    ~RootView() override;

    Navigator *navigator() const { return m_navigator; }
    // The page stack's host, on which the player pages open.
    PlayerPageHost *pageHost() const { return m_pages; }
    AppRoot *appRoot() const { return m_root; }
    StorageStatusHost *storageHost() const { return m_storage; }
    const RootScreens &screens() const { return m_screens; }
    // The screens of the root view above the widget, or null.
    static const RootScreens *screensOf(const QWidget *widget);

    // The locale of the interface by name: the language with the stored region as its country
    // ("de_AT"), when the region is one of two letters; the language alone ("de") otherwise, also
    // before the settings open.
    static QString localeNameFor(const QLocale &language, const std::optional<QString> &regionCode);
    const QString &localeName() const { return m_localeName; }
    // The editable text field that holds the keyboard focus, or null.
    static QWidget *focusedTextField();

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    // The on-screen keyboard was asked for the field.
    void keyboardRequested(QWidget *field);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void applyDirection();
    void placeInset();
    void scaleChanged();
    void rebuildAfterFrame();
    bool activateFocused();
    bool handleKey(QKeyEvent *event);

    RootScreens m_screens;
    QWidget *m_frame = nullptr;
    PlayerPageHost *m_pages = nullptr;
    Navigator *m_navigator = nullptr;
    AppRoot *m_root = nullptr;
    StorageStatusHost *m_storage = nullptr;
    QPointer<QWidget> m_window; // watched for keys while nothing has focus
    QString m_localeName;
    double m_builtScale = 0;
    bool m_rebuildQueued = false;
};
