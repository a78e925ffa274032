<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CalDavSyncRunner</name>
    <message>
        <source>Syncing %1: %2 (%3 of %4)…</source>
        <translation>Abgleich von %1: %2 (%3 von %4)…</translation>
    </message>
</context>
<context>
    <name>GentleReviewer</name>
    <message>
        <source>Thank You</source>
        <translation>Vielen Dank</translation>
    </message>
    <message>
        <source>No Thanks</source>
        <translation>Nein danke</translation>
    </message>
    <message>
        <source>Project Page</source>
        <translation>Projektseite</translation>
    </message>
    <message>
        <source>Open in Software Centre</source>
        <translation>In der Softwareverwaltung öffnen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Dorvane</source>
        <translation>Dorvane</translation>
    </message>
    <message>
        <source>&amp;Start date:</source>
        <translation>&amp;Startdatum:</translation>
    </message>
    <message>
        <source>&amp;End date:</source>
        <translation>&amp;Enddatum:</translation>
    </message>
    <message>
        <source>&amp;Weekdays</source>
        <translation>&amp;Wochentage</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Sonntag</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Montag</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Dienstag</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Mittwoch</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Donnerstag</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Freitag</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Samstag</translation>
    </message>
    <message>
        <source>&amp;Calendars</source>
        <translation>&amp;Kalender</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>Akt&amp;ualisieren</translation>
    </message>
    <message>
        <source>&amp;Locations</source>
        <translation>&amp;Orte</translation>
    </message>
    <message>
        <source>De-Select &amp;All</source>
        <translation>&amp;Alle abwählen</translation>
    </message>
    <message>
        <source>Clipboard form</source>
        <translation>Format in der Zwischenablage</translation>
    </message>
    <message>
        <source>&amp;Plain text</source>
        <translation>&amp;Nur Text</translation>
    </message>
    <message>
        <source>H&amp;TML</source>
        <translation>HT&amp;ML</translation>
    </message>
    <message>
        <source>R&amp;ich text</source>
        <translation>Fo&amp;rmatierter Text</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>&amp;Los</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>E&amp;vents</source>
        <translation>&amp;Termine</translation>
    </message>
    <message>
        <source>Wi&amp;ndow</source>
        <translation>&amp;Fenster</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Add Calendar &amp;File…</source>
        <translation>Kalender&amp;datei hinzufügen…</translation>
    </message>
    <message>
        <source>Add Calendar F&amp;older…</source>
        <translation>Kalender&amp;ordner hinzufügen…</translation>
    </message>
    <message>
        <source>&amp;Remove Calendar Source…</source>
        <translation>Kalenderquelle ent&amp;fernen…</translation>
    </message>
    <message>
        <source>Refres&amp;h Calendars</source>
        <translation>Kalender a&amp;ktualisieren</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>Ctrl+,</source>
        <translation>Ctrl+,</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Ctrl+G</source>
        <translation>Ctrl+G</translation>
    </message>
    <message>
        <source>Main Window</source>
        <translation>Hauptfenster</translation>
    </message>
    <message>
        <source>More Desktop Applications…</source>
        <translation>Weitere Desktop-Anwendungen…</translation>
    </message>
    <message>
        <source>Phone Applications…</source>
        <translation>Smartphone-Anwendungen…</translation>
    </message>
    <message>
        <source>Our Phone Application in the Store…</source>
        <translation>Unsere Smartphone-Anwendung im Store…</translation>
    </message>
    <message>
        <source>Fin&amp;d:</source>
        <translation>Su&amp;chen:</translation>
    </message>
    <message>
        <source>Text in a title, location or description</source>
        <translation>Text in Titel, Ort oder Beschreibung</translation>
    </message>
    <message>
        <source>&amp;Markdown</source>
        <translation>Markdown-Te&amp;xt</translation>
    </message>
    <message>
        <source>Calendars and locations</source>
        <translation>Kalender und Orte</translation>
    </message>
    <message>
        <source>Tick the calendars to list, and the locations to keep</source>
        <translation>Kreuzen Sie die Kalender an, deren Termine aufgelistet werden, und die Orte, die bleiben</translation>
    </message>
    <message>
        <source>Calendars</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>Tick a calendar to list its events; its source says where it comes from</source>
        <translation>Kreuzen Sie einen Kalender an, um seine Termine aufzulisten; seine Quelle sagt, woher er kommt</translation>
    </message>
    <message>
        <source>Locations</source>
        <translation>Orte</translation>
    </message>
    <message>
        <source>Tick a location to keep its events in the list</source>
        <translation>Kreuzen Sie einen Ort an, um seine Termine in der Liste zu behalten</translation>
    </message>
    <message>
        <source>Event list</source>
        <translation>Terminliste</translation>
    </message>
    <message>
        <source>The dated list that Go puts on the clipboard</source>
        <translation>Die nach Datum geordnete Liste, die „Los“ in die Zwischenablage legt</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Fonts and Colours</source>
        <translation>Schriften und Farben</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Collection:</source>
        <translation>Sammlung:</translation>
    </message>
    <message>
        <source>Font:</source>
        <translation>Schrift:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source> pt</source>
        <translation> pt</translation>
    </message>
    <message>
        <source>Use for Date Headings</source>
        <translation>Für Datumsüberschriften verwenden</translation>
    </message>
    <message>
        <source>Use for Event Lines</source>
        <translation>Für Terminzeilen verwenden</translation>
    </message>
    <message>
        <source>Date Headings</source>
        <translation>Datumsüberschriften</translation>
    </message>
    <message>
        <source>Colour…</source>
        <translation>Farbe…</translation>
    </message>
    <message>
        <source>Event Lines</source>
        <translation>Terminzeilen</translation>
    </message>
    <message>
        <source>Dates and Event Lines</source>
        <translation>Datum und Terminzeilen</translation>
    </message>
    <message>
        <source>Date Style</source>
        <translation>Datumsformat</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Short</source>
        <translation>Kurz</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Long</source>
        <translation>Lang</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>Vollständig</translation>
    </message>
    <message>
        <source>Times in Event Lines</source>
        <translation>Uhrzeiten in Terminzeilen</translation>
    </message>
    <message>
        <source>Show times, and [All Day] for all-day events</source>
        <translation>Uhrzeiten zeigen, und [All Day] bei ganztägigen Terminen</translation>
    </message>
    <message>
        <source>Show times only</source>
        <translation>Nur Uhrzeiten zeigen</translation>
    </message>
    <message>
        <source>Show no times</source>
        <translation>Keine Uhrzeiten zeigen</translation>
    </message>
    <message>
        <source>Locations in Event Lines</source>
        <translation>Orte in Terminzeilen</translation>
    </message>
    <message>
        <source>Show every location, also (No Location)</source>
        <translation>Jeden Ort zeigen, auch (No Location)</translation>
    </message>
    <message>
        <source>Show locations, but not (No Location)</source>
        <translation>Orte zeigen, aber nicht (No Location)</translation>
    </message>
    <message>
        <source>Show no locations</source>
        <translation>Keine Orte zeigen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Date range:</source>
        <translation>Zeitraum:</translation>
    </message>
    <message>
        <source> months</source>
        <translation> Monate</translation>
    </message>
    <message>
        <source>The end date follows the start date by this many months; a new range takes effect when this window closes.</source>
        <translation>So viele Monate liegt das Enddatum nach dem Startdatum; ein neuer Zeitraum gilt, sobald dieses Fenster geschlossen wird.</translation>
    </message>
    <message>
        <source>Tick all seven weekdays again on quitting</source>
        <translation>Beim Beenden wieder alle sieben Wochentage ankreuzen</translation>
    </message>
    <message>
        <source>List the calendars of the desktop&apos;s calendar store</source>
        <translation>Die Kalender des Kalenderspeichers der Arbeitsumgebung anzeigen</translation>
    </message>
