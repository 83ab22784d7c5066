/*
 * Builds the modal about box from fixed texts. The constructor makes every widget a child of the
 * dialog, so Qt deletes them with it, and RunAboutBox keeps the dialog on its stack until exec
 * returns.
 */
#include "app/dialogs/about_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/dialogs/splash_picture.h"

namespace {

constexpr int kEmblemSize = 48;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent),
      version_(new QLabel(QString::fromLatin1(kAboutVersionText), this)),
      build_(new QLabel(QString::fromLatin1(kAboutBuildText), this)),
      link_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("About Orrikan"));
  auto* emblem = new QLabel(this);
  emblem->setPixmap(EmblemPixmap(kEmblemSize));
  const QString site = QString::fromLatin1(kMakerSite);
  // Both %1 places are filled by the one arg call, as target and as visible text.
  link_->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site));
  link_->setTextFormat(Qt::RichText);
  link_->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // Without this a click would only emit linkActivated, to which nothing is connected here.
  link_->setOpenExternalLinks(true);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The emblem at the left, the texts beside it, OK at the right.
  auto* layout = new QGridLayout(this);
  // Spans the three text rows, so the emblem's height is not forced on the version row alone.
  layout->addWidget(emblem, 0, 0, 3, 1, Qt::AlignTop);
  layout->addWidget(version_, 0, 1);
  layout->addWidget(build_, 1, 1);
  layout->addWidget(link_, 2, 1);
  layout->addWidget(ok, 0, 2, Qt::AlignTop);
  layout->setColumnStretch(1, 1);
  layout->setHorizontalSpacing(16);
  resize(490, 160);
}

void RunAboutBox(QWidget* parent) {
  CAboutDlg dialog(parent);
  dialog.exec();
}
