#include "mainwindow/AddCalDavAccountDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

#include "calendar/caldav/AccountSync.h"
#include "calendar/caldav/PasswordSource.h"

namespace dorvane {

namespace {

QLineEdit* field(QWidget* parent, const char* objectName, const QString& placeholder) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Checks, stores the password and saves; empty on success, else what failed.
std::string addAccount(const caldav::Account& account, std::string password,
                       const std::filesystem::path& accountsFile) {
    const caldav::AccountsFile file(accountsFile);
    std::string problem;
    auto accounts = file.load(problem);
    if (!problem.empty()) return problem;
    for (const caldav::Account& known : accounts) {
        if (known.name == account.name) return "there is already an account named " + account.name;
    }
    try {
        caldav::checkAccount(account, password);
    } catch (const caldav::SyncFailure& failure) {
        caldav::wipe(password);
        return failure.what();
    }
    std::string stored = caldav::storeInSecretService(account.name, password);
    caldav::wipe(password);
    if (!stored.empty()) return stored;
    accounts.push_back(account);
    return file.save(accounts);
}

}  // namespace

AddCalDavAccountDialog::AddCalDavAccountDialog(std::filesystem::path accountsFile, QWidget* parent)
    : QDialog(parent), m_accountsFile(std::move(accountsFile)) {
    setWindowTitle(tr("Add CalDAV Account"));
    m_name = field(this, "nameLineEdit", tr("e.g. work"));
    m_address = field(this, "addressLineEdit", tr("https://calendar.example.org/"));
    m_user = field(this, "userLineEdit", QString());
    m_password = field(this, "passwordLineEdit", QString());
    m_password->setEchoMode(QLineEdit::Password);
    m_status = new QLabel(this);
    m_status->setObjectName("statusLabel");
    m_status->setWordWrap(true);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName("dialogButtonBox");
    connect(m_buttons, &QDialogButtonBox::accepted, this, &AddCalDavAccountDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &AddCalDavAccountDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Address:"), m_address);
    form->addRow(tr("User:"), m_user);
    form->addRow(tr("Password:"), m_password);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(
        new QLabel(tr("The password is kept in the desktop's secret service."), this));
    layout->addWidget(m_status);
    layout->addWidget(m_buttons);
    setMinimumWidth(420);
}

void AddCalDavAccountDialog::setBusy(bool busy) {
    for (QWidget* widget : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_address),
                            static_cast<QWidget*>(m_user), static_cast<QWidget*>(m_password)}) {
        widget->setEnabled(!busy);
    }
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!busy);
}

void AddCalDavAccountDialog::accept() {
    caldav::Account account;
    account.name = m_name->text().trimmed().toStdString();
    account.url = caldav::withoutCredentials(m_address->text().trimmed().toStdString());
    account.user = m_user->text().trimmed().toStdString();
    account.passwordSource = caldav::PasswordSourceKind::SecretService;
    std::string problem = caldav::accountNameProblem(account.name);
    if (problem.empty()) {
        if (auto address = caldav::accountAddress(account, problem)) account.url = address->text();
    }
    if (problem.empty() && account.user.empty()) problem = "the user name cannot be empty";
    if (!problem.empty()) {
        m_status->setText(QString::fromStdString(problem));
        return;
    }
    std::string password = m_password->text().toStdString();
    m_password->clear();
    setBusy(true);
    m_status->setText(tr("Checking %1…").arg(QString::fromStdString(account.url)));
    QPointer<AddCalDavAccountDialog> self(this);
    std::thread([self, account, password = std::move(password), file = m_accountsFile]() mutable {
        const QString failure =
            QString::fromStdString(addAccount(account, std::move(password), file));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, failure] {
                if (self) self->finishCheck(failure);
            },
            Qt::QueuedConnection);
    }).detach();
}

void AddCalDavAccountDialog::finishCheck(const QString& failure) {
    setBusy(false);
    if (!failure.isEmpty()) {
        m_status->setText(tr("Not added: %1").arg(failure));
        return;
    }
    emit accountAdded(m_name->text().trimmed());
    QDialog::accept();
}

}  // namespace dorvane
