#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app/gui/DorvaneAppDelegate.h"
#include "app/gui/DorvaneSession.h"
#include "app/gui/Translations.h"
#include "caldav/RadicaleServer.h"
#include "caldav/StallingHttpServer.h"
#include "caldav/WebServer.h"
#include "calendar/caldav/AccountSync.h"
#include "calendar/caldav/PublishedCalendar.h"
#include "gui/support/WindowFixture.h"
#include "mainwindow/AddCalDavAccountDialog.h"
#include "mainwindow/BackgroundTasks.h"
#include "mainwindow/CalDavMenu.h"
#include "mainwindow/CalDavSyncRunner.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

using namespace dorvane;
namespace fs = std::filesystem;

// The window's CalDAV pieces against a private Radicale: the account dialog and the background
// sync behind "Sync Now".
class CalDavWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The window's language, as the window program installs it (German in the test run
        // with LANGUAGE=de).
        installTranslations();
        m_web.publish("/feeds/club.ics", kClubFeed);
        m_web.publish("/private/club.ics", kClubFeed);
        m_server.makeCalendar("/ada/window/", "Window");
        m_server.put("/ada/window/a.ics", test::eventObject("a", "Review", "20270105T090000Z"));
        test::writeFile(m_folder / "password", test::RadicaleServer::password);
    }

    void dialogShowsWhatFailedAndSavesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        const QString root = QString::fromStdString(m_server.root());
        QTest::newRow("wrong password") << "work" << root << "ada"
                                        << "not the password"
                                        << "401";
        QTest::newRow("bad name") << "a/b" << root << "ada"
                                  << "x"
                                  << "only letters";
        // Plain http is refused once connected to a server that is not this machine.
        QTest::newRow("plain http elsewhere")
            << "work"
            << QString::fromStdString("http://" + test::nonLoopbackAddress() + ":" +
                                      std::to_string(m_elsewhere.port()) + "/")
            << "ada"
            << "x"
            << "not encrypted";
        // A published calendar behind a login, asked without one; its path never shown.
        QTest::newRow("private feed without a user")
            << "club" << QString::fromStdString(m_web.url("/private/club.ics?token=s3cr3t")) << ""
            << "x" << QString::fromStdString(m_web.root() + "… asks for a login (401)");
        // webcal means https: this server speaks only http.
        QTest::newRow("webcal is https")
            << "club"
            << QString::fromStdString("webcal" +
                                      m_web.url("/feeds/club.ics?token=s3cr3t").substr(4))
            << ""
            << "x"
            << QString::fromStdString("cannot connect to https" + m_web.root().substr(4) + "…");
    }
    void dialogShowsWhatFailedAndSavesNothing() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        AddCalDavAccountDialog dialog(m_folder / "accounts.json");
        QSignalSpy added(&dialog, &AddCalDavAccountDialog::accountAdded);
        dialog.show();
        test::child<QLineEdit>(dialog, "nameLineEdit")->setText(name);
        test::child<QLineEdit>(dialog, "addressLineEdit")->setText(address);
        test::child<QLineEdit>(dialog, "userLineEdit")->setText(user);
        // This session has no keyring: the password comes from a command.
        test::writeFile(m_folder / "typed", password.toStdString());
        QCOMPARE(test::child<QComboBox>(dialog, "passwordSourceComboBox")->currentIndex(), 1);
        test::child<QLineEdit>(dialog, "passwordCommandLineEdit")
            ->setText(QString::fromStdString("cat '" + (m_folder / "typed").string() + "'"));
        if (qEnvironmentVariableIsSet("DORVANE_SCREENSHOT_DIR") && name == "work" &&
            expected == "401") {
            test::child<QLineEdit>(dialog, "addressLineEdit")
                ->setText("https://calendar.example.org/");
            test::keepScreenshot(dialog, QStringLiteral("caldav-account-dialog"));
            test::child<QLineEdit>(dialog, "addressLineEdit")->setText(address);
        }
        auto* buttons = test::child<QDialogButtonBox>(dialog, "dialogButtonBox");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        auto* status = test::child<QLabel>(dialog, "statusLabel");
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(expected), 20000);
        QVERIFY(!status->text().contains(password) || password == "x");
        QVERIFY(!status->text().contains(u"cat '"));
        QVERIFY2(!status->text().contains(u"s3cr3t"), qPrintable(status->text()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(added.count(), 0);
        QVERIFY(!fs::exists(m_folder / "accounts.json"));
    }

    void syncNowRunsInTheBackgroundShowsProgressAndAFailedAccount() {
        const caldav::Account account = serverAccount("radicale");
        const fs::path accounts = m_folder / "settings" / "accounts.json";
        QCOMPARE(QString::fromStdString(caldav::AccountsFile(accounts).save({account})), QString());
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((m_folder / "cache").string()));

        QMainWindow window;
        window.menuBar()->addMenu("&File")->setObjectName("fileMenu");
        int refreshed = 0;
        CalDavMenu menu(&window, accounts, [&refreshed] { ++refreshed; });
        QSignalSpy progress(menu.runner(), &CalDavSyncRunner::progress);
        QSignalSpy finished(menu.runner(), &CalDavSyncRunner::finished);
        QVERIFY(test::child<QMenu>(window, "fileMenu")->actions().contains(menu.syncNowAction()));

        menu.syncNowAction()->trigger();
        QVERIFY(!menu.syncNowAction()->isEnabled());  // started, not waited for
        QVERIFY(finished.wait(30000));
        QVERIFY(!progress.isEmpty());
        QVERIFY(progress.last().at(0).toString().startsWith("Syncing radicale: "));
        QCOMPARE(menu.statusLabel()->text(), QString());
        QCOMPARE(refreshed, 1);
        QVERIFY(menu.syncNowAction()->isEnabled());
        QVERIFY(fs::exists(m_folder / "cache" / "dorvane" / "caldav" / "radicale"));

        m_server.stop();
        menu.syncNowAction()->trigger();
        QVERIFY(finished.wait(30000));
        m_server.start();
        const QString line = menu.statusLabel()->text();
        QVERIFY2(line.startsWith("Sync of radicale failed: the server could not be reached "
                                 "(cannot connect"),
                 qPrintable(line));
        QVERIFY2(line.contains(". Last synced "), qPrintable(line));
        QCOMPARE(refreshed, 2);
        qunsetenv("XDG_CACHE_HOME");
    }

    // "Remove CalDAV Account…" asks which account, then forgets it and its mirror, keeps the
    // others, and re-reads the calendars.
    void removeAccountForgetsTheChosenAccountAndItsMirror() {
        const fs::path accounts = m_folder / "removal" / "accounts.json";
        std::vector<caldav::Account> kept;
        for (const char* name : {"first", "second"}) {
            caldav::Account account;
            account.name = name;
            account.url = "https://cal.example/";
            account.user = "ada";
            account.passwordSource = caldav::PasswordSourceKind::Command;
            account.passwordCommand = "true";
            kept.push_back(account);
        }
        QCOMPARE(QString::fromStdString(caldav::AccountsFile(accounts).save(kept)), QString());
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((m_folder / "removal").string()));
        const fs::path mirror = caldav::accountFolder(caldav::mirrorRoot(), "second");
        fs::create_directories(mirror / "calendar");

        QMainWindow window;
        window.menuBar()->addMenu("&File")->setObjectName("fileMenu");
        int refreshed = 0;
        CalDavMenu menu(&window, accounts, [&refreshed] { ++refreshed; });
        QTimer::singleShot(0, [] {
            auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(ask);
            QCOMPARE(ask->comboBoxItems(), QStringList({"first", "second"}));
            ask->setTextValue("second");
            ask->accept();
        });
        menu.removeAccountAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(refreshed, 1, 10000);
        QCOMPARE(menu.statusLabel()->text(), QString());
        std::string problem;
        const auto left = caldav::AccountsFile(accounts).load(problem);
        QCOMPARE(left.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(left[0].name), QString("first"));
        QVERIFY(!fs::exists(mirror));
        qunsetenv("XDG_CACHE_HOME");
    }

    // The window syncs on start in the background; the synced calendar then shows in the
    // calendar table under its name on the server and lists its events.
    void theWindowListsTheSyncedCalendarsAfterItsStartSync() {
        clock::pinNow(test::at("2027-01-01T09:00:00Z"));
        const fs::path settingsFile = m_folder / "session" / "settings.json";
        const caldav::Account account = serverAccount("start");
        const fs::path accounts = caldav::AccountsFile::besideSettings(settingsFile);
        QCOMPARE(QString::fromStdString(caldav::AccountsFile(accounts).save({account})), QString());
        qputenv("XDG_CACHE_HOME",
                QByteArray::fromStdString((m_folder / "session" / "cache").string()));

        SettingsStore settings{settingsFile};
        settings.setInteger(0, keys::UseDesktopCalendars);
        NotificationCenter nc;
        DorvaneSession session(settings, nc, {}, DorvaneAppDelegate::WebAddresses{});
        session.start();
        auto* table = test::child<QTableView>(session.window(), "calendarTable");
        auto rowOf = [table](const QString& title) {
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                if (table->model()->index(row, 1).data().toString() == title) return row;
            }
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(rowOf("Window") >= 0, 30000);
        session.tables().boxClicked(table, rowOf("Window"));
        test::settle(session.window());
        test::child<QPushButton>(session.window(), "goButton")->click();
        auto* view = test::child<QPlainTextEdit>(session.window(), "outputTextEdit");
        QTRY_VERIFY_WITH_TIMEOUT(view->toPlainText().contains("Review"), 10000);
        qunsetenv("XDG_CACHE_HOME");
        clock::pinNow(std::nullopt);
    }

    // Two calendars called "Personal", one a file and one of a CalDAV account, are told apart
    // by the source column. The account's failed sync marks its rows (an icon, a tooltip saying
    // what failed and when it last synced), and the row's menu offers "Change Password…" and
    // "Sync Now". The window's words are those of the user's language (the test runs in English
    // and in German).
    void theTableNamesSourcesAndMarksAFailedAccount() {
        const auto tableWords = [](const char* text) {
            return QCoreApplication::translate("dorvane::DRVTableViewController", text);
        };
        const auto menuWords = [](const char* text) {
            return QCoreApplication::translate("dorvane::CalDavMenu", text);
        };
        const QString calDav = tableWords("CalDAV") + " · ";
        const QString fromFile = tableWords("File") + " · ";
        const fs::path settingsFile = m_folder / "marks" / "settings.json";
        qputenv("XDG_CACHE_HOME",
                QByteArray::fromStdString((m_folder / "marks" / "cache").string()));
        m_server.makeCalendar("/ada/personal/", "Personal");
        caldav::Account account = serverAccount("home");
        QVERIFY(caldav::syncAccount(account, caldav::mirrorRoot()).succeeded);
        const fs::path typed = m_folder / "marks" / "typed";
        test::writeFile(typed, "not the password");
        account.passwordCommand = "cat '" + typed.string() + "'";
        const fs::path accounts = caldav::AccountsFile::besideSettings(settingsFile);
        QCOMPARE(QString::fromStdString(caldav::AccountsFile(accounts).save({account})), QString());
        const fs::path file = m_folder / "marks" / "Personal.ics";
        test::writeFile(file, test::eventObject("p", "Walk", "20270105T090000Z"));

        SettingsStore settings{settingsFile};
        settings.setInteger(0, keys::UseDesktopCalendars);
        NotificationCenter nc;
        DorvaneSession session(settings, nc, {file}, DorvaneAppDelegate::WebAddresses{});
        session.start();
        auto* table = test::child<QTableView>(session.window(), "calendarTable");
        // The row of the calendar "Personal" (perhaps with its origin added) from `source`.
        auto rowFrom = [table](const QString& source) {
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                const auto text = [&](int column) {
                    return table->model()->index(row, column).data().toString();
                };
                if (text(1).startsWith("Personal") && text(2).startsWith(source)) return row;
            }
            return -1;
        };
        auto cell = [table](int row, int column, int role) {
            return table->model()->index(row, column).data(role);
        };
        // The start sync fails with the wrong password; the calendars are listed again then.
        QTRY_VERIFY_WITH_TIMEOUT(
            rowFrom(calDav) >= 0 && !cell(rowFrom(calDav), 1, Qt::DecorationRole).isNull(), 30000);
        const int remote = rowFrom(calDav);
        const int local = rowFrom(fromFile);
        if (qEnvironmentVariableIsSet("DORVANE_SCREENSHOT_DIR")) {
            session.window().resize(1280, 700);
            test::keepScreenshot(session.window(), QStringLiteral("accounts"));
        }
        QVERIFY(local >= 0);
        QVERIFY(cell(local, 1, Qt::DecorationRole).isNull());
        QVERIFY(cell(local, 1, Qt::ToolTipRole).toString().contains("Personal.ics"));
        // What failed in plain words, when it last synced in local time, each in the window's
        // language; the server's own words only in brackets after them.
        const QString tip = cell(remote, 1, Qt::ToolTipRole).toString();
        const QString failed = tableWords("The last sync failed: %1")
                                   .arg(menuWords("the server refused the user name or password"));
        const QString synced = menuWords("Last synced %1.").section(QStringLiteral("%1"), 0, 0);
        QVERIFY2(tip.contains(failed + " (") && tip.contains(synced), qPrintable(tip));
        QVERIFY2(!tip.contains("UTC") && !tip.contains("curl"), qPrintable(tip));
        // The status bar says it in the same words, on one line.
        const QString status = test::child<QLabel>(session.window(), "calDavStatusLabel")->text();
        const QString opening =
            menuWords("Sync of %1 failed: %2. %3").section(QStringLiteral("%2"), 0, 0).arg("home");
        QVERIFY2(status.startsWith(opening +
                                   menuWords("the server refused the user name or password")) &&
                     status.contains(synced) && !status.contains("UTC"),
                 qPrintable(status));

        QVERIFY(session.tables().calendarRowMenu(local) == nullptr);
        // Change Password… opens the account's dialog; the right password source, checked
        // against the server, is saved and the account synced: the mark goes.
        QMenu* menu = session.tables().calendarRowMenu(remote);
        QVERIFY(menu);
        test::child<QAction>(*menu, "changePasswordAction")->trigger();
        // The window's dialog comes from the account module: found by what it holds, not by
        // its class (the module has its own copy of the class).
        QDialog* dialog = nullptr;
        for (auto* candidate : session.window().findChildren<QDialog*>()) {
            if (candidate->findChild<QLineEdit*>("passwordCommandLineEdit")) dialog = candidate;
        }
        QVERIFY(dialog);
        test::child<QLineEdit>(*dialog, "passwordCommandLineEdit")
            ->setText(QString::fromStdString(serverAccount("x").passwordCommand));
        dialog->accept();
        QTRY_VERIFY_WITH_TIMEOUT(
            rowFrom(calDav) >= 0 && cell(rowFrom(calDav), 1, Qt::DecorationRole).isNull(), 30000);
        // Sync Now on the row syncs that account alone; a wrong password marks it again.
        test::writeFile(typed, "not the password");
        caldav::Account wrong = account;
        QCOMPARE(QString::fromStdString(caldav::AccountsFile(accounts).save({wrong})), QString());
        test::child<QAction>(*menu, "syncAccountAction")->trigger();
        delete menu;
        QTRY_VERIFY_WITH_TIMEOUT(
            rowFrom(calDav) >= 0 && !cell(rowFrom(calDav), 1, Qt::DecorationRole).isNull(), 30000);
        qunsetenv("XDG_CACHE_HOME");
    }

    // Without a keyring the dialog says why in plain words and offers a password command,
    // with which the account is checked against the server and saved.
    void dialogWithoutAKeyringAddsAnAccountWithAPasswordCommand() {
        const fs::path accounts = m_folder / "added" / "accounts.json";
        AddCalDavAccountDialog dialog(accounts);
        QSignalSpy added(&dialog, &AddCalDavAccountDialog::accountAdded);
        dialog.show();
        auto* note = test::child<QLabel>(dialog, "keyringNoteLabel");
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(u"no desktop keyring"), qPrintable(note->text()));
        QVERIFY(!test::child<QLineEdit>(dialog, "passwordLineEdit")->isVisibleTo(&dialog));
        test::child<QLineEdit>(dialog, "nameLineEdit")->setText("added");
        test::child<QLineEdit>(dialog, "addressLineEdit")
            ->setText(QString::fromStdString(m_server.root()));
        test::child<QLineEdit>(dialog, "userLineEdit")->setText("ada");
        test::child<QLineEdit>(dialog, "passwordCommandLineEdit")
            ->setText(QString::fromStdString(serverAccount("x").passwordCommand));
        auto* buttons = test::child<QDialogButtonBox>(dialog, "dialogButtonBox");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(added.wait(30000));
        std::string problem;
        const auto saved = caldav::AccountsFile(accounts).load(problem);
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(saved[0].passwordSource, caldav::PasswordSourceKind::Command);
        QCOMPARE(saved[0].kind, caldav::AccountKind::CalDav);
        // Choosing the keyring anyway says why it cannot be used, and adds nothing.
        AddCalDavAccountDialog again(accounts);
        test::child<QComboBox>(again, "passwordSourceComboBox")->setCurrentIndex(0);
        QVERIFY(test::child<QLineEdit>(again, "passwordLineEdit")->isVisibleTo(&again));
        test::child<QLineEdit>(again, "nameLineEdit")->setText("other");
        test::child<QLineEdit>(again, "userLineEdit")->setText("ada");
        again.accept();
        QVERIFY(test::child<QLabel>(again, "statusLabel")->text().contains(u"no desktop keyring"));
    }

    // The dialog takes a published calendar's address too: what is there is found by asking
    // (nginx answers PROPFIND with no calendars and GET with text/calendar), a user and password
    // only when it asks for a login. The address is shown as scheme and host only.
    void dialogAddsAPublishedCalendarFoundByAsking_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("user");
        QTest::newRow("open feed, no user") << "/feeds/club.ics?token=s3cr3t"
                                            << "";
        QTest::newRow("feed behind a login") << "/private/club.ics" << test::WebServer::user;
    }
    void dialogAddsAPublishedCalendarFoundByAsking() {
        QFETCH(QString, path);
        QFETCH(QString, user);
        const fs::path accounts =
            m_folder / "published" / QTest::currentDataTag() / "accounts.json";
        test::writeFile(m_folder / "feed-password", test::WebServer::password);
        AddCalDavAccountDialog dialog(accounts);
        QSignalSpy added(&dialog, &AddCalDavAccountDialog::accountAdded);
        dialog.show();
        test::child<QLineEdit>(dialog, "nameLineEdit")->setText("club");
        test::child<QLineEdit>(dialog, "addressLineEdit")
            ->setText(QString::fromStdString(m_web.url(path.toStdString())));
        test::child<QLineEdit>(dialog, "userLineEdit")->setText(user);
        test::child<QLineEdit>(dialog, "passwordCommandLineEdit")
            ->setText(
                QString::fromStdString("cat '" + (m_folder / "feed-password").string() + "'"));
        auto* buttons = test::child<QDialogButtonBox>(dialog, "dialogButtonBox");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        const QString checking = test::child<QLabel>(dialog, "statusLabel")->text();
        QCOMPARE(checking, QString::fromStdString("Checking the address (" + m_web.root() + "…)…"));
        QVERIFY2(added.wait(30000), qPrintable(test::child<QLabel>(dialog, "statusLabel")->text()));
        std::string problem;
        const auto saved = caldav::AccountsFile(accounts).load(problem);
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(saved[0].kind, caldav::AccountKind::Web);
        QCOMPARE(QString::fromStdString(saved[0].url),
                 QString::fromStdString(m_web.url(path.toStdString())));
        QCOMPARE(QString::fromStdString(saved[0].user), user);
        QCOMPARE(saved[0].passwordSource, user.isEmpty() ? caldav::PasswordSourceKind::None
                                                         : caldav::PasswordSourceKind::Command);
    }

    // Closing the window while a sync waits on a server that stalls cancels the sync at once:
    // the account keeps its last status, with no failure written.
    void closingTheWindowCancelsTheSync() {
        test::StallingHttpServer stalling{"127.0.0.1", [](const std::string&) {
                                              return test::StallingHttpServer::Answer{
                                                  207, "<multistatus/>",
                                                  std::chrono::milliseconds(20000)};
                                          }};
        caldav::Account account = serverAccount("stalled");
        account.url = "http://127.0.0.1:" + std::to_string(stalling.port()) + "/";
        const fs::path accounts = m_folder / "stalled" / "accounts.json";
        QCOMPARE(QString::fromStdString(caldav::AccountsFile(accounts).save({account})), QString());
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((m_folder / "stalled").string()));
        {
            QMainWindow window;
            window.menuBar()->addMenu("&File")->setObjectName("fileMenu");
            CalDavMenu menu(&window, accounts, [] {});
            menu.syncNowAction()->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(stalling.requests() > 0, 10000);
        }
        QCOMPARE(caldav::failedSyncLines({account}, caldav::mirrorRoot()),
                 std::vector<std::string>{});
        qunsetenv("XDG_CACHE_HOME");
    }

    // The window fetches a published calendar in the background when it is due, no sooner
    // than the feed asks (here every two hours): not again at its next start, nor when the
    // refresh timer looks a minute early, and at once when due, with a conditional request.
    void theWindowRefreshesAPublishedCalendarWhenDueAndNotBefore() {
        using std::chrono::hours, std::chrono::minutes;
        test::WebServer& web = m_web;
        caldav::Account feed;
        feed.name = "club";
        feed.kind = caldav::AccountKind::Web;
        feed.url = web.url("/feeds/club.ics");
        feed.passwordSource = caldav::PasswordSourceKind::None;
        const fs::path accounts = m_folder / "feeds" / "accounts.json";
        QCOMPARE(QString::fromStdString(caldav::AccountsFile(accounts).save({feed})), QString());
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((m_folder / "feeds").string()));
        const TimePoint start = test::at("2027-01-04T08:00:00Z");
        // Fetches of the feed by this test (the dialog's tests fetch it too).
        auto fetchesSoFar = [&web] {
            int count = 0;
            for (const auto& request : web.requests()) count += request.path == "/feeds/club.ics";
            return count;
        };
        const int before = fetchesSoFar();
        auto fetches = [&] { return fetchesSoFar() - before; };
        QMainWindow window;
        window.menuBar()->addMenu("&File")->setObjectName("fileMenu");
        int refreshed = 0;
        CalDavMenu menu(&window, accounts, [&refreshed] { ++refreshed; });
        QSignalSpy finished(menu.runner(), &CalDavSyncRunner::finished);
        QTimer* timer = menu.publishedRefreshTimer();

        clock::pinNow(start);
        menu.syncAtStart();  // never fetched: due
        QVERIFY(finished.wait(30000));
        QCOMPARE(fetches(), 1);
        QCOMPARE(refreshed, 1);
        QVERIFY(fs::exists(caldav::feedFile(caldav::mirrorRoot(), "club")));
        // Due in two hours; the timer looks again within the least interval meanwhile.
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(),
                 int(std::chrono::milliseconds(caldav::kLeastRefreshInterval).count()));

        // A new start of the window ten minutes on fetches nothing.
        {
            clock::pinNow(start + minutes(10));
            QMainWindow again;
            CalDavMenu other(&again, accounts, [] {});
            other.syncAtStart();
            QVERIFY(!other.runner()->isRunning());
            QVERIFY(other.publishedRefreshTimer()->isActive());
        }
        // The timer looking a minute early fetches nothing and waits that minute.
        clock::pinNow(start + hours(2) - minutes(1));
        menu.refreshPublished();
        QVERIFY(!menu.runner()->isRunning());
        QCOMPARE(timer->interval(), 60000);
        QCoreApplication::processEvents();
        QCOMPARE(fetches(), 1);

        // Due: fetched once, conditionally; nothing changed, so nothing came.
        clock::pinNow(start + hours(2));
        menu.refreshPublished();
        QVERIFY(menu.runner()->isRunning());
        QVERIFY(finished.wait(30000));
        QCOMPARE(fetches(), 2);
        QCOMPARE(web.requests().back().status, 304);
        QCOMPARE(menu.statusLabel()->text(), QString());
        QVERIFY(timer->isActive());
        clock::pinNow(std::nullopt);
        qunsetenv("XDG_CACHE_HOME");
    }

    // A failed account is synced alone and its password changed from the window: checked with
    // the new password, saved, synced again, and no longer failed.
    void aFailedAccountGetsANewPasswordAndSyncsAgain() {
        const fs::path accounts = m_folder / "failing" / "accounts.json";
        caldav::Account account = serverAccount("failing");
        test::writeFile(m_folder / "wrong", "not the password");
        account.passwordCommand = "cat '" + (m_folder / "wrong").string() + "'";
        caldav::Account other = serverAccount("other");
        other.url = "https://127.0.0.1:9/";  // never asked: only "failing" is synced
        QCOMPARE(QString::fromStdString(caldav::AccountsFile(accounts).save({other, account})),
                 QString());
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((m_folder / "failing").string()));
        QMainWindow window;
        window.menuBar()->addMenu("&File")->setObjectName("fileMenu");
        CalDavMenu menu(&window, accounts, [] {});
        QSignalSpy finished(menu.runner(), &CalDavSyncRunner::finished);
        QSignalSpy changed(&menu, &CalDavMenu::accountsChanged);

        menu.syncAccount("failing");
        QVERIFY(finished.wait(30000));
        QCOMPARE(menu.failedAccounts(), QStringList{"failing"});
        QVERIFY2(menu.statusLabel()->text().startsWith(
                     "Sync of failing failed: the server refused the user name or password "
                     "(wrong user name or password"),
                 qPrintable(menu.statusLabel()->text()));
        const auto trouble = menu.troubleOf("failing");
        QVERIFY(trouble);
        QVERIFY2(trouble->startsWith("the server refused the user name or password (wrong user "
                                     "name or password") &&
                     trouble->endsWith("\nIt has never synced."),
                 qPrintable(*trouble));
        QCOMPARE(menu.troubleOf("other"), std::nullopt);

        menu.changePassword("failing");
        auto* dialog = window.findChild<AddCalDavAccountDialog*>();
        QVERIFY(dialog);
        auto* name = test::child<QLineEdit>(*dialog, "nameLineEdit");
        QCOMPARE(name->text(), QString("failing"));
        QVERIFY(name->isReadOnly());
        QCOMPARE(test::child<QLineEdit>(*dialog, "userLineEdit")->text(), QString("ada"));
        QCOMPARE(test::child<QComboBox>(*dialog, "passwordSourceComboBox")->currentIndex(), 1);
        auto* command = test::child<QLineEdit>(*dialog, "passwordCommandLineEdit");
        QCOMPARE(command->text(), QString::fromStdString(account.passwordCommand));
        command->setText(QString::fromStdString(serverAccount("x").passwordCommand));
        auto* buttons = test::child<QDialogButtonBox>(*dialog, "dialogButtonBox");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(finished.wait(30000));  // saved, then synced
        QCOMPARE(menu.failedAccounts(), QStringList());
        QCOMPARE(menu.troubleOf("failing"), std::nullopt);
        QCOMPARE(menu.statusLabel()->text(), QString());
        std::string problem;
        const auto saved = caldav::AccountsFile(accounts).load(problem);
        QCOMPARE(saved.size(), std::size_t(2));
        QCOMPARE(saved[0], other);
        caldav::Account expected = account;
        expected.passwordCommand = serverAccount("x").passwordCommand;
        QCOMPARE(saved[1], expected);
        QCOMPARE(changed.count(), 2);
        qunsetenv("XDG_CACHE_HOME");
    }

    void accountOfCalendarNamesTheAccount() {
        QCOMPARE(CalDavMenu::accountOfCalendar("caldav:work:https://cal.example/ada/p/"),
                 QString("work"));
        QCOMPARE(CalDavMenu::accountOfCalendar("web:club.2"), QString("club.2"));
        QCOMPARE(CalDavMenu::accountOfCalendar("eds:caldav:x"), QString());
        QCOMPARE(CalDavMenu::accountOfCalendar("/home/ada/web:x.ics"), QString());
    }

    // The owner of background work waits for its tasks when it ends, asking them to stop, and
    // drops their results: nothing reaches an owner that is gone.
    void backgroundWorkEndsWithItsOwner() {
        std::atomic<bool> workEnded = false;
        bool delivered = false;
        {
            BackgroundTasks tasks;
            tasks.run(
                [&workEnded](std::stop_token stop) {
                    while (!stop.stop_requested()) std::this_thread::yield();
                    workEnded = true;
                    return 1;
                },
                [&delivered](int) { delivered = true; });
            QCOMPARE(tasks.running(), 1);
        }
        QVERIFY(workEnded);
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
        // A task that ends on its own hands its result over on this thread.
        BackgroundTasks tasks;
        int result = 0;
        tasks.run([](std::stop_token) { return 42; }, [&result](int value) { result = value; });
        QTRY_COMPARE_WITH_TIMEOUT(result, 42, 10000);
        QCOMPARE(tasks.running(), 0);
    }

private:
    // An account of the test server whose password comes from a command.
    caldav::Account serverAccount(const std::string& name) const {
        caldav::Account account;
        account.name = name;
        account.url = m_server.root();
        account.user = test::RadicaleServer::user;
        account.passwordSource = caldav::PasswordSourceKind::Command;
        account.passwordCommand = "cat '" + (m_folder / "password").string() + "'";
        return account;
    }

    // A published calendar that asks to be fetched every two hours.
    static constexpr const char* kClubFeed =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
        "X-WR-CALNAME:Club\r\nREFRESH-INTERVAL;VALUE=DURATION:PT2H\r\n"
        "BEGIN:VEVENT\r\nUID:c1\r\nDTSTART:20270105T180000Z\r\n"
        "DTEND:20270105T190000Z\r\nSUMMARY:Training\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";

    test::RadicaleServer m_server;
    test::WebServer m_web;
    test::TemporaryFolder m_folder;
    // Listens on every address of this machine, so that one that is not loopback reaches it.
    test::StallingHttpServer m_elsewhere{"0.0.0.0", [](const std::string&) {
                                             return test::StallingHttpServer::Answer{207, ""};
                                         }};
};

QTEST_MAIN(CalDavWindowTest)
#include "CalDavWindowTest.moc"
