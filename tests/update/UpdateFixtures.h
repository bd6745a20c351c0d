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

    static inline const QString answerPath = QStringLiteral("gxxt/Dgxsj.asp");

    bool running() const { return m_port > 0; }
    QString url() const;
    // The answer's file; without one the server answers 404.
    void setAnswer(const QByteArray &body) const;
    void removeAnswer() const;
    // Removes every served file and every changed way of serving.
    void clearFiles() const;
    // Serves a file; its path in the server's folder.
    QString putFile(const QString &name, const QByteArray &bytes) const;
    QString filePath(const QString &name) const;

    // How a path of the server ("xiaz/quorvel", answerPath) is served from now on:
    // announcing another length and closing early,
    void announceLength(const QString &path, qint64 length) const;
    // with a redirect to this address,
    void redirect(const QString &path, const QString &address) const;
    // one byte every 0.2 s,
    void serveSlowly(const QString &path) const;
    // or without end.
    void serveEndlessly(const QString &path) const;

private:
    void mark(const QString &path, const char *suffix, const QByteArray &content) const;

    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};

// What a release manifest says, apart from its files.
struct Release
{
    qint64 release = 0;
    QString version = QStringLiteral("1.2.0");
    QString expires = QStringLiteral("2030-06-02T00:00:00Z");
    QString notes;
    QString flag = QStringLiteral("0");
};

// The publisher's key pair, made by the signing tool, and manifests and answers made by it.
class Signer
{
public:
    Signer();
    QByteArray publicKey() const { return m_publicKey; }
    // The manifest of the files, as the tool writes it; empty when the tool refused.
    QByteArray manifest(const Release &release, const QStringList &paths) const;
    // The server's answer (GBK) for a manifest, signed by the tool with the key on standard input.
    QByteArray answer(const QByteArray &manifest) const;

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
