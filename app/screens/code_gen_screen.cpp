/*
 * Construction stores the project name and hands the parent to QWidget.
 */
#include "screens/code_gen_screen.h"

CodeGenScreen::CodeGenScreen(const QString &projectName, QWidget *parent) : QWidget(parent), m_projectName(projectName) {}

CodeGenScreen::~CodeGenScreen() = default;
