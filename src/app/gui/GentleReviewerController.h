#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLabel;
class QWidget;

namespace Ui {
class GentleReviewer;
}

namespace dorvane {

// The small window that thanks the user once and asks for a rating. It changes no setting.
class GentleReviewerController : public QObject {
    Q_OBJECT
public:
    // Loads the window from its interface file and fills in the message. The window is a
    // separate, non-modal top-level window; `parent` only keeps it above the main window.
    explicit GentleReviewerController(QWidget* parent = nullptr);
    ~GentleReviewerController() override;

    // The message shown in the window.
    static QString message();

    QWidget* gentleWindow() const { return m_gentleWindow.get(); }

public slots:
    // Shows the window and brings it to the front.
    void showWindow(QObject* sender = nullptr);
    // Closes the window as its own close button would.
    void ok(QObject* sender = nullptr);

private:
    void awakeFromNib();

    std::unique_ptr<QWidget> m_gentleWindow;
    std::unique_ptr<Ui::GentleReviewer> m_ui;
    QLabel* gentleMessage = nullptr;
};

}  // namespace dorvane
