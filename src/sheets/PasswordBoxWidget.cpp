/*
 * Masks a line edit's text and sets its mask character with a style sheet.
 */
#include "sheets/PasswordBoxWidget.h"

#include <QLineEdit>

namespace quorvel {

void makePasswordBox(QLineEdit *box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

} // namespace quorvel
