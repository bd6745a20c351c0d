#include "sheets/Backups.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "common/Clock.h"
#include "common/Logging.h"
#include "common/Numbers.h"
#include "common/SafeFile.h"
#include "common/Secret.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "config/PasswordStore.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "platform/RunDirectory.h"
#include "recordview/RecordGrid.h"
#include "sheets/SheetCommands.h"

namespace quorvel::backups {
namespace {

QString fileName(BackupKind kind)
{
    switch (kind) {
    case BackupKind::BeforeStart:
        return QStringLiteral("BFqd.bak");
    case BackupKind::Yesterday:
        return QStringLiteral("BFmt.bak");
    case BackupKind::DayBefore:
        return QStringLiteral("BFgt.bak");
    case BackupKind::Manual:
        break;
    }
    return QStringLiteral("BFsd.bak");
}

QString missingMessage(BackupKind kind)
{
    switch (kind) {
    case BackupKind::BeforeStart:
        return QStringLiteral("程序启动前备份考勤数据库不存在");
    case BackupKind::Yesterday:
        return QStringLiteral("昨天备份考勤数据库不存在");
    case BackupKind::DayBefore:
        return QStringLiteral("前天备份考勤数据库不存在");
    case BackupKind::Manual:
        break;
    }
    return QStringLiteral("找不到手动备份的考勤数据库");
}

// ygkqsj-20261213-140203.mdb, numbered on when that name is taken.
QString keptCopyPath(const QString &runDir)
{
    const QString stamp = clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = platform::pathIn(runDir, QStringLiteral("ygkqsj-%1.mdb").arg(stamp));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = platform::pathIn(runDir, QStringLiteral("ygkqsj-%1-%2.mdb").arg(stamp).arg(n));
    return path;
}

// Copies a file off the window's thread; true when the copy is whole.
bool copyInBackground(AppContext &ctx, const QString &what, const QString &from, const QString &to)
{
    bool copied = false;
    ctx.shell.runLongWork({what, {}, false}, [&](WorkProgress &) { copied = safefile::copyOver(from, to); });
    return copied;
}

// The leftovers of a copy cut short are removed from the backup folder once this old.
constexpr qint64 leftoverAgeSeconds = 10 * 60;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString truthText(bool value)
{
    return QString::fromUtf16(value ? config::trueText : config::falseText);
}

std::optional<int> keptCount(const QString &text)
{
    if (!numbers::isWholeNumberLiteral(text))
        return std::nullopt;
    return static_cast<int>(std::clamp<qint64>(numbers::textToInteger(text.trimmed()), 0, maxKeptCopies));
}

// A count of kept copies; the key's default where the file holds no whole number.
int keptCount(const IniFile &ini, const config::Key &key)
{
    return keptCount(config::read(ini, key)).value_or(keptCount(QString::fromUtf16(key.defaultValue)).value_or(0));
}

// The folder a setting names: the default when empty, a relative one from the run directory.
QString folderFromSetting(const QString &runDir, const QString &setting)
{
    const QString folder = setting.trimmed();
    if (folder.isEmpty())
        return defaultBackupFolder(runDir);
    return QDir::cleanPath(QDir(runDir).absoluteFilePath(folder));
}

// Makes the folder and its parents; the system's words on failure.
bool makeFolder(const QString &folder, QString *reason)
{
    std::error_code error;
    std::filesystem::create_directories(QFileInfo(folder).filesystemAbsoluteFilePath(), error);
    if (!error && QFileInfo(folder).isDir())
        return true;
    *reason = error ? QString::fromStdString(error.message()) : QStringLiteral("not a folder");
    return false;
}

// The day a backup file was made, from its modification time; invalid when it is missing.
QDate madeOn(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.lastModified().date() : QDate();
}

// "ygkqsj-20260310.mdb" and nothing else: the day in the first group.
QRegularExpression datedCopyName(const QString &book)
{
    return QRegularExpression(
        QStringLiteral("^%1-(\\d{8})\\.mdb$").arg(QRegularExpression::escape(QFileInfo(book).completeBaseName())));
}

// What copyVerified leaves of a copy cut short: "ygkqsj-20260310.mdb.Ab12Cd.tmp".
QRegularExpression datedCopyLeftover(const QString &book)
{
    return QRegularExpression(QStringLiteral("^%1-\\d{8}\\.mdb\\.[A-Za-z0-9]{6}\\.tmp$")
                                  .arg(QRegularExpression::escape(QFileInfo(book).completeBaseName())));
}

// The dated copies of the book in the folder by day, symbolic links left out.
std::map<QDate, QString> datedCopies(const QString &folder, const QString &book)
{
    const QRegularExpression name = datedCopyName(book);
    std::map<QDate, QString> copies;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.isSymLink())
            continue;
        const QRegularExpressionMatch match = name.match(entry.fileName());
        const QDate day = match.hasMatch() ? QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd")) : QDate();
        if (day.isValid())
            copies.emplace(day, entry.absoluteFilePath());
    }
    return copies;
}

