/*
 * Runs the home screen. It opens with four independent tasks for the profile, the Flutter check,
 * the version and the tutorial address, and the check leads on to the first load of the project
 * list. The work happens in coroutines started without waiting for them, so they guard the screen
 * or card with a QPointer and test it after a wait. The grid is made from m_projectNames: creating
 * and deleting go through the store, then reload the names and rebuild the cards. Meanwhile m_busy
 * switches the grid to a progress page.
 */
#include "screens/home/home_screen.h"

#include "backend/account_service.h"
#include "backend/backend_client.h"
#include "backend/important_settings.h"
#include "core/compare_versions.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/platform.h"
#include "core/text.h"
#include "projects/flutter_sdk.h"
#include "projects/project_allowance.h"
#include "projects/project_store.h"
#include "screens/auth/login_screen.h"
#include "screens/home/home_dialogs.h"
#include "screens/home/home_header.h"
#include "screens/home/project_card.h"
#include "screens/home/project_grid.h"
#include "screens/home/project_grid_metrics.h"
#include "screens/widgets/blocking_overlay.h"
#include "screens/widgets/busy_indicator.h"
#include "screens/widgets/mounted.h"
#include "screens/widgets/screen_style.h"
#include "shell/navigator.h"
#include "shell/notice.h"
#include "shell/routes.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Called again once the backend is known, so the result reflects the client's configuration at the
// time of the call. Without a client an empty base address is passed.
ProductAddresses productAddresses()
{
    const BackendClient *client = BackendClient::instance();
    return client ? ProductAddresses::fromBuildAndEnvironment(client->config().baseUrl,
                                                              client->config().logoUrl)
                  : ProductAddresses::fromBuildAndEnvironment(QString());
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("homeHeading"));
    label->setFont(themeFont(ThemeFont::Poppins, 22, QFont::Bold));
    return label;
}

} // namespace

