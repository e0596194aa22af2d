// Replacing a file only by a complete new one: the bytes go to a temporary file beside it, are
// flushed to the disk, and the temporary is renamed over the file. Until the rename the old file
// stays as it was; after a failure no temporary is left. (QSaveFile is not used: it reports
// success for a file cut short by a failed write, for example beyond a file size limit.)
#pragma once

#include <QByteArray>
#include <QString>

namespace vx {

// Writes bytes as the file's new content. Empty on success, else the failure's message.
// A new file gets the permissions a plainly created file would; a replaced one keeps its own.
QString WriteFileAtomically(const QString &fileName, const QByteArray &bytes);

// A temporary file name beside fileName that no file has yet (the file is created empty).
// Empty and a message in error when none can be created.
QString CreateSiblingTemp(const QString &fileName, QString *error);

} // namespace vx
