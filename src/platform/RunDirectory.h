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

// True when the executable in this folder was installed for the whole system (by a package or
// "cmake --install"): the user cannot write the folder, or it lies under /usr, or it is the
// folder this build installs its program into. A program run from its build folder is not.
bool isInstalledProgram(const QString &executableFolder);
// The same for the running executable.
bool isInstalledProgram();

// Where the run directory came from.
enum class RunDirectorySource {
    Argument,         // --data-dir DIR
    Environment,      // QUORVEL_DATA_DIR
    ExecutableFolder, // a program run where it was built or unpacked
    UserDataFolder,   // an installed program: $XDG_DATA_HOME/Quorvel, made on first start
};

struct RunDirectory
{
    QString path;
    RunDirectorySource source = RunDirectorySource::ExecutableFolder;
};

// The run directory: --data-dir DIR from the arguments, else QUORVEL_DATA_DIR, else the
// executable's folder, or for an installed program $XDG_DATA_HOME/Quorvel
// (~/.local/share/Quorvel). Nothing is created here.
RunDirectory findRunDirectory(const QStringList &arguments);
// The same, for an executable in executableFolder.
RunDirectory findRunDirectory(const QStringList &arguments, const QString &executableFolder);
// The path of findRunDirectory(arguments).
QString runDirectory(const QStringList &arguments);

// The installed program's own folder for its books: $XDG_DATA_HOME/Quorvel, with
// ~/.local/share when XDG_DATA_HOME is unset or not an absolute path.
QString userDataFolder();

// A path inside a folder, joined the platform's way.
QString pathIn(const QString &folder, const QString &fileName);

} // namespace quorvel::platform
