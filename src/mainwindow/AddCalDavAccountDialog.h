#pragma once

#include <QDialog>
#include <filesystem>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QDialogButtonBox;

namespace dorvane {

class BackgroundTasks;

// "Add CalDAV Account…": a name, the server's address, the user and where the password comes
// from: typed here and kept in the desktop's keyring, the first line a command prints, or a
// netrc file. OK checks the account against the server (discovery) in the background, stores a
// typed password in the keyring and saves the account; what failed is shown in the dialog,
// which stays open. Without a keyring in this session the dialog says so and offers the others.
class AddCalDavAccountDialog : public QDialog {
    Q_OBJECT
public:
    AddCalDavAccountDialog(std::filesystem::path accountsFile, QWidget* parent = nullptr);

    void accept() override;

    // Why the desktop keyring cannot keep a password in this session, or empty when it can.
    static QString keyringMissingReason();

signals:
    // The account was saved.
    void accountAdded(const QString& name);

private:
    void finishCheck(const QString& failure);
    void setBusy(bool busy);
    // Shows the field of the password source chosen.
    void showPasswordSource();

    std::filesystem::path m_accountsFile;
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
