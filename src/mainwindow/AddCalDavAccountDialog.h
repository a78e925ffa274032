#pragma once

#include <QDialog>
#include <filesystem>

class QLabel;
class QLineEdit;
class QDialogButtonBox;

namespace dorvane {

// "Add CalDAV Account…": a name, the server's address, the user and the password. OK checks the
// account against the server (discovery) on a thread of its own, stores the password in the
// secret service and saves the account; what failed is shown in the dialog, which stays open.
class AddCalDavAccountDialog : public QDialog {
    Q_OBJECT
public:
    AddCalDavAccountDialog(std::filesystem::path accountsFile, QWidget* parent = nullptr);

    void accept() override;

signals:
    // The account was saved.
    void accountAdded(const QString& name);

private:
    void finishCheck(const QString& failure);
    void setBusy(bool busy);

    std::filesystem::path m_accountsFile;
    QLineEdit* m_name;
    QLineEdit* m_address;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLabel* m_status;
    QDialogButtonBox* m_buttons;
};

}  // namespace dorvane
