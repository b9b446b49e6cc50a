#pragma once

#include <QString>
#include <QWidget>

class UpdatePlaceholderScreen : public QWidget
{
    Q_OBJECT
public:
    explicit UpdatePlaceholderScreen(const QString &projectName, QWidget *parent = nullptr);
    ~UpdatePlaceholderScreen() override;

private:
    QString m_projectName;
};
