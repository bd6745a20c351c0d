#include "update/UpdateSettings.h"

#include "config/Config.h"
#include "update/Signature.h"

namespace quorvel {

namespace {

QString serverRoot(const QString &server)
{
    QString root = server.trimmed();
    while (root.endsWith(u'/'))
        root.chop(1);
    return root;
}

} // namespace

bool UpdateSettings::enabled() const
{
    return !serverRoot(server).isEmpty() && publicKey.size() == update::publicKeyBytes;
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

UpdateSettings buildSettings(const IniFile &ini)
{
    UpdateSettings settings;
    settings.server = config::read(ini, config::updateServer);
    if (settings.server.trimmed().isEmpty())
        settings.server = QStringLiteral(QUORVEL_UPDATE_SERVER);
    settings.publicKey = decodePublicKey(QStringLiteral(QUORVEL_UPDATE_PUBLIC_KEY));
    settings.currentVersion = QStringLiteral(QUORVEL_VERSION);
    return settings;
}

} // namespace update
} // namespace quorvel
