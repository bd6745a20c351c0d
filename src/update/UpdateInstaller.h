#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

#include "update/Manifest.h"
#include "update/RestartScript.h"
#include "update/UpdateAnswer.h"
#include "update/UpdateSettings.h"

class QNetworkReply;

namespace quorvel {

// Where an update goes.
struct UpdateTarget
{
    QString runDir;                                  // the files of the update are placed here
    QString executable;                              // the program's executable, replaced by the update's last file
    QString configFile;                              // kqbpz.ini: the installed release number is read and raised there
    qint64 processId = 0;                            // the program that ends before its executable is replaced
    qint64 maxFileBytes = qint64(256) * 1024 * 1024; // per downloaded file and per archive entry
    UpdateDeadlines deadlines;
    // Asked to close the program normally before the restart script starts (an open edit is
    // stored, a changed free table asks first); false keeps the program running and the update
    // is not placed. None: nothing to close.
    std::function<bool()> closeProgram;
};

namespace update {

// The running program with this run directory.
UpdateTarget thisProgram(const QString &runDir);

// The private folder in the run directory where an update is downloaded and checked.
inline constexpr char16_t stagingFolderName[] = u".quorvel-update";

inline constexpr char16_t failedChecksum[] = u"更新失败：文件校验失败";
inline constexpr char16_t failedSize[] = u"更新失败：文件大小与发布清单不符";
inline constexpr char16_t failedDownload[] = u"更新失败：文件下载失败";
inline constexpr char16_t failedDeadline[] = u"更新失败：文件下载超时";
inline constexpr char16_t failedTooLarge[] = u"更新失败：文件过大";
inline constexpr char16_t failedArchive[] = u"更新失败：压缩包无法解开";
inline constexpr char16_t failedArchiveTooLarge[] = u"更新失败：压缩包解开后过大";
inline constexpr char16_t failedArchiveTooMany[] = u"更新失败：压缩包中文件过多";
inline constexpr char16_t failedNoExecutable[] = u"更新失败：压缩包中没有程序文件";
inline constexpr char16_t failedPlacing[] = u"更新失败：文件无法放置";
inline constexpr char16_t failedRecording[] = u"更新失败：无法记录发布号";
inline constexpr char16_t failedRestart[] = u"更新失败：无法重新启动程序";
inline constexpr char16_t failedNotProgramFile[] = u"更新失败：更新会替换考勤数据库、设置或其他不属于程序的文件";
inline constexpr char16_t failedNotClosed[] = u"更新已取消：程序没有关闭，下次启动时可以再更新";

// Whether an update may put a file of this name into the run directory: never the program's data
// (a book, kqbpz.ini, backups, table files, the log, temporaries, the restart script, the book
// named in kqbpz.ini), and over an existing file only when that is a file of the program itself
// (a library, a picture, a text shipped with it), never a folder, a link or a book of any name.
bool mayPlaceInRunDirectory(const QString &runDir, const QString &name, const QString &configFile);

} // namespace update

// Checks the offer's signed manifest again, downloads its files one after another into a
// staging folder, checks each one's size and SHA-256 against the manifest, extracts the archives
// there, puts the new program beside the old one, records the new release number and starts the
// restart script, which places everything once this program has ended. Any failure before that
// removes the staging folder and whatever was put beside the program, and reports what failed:
// the run directory and the program's folder are left as they were.
class UpdateInstaller : public QObject
{
    Q_OBJECT

public:
    UpdateInstaller(UpdateOffer offer, QByteArray publicKey, UpdateTarget target, QObject *parent = nullptr);
    ~UpdateInstaller() override;

    // Starts the update; later calls do nothing.
    void start();

    // The file being downloaded: bytes so far and its size (0 until known).
    qint64 bytesReceived() const { return m_received; }
    qint64 totalBytes() const { return m_total; }

Q_SIGNALS:
    void failed(const QString &message);
    // Everything is staged and the restart script waits for this process to end.
    void restartStarted();

private:
    void downloadNext();
    void onMetaData();
    void onReadyRead();
    void onFinished();
    // Extracts and checks the files on a thread of its own, then places them (placeStaged).
    void install();
    void placeStaged();
    // The plan's files and the new executable, or the reason why not.
    const char16_t *stage(update::RestartPlan &plan, QString &newProgram);
    void fail(const char16_t *message);
    void stopDownload();
    QString staged(const QString &subfolder, const QString &name = {}) const;

    UpdateOffer m_offer;
    QByteArray m_publicKey;
    UpdateTarget m_target;
    update::ReleaseManifest m_manifest;
    QString m_staging;
    QString m_newExecutable; // put beside the program; removed again when the update fails
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QTimer m_deadline;
    qsizetype m_index = 0;
    qint64 m_received = 0;
    qint64 m_total = 0;
    qint64 m_written = 0;
    bool m_started = false;
    bool m_done = false;
    // The extraction's thread and what it found: a problem, or the plan and the new program.
    std::unique_ptr<QThread> m_stager;
    const char16_t *m_stageProblem = nullptr;
    update::RestartPlan m_plan;
    QString m_newProgram;
};

} // namespace quorvel
