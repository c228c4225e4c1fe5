#include "common/ui/AboutBox.h"
#include "common/ui/ProgramIcon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel {

QString AboutBoxVersionText(const QString& title, const QString& versionText, const QString& buildDate,
                            const QString& versionLine) {
    QString t = versionLine;
    // replace fills every occurrence. A placeholder missing from the pattern is skipped, and
    // unknown braces stay as written.
    t.replace(QStringLiteral("{title}"), title);
    t.replace(QStringLiteral("{version}"), versionText);
    t.replace(QStringLiteral("{date}"), buildDate);
    return t;
}

QString AboutBoxNoticeText(const QString& buildYear) {
    QString t = QStringLiteral("Copyright (C) {year} Tamsel Systems. All rights reserved.");
    t.replace(QStringLiteral("{year}"), buildYear);
    return t;
}

CAboutBox::CAboutBox(const QString& title, const QString& versionText, const QString& buildDate, QWidget* parent,
                     const QString& versionLine)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("About ") + title);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("programIcon"));
    icon->setPixmap(tamsel::programIcon().pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    versionLabel = new QLabel(AboutBoxVersionText(title, versionText, buildDate, versionLine), this);
    // The year is the last four characters of buildDate, so a date that does not end in a
    // four-digit year puts those four characters into the notice.
    noticeLabel = new QLabel(AboutBoxNoticeText(buildDate.right(4)), this);
    texts->addWidget(versionLabel);
    texts->addWidget(noticeLabel);
    row->addLayout(texts);
    layout->addLayout(row);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Being the default button, OK also takes the Enter key.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

}  // namespace tamsel
