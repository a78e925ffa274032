#pragma once

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;
class QProgressBar;

namespace dorvane {

// The busy sign, where the person looks for the result: a small panel over the top right corner
// of a widget (the output view), with what is being done and a bar that shows the percentage
// done when the work can tell, and moves to and fro when it cannot. It follows the widget's size.
class BusyPanel : public QFrame {
    Q_OBJECT
public:
    // A hidden panel over `over`, which owns it.
    explicit BusyPanel(QWidget& over);

    // Shows the panel, with the message last set and a moving bar.
    void showBusy();
    void setMessage(const QString& message);
    // Shows `percent` done (0 to 100), or the moving bar when none.
    void setProgress(std::optional<int> percent);
    void hideBusy();
    bool busy() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget& m_over;
    QLabel* m_message = nullptr;
    // Named "busyBar": hidden exactly while nothing is pending.
    QProgressBar* m_bar = nullptr;
};

}  // namespace dorvane
