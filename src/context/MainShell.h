#pragma once

#include <QString>

namespace quorvel {

// What the core may do to the main window: its caption and its width.
class MainShell
{
public:
    virtual ~MainShell() = default;
    virtual void setCaption(const QString &caption) = 0;
    virtual int windowWidth() const = 0;
    virtual void setWindowWidth(int width) = 0;
};

// A shell without a window, for command-line work and tests.
class PlainShell : public MainShell
{
public:
    void setCaption(const QString &caption) override { m_caption = caption; }
    int windowWidth() const override { return m_width; }
    void setWindowWidth(int width) override { m_width = width; }

    const QString &caption() const { return m_caption; }

private:
    QString m_caption = QStringLiteral("Quorvel");
    int m_width = 605;
};

} // namespace quorvel
