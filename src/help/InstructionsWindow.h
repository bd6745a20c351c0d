#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace quorvel {

// "使用说明": the fixed instructions in an editable box; what is typed there is gone when the
// window closes.
class InstructionsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit InstructionsWindow(QWidget *parent = nullptr);

    QPlainTextEdit *textBox() const { return m_text; }

private:
    QPlainTextEdit *m_text;
};

} // namespace quorvel
