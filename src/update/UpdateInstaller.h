#pragma once

#include <memory>
#include <vector>

#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

#include "update/UpdateAnswer.h"

class QNetworkReply;

namespace quorvel {

// Where an update goes.
struct UpdateTarget
{
    QString runDir;                                  // the files of the update are placed here
    QString executable;                              // the program's executable, replaced by the update's last file
    qint64 processId = 0;                            // the program that ends before its executable is replaced
    qint64 maxFileBytes = qint64(256) * 1024 * 1024; // per downloaded file and per archive entry
};

namespace update {

// The running program with this run directory.
UpdateTarget thisProgram(const QString &runDir);

// The private folder in the run directory where an update is downloaded and checked.
inline constexpr char16_t stagingFolderName[] = u".quorvel-update";

inline constexpr char16_t failedUnsafeName[] = u"更新失败：文件名不安全";
inline constexpr char16_t failedUnsigned[] = u"更新失败：文件未签名";
inline constexpr char16_t failedSignature[] = u"更新失败：文件校验失败";
inline constexpr char16_t failedDownload[] = u"更新失败：文件下载失败";
inline constexpr char16_t failedTooLarge[] = u"更新失败：文件过大";
inline constexpr char16_t failedArchive[] = u"更新失败：压缩包无法解开";
inline constexpr char16_t failedArchiveTooLarge[] = u"更新失败：压缩包解开后过大";
inline constexpr char16_t failedArchiveTooMany[] = u"更新失败：压缩包中文件过多";
inline constexpr char16_t failedNoExecutable[] = u"更新失败：压缩包中没有程序文件";
inline constexpr char16_t failedPlacing[] = u"更新失败：文件无法放置";
inline constexpr char16_t failedRestart[] = u"更新失败：无法重新启动程序";

} // namespace update

// Downloads the files of an offer one after another into a staging folder, checks each one's
// length and signature, extracts the archives there, and only then places everything in the
// run directory, writes the restart script and starts it. Any failure removes the staging
// folder, puts back whatever was already placed, and reports what failed: the run directory
// is left as it was.
class UpdateInstaller : public QObject
{
    Q_OBJECT

public:
    UpdateInstaller(UpdateOffer offer, QByteArray publicKey, UpdateTarget target, QObject *parent = nullptr);
    ~UpdateInstaller() override;

    // Starts the update; later calls do nothing.
    void start();

    // The file being downloaded: bytes so far and its announced size (0 until known).
    qint64 bytesReceived() const { return m_received; }
    qint64 totalBytes() const { return m_total; }

Q_SIGNALS:
    void failed(const QString &message);
    // Everything is in place and the restart script waits for this process to end.
    void restartStarted();

private:
    struct Move
    {
        QString source;
        QString target;
        QString backup; // where a file that was already at target went; "" when there was none
    };

    void downloadNext();
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void install();
    bool placeAll(std::vector<Move> &moves);
    void rollBack(const std::vector<Move> &moves);
    void fail(const char16_t *message);
    void stopDownload();
    QString staged(const QString &subfolder, const QString &name = {}) const;

    UpdateOffer m_offer;
    QByteArray m_publicKey;
    UpdateTarget m_target;
    QString m_staging;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_file;
    qsizetype m_index = 0;
    qint64 m_received = 0;
    qint64 m_total = 0;
    qint64 m_written = 0;
    bool m_started = false;
    bool m_done = false;
};

} // namespace quorvel
