#pragma once

#include "services/link/link_types.h"
#include "ui/kit/widgets/bottom_sheet.h"
#include "ui/screens/remote/remote_content_browser.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class AppState;
class ContentLibrary;

// The search sheet over what this device may show: 90 % of the height, on the Kids look's
// background in Kids mode, answered by a content library of its own. UI thread only.
class AvailableContentSheet final : public BottomSheet
{
    Q_OBJECT
public:
    static constexpr qreal kHeightShare = 0.9;

    AvailableContentSheet(AppState &state, QWidget *parent = nullptr);
    ~AvailableContentSheet() override;

    RemoteContentBrowser *browser() const { return m_browser; }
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
    RemoteContentBrowser *m_browser = nullptr;
};

// Shows the search sheet over the context and gives, once it has closed, whether something was
// chosen and opened.
QCoro::Task<bool> openAvailableContentSearch(QWidget *context);
