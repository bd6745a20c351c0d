/*
 * Supplies the fixed Chinese texts of the help windows and the About dialog's contents. The two
 * instruction texts are meant to be joined: the second starts with its own blank line, so it can
 * follow the first directly. The About texts come from compile-time macros and, through the
 * no-argument overload, from whether the platform code judges the program installed.
 */
#include "help/HelpTexts.h"

#include <QStringList>

#include "platform/RunDirectory.h"

namespace quorvel::help {

QString instructionsText()
{
    return QStringLiteral(
        "\r\n"
        "    软件首次启动时会弹出个输入框，提示输入新考勤表名称和密码，可随便输入个名称和密码创建新考勤表。"
        "\r\n\r\n"
        "    创建考勤表后，可在“考勤”菜单下选择“添加员工考勤”子菜单打开添加员工考勤信息对话框给所有员工添加考勤信息。"
        "添加完以后就可以每天从“考勤”菜单下的“添加工时”子菜单打开添加工时对话框给员工添加工时。"
        "\r\n\r\n"
        "    在“添加工时”对话框里，选中“给所有员工添加”单选框时，可在下面编辑框输入不给加工时的员工名字，"
        "如果有多个，各名字间用空格分开。"
        "\r\n\r\n"
        "    要计算员工工资，可从“考勤”菜单下选择“计算工资”子菜单打开计算工资对话框进行计算。"
        "\r\n\r\n"
        "    "
        "软件启动后默认为显示当月考勤记录。如果要显示所有或指定记录，可在工具栏中点击查询按钮打开查询对话框进行查询。"
        "\r\n\r\n"
        "    如果误操作了考勤表，可以在“数据”菜单下选择“还原备份”打开还原备份对话框进行还原操作。");
}

QString addedSinceText()
{
    const QStringList paragraphs = {
        QStringLiteral(
            "撤销：在“记录”菜单下选择“撤销”（Ctrl+Z），可以撤销最近一次对考勤表的修改，例如添加工时、删除记录、"
            "清空考勤表或在表格中改动的数据。“变更记录”列出每一次修改，选中一次修改可以看到它改了哪些记录、"
            "哪些项目，从什么改成了什么。"),
        QStringLiteral("结账：一个月的考勤核对无误后，在“记录”菜单下选择“结账”，该月的记录就不能再添加、修改或删除，"
                       "工资表也会注明已结账；确实需要改动时，输入数据库密码“反结账”。"),
        QStringLiteral(
            "备份：程序每次启动时自动备份考勤数据库（“程序启动前备份”），并保留“昨天备份”和“前天备份”；每天的第一份"
            "备份还会另存到运行目录的“备份”文件夹，或“数据”菜单下“备份设置”中选择的文件夹（例如U盘），保留最近"
            "14天和最近12个月的副本。“还原备份”可以还原其中任何一份，还原之前的数据库另存在旁边，可以“撤销还原”。"),
        QStringLiteral("考勤月报：在“考勤”菜单下选择“考勤月报”，按月列出每个员工每一天的工时和合计，可以打印或导出。"),
        QStringLiteral(
            "导出：在“数据”或“表格”菜单下选择“导出”，可以把表格中的内容保存为Excel工作簿（.xlsx）或CSV文件。"),
        QStringLiteral("命令行：不打开窗口也可以列出考勤表、查看和添加考勤、计算工资和备份考勤数据库，例如"
                       "“quorvel wages --db ygkqsj.mdb --year 2026 --month 3 --password-stdin”；"
                       "运行“quorvel --help”列出全部命令。"),
    };
    // Both the heading and each paragraph begin with two CRLF pairs and four spaces, which gives a
    // blank line and an indent before each one and leaves nothing after the last.
    QString text = QStringLiteral("\r\n\r\n    以下是后来增加的功能：");
    for (const QString &paragraph : paragraphs)
        text += QStringLiteral("\r\n\r\n    ") + paragraph;
    return text;
}

AboutTexts aboutTexts()
{
    // The bool overload lets a caller pick either updates text without depending on where the
    // program actually runs.
    return aboutTexts(platform::isInstalledProgram());
}

AboutTexts aboutTexts(bool installedByPackage)
{
    return AboutTexts{
        QStringLiteral("版本：") + QStringLiteral(QUORVEL_VERSION),
        QString::fromUtf8(QUORVEL_AUTHOR_LINE),
        QString::fromUtf8(QUORVEL_CONTACT_CAPTION),
        QString::fromUtf8(QUORVEL_CONTACT_URL),
        QString::fromUtf8(QUORVEL_HOME_CAPTION),
        QString::fromUtf8(QUORVEL_HOME_URL),
        installedByPackage ? QStringLiteral("本程序由软件包安装，由系统的软件包管理器更新") : QString(),
    };
}

} // namespace quorvel::help
