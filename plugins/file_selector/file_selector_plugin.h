#pragma once

#include <QString>
#include <QStringList>

class PluginRegistrar;

// The native file-open dialog, window-modal over the program's window.
void registerFileSelectorPlugin(PluginRegistrar *registrar);

// The dialog's filter for a list of extensions without dots: the description (or "Files") followed
// by the patterns, "Files (*.png *.jpg)"; every file when the list is empty.
QString fileDialogFilter(const QString &description, const QStringList &extensions);
