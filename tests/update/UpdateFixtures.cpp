/*
 * Implements the update test fixtures: a local HTTP server run as a Python child process over a
 * temporary folder, a signer that calls the signing tool for keys, manifests and answers, and
 * helpers for zips, folder snapshots and whole-file reads and writes. The server is steered only
 * through files: the answer file, the files under xiaz, and marker files named after a served path
 * plus a suffix. Signer keeps its secret key in its own temporary folder, so manifest and answer
 * work only after keygen succeeded in the constructor.
 */
#include "UpdateFixtures.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>

#include "common/Gbk.h"

namespace quorvel::test {

namespace {

// One limit, in milliseconds, for starting the server, each tool run and shutting the server down.
constexpr int startWaitMs = 10000;

QString serverScript()
{
    // serve.py is looked up beside this source file, using the path compiled in through __FILE__.
    return QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath(QStringLiteral("serve.py"));
}

} // namespace

UpdateServer::UpdateServer()
{
    // Both served folders exist before the script starts serving the root.
    QDir(m_root.path()).mkpath(QStringLiteral("gxxt"));
    QDir(m_root.path()).mkpath(QStringLiteral("xiaz"));
    m_process.start(QStringLiteral("python3"), {serverScript(), m_root.path()});
    // If Python does not start, m_port stays 0 and running() reports false.
    if (!m_process.waitForStarted(startWaitMs))
        return;
    const QDeadlineTimer deadline(startWaitMs);
    // The script's first line of output is its port; this polls in 100 ms steps until a line
    // arrives, the deadline passes or the process exits.
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    if (m_process.canReadLine())
        m_port = m_process.readLine().trimmed().toInt();
}

UpdateServer::~UpdateServer()
{
    // The process is stopped and waited for in the body, before m_root's folder is removed when
    // the members are destroyed.
    m_process.kill();
    m_process.waitForFinished(startWaitMs);
}

QString UpdateServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void UpdateServer::setAnswer(const QByteArray &body) const
{
    writeFile(QDir(m_root.path()).filePath(QStringLiteral("gxxt/Dgxsj.asp")), body);
}

void UpdateServer::removeAnswer() const
{
    // Without the file the server answers 404.
    QFile::remove(QDir(m_root.path()).filePath(QStringLiteral("gxxt/Dgxsj.asp")));
}

void UpdateServer::clearFiles() const
{
    // Each folder is removed with everything in it and recreated empty, which also drops the
    // marker files stored beside served paths.
    for (const QString &folder : {QStringLiteral("xiaz"), QStringLiteral("gxxt")}) {
        QDir files(QDir(m_root.path()).filePath(folder));
        files.removeRecursively();
        files.mkpath(files.path());
    }
}

QString UpdateServer::filePath(const QString &name) const
{
    return QDir(m_root.path()).filePath(QStringLiteral("xiaz/") + name);
}

QString UpdateServer::putFile(const QString &name, const QByteArray &bytes) const
{
    writeFile(filePath(name), bytes);
    // Returns the path inside the server's folder, the same one filePath gives.
    return filePath(name);
}

void UpdateServer::mark(const QString &path, const char *suffix, const QByteArray &content) const
{
    // The marker sits at the served path plus the suffix, e.g. "xiaz/quorvel" and ".slow" give
    // "xiaz/quorvel.slow".
    writeFile(QDir(m_root.path()).filePath(path) + QString::fromLatin1(suffix), content);
}

void UpdateServer::announceLength(const QString &path, qint64 length) const
{
    mark(path, ".length", QByteArray::number(length));
}

void UpdateServer::redirect(const QString &path, const QString &address) const
{
    mark(path, ".redirect", address.toUtf8());
}

void UpdateServer::serveSlowly(const QString &path) const
{
    mark(path, ".slow", {});
}

void UpdateServer::serveEndlessly(const QString &path) const
{
    mark(path, ".endless", {});
}

Signer::Signer()
{
    QProcess tool;
    // keygen writes the secret into m_dir and prints the public key in base64; on any failure
    // m_publicKey stays empty.
    tool.start(QStringLiteral(QUORVEL_SIGN_TOOL), {QStringLiteral("keygen"), m_dir.filePath(QStringLiteral("secret"))});
    if (tool.waitForFinished(startWaitMs) && tool.exitCode() == 0)
        m_publicKey = QByteArray::fromBase64(tool.readAllStandardOutput().trimmed());
}

QByteArray Signer::manifest(const Release &release, const QStringList &paths) const
{
    QProcess tool;
    // Release fields become the tool's options, followed by the paths of the files to list.
    tool.start(QStringLiteral(QUORVEL_SIGN_TOOL),
               QStringList{QStringLiteral("manifest"), QStringLiteral("--version"), release.version,
                           QStringLiteral("--release"), QString::number(release.release), QStringLiteral("--expires"),
                           release.expires, QStringLiteral("--notes"), release.notes, QStringLiteral("--flag"),
                           release.flag} +
                   paths);
    // A tool that times out or exits non-zero gives an empty manifest.
    if (!tool.waitForFinished(startWaitMs) || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

QByteArray Signer::answer(const QByteArray &manifest) const
{
    // Each call overwrites the same manifest file in m_dir.
    const QString manifestFile = m_dir.filePath(QStringLiteral("manifest"));
    if (!writeFile(manifestFile, manifest))
        return {};
    QProcess tool;
    // The "-" argument goes with the secret sent on standard input; closing the write channel
    // gives the tool end of input.
    tool.start(QStringLiteral(QUORVEL_SIGN_TOOL), {QStringLiteral("sign"), QStringLiteral("-"), manifestFile});
    tool.write(readFile(m_dir.filePath(QStringLiteral("secret"))));
    tool.closeWriteChannel();
    if (!tool.waitForFinished(startWaitMs) || tool.exitCode() != 0)
        return {};
    // The tool's UTF-8 output is re-encoded as GBK.
    return gbk::encode(QString::fromUtf8(tool.readAllStandardOutput()));
}

bool writeZip(const QString &path, const std::vector<std::pair<QByteArray, QByteArray>> &entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // After the first failure ok stays false and the && chain skips the remaining calls, but the
    // loop still runs to its end.
    bool ok = true;
    for (const auto &[name, bytes] : entries) {
        zip_fileinfo info{};
        ok = ok &&
             zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    // The archive is closed even when an entry failed, and both results must hold.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::map<QString, QByteArray> snapshot(const QString &folder)
{
    std::map<QString, QByteArray> files;
    // Hidden and system entries and all subfolders are included, so any file an update leaves
    // behind shows up.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Keys are relative paths so snapshots of the same folder compare equal; folders map to
        // "<folder>" so an empty folder still counts.
        files[base.relativeFilePath(path)] = info.isDir() ? QByteArray("<folder>") : readFile(path);
    }
    return files;
}

bool writeFile(const QString &path, const QByteArray &bytes, bool executable)
{
    QFile file(path);
    // A short write counts as failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    return true;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace quorvel::test
