#include "mainwindow/AddCalDavAccountDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "calendar/caldav/AccountChanges.h"
#include "calendar/caldav/AccountSync.h"
#include "calendar/caldav/PasswordSource.h"
#include "mainwindow/BackgroundTasks.h"

namespace dorvane {

namespace {

// The password sources in the order the dialog lists them.
enum SourceIndex { Keyring, Command, Netrc };

QLineEdit* field(QWidget* parent, const char* objectName, const QString& placeholder) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Asks what is at the new account's address with the password its source gives (`typed` for
// the keyring) and saves it with the kind found; a changed account (`replacing`) keeps its
// kind and replaces its entry. Empty on success, else what failed.
std::string checkAndSave(caldav::NewAccount added, std::string typed, bool replacing,
                         const std::filesystem::path& accountsFile) {
    const caldav::Account& account = added.account;
    std::string password;
    try {
        password = account.passwordSource == caldav::PasswordSourceKind::SecretService
                       ? std::move(typed)
                       : caldav::passwordFor(account);
        if (!replacing) {
            caldav::checkNewAccount(added, password);
        } else if (account.kind == caldav::AccountKind::Web) {
            caldav::checkAnyAccount(account, password);
        } else {
            caldav::checkAccount(account, password);
        }
    } catch (const caldav::SyncFailure& failure) {
        caldav::wipe(password);
        caldav::wipe(typed);
        return caldav::shownFor(account, failure.what());
    }
    std::string problem =
        replacing ? caldav::replaceCheckedAccount(account, password, accountsFile).problem
                  : caldav::addCheckedAccount(account, password, accountsFile).problem;
    caldav::wipe(password);
    return problem;
}

}  // namespace

QString AddCalDavAccountDialog::keyringMissingReason() {
    // The keyring answers on the session bus: none named, or none where its socket should be.
    bool reachable = false;
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    for (const QString& entry : address.split(u';', Qt::SkipEmptyParts)) {
        const QString socketPrefix = QStringLiteral("unix:path=");
        reachable = reachable || !entry.startsWith(socketPrefix) ||
                    QFileInfo::exists(entry.mid(socketPrefix.size()).section(u',', 0, 0));
    }
    if (!reachable) {
        return tr(
            "There is no desktop keyring in this session (it has no session bus), so a "
            "typed password cannot be kept. Use a password command or a netrc file.");
    }
    return {};
}

AddCalDavAccountDialog::AddCalDavAccountDialog(std::filesystem::path accountsFile, QWidget* parent)
    : QDialog(parent), m_accountsFile(std::move(accountsFile)), m_tasks(new BackgroundTasks(this)) {
    setWindowTitle(tr("Add Account"));
    m_name = field(this, "nameLineEdit", tr("e.g. work"));
    m_address = field(this, "addressLineEdit",
                      tr("a CalDAV server or a published calendar (https or webcal)"));
    m_user = field(this, "userLineEdit", tr("none for a published calendar without login"));
    m_passwordSource = new QComboBox(this);
    m_passwordSource->setObjectName("passwordSourceComboBox");
    m_passwordSource->addItems({tr("Typed here, kept in the desktop keyring"),
                                tr("The first line a command prints"), tr("A netrc file")});
    m_password = field(this, "passwordLineEdit", QString());
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordCommand = field(this, "passwordCommandLineEdit", tr("e.g. pass show calendar"));
    m_netrcFile = field(this, "netrcLineEdit", QDir::home().filePath(QStringLiteral(".netrc")));
    m_allowHttp = new QCheckBox(tr("Allow unencrypted http (the password travels readable)"), this);
    m_allowHttp->setObjectName("allowHttpCheckBox");
    m_keyringNote = new QLabel(keyringMissingReason(), this);
    m_keyringNote->setObjectName("keyringNoteLabel");
    m_keyringNote->setWordWrap(true);
    m_keyringNote->setVisible(!m_keyringNote->text().isEmpty());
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
    form->addRow(tr("Password from:"), m_passwordSource);
    form->addRow(tr("Password:"), m_password);
    form->addRow(tr("Command:"), m_passwordCommand);
    form->addRow(tr("Netrc file:"), m_netrcFile);
    form->addRow(QString(), m_allowHttp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_keyringNote);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addWidget(m_buttons);
    setMinimumWidth(420);

    connect(m_passwordSource, &QComboBox::currentIndexChanged, this,
            [this] { showPasswordSource(); });
    if (!m_keyringNote->text().isEmpty()) m_passwordSource->setCurrentIndex(Command);
    showPasswordSource();
}

AddCalDavAccountDialog::AddCalDavAccountDialog(std::filesystem::path accountsFile,
                                               const caldav::Account& existing, QWidget* parent)
    : AddCalDavAccountDialog(std::move(accountsFile), parent) {
    m_existing = existing;
    setWindowTitle(tr("Change Password of %1").arg(QString::fromStdString(existing.name)));
    m_name->setText(QString::fromStdString(existing.name));
    m_name->setReadOnly(true);
    m_address->setText(QString::fromStdString(caldav::shownAddress(existing)));
    m_address->setReadOnly(true);
    m_user->setText(QString::fromStdString(existing.user));
    m_allowHttp->setChecked(existing.allowHttp);
    m_passwordCommand->setText(QString::fromStdString(existing.passwordCommand));
    m_netrcFile->setText(QString::fromStdString(existing.netrcFile));
    switch (existing.passwordSource) {
        case caldav::PasswordSourceKind::Command:
            m_passwordSource->setCurrentIndex(Command);
            break;
        case caldav::PasswordSourceKind::Netrc:
            m_passwordSource->setCurrentIndex(Netrc);
            break;
        case caldav::PasswordSourceKind::SecretService:
            m_passwordSource->setCurrentIndex(Keyring);
            break;
        case caldav::PasswordSourceKind::None:
            break;
    }
}

void AddCalDavAccountDialog::showPasswordSource() {
    const int source = m_passwordSource->currentIndex();
    auto* form = findChild<QFormLayout*>();
    form->setRowVisible(m_password, source == Keyring);
    form->setRowVisible(m_passwordCommand, source == Command);
    form->setRowVisible(m_netrcFile, source == Netrc);
}

void AddCalDavAccountDialog::setBusy(bool busy) {
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (widget != m_status && widget != m_buttons && !m_buttons->isAncestorOf(widget) &&
            widget != m_keyringNote) {
            widget->setEnabled(!busy);
        }
    }
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!busy);
}

