#pragma once

#include <QDialog>
#include <filesystem>
#include <optional>

#include "calendar/caldav/Account.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QDialogButtonBox;

namespace dorvane {

class BackgroundTasks;

// "Add Account…": a name, the address of a CalDAV server or of a published calendar (https,
// webcal or webcals), the user (none for a published calendar read without login) and where
// the password comes from: typed here and kept in the desktop's keyring, the first line a
// command prints, or a netrc file. OK asks in the background what is at the address (a CalDAV
// server answering PROPFIND with calendars, else a published calendar answering GET with
// iCalendar), stores a typed password in the keyring and saves the account with the kind found;
// what failed is shown in the dialog, which stays open, a published calendar's address only as
// scheme and host. Without a keyring in this session the dialog says so and offers the others.
class AddCalDavAccountDialog : public QDialog {
    Q_OBJECT
public:
    AddCalDavAccountDialog(std::filesystem::path accountsFile, QWidget* parent = nullptr);
    // "Change Password…" of the account `existing`: its name and address stay, its user,
    // password source and password change; OK checks them against the server and saves them.
    AddCalDavAccountDialog(std::filesystem::path accountsFile, const caldav::Account& existing,
                           QWidget* parent = nullptr);

    void accept() override;

    // Why the desktop keyring cannot keep a password in this session, or empty when it can.
    static QString keyringMissingReason();

signals:
    // The account was saved (added, or changed by "Change Password…").
    void accountAdded(const QString& name);

private:
    void finishCheck(const QString& failure);
    void setBusy(bool busy);
    // Shows the field of the password source chosen.
    void showPasswordSource();

    std::filesystem::path m_accountsFile;
    // The account "Change Password…" changes; none when adding one.
    std::optional<caldav::Account> m_existing;
    QLineEdit* m_name;
    QLineEdit* m_address;
    QLineEdit* m_user;
    QComboBox* m_passwordSource;
    QLineEdit* m_password;
    QLineEdit* m_passwordCommand;
    QLineEdit* m_netrcFile;
    QCheckBox* m_allowHttp;
    QLabel* m_keyringNote;
    QLabel* m_status;
    QDialogButtonBox* m_buttons;
    BackgroundTasks* m_tasks;
};

}  // namespace dorvane
