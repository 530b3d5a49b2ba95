#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QWidget>

#include <optional>

#include "services/sources/provider_config.h"

class FocusTile;
class PageButton;
class QLabel;
class QScrollArea;
class ServerAddress;
class ServerAddressField;
class TvTextField;

// The film-and-series step: where films and series come from ("same", "separate", "library" or
// "off"). Opened after a first sign-in (afterSignIn: no Back), for a media server alone
// (libraryOnly: only the media-server form, then the program starts without a TV source) or to
// change the mode later (neither). It pops with true after a save and false from its Back
// button. UI thread only.
class VodLoginScreen final : public QWidget
{
    Q_OBJECT
public:
    VodLoginScreen(bool afterSignIn, bool libraryOnly, QWidget *parent = nullptr);
    ~VodLoginScreen() override;

    const QString &mode() const { return m_mode; }
    ProviderKind libraryKind() const { return m_libraryKind; }
    std::optional<bool> mainHasVod() const { return m_mainHasVod; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }

    // The Continue action.
    QCoro::Task<void> save();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> checkMainLogin();
    QCoro::Task<void> saveSteps();
    FocusTile *option(const QString &value, const QString &icon, const QString &title, const QString &subtitle);
    void choose(const QString &mode);
    void refresh();
    void showError(QString error);
    QString checkLine() const;
    void close(bool result);

    const bool m_afterSignIn;
    const bool m_libraryOnly;
    QString m_mode = QStringLiteral("same");
    ProviderKind m_libraryKind = ProviderKind::jellyfin;
    std::optional<bool> m_mainHasVod;
    bool m_followAnswer = false;
    bool m_hidePassword = true;
    bool m_busy = false;
    bool m_started = false;
    std::optional<QString> m_error;

    ServerAddress *m_address;
    QLabel *m_line;
    QMap<QString, FocusTile *> m_options;
    QMap<QString, QWidget *> m_faces;
    QMap<QString, QLabel *> m_radios;
    QWidget *m_chips;
    FocusTile *m_jellyfin;
    FocusTile *m_emby;
    QWidget *m_form;
    ServerAddressField *m_addressField;
    TvTextField *m_username;
    TvTextField *m_password;
    PageButton *m_showPassword;
    QLabel *m_message;
    PageButton *m_continue;
    QWidget *m_back = nullptr;
    QScrollArea *m_scroll;
};
