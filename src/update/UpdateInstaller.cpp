#include "update/UpdateInstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include "common/Clock.h"
#include "common/Logging.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "platform/RunDirectory.h"
#include "update/Archive.h"

namespace quorvel {

namespace {

// A download that receives nothing for this long has failed.
constexpr int receiveTimeoutMs = 10000;
// Qt holds no more of a download than this until it is written, whatever the file's size.
constexpr qint64 readBufferBytes = qint64{256} * 1024;

const QString downloadsFolder = QStringLiteral("files");
const QString unpackedFolder = QStringLiteral("unpacked");
const QString keptFolder = QStringLiteral("replaced");

QString text(const char16_t *characters)
{
    return QString::fromUtf16(characters);
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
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

// Files a release ships beside the program, which a later release may replace.
bool isProgramFileName(const QString &name)
{
    static const QRegularExpression programFile(
        QStringLiteral("\\.(exe|dll|so(\\.\\d+)*|qm|qss|png|gif|jpg|jpeg|bmp|ico|svg|zip|rar|mp3|rm|txt|md|htm|"
                       "html|chm)$"),
        QRegularExpression::CaseInsensitiveOption);
    return programFile.match(name).hasMatch();
}

// The program's own data, whatever lies there now.
bool isDataName(const QString &name)
{
    static const QRegularExpression data(
        QStringLiteral("(^kqbpz\\.ini$|\\.(mdb|bak|kqb|ini|tmp|old|new|log(\\.\\d+)?)$|^update\\.(sh|bat)$|^\\.)"),
        QRegularExpression::CaseInsensitiveOption);
    return data.match(name).hasMatch();
}

// A file that starts like a book (a plain one; an encrypted one cannot be told from noise).
bool looksLikeBook(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArrayView("SQLite format 3\0", 16);
}

} // namespace

namespace update {

bool mayPlaceInRunDirectory(const QString &runDir, const QString &name, const QString &configFile)
{
    if (isDataName(name))
        return false;
    const QString target = QDir(runDir).filePath(name);
    const QString book = config::read(IniFile(configFile), config::currentDatabase);
    if (!book.isEmpty() && QFileInfo(book).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return false;
    const QFileInfo there(target);
    if (!there.exists() && !there.isSymLink())
        return true;
    return there.isFile() && !there.isSymLink() && isProgramFileName(name) && !looksLikeBook(target);
}

UpdateTarget thisProgram(const QString &runDir)
{
    UpdateTarget target;
    target.runDir = runDir;
    target.executable = platform::executablePath();
    target.configFile = platform::pathIn(runDir, QStringLiteral("kqbpz.ini"));
    target.processId = platform::processId();
    return target;
}

} // namespace update

UpdateInstaller::UpdateInstaller(UpdateOffer offer, QByteArray publicKey, UpdateTarget target, QObject *parent)
    : QObject(parent), m_offer(std::move(offer)), m_publicKey(std::move(publicKey)), m_target(std::move(target)),
      m_staging(QDir(m_target.runDir).filePath(QString::fromUtf16(update::stagingFolderName)))
{
    m_deadline.setSingleShot(true);
    // A coarse timer may fire up to a twentieth early.
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(update::failedDeadline); });
}

UpdateInstaller::~UpdateInstaller()
{
    // The staging folder is in use until the extraction has ended.
    if (m_stager)
        m_stager->wait();
    if (!m_done) {
        // The program ends in the middle of an update: nothing was placed yet.
        stopDownload();
        removeFolder(m_staging);
        if (!m_newExecutable.isEmpty())
            QFile::remove(m_newExecutable);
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

    // The window's offer was checked when it was found; what is installed is checked again, now.
    const qint64 installed = update::installedRelease(IniFile(m_target.configFile));
    const update::OfferCheck check = update::checkOffer(m_offer, m_publicKey, installed, clock::now());
    if (!check.manifest)
        return fail(update::refusalText(check.refusal));
    m_manifest = *check.manifest;
    for (const update::ManifestFile &file : m_manifest.files) {
        if (file.size > m_target.maxFileBytes)
            return fail(update::failedTooLarge);
    }
    // Every file but the last goes into the run directory under its name (the last replaces the
    // program); refused before anything is downloaded.
    for (qsizetype i = 0; i + 1 < m_manifest.files.size(); ++i) {
        if (!update::mayPlaceInRunDirectory(m_target.runDir, m_manifest.files[i].name, m_target.configFile))
            return fail(update::failedNotProgramFile);
    }

    // What an earlier, interrupted update left behind goes first.
    removeFolder(m_staging);
    const QDir runDir(m_target.runDir);
    const QString staging = QString::fromUtf16(update::stagingFolderName);
    if (!runDir.mkdir(staging) ||
        !QFile::setPermissions(m_staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !QDir(m_staging).mkdir(downloadsFolder) || !QDir(m_staging).mkdir(unpackedFolder) ||
        !QDir(m_staging).mkdir(keptFolder))
        return fail(update::failedPlacing);

    m_index = 0;
    downloadNext();
}

void UpdateInstaller::downloadNext()
{
    const update::ManifestFile &file = m_manifest.files[m_index];
    m_received = 0;
    m_total = file.size;
    m_written = 0;
    m_hash.reset();
    m_file = std::make_unique<QFile>(staged(downloadsFolder, file.name));
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(update::failedPlacing);

    // Every character of the name is escaped, so that "#" or "?" stay part of it.
    const QUrl url(m_offer.downloadFolderUrl + QString::fromLatin1(QUrl::toPercentEncoding(file.name)));
    QNetworkRequest request(url);
    request.setTransferTimeout(receiveTimeoutMs);
    // A file may move on its own server, never to another one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    m_reply = m_network.get(request);
    m_reply->setReadBufferSize(readBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &UpdateInstaller::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateInstaller::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64) { m_received = received; });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateInstaller::onFinished);
    m_deadline.start(m_target.deadlines.download(file.size));
}

void UpdateInstaller::onMetaData()
{
    if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != m_manifest.files[m_index].size)
        fail(update::failedSize);
}

