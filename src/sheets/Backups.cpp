#include "sheets/Backups.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>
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
#include "context/ModalPrompts.h"
#include "context/Prompter.h"
#include "db/BookId.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "platform/RunDirectory.h"
#include "recordview/RecordGrid.h"
#include "sheets/SheetCommands.h"

namespace quorvel::backups {
namespace {

QString fileStem(BackupKind kind)
{
    switch (kind) {
    case BackupKind::BeforeStart:
        return QStringLiteral("BFqd");
    case BackupKind::Yesterday:
        return QStringLiteral("BFmt");
    case BackupKind::DayBefore:
        return QStringLiteral("BFgt");
    case BackupKind::Manual:
        break;
    }
    return QStringLiteral("BFsd");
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

// The book as it was before a restore, beside it: ygkqsj-还原前-20261213-140203.mdb, numbered on
// when that name is taken.
QString keptCopyPath(const QString &book)
{
    const QFileInfo info(book);
    const QString stem =
        info.completeBaseName() + QStringLiteral("-还原前-") + clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = info.dir().filePath(stem + QStringLiteral(".mdb"));
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = info.dir().filePath(stem + QStringLiteral("-%1.mdb").arg(n));
    return path;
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

// "ygkqsj-20260310-1a2b3c.mdb" of the book's id, or "ygkqsj-20260310.mdb" of an earlier version,
// and nothing else: the day in the first group.
QRegularExpression datedCopyName(const QString &book, const QString &bookId)
{
    return QRegularExpression(QStringLiteral("^%1-(\\d{8})(-%2)?\\.mdb$")
                                  .arg(QRegularExpression::escape(QFileInfo(book).completeBaseName()),
                                       QRegularExpression::escape(bookid::shortForm(bookId))));
}

// What copyVerified leaves of a copy cut short: "ygkqsj-20260310-1a2b3c.mdb.Ab12Cd.tmp" (and the
// engine's journal of it).
QRegularExpression datedCopyLeftover(const QString &book, const QString &bookId)
{
    return QRegularExpression(QStringLiteral("^%1-\\d{8}(-%2)?\\.mdb\\.[A-Za-z0-9]{6}\\.tmp(-journal)?$")
                                  .arg(QRegularExpression::escape(QFileInfo(book).completeBaseName()),
                                       QRegularExpression::escape(bookid::shortForm(bookId))));
}

// Removes a dated copy or a leftover of one; a failure is added to the list.
void removeBackupFile(const QString &path, QStringList &failures)
{
    QFile file(path);
    if (file.remove()) {
        qCInfo(lcSheets).noquote() << "removed the old backup" << native(path);
        return;
    }
    failures << QStringLiteral("旧副本 %1 没有删除").arg(native(path));
    qCWarning(lcSheets).noquote() << "cannot remove the old backup" << native(path) << "-" << file.errorString();
}

// The dated copies of the book in the folder by day (a day may have one of each name), symbolic
// links left out.
std::multimap<QDate, QString> datedCopies(const QString &folder, const QString &book, const QString &bookId)
{
    const QRegularExpression name = datedCopyName(book, bookId);
    std::multimap<QDate, QString> copies;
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
bool ageDailyCopies(const QString &runDir, const QString &bookId, const QDate &today, QStringList &failures)
{
    const QString startCopy = backupPath(runDir, BackupKind::BeforeStart, bookId);
    const QDate startDay = madeOn(startCopy);
    if (!startDay.isValid() || startDay >= today)
        return true;
    const QString yesterday = backupPath(runDir, BackupKind::Yesterday, bookId);
    const QString dayBefore = backupPath(runDir, BackupKind::DayBefore, bookId);
    QString reason;
    // Renames only: each copy is whole under its old name or its new one at every moment.
    if ((QFileInfo(yesterday).isFile() && !safefile::replaceWith(yesterday, dayBefore, &reason)) ||
        !safefile::replaceWith(startCopy, yesterday, &reason)) {
        failures << QStringLiteral("“昨天备份”和“前天备份”没有更新：备份文件无法改名");
        qCWarning(lcSheets).noquote() << "cannot move the daily backups down -" << reason;
        return false;
    }
    qCInfo(lcSheets).noquote() << "the backups of" << startDay.toString(Qt::ISODate) << "and before moved down a day";
    return true;
}

// The day's copy in the backup folder, if the day has none yet, then the old copies pruned.
void makeDatedCopy(const QString &book, const QString &bookId, const Secret &key, const AutoBackupSettings &settings,
                   const QDateTime &now, QStringList &failures)
{
    if (settings.keepDaily == 0 && settings.keepMonthly == 0)
        return;
    QString reason;
    if (!makeFolder(settings.folder, &reason)) {
        failures << QStringLiteral("备份文件夹 %1 无法建立，或不是文件夹").arg(native(settings.folder));
        qCWarning(lcSheets).noquote() << "cannot make the backup folder" << native(settings.folder) << "-" << reason;
        return;
    }
    const QDate today = now.date();
    const QString target = datedCopyPath(settings.folder, book, today, bookId);
    const auto copies = datedCopies(settings.folder, book, bookId);
    const bool monthHasCopy = std::any_of(copies.begin(), copies.end(), [&today](const auto &copy) {
        return copy.first.year() == today.year() && copy.first.month() == today.month();
    });
    // The first copy of a day stays the day's: a later start has its own in BFqd.bak.
    dbfiles::CopyFailure why = dbfiles::CopyFailure::None;
    if (!QFileInfo::exists(target) && (settings.keepDaily > 0 || !monthHasCopy) &&
        !dbfiles::copyVerified(book, target, key, now, &reason, &why))
        failures << QStringLiteral("副本 %1：%2").arg(native(target), dbfiles::copyFailureText(why));
    failures << pruneDatedCopies(settings.folder, book, settings.keepDaily, settings.keepMonthly, bookId);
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
        qCWarning(lcSheets).noquote() << "cannot make the backup folder" << native(folder) << "-" << reason;
        ctx.prompter.inform(
            QStringLiteral("无法使用这个备份文件夹：%1\n无法建立这个文件夹，或它不是文件夹。").arg(native(folder)),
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

QString datedCopyPath(const QString &folder, const QString &book, const QDate &day, const QString &bookId)
{
    return platform::pathIn(folder, QStringLiteral("%1-%2-%3.mdb")
                                        .arg(QFileInfo(book).completeBaseName(),
                                             day.toString(QStringLiteral("yyyyMMdd")), bookid::shortForm(bookId)));
}

QStringList pruneDatedCopies(const QString &folder, const QString &book, int keepDaily, int keepMonthly,
                             const QString &bookId)
{
    const auto copies = datedCopies(folder, book, bookId);
    std::set<QDate> keptDays;
    // The newest days' copies.
    for (auto it = copies.rbegin(); it != copies.rend() && static_cast<int>(keptDays.size()) < keepDaily; ++it)
        keptDays.insert(it->first);
    // The first day with a copy of each month, of the newest months.
    std::map<int, QDate> firstOfMonth;
    for (const auto &copy : copies)
        firstOfMonth.try_emplace(copy.first.year() * 100 + copy.first.month(), copy.first);
    int months = 0;
    for (auto it = firstOfMonth.rbegin(); it != firstOfMonth.rend() && months < keepMonthly; ++it, ++months)
        keptDays.insert(it->second);

    QStringList failures;
    for (const auto &copy : copies) {
        if (keptDays.count(copy.first) == 0)
            removeBackupFile(copy.second, failures);
    }
    return failures + removeCopyLeftovers(folder, book, bookId);
}

QStringList removeCopyLeftovers(const QString &folder, const QString &book, const QString &bookId)
{
    QStringList failures;
    const QRegularExpression leftover = datedCopyLeftover(book, bookId);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-leftoverAgeSeconds);
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.isSymLink() && leftover.match(entry.fileName()).hasMatch() && entry.lastModified().toUTC() <= before)
            removeBackupFile(entry.absoluteFilePath(), failures);
    }
    return failures;
}

QStringList makeAutomaticBackups(const QString &book, const QString &bookId, const Secret &key, const QString &runDir,
                                 const AutoBackupSettings &settings, const QDateTime &now, BackupOccasion occasion)
{
    QStringList failures;
    if (!settings.enabled)
        return failures;
    const QString startCopy = backupPath(runDir, BackupKind::BeforeStart, bookId);
    // A copy of an earlier day is never overwritten before it has moved down.
    const bool aged = ageDailyCopies(runDir, bookId, now.date(), failures);
    QString reason;
    dbfiles::CopyFailure why = dbfiles::CopyFailure::None;
    if (aged && (occasion == BackupOccasion::Startup || !QFileInfo::exists(startCopy)) &&
        !dbfiles::copyVerified(book, startCopy, key, now, &reason, &why))
        failures << QStringLiteral("“程序启动前备份” %1：%2").arg(native(startCopy), dbfiles::copyFailureText(why));
    makeDatedCopy(book, bookId, key, settings, now, failures);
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
    const QString book = ctx.db.path();
    const QString bookId = ctx.state.bookId.isEmpty() ? bookid::forPlace(book) : ctx.state.bookId;
    if (occasion == BackupOccasion::NewDay) {
        const QDate startDay = madeOn(backupPath(runDir, BackupKind::BeforeStart, bookId));
        if (startDay.isValid() && startDay >= now.date())
            return true;
    }
    // The work reads only these copies, not the window's connection.
    const Secret key = ctx.db.connectionKey();
    QStringList failures;
    ctx.shell.runLongWork({QStringLiteral("正在备份考勤数据库…"), {}, false}, [&](WorkProgress &) {
        failures = makeAutomaticBackups(book, bookId, key, runDir, settings, now, occasion);
    });
    if (!failures.isEmpty()) {
        qCWarning(lcSheets).noquote() << "the automatic backup failed:" << failures.join(QStringLiteral("; "));
        // A copy fails its check only when the book it was copied from is damaged.
        const bool damaged =
            failures.join(QLatin1Char('\n')).contains(dbfiles::copyFailureText(dbfiles::CopyFailure::Damaged));
        ctx.prompter.inform(
            (damaged ? QStringLiteral("自动备份没有完成，考勤数据库已损坏，请尽快用“还原备份”换回一份完好的备份：\n")
                     : QStringLiteral("自动备份没有完成，考勤数据库本身没有受影响：\n")) +
                failures.join(QLatin1Char('\n')),
            MessageIcon::Warning);
    }
    return true;
}

QString backupPath(const QString &runDir, BackupKind kind, const QString &bookId)
{
    const QString suffix = bookId.isEmpty() ? QString() : QLatin1Char('-') + bookid::shortForm(bookId);
    return platform::pathIn(runDir, fileStem(kind) + suffix + QStringLiteral(".bak"));
}

QString offeredBackup(const QString &runDir, BackupKind kind, const QString &bookId)
{
    const QString own = backupPath(runDir, kind, bookId);
    return bookId.isEmpty() || QFileInfo(own).isFile() ? own : backupPath(runDir, kind);
}

QDateTime backupTime(const QString &runDir, BackupKind kind, const QString &bookId)
{
    const QFileInfo info(offeredBackup(runDir, kind, bookId));
    return info.isFile() ? info.lastModified() : QDateTime();
}

QString kindCaption(BackupKind kind)
{
    switch (kind) {
    case BackupKind::BeforeStart:
        return QStringLiteral("程序启动前备份");
    case BackupKind::Yesterday:
        return QStringLiteral("昨天备份");
    case BackupKind::DayBefore:
        return QStringLiteral("前天备份");
    case BackupKind::Manual:
        break;
    }
    return QStringLiteral("手动备份");
}

QString currentBookId(AppContext &ctx)
{
    if (ctx.db.isOpen())
        return ctx.state.bookId.isEmpty() ? bookid::forPlace(ctx.db.path()) : ctx.state.bookId;
    // The id noted when the window last opened the book at this place.
    const QString noted = config::read(ctx.ini(), config::lastBookId);
    const qsizetype bar = noted.indexOf(QLatin1Char('|'));
    if (bar > 0 && safefile::sameFile(noted.mid(bar + 1), ctx.state.dbPath))
        return noted.left(bar);
    return {};
}

void backupDatabase(AppContext &ctx)
{
    const QString book = ctx.db.isOpen() ? ctx.db.path() : ctx.state.dbPath;
    if (!QFileInfo(book).isFile()) {
        ctx.prompter.inform(QStringLiteral("欲备份考勤数据库不存在"), MessageIcon::None);
        return;
    }
    // The automatic backups' checked copy: read inside a read transaction, so that no writer (this
    // window or another program) can commit meanwhile, then opened with the key and checked.
    const QString target = backupPath(ctx.state.runDir, BackupKind::Manual, currentBookId(ctx));
    const Secret key = sheets::bookKey(ctx);
    bool copied = false;
    QString reason;
    ctx.shell.runLongWork({QStringLiteral("正在备份…"), {}, false}, [&](WorkProgress &) {
        copied = dbfiles::copyVerified(book, target, key, clock::now(), &reason);
    });
    if (copied)
        ctx.prompter.inform(QStringLiteral("备份成功"), MessageIcon::Information);
    else
        ctx.prompter.inform(QStringLiteral("备份失败"), MessageIcon::Warning);
}

std::vector<BackupCopy> datedCopiesOf(AppContext &ctx)
{
    const QString book = ctx.db.isOpen() ? ctx.db.path() : ctx.state.dbPath;
    const QString bookId = currentBookId(ctx);
    const AutoBackupSettings settings = readAutoBackupSettings(ctx.ini(), ctx.state.runDir);
    std::vector<BackupCopy> offered;
    if (bookId.isEmpty())
        return offered;
    const auto copies = datedCopies(settings.folder, book, bookId);
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        offered.push_back({it->second,
                           QStringLiteral("%1的副本").arg(it->first.toString(QStringLiteral("yyyy年M月d日"))),
                           QFileInfo(it->second).lastModified()});
    }
    return offered;
}

namespace {

QString madeText(const QDateTime &made)
{
    return made.toString(QStringLiteral("M月d日 HH:mm"));
}

// Opens the copy with the key, read-only, to see that it opens and whose it is.
struct CopyCheck
{
    bool opens = false;
    OpenFailure failure = OpenFailure::None;
    QString bookId;
};

CopyCheck checkCopy(const QString &path, const Secret &key)
{
    Database probe;
    CopyCheck check;
    check.opens = probe.openDatabase(path, key, Database::OpenMode::ReadOnly);
    check.failure = probe.lastOpenFailure();
    if (check.opens)
        check.bookId = bookid::read(probe).value_or(QString());
    return check;
}

// The key that opens the copy: the book's own, one of its passwords, or the one the user types
// for it (a copy made before the password was changed); nothing when none does, after saying why.
std::optional<Secret> keyOfCopy(AppContext &ctx, const BackupCopy &copy, const QString &book, bool *typed,
                                QString *copyBookId)
{
    const IniFile ini = ctx.ini();
    const Secret candidates[] = {sheets::bookKey(ctx), ctx.state.openPassword,
                                 Secret(PasswordMemory(ini, ctx.credentials).recall(dbfiles::databaseBaseName(book))),
                                 Secret(config::read(ini, config::defaultPassword))};
    for (std::size_t i = 0; i < std::size(candidates); ++i) {
        // A key already tried is not tried again.
        if (std::find(std::begin(candidates), std::begin(candidates) + i, candidates[i]) != std::begin(candidates) + i)
            continue;
        const CopyCheck check = checkCopy(copy.path, candidates[i]);
        if (check.opens) {
            *copyBookId = check.bookId;
            return candidates[i];
        }
        if (check.failure != OpenFailure::WrongKey) {
            ctx.prompter.inform(openFailureMessage(check.failure, copy.path), MessageIcon::Warning);
            return std::nullopt;
        }
    }
    const auto entered = ctx.modals.askCopyPassword(
        QStringLiteral("「%1」的密码与当前考勤数据库的不同（备份之后改过密码）。请输入备份时的密码：")
            .arg(copy.caption));
    if (!entered)
        return std::nullopt;
    const CopyCheck check = checkCopy(copy.path, *entered);
    if (!check.opens) {
        ctx.prompter.inform(openFailureMessage(check.failure, copy.path), MessageIcon::Warning);
        return std::nullopt;
    }
    *typed = true;
    *copyBookId = check.bookId;
    return entered;
}

// Puts the copy (opened with copyKey) in place of the book after the question, keeping the book
// as it was beside it; the book is then opened again and shown. What is kept, on success.
RestoreResult swapIn(AppContext &ctx, const QString &source, const Secret &copyKey, const QString &question,
                     const QString &done)
{
    AppState &state = ctx.state;
    const QString book = ctx.db.isOpen() ? ctx.db.path() : state.dbPath;
    const QString kept = QFileInfo::exists(book) ? keptCopyPath(book) : QString();
    QString asked = question;
    if (!kept.isEmpty())
        asked += QStringLiteral("当前数据库将另存为 %1").arg(native(kept));
    // The whole book is replaced: Enter alone must not do it.
    if (!ctx.prompter.ask(asked, MessageIcon::Question, {}, DefaultAnswer::No))
        return {};

    const Secret bookKey = sheets::bookKey(ctx);
    const int busyTimeout = ctx.db.busyTimeout();
    const QString staged = book + QStringLiteral(".restoring.tmp"); // a leftover start-up removes
    bool swapped = false;
    bool busy = false;
    QString reason;
    ctx.shell.runLongWork({QStringLiteral("正在还原备份…"), {}, false}, [&](WorkProgress &) {
        // A checked copy of the backup beside the book first; only the rename happens under the
        // book's exclusive lock.
        swapped = dbfiles::copyVerified(source, staged, copyKey, QFileInfo(source).lastModified(), &reason) &&
                  dbfiles::replaceBook(book, bookKey, staged, kept, &busy, &reason, busyTimeout);
    });
    if (!swapped) {
        QFile::remove(staged);
        qCWarning(lcSheets).noquote() << "no restore:" << reason;
        ctx.prompter.inform(busy ? openFailureMessage(OpenFailure::Busy, book)
                                 : QStringLiteral("还原失败，考勤数据库未改变。"),
                            MessageIcon::Warning);
        return {};
    }

    // The connection read the file that is now the kept copy.
    ctx.db.closeDatabase();
    RestoreResult result;
    result.restored = true;
    result.keptCopy = kept;
    result.keptKey = bookKey;
    if (!sheets::openCurrent(ctx, book, copyKey))
        ctx.prompter.inform(sheets::openFailedMessage(ctx.db, book), MessageIcon::Warning);
    else if (!state.dbClosed)
        recordview::refreshRecords(ctx);
    state.dbPath = book;
    ctx.prompter.inform(done + (kept.isEmpty()
                                    ? QString()
                                    : QStringLiteral("原来的数据库已另存为 %1，可以“撤销还原”。").arg(native(kept))),
                        MessageIcon::Information);
    return result;
}

} // namespace

RestoreResult restoreCopy(AppContext &ctx, const BackupCopy &copy)
{
    const QString book = ctx.db.isOpen() ? ctx.db.path() : ctx.state.dbPath;
    bool typed = false;
    QString copyBookId;
    const auto copyKey = keyOfCopy(ctx, copy, book, &typed, &copyBookId);
    if (!copyKey)
        return {};
    // A copy knows its book: one of another book is not put in place of this one.
    const QString bookId = currentBookId(ctx);
    if (!copyBookId.isEmpty() && !bookId.isEmpty() && copyBookId != bookId) {
        ctx.prompter.inform(QStringLiteral("「%1」是另一个考勤数据库的备份，不能还原到当前数据库。").arg(copy.caption),
                            MessageIcon::Warning);
        return {};
    }
    const RestoreResult result =
        swapIn(ctx, copy.path, *copyKey,
               QStringLiteral("用「%1」（%2）替换当前考勤数据库吗？").arg(copy.caption, madeText(copy.made)),
               QStringLiteral("已用「%1」还原考勤数据库。").arg(copy.caption));
    if (result.restored && typed) {
        // The book has the copy's password now: a remembered one follows.
        const IniFile ini = ctx.ini();
        PasswordMemory memory(ini, ctx.credentials);
        const QString baseName = dbfiles::databaseBaseName(book);
        if (!memory.recall(baseName).isEmpty())
            memory.remember(baseName, copyKey->toString());
    }
    return result;
}

RestoreResult restoreBackup(AppContext &ctx, BackupKind kind)
{
    const QString path = offeredBackup(ctx.state.runDir, kind, currentBookId(ctx));
    if (!QFileInfo(path).isFile()) {
        ctx.prompter.inform(missingMessage(kind), MessageIcon::None);
        return {};
    }
    return restoreCopy(ctx, {path, kindCaption(kind), QFileInfo(path).lastModified()});
}

bool undoRestore(AppContext &ctx, const RestoreResult &restore)
{
    if (!restore.restored || !QFileInfo(restore.keptCopy).isFile()) {
        ctx.prompter.inform(QStringLiteral("没有可以撤销的还原"), MessageIcon::Information);
        return false;
    }
    const RestoreResult undone =
        swapIn(ctx, restore.keptCopy, restore.keptKey, QStringLiteral("撤销还原，换回还原前的考勤数据库吗？"),
               QStringLiteral("已撤销还原，考勤数据库已换回还原前的样子。"));
    if (!undone.restored)
        return false;
    // Its bytes are the book again.
    QFile::remove(restore.keptCopy);
    return true;
}

} // namespace quorvel::backups
