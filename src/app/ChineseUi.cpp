#include "app/ChineseUi.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "common/Logging.h"

namespace quorvel {

void speakChinese()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    static QTranslator qtTexts;
    if (qtTexts.isEmpty()) {
        if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtTexts);
        else
            qCWarning(lcApp) << "Qt's Chinese translations are missing; its own dialogs speak English";
    }
}

} // namespace quorvel
