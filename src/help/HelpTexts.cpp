#include "help/HelpTexts.h"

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

AboutTexts aboutTexts()
{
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
