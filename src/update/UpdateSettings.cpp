/*
 * Builds the update settings from the ini file and the build's constants, and keeps the installed
 * release number there. It trims the server address into a root that paths are appended to, and
 * works out how long each file's download may take.
 */
#include "update/UpdateSettings.h"

#include <algorithm>

#include "config/Config.h"
#include "platform/RunDirectory.h"
#include "update/Signature.h"

namespace quorvel {

namespace {

// Trims the address and strips every trailing slash, so appending a path that starts with "/"
// never doubles it. An address of only spaces gives "", which makes enabled() false.
QString serverRoot(const QString &server)
{
    QString root = server.trimmed();
    while (root.endsWith(u'/'))
        root.chop(1);
    return root;
}

} // namespace

std::chrono::milliseconds UpdateDeadlines::download(qint64 size) const
{
    // Clamped to at least 1, so a zero or negative rate never divides by zero.
    const qint64 rate = std::max<qint64>(slowestBytesPerSecond, 1);
    // Quotient and remainder are scaled apart, so size * 1000 cannot overflow. Example: 1,000,000
    // bytes at 65,536 B/s gives 15 * 1000 = 15000 plus 16960 * 1000 / 65536 = 258, so the default
    // base makes it 45258 ms.
    return downloadBase + std::chrono::milliseconds(size / rate * 1000 + size % rate * 1000 / rate);
}

bool UpdateSettings::enabled() const
{
    return !installedByPackage && !serverRoot(server).isEmpty() && publicKey.size() == update::publicKeyBytes;
}

QUrl UpdateSettings::versionInfoUrl() const
{
    return QUrl(serverRoot(server) + QStringLiteral("/gxxt/Dgxsj.asp?id=1003"));
}

QString UpdateSettings::downloadFolderUrl() const
{
    return serverRoot(server) + QStringLiteral("/xiaz/");
}

namespace update {

qint64 builtRelease()
{
    return QUORVEL_RELEASE;
}

qint64 installedRelease(const IniFile &ini)
{
    bool ok = false;
    const qint64 stored = config::read(ini, config::installedRelease).trimmed().toLongLong(&ok);
    // A stored value that does not parse falls back to the built release, and a stored value below
    // it is raised to it.
    return ok ? std::max(stored, builtRelease()) : builtRelease();
}

bool recordRelease(const IniFile &ini, qint64 release)
{
    return config::write(ini, config::installedRelease, QString::number(release));
}

UpdateSettings buildSettings(const IniFile &ini)
{
    UpdateSettings settings;
    settings.server = config::read(ini, config::updateServer);
    if (settings.server.trimmed().isEmpty())
        settings.server = QStringLiteral(QUORVEL_UPDATE_SERVER);
    settings.publicKey = decodePublicKey(QStringLiteral(QUORVEL_UPDATE_PUBLIC_KEY));
    settings.installedRelease = installedRelease(ini);
    settings.installedByPackage = platform::isInstalledProgram();
    return settings;
}

} // namespace update
} // namespace quorvel
