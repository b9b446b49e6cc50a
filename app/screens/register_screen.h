#pragma once

#include <QString>
#include <QWidget>

class RegisterScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget *parent = nullptr);
    ~RegisterScreen() override;

};
