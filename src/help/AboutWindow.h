#pragma once

#include <QDialog>

class QLabel;

namespace quorvel {

// "关于": the version, the author line and two links that open in the default web browser.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(QWidget *parent = nullptr);
};

} // namespace quorvel