void UpdateInstaller::onReadyRead()
{
    const QByteArray bytes = m_reply->readAll();
    // Only the file itself is kept, not the text of an error page.
    if (bytes.isEmpty() || m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    m_written += bytes.size();
    if (m_written > m_manifest.files[m_index].size)
        return fail(update::failedSize);
    // Hashed as it is written, piece by piece: memory stays flat whatever the file's size.
    m_hash.addData(bytes);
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
    m_deadline.stop();
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError)
        qCWarning(lcUpdate).noquote() << "update download failed:" << reply->errorString();
    m_reply = nullptr;
    reply->deleteLater();
    if (error == QNetworkReply::InsecureRedirectError)
        return fail(update::failedRedirect);
    if (error != QNetworkReply::NoError || status != 200)
        return fail(update::failedDownload);

    const update::ManifestFile &file = m_manifest.files[m_index];
    if (m_written != file.size)
        return fail(update::failedSize);
    if (m_hash.result() != file.sha256)
        return fail(update::failedChecksum);
    if (!m_file->flush())
        return fail(update::failedPlacing);
    m_file->close();

    if (++m_index < m_manifest.files.size())
        downloadNext();
    else
        install();
}

const char16_t *UpdateInstaller::stage(update::RestartPlan &plan, QString &newProgram)
{
    const QString executableName = QFileInfo(m_target.executable).fileName();
    const QDir runDir(m_target.runDir);
    const qsizetype last = m_manifest.files.size() - 1;
    bool refused = false;
    const auto keep = [this, &plan, &refused](const QString &source, const QString &name) {
        refused = refused || !update::mayPlaceInRunDirectory(m_target.runDir, name, m_target.configFile);
        plan.files.push_back(
            {source, QDir(m_target.runDir).filePath(name), staged(keptFolder, QString::number(plan.files.size()))});
    };

    for (qsizetype i = 0; i <= last; ++i) {
        const update::ManifestFile &file = m_manifest.files[i];
        const QString download = staged(downloadsFolder, file.name);
        if (!update::isArchiveName(file.name)) {
            // The last file is the new program, whatever its name.
            if (i == last)
                newProgram = download;
            else
                keep(download, file.name);
            continue;
        }
        const QString folder = staged(unpackedFolder, QString::number(i));
        QStringList entries;
        if (!QDir().mkpath(folder))
            return update::failedPlacing;
        const auto result =
            update::extractArchive(download, folder, update::archiveLimits(file.size, m_target.maxFileBytes), &entries);
        if (result != update::ArchiveResult::Extracted)
            return archiveFailure(result);
        // The archive stays in the run directory beside what it held.
        keep(download, file.name);
        for (const QString &entry : entries) {
            // A last archive holds the new program under the executable's name.
            if (i == last && entry == executableName)
                newProgram = QDir(folder).filePath(entry);
            else
                keep(QDir(folder).filePath(entry), entry);
        }
    }
    if (refused)
        return update::failedNotProgramFile;
    return newProgram.isEmpty() ? update::failedNoExecutable : nullptr;
}

