#pragma once

#include "screens/widgets/card_frame.h"

#include <QDateTime>
#include <QTimer>

class ElidedLabel;
class QLabel;
class QPushButton;

// One project in the home screen's grid: its name, its description (none until it is known, and
// none for a project without one), its age, and a delete button. A click, or Enter or Space on
// the focused card, opens the project; the delete button, pressing and holding, or Delete asks to
// delete it.
class ProjectCard : public CardFrame
{
    Q_OBJECT
public:
    explicit ProjectCard(const QString &projectName, QWidget *parent = nullptr);

    QString projectName() const { return m_projectName; }
    void setLastModified(const QDateTime &time);
    QString lastModifiedText() const;
    void setDescription(const QString &description);
    QString descriptionText() const;
    QPushButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void openRequested(const QString &projectName);
    void deleteRequested(const QString &projectName);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_projectName;
    ElidedLabel *m_description;
    QLabel *m_modified;
    QPushButton *m_delete;
    QTimer m_holdTimer;
    bool m_held = false;
};

// The first cell of the grid: a click, Enter or Space opens the Create New Project dialog.
class CreateProjectCard : public CardFrame
{
    Q_OBJECT
public:
    explicit CreateProjectCard(QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The round blue badge with the project icon that both kinds of card show.
QWidget *projectBadge(int diameter, QWidget *parent = nullptr);
