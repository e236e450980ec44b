<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>TesselHB</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>Database File</source>
        <translation>Datenbankdatei</translation>
    </message>
    <message>
        <source>Doesn&apos;t Exists!</source>
        <translation>ist nicht vorhanden!</translation>
    </message>
    <message>
        <source>Error in BugMessage</source>
        <translation>Fehler beim Schreiben des Diagnoseprotokolls</translation>
    </message>
    <message>
        <source>AM</source>
        <translation>vorm.</translation>
    </message>
    <message>
        <source>PM</source>
        <translation>nachm.</translation>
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
        <source>SUN</source>
        <translation>So</translation>
    </message>
    <message>
        <source>MON</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>TWE</source>
        <translation>Di</translation>
    </message>
    <message>
        <source>WED</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>THU</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>FRI</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>SAT</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>VEXA Diabetes Management System</source>
        <translation>VEXA Diabetes-Managementsystem</translation>
    </message>
    <message>
        <source>VERSION</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Clear Data</source>
        <translation>Ablegen</translation>
    </message>
    <message>
        <source>Export Excel</source>
        <translation>Excel-Export</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Start downloading</source>
        <translation>Download starten</translation>
    </message>
    <message>
        <source>Clear the data in the grid</source>
        <translation>Die Ergebnisse der Tabelle in den Verlauf verschieben (sie bleiben dort erhalten)</translation>
    </message>
    <message>
        <source>Export the data to the excel file</source>
        <translation>Die Daten in eine Excel-Datei exportieren</translation>
    </message>
    <message>
        <source>Exit the program</source>
        <translation>Das Programm beenden</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>C&amp;lear Data</source>
        <translation>&amp;Ablegen</translation>
    </message>
    <message>
        <source>&amp;Export Excel</source>
        <translation>&amp;Excel-Export</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Content...</source>
        <translation>Inhalt...</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>Über...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Data List</source>
        <translation>Datenliste</translation>
    </message>
    <message>
        <source>History Data List</source>
        <translation>Verlaufsdatenliste</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>No Records!</source>
        <translation>Keine Datensätze vorhanden!</translation>
    </message>
    <message>
        <source>Are you sure to exit the program?</source>
        <translation>Möchten Sie das Programm wirklich beenden?</translation>
    </message>
    <message>
        <source>Are you sure to clear the data?</source>
        <translation>Möchten Sie die Ergebnisse wirklich aus der Tabelle in den Verlauf verschieben?</translation>
    </message>
    <message>
        <source>Please stop receiving first before you export the data!</source>
        <translation>Bitte beenden Sie zuerst den Empfang, bevor Sie die Daten exportieren!</translation>
    </message>
    <message>
        <source>Please stop receiving first before you clear the data!</source>
        <translation>Bitte beenden Sie zuerst den Empfang, bevor Sie die Ergebnisse ablegen!</translation>
    </message>
    <message>
        <source>Export to Excel File</source>
        <translation>In Excel-Datei exportieren</translation>
    </message>
    <message>
        <source>Excel File</source>
        <translation>Excel-Datei</translation>
    </message>
    <message>
        <source>Export to Excel finished!</source>
        <translation>Der Export nach Excel ist abgeschlossen!</translation>
    </message>
    <message>
        <source>The selected file is in use!</source>
        <translation>Die ausgewählte Datei wird gerade verwendet!</translation>
    </message>
    <message>
        <source>Can not load pdf file. Please check if the pdf reader is installed!</source>
        <translation>Die PDF-Datei kann nicht geöffnet werden. Bitte prüfen Sie, ob ein PDF-Betrachter installiert ist!</translation>
    </message>
    <message>
        <source>The meter&apos;s port number in APP.INI must lie between 1 and 255:</source>
        <translation>Die Anschlussnummer des Messgeräts in APP.INI muss zwischen 1 und 255 liegen:</translation>
    </message>
    <message>
        <source>Cannot open the meter&apos;s port</source>
        <translation>Der Anschluss des Messgeräts kann nicht geöffnet werden:</translation>
    </message>
    <message>
        <source>The device does not exist. Please check that the meter is connected.</source>
        <translation>Das Gerät ist nicht vorhanden. Bitte prüfen Sie, ob das Messgerät angeschlossen ist.</translation>
    </message>
    <message>
        <source>Permission denied. The user must be a member of the dialout group.</source>
        <translation>Zugriff verweigert. Der Benutzer muss Mitglied der Gruppe dialout sein.</translation>
    </message>
    <message>
        <source>The port is in use by another program.</source>
        <translation>Der Anschluss wird von einem anderen Programm verwendet.</translation>
    </message>
    <message>
        <source>The port cannot be opened.</source>
        <translation>Der Anschluss kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The results could not be saved in the database:</source>
        <translation>Die Ergebnisse konnten nicht in der Datenbank gespeichert werden:</translation>
    </message>
    <message>
        <source>The download was stopped. Results not saved yet:</source>
        <translation>Die Übertragung wurde angehalten. Noch nicht gespeicherte Ergebnisse:</translation>
    </message>
    <message>
        <source>They are kept in the raw log</source>
        <translation>Sie sind im Rohprotokoll erhalten</translation>
    </message>
    <message>
        <source>Show the results that Start and Clear Data put aside</source>
        <translation>Die von Start und Ablegen in den Verlauf verschobenen Ergebnisse anzeigen</translation>
    </message>
    <message>
        <source>Cannot open file</source>
        <translation>Die Datei kann nicht geöffnet werden:</translation>
    </message>
    <message>
        <source>The braille display driver brltty is installed; it takes some USB-to-UART bridges for itself. Unless a braille display is used, remove it:</source>
        <translation>Der Braillezeilentreiber brltty ist installiert; er beansprucht manche USB-UART-Brücken für sich. Wenn keine Braillezeile benutzt wird, entfernen Sie ihn:</translation>
    </message>
    <message>
        <source>Permission denied. The user is not a member of the group</source>
        <translation>Zugriff verweigert. Der Benutzer ist kein Mitglied der Gruppe</translation>
    </message>
    <message>
        <source>Add the user to it, then log out and in again:</source>
        <translation>Fügen Sie den Benutzer hinzu, melden Sie sich dann ab und wieder an:</translation>
    </message>
    <message>
        <source>The port is in use by brltty.</source>
        <translation>Der Anschluss wird von brltty belegt.</translation>
    </message>
    <message>
        <source>The port is in use by another program:</source>
        <translation>Der Anschluss wird von einem anderen Programm belegt:</translation>
    </message>
    <message>
        <source>The modem manager tries every new serial port. Install the udev rule of TesselHB so that it leaves the meter alone, or remove the package modemmanager.</source>
        <translation>Der Modem-Manager prüft jeden neuen seriellen Anschluss. Installieren Sie die udev-Regel von TesselHB, damit er das Messgerät in Ruhe lässt, oder entfernen Sie das Paket modemmanager.</translation>
    </message>
    <message>
        <source>Close that program, then press Start again.</source>
        <translation>Schließen Sie dieses Programm und drücken Sie dann erneut auf Start.</translation>
    </message>
    <message>
        <source>The export stopped at the result in row</source>
        <translation>Der Export wurde angehalten beim Ergebnis in Zeile</translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation>Es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>TesselHB downloads, keeps and exports the lipid-panel results of the meter. It does not replace a clinician&apos;s judgement: a result that matters for treatment is to be confirmed by a clinician.</source>
        <translation>TesselHB lädt die Lipidwerte des Messgeräts herunter, speichert und exportiert sie. Es ersetzt nicht das Urteil eines Arztes: Ein für die Behandlung wichtiges Ergebnis ist von einem Arzt zu bestätigen.</translation>
    </message>
    <message>
        <source>Records of this transfer that could not be read and were not stored:</source>
        <translation>Datensätze dieser Übertragung, die nicht gelesen werden konnten und nicht gespeichert wurden:</translation>
    </message>
    <message>
        <source>The export template is missing or damaged.</source>
        <translation>Die Exportvorlage fehlt oder ist beschädigt.</translation>
    </message>
    <message>
        <source>Permission denied. Only the owner of the device may open it:</source>
        <translation>Zugriff verweigert. Nur der Eigentümer des Geräts darf es öffnen:</translation>
    </message>
    <message>
        <source>CSV File</source>
        <translation>CSV-Datei</translation>
    </message>
    <message>
        <source>Export to CSV File</source>
        <translation>In CSV-Datei exportieren</translation>
    </message>
    <message>
        <source>Export to CSV finished!</source>
        <translation>Der Export nach CSV ist abgeschlossen!</translation>
    </message>
    <message>
        <source>FHIR File</source>
        <translation>FHIR-Datei</translation>
    </message>
    <message>
        <source>Export to FHIR File</source>
        <translation>In FHIR-Datei exportieren</translation>
    </message>
    <message>
        <source>Export to FHIR finished!</source>
        <translation>Der Export nach FHIR ist abgeschlossen!</translation>
    </message>
    <message>
        <source>Export as &amp;CSV...</source>
        <translation>Als &amp;CSV exportieren...</translation>
    </message>
    <message>
        <source>Export as &amp;FHIR...</source>
        <translation>Als &amp;FHIR exportieren...</translation>
    </message>
    <message>
        <source>Save &amp;Trends...</source>
        <translation>&amp;Trends speichern...</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Trends</source>
        <translation>&amp;Trends</translation>
    </message>
    <message>
        <source>Trends</source>
        <translation>Trends</translation>
    </message>
    <message>
        <source>Show a meter&apos;s results over time</source>
        <translation>Die Ergebnisse eines Messgeräts im Zeitverlauf zeigen</translation>
    </message>
    <message>
        <source>PNG or PDF picture</source>
        <translation>PNG- oder PDF-Bild</translation>
    </message>
    <message>
        <source>Save Trends</source>
        <translation>Trends speichern</translation>
    </message>
    <message>
        <source>Meter:</source>
        <translation>Messgerät:</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>Einheit:</translation>
    </message>
    <message>
        <source>Bands for orientation only, after NCEP ATP III for adults; they are not a diagnosis.</source>
        <translation>Bereiche nur zur Orientierung, nach NCEP ATP III für Erwachsene; sie sind keine Diagnose.</translation>
    </message>
    <message>
        <source>Only the newest 50,000 results are drawn.</source>
        <translation>Nur die neuesten 50.000 Ergebnisse werden gezeigt.</translation>
    </message>
    <message>
        <source>above the meter&apos;s range</source>
        <translation>über dem Messbereich des Geräts</translation>
    </message>
    <message>
        <source>below the meter&apos;s range</source>
        <translation>unter dem Messbereich des Geräts</translation>
    </message>
    <message>
        <source>desirable</source>
        <translation>wünschenswert</translation>
    </message>
    <message>
        <source>borderline high</source>
        <translation>grenzwertig hoch</translation>
    </message>
    <message>
        <source>high</source>
        <translation>hoch</translation>
    </message>
    <message>
        <source>low</source>
        <translation>niedrig</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>very high</source>
        <translation>sehr hoch</translation>
    </message>
    <message>
        <source>optimal</source>
        <translation>optimal</translation>
    </message>
    <message>
        <source>near optimal</source>
        <translation>nahezu optimal</translation>
    </message>
    <message>
        <source>Kept in the raw log</source>
        <translation>Im Rohprotokoll erhalten</translation>
    </message>
    <message>
        <source>Not in the raw log, which could not be written either:</source>
        <translation>Nicht im Rohprotokoll, das ebenfalls nicht geschrieben werden konnte:</translation>
    </message>
    <message>
        <source>They are saved at the next Start.</source>
        <translation>Sie werden beim nächsten Start gespeichert.</translation>
    </message>
    <message>
        <source>The meter did not finish its last record, which was not stored. Its bytes are in the debug log</source>
        <translation>Das Messgerät hat seinen letzten Datensatz nicht beendet; er wurde nicht gespeichert. Seine Bytes stehen im Debug-Protokoll</translation>
    </message>
    <message>
        <source>The set-up tool creates it:</source>
        <translation>Das Einrichtungsprogramm legt sie an:</translation>
    </message>
    <message>
        <source>Stop downloading</source>
        <translation>Download beenden</translation>
    </message>
    <message>
        <source>Newest measurement first</source>
        <translation>Neueste Messung zuerst</translation>
    </message>
    <message>
        <source>&amp;Go to date:</source>
        <translation>&amp;Gehe zu Datum:</translation>
    </message>
    <message>
        <source>Go</source>
        <translation>Los</translation>
    </message>
    <message>
        <source>Receiving</source>
        <translation>Empfang läuft</translation>
    </message>
    <message>
        <source>Only your user account can open this file, as it holds patients&apos; results. Saved in a shared folder, it stays closed to others until you give them access.</source>
        <translation>Nur Ihr Benutzerkonto kann diese Datei öffnen, da sie Ergebnisse von Patienten enthält. In einem gemeinsamen Ordner bleibt sie für andere verschlossen, bis Sie ihnen Zugriff geben.</translation>
    </message>
    <message>
        <source>Saved:</source>
        <translation>Gespeichert:</translation>
    </message>
    <message>
        <source>Clinic store: connecting</source>
        <translation>Praxisdatenbank: Verbindung wird aufgebaut</translation>
    </message>
    <message>
        <source>Clinic store: connected</source>
        <translation>Praxisdatenbank: verbunden</translation>
    </message>
    <message>
        <source>Clinic store: sending %1 results</source>
        <translation>Praxisdatenbank: %1 Ergebnisse werden gesendet</translation>
    </message>
    <message>
        <source>Clinic store: unreachable since %1, %2 results waiting</source>
        <translation>Praxisdatenbank: seit %1 nicht erreichbar, %2 Ergebnisse warten</translation>
    </message>
    <message>
        <source>Clinic store: refused</source>
        <translation>Praxisdatenbank: Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>Workstation</source>
        <translation>Arbeitsplatz</translation>
    </message>
    <message>
        <source>Clinic History Data List</source>
        <translation>Verlaufsliste der Praxis</translation>
    </message>
    <message>
        <source>&amp;Show:</source>
        <translation>&amp;Zeigen:</translation>
    </message>
    <message>
        <source>This workstation</source>
        <translation>Dieser Arbeitsplatz</translation>
    </message>
    <message>
        <source>The clinic (every workstation)</source>
        <translation>Die Praxis (alle Arbeitsplätze)</translation>
    </message>
    <message>
        <source>The clinic&apos;s rows cannot be read now.</source>
        <translation>Die Ergebnisse der Praxis können gerade nicht gelesen werden.</translation>
    </message>
    <message>
        <source>A patient needs an identifier.</source>
        <translation>Ein Patient braucht eine Kennung.</translation>
    </message>
    <message>
        <source>A patient needs a last name.</source>
        <translation>Ein Patient braucht einen Nachnamen.</translation>
    </message>
    <message>
        <source>The identifier is longer than 64 characters.</source>
        <translation>Die Kennung ist länger als 64 Zeichen.</translation>
    </message>
    <message>
        <source>The identifier&apos;s system is longer than 255 characters.</source>
        <translation>Das System der Kennung ist länger als 255 Zeichen.</translation>
    </message>
    <message>
        <source>The first name is longer than 30 characters.</source>
        <translation>Der Vorname ist länger als 30 Zeichen.</translation>
    </message>
    <message>
        <source>The middle name is longer than 30 characters.</source>
        <translation>Der zweite Vorname ist länger als 30 Zeichen.</translation>
    </message>
    <message>
        <source>The last name is longer than 30 characters.</source>
        <translation>Der Nachname ist länger als 30 Zeichen.</translation>
    </message>
    <message>
        <source>The whole name is longer than 50 characters.</source>
        <translation>Der ganze Name ist länger als 50 Zeichen.</translation>
    </message>
    <message>
        <source>The phone number is longer than 30 characters.</source>
        <translation>Die Telefonnummer ist länger als 30 Zeichen.</translation>
    </message>
    <message>
        <source>The e-mail address is longer than 30 characters.</source>
        <translation>Die E-Mail-Adresse ist länger als 30 Zeichen.</translation>
    </message>
    <message>
        <source>A patient&apos;s texts hold no control characters, such as tabs or line breaks.</source>
        <translation>Die Angaben eines Patienten enthalten keine Steuerzeichen wie Tabulatoren oder Zeilenumbrüche.</translation>
    </message>
    <message>
        <source>The birth date is no date of the form YYYY-MM-DD from 1900 on.</source>
        <translation>Das Geburtsdatum ist kein Datum der Form JJJJ-MM-TT ab 1900.</translation>
    </message>
    <message>
        <source>The birth date lies in the future.</source>
        <translation>Das Geburtsdatum liegt in der Zukunft.</translation>
    </message>
    <message>
        <source>The gender is female, male, other or unknown.</source>
        <translation>Das Geschlecht ist female (weiblich), male (männlich), other (divers) oder unknown (unbekannt).</translation>
    </message>
    <message>
        <source>The identifier %1 belongs to another patient already.</source>
        <translation>Die Kennung %1 gehört schon einem anderen Patienten.</translation>
    </message>
    <message>
        <source>No patient has the number %1.</source>
        <translation>Kein Patient hat die Nummer %1.</translation>
    </message>
    <message>
        <source>No result has the number %1.</source>
        <translation>Kein Ergebnis hat die Nummer %1.</translation>
    </message>
    <message>
        <source>Patient</source>
        <translation>Patient</translation>
    </message>
    <message>
        <source>Patient identifier</source>
        <translation>Patientenkennung</translation>
    </message>
    <message>
        <source>P&amp;atients</source>
        <translation>&amp;Patienten</translation>
    </message>
    <message>
        <source>&amp;Patients...</source>
        <translation>&amp;Patienten...</translation>
    </message>
    <message>
        <source>&amp;Assign to Patient...</source>
        <translation>Einem Patienten &amp;zuordnen...</translation>
    </message>
    <message>
        <source>&amp;Remove the Patient from the Result</source>
        <translation>Patienten vom Ergebnis &amp;entfernen</translation>
    </message>
    <message>
        <source>Patients</source>
        <translation>Patienten</translation>
    </message>
    <message>
        <source>Keep the patients, and whose results they are</source>
        <translation>Die Patienten führen und festhalten, wessen Ergebnisse es sind</translation>
    </message>
    <message>
        <source>Take the patient %1 from this result?</source>
        <translation>Den Patienten %1 von diesem Ergebnis entfernen?</translation>
    </message>
    <message>
        <source>The last results of meter %1 were given to %2. Give the %3 new results of this meter to %2 too?</source>
        <translation>Die letzten Ergebnisse des Messgeräts %1 wurden %2 zugeordnet. Die %3 neuen Ergebnisse dieses Messgeräts ebenfalls %2 zuordnen?</translation>
    </message>
    <message>
        <source>&amp;Identifier:</source>
        <translation>&amp;Kennung:</translation>
    </message>
    <message>
        <source>&amp;First name:</source>
        <translation>&amp;Vorname:</translation>
    </message>
    <message>
        <source>&amp;Middle name:</source>
        <translation>&amp;Zweiter Vorname:</translation>
    </message>
    <message>
        <source>&amp;Last name:</source>
        <translation>&amp;Nachname:</translation>
    </message>
    <message>
        <source>&amp;Birth date:</source>
        <translation>&amp;Geburtsdatum:</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Weiblich</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Männlich</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Divers</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>&amp;Gender:</source>
        <translation>Ge&amp;schlecht:</translation>
    </message>
    <message>
        <source>&amp;Phone:</source>
        <translation>&amp;Telefon:</translation>
    </message>
    <message>
        <source>&amp;E-mail:</source>
        <translation>&amp;E-Mail:</translation>
    </message>
    <message>
        <source>Assign to Patient</source>
        <translation>Einem Patienten zuordnen</translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation>&amp;Suchen:</translation>
    </message>
    <message>
        <source>Name, identifier or birth date</source>
        <translation>Name, Kennung oder Geburtsdatum</translation>
    </message>
    <message>
        <source>Find patient</source>
        <translation>Patienten suchen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Geburtsdatum</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Geschlecht</translation>
    </message>
    <message>
        <source>&amp;Add...</source>
        <translation>&amp;Hinzufügen...</translation>
    </message>
    <message>
        <source>&amp;Edit...</source>
        <translation>&amp;Bearbeiten...</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>The selected result only</source>
        <translation>Nur das ausgewählte Ergebnis</translation>
    </message>
    <message>
        <source>A&amp;ssign</source>
        <translation>&amp;Zuordnen</translation>
    </message>
    <message>
        <source>The file holds patient data: only your user account will be able to open it.</source>
        <translation>Die Datei enthält Patientendaten: Nur Ihr Benutzerkonto wird sie öffnen können.</translation>
    </message>
    <message>
        <source>&amp;Patient:</source>
        <translation>&amp;Patient:</translation>
    </message>
    <message>
        <source>Every patient</source>
        <translation>Alle Patienten</translation>
    </message>
    <message>
        <source>%1; %2 results refused by the store, kept here</source>
        <translation>%1; %2 Ergebnisse von der Praxisdatenbank abgelehnt, hier aufbewahrt</translation>
    </message>
    <message>
        <source>The audit of results&apos; patients was changed other than by this program, and is kept as found. The first entry that is not as it was written, or follows one removed:</source>
        <translation>Das Protokoll der Patientenzuordnungen wurde außerhalb dieses Programms geändert und bleibt, wie es vorgefunden wurde. Der erste Eintrag, der nicht wie geschrieben ist oder auf einen entfernten folgt:</translation>
    </message>
    <message>
        <source>Entries were removed from the end of the audit of results&apos; patients other than by this program; the rest is kept as found. The last entry left:</source>
        <translation>Am Ende des Protokolls der Patientenzuordnungen wurden außerhalb dieses Programms Einträge entfernt; der Rest bleibt, wie er vorgefunden wurde. Der letzte verbliebene Eintrag:</translation>
    </message>
    <message>
        <source>%1 was changed here and, meanwhile, at another workstation.

