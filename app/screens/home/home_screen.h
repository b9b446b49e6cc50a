#pragma once

#include "backend/user_profile.h"
#include "core/product_addresses.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class BlockingOverlay;
class HomeHeader;
class ProjectCard;
class ProjectGrid;
class QLineEdit;
class QStackedWidget;
class ScreenDialog;
namespace HomeDialogs {
class CreateProject;
}

// The signed-in user's screen: allowances, the project grid, creating, opening and deleting
// projects, the tutorial and sign-out. Opening it checks the SDK and the program's version and
// blocks the program with a dialog when either check fails.
class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HomeScreen(QWidget *parent = nullptr);
    ~HomeScreen() override;

    // The program's own version, compared with the newest one the backend names.
    static QString localVersion();

    const UserProfile &profile() const { return m_profile; }
    const QStringList &projectNames() const { return m_projectNames; }
    bool isBusy() const { return m_busy; }
    bool isCheckingToolchain() const { return m_checkingToolchain; }
    QString videoAddress() const { return m_videoAddress; }
    QString newestVersion() const { return m_newestVersion; }
    HomeHeader *header() const { return m_header; }
    ProjectGrid *grid() const { return m_grid; }
    QLineEdit *searchField() const { return m_search; }

    // What pressing the create card does.
    HomeDialogs::CreateProject *openCreateDialog();

Q_SIGNALS:
    // One of the four opening tasks finished (profile, toolchain, version, video); "profile"
    // again after each refresh.
    void openingTaskFinished(const QString &task);
    // The project list was loaded (or failed to load).
    void projectsLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Shown again after a screen above it went: reads the profile and the project list afresh.
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> fetchProfile();
    QCoro::Task<> checkToolchain();
    QCoro::Task<> checkVersion();
    QCoro::Task<> fetchVideoAddress();
    QCoro::Task<> showLogoOfBackend();
    QCoro::Task<> loadProjects();
    QCoro::Task<> createProject(QPointer<HomeDialogs::CreateProject> dialog);
    QCoro::Task<> openProject(QString name);
    QCoro::Task<> deleteProject(QString name, QPointer<ScreenDialog> dialog);
    QCoro::Task<> logout();
    QCoro::Task<> showProjectDetails(QPointer<ProjectCard> card, QString name);

    void askToDelete(const QString &name);
    void showFlutterNotInstalled();
    void showUpdateRequired(const QString &newestVersion);
    void openAddress(const QUrl &url);
    void setBusy(bool busy);
    void setCheckingToolchain(bool checking);
    void rebuildGrid();
    // Shows the cards that the search field's text finds.
    void applySearch();
    void updateColumns();

    ProductAddresses m_addresses;
    UserProfile m_profile;
    QStringList m_projectNames;
    bool m_busy = false;
    bool m_checkingToolchain = false;
    bool m_toolchainInstalled = false;
    bool m_shownBefore = false;
    QString m_videoAddress;
    QString m_newestVersion;

    HomeHeader *m_header;
    QLineEdit *m_search;
    QStackedWidget *m_gridStack;
    ProjectGrid *m_grid;
    BlockingOverlay *m_toolchainOverlay;
};
