#pragma once

#include "backend/app_template.h"
#include "backend/user_profile.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class AiCodeService;
class BlockingOverlay;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class ScreenDialog;
class TemplateCard;

// The screen of "/code-gen": the user describes the app or picks a ready-made one, and one
// generation writes it into the project; on success the workspace takes the screen's place.
class CodeGenScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CodeGenScreen(const QString &projectName, QWidget *parent = nullptr);
    ~CodeGenScreen() override;

    QString projectName() const { return m_projectName; }
    // The folder the screen's AI service is bound to.
    QString projectFolder() const;
    QString greeting() const;
    qint64 credits() const { return m_credits; }
    QString creditsText() const;
    bool isBusy() const { return m_busy; }
    QString status() const { return m_status; }
    QString buildTarget() const { return m_buildTarget; }
    bool templatesLoading() const { return m_templatesLoading; }
    const QList<AppTemplate> &templates() const { return m_templates; }
    // The templates the strip shows for the current search.
    QList<AppTemplate> visibleTemplates() const;

    QPlainTextEdit *descriptionField() const { return m_description; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *targetSelector() const { return m_target; }
    QPushButton *generateButton() const { return m_generate; }

    // What tapping a template card does.
    ScreenDialog *openTemplateDetails(const AppTemplate &appTemplate);

Q_SIGNALS:
    // One of the three reads started on opening finished (profile, credits, templates).
    void openingReadFinished(const QString &read);
    // A generation ended (successfully or not) or was refused for want of credits.
    void generationFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The parts of the screen, top to bottom.
    QWidget *buildTitleBar();
    QWidget *buildRequestCard();
    QWidget *buildTemplatesSection();
    QWidget *buildStatusBox();

    QCoro::Task<> fetchProfile();
    QCoro::Task<> fetchCredits();
    QCoro::Task<> fetchTemplates();
    QCoro::Task<> generate(QString description);

    void setBusy(bool busy);
    void setStatus(const QString &status);
    void setTemplatesLoading(bool loading);
    // One card per template, made when the templates arrive.
    void rebuildCards();
    // Shows the cards that match the search, or the loading or "No App available" page.
    void showTemplates();
    void updateWidths();
    void updateDescriptionHeight();

    QString m_projectName;
    std::shared_ptr<AiCodeService> m_ai;
    UserProfile m_profile;
    qint64 m_credits = 0;
    bool m_busy = false;
    bool m_starting = false;
    QString m_status;
    QString m_buildTarget = QStringLiteral("apk");
    QList<AppTemplate> m_templates;
    bool m_templatesLoading = false;

    QLabel *m_creditsBadge;
    QLabel *m_greeting;
    QFrame *m_requestCard;
    QPlainTextEdit *m_description;
    QComboBox *m_target;
    QPushButton *m_generate;
    QWidget *m_templatesSection;
    QLineEdit *m_search;
    QStackedWidget *m_strip;
    QHBoxLayout *m_cardsRow;
    QList<TemplateCard *> m_cards;
    QScrollArea *m_scroll;
    QLabel *m_statusBox;
    BlockingOverlay *m_overlay;
};
