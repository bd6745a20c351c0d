#pragma once

#include <chrono>

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quorvel {

class IniFile;

// How long the update may take before it is given up.
struct UpdateDeadlines
{
    // The whole answer, from the request to its last byte.
    std::chrono::milliseconds check{30000};
    // Each file: this, plus its announced size at the slowest rate still accepted.
    std::chrono::milliseconds downloadBase{30000};
    qint64 slowestBytesPerSecond = qint64{64} * 1024;

    std::chrono::milliseconds download(qint64 size) const;
};

// Where updates come from and who must have signed them.
struct UpdateSettings
{
    QString server;       // scheme and host, for example "http://updates.example.com"
    QByteArray publicKey; // Ed25519, 32 bytes
    qint64 installedRelease = 0;
    UpdateDeadlines deadlines;
    // The program was installed by a package: the package manager updates it, and its folder
    // is not the program's to replace files in.
    bool installedByPackage = false;

    // Without a server or a valid public key, or for an installed program, nothing is checked.
    bool enabled() const;
    // The server's answer: "gxxt/Dgxsj.asp?id=1003" on the server.
    QUrl versionInfoUrl() const;
    // The folder "xiaz/" on the server, ending with a slash; file names are appended to it.
    QString downloadFolderUrl() const;
};

namespace update {

// The release number this program was built as (QUORVEL_RELEASE): no update is older.
qint64 builtRelease();

// The release number an update must exceed: the highest of the built one and the one stored
// in peizhi "fabuhao" by the last update.
qint64 installedRelease(const IniFile &ini);

// Stores the release number of an update that is being installed.
[[nodiscard]] bool recordRelease(const IniFile &ini, qint64 release);

// The settings of this build: the server and key given to CMake and the installed release.
// The peizhi key "gengxindizhi" may name another server. An installed program (see
// platform::isInstalledProgram) never checks.
UpdateSettings buildSettings(const IniFile &ini);

} // namespace update
} // namespace quorvel
