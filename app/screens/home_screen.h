/*
 * Declares the bare widget that replaces LoginScreen after a successful sign-in.
 */
#pragma once

#include <QString>
#include <QWidget>

class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HomeScreen(QWidget *parent = nullptr);
    ~HomeScreen() override;

};
