#pragma once

#include <QString>

#include "config/IniFile.h"

// Every key of kqbpz.ini, with its section and default, in one table.
namespace quorvel::config {

inline constexpr char16_t sectionGeneral[] = u"peizhi";
inline constexpr char16_t sectionPasswords[] = u"kmima";
inline constexpr char16_t sectionAppearance[] = u"jiemian";

struct Key
{
    const char16_t *section;
    const char16_t *name;
    const char16_t *defaultValue;
};

// peizhi
inline constexpr Key currentDatabase{sectionGeneral, u"dangqianku", u""}; // default: run directory + ygkqsj.mdb
inline constexpr Key currentSheet{sectionGeneral, u"dangqianbiao", u""};
// The id of the book the window last opened and its path, "id|path": the backups of a book that
// does not open (damaged, or its password lost) are still found by it.
inline constexpr Key lastBookId{sectionGeneral, u"dangqiankuid", u""};
inline constexpr Key skin{sectionGeneral, u"pifu", u"3"};
inline constexpr Key regularHours{sectionGeneral, u"zhenbanGS", u"0"};
inline constexpr Key overtimeHours{sectionGeneral, u"jiabanGS", u"0"};
inline constexpr Key pieces{sectionGeneral, u"jianshu", u"0"};
inline constexpr Key regularRate{sectionGeneral, u"zhenban", u"0"};
inline constexpr Key overtimeRate{sectionGeneral, u"jiaban", u"0"};
inline constexpr Key pieceRate{sectionGeneral, u"jijianfei", u"0"};
inline constexpr Key piecesPerUnit{sectionGeneral, u"jijiandanwei", u"1"};
inline constexpr Key lateDeduction{sectionGeneral, u"chidaoKC", u"0"};
inline constexpr Key absenceDeduction{sectionGeneral, u"kuanggongKC", u"0"};
// "金额取整" of the wage table and the payslips: 不取整, 分, 角 or 元.
inline constexpr Key moneyRounding{sectionGeneral, u"quzheng", u"不取整"};
// The earlier program's built-in password, which its books and backups may still have: 还原 tries
// it last on a copy that opens with none of the book's own passwords, and nothing else uses it.
// Its default is compiled in for those old copies; kqbpz.ini may name another.
inline constexpr Key defaultPassword{sectionGeneral, u"morenmima", u"Hx83mQe5Vt2k"};
// Another update server than the one the program was built with: scheme and host.
inline constexpr Key updateServer{sectionGeneral, u"gengxindizhi", u""};
// The release number of the last installed update; an update must have a higher one.
inline constexpr Key installedRelease{sectionGeneral, u"fabuhao", u"0"};
// The automatic backups: on ("真") or off ("假"); the folder of the dated copies (empty: the run
// directory's "备份"; a relative path is taken from the run directory); how many of the newest
// days' copies, and of the newest months' first copies, are kept there.
inline constexpr Key autoBackup{sectionGeneral, u"zidongbeifen", u"真"};
inline constexpr Key backupFolder{sectionGeneral, u"beifenwenjianjia", u""};
inline constexpr Key dailyCopiesKept{sectionGeneral, u"meiribeifen", u"14"};
inline constexpr Key monthlyCopiesKept{sectionGeneral, u"meiyuebeifen", u"12"};
// A printout of the grid carries a title above its first page and page numbers at the foot of
// every page ("真") or not ("假").
inline constexpr Key printTitles{sectionGeneral, u"dayinbiaoti", u"真"};

// jiemian
inline constexpr Key gridLineColour{sectionAppearance, u"xys", u""};
inline constexpr Key headerBackColour{sectionAppearance, u"btbjs", u""};
inline constexpr Key cellBackColour{sectionAppearance, u"bjys", u""};
inline constexpr Key textColour{sectionAppearance, u"wbys", u""};
inline constexpr Key gridLineWidth{sectionAppearance, u"xiankuan", u""};
inline constexpr Key showHeaderRow{sectionAppearance, u"hbt", u"真"};
inline constexpr Key showHeaderColumn{sectionAppearance, u"lbt", u"真"};
// The main window's place when it was last closed: "x,y,width,height,maximised (0/1)".
inline constexpr Key mainWindowPlace{sectionAppearance, u"chuangkou", u""};

inline constexpr char16_t trueText[] = u"真";
inline constexpr char16_t falseText[] = u"假";

inline const Key allKeys[] = {
    currentDatabase, currentSheet,     skin,
    regularHours,    overtimeHours,    pieces,
    regularRate,     overtimeRate,     pieceRate,
    piecesPerUnit,   lateDeduction,    absenceDeduction,
    defaultPassword, gridLineColour,   headerBackColour,
    cellBackColour,  textColour,       gridLineWidth,
    showHeaderRow,   showHeaderColumn, updateServer,
    mainWindowPlace, installedRelease, autoBackup,
    backupFolder,    dailyCopiesKept,  monthlyCopiesKept,
    moneyRounding,   printTitles,      lastBookId,
};

QString read(const IniFile &ini, const Key &key);
QString read(const IniFile &ini, const Key &key, const QString &defaultValue);
bool write(const IniFile &ini, const Key &key, const QString &value);

// kmima: one key per database, named by the database's base name.
QString readPasswordEntry(const IniFile &ini, const QString &baseName);
bool writePasswordEntry(const IniFile &ini, const QString &baseName, const QString &value);

} // namespace quorvel::config