Here: %2
In the clinic store: %3

Yes keeps this workstation&apos;s version and sends it to the clinic store. No takes the clinic store&apos;s version here. Cancel asks again later.</source>
        <translation>%1 wurde hier und inzwischen an einem anderen Arbeitsplatz geändert.

Hier: %2
In der Praxisdatenbank: %3

Ja behält die Fassung dieses Arbeitsplatzes und sendet sie an die Praxisdatenbank. Nein übernimmt hier die Fassung der Praxisdatenbank. Abbrechen fragt später noch einmal.</translation>
    </message>
    <message>
        <source>A transfer from the meter is running. The results received so far are stored; the rest stays on the meter: send it again after the next start.</source>
        <translation>Eine Übertragung vom Messgerät läuft. Die bisher empfangenen Ergebnisse sind gespeichert; der Rest bleibt auf dem Messgerät: senden Sie ihn nach dem nächsten Start erneut.</translation>
    </message>
    <message>
        <source>Patient: %1, born %2</source>
        <translation>Patient: %1, geboren %2</translation>
    </message>
    <message>
        <source>Choose from a calendar</source>
        <translation>Aus einem Kalender wählen</translation>
    </message>
    <message>
        <source>Not a date: type it as %1.</source>
        <translation>Kein Datum: bitte so eingeben: %1.</translation>
    </message>
    <message>
        <source>Type a date from %1 to %2.</source>
        <translation>Bitte ein Datum von %1 bis %2 eingeben.</translation>
    </message>
    <message>
        <source>No results have been put aside yet.</source>
        <translation>Es wurden noch keine Ergebnisse abgelegt.</translation>
    </message>
    <message>
        <source>Nothing was measured on or before %1; the oldest result is shown.</source>
        <translation>Am oder vor dem %1 wurde nichts gemessen; das älteste Ergebnis wird gezeigt.</translation>
    </message>
    <message>
        <source>1 result given to %1.</source>
        <translation>1 Ergebnis %1 zugeordnet.</translation>
    </message>
    <message>
        <source>%1 results given to %2.</source>
        <translation>%1 Ergebnisse %2 zugeordnet.</translation>
    </message>
    <message>
        <source>Not given</source>
        <translation>Nicht angegeben</translation>
    </message>
    <message>
        <source>No patient found.</source>
        <translation>Kein Patient gefunden.</translation>
    </message>
    <message>
        <source>Every result of meter %1 without a patient: %2</source>
        <translation>Jedes Ergebnis des Messgeräts %1 ohne Patient: %2</translation>
    </message>
    <message>
        <source>Patient: %1</source>
        <translation>Patient: %1</translation>
    </message>
    <message>
        <source>The transfer was cut: the connection to the meter was lost (%1). The records received before, %2, are stored; the rest is still on the meter. Connect the meter again and send its records again.</source>
        <translation>Die Übertragung wurde unterbrochen: Die Verbindung zum Messgerät ging verloren (%1). Die zuvor empfangenen Datensätze, %2, sind gespeichert; der Rest ist noch auf dem Messgerät. Schließen Sie das Messgerät wieder an und senden Sie seine Datensätze erneut.</translation>
    </message>
    <message>
        <source>The transfer was incomplete: the rest is still on the meter.</source>
        <translation>Die Übertragung war unvollständig: Der Rest ist noch auf dem Messgerät.</translation>
    </message>
    <message>
        <source>Clinic store: %1 waiting since %2</source>
        <translation>Praxisdatenbank: %1 warten seit %2</translation>
    </message>
    <message>
        <source>%1; %2 refused</source>
        <translation>%1; %2 abgelehnt</translation>
    </message>
    <message>
        <source>An open circle is a result beyond the meter&apos;s range, drawn at the range&apos;s end.</source>
        <translation>Ein offener Kreis ist ein Ergebnis außerhalb des Messbereichs des Geräts, gezeichnet am Ende des Bereichs.</translation>
    </message>
    <message>
        <source>The port is the setting [COMM] Port in %1. The ports found now: %2.</source>
        <translation>Der Anschluss ist die Einstellung [COMM] Port in %1. Jetzt gefundene Anschlüsse: %2.</translation>
    </message>
    <message>
        <source>Their dates do not exist: %1.</source>
        <translation>Ihr Datum existiert nicht: %1.</translation>
    </message>
    <message>
        <source>Their bytes are kept in the raw log %1, the reason in the debug log %2.</source>
        <translation>Ihre Bytes stehen im Rohprotokoll %1, der Grund im Debug-Protokoll %2.</translation>
    </message>
    <message>
        <source>Waiting for a patient</source>
        <translation>Wartet auf einen Patienten</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
    <message>
        <source>Delivered %1</source>
        <translation>Übermittelt %1</translation>
    </message>
    <message>
        <source>Sent to the EHR</source>
        <translation>An die Patientenakte</translation>
    </message>
    <message>
        <source>Refused</source>
        <translation>Abgelehnt</translation>
    </message>
    <message>
        <source>Set aside</source>
        <translation>Zurückgestellt</translation>
    </message>
    <message>
        <source>Refused by the EHR</source>
        <translation>Von der Patientenakte abgelehnt</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>The EHR&apos;s words</source>
        <translation>Worte der Patientenakte</translation>
    </message>
    <message>
        <source>Send again</source>
        <translation>Erneut senden</translation>
    </message>
    <message>
        <source>Set aside for good</source>
        <translation>Endgültig zurückstellen</translation>
    </message>
    <message>
        <source>The message %1 is sent again; the EHR&apos;s answer shows here.</source>
        <translation>Die Nachricht %1 wird erneut gesendet; die Antwort der Patientenakte erscheint hier.</translation>
    </message>
    <message>
        <source>The message %1 is set aside for good; the audit keeps who did it.</source>
        <translation>Die Nachricht %1 ist endgültig zurückgestellt; das Protokoll hält fest, wer das getan hat.</translation>
    </message>
    <message>
        <source>The EHR has refused nothing.</source>
        <translation>Die Patientenakte hat nichts abgelehnt.</translation>
    </message>
    <message>
        <source>Refused by the &amp;EHR...</source>
        <translation>Von der Patientenakte a&amp;bgelehnt...</translation>
    </message>
    <message>
        <source>The patient comes from the EHR: change the patient there, then read it again from the EHR.</source>
        <translation>Der Patient kommt aus der Patientenakte: Ändern Sie ihn dort und lesen Sie ihn dann erneut aus der Patientenakte.</translation>
    </message>
    <message>
        <source>From the EHR, read %1: change the patient there.</source>
        <translation>Aus der Patientenakte, gelesen %1: Ändern Sie den Patienten dort.</translation>
    </message>
    <message>
        <source>&amp;Update from the EHR</source>
        <translation>Aus der Patientenakte &amp;aktualisieren</translation>
    </message>
    <message>
        <source>In the EHR:</source>
        <translation>In der Patientenakte:</translation>
    </message>
    <message>
        <source>Assigned by</source>
        <translation>Vergeben von</translation>
    </message>
    <message>
        <source>&amp;Take from the EHR</source>
        <translation>Aus der &amp;Patientenakte übernehmen</translation>
    </message>
    <message>
        <source>Searching the EHR...</source>
        <translation>Suche in der Patientenakte...</translation>
    </message>
    <message>
        <source>The EHR has no such patient.</source>
        <translation>Die Patientenakte kennt keinen solchen Patienten.</translation>
    </message>
    <message>
        <source>The EHR cannot be reached.</source>
        <translation>Die Patientenakte ist nicht erreichbar.</translation>
    </message>
    <message>
        <source>The EHR refused the search.</source>
        <translation>Die Patientenakte hat die Suche abgelehnt.</translation>
    </message>
    <message>
        <source>The EHR&apos;s patient has no identifier of the clinic&apos;s system.</source>
        <translation>Der Patient der Patientenakte hat keine Kennung im System der Klinik.</translation>
    </message>
    <message>
        <source>Taken from the EHR.</source>
        <translation>Aus der Patientenakte übernommen.</translation>
    </message>
</context>
</TS>
