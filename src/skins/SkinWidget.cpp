#include "skins/SkinWidget.h"

#include <QApplication>
#include <QStyle>

#include "skins/Skins.h"

namespace quorvel::skins {

void applySkin(int n)
{
    const std::optional<QPalette> colours = palette(n);
    if (!colours)
        return;
    // Every skin is drawn over the same widget style, whatever the desktop would choose.
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(*colours);
    qApp->setStyleSheet(styleSheet(n));
}

} // namespace quorvel::skins
