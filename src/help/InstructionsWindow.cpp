#include "help/InstructionsWindow.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "help/HelpTexts.h"

namespace quorvel {

InstructionsWindow::InstructionsWindow(QWidget *parent) : QDialog(parent), m_text(new QPlainTextEdit(this))
{
    m_text->setReadOnly(true);
    setWindowTitle(QStringLiteral("使用说明"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_text->setObjectName(QStringLiteral("编辑框1"));
    // The first screen holds the original instructions; what was added since follows below them.
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box keeps its own colours under every skin.
    m_text->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { color: rgb(0, 96, 192); background-color: rgb(246, 246, 246); border: none; }"));
    m_text->setPlainText(help::instructionsText() + help::addedSinceText());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    resize(440, 400);
}

} // namespace quorvel
