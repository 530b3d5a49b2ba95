#pragma once

#include "platform/server/http_server.h"
#include "services/signin/login_text_reader.h"
#include "services/signin/read_word.h"
#include "services/signin/setup_code.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TextRecognizer;
class Timers;

// The texts of the phone page and of every reply, in the interface language of the moment the
// owner made them. Six of them go to the page's script too (see page()). An immutable value.
struct LocalSetupWords
{
    QString title;
    QString intro;
    QString takePhoto;
    QString chooseFile;
    QString typeDetails;
    QString addressLabel;
    QString usernameLabel;
    QString passwordLabel;
    QString send;
    QString sending;
    QString sent;
    QString addressTaken;
    QString nothingFound;
    QString notSetupCode;
    QString failed;
    QString needAll;
    QString reading;
    QString review;
    QString noText;
};

// What a run reaches outside itself; empty members take the program's own (the system's
// interfaces, the any-address, the event loop's timers). Tests bind loopback and give the
// home address.
struct LocalSetupPlatform
{
    std::function<QCoro::Task<std::optional<QString>>()> homeAddress;
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 port = 0; // 0: one the system picks
    Timers *timers = nullptr;
    std::shared_ptr<TextRecognizer> recognizer; // reads the text of pictures; none: codes only
    HttpServerCaps caps;
};

// A short-lived web page on this device by which a phone on the home network hands over a TV
// login: "http://<home address>:<port>/<token>", the 22-character token the page's only
// protection. What the phone sends comes back through "extract", "details" and "picture"; every
// usable set-up code goes to onDetails, which is never waited for. A run lasts `life`, then the
// page stops answering. UI thread only.
class LocalSetupServer final : public QObject
{
    Q_OBJECT
public:
    using DetailsHandler = std::function<QCoro::Task<bool>(SetupCode)>;

    static constexpr int kMaxPosts = 40;
    static constexpr qint64 kMaxTextBytes = 8192;
    static constexpr qint64 kMaxPictureBytes = 20'971'520;

    LocalSetupServer(DetailsHandler onDetails, LocalSetupWords words,
                     std::chrono::milliseconds life = std::chrono::seconds(600), LocalSetupPlatform platform = {},
                     QObject *parent = nullptr);
    ~LocalSetupServer() override;

    // The page address of a new run (an earlier one is closed first), or none without a home
    // address or a listener.
    QCoro::Task<std::optional<QString>> start();
    // Ends the run: the page stops answering and open connections are cut. Harmless when closed.
    QCoro::Task<void> close();

    bool isRunning() const { return !m_token.isEmpty(); }
    int postCount() const { return m_posts; }

    // The home IPv4 address of this device's interfaces, or none.
    static QCoro::Task<std::optional<QString>> homeAddress();
    // The chosen address of (interface name, address) pairs in the system's order, or none.
    static std::optional<QString> pickHomeAddress(const QList<QPair<QString, QString>> &pairs);
    static bool isHomeAddress(const QString &text);
    // The phone page of a run.
    static QString page(const LocalSetupWords &words, const QString &token);
    // The names below "ocr/" the page may load.
    static const QStringList &assetNames();

private:
    static QCoro::Task<void> serve(QPointer<LocalSetupServer> self, std::shared_ptr<HttpExchange> exchange);
    QCoro::Task<void> handle(std::shared_ptr<HttpExchange> exchange);
    QCoro::Task<void> extract(std::shared_ptr<HttpExchange> exchange);
    QCoro::Task<void> details(std::shared_ptr<HttpExchange> exchange);
    QCoro::Task<void> picture(std::shared_ptr<HttpExchange> exchange);
    static QCoro::Task<void> endOfLife(QPointer<LocalSetupServer> self, quint64 run, Timers &timers,
                                       std::chrono::milliseconds life);
    void closeNow();
    void handOver(SetupCode code);
    Timers &timers() const;

    DetailsHandler m_onDetails;
    const LocalSetupWords m_words;
    const std::chrono::milliseconds m_life;
    LocalSetupPlatform m_platform;
    HttpServer *m_http = nullptr;
    QString m_token;
    int m_posts = 0;
    quint64 m_run = 0;
};

// The login details of a text a phone recognised, as readLoginDetails reads them.
LoginDetails extractSetupDetails(const QString &text, const QList<ReadWord> &words = {});
