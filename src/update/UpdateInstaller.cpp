#include "update/UpdateInstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "common/Logging.h"
#include "platform/RunDirectory.h"
#include "update/Archive.h"
#include "update/RestartScript.h"
#include "update/Signature.h"

namespace quorvel {

namespace {

// A download that receives nothing for this long has failed.
constexpr int receiveTimeoutMs = 10000;

const QString downloadsFolder = QStringLiteral("files");
const QString unpackedFolder = QStringLiteral("unpacked");
const QString replacedFolder = QStringLiteral("replaced");

QString text(const char16_t *characters)
{
    return QString::fromUtf16(characters);
}

// Removes the folder and everything in it; a link in its place is removed, never followed.
void removeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        QFile::remove(path);
    else if (info.isDir())
        QDir(path).removeRecursively();
}

const char16_t *archiveFailure(update::ArchiveResult result)
{
    switch (result) {
    case update::ArchiveResult::UnsafeEntry:
        return update::failedUnsafeName;
    case update::ArchiveResult::TooLarge:
        return update::failedTooLarge;
    case update::ArchiveResult::TooLargeInTotal:
        return update::failedArchiveTooLarge;
    case update::ArchiveResult::TooManyEntries:
        return update::failedArchiveTooMany;
    case update::ArchiveResult::WriteFailed:
        return update::failedPlacing;
    case update::ArchiveResult::Unreadable:
    case update::ArchiveResult::Extracted:
        break;
    }
    return update::failedArchive;
}

} // namespace

namespace update {

UpdateTarget thisProgram(const QString &runDir)
{
    UpdateTarget target;
    target.runDir = runDir;
    target.executable = platform::executablePath();
    target.processId = platform::processId();
    return target;
}

} // namespace update

UpdateInstaller::UpdateInstaller(UpdateOffer offer, QByteArray publicKey, UpdateTarget target, QObject *parent)
    : QObject(parent), m_offer(std::move(offer)), m_publicKey(std::move(publicKey)), m_target(std::move(target)),
      m_staging(QDir(m_target.runDir).filePath(QString::fromUtf16(update::stagingFolderName)))
{
}

UpdateInstaller::~UpdateInstaller()
{
    if (!m_done) {
        // The program ends in the middle of an update: nothing was placed yet.
        stopDownload();
        removeFolder(m_staging);
    }
}

