#include "main.h"

#include "i18n.h"
#include "native_licences.h"
#include "platform/detach.h"
#include "platform/motion_preference.h"
#include "platform/platform_services.h"
#include "platform/secure/secure_storage_service.h"
#include "services/device.h"
#include "services/kids/signed_kids_catalogue.h"
#include "services/metadata/tmdb_client.h"
#include "services/recording/program_recorder.h"
#include "services/updates/maker_crash_reporter.h"
#include "services/updates/signed_update_service.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "state/movie_database.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/focus_highlight_mode.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/root/error_hooks.h"
#include "ui/screens/root/program_shell_services.h"
#include "ui/screens/root/root_screens.h"
#include "ui/screens/root/root_view.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <utility>

namespace {

// The services the program gives its state beyond the defaults: the movie-database service and
// its client maker, the update service, the crash reporter, the recorder and the reviewed-video
// list.
AppStateParts programParts()
{
    AppStateParts parts;
    MovieDatabase::useProgramParts(parts, TmdbClientOptions{});
    parts.updates = programUpdateService();
    parts.crashReporter = std::make_unique<MakerCrashReporter>();
    parts.recorder = std::make_unique<ProgramRecorder>();
    parts.kidsCatalogue = programKidsCatalogue();
    return parts;
}

// The whole program inside the window: the owners of the interface language, the screen scale,
// the theme and the platform's motion request, the one state object, the error hooks, the
// services of the shell and the sign-in pages and the view tree under the state's scope. The view tree goes first, then the
// state, then the owners.
class ProgramView final : public QWidget
{
public:
    explicit ProgramView(QWidget *parent)
        : QWidget(parent), m_language(std::make_unique<I18n>()), m_scale(std::make_unique<UiScale>()),
          m_theme(std::make_unique<ThemeState>()), m_highlight(std::make_unique<FocusHighlightMode>()),
          m_motion(std::make_unique<MotionPreference>()),
          m_state(std::make_unique<AppState>(programParts())),
          m_hooks(std::make_unique<ErrorHooks>(m_state->crashReporter())),
          m_shellServices(std::make_unique<ProgramShellServices>()),
          m_signInServices(std::make_unique<ProgramSignInServices>())
    {
        setObjectName(QStringLiteral("rootView"));
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, N3::bg());
        colours.setColor(QPalette::WindowText, N3::text());
        setPalette(colours);
        m_state->appearance().useLanguage(*m_language);
        m_scale->followSettings(&m_state->settings());
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_scope = new AppScope(*m_state, this);
        m_root = new RootView(programRootScreens(*m_shellServices, *m_signInServices), m_scope);
        m_scope->layout()->addWidget(m_root);
        layout->addWidget(m_scope);

        m_notice = new QLabel(this);
        m_notice->setObjectName(QStringLiteral("secureStorageNotice"));
        m_notice->setAlignment(Qt::AlignCenter);
        m_notice->setWordWrap(true);
        m_notice->setStyleSheet(QStringLiteral("color:%1;background:%2;padding:8px;")
                                    .arg(N3::text().name(), N3::surface2().name()));
        m_notice->hide();
    }

    ~ProgramView() override
    {
        delete m_scope;
        m_hooks.reset();
        m_state.reset();
    }

    AppState &state() const { return *m_state; }
    QLabel *notice() const { return m_notice; }

    // The boot starts once the window shows: a view that never shows never starts one.
    void startWhenShown(std::function<void()> start) { m_start = std::move(start); }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (m_start)
            std::exchange(m_start, {})();
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int h = m_notice->heightForWidth(width());
        m_notice->setGeometry(0, height() - h, width(), h);
        m_notice->raise();
    }

private:
    std::unique_ptr<I18n> m_language;
    std::unique_ptr<UiScale> m_scale;
    std::unique_ptr<ThemeState> m_theme;
    std::unique_ptr<FocusHighlightMode> m_highlight;
    std::unique_ptr<MotionPreference> m_motion;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ErrorHooks> m_hooks;
    std::unique_ptr<ProgramShellServices> m_shellServices;
    std::unique_ptr<ProgramSignInServices> m_signInServices;
    AppScope *m_scope = nullptr;
    RootView *m_root = nullptr;
    QLabel *m_notice = nullptr;
    std::function<void()> m_start;
};

// Tells the user once, at start, when no credential store answers: the player keeps working,
// it only cannot remember sign-ins.
QCoro::Task<void> reportSecureStorage(QPointer<QLabel> notice)
{
    auto *service = PlatformServices::get<SecureStorageService>(PlatformServices::Slot::SecureStorage);
    const std::shared_ptr<SecureStore> store = service ? service->store() : nullptr;
    bool available = false;
    if (store) {
        auto probe = store->probe();
        available = co_await std::move(probe);
    }
    if (!available && notice) {
        notice->setText(Luro::tr(secureStorageUnavailableMessage()));
        notice->show();
        if (QWidget *view = notice->parentWidget())
            notice->setGeometry(0, view->height() - notice->heightForWidth(view->width()), view->width(),
                                notice->heightForWidth(view->width()));
    }
}

// The device is known before the boot starts, so the budget it reads is the device's.
QCoro::Task<void> startProgram(QPointer<ProgramView> view)
{
    auto detect = Device::detect();
    co_await std::move(detect);
    if (view)
        view->state().startBoot();
}

} // namespace

QWidget *luroMain(QWidget *window, const QStringList &arguments)
{
    Q_UNUSED(arguments);
    if (!window)
        return nullptr;
    // An arrow key while nothing has focus focuses the first item of the screen.
    static QPointer<FocusFromNothingFilter> focusFilter;
    if (!focusFilter && qApp) {
        focusFilter = new FocusFromNothingFilter(qApp);
        qApp->installEventFilter(focusFilter);
    }

    // The playback notices join the licence page's entries before the first screen.
    registerNativeLicences();

    auto *view = new ProgramView(window);
    // The artwork cache of the program, within the device's picture budget.
    auto *art = new ArtCache(programArtCacheConfig(Device::budget().imageCacheBytes),
                             std::make_unique<HttpArtFetcher>());
    art->setParent(view);
    setProgramArtCache(art);

    QPointer<ProgramView> shown(view);
    view->startWhenShown([shown] { detach(startProgram(shown), QStringLiteral("Start")); });
    detach(reportSecureStorage(view->notice()), QStringLiteral("Secure storage check"));
    return view;
}
