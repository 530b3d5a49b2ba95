#pragma once

#include <QWidget>

#include <functional>

class AccountStrip;
class AppState;
class DownWarning;
class HomeHeader;

// The header block of the tile and picture layouts, stretched to the list's width: the header
// and a gap of 16; the down warning and 16 while an extra TV account is not answering; the
// account strip and 22 while there are no pictures and something has been added. Its parts
// stay and are set again on every refresh. UI thread only.
class HomeHeaderBlock final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> onUsers;
        std::function<void()> onSettings;
        std::function<void()> onKids;
    };

    explicit HomeHeaderBlock(Actions actions, QWidget *parent = nullptr);

    void refresh(AppState &state, bool pictureLayout);

    HomeHeader *header() const { return m_header; }
    DownWarning *warning() const { return m_warning; }
    AccountStrip *strip() const { return m_strip; }

private:
    HomeHeader *m_header;
    QWidget *m_afterHeader;
    DownWarning *m_warning;
    QWidget *m_afterWarning;
    AccountStrip *m_strip;
    QWidget *m_afterStrip;
};
