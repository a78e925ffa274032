<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>CalDavSyncRunner</name>
    <message>
        <source>Syncing %1: %2 (%3 of %4)…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GentleReviewer</name>
    <message>
        <source>Thank You</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Thanks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Project Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in Software Centre</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Dorvane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Start date:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;End date:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Weekdays</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Friday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Calendars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Locations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>De-Select &amp;All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clipboard form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Plain text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>H&amp;TML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R&amp;ich text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;vents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wi&amp;ndow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Calendar &amp;File…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Calendar F&amp;older…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove Calendar Source…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refres&amp;h Calendars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+G</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Main Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More Desktop Applications…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone Applications…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Our Phone Application in the Store…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fin&amp;d:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text in a title, location or description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Markdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calendars and locations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick the calendars to list, and the locations to keep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calendars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick a calendar to list its events; its source says where it comes from</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick a location to keep its events in the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The dated list that Go puts on the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fonts and Colours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Collection:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use for Date Headings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use for Event Lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date Headings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colour…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event Lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dates and Event Lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Short</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Long</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Times in Event Lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show times, and [All Day] for all-day events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show times only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show no times</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locations in Event Lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show every location, also (No Location)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show locations, but not (No Location)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show no locations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date range:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> months</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The end date follows the start date by this many months; a new range takes effect when this window closes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick all seven weekdays again on quitting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List the calendars of the desktop&apos;s calendar store</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsProblemReporter</name>
    <message>
        <source>There is a problem with the settings file.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dorvane::AddCalDavAccountDialog</name>
    <message>
        <source>e.g. work</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not added: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no desktop keyring in this session (it has no session bus), so a typed password cannot be kept. Use a password command or a netrc file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typed here, kept in the desktop keyring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first line a command prints</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A netrc file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>e.g. pass show calendar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow unencrypted http (the password travels readable)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password from:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Command:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Netrc file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a CalDAV server or a published calendar (https or webcal)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none for a published calendar without login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Password of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking the address (%1)…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not changed: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dorvane::CalDavMenu</name>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syncing…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There are no CalDAV accounts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account to remove:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Account…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Account…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server could not be reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server refused the user name or password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server&apos;s certificate is not trusted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server did not answer as a calendar server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the password could not be had</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last synced %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It has never synced.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync of %1 failed: %2. %3</source>
        <extracomment>The status bar&apos;s line of an account whose last sync failed: %1 the account, %2 what failed, %3 when it last synced (a sentence).</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dorvane::DRVTableViewController</name>
    <message>
        <source>Remove Calendar Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calendar file or folder to stop reading:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading calendars…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading events…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Some Calendars To Get Started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no calendar is ticked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every weekday is unticked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the ticked calendars have no event in the date range on the ticked weekdays</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every location is unticked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>De-Select &amp;All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searched:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Calendar File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calendar files (*.ics);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Calendar Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Making the list…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copying the list…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go: the list goes to the clipboard once it is made. Esc cancels.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no event of the list holds “%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No calendar found. Add a calendar file (.ics) or a folder of them with File ▸ Add Calendar File… or File ▸ Add Calendar Folder…, or a CalDAV account or a published calendar with File ▸ Add Account…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List calendar %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep location %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CalDAV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desktop (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last sync failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Password…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dorvane::DorvaneAppDelegate</name>
    <message>
        <source>Click the Go button to fill your Clipboard with the Event Information currently in the Event Window:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When you have chosen some calendars, the Go button will be activated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Event Information is now in the clipboard as plain text.  Paste it freely.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Event Information is now in the clipboard as HTML formatted text.  Put in on the web.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Event Information is now in the clipboard as Rich Text.  Paste it into a document that can handle it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default interval is set to {0, plural, one {# month} other {# months}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try Again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have not selected any calendar(s) from which to process Events.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to copy: %1. The clipboard is unchanged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copying the list…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy cancelled. The clipboard is unchanged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Event Information is now in the clipboard as Markdown.  Paste it into a chat, a wiki or an issue.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dorvane::DorvaneSession</name>
    <message>
        <source>Accounts need the package %1. Install it to add CalDAV accounts and published calendars.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dorvane::GentleReviewerController</name>
    <message>
        <source>Thank you for using Dorvane! If it is useful to you, would you rate or review it in your software centre, or tell us what you think on the project&apos;s page?

You will not see this window again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No software centre on this computer opens Dorvane&apos;s page. Look for Dorvane in your software centre, or open the project&apos;s page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No program on this computer opens %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dorvane::PreferencesController</name>
    <message>
        <source>Dr. Pellow working [All Day] (Cathouse)</source>
        <extracomment>A sample event line. &quot;[All Day]&quot; and &quot;(No Location)&quot; stay as they are: the list writes them in English.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gastroscopy [10:00 - 11:30] (No Location)</source>
        <extracomment>A sample event line; &quot;(No Location)&quot; stays as it is.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sample 1234</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sunday, 21 May 1961</source>
        <extracomment>A sample date heading.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Graduation [19:00-21:00] (Seattle Center Arena)</source>
        <extracomment>A sample event line.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colour of the Date Headings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colour of the Event Lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gastroscopy (No Location)</source>
        <extracomment>A sample event line; &quot;(No Location)&quot; stays as it is.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dr. Pellow working (Cathouse)</source>
        <extracomment>A sample event line.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dr. Pellow working [All Day]</source>
        <extracomment>A sample event line; &quot;[All Day]&quot; stays as it is.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gastroscopy [10:00 - 11:30]</source>
        <extracomment>A sample event line.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one { month} other { months}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Fonts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fixed Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sans Serif</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dorvane::StoreMessages</name>
    <message>
        <source>cannot be read: no such file or folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a file or folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>folder holds no calendar files (.ics) and no folders of them; nothing is read from it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an iCalendar file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an iCalendar file: it begins with nothing but blank lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, line %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list stops at %1 day entries: from %2 on, entries are missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The desktop&apos;s calendars are not listed: install the package %1 to read them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The desktop&apos;s calendar store did not answer in time, so its calendars are not listed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The desktop&apos;s calendar store is not running, so its calendars are not listed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The CalDAV accounts cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
