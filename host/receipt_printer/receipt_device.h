#pragma once

#include <QByteArray>

namespace host {

// Finds the first connected YD583 and writes the stream to it once per copy, each copy in full.
// Fails with the command's message when the printer cannot be found, opened or written; copies
// already written stay printed.
void sendToYidaYd583(const QByteArray& copyStream, int copies);

}  // namespace host
