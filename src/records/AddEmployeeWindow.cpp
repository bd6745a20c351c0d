#include "records/AddEmployeeWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/Clock.h"
#include "records/AddEmployee.h"
#include "records/DateBoxesWidget.h"
#include "records/NameChoicesWidget.h"

namespace quorvel {

namespace {

QLineEdit *makeBox(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(name);
    return box;
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QPushButton *makeButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Enter adds only from the boxes that ask for it, never through a default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

AddEmployeeWindow::AddEmployeeWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_name(makeBox(QStringLiteral("姓名框"), QString(), this)),
      m_date(new DateBoxesWidget(this)), m_regular(makeBox(QStringLiteral("正班框"), QStringLiteral("0"), this)),
      m_overtime(makeBox(QStringLiteral("加班框"), QStringLiteral("0"), this)),
      m_pieces(makeBox(QStringLiteral("件数框"), QStringLiteral("0"), this)),
      m_absent(makeBox(QStringLiteral("旷工框"), QStringLiteral("0"), this)),
      m_late(makeBox(QStringLiteral("迟到框"), QStringLiteral("0"), this)),
      m_leave(makeBox(QStringLiteral("请假框"), QStringLiteral("0"), this))
{
    setWindowTitle(QStringLiteral("添加员工考勤信息"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(273, 343);

    auto *form = new QGridLayout;
    form->addWidget(makeLabel(QStringLiteral("标签1"), QStringLiteral("员工姓名："), this), 0, 0);
    form->addWidget(m_name, 0, 1);
    form->addWidget(makeLabel(QStringLiteral("标签7"), QStringLiteral("*"), this), 0, 2);
    form->addWidget(makeLabel(QStringLiteral("标签8"), QStringLiteral("添加日期："), this), 1, 0);
    form->addWidget(m_date, 1, 1, 1, 2);
    const struct
    {
        const char16_t *label;
        const char16_t *text;
        QLineEdit *box;
    } rows[] = {
        {u"标签2", u"正班工时：", m_regular}, {u"标签3", u"加班工时：", m_overtime}, {u"标签9", u"件数：", m_pieces},
        {u"标签4", u"旷工天数：", m_absent},  {u"标签5", u"迟到分钟：", m_late},     {u"标签6", u"请假天数：", m_leave},
    };
    int row = 2;
    for (const auto &r : rows) {
        form->addWidget(makeLabel(QString::fromUtf16(r.label), QString::fromUtf16(r.text), this), row, 0);
        form->addWidget(r.box, row, 1);
        ++row;
    }

    auto *add = makeButton(QStringLiteral("按钮1"), QStringLiteral("添加"), this);
    auto *close = makeButton(QStringLiteral("按钮2"), QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);

    const QDate today = clock::today();
    m_date->setTexts(QString::number(today.year()), QString::number(today.month()), QString::number(today.day()));

    // Enter in these boxes adds; 件数框 and 请假框 leave Enter alone.
    for (QLineEdit *box : {m_name, m_regular, m_overtime, m_absent, m_late})
        box->installEventFilter(this);

    // With a roster the name box offers its current workers.
    records::offerNameChoices(m_ctx, m_name);

    connect(add, &QPushButton::clicked, this, &AddEmployeeWindow::add);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

bool AddEmployeeWindow::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (press || event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            // Adding happens when Enter is let go, and only when it went down in the same box:
            // the release of the Enter that closed a message box must not add again.
            if (press) {
                m_enterDownIn = watched;
            } else if (m_enterDownIn == watched) {
                m_enterDownIn = nullptr;
                add();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AddEmployeeWindow::add()
{
    const records::RecordValues values{m_regular->text(), m_overtime->text(), m_pieces->text(),
                                       m_absent->text(),  m_late->text(),     m_leave->text()};
    if (records::addEmployee(m_ctx, m_name->text(), m_date->year(), m_date->month(), m_date->day(), values)) {
        // The next name is typed over this one; the other boxes keep their values. A new worker
        // is on the roster now.
        records::offerNameChoices(m_ctx, m_name);
        m_name->setFocus();
        m_name->selectAll();
    }
}

} // namespace quorvel
