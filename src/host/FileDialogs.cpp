/*
 * Opens Qt's standard file dialogs with one shared filter, whose first entry, the Visual Basic
 * files, is preselected; ";;" separates the entries.
 */
#include "host/FileDialogs.h"

#include <QFileDialog>

namespace tw::host {

namespace {
const QString kFilter = QStringLiteral("Visual Basic files (*.vbp *.bas *.cls *.frm *.ctl);;All files (*)");
}

QString QtFileDialogs::openFileName(QWidget* parent, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), folder, kFilter);
}

QString QtFileDialogs::saveFileName(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), suggested, kFilter);
}

} // namespace tw::host
