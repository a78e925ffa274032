#include "app/gui/GentleReviewerController.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

#include "app/ProgramIdentity.h"
#include "mainwindow/WindowPlacement.h"
#include "ui_GentleReviewer.h"

namespace dorvane {

namespace {

// Whether a program of this desktop says it opens addresses of `scheme`: a desktop file's
// x-scheme-handler type, as the desktop's cache of them lists it, or the user's own choice.
bool desktopOpensScheme(const QString& scheme) {
    const QByteArray type = "x-scheme-handler/" + scheme.toUtf8() + '=';
    QStringList files;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        files << folder + QStringLiteral("/mimeinfo.cache")
              << folder + QStringLiteral("/mimeapps.list");
    }
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        files << folder + QStringLiteral("/mimeapps.list");
    }
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        bool removed = false;  // in the section of associations the user took away
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.startsWith('[')) removed = line == "[Removed Associations]";
            if (!removed && line.startsWith(type) && line.size() > type.size()) return true;
        }
    }
    return false;
}

// Opens `url` in the desktop's handler for it; false when there is none. A web address always
// has one as far as the desktop tells; for other schemes (the software centre's) the desktop
// would start its opener and say nothing when nothing takes the address.
bool openOnDesktop(const QUrl& url) {
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!web && !desktopOpensScheme(scheme)) return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace

GentleReviewerController::GentleReviewerController(QWidget* parent, UrlOpener openUrl)
    : m_gentleWindow(std::make_unique<QWidget>(parent, Qt::Window)),
      m_ui(std::make_unique<Ui::GentleReviewer>()),
      m_openUrl(openUrl ? std::move(openUrl) : UrlOpener(&openOnDesktop)) {
    m_ui->setupUi(m_gentleWindow.get());
    m_ui->openFailedLabel->hide();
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
    if (m_openUrl(url)) {
        m_gentleWindow->close();
        return;
    }
    // Nothing took the address: the window stays and says so.
    m_ui->openFailedLabel->setText(
        url == softwareCentreUrl()
            ? tr("No software centre on this computer opens Dorvane's page. Look for Dorvane in "
                 "your software centre, or open the project's page.")
            : tr("No program on this computer opens %1.").arg(url.toString()));
    m_ui->openFailedLabel->show();
}

}  // namespace dorvane
