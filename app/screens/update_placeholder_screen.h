#pragma once

#include <QString>
#include <QWidget>

// What the route "/update" shows until the project workspace exists: the project's name and
// where it lives, and the way back to the projects.
class UpdatePlaceholderScreen : public QWidget
{
    Q_OBJECT
public:
    explicit UpdatePlaceholderScreen(const QString &projectName, QWidget *parent = nullptr);
    ~UpdatePlaceholderScreen() override;

    QString projectName() const { return m_projectName; }

private:
    QString m_projectName;
};