// BFmt.bak to BFgt.bak, then the BFqd.bak of an earlier day to BFmt.bak. False (with the reason
// added) when a rename failed: the older copies are then left as they are.
bool ageDailyCopies(const QString &runDir, const QDate &today, QStringList &failures)
{
    const QString startCopy = backupPath(runDir, BackupKind::BeforeStart);
    const QDate startDay = madeOn(startCopy);
    if (!startDay.isValid() || startDay >= today)
        return true;
    const QString yesterday = backupPath(runDir, BackupKind::Yesterday);
    const QString dayBefore = backupPath(runDir, BackupKind::DayBefore);
    QString reason;
    // Renames only: each copy is whole under its old name or its new one at every moment.
    if ((QFileInfo(yesterday).isFile() && !safefile::replaceWith(yesterday, dayBefore, &reason)) ||
        !safefile::replaceWith(startCopy, yesterday, &reason)) {
        failures << QStringLiteral("“昨天备份”和“前天备份”没有更新：%1").arg(reason);
        return false;
    }
    qCInfo(lcSheets).noquote() << "the backups of" << startDay.toString(Qt::ISODate) << "and before moved down a day";
    return true;
}

// The day's copy in the backup folder, if the day has none yet, then the old copies pruned.
void makeDatedCopy(const QString &book, const Secret &key, const AutoBackupSettings &settings, const QDateTime &now,
                   QStringList &failures)
{
    if (settings.keepDaily == 0 && settings.keepMonthly == 0)
        return;
    QString reason;
    if (!makeFolder(settings.folder, &reason)) {
        failures << QStringLiteral("备份文件夹 %1：%2").arg(native(settings.folder), reason);
        qCWarning(lcSheets).noquote() << "cannot make the backup folder" << native(settings.folder) << "-" << reason;
        return;
    }
    const QDate today = now.date();
    const QString target = datedCopyPath(settings.folder, book, today);
    const auto copies = datedCopies(settings.folder, book);
    const bool monthHasCopy = std::any_of(copies.begin(), copies.end(), [&today](const auto &copy) {
        return copy.first.year() == today.year() && copy.first.month() == today.month();
    });
    // The first copy of a day stays the day's: a later start has its own in BFqd.bak.
    if (!QFileInfo::exists(target) && (settings.keepDaily > 0 || !monthHasCopy) &&
        !dbfiles::copyVerified(book, target, key, now, &reason))
        failures << QStringLiteral("副本 %1：%2").arg(native(target), reason);
    failures << pruneDatedCopies(settings.folder, book, settings.keepDaily, settings.keepMonthly);
}

} // namespace

QString defaultBackupFolder(const QString &runDir)
{
    return platform::pathIn(runDir, QStringLiteral("备份"));
}

AutoBackupSettings readAutoBackupSettings(const IniFile &ini, const QString &runDir)
{
    AutoBackupSettings settings;
    settings.enabled = config::read(ini, config::autoBackup).trimmed() != QString::fromUtf16(config::falseText);
    settings.folder = folderFromSetting(runDir, config::read(ini, config::backupFolder));
    settings.keepDaily = keptCount(ini, config::dailyCopiesKept);
    settings.keepMonthly = keptCount(ini, config::monthlyCopiesKept);
    return settings;
}

