#include "cam/app/AboutDlg.h"

#include "cam/app/CamLog.h"
#include "common/Helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::cam {

QString aboutVersionText(const QString& versionText, const QString& buildDate) {
    QString t = QStringLiteral("{title}, Version {version}\nBuild date: {date}");
    t.replace(QStringLiteral("{title}"), kCamTitle);
    t.replace(QStringLiteral("{version}"), versionText);
    t.replace(QStringLiteral("{date}"), buildDate);
    return t;
}

QString aboutNoticeText(const QString& buildYear) {
    QString t = QStringLiteral("Copyright (C) {year} Tamsel Systems. All rights reserved.");
    t.replace(QStringLiteral("{year}"), buildYear);
    return t;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About ") + kCamTitle);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    versionLabel = new QLabel(aboutVersionText(programVersionText(), GetBuildDate()), this);
    noticeLabel = new QLabel(aboutNoticeText(GetBuildYear()), this);
    texts->addWidget(versionLabel);
    texts->addWidget(noticeLabel);
    row->addLayout(texts);
    layout->addLayout(row);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

}  // namespace tamsel::cam
