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

// The same with the location chosen by `chooseLocation` and the replacement of a file whose
// extension had to be changed confirmed by `confirmReplace` (tests answer without dialogs). A
// refused replacement offers the save dialog again.
QCoro::Task<bool> saveExportFileWith(QString fileName, QString contentBase64,
                                     SaveLocationChooser chooseLocation,
                                     ReplaceConfirmer confirmReplace = confirmReplaceWithDialog);

}  // namespace host
