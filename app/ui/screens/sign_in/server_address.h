#pragma once

#include "ui/kit/widgets/tv_text_field.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class PageButton;
class QMenu;

// The model of a server address box: the text without any scheme and a separate choice between
// "http://" and "https://". A scheme typed or pasted into the text moves over to the choice;
// until a scheme was typed, pasted, stored or picked, the choice follows the text: plain HTTP
// for home-network addresses, HTTPS for everything else. Owned by the screen that makes it.
// UI thread only.
class ServerAddress final : public QObject
{
    Q_OBJECT
public:
    // A stored address with its scheme is split into text and choice at once.
    explicit ServerAddress(const QString &initial = {}, QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    // Replaces the text as typing does: a leading scheme moves to the choice.
    void setText(const QString &text);
    bool plainHttp() const { return m_plainHttp; }
    bool schemeChosen() const { return m_schemeChosen; }
    bool menuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool open) { m_menuOpen = open; }

    // The trimmed text behind its scheme word and "://"; empty for a blank box. Nothing else is
    // checked: a text still holding another scheme, a path or a query passes unchanged.
    QString full() const;
    // The user's choice; the text no longer changes it.
    void pick(bool plainHttp);
    // Empties the box and brings back the automatic choice.
    void clear();

Q_SIGNALS:
    void textChanged(const QString &text);
    void plainHttpChanged(bool plainHttp);

private:
    void follow();
    void setPlainHttp(bool on);

    QString m_text;
    bool m_plainHttp = false;
    bool m_schemeChosen = false;
    bool m_menuOpen = false;
};

// The scheme button in front of the address text: a home icon and "http://" or a lock icon and
// "https://"; it opens the menu "http://  Home network" / "https://  Internet" whose entry of
// the current choice is checked and focused. UI thread only.
class SchemePicker final : public QWidget
{
    Q_OBJECT
public:
    explicit SchemePicker(ServerAddress &address, QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    PageButton *button() const { return m_button; }
    QMenu *menu() const { return m_menu; }
    void toggleMenu();

private:
    void refresh();

    ServerAddress &m_address;
    PageButton *m_button;
    QMenu *m_menu;
    bool m_active = true;
};

// The address row: the scheme button, then the text field labelled "Local or web address".
// enabled only governs the scheme button; the text field stays editable. UI thread only.
class ServerAddressField final : public QWidget
{
    Q_OBJECT
public:
    ServerAddressField(ServerAddress &address, QWidget *parent = nullptr);

    void setActive(bool enabled) { m_picker->setActive(enabled); }
    void setAutofocus(bool on) { m_field->setAutofocus(on); }
    void setHideTypeHint(bool on) { m_field->setHideHint(on); }
    void setTextInputAction(TvTextField::Action action) { m_field->setTextInputAction(action); }
    void setOnSubmitted(std::function<void(const QString &)> f) { m_field->setOnSubmitted(std::move(f)); }

    TvTextField *field() const { return m_field; }
    SchemePicker *picker() const { return m_picker; }

private:
    ServerAddress &m_address;
    SchemePicker *m_picker;
    TvTextField *m_field;
};
