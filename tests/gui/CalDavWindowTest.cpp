#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "caldav/RadicaleServer.h"
#include "calendar/caldav/AccountSync.h"
#include "mainwindow/AddCalDavAccountDialog.h"
#include "mainwindow/CalDavSyncRunner.h"

using namespace dorvane;
namespace fs = std::filesystem;

// The window's CalDAV pieces against a private Radicale: the account dialog and the background
// sync behind "Sync Now".
class CalDavWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_server.makeCalendar("/ada/window/", "Window");
        m_server.put("/ada/window/a.ics", test::eventObject("a", "Review", "20270105T090000Z"));
        test::writeFile(m_folder / "password", test::RadicaleServer::password);
    }

    void dialogShowsWhatFailedAndSavesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        const QString root = QString::fromStdString(m_server.root());
        QTest::newRow("wrong password") << "work" << root << "not the password"
                                        << "401";
        QTest::newRow("bad name") << "a/b" << root << "x"
                                  << "only letters";
        QTest::newRow("plain http elsewhere") << "work"
                                              << "http://cal.example/"
                                              << "x"
                                              << "not encrypted";
    }
    void dialogShowsWhatFailedAndSavesNothing() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        AddCalDavAccountDialog dialog(m_folder / "accounts.json");
        QSignalSpy added(&dialog, &AddCalDavAccountDialog::accountAdded);
        dialog.show();
        dialog.findChild<QLineEdit*>("nameLineEdit")->setText(name);
        dialog.findChild<QLineEdit*>("addressLineEdit")->setText(address);
        dialog.findChild<QLineEdit*>("userLineEdit")->setText("ada");
        auto* passwordField = dialog.findChild<QLineEdit*>("passwordLineEdit");
        QCOMPARE(passwordField->echoMode(), QLineEdit::Password);
        passwordField->setText(password);
        if (qEnvironmentVariableIsSet("DORVANE_SCREENSHOT") && name == "work" &&
            expected == "401") {
            dialog.findChild<QLineEdit*>("addressLineEdit")
                ->setText("https://calendar.example.org/");
            dialog.grab().save(qEnvironmentVariable("DORVANE_SCREENSHOT"));
            dialog.findChild<QLineEdit*>("addressLineEdit")->setText(address);
        }
        auto* buttons = dialog.findChild<QDialogButtonBox*>("dialogButtonBox");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        auto* status = dialog.findChild<QLabel*>("statusLabel");
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(expected), 20000);
        QVERIFY(!status->text().contains(password) || password == "x");
        QVERIFY(dialog.isVisible());
        QCOMPARE(added.count(), 0);
        QVERIFY(!fs::exists(m_folder / "accounts.json"));
    }

    void syncNowRunsInTheBackgroundAndReportsAFailedAccount() {
        caldav::Account account;
        account.name = "radicale";
        account.url = m_server.root();
        account.user = test::RadicaleServer::user;
        account.passwordSource = caldav::PasswordSourceKind::Command;
        account.passwordCommand = "cat '" + (m_folder / "password").string() + "'";

        CalDavSyncRunner runner;
        QSignalSpy progress(&runner, &CalDavSyncRunner::progress);
        QSignalSpy finished(&runner, &CalDavSyncRunner::finished);
        runner.start({account}, m_folder / "cache");
        QVERIFY(runner.isRunning());
        QVERIFY(finished.wait(30000));
        QVERIFY(!progress.isEmpty());
        QVERIFY(progress.last().at(0).toString().startsWith("Syncing radicale: "));
        QCOMPARE(finished.last().at(0).toStringList(), QStringList());
        QVERIFY(fs::exists(caldav::accountFolder(m_folder / "cache", "radicale")));

        m_server.stop();
        runner.start({account}, m_folder / "cache");
        QVERIFY(finished.wait(30000));
        m_server.start();
        const QStringList failures = finished.last().at(0).toStringList();
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].startsWith("radicale: cannot connect"), qPrintable(failures[0]));
        QVERIFY2(failures[0].contains("last synced"), qPrintable(failures[0]));
    }

private:
    test::RadicaleServer m_server;
    test::TemporaryFolder m_folder;
};

QTEST_MAIN(CalDavWindowTest)
#include "CalDavWindowTest.moc"