bool saveAutoBackupSettings(AppContext &ctx, const AutoBackupSettings &settings)
{
    const QString &runDir = ctx.state.runDir;
    const QString folder = folderFromSetting(runDir, settings.folder);
    QString reason;
    if (settings.enabled && !makeFolder(folder, &reason)) {
        qCWarning(lcSheets).noquote() << "cannot make the backup folder" << native(folder) << "-" << reason;
        ctx.prompter.inform(QStringLiteral("无法使用这个备份文件夹：%1\n%2").arg(native(folder), reason),
                            MessageIcon::Warning);
        return false;
    }
    const IniFile ini = ctx.ini();
    // The default folder is kept as no setting, so that it moves with the run directory.
    const QString folderSetting = folder == defaultBackupFolder(runDir) ? QString() : folder;
    bool written = config::write(ini, config::autoBackup, truthText(settings.enabled));
    written = config::write(ini, config::backupFolder, folderSetting) && written;
    written = config::write(ini, config::dailyCopiesKept,
                            QString::number(std::clamp(settings.keepDaily, 0, maxKeptCopies))) &&
              written;
    written = config::write(ini, config::monthlyCopiesKept,
                            QString::number(std::clamp(settings.keepMonthly, 0, maxKeptCopies))) &&
              written;
    if (!written) {
        ctx.prompter.inform(QStringLiteral("备份设置保存失败"), MessageIcon::Warning);
        return false;
    }
    return true;
}

QString datedCopyPath(const QString &folder, const QString &book, const QDate &day)
{
    return platform::pathIn(
        folder,
        QStringLiteral("%1-%2.mdb").arg(QFileInfo(book).completeBaseName(), day.toString(QStringLiteral("yyyyMMdd"))));
}

QStringList pruneDatedCopies(const QString &folder, const QString &book, int keepDaily, int keepMonthly)
{
    const auto copies = datedCopies(folder, book);
    std::vector<QString> kept;
    // The newest days' copies.
    int days = 0;
    for (auto it = copies.rbegin(); it != copies.rend() && days < keepDaily; ++it, ++days)
        kept.push_back(it->second);
    // The first copy of each month, of the newest months.
    std::map<int, QString> firstOfMonth;
    for (const auto &[day, path] : copies)
        firstOfMonth.try_emplace(day.year() * 100 + day.month(), path);
    int months = 0;
    for (auto it = firstOfMonth.rbegin(); it != firstOfMonth.rend() && months < keepMonthly; ++it, ++months)
        kept.push_back(it->second);

    QStringList failures;
    const auto remove = [&failures](const QString &path) {
        QFile file(path);
        if (file.remove()) {
            qCInfo(lcSheets).noquote() << "removed the old backup" << native(path);
            return;
        }
        failures << QStringLiteral("旧副本 %1 没有删除：%2").arg(native(path), file.errorString());
        qCWarning(lcSheets).noquote() << "cannot remove the old backup" << native(path) << "-" << file.errorString();
    };
    for (const auto &copy : copies) {
        if (std::find(kept.begin(), kept.end(), copy.second) == kept.end())
            remove(copy.second);
    }
    const QRegularExpression leftover = datedCopyLeftover(book);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-leftoverAgeSeconds);
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.isSymLink() && leftover.match(entry.fileName()).hasMatch() && entry.lastModified().toUTC() <= before)
            remove(entry.absoluteFilePath());
    }
    return failures;
}

QStringList makeAutomaticBackups(const QString &book, const Secret &key, const QString &runDir,
                                 const AutoBackupSettings &settings, const QDateTime &now, BackupOccasion occasion)
{
    QStringList failures;
    if (!settings.enabled)
        return failures;
    const QString startCopy = backupPath(runDir, BackupKind::BeforeStart);
    // A copy of an earlier day is never overwritten before it has moved down.
    const bool aged = ageDailyCopies(runDir, now.date(), failures);
    QString reason;
    if (aged && (occasion == BackupOccasion::Startup || !QFileInfo::exists(startCopy)) &&
        !dbfiles::copyVerified(book, startCopy, key, now, &reason))
        failures << QStringLiteral("“程序启动前备份” %1：%2").arg(native(startCopy), reason);
    makeDatedCopy(book, key, settings, now, failures);
    return failures;
}

