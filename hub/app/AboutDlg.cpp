#include "hub/app/AboutDlg.h"

#include "common/Helpers.h"
#include "hub/app/HubLogic.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tamsel::hub {

QString aboutVersionText(const QString& programVersion, const QString& buildDate) {
    QString t = QStringLiteral("{title}, Version {version}\nBuild date: {date}");
    t.replace(QStringLiteral("{title}"), kHubTitle);
    t.replace(QStringLiteral("{version}"), programVersion);
    t.replace(QStringLiteral("{date}"), buildDate);
    return t;
}

QString aboutNoticeText(const QString& buildYear) {
    QString t = QStringLiteral("Copyright (C) {year} Tamsel Systems. All rights reserved.");
    t.replace(QStringLiteral("{year}"), buildYear);
    return t;
}

CAboutDlg::CAboutDlg(const QString& programVersion, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About ") + kHubTitle);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    versionLabel = new QLabel(aboutVersionText(programVersion, GetBuildDate()), this);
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

}  // namespace tamsel::hub
