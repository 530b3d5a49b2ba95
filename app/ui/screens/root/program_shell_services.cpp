#include "ui/screens/root/program_shell_services.h"

#include "ui/kit/navigation/navigation.h"

QCoro::Task<void> ProgramShellServices::openPlayer(QWidget *context, LivePlaylist playlist)
{
    if (playlist.items.isEmpty())
        co_return;
    PlayerPage page;
    page.startIndex = playlist.index;
    page.playlist = std::move(playlist.items);
    auto opening = Nav::openPlayer(context, std::move(page));
    co_await std::move(opening);
}
