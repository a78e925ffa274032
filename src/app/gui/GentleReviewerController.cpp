#include "app/gui/GentleReviewerController.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "ui_GentleReviewer.h"

namespace dorvane {

GentleReviewerController::GentleReviewerController(QWidget* parent)
    : m_gentleWindow(std::make_unique<QWidget>(parent, Qt::Window)),
      m_ui(std::make_unique<Ui::GentleReviewer>()) {
    m_ui->setupUi(m_gentleWindow.get());
    gentleMessage = m_ui->gentleMessageLabel;
    connect(m_ui->okButton, &QPushButton::clicked, this, [this] { ok(m_ui->okButton); });
    awakeFromNib();
}

GentleReviewerController::~GentleReviewerController() = default;

QString GentleReviewerController::message() {
    return QStringLiteral(
        "Thank you very much for purchasing this application.  If you have not already done so, "
        "would you be so kind as to return to the Mac App Store and provide a rating and/or a "
        "review?\n\nYou will not see this window again.");
}

void GentleReviewerController::awakeFromNib() { gentleMessage->setText(message()); }

void GentleReviewerController::showWindow(QObject*) {
    m_gentleWindow->show();
    m_gentleWindow->raise();
    m_gentleWindow->activateWindow();
}

void GentleReviewerController::ok(QObject*) { m_gentleWindow->close(); }

}  // namespace dorvane