</context>
<context>
    <name>SettingsProblemReporter</name>
    <message>
        <source>There is a problem with the settings file.</source>
        <translation>Mit der Einstellungsdatei stimmt etwas nicht.</translation>
    </message>
</context>
<context>
    <name>dorvane::AddCalDavAccountDialog</name>
    <message>
        <source>e.g. work</source>
        <translation>z. B. Arbeit</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Not added: %1</source>
        <translation>Nicht hinzugefügt: %1</translation>
    </message>
    <message>
        <source>There is no desktop keyring in this session (it has no session bus), so a typed password cannot be kept. Use a password command or a netrc file.</source>
        <translation>In dieser Sitzung gibt es keinen Schlüsselbund des Desktops (sie hat keinen Sitzungsbus), daher kann ein eingegebenes Passwort nicht aufbewahrt werden. Verwenden Sie einen Passwortbefehl oder eine netrc-Datei.</translation>
    </message>
    <message>
        <source>Typed here, kept in the desktop keyring</source>
        <translation>Hier eingegeben, im Schlüsselbund des Desktops aufbewahrt</translation>
    </message>
    <message>
        <source>The first line a command prints</source>
        <translation>Die erste Zeile, die ein Befehl ausgibt</translation>
    </message>
    <message>
        <source>A netrc file</source>
        <translation>Eine netrc-Datei</translation>
    </message>
    <message>
        <source>e.g. pass show calendar</source>
        <translation>z. B. pass show kalender</translation>
    </message>
    <message>
        <source>Allow unencrypted http (the password travels readable)</source>
        <translation>Unverschlüsseltes http erlauben (das Passwort wird lesbar übertragen)</translation>
    </message>
    <message>
        <source>Password from:</source>
        <translation>Passwort aus:</translation>
    </message>
    <message>
        <source>Command:</source>
        <translation>Befehl:</translation>
    </message>
    <message>
        <source>Netrc file:</source>
        <translation>netrc-Datei:</translation>
    </message>
    <message>
        <source>Add Account</source>
        <translation>Konto hinzufügen</translation>
    </message>
    <message>
        <source>a CalDAV server or a published calendar (https or webcal)</source>
        <translation>ein CalDAV-Server oder ein veröffentlichter Kalender (https oder webcal)</translation>
    </message>
    <message>
        <source>none for a published calendar without login</source>
        <translation>keiner für einen veröffentlichten Kalender ohne Anmeldung</translation>
    </message>
    <message>
        <source>Change Password of %1</source>
        <translation>Passwort von %1 ändern</translation>
    </message>
    <message>
        <source>Checking the address (%1)…</source>
        <translation>Die Adresse (%1) wird geprüft…</translation>
    </message>
    <message>
        <source>Not changed: %1</source>
        <translation>Nicht geändert: %1</translation>
    </message>