bool runAutomaticBackups(AppContext &ctx, BackupOccasion occasion)
{
    // A copy taken inside a transaction could be of a state that is then rolled back.
    if (!ctx.db.isOpen() || ctx.db.inTransaction())
        return false;
    const QString &runDir = ctx.state.runDir;
    const AutoBackupSettings settings = readAutoBackupSettings(ctx.ini(), runDir);
    const QDateTime now = clock::now();
    if (!settings.enabled)
        return true;
    if (occasion == BackupOccasion::NewDay) {
        const QDate startDay = madeOn(backupPath(runDir, BackupKind::BeforeStart));
        if (startDay.isValid() && startDay >= now.date())
            return true;
    }
    // The work reads only these copies, not the window's connection.
    const QString book = ctx.db.path();
    const Secret key = ctx.db.connectionKey();
    QStringList failures;
    ctx.shell.runLongWork({QStringLiteral("正在备份考勤数据库…"), {}, false}, [&](WorkProgress &) {
        failures = makeAutomaticBackups(book, key, runDir, settings, now, occasion);
    });
    if (!failures.isEmpty()) {
        qCWarning(lcSheets).noquote() << "the automatic backup failed:" << failures.join(QStringLiteral("; "));
        ctx.prompter.inform(QStringLiteral("自动备份没有完成，考勤数据库本身没有受影响：\n") +
                                failures.join(QLatin1Char('\n')),
                            MessageIcon::Warning);
    }
    return true;
}

QString backupPath(const QString &runDir, BackupKind kind)
{
    return platform::pathIn(runDir, fileName(kind));
}

QDateTime backupTime(const QString &runDir, BackupKind kind)
{
    const QFileInfo info(backupPath(runDir, kind));
    return info.isFile() ? info.lastModified() : QDateTime();
}

void backupDatabase(AppContext &ctx)
{
    if (!QFileInfo::exists(ctx.state.dbPath) || !QFileInfo(ctx.state.dbPath).isFile()) {
        ctx.prompter.inform(QStringLiteral("欲备份考勤数据库不存在"), MessageIcon::None);
        return;
    }
    // No transaction is open between commands, so the whole file is a consistent database.
    if (copyInBackground(ctx, QStringLiteral("正在备份…"), ctx.state.dbPath,
                         backupPath(ctx.state.runDir, BackupKind::Manual)))
        ctx.prompter.inform(QStringLiteral("备份成功"), MessageIcon::Information);
    else
        ctx.prompter.inform(QStringLiteral("备份失败"), MessageIcon::Warning);
}

void restoreBackup(AppContext &ctx, BackupKind kind)
{
    AppState &state = ctx.state;
    const QString target = platform::pathIn(state.runDir, QString::fromUtf16(defaultDatabaseName));
    const QString backup = backupPath(state.runDir, kind);
    if (!QFileInfo(backup).isFile()) {
        ctx.prompter.inform(missingMessage(kind), MessageIcon::None);
        return;
    }

    const QString previousPath = state.dbPath;
    const Secret previousPassword = state.openPassword;
    const bool wasOpen = ctx.db.isOpen();

    // The copies are made before the connection closes: the file being replaced is kept, so a
    // mistaken restore loses nothing, and the backup is copied beside the book, whole. Only the
    // rename over the book happens with the connection closed.
    const QString staged = target + QStringLiteral(".restor.tmp"); // a leftover start-up removes
    bool copied = false;
    ctx.shell.runLongWork({QStringLiteral("正在还原备份…"), {}, false}, [&](WorkProgress &) {
        const bool kept = !QFileInfo::exists(target) || safefile::copyOver(target, keptCopyPath(state.runDir));
        copied = kept && safefile::copyOver(backup, staged);
    });
    ctx.db.closeDatabase();
    if (!copied || !safefile::replaceWith(staged, target)) {
        QFile::remove(staged);
        ctx.prompter.inform(QStringLiteral("还原失败"), MessageIcon::Warning);
        if (wasOpen)
            sheets::openCurrent(ctx, previousPath, previousPassword);
        return;
    }

    const IniFile ini = ctx.ini();
    const Secret candidates[] = {previousPassword,
                                 Secret(PasswordMemory(ini, ctx.credentials).recall(dbfiles::databaseBaseName(target))),
                                 Secret(config::read(ini, config::defaultPassword))};
    bool opened = false;
    for (std::size_t i = 0; i < std::size(candidates) && !opened; ++i) {
        // A password already tried is not tried again.
        if (std::find(std::begin(candidates), std::begin(candidates) + i, candidates[i]) == std::begin(candidates) + i)
            opened = sheets::openCurrent(ctx, target, candidates[i]);
    }
    if (!opened)
        ctx.prompter.inform(sheets::openFailedMessage(ctx.db), MessageIcon::Warning);
    recordview::refreshRecords(ctx);
    state.dbPath = target;
}

} // namespace quorvel::backups
