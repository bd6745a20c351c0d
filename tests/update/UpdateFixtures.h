#pragma once

#include <map>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quorvel::test {

// A real HTTP server on 127.0.0.1 (Python's http.server) serving the update server's paths from
// a temporary folder: the answer at gxxt/Dgxsj.asp, the files under xiaz/.
class UpdateServer
{
public:
    UpdateServer();
    ~UpdateServer();
    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    bool running() const { return m_port > 0; }
    QString url() const;
    // The answer's file; without one the server answers 404.
    void setAnswer(const QByteArray &body) const;
    void removeAnswer() const;
    // Removes every served file.
    void clearFiles() const;
    // Serves a file; its path in the server's folder.
    QString putFile(const QString &name, const QByteArray &bytes) const;
    // The server announces this length for the file instead of its real one.
    void announceLength(const QString &name, qint64 length) const;
    QString filePath(const QString &name) const;

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};

// The publisher's key pair, made by the signing tool, and signatures made by it.
class Signer
{
public:
    Signer();
    QByteArray publicKey() const { return m_publicKey; }
    // One signature per file, in order, as the answer's fifth field holds them.
    QStringList sign(const QStringList &paths) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_publicKey;
};

// A ZIP archive with these entries (raw entry names, contents).
bool writeZip(const QString &path, const std::vector<std::pair<QByteArray, QByteArray>> &entries);

// Every file and folder below the folder, with the files' contents.
std::map<QString, QByteArray> snapshot(const QString &folder);

bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false);
QByteArray readFile(const QString &path);

} // namespace quorvel::test
