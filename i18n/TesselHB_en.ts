<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>TesselHB</name>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Doesn&apos;t Exists!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error in BugMessage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PM</source>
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
        <source>SUN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TWE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>THU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FRI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SAT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VEXA Diabetes Management System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VERSION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Excel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start downloading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear the data in the grid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export the data to the excel file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit the program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;lear Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Export Excel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>History Data List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Records!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure to exit the program?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure to clear the data?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please stop receiving first before you export the data!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please stop receiving first before you clear the data!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to Excel File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Excel File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to Excel finished!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected file is in use!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can not load pdf file. Please check if the pdf reader is installed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The meter&apos;s port number in APP.INI must lie between 1 and 255:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open the meter&apos;s port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device does not exist. Please check that the meter is connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permission denied. The user must be a member of the dialout group.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port is in use by another program.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port cannot be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The results could not be saved in the database:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download was stopped. Results not saved yet:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They are kept in the raw log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the results that Start and Clear Data put aside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The braille display driver brltty is installed; it takes some USB-to-UART bridges for itself. Unless a braille display is used, remove it:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permission denied. The user is not a member of the group</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add the user to it, then log out and in again:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port is in use by brltty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port is in use by another program:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The modem manager tries every new serial port. Install the udev rule of TesselHB so that it leaves the meter alone, or remove the package modemmanager.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close that program, then press Start again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The export stopped at the result in row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TesselHB downloads, keeps and exports the lipid-panel results of the meter. It does not replace a clinician&apos;s judgement: a result that matters for treatment is to be confirmed by a clinician.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Records of this transfer that could not be read and were not stored:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The export template is missing or damaged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permission denied. Only the owner of the device may open it:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to CSV File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to CSV finished!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FHIR File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to FHIR File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to FHIR finished!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export as &amp;CSV...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export as &amp;FHIR...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save &amp;Trends...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Trends</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trends</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show a meter&apos;s results over time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG or PDF picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Trends</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Meter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bands for orientation only, after NCEP ATP III for adults; they are not a diagnosis.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only the newest 50,000 results are drawn.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>above the meter&apos;s range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>below the meter&apos;s range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>desirable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>borderline high</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>high</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>low</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>very high</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>optimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>near optimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kept in the raw log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not in the raw log, which could not be written either:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They are saved at the next Start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The meter did not finish its last record, which was not stored. Its bytes are in the debug log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The set-up tool creates it:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop downloading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Newest measurement first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Go to date:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receiving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only your user account can open this file, as it holds patients&apos; results. Saved in a shared folder, it stays closed to others until you give them access.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clinic store: connecting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clinic store: connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clinic store: sending %1 results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clinic store: unreachable since %1, %2 results waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clinic store: refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Workstation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clinic History Data List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Show:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This workstation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The clinic (every workstation)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The clinic&apos;s rows cannot be read now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A patient needs an identifier.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A patient needs a last name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The identifier is longer than 64 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The identifier&apos;s system is longer than 255 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first name is longer than 30 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The middle name is longer than 30 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last name is longer than 30 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The whole name is longer than 50 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The phone number is longer than 30 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The e-mail address is longer than 30 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A patient&apos;s texts hold no control characters, such as tabs or line breaks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The birth date is no date of the form YYYY-MM-DD from 1900 on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The birth date lies in the future.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The gender is female, male, other or unknown.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The identifier %1 belongs to another patient already.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No patient has the number %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No result has the number %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patient identifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>P&amp;atients</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Patients...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Assign to Patient...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove the Patient from the Result</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patients</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the patients, and whose results they are</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Take the patient %1 from this result?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last results of meter %1 were given to %2. Give the %3 new results of this meter to %2 too?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Identifier:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;First name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Middle name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Last name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Birth date:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Female</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Male</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Gender:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Phone:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;E-mail:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assign to Patient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name, identifier or birth date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find patient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gender</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected result only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A&amp;ssign</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file holds patient data: only your user account will be able to open it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Patient:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every patient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; %2 results refused by the store, kept here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The audit of results&apos; patients was changed other than by this program, and is kept as found. The first entry that is not as it was written, or follows one removed:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entries were removed from the end of the audit of results&apos; patients other than by this program; the rest is kept as found. The last entry left:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was changed here and, meanwhile, at another workstation.

Here: %2
In the clinic store: %3

Yes keeps this workstation&apos;s version and sends it to the clinic store. No takes the clinic store&apos;s version here. Cancel asks again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A transfer from the meter is running. The results received so far are stored; the rest stays on the meter: send it again after the next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patient: %1, born %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose from a calendar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a date: type it as %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type a date from %1 to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No results have been put aside yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was measured on or before %1; the oldest result is shown.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 result given to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 results given to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No patient found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every result of meter %1 without a patient: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Patient: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The transfer was cut: the connection to the meter was lost (%1). The records received before, %2, are stored; the rest is still on the meter. Connect the meter again and send its records again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The transfer was incomplete: the rest is still on the meter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clinic store: %1 waiting since %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; %2 refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An open circle is a result beyond the meter&apos;s range, drawn at the range&apos;s end.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port is the setting [COMM] Port in %1. The ports found now: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Their dates do not exist: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Their bytes are kept in the raw log %1, the reason in the debug log %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for a patient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delivered %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent to the EHR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set aside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refused by the EHR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Result</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The EHR&apos;s words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set aside for good</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The message %1 is sent again; the EHR&apos;s answer shows here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The message %1 is set aside for good; the audit keeps who did it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The EHR has refused nothing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refused by the &amp;EHR...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The patient comes from the EHR: change the patient there, then read it again from the EHR.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From the EHR, read %1: change the patient there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Update from the EHR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In the EHR:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assigned by</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Take from the EHR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching the EHR...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The EHR has no such patient.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The EHR cannot be reached.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The EHR refused the search.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The EHR&apos;s patient has no identifier of the clinic&apos;s system.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Taken from the EHR.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
