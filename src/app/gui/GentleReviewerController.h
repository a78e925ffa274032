#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QLabel;
class QWidget;

namespace Ui {
class GentleReviewer;
}

namespace dorvane {

// The small window that thanks the user once and offers to open the application's page in
// the software centre or the project's web page. It changes no setting.
class GentleReviewerController : public QObject {
    Q_OBJECT
public:
    // Opens an address in the desktop's handler for it; false when nothing took it.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // Loads the window from its interface file and fills in the message. The window is a
    // separate, non-modal top-level window; `parent` only keeps it above the main window.
    // Addresses are opened with `openUrl` (by default the desktop's handler, when it has one).
    explicit GentleReviewerController(QWidget* parent = nullptr, UrlOpener openUrl = {});
    ~GentleReviewerController() override;

    // The message shown in the window.
    static QString message();
    // The application's page in the software centre: appstream:<application id>.
    static QUrl softwareCentreUrl();
    static QUrl projectPageUrl();

    QWidget* gentleWindow() const { return m_gentleWindow.get(); }

public slots:
    // Shows the window and brings it to the front.
    void showWindow(QObject* sender = nullptr);
    // Closes the window as its own close button would.
    void ok(QObject* sender = nullptr);

private:
    void awakeFromNib();
    // Opens `url` and closes the window; when nothing opens it, the window stays and says so.
    void openAndClose(const QUrl& url);

    std::unique_ptr<QWidget> m_gentleWindow;
    std::unique_ptr<Ui::GentleReviewer> m_ui;
    QLabel* gentleMessage = nullptr;
    UrlOpener m_openUrl;
};

}  // namespace dorvane