void UpdateInstaller::install()
{
    // Archives may be large: the window's thread goes on meanwhile, and carries on once the
    // thread has ended.
    m_stager.reset(QThread::create([this] { m_stageProblem = stage(m_plan, m_newProgram); }));
    connect(m_stager.get(), &QThread::finished, this, &UpdateInstaller::placeStaged, Qt::QueuedConnection);
    m_stager->start();
}

void UpdateInstaller::placeStaged()
{
    m_stager->wait();
    if (m_stageProblem)
        return fail(m_stageProblem);
    update::RestartPlan plan = std::move(m_plan);
    const QString newProgram = m_newProgram;

    // Beside the old program, so that the script replaces it by a rename within one folder. A file
    // already there is what an interrupted update left.
    const QString newExecutable = m_target.executable + QStringLiteral(".new");
    if (exists(newExecutable) && !QFile::remove(newExecutable))
        return fail(update::failedPlacing);
    if (!QFile::rename(newProgram, newExecutable))
        return fail(update::failedPlacing);
    m_newExecutable = newExecutable;
    if (!QFile::setPermissions(newExecutable, QFile::permissions(m_target.executable) | QFile::ExeOwner |
                                                  QFile::ReadOwner | QFile::WriteOwner))
        return fail(update::failedPlacing);

    plan.processId = m_target.processId;
    plan.executable = m_target.executable;
    plan.newExecutable = newExecutable;
    plan.runDir = m_target.runDir;
    plan.stagingDir = m_staging;
    const QString script = update::writeRestartScript(plan, m_target.runDir);
    if (script.isEmpty())
        return fail(update::failedRestart);
    // The program ends as when the user closes it, before anything is placed; it may stay open.
    if (m_target.closeProgram && !m_target.closeProgram()) {
        QFile::remove(script);
        return fail(update::failedNotClosed);
    }

    // Recorded before this program ends: an older or equal release is refused from now on.
    const IniFile ini(m_target.configFile);
    const QString recorded = config::read(ini, config::installedRelease);
    if (!update::recordRelease(ini, m_manifest.release)) {
        QFile::remove(script);
        return fail(update::failedRecording);
    }
    if (!update::launchRestartScript(script, m_target.runDir)) {
        QFile::remove(script);
        if (!config::write(ini, config::installedRelease, recorded))
            qCWarning(lcUpdate) << "the release number could not be put back after a failed update";
        return fail(update::failedRestart);
    }

    m_done = true;
    qCInfo(lcUpdate).noquote() << "update to release" << m_manifest.release << "staged; the program restarts";
    Q_EMIT restartStarted();
}

void UpdateInstaller::stopDownload()
{
    m_deadline.stop();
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
    if (m_stager)
        m_stager->wait(); // before its folder goes
    stopDownload();
    removeFolder(m_staging);
    if (!m_newExecutable.isEmpty() && !QFile::remove(m_newExecutable))
        qCWarning(lcUpdate).noquote() << "the new program could not be removed again:" << m_newExecutable;
    Q_EMIT failed(text(message));
}

} // namespace quorvel
