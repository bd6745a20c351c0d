/*
 * Builds the modal About dialog as one vertical column of centred labels. The column holds two
 * plain lines, then two rich-text links whose clicks go to the desktop's URL handler, then an
 * optional line about updates. The texts come from help::aboutTexts unless a caller passes its own
 * set.
 */
#include "help/AboutWindow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "help/HelpTexts.h"

namespace quorvel {

namespace {

QLabel *textLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The browser is opened by the program itself, so that every link goes the same way.
QLabel *linkLabel(const QString &name, const QString &caption, const QString &target, QWidget *parent)
{
    // Both the target and the caption are HTML-escaped, so a quote or angle bracket in either
    // cannot end the href attribute early or inject markup into the label.
    auto *label = textLabel(
        name, QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), caption.toHtmlEscaped()), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setToolTip(target);
    // The label is the connection's context object, so the connection goes away with the label.
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    return label;
}

} // namespace

AboutWindow::AboutWindow(QWidget *parent) : AboutWindow(help::aboutTexts(), parent) {}

AboutWindow::AboutWindow(const help::AboutTexts &texts, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->addWidget(textLabel(QStringLiteral("标签2"), texts.version, this));
    layout->addWidget(textLabel(QStringLiteral("标签_作者"), texts.author, this));
    layout->addWidget(linkLabel(QStringLiteral("超链接_联系"), texts.contactCaption, texts.contactUrl, this));
    layout->addWidget(linkLabel(QStringLiteral("超链接_主页"), texts.homeCaption, texts.homeUrl, this));
    // An empty updates text adds no label, so a program that was not installed by a package shows
    // only four lines.
    if (!texts.updates.isEmpty())
        layout->addWidget(textLabel(QStringLiteral("标签_更新"), texts.updates, this));
    resize(235, 98);
}

} // namespace quorvel