</context>
<context>
    <name>dorvane::CalDavMenu</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Sync Now</source>
        <translation>Jetzt abgleichen</translation>
    </message>
    <message>
        <source>Syncing…</source>
        <translation>Abgleich läuft…</translation>
    </message>
    <message>
        <source>There are no CalDAV accounts.</source>
        <translation>Es gibt keine CalDAV-Konten.</translation>
    </message>
    <message>
        <source>Account to remove:</source>
        <translation>Zu entfernendes Konto:</translation>
    </message>
    <message>
        <source>Add Account…</source>
        <translation>Konto hinzufügen…</translation>
    </message>
    <message>
        <source>Remove Account…</source>
        <translation>Konto entfernen…</translation>
    </message>
    <message>
        <source>Remove Account</source>
        <translation>Konto entfernen</translation>
    </message>
    <message>
        <source>the server could not be reached</source>
        <translation>der Server war nicht erreichbar</translation>
    </message>
    <message>
        <source>the server refused the user name or password</source>
        <translation>der Server hat Benutzername oder Passwort abgelehnt</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is not trusted</source>
        <translation>dem Zertifikat des Servers wird nicht vertraut</translation>
    </message>
    <message>
        <source>the server did not answer as a calendar server</source>
        <translation>der Server hat nicht wie ein Kalenderserver geantwortet</translation>
    </message>
    <message>
        <source>the password could not be had</source>
        <translation>das Passwort war nicht zu bekommen</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Last synced %1.</source>
        <translation>Zuletzt abgeglichen am %1.</translation>
    </message>
    <message>
        <source>It has never synced.</source>
        <translation>Noch nie abgeglichen.</translation>
    </message>
    <message>
        <source>Sync of %1 failed: %2. %3</source>
        <extracomment>The status bar&apos;s line of an account whose last sync failed: %1 the account, %2 what failed, %3 when it last synced (a sentence).</extracomment>
        <translation>Abgleich von %1 fehlgeschlagen: %2. %3</translation>
    </message>
