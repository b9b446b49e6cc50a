/*
 * A plain widget that keeps the name of the project it is constructed with.
 */
#pragma once

#include <QString>
#include <QWidget>

class CodeGenScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CodeGenScreen(const QString &projectName, QWidget *parent = nullptr);
    ~CodeGenScreen() override;

private:
    QString m_projectName;
};