void AddCalDavAccountDialog::accept() {
    caldav::NewAccount added;
    if (m_existing) {
        // The address shown is cut for a published calendar: the stored one is kept.
        added.account = *m_existing;
        added.account.passwordCommand.clear();
        added.account.netrcFile.clear();
    } else {
        added = caldav::newAccountAt(m_name->text().trimmed().toStdString(),
                                     m_address->text().trimmed().toStdString());
    }
    caldav::Account& account = added.account;
    account.user = m_user->text().trimmed().toStdString();
    account.allowHttp = m_allowHttp->isChecked();
    std::string problem;
    if (account.user.empty()) {
        // A published calendar read without logging in; a CalDAV server that asks for one says
        // so when checked.
        account.passwordSource = caldav::PasswordSourceKind::None;
    } else {
        switch (m_passwordSource->currentIndex()) {
            case Command:
                account.passwordSource = caldav::PasswordSourceKind::Command;
                account.passwordCommand = m_passwordCommand->text().trimmed().toStdString();
                if (account.passwordCommand.empty())
                    problem = "the password command cannot be empty";
                break;
            case Netrc:
                account.passwordSource = caldav::PasswordSourceKind::Netrc;
                account.netrcFile = m_netrcFile->text().trimmed().isEmpty()
                                        ? m_netrcFile->placeholderText().toStdString()
                                        : m_netrcFile->text().trimmed().toStdString();
                break;
            default:
                account.passwordSource = caldav::PasswordSourceKind::SecretService;
                problem = keyringMissingReason().toStdString();
        }
    }
    if (problem.empty()) problem = caldav::accountNameProblem(account.name);
    if (problem.empty()) {
        if (auto address = caldav::accountAddress(account, problem)) account.url = address->text();
    }
    if (!problem.empty()) {
        m_status->setText(QString::fromStdString(problem));
        return;
    }
    setBusy(true);
    m_status->setText(tr("Checking the address (%1)…")
                          .arg(QString::fromStdString(caldav::shownAddress(account))));
    m_tasks->run(
        [added = std::move(added), typed = m_password->text().toStdString(),
         replacing = m_existing.has_value(),
         file = m_accountsFile](const std::stop_token&) mutable {
            return QString::fromStdString(
                checkAndSave(std::move(added), std::move(typed), replacing, file));
        },
        [this](const QString& failure) { finishCheck(failure); });
}

void AddCalDavAccountDialog::finishCheck(const QString& failure) {
    setBusy(false);
    if (!failure.isEmpty()) {
        m_status->setText(m_existing ? tr("Not changed: %1").arg(failure)
                                     : tr("Not added: %1").arg(failure));
        return;
    }
    m_password->clear();
    emit accountAdded(m_name->text().trimmed());
    QDialog::accept();
}

}  // namespace dorvane
