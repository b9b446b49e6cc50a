#pragma once

#include <QString>
#include <QStringList>

#include <QVariantMap>

class PluginRegistrar;
class QFileDialog;
class QWidget;

// The native file-open dialog, window-modal over the program's window.
void registerFileSelectorPlugin(PluginRegistrar *registrar);

// The dialog's filter for a list of extensions without dots: the description (or "Files") followed
// by the patterns, "Files (*.png *.jpg)"; every file when the list is empty.
QString fileDialogFilter(const QString &description, const QStringList &extensions);

// The open-file dialog for the app's "openFiles" arguments (title, filterDescription, extensions,
// multiple); it deletes itself when closed.
QFileDialog *openFilesDialog(QWidget *parent, const QVariantMap &options);
