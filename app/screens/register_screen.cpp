#include "screens/register_screen.h"

RegisterScreen::RegisterScreen(QWidget *parent) : QWidget(parent) {}

RegisterScreen::~RegisterScreen() = default;