</context>
<context>
    <name>dorvane::DRVTableViewController</name>
    <message>
        <source>Remove Calendar Source</source>
        <translation>Kalenderquelle entfernen</translation>
    </message>
    <message>
        <source>Calendar file or folder to stop reading:</source>
        <translation>Kalenderdatei oder -ordner, der nicht mehr gelesen werden soll:</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>Anzahl</translation>
    </message>
    <message>
        <source>Reading calendars…</source>
        <translation>Kalender werden gelesen…</translation>
    </message>
    <message>
        <source>Reading events…</source>
        <translation>Termine werden gelesen…</translation>
    </message>
    <message>
        <source>Select Some Calendars To Get Started</source>
        <translation>Wählen Sie Kalender aus, um zu beginnen</translation>
    </message>
    <message>
        <source>no calendar is ticked</source>
        <translation>kein Kalender ist angekreuzt</translation>
    </message>
    <message>
        <source>every weekday is unticked</source>
        <translation>kein Wochentag ist angekreuzt</translation>
    </message>
    <message>
        <source>the ticked calendars have no event in the date range on the ticked weekdays</source>
        <translation>die angekreuzten Kalender haben im Zeitraum an den angekreuzten Wochentagen keine Termine</translation>
    </message>
    <message>
        <source>every location is unticked</source>
        <translation>kein Ort ist angekreuzt</translation>
    </message>
    <message>
        <source>De-Select &amp;All</source>
        <translation>&amp;Alle abwählen</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alle auswählen</translation>
    </message>
    <message>
        <source>Searched:</source>
        <translation>Durchsucht:</translation>
    </message>
    <message>
        <source>Add Calendar File</source>
        <translation>Kalenderdatei hinzufügen</translation>
    </message>
    <message>
        <source>Calendar files (*.ics);;All files (*)</source>
        <translation>Kalenderdateien (*.ics);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Add Calendar Folder</source>
        <translation>Kalenderordner hinzufügen</translation>
    </message>
    <message>
        <source>Making the list…</source>
        <translation>Liste wird erstellt…</translation>
    </message>
    <message>
        <source>Copying the list…</source>
        <translation>Liste wird kopiert…</translation>
    </message>
    <message>
        <source>Go: the list goes to the clipboard once it is made. Esc cancels.</source>
        <translation>Los: Die Liste kommt in die Zwischenablage, sobald sie fertig ist. Esc bricht ab.</translation>
    </message>
    <message>
        <source>no event of the list holds “%1”</source>
        <translation>kein Termin der Liste enthält „%1“</translation>
    </message>
    <message>
        <source>No calendar found. Add a calendar file (.ics) or a folder of them with File ▸ Add Calendar File… or File ▸ Add Calendar Folder…, or a CalDAV account or a published calendar with File ▸ Add Account…</source>
        <translation>Kein Kalender gefunden. Fügen Sie eine Kalenderdatei (.ics) oder einen Ordner davon mit Datei ▸ Kalenderdatei hinzufügen… oder Datei ▸ Kalenderordner hinzufügen… hinzu, oder ein CalDAV-Konto oder einen veröffentlichten Kalender mit Datei ▸ Konto hinzufügen…</translation>
    </message>
    <message>
        <source>List calendar %1</source>
        <translation>Kalender %1 auflisten</translation>
    </message>
    <message>
        <source>Keep location %1</source>
        <translation>Ort %1 behalten</translation>
    </message>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>CalDAV</source>
        <translation>CalDAV</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>Arbeitsumgebung</translation>
    </message>
    <message>
        <source>Desktop (%1)</source>
        <translation>Arbeitsumgebung (%1)</translation>
    </message>
    <message>
        <source>The last sync failed: %1</source>
        <translation>Der letzte Abgleich ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Sync Now</source>
        <translation>Jetzt abgleichen</translation>
    </message>
    <message>
        <source>Change Password…</source>
        <translation>Passwort ändern…</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
