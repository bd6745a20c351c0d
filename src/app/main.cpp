#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>

#include "app/ChineseUi.h"
#include "app/ConsolePrompter.h"
#include "app/MainWindow.h"
#include "app/cli/CommandLine.h"
#include "common/Gbk.h"
#include "common/Logging.h"
#include "platform/CoreDumps.h"
#include "platform/RunDirectory.h"
#include "platform/Session.h"
#include "platform/StandardStreams.h"
#include "workbench/TableFiles.h"

namespace {

// The value of "--name VALUE" or "--name=VALUE"; nullopt when the option is not given.
std::optional<QString> optionValue(const QStringList &arguments, const QString &name)
{
    const QString withValue = name + QLatin1Char('=');
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == name && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(withValue))
            return arguments[i].mid(withValue.size());
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    // The book's password is in this process's memory.
    if (!quorvel::platform::forbidCoreDumps())
        std::fputs("quorvel: 无法关闭核心转储（内存中的密码可能写入 core 文件）\n", stderr);

    // A command prints to standard output and needs no display.
    if (argc > 1 && quorvel::cli::isCommand({QString(), QString::fromLocal8Bit(argv[1])})) {
        // A command that paints (the payslips' PDF) needs fonts, which need a GUI application; the
        // offscreen platform gives one without a display.
        const bool paints = quorvel::cli::paints(QString::fromLocal8Bit(argv[1]));
        if (paints) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            // Qt's notes about the session while it starts (no XDG_RUNTIME_DIR under cron) are no
            // message of the command's; the command sets its own rules once it parses its options.
            QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
        }
        const std::unique_ptr<QCoreApplication> app =
            paints ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
        if (!quorvel::gbk::codecAvailable()) {
            std::fputs("quorvel: 此 Qt 没有 GB18030 编码，无法读取配置文件 kqbpz.ini\n", stderr);
            return 2;
        }
        // Progress on a terminal only, and not when the rows scroll past on the same terminal.
        const bool showProgress = isatty(STDERR_FILENO) == 1 && isatty(STDOUT_FILENO) != 1;
        const int status = quorvel::cli::run(QCoreApplication::arguments(), std::cout, std::cerr, showProgress);
        // The system may report a lost write only when standard output is flushed and closed.
        if (status == 0 && !quorvel::platform::finishStandardOutput()) {
            std::fputs("quorvel: 无法写入标准输出，输出不完整\n", stderr);
            return 2;
        }
        return status;
    }

    if (!quorvel::platform::hasGraphicalSession()) {
        std::fputs("quorvel: 需要图形界面；在没有显示器的服务器上请用 xvfb-run -a scripts/run.sh\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    // Wayland matches the windows to the menu entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quorvel.Quorvel"));

    if (!quorvel::gbk::codecAvailable()) {
        std::fputs("quorvel: 此 Qt 没有 GB18030 编码，无法读取配置文件 kqbpz.ini\n", stderr);
        return 2;
    }
    quorvel::speakChinese();

    const QStringList arguments = QApplication::arguments();
    quorvel::MainWindowSetup setup;
    const quorvel::platform::RunDirectory runDir = quorvel::platform::findRunDirectory(arguments);
    setup.runDir = runDir.path;
    // An installed program's first start makes the user's folder for its books.
    if (runDir.source == quorvel::platform::RunDirectorySource::UserDataFolder && !QDir().mkpath(runDir.path)) {
        std::fprintf(stderr, "quorvel: 无法创建存放考勤数据库的文件夹：%s\n",
                     QDir::toNativeSeparators(runDir.path).toLocal8Bit().constData());
        return 1;
    }
    quorvel::logging::setVerbose(arguments.contains(QStringLiteral("--verbose")));
    quorvel::logging::startLogFile(quorvel::platform::pathIn(setup.runDir, QStringLiteral("quorvel.log")));
    if (arguments.contains(QStringLiteral("--password-stdin"))) {
        quorvel::platform::SecretLine line = quorvel::platform::readSecretLine(quorvel::platform::standardInputHandle,
                                                                               quorvel::cli::maxPasswordLineBytes);
        if (line.outcome == quorvel::platform::SecretLine::Outcome::Read) {
            setup.presetPassword = std::move(line.text);
        } else {
            std::fprintf(stderr, "quorvel: 密码行超过 %zu 字节，或无法从标准输入读取\n",
                         quorvel::cli::maxPasswordLineBytes);
            return 2;
        }
    }
    setup.presetNewSheet = optionValue(arguments, QStringLiteral("--new-sheet"));
    setup.readOnly = arguments.contains(QStringLiteral("--read-only"));
    const bool exitAfterStartup = arguments.contains(QStringLiteral("--exit-after-startup"));
    // Nobody is there to fill in the new-sheet window: without --new-sheet the run ends.
    setup.unattended = exitAfterStartup;

    // Nobody is there to answer a message box in a run that ends by itself.
    quorvel::ConsolePrompter console;
    if (exitAfterStartup)
        setup.prompter = &console;

    quorvel::MainWindow window(std::move(setup));
    const quorvel::StartupOutcome outcome = window.start();
    if (outcome == quorvel::StartupOutcome::Exit) {
        if (!exitAfterStartup)
            return 0;
        std::fputs("quorvel: 运行目录中没有考勤数据库；--new-sheet 考勤表（密码用 --password-stdin 给出）可新建一个\n",
                   stderr);
        return 1;
    }
    window.show();
    if (const std::optional<QString> tableFile = quorvel::cli::tableFileArgument(arguments))
        quorvel::workbench::openTableFile(window.context(), *tableFile);
    if (exitAfterStartup) {
        window.repaint();
        QApplication::processEvents();
        return outcome == quorvel::StartupOutcome::DatabaseFailed ? 1 : 0;
    }
    return QApplication::exec();
}
