#pragma once

#include <QDialog>

class QLabel;

namespace quorvel::help {
struct AboutTexts;
}

namespace quorvel {

// "关于": the version, the author line, two links that open in the default web browser and, for
// an installed program, who updates it.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(QWidget *parent = nullptr);
    AboutWindow(const help::AboutTexts &texts, QWidget *parent);
};

} // namespace quorvel
