#include "app/gui/GentleReviewerController.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/ProgramIdentity.h"
#include "mainwindow/WindowPlacement.h"
#include "ui_GentleReviewer.h"

namespace dorvane {

GentleReviewerController::GentleReviewerController(QWidget* parent, UrlOpener openUrl)
    : m_gentleWindow(std::make_unique<QWidget>(parent, Qt::Window)),
      m_ui(std::make_unique<Ui::GentleReviewer>()),
      m_openUrl(openUrl ? std::move(openUrl)
                        : [](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    m_ui->setupUi(m_gentleWindow.get());
    gentleMessage = m_ui->gentleMessageLabel;
    connect(m_ui->noThanksButton, &QPushButton::clicked, this,
            [this] { ok(m_ui->noThanksButton); });
    connect(m_ui->softwareCentreButton, &QPushButton::clicked, this,
            [this] { openAndClose(softwareCentreUrl()); });
    connect(m_ui->projectPageButton, &QPushButton::clicked, this,
            [this] { openAndClose(projectPageUrl()); });
    awakeFromNib();
}

GentleReviewerController::~GentleReviewerController() = default;

QString GentleReviewerController::message() {
    return tr(
        "Thank you for using Dorvane! If it is useful to you, would you rate or review it "
        "in your software centre, or tell us what you think on the project's page?\n\n"
        "You will not see this window again.");
}

QUrl GentleReviewerController::softwareCentreUrl() {
    return QUrl(QStringLiteral("appstream:") + QString::fromStdString(applicationId()));
}

QUrl GentleReviewerController::projectPageUrl() {
    return QUrl(QString::fromStdString(dorvane::projectPageUrl()));
}

void GentleReviewerController::awakeFromNib() { gentleMessage->setText(message()); }

void GentleReviewerController::showWindow(QObject*) {
    showCentredOn(m_gentleWindow.get(), m_gentleWindow->parentWidget());
}

void GentleReviewerController::ok(QObject*) { m_gentleWindow->close(); }

void GentleReviewerController::openAndClose(const QUrl& url) {
    m_openUrl(url);
    m_gentleWindow->close();
}

}  // namespace dorvane
