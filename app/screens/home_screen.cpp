/*
 * Supplies an empty widget; the constructor only passes its parent on.
 */
#include "screens/home_screen.h"

HomeScreen::HomeScreen(QWidget *parent) : QWidget(parent) {}

HomeScreen::~HomeScreen() = default;
