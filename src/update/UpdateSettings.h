#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quorvel {

class IniFile;

// Where updates come from and who must have signed them.
struct UpdateSettings
{
    QString server;       // scheme and host, for example "http://updates.example.com"
    QByteArray publicKey; // Ed25519, 32 bytes
    QString currentVersion;

    // Without a server or a valid public key nothing is checked.
    bool enabled() const;
    // The server's answer: "gxxt/Dgxsj.asp?id=1003" on the server.
    QUrl versionInfoUrl() const;
    // The folder "xiaz/" on the server, ending with a slash; file names are appended to it.
    QString downloadFolderUrl() const;
};

namespace update {

// The settings of this build: the server and key given to CMake and the program's version.
// The peizhi key "gengxindizhi" may name another server.
UpdateSettings buildSettings(const IniFile &ini);

} // namespace update
} // namespace quorvel