HomeScreen::HomeScreen(QWidget *parent) : QWidget(parent), m_addresses(productAddresses())
{
    setObjectName(QStringLiteral("homeScreen"));
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new HomeHeader(m_addresses.logo);
    layout->addWidget(m_header);

    // Everything under the header scrolls as one page: the grid grows with the projects, and
    // the headings stay reachable in a low window.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("homePage"));
    auto *content = new QVBoxLayout(page);
    content->setContentsMargins(24, 20, 24, 24);
    content->setSpacing(16);
    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(heading(QStringLiteral("Recent projects")), 1);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("projectSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search projects"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(260);
    ScreenStyle::dimPlaceholder(m_search);
    headingRow->addWidget(m_search, 0, Qt::AlignVCenter);
    content->addLayout(headingRow);

    // The page order is fixed: setBusy picks the grid as index 0 and the progress page as index 1.
    m_gridStack = new QStackedWidget;
    m_grid = new ProjectGrid;
    m_gridStack->addWidget(m_grid);
    auto *busyPage = new QWidget;
    auto *busyLayout = new QVBoxLayout(busyPage);
    busyLayout->addWidget(new BusyIndicator(Theme::accent, 40), 0, Qt::AlignCenter);
    m_gridStack->addWidget(busyPage);
    content->addWidget(m_gridStack);

    content->addWidget(heading(QStringLiteral("All Quelvo projects")));
    content->addStretch(1);
    auto *scroll = ScreenStyle::transparentScrollArea(page);
    scroll->setObjectName(QStringLiteral("projectScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll, 1);

    auto *overlayContent = new BusyIndicator(Theme::accent, 48);
    m_toolchainOverlay = new BlockingOverlay(Theme::blockingScrim, overlayContent, this);

    connect(m_search, &QLineEdit::textChanged, this, &HomeScreen::applySearch);
    connect(m_header, &HomeHeader::tutorialRequested, this,
            [this] { openAddress(QUrl(m_videoAddress)); });
    connect(m_header, &HomeHeader::logoutRequested, this, [this] { logout(); });

    // No names are loaded yet, so this puts up just the create card.
    rebuildGrid();
    setCheckingToolchain(true);
    showLogoOfBackend();
    // The four opening tasks start together once the screen is in its window.
    QTimer::singleShot(0, this, [this] {
        fetchProfile();
        checkToolchain();
        checkVersion();
        fetchVideoAddress();
    });
}

HomeScreen::~HomeScreen() = default;

QString HomeScreen::localVersion()
{
    return QStringLiteral(QUELVO_VERSION);
}

// Runs on opening and again when the screen comes back to the top. The signal is sent after a
// failed read too, so it means finished rather than succeeded.
QCoro::Task<> HomeScreen::fetchProfile()
{
    QPointer<HomeScreen> self(this);
    AccountService account;
    const ForScreen<std::optional<Row>> row = co_await awaitForScreen(
        self, account.fetchProfile(QStringLiteral("full_name, projects, credits")),
        QStringLiteral("Error fetching profile: "));
    // There are two levels of optional: an empty outer one means the read gave nothing usable and
    // the old profile stays, while an empty inner one means there is no row and the profile falls
    // back to its defaults.
    if (row) {
        m_profile = *row ? UserProfile::fromRow(**row) : UserProfile{};
        m_header->setProfile(m_profile);
    }
    if (self)
        Q_EMIT openingTaskFinished(QStringLiteral("profile"));
}

// The local backend hands over the logo's address when it has started, which may be after the
// first screen was shown.
QCoro::Task<> HomeScreen::showLogoOfBackend()
{
    BackendClient *client = BackendClient::instance();
    if (!client || client->hasBackend())
        co_return;
    QPointer<HomeScreen> self(this);
    try {
        co_await client->backendKnown();
    } catch (const std::exception &) {
        // The window shows why the program cannot start; the logo keeps its stand-in.
        co_return;
    }
    if (!isMounted(self))
        co_return;
    // All addresses are replaced, not only the logo's; the download and install handlers read
    // m_addresses when clicked and so use the new ones.
    m_addresses = productAddresses();
    m_header->setLogo(m_addresses.logo);
}

// Decides whether the project list is loaded or the user is told to install Flutter. A check that
// fails counts as not installed, because value_or(false) treats no answer as no.
QCoro::Task<> HomeScreen::checkToolchain()
{
    QPointer<HomeScreen> self(this);
    setCheckingToolchain(true);
    const ForScreen<bool> installed = co_await awaitForScreen(
        self, FlutterSdk::isInstalled(), QStringLiteral("Error checking Flutter: "));
    if (!isMounted(self))
        co_return;
    setCheckingToolchain(false);
    m_toolchainInstalled = installed.value_or(false);
    // The load is not awaited, so the signal below means that the check is over, not that the list
    // has arrived.
    if (m_toolchainInstalled)
        loadProjects();
    else
        showFlutterNotInstalled();
    Q_EMIT openingTaskFinished(QStringLiteral("toolchain"));
}

// Asks for an update only when the published version is greater: with 1.2.0 installed, 1.3.0 opens
// the dialog while 1.2.0 does not.
QCoro::Task<> HomeScreen::checkVersion()
{
    QPointer<HomeScreen> self(this);
    const QString failurePrefix = QStringLiteral("Error checking version: ");
    ImportantSettings settings;
    const ForScreen<QString> newest =
        co_await awaitForScreen(self, settings.newestVersion(), failurePrefix);
    if (newest) {
        m_newestVersion = *newest;
        // A comparison that throws is reported under the same prefix as a failed fetch, instead of
        // escaping from a coroutine that nobody awaits.
        try {
            if (compareVersions(m_newestVersion, localVersion()) > 0)
                showUpdateRequired(m_newestVersion);
        } catch (const std::exception &error) {
            showNotice(this, failurePrefix + errorString(error), NoticeKind::Error);
        }
    }
    if (self)
        Q_EMIT openingTaskFinished(QStringLiteral("version"));
}

QCoro::Task<> HomeScreen::fetchVideoAddress()
{
    QPointer<HomeScreen> self(this);
    try {
        ImportantSettings settings;
        const std::optional<QString> address = co_await settings.videoAddress();
        if (self && address)
            m_videoAddress = *address;
    } catch (const std::exception &error) {
        // Without the row the tutorial buttons open an empty address; nothing to tell the user.
        consoleLine(QStringLiteral("Tutorial video address not available: ") + errorString(error));
    }
    if (self)
        Q_EMIT openingTaskFinished(QStringLiteral("video"));
}

// Reads the names anew and rebuilds the grid, showing the progress page meanwhile. When listing
// fails, the earlier names and cards stay. projectsLoaded is sent either way, as long as the
// screen exists.
QCoro::Task<> HomeScreen::loadProjects()
{
    QPointer<HomeScreen> self(this);
    setBusy(true);
    ForScreen<QStringList> names = co_await awaitForScreen(
        self, ProjectStore::listProjects(), QStringLiteral("Error loading projects: "));
    if (!self)
        co_return;
    setBusy(false);
    if (names) {
        m_projectNames = std::move(*names);
        rebuildGrid();
    }
    Q_EMIT projectsLoaded();
}

// Starts from an empty grid and adds the create card first, then one card per name. Search and
// columns are applied last, since the new cells have been through neither.
void HomeScreen::rebuildGrid()
{
    m_grid->clear();
    auto *create = new CreateProjectCard;
    connect(create, &CreateProjectCard::clicked, this, [this] { openCreateDialog(); });
    m_grid->addCell(create);
    for (const QString &name : std::as_const(m_projectNames)) {
        auto *card = new ProjectCard(name);
        connect(card, &ProjectCard::openRequested, this,
                [this](const QString &project) { openProject(project); });
        connect(card, &ProjectCard::deleteRequested, this, &HomeScreen::askToDelete);
        m_grid->addCell(card);
        // Started per card and not awaited, so the names need not wait for slower details.
        showProjectDetails(card, name);
    }
    applySearch();
    updateColumns();
}

void HomeScreen::applySearch()
{
    // Both sides are lowered before comparing: a query of " Shop " becomes "shop" and finds
    // "my_shop".
    const QString query = trim(m_search->text()).toLower();
    // The create card always stays; a project shows when its name or description holds the
    // query, in any case.
    m_grid->filter([&query](const QWidget *cell) {
        // Null for the create card, which is not a ProjectCard, and null passes the filter.
        const auto *card = qobject_cast<const ProjectCard *>(cell);
        return !card || query.isEmpty() || card->projectName().toLower().contains(query) ||
               card->descriptionText().toLower().contains(query);
    });
}

// Takes the name by value because the coroutine can outlive the loop in rebuildGrid that started
// it, and a reload replaces the list that a reference would point into. The card is a QPointer
// since a rebuild can remove it during either wait.
QCoro::Task<> HomeScreen::showProjectDetails(QPointer<ProjectCard> card, QString name)
{
    // Each shows once it is known; a card gone by then drops it.
    try {
        const QDateTime time = co_await ProjectStore::projectTime(name);
        if (card)
            card->setLastModified(time);
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Could not read the time of project %1: %2")
                        .arg(name, errorString(error)));
    }
    const QString description = co_await ProjectStore::projectDescription(name);
    if (card) {
        card->setDescription(description);
        // A search typed before the description was known may find the card by it.
        if (!m_search->text().isEmpty())
            applySearch();
    }
}

void HomeScreen::updateColumns()
{
    m_grid->setColumns(ProjectGridMetrics::usableColumns(window()->width()));
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateColumns();
}

void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Has to be read before the flag is set, or the first showing would look like a return.
    const bool first = !m_shownBefore;
    m_shownBefore = true;
    // The opening tasks read everything once; a window restored by the system is not a screen
    // coming back.
    if (first || event->spontaneous())
        return;
    // Back on top: credits spent and projects made on the screens above show now. The list
    // exists only once the SDK check passed, and a load or creation that runs brings its own.
    fetchProfile();
    if (m_toolchainInstalled && !m_busy)
        loadProjects();
}

// A click on Create does not close the dialog by itself: createProject closes it on success and
// leaves it open for another try after a failure.
HomeDialogs::CreateProject *HomeScreen::openCreateDialog()
{
    auto *dialog = new HomeDialogs::CreateProject;
    QPointer<HomeDialogs::CreateProject> guard(dialog);
    connect(dialog->createButton(), &QPushButton::clicked, this,
            [this, guard] { createProject(guard); });
    dialog->openOver(this);
    return dialog;
}

// Creates the project, reloads the list and moves on to code generation. The screen and the dialog
// can both be gone after a wait, so each is tested again before use.
QCoro::Task<> HomeScreen::createProject(QPointer<HomeDialogs::CreateProject> dialog)
{
    if (!dialog || dialog->isBusy())
        co_return;
    QPointer<HomeScreen> self(this);
    // Taken before the first wait, so typing during the creation has no effect on it.
    const QString name = trim(dialog->nameField()->text());
    // Checked with the store's own rule, so that a name the dialog takes is one it can create.
    if (dialog->showProblem(ProjectStore::newNameProblem(name)))
        co_return;

    setBusy(true);
    dialog->setBusy(true);
    try {
        // The allowance is checked where it is kept: this screen's copy may be stale.
        const CreatedProject created = co_await createProjectWithAllowance(name);
        if (!self)
            co_return;
        // The count comes from the creation itself, so the header is updated without another
        // profile read.
        if (created.projectsLeft) {
            m_profile.projects = *created.projectsLeft;
            m_header->setProfile(m_profile);
        }
        if (const std::optional<QString> notice = created.allowanceNotice();
            notice && isMounted(self))
            showNotice(this, *notice, NoticeKind::Error);
        // Awaited before the dialog closes, so the list has been reloaded by the time the user
        // leaves for the next screen.
        co_await loadProjects();
        if (!isMounted(self))
            co_return;
        if (dialog)
            dialog->accept();
        if (Navigator *navigator = Navigator::of(this))
            navigator->pushNamed(Routes::codeGen, name);
    } catch (const NoProjectsLeft &) {
        // The refusal overrides the screen's own count, which may be out of date, so the header
        // shows 0 before the dialog explains.
        if (isMounted(self)) {
            m_profile.projects = 0;
            m_header->setProfile(m_profile);
            HomeDialogs::noProjectsLeft()->openOver(this);
        }
    } catch (const std::exception &error) {
        if (isMounted(self))
            showNotice(this, QStringLiteral("Error: ") + errorString(error), NoticeKind::Error);
    }
    if (!self)
        co_return;
    // Reached after success and after both handlers, so neither the screen nor a surviving dialog
    // stays busy. After a success loadProjects has already reset the screen, and doing it twice
    // changes nothing.
    setBusy(false);
    if (dialog)
        dialog->setBusy(false);
}

// A project with generated code opens at the update route, one without at code generation. An
// inspection that fails leaves the flag false, so it leads to code generation as well.
QCoro::Task<> HomeScreen::openProject(QString name)
{
    QPointer<HomeScreen> self(this);
    bool generated = false;
    try {
        generated = co_await ProjectStore::hasGeneratedCode(name);
    } catch (const std::exception &error) {
        consoleLine(
            QStringLiteral("Could not inspect project %1: %2").arg(name, errorString(error)));
    }
    if (!isMounted(self))
        co_return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->pushNamed(generated ? Routes::update : Routes::codeGen, name);
}

void HomeScreen::askToDelete(const QString &name)
{
    ScreenDialog *dialog = HomeDialogs::deleteProject(name);
    QPointer<ScreenDialog> guard(dialog);
    QPushButton *remove = dialog->button(QStringLiteral("Delete"));
    // The raw button pointer is used only while its click is being delivered, when the dialog that
    // holds it still exists. The deletion outlasts the click, so it gets the QPointer instead.
    connect(remove, &QPushButton::clicked, this, [this, name, guard, remove] {
        // One deletion per dialog.
        remove->setEnabled(false);
        deleteProject(name, guard);
    });
    dialog->openOver(this);
}

// After a successful deletion the list is reloaded before the dialog closes, so the dialog covers
// the change. After a failure the dialog closes at once and the grid is left as it was.
QCoro::Task<> HomeScreen::deleteProject(QString name, QPointer<ScreenDialog> dialog)
{
    QPointer<HomeScreen> self(this);
    const bool deleted = co_await awaitForScreen(self, ProjectStore::deleteProject(name),
                                                 QStringLiteral("Error deleting project: "));
    if (!deleted) {
        if (dialog)
            dialog->reject();
        co_return;
    }
    co_await loadProjects();
    if (!self)
        co_return;
    if (dialog)
        dialog->accept();
    if (isMounted(self))
        showNotice(this, QStringLiteral("Project \"%1\" deleted successfully").arg(name),
                   NoticeKind::Success);
}

QCoro::Task<> HomeScreen::logout()
{
    QPointer<HomeScreen> self(this);
    AccountService account;
    try {
        co_await account.signOut();
    } catch (const std::exception &error) {
        // The local session is gone already; the screen stays as it is.
        consoleLine(QStringLiteral("Sign-out failed: ") + errorString(error));
        co_return;
    }
    if (!isMounted(self))
        co_return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->replace(new LoginScreen);
}

// The handlers read the addresses when clicked, so a tutorial address that arrives after the
// dialog has opened is still used.
void HomeScreen::showFlutterNotInstalled()
{
    ScreenDialog *dialog = HomeDialogs::flutterNotInstalled();
    connect(dialog->button(QStringLiteral("Recommended Tutorial")), &QPushButton::clicked, this,
            [this] { openAddress(QUrl(m_videoAddress)); });
    connect(dialog->button(QStringLiteral("Download Flutter")), &QPushButton::clicked, this,
            [this] { openAddress(m_addresses.flutterInstallGuide); });
    dialog->openOver(this);
}

void HomeScreen::showUpdateRequired(const QString &newestVersion)
{
    ScreenDialog *dialog = HomeDialogs::updateRequired(newestVersion);
    connect(dialog->button(QStringLiteral("Download Update")), &QPushButton::clicked, this,
            [this] { openAddress(m_addresses.downloadPage); });
    dialog->openOver(this);
}

// The platform may have no opener; the address then goes to the console, so that the click leaves
// a trace.
void HomeScreen::openAddress(const QUrl &url)
{
    if (UrlOpener *opener = Platform::urlOpener())
        opener->openUrl(url);
    else
        consoleLine(QStringLiteral("No URL opener to open ") + url.toString());
}

// Sets the flag that showEvent consults before reloading, and the visible page with it, so the two
// cannot disagree.
void HomeScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_gridStack->setCurrentIndex(busy ? 1 : 0);
}

void HomeScreen::setCheckingToolchain(bool checking)
{
    m_checkingToolchain = checking;
    m_toolchainOverlay->setActive(checking);
}
