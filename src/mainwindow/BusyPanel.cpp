#include "mainwindow/BusyPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <algorithm>

namespace dorvane {

namespace {
// The gap between the panel and the edges of the widget it covers, in pixels.
constexpr int kMargin = 8;
}  // namespace

BusyPanel::BusyPanel(QWidget& over) : QFrame(&over), m_over(over) {
    setObjectName(QStringLiteral("busyPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("busyMessage"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("busyBar"));
    m_bar->setFixedWidth(160);
    layout->addWidget(m_message);
    layout->addWidget(m_bar);
    m_bar->hide();
    hide();
    over.installEventFilter(this);
}

void BusyPanel::showBusy() {
    setProgress(std::nullopt);
    m_bar->show();
    show();
    raise();
    place();
}

void BusyPanel::setMessage(const QString& message) {
    m_message->setText(message);
    place();
}

void BusyPanel::setProgress(std::optional<int> percent) {
    if (!percent) {
        m_bar->setRange(0, 0);
        m_bar->setTextVisible(false);
        return;
    }
    m_bar->setRange(0, 100);
    m_bar->setValue(*percent);
    m_bar->setTextVisible(true);
}

void BusyPanel::hideBusy() {
    m_bar->hide();
    hide();
}

bool BusyPanel::busy() const { return !m_bar->isHidden(); }

bool BusyPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_over && event->type() == QEvent::Resize && isVisible()) place();
    return QFrame::eventFilter(watched, event);
}

void BusyPanel::place() {
    adjustSize();
    // Clear of a vertical scroll bar the covered widget shows.
    int right = m_over.width() - kMargin;
    for (const QScrollBar* bar : m_over.findChildren<QScrollBar*>()) {
        if (bar->orientation() == Qt::Vertical && bar->isVisible()) right -= bar->width();
    }
    move(std::max(0, right - width()), kMargin);
}

}  // namespace dorvane
