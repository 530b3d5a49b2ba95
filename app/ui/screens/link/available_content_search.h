#pragma once

#include "services/link/link_types.h"
#include "ui/kit/widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AppState;
class ContentLibrary;
class FocusTile;
class QLabel;
class QVBoxLayout;
class TvTextField;

// What the content browser is given: the request function, the profile and account it adds to
// every request, the device's label, Kids mode, the search-available mode, whether voice search
// starts at once, and the picture of an item's key.
struct ContentBrowserArgs
{
    std::function<QCoro::Task<LinkReply>(QJsonObject request)> request;
    QString profileId;
    QString accountId;
    QString deviceLabel;
    bool kidsMode = false;
    bool searchAvailable = true;
    bool startVoice = false;
    std::function<QWidget *(const QString &key, QWidget *parent)> picture;
};

// Until the phone's content browser is built: a search field and the results of what the device
// may show, sent as "remote-library-search" with "query" and "offset" (the next page through
// "More results"), and OK on a result as "remote-library-play" with "key". UI thread only.
class AvailableSearchBrowser final : public QWidget
{
    Q_OBJECT
public:
    explicit AvailableSearchBrowser(ContentBrowserArgs args, QWidget *parent = nullptr);

    TvTextField *field() const { return m_field; }
    // Searches for the text (as typing it would).
    void search(const QString &text);
    // The result rows' keys and the status line, for the screen's readers.
    QStringList keys() const;
    QString status() const;
    FocusTile *rowOf(const QString &key) const;

private:
    QCoro::Task<void> fetch(QString query, qint64 offset, int generation);
    QCoro::Task<void> play(QString key);
    void addRow(const QString &key, const QString &name, const QString &kind);
    void clearRows();
    void setStatus(const QString &text);
    QJsonObject withViewer(QJsonObject request) const;

    ContentBrowserArgs m_args;
    TvTextField *m_field;
    QLabel *m_status;
    QWidget *m_rows;
    QVBoxLayout *m_rowColumn;
    FocusTile *m_more = nullptr;
    QList<QPair<QString, FocusTile *>> m_rowTiles;
    QString m_query;
    qint64 m_nextOffset = 0;
    int m_generation = 0;
};

// The search sheet over what this device may show: 90 % of the height, on the Kids look's
// background in Kids mode, answered by a content library of its own. UI thread only.
class AvailableContentSheet final : public BottomSheet
{
    Q_OBJECT
public:
    static constexpr qreal kHeightShare = 0.9;

    AvailableContentSheet(AppState &state, QWidget *parent = nullptr);
    ~AvailableContentSheet() override;

    AvailableSearchBrowser *browser() const { return m_browser; }
    ContentLibrary &library() const { return *m_library; }
    bool chosen() const { return m_chosen; }
    // The request function the browser is given.
    QCoro::Task<LinkReply> answer(QJsonObject request);

private:
    bool stillCurrent() const;

    QPointer<AppState> m_state;
    std::unique_ptr<ContentLibrary> m_library;
    QString m_scope;
    bool m_chosen = false;
    AvailableSearchBrowser *m_browser = nullptr;
};

// Shows the search sheet over the context and gives, once it has closed, whether something was
// chosen and opened.
QCoro::Task<bool> openAvailableContentSearch(QWidget *context);
