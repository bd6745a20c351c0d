#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::platform {

// The folder of the running executable.
QString executableDir();
// The running executable's full path.
QString executablePath();
// This process's id.
qint64 processId();

// The run directory: --data-dir DIR from the arguments, else QUORVEL_DATA_DIR, else the
// executable's folder.
QString runDirectory(const QStringList &arguments);

// A path inside a folder, joined the platform's way.
QString pathIn(const QString &folder, const QString &fileName);

} // namespace quorvel::platform
