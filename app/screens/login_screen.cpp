#include "screens/login_screen.h"

LoginScreen::LoginScreen(QWidget *parent) : QWidget(parent) {}

LoginScreen::~LoginScreen() = default;
