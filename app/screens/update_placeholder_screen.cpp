#include "screens/update_placeholder_screen.h"

UpdatePlaceholderScreen::UpdatePlaceholderScreen(const QString &projectName, QWidget *parent) : QWidget(parent), m_projectName(projectName) {}

UpdatePlaceholderScreen::~UpdatePlaceholderScreen() = default;