QString UpdateInstaller::staged(const QString &subfolder, const QString &name) const
{
    const QString folder = QDir(m_staging).filePath(subfolder);
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void UpdateInstaller::start()
{
    if (m_started)
        return;
    m_started = true;

    for (const QString &name : m_offer.updateFiles) {
        if (!update::isPlainFileName(name))
            return fail(update::failedUnsafeName);
    }
    if (m_offer.signatures.size() < m_offer.updateFiles.size())
        return fail(update::failedUnsigned);
    for (qsizetype i = 0; i < m_offer.updateFiles.size(); ++i) {
        if (!update::isSignatureText(m_offer.signatures[i]))
            return fail(update::failedUnsigned);
    }

    // What an earlier, interrupted update left behind goes first.
    removeFolder(m_staging);
    const QDir runDir(m_target.runDir);
    const QString staging = QString::fromUtf16(update::stagingFolderName);
    if (!runDir.mkdir(staging) ||
        !QFile::setPermissions(m_staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !QDir(m_staging).mkdir(downloadsFolder) || !QDir(m_staging).mkdir(unpackedFolder) ||
        !QDir(m_staging).mkdir(replacedFolder))
        return fail(update::failedPlacing);

    m_index = 0;
    downloadNext();
}

void UpdateInstaller::downloadNext()
{
    const QString name = m_offer.updateFiles[m_index];
    m_received = 0;
    m_total = 0;
    m_written = 0;
    m_file = std::make_unique<QFile>(staged(downloadsFolder, name));
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(update::failedPlacing);

    // Every character of the name is escaped, so that "#" or "?" stay part of it.
    const QUrl url(m_offer.downloadFolderUrl + QString::fromLatin1(QUrl::toPercentEncoding(name)));
    QNetworkRequest request(url);
    request.setTransferTimeout(receiveTimeoutMs);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &UpdateInstaller::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateInstaller::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        m_received = received;
        if (total > 0)
            m_total = total;
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateInstaller::onFinished);
}

void UpdateInstaller::onMetaData()
{
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return;
    if (length.toLongLong() > m_target.maxFileBytes)
        return fail(update::failedTooLarge);
    m_total = length.toLongLong();
}

void UpdateInstaller::onReadyRead()
{
    const QByteArray bytes = m_reply->readAll();
    m_written += bytes.size();
    if (m_written > m_target.maxFileBytes)
        return fail(update::failedTooLarge);
    if (m_file->write(bytes) != bytes.size())
        return fail(update::failedPlacing);
}

void UpdateInstaller::onFinished()
{
    if (m_done)
        return;
    onReadyRead();
    if (m_done)
        return;
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool complete = reply->error() == QNetworkReply::NoError && status == 200 &&
                          (!announced.isValid() || announced.toLongLong() == m_written);
    m_reply = nullptr;
    reply->deleteLater();
    if (!complete)
        return fail(update::failedDownload);
    if (!m_file->flush())
        return fail(update::failedPlacing);
    m_file->close();

    const QString name = m_offer.updateFiles[m_index];
    QFile file(staged(downloadsFolder, name));
    if (!file.open(QIODevice::ReadOnly))
        return fail(update::failedPlacing);
    if (!update::verifySignature(m_publicKey, name, file.readAll(), m_offer.signatures[m_index]))
        return fail(update::failedSignature);

    if (++m_index < m_offer.updateFiles.size())
        downloadNext();
    else
        install();
}

void UpdateInstaller::install()
{
    const QString executableName = QFileInfo(m_target.executable).fileName();
    const QString newExecutable = m_target.executable + QStringLiteral(".new");
    const QDir runDir(m_target.runDir);
    const qsizetype last = m_offer.updateFiles.size() - 1;

    std::vector<Move> moves;
    bool haveExecutable = false;
    for (qsizetype i = 0; i <= last; ++i) {
        const QString name = m_offer.updateFiles[i];
        const QString download = staged(downloadsFolder, name);
        if (!update::isArchiveName(name)) {
            // The last file is the new program, whatever its name.
            moves.push_back({download, i == last ? newExecutable : runDir.filePath(name), {}});
            haveExecutable = haveExecutable || i == last;
            continue;
        }
        const QString folder = staged(unpackedFolder, QString::number(i));
        QStringList entries;
        if (!QDir().mkpath(folder))
            return fail(update::failedPlacing);
        const auto result = update::extractArchive(
            download, folder, update::archiveLimits(QFileInfo(download).size(), m_target.maxFileBytes), &entries);
        if (result != update::ArchiveResult::Extracted)
            return fail(archiveFailure(result));
        // The archive stays in the run directory beside what it held.
        moves.push_back({download, runDir.filePath(name), {}});
        for (const QString &entry : entries) {
            // A last archive holds the new program under the executable's name.
            const bool isProgram = i == last && entry == executableName;
            moves.push_back({QDir(folder).filePath(entry), isProgram ? newExecutable : runDir.filePath(entry), {}});
            haveExecutable = haveExecutable || isProgram;
        }
    }
    if (!haveExecutable)
        return fail(update::failedNoExecutable);

    if (!placeAll(moves)) {
        rollBack(moves);
        return fail(update::failedPlacing);
    }
    QFile::setPermissions(newExecutable, QFile::permissions(m_target.executable) | QFile::ExeOwner | QFile::ReadOwner |
                                             QFile::WriteOwner);

    update::RestartPlan plan;
    plan.processId = m_target.processId;
    plan.executable = m_target.executable;
    plan.newExecutable = newExecutable;
    plan.runDir = m_target.runDir;
    const QString script = update::writeRestartScript(plan, m_target.runDir);
    if (script.isEmpty() || !update::launchRestartScript(script, m_target.runDir)) {
        if (!script.isEmpty())
            QFile::remove(script);
        rollBack(moves);
        return fail(update::failedRestart);
    }

    m_done = true;
    removeFolder(m_staging);
    Q_EMIT restartStarted();
}

bool UpdateInstaller::placeAll(std::vector<Move> &moves)
{
    int replaced = 0;
    for (Move &move : moves) {
        if (QFileInfo::exists(move.target) || QFileInfo(move.target).isSymLink()) {
            const QString backup = staged(replacedFolder, QString::number(replaced++));
            if (!QFile::rename(move.target, backup))
                return false;
            move.backup = backup;
        }
        if (!QFile::rename(move.source, move.target))
            return false;
    }
    return true;
}

void UpdateInstaller::rollBack(const std::vector<Move> &moves)
{
    // Backwards, so that a name placed twice gets its first content back, then its original.
    for (auto index = moves.size(); index-- > 0;) {
        const Move &move = moves[index];
        if (!QFileInfo::exists(move.source))
            QFile::rename(move.target, move.source);
        if (!move.backup.isEmpty() && QFileInfo::exists(move.backup))
            QFile::rename(move.backup, move.target);
    }
}

void UpdateInstaller::stopDownload()
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        // Not from inside the reply's own signal: it is stopped once control is back in the loop.
        QTimer::singleShot(0, reply, [reply] {
            reply->abort();
            reply->deleteLater();
        });
    }
    if (m_file)
        m_file->close();
}

void UpdateInstaller::fail(const char16_t *message)
{
    if (m_done)
        return;
    m_done = true;
    qCWarning(lcUpdate).noquote() << "update refused:" << text(message);
    stopDownload();
    removeFolder(m_staging);
    Q_EMIT failed(text(message));
}

} // namespace quorvel
