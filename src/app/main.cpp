#include <cstdio>
#include <iostream>
#include <string>

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/CommandLine.h"
#include "app/ConsolePrompter.h"
#include "app/MainWindow.h"
#include "common/Gbk.h"
#include "platform/RunDirectory.h"

namespace {

// One line from standard input, without its line end.
QString readPasswordLine()
{
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

int main(int argc, char **argv)
{
    // A command prints to standard output and needs no display.
    if (argc > 1 && quorvel::cli::isCommand({QString(), QString::fromLocal8Bit(argv[1])})) {
        QCoreApplication app(argc, argv);
        if (!quorvel::gbk::codecAvailable()) {
            std::fputs("quorvel: this Qt has no GB18030 codec; the configuration file cannot be read\n", stderr);
            return 2;
        }
        return quorvel::cli::run(QCoreApplication::arguments(), std::cin, std::cout, std::cerr);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));

    if (!quorvel::gbk::codecAvailable()) {
        std::fputs("quorvel: this Qt has no GB18030 codec; the configuration file cannot be read\n", stderr);
        return 2;
    }
    // Qt's own dialogs (file, input) speak the program's language.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    const QStringList arguments = QApplication::arguments();
    quorvel::MainWindowSetup setup;
    setup.runDir = quorvel::platform::runDirectory(arguments);
    if (arguments.contains(QStringLiteral("--password-stdin")))
        setup.presetPassword = readPasswordLine();
    const bool exitAfterStartup = arguments.contains(QStringLiteral("--exit-after-startup"));

    // Nobody is there to answer a message box in a run that ends by itself.
    quorvel::ConsolePrompter console;
    if (exitAfterStartup)
        setup.prompter = &console;

    quorvel::MainWindow window(std::move(setup));
    const quorvel::StartupOutcome outcome = window.start();
    if (outcome == quorvel::StartupOutcome::Exit)
        return 0;
    window.show();
    if (exitAfterStartup) {
        window.repaint();
        QApplication::processEvents();
        return outcome == quorvel::StartupOutcome::DatabaseFailed ? 1 : 0;
    }
    return QApplication::exec();
}