</context>
<context>
    <name>dorvane::DorvaneAppDelegate</name>
    <message>
        <source>Click the Go button to fill your Clipboard with the Event Information currently in the Event Window:</source>
        <translation>Klicken Sie auf „Los“, um die Termine, die jetzt im Terminfenster stehen, in die Zwischenablage zu legen:</translation>
    </message>
    <message>
        <source>When you have chosen some calendars, the Go button will be activated.</source>
        <translation>Sobald Sie Kalender ausgewählt haben, wird die Schaltfläche „Los“ aktiviert.</translation>
    </message>
    <message>
        <source>Your Event Information is now in the clipboard as plain text.  Paste it freely.</source>
        <translation>Ihre Termine liegen jetzt als einfacher Text in der Zwischenablage.  Fügen Sie sie ein, wo Sie möchten.</translation>
    </message>
    <message>
        <source>Your Event Information is now in the clipboard as HTML formatted text.  Put in on the web.</source>
        <translation>Ihre Termine liegen jetzt als HTML in der Zwischenablage.  Stellen Sie sie ins Web.</translation>
    </message>
    <message>
        <source>Your Event Information is now in the clipboard as Rich Text.  Paste it into a document that can handle it.</source>
        <translation>Ihre Termine liegen jetzt als formatierter Text (Rich Text) in der Zwischenablage.  Fügen Sie sie in ein Dokument ein, das damit umgehen kann.</translation>
    </message>
    <message>
        <source>Default interval is set to {0, plural, one {# month} other {# months}}</source>
        <translation>Der Standardzeitraum beträgt {0, plural, one {# Monat} other {# Monate}}</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Try Again.</source>
        <translation>Versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>You have not selected any calendar(s) from which to process Events.</source>
        <translation>Sie haben keinen Kalender ausgewählt, aus dem Termine gelesen werden können.</translation>
    </message>
    <message>
        <source>Nothing to copy: %1. The clipboard is unchanged.</source>
        <translation>Nichts zu kopieren: %1. Die Zwischenablage ist unverändert.</translation>
    </message>
    <message>
        <source>Copying the list…</source>
        <translation>Liste wird kopiert…</translation>
    </message>
    <message>
        <source>Copy cancelled. The clipboard is unchanged.</source>
        <translation>Kopieren abgebrochen. Die Zwischenablage ist unverändert.</translation>
    </message>
    <message>
        <source>Your Event Information is now in the clipboard as Markdown.  Paste it into a chat, a wiki or an issue.</source>
        <translation>Ihre Termine liegen jetzt als Markdown in der Zwischenablage.  Fügen Sie sie in einen Chat, ein Wiki oder ein Ticket ein.</translation>
    </message>
</context>
<context>
    <name>dorvane::DorvaneSession</name>
    <message>
        <source>Accounts need the package %1. Install it to add CalDAV accounts and published calendars.</source>
        <translation>Konten brauchen das Paket %1. Installieren Sie es, um CalDAV-Konten und veröffentlichte Kalender hinzuzufügen.</translation>
    </message>
</context>
<context>
    <name>dorvane::GentleReviewerController</name>
    <message>
        <source>Thank you for using Dorvane! If it is useful to you, would you rate or review it in your software centre, or tell us what you think on the project&apos;s page?

You will not see this window again.</source>
        <translation>Danke, dass Sie Dorvane verwenden! Wenn es Ihnen nützt, bewerten oder rezensieren Sie es doch in Ihrer Softwareverwaltung, oder sagen Sie uns auf der Projektseite, was Sie davon halten.

Dieses Fenster erscheint nicht wieder.</translation>
    </message>
    <message>
        <source>No software centre on this computer opens Dorvane&apos;s page. Look for Dorvane in your software centre, or open the project&apos;s page.</source>
        <translation>Keine Softwareverwaltung auf diesem Computer öffnet die Seite von Dorvane. Suchen Sie Dorvane in Ihrer Softwareverwaltung, oder öffnen Sie die Projektseite.</translation>
    </message>
    <message>
        <source>No program on this computer opens %1.</source>
        <translation>Kein Programm auf diesem Computer öffnet %1.</translation>
    </message>
</context>
<context>
    <name>dorvane::PreferencesController</name>
    <message>
        <source>Dr. Pellow working [All Day] (Cathouse)</source>
        <extracomment>A sample event line. &quot;[All Day]&quot; and &quot;(No Location)&quot; stay as they are: the list writes them in English.</extracomment>
        <translation>Dr. Pellow im Dienst [All Day] (Cathouse)</translation>
    </message>
    <message>
        <source>Gastroscopy [10:00 - 11:30] (No Location)</source>
        <extracomment>A sample event line; &quot;(No Location)&quot; stays as it is.</extracomment>
        <translation>Magenspiegelung [10:00 - 11:30] (No Location)</translation>
    </message>
    <message>
        <source>Sample 1234</source>
        <translation>Beispiel 1234</translation>
    </message>
    <message>
        <source>Font Name:</source>
        <translation>Schriftname:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Sunday, 21 May 1961</source>
        <extracomment>A sample date heading.</extracomment>
        <translation>Sonntag, 21. Mai 1961</translation>
    </message>
    <message>
        <source>Graduation [19:00-21:00] (Seattle Center Arena)</source>
        <extracomment>A sample event line.</extracomment>
        <translation>Abschlussfeier [19:00-21:00] (Seattle Center Arena)</translation>
    </message>
    <message>
        <source>Colour of the Date Headings</source>
        <translation>Farbe der Datumsüberschriften</translation>
    </message>
    <message>
        <source>Colour of the Event Lines</source>
        <translation>Farbe der Terminzeilen</translation>
    </message>
    <message>
        <source>Gastroscopy (No Location)</source>
        <extracomment>A sample event line; &quot;(No Location)&quot; stays as it is.</extracomment>
        <translation>Magenspiegelung (No Location)</translation>
    </message>
    <message>
        <source>Dr. Pellow working (Cathouse)</source>
        <extracomment>A sample event line.</extracomment>
        <translation>Dr. Pellow im Dienst (Cathouse)</translation>
    </message>
    <message>
        <source>Dr. Pellow working [All Day]</source>
        <extracomment>A sample event line; &quot;[All Day]&quot; stays as it is.</extracomment>
        <translation>Dr. Pellow im Dienst [All Day]</translation>
    </message>
    <message>
        <source>Gastroscopy [10:00 - 11:30]</source>
        <extracomment>A sample event line.</extracomment>
        <translation>Magenspiegelung [10:00 - 11:30]</translation>
    </message>
    <message>
        <source>{0, plural, one { month} other { months}}</source>
        <translation>{0, plural, one { Monat} other { Monate}}</translation>
    </message>
    <message>
        <source>All Fonts</source>
        <translation>Alle Schriften</translation>
    </message>
    <message>
        <source>Fixed Width</source>
        <translation>Feste Breite</translation>
    </message>
    <message>
        <source>Serif</source>
        <translation>Mit Serifen</translation>
    </message>
    <message>
        <source>Sans Serif</source>
        <translation>Ohne Serifen</translation>
    </message>
</context>
<context>
    <name>dorvane::StoreMessages</name>
    <message>
        <source>cannot be read: no such file or folder</source>
        <translation>kann nicht gelesen werden: Datei oder Ordner gibt es nicht</translation>
    </message>
    <message>
        <source>not a file or folder</source>
        <translation>weder Datei noch Ordner</translation>
    </message>
    <message>
        <source>folder holds no calendar files (.ics) and no folders of them; nothing is read from it</source>
        <translation>der Ordner enthält keine Kalenderdateien (.ics) und keine Ordner davon; nichts wird aus ihm gelesen</translation>
    </message>
    <message>
        <source>not an iCalendar file</source>
        <translation>keine iCalendar-Datei</translation>
    </message>
    <message>
        <source>not an iCalendar file: it begins with nothing but blank lines</source>
        <translation>keine iCalendar-Datei: sie beginnt mit nichts als Leerzeilen</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>%1, line %2: %3</source>
        <translation>%1, Zeile %2: %3</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The list stops at %1 day entries: from %2 on, entries are missing.</source>
        <translation>Die Liste endet nach %1 Tageseinträgen: ab %2 fehlen Einträge.</translation>
    </message>
    <message>
        <source>The desktop&apos;s calendars are not listed: install the package %1 to read them.</source>
        <translation>Die Kalender der Arbeitsumgebung fehlen: Installieren Sie das Paket %1, um sie zu lesen.</translation>
    </message>
    <message>
        <source>The desktop&apos;s calendar store did not answer in time, so its calendars are not listed.</source>
        <translation>Der Kalenderspeicher der Arbeitsumgebung hat nicht rechtzeitig geantwortet, daher fehlen seine Kalender.</translation>
    </message>
    <message>
        <source>The desktop&apos;s calendar store is not running, so its calendars are not listed.</source>
        <translation>Der Kalenderspeicher der Arbeitsumgebung läuft nicht, daher fehlen seine Kalender.</translation>
    </message>
    <message>
        <source>The CalDAV accounts cannot be read: %1</source>
        <translation>Die CalDAV-Konten können nicht gelesen werden: %1</translation>
    </message>
</context>
</TS>
