#pragma once

#include "host/export/export_file.h"
#include "host/export/save_location.h"

#include <QCoroTask>
#include <QString>

namespace host {

// The command save_export_file with the platform's save dialog: true when the file was written,
// false when the user cancelled. Content and name are checked before the dialog shows; every
// failure throws CommandError with the user-facing message.
QCoro::Task<bool> saveExportFile(QString fileName, QString contentBase64);

// The same with the location chosen by `chooseLocation` (tests choose without a dialog).
QCoro::Task<bool> saveExportFileWith(QString fileName, QString contentBase64,
                                     SaveLocationChooser chooseLocation);

}  // namespace host
