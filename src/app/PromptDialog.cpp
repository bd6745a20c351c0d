#include "app/PromptDialog.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>

namespace quorvel {

namespace {

QString titleOrDefault(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("信息：") : title;
}

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Wide enough for its title and the title bar's buttons: a window manager cuts a title that
// does not fit to "…", and a message box is otherwise only as wide as its text. The room is
// made when the box is shown, after a skin has laid it out anew.
class TitledMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        auto *grid = qobject_cast<QGridLayout *>(layout());
        if (grid && !m_titleRoom) {
            constexpr int titleBarButtons = 120;
            m_titleRoom = new QSpacerItem(fontMetrics().horizontalAdvance(windowTitle()) + titleBarButtons, 0,
                                          QSizePolicy::Minimum, QSizePolicy::Fixed);
            grid->addItem(m_titleRoom, grid->rowCount(), 0, 1, grid->columnCount());
        }
        QMessageBox::showEvent(event);
    }

private:
    QSpacerItem *m_titleRoom = nullptr;
};

QMessageBox::StandardButton showBox(QWidget *parent, const QString &text, MessageIcon icon, const QString &title,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    TitledMessageBox box(boxIcon(icon), titleOrDefault(title), text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // The program's own captions: no Qt translation is loaded.
    const std::pair<QMessageBox::StandardButton, const char16_t *> captions[] = {
        {QMessageBox::Ok, u"确定"}, {QMessageBox::Yes, u"是"}, {QMessageBox::No, u"否"}};
    for (const auto &[button, caption] : captions) {
        if (QAbstractButton *shown = box.button(button))
            shown->setText(QString::fromUtf16(caption));
    }
    // Wide enough for its title and the window's buttons: a window manager cuts a title that
    // does not fit to "…", and a message box is otherwise only as wide as its text.
    // Every message holds up the whole program until it is answered, not only its parent.
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

PromptDialog::PromptDialog(QWidget *parent) : m_parent(parent) {}

void PromptDialog::inform(const QString &text, MessageIcon icon, const QString &title)
{
    showBox(m_parent, text, icon, title, QMessageBox::Ok);
}

bool PromptDialog::ask(const QString &text, MessageIcon icon, const QString &title, DefaultAnswer defaultAnswer)
{
    return showBox(m_parent, text, icon, title, QMessageBox::Yes | QMessageBox::No,
                   defaultAnswer == DefaultAnswer::No ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

std::optional<QString> PromptDialog::inputText(const QString &prompt, const QString &title)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(m_parent, titleOrDefault(title), prompt, QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> PromptDialog::chooseFile(FileDialogKind kind, const QString &title, const QString &filter,
                                                const QString &defaultSuffix)
{
    QFileDialog dialog(m_parent, title, QString(), filter);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Qt's own dialog: it speaks Chinese with the program's translations on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (kind == FileDialogKind::Folder) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else if (kind != FileDialogKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Adding a sheet to an existing book replaces nothing.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, kind == FileDialogKind::SaveOrExtend);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Adds the suffix to a typed name that has none (also before asking about overwriting).
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return std::nullopt;
    if (kind != FileDialogKind::Open && kind != FileDialogKind::Folder && !defaultSuffix.isEmpty() &&
        QFileInfo(path).suffix().isEmpty())
        path += u'.' + defaultSuffix;
    return path;
}

} // namespace quorvel
