<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DirListBox</name>
    <message>
        <source>The chosen folder</source>
        <translation>Der gewählte Ordner</translation>
    </message>
</context>
<context>
    <name>ElidedPathLabel</name>
    <message>
        <source>none</source>
        <translation>keiner</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Dorvane</source>
        <translation>Dorvane</translation>
    </message>
    <message>
        <source>Select location of files to rename</source>
        <translation>Ort der umzubenennenden Dateien wählen</translation>
    </message>
    <message>
        <source>Maxium length of filename (Enter 0 for no maxium)</source>
        <translation>Höchstlänge des Dateinamens (0 für keine Grenze)</translation>
    </message>
    <message>
        <source>Restore original filenames</source>
        <translation>Ursprüngliche Dateinamen wiederherstellen</translation>
    </message>
    <message>
        <source>The following rules apply to</source>
        <translation>Die folgenden Regeln gelten für</translation>
    </message>
    <message>
        <source>Change [] or {} to ()</source>
        <translation>[] oder {} zu () ändern</translation>
    </message>
    <message>
        <source>Do not remove items in [] at end of file</source>
        <translation>Angaben in [] am Namensende nicht entfernen</translation>
    </message>
    <message>
        <source>Do not remove items in {} at end of file</source>
        <translation>Angaben in {} am Namensende nicht entfernen</translation>
    </message>
    <message>
        <source>Do not remove items in () at end of file</source>
        <translation>Angaben in () am Namensende nicht entfernen</translation>
    </message>
    <message>
        <source>Do not remove lone numbers</source>
        <translation>Einzelne Zahlen nicht entfernen</translation>
    </message>
    <message>
        <source>Change _ to space</source>
        <translation>_ in Leerzeichen ändern</translation>
    </message>
    <message>
        <source>Remove double _</source>
        <translation>Doppelte _ entfernen</translation>
    </message>
    <message>
        <source>Remove double spaces</source>
        <translation>Doppelte Leerzeichen entfernen</translation>
    </message>
    <message>
        <source>Choose Case:</source>
        <translation>Schreibweise:</translation>
    </message>
    <message>
        <source>Remove funny characters from filename</source>
        <translation>Sonderzeichen aus dem Dateinamen entfernen</translation>
    </message>
    <message>
        <source>If filename is to long remove all spaces before losing characters</source>
        <translation>Ist der Name zu lang, erst alle Leerzeichen entfernen, dann Zeichen kürzen</translation>
    </message>
    <message>
        <source>&amp;Funny Chars</source>
        <translation>Sonder&amp;zeichen</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>&amp;Default Config</source>
        <translation>Stan&amp;dardwerte</translation>
    </message>
    <message>
        <source>Target:</source>
        <translation>Ziel:</translation>
    </message>
    <message>
        <source>Windows-safe names</source>
        <translation>Windows-sichere Namen</translation>
    </message>
    <message>
        <source>Max path:</source>
        <translation>Max. Pfad:</translation>
    </message>
    <message>
        <source>Case-insensitive names</source>
        <translation>Groß/klein gleich</translation>
    </message>
    <message>
        <source>Chosen folder: </source>
        <translation>Gewählter Ordner: </translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Vorschau</translation>
    </message>
    <message>
        <source>&amp;More Options…</source>
        <translation>&amp;Weitere Optionen…</translation>
    </message>
    <message>
        <source>No Files</source>
        <translation>Keine Dateien</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Files that are too long</source>
        <translation>Zu lange Dateien</translation>
    </message>
    <message>
        <source>InitCaps</source>
        <translation>Anfangsbuchstaben groß</translation>
    </message>
    <message>
        <source>InitCaps, Lower itmes in ()</source>
        <translation>Anfänge groß, () klein</translation>
    </message>
    <message>
        <source>InitCaps, Upper itmes in ()</source>
        <translation>Anfänge groß, () groß</translation>
    </message>
    <message>
        <source>All Caps</source>
        <translation>Alles groß</translation>
    </message>
    <message>
        <source>All Lowercase</source>
        <translation>Alles klein</translation>
    </message>
    <message>
        <source>No Change</source>
        <translation>Unverändert</translation>
    </message>
    <message>
        <source>Title Case</source>
        <translation>Titelschreibweise</translation>
    </message>
    <message>
        <source>Longest path below the chosen folder (0: no limit)</source>
        <translation>Längster Pfad unter dem gewählten Ordner (0: keine Grenze)</translation>
    </message>
    <message>
        <source>The drive (mounted file system) that holds the folder</source>
        <translation>Das Laufwerk (eingehängte Dateisystem), auf dem der Ordner liegt</translation>
    </message>
    <message>
        <source>Double-click a folder, or press Enter on it, to choose it: the chosen folder is in bold, and Start renames everything below it</source>
        <translation>Doppelklick oder Eingabetaste auf einem Ordner wählt ihn: Der gewählte Ordner ist fett, und Start benennt alles darunter um</translation>
    </message>
    <message>
        <source>The longest name a file or folder may have, extension included (0: no limit)</source>
        <translation>Der längste Name einer Datei oder eines Ordners, mit Endung (0: keine Grenze)</translation>
    </message>
    <message>
        <source>Start gives every entry the name it had before, from the chosen folder&apos;s restore.ini</source>
        <translation>Start gibt jedem Eintrag seinen früheren Namen zurück, aus der restore.ini des gewählten Ordners</translation>
    </message>
    <message>
        <source>Which names the rules below change: none, all, or only those longer than the maximum length</source>
        <translation>Welche Namen die Regeln darunter ändern: keine, alle oder nur die zu langen</translation>
    </message>
    <message>
        <source>Square brackets and braces in a name become parentheses</source>
        <translation>Eckige und geschweifte Klammern werden zu runden Klammern</translation>
    </message>
    <message>
        <source>An item in %1 at the end of a name stays whole when the name is shortened</source>
        <translation>Eine Angabe in %1 am Namensende bleibt beim Kürzen ganz</translation>
    </message>
    <message>
        <source>A number standing alone in a name (a track number) stays when the name is shortened</source>
        <translation>Eine allein stehende Zahl (eine Titelnummer) bleibt beim Kürzen erhalten</translation>
    </message>
    <message>
        <source>Two or more underscores in a row become one</source>
        <translation>Zwei oder mehr _ hintereinander werden zu einem</translation>
    </message>
    <message>
        <source>How the new names are capitalised; &quot;items in ()&quot; are the items in parentheses</source>
        <translation>Groß- und Kleinschreibung der neuen Namen; „()“ sind die Angaben in runden Klammern</translation>
    </message>
    <message>
        <source>Characters outside the allowed set (Funny Chars) are removed</source>
        <translation>Zeichen außerhalb der erlaubten Menge (Sonderzeichen) werden entfernt</translation>
    </message>
    <message>
        <source>A name that is too long loses its spaces before it loses any other character</source>
        <translation>Ein zu langer Name verliert erst seine Leerzeichen, dann andere Zeichen</translation>
    </message>
    <message>
        <source>Choose the characters a name may hold</source>
        <translation>Die Zeichen wählen, die ein Name enthalten darf</translation>
    </message>
    <message>
        <source>Rename everything below the chosen folder (it asks first), or give the names back when &quot;Restore original filenames&quot; is ticked</source>
        <translation>Alles unter dem gewählten Ordner umbenennen (mit Rückfrage) oder, wenn „Ursprüngliche Dateinamen wiederherstellen“ angekreuzt ist, die Namen zurückgeben</translation>
    </message>
    <message>
        <source>Set every option back to its default</source>
        <translation>Alle Einstellungen auf ihre Standardwerte setzen</translation>
    </message>
    <message>
        <source>Set the options for a target file system at once</source>
        <translation>Die Einstellungen für ein Ziel-Dateisystem auf einmal setzen</translation>
    </message>
    <message>
        <source>No reserved device names (CON, NUL, COM1, …) and no name that ends in a dot or a space</source>
        <translation>Keine reservierten Gerätenamen (CON, NUL, COM1, …) und kein Name, der auf Punkt oder Leerzeichen endet</translation>
    </message>
    <message>
        <source>Names that differ only in case count as the same name</source>
        <translation>Namen, die sich nur in Groß/klein unterscheiden, gelten als gleich</translation>
    </message>
    <message>
        <source>List what Start would do, without touching anything</source>
        <translation>Zeigen, was Start tun würde, ohne etwas zu ändern</translation>
    </message>
    <message>
        <source>Further choices for fitting long names</source>
        <translation>Weitere Einstellungen zum Kürzen langer Namen</translation>
    </message>
    <message>
        <source>%1 is not a folder: choose the folder to rename in the list.</source>
        <translation>%1 ist kein Ordner: Wählen Sie den umzubenennenden Ordner in der Liste.</translation>
    </message>
    <message>
        <source>No folder is chosen: nothing was renamed or restored.</source>
        <translation>Kein Ordner gewählt: Nichts wurde umbenannt oder wiederhergestellt.</translation>
    </message>
    <message>
        <source>The system&apos;s root folder &quot;/&quot; is never renamed or restored: choose a folder below it.</source>
        <translation>Der Wurzelordner „/“ wird nie umbenannt oder wiederhergestellt: Wählen Sie einen Ordner darunter.</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Rename?</source>
        <translation>Umbenennen?</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>Show &amp;Preview</source>
        <translation>&amp;Vorschau zeigen</translation>
    </message>
    <message>
        <source>No folder is chosen: there is nothing to preview.</source>
        <translation>Kein Ordner gewählt: Es gibt nichts vorzuschauen.</translation>
    </message>
    <message>
        <source>The highlighted folder is not the chosen one. Which folder do you mean?

Highlighted: %1
Chosen: %2</source>
        <translation>Der markierte Ordner ist nicht der gewählte. Welchen Ordner meinen Sie?

Markiert: %1
Gewählt: %2</translation>
    </message>
    <message>
        <source>The &amp;highlighted folder</source>
        <translation>Den &amp;markierten Ordner</translation>
    </message>
    <message>
        <source>The &amp;chosen folder</source>
        <translation>Den &amp;gewählten Ordner</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>%1 holds no restore file: nothing was restored.</source>
        <translation>%1 enthält keine Wiederherstellungsdatei: Nichts wurde wiederhergestellt.</translation>
    </message>
    <message>
        <source>Restoring</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Renaming</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Rename the files and folders below
%1?

1 entry would be renamed.</source>
        <translation>Die Dateien und Ordner unter
%1
umbenennen?

1 Eintrag würde umbenannt.</translation>
    </message>
    <message>
        <source>Rename the files and folders below
%1?

%2 entries would be renamed.</source>
        <translation>Die Dateien und Ordner unter
%1
umbenennen?

%2 Einträge würden umbenannt.</translation>
    </message>
    <message>
        <source>&amp;Copy to…</source>
        <translation>&amp;Kopieren nach…</translation>
    </message>
    <message>
        <source>Copy everything below the chosen folder into another folder (a USB stick, a card) with fitted names; the chosen folder stays as it is</source>
        <translation>Alles unterhalb des gewählten Ordners mit passenden Namen in einen anderen Ordner kopieren (einen USB-Stick, eine Speicherkarte); der gewählte Ordner bleibt, wie er ist</translation>
    </message>
    <message>
        <source>Files copied: %1 (%2)</source>
        <translation>Kopierte Dateien: %1 (%2)</translation>
    </message>
    <message>
        <source>Files updated: %1</source>
        <translation>Aktualisierte Dateien: %1</translation>
    </message>
    <message>
        <source>Unchanged: %1</source>
        <translation>Unverändert: %1</translation>
    </message>
    <message>
        <source>Deleted: %1</source>
        <translation>Gelöscht: %1</translation>
    </message>
    <message>
        <source>Folders made: %1</source>
        <translation>Angelegte Ordner: %1</translation>
    </message>
    <message>
        <source>Left because an entry on the destination was in the way: %1</source>
        <translation>Ausgelassen, weil ein Eintrag im Ziel im Weg war: %1</translation>
    </message>
    <message>
        <source>Skipped: %1 (%2 unreadable, %3 too large for the target)</source>
        <translation>Übersprungen: %1 (%2 nicht lesbar, %3 zu groß für das Ziel)</translation>
    </message>
    <message>
        <source>Not copied: %1 symbolic links, %2 devices, sockets or FIFOs, %3 hidden entries</source>
        <translation>Nicht kopiert: %1 symbolische Links, %2 Geräte, Sockets oder FIFOs, %3 versteckte Einträge</translation>
    </message>
    <message>
        <source>Skipped %1: %2</source>
        <translation>Übersprungen %1: %2</translation>
    </message>
    <message>
        <source>Skipped %1: larger than the target takes</source>
        <translation>Übersprungen %1: größer, als das Ziel aufnimmt</translation>
    </message>
    <message>
        <source>Left %1: %2</source>
        <translation>Ausgelassen %1: %2</translation>
    </message>
    <message>
        <source>Preview of the copy</source>
        <translation>Vorschau der Kopie</translation>
    </message>
    <message>
        <source>Copying</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>No folder is chosen: there is nothing to copy.</source>
        <translation>Kein Ordner ist gewählt: Es gibt nichts zu kopieren.</translation>
    </message>
    <message>
        <source>Copy to which folder?</source>
        <translation>In welchen Ordner kopieren?</translation>
    </message>
    <message>
        <source>%1 is not a folder: nothing was copied.</source>
        <translation>%1 ist kein Ordner: Nichts wurde kopiert.</translation>
    </message>
    <message>
        <source>%1 lies in the folder copied, %2: choose a folder outside it.</source>
        <translation>%1 liegt im kopierten Ordner %2: Wählen Sie einen Ordner außerhalb.</translation>
    </message>
    <message>
        <source>%1; every entry on the destination is taken as the user&apos;s own and left as it is.</source>
        <translation>%1; jeder Eintrag im Ziel gilt als eigener des Benutzers und bleibt, wie er ist.</translation>
    </message>
    <message>
        <source>The copy needs %1, %2 has %3 free: nothing was copied.</source>
        <translation>Die Kopie braucht %1, %2 hat %3 frei: Nichts wurde kopiert.</translation>
    </message>
    <message>
        <source>The copy did not end; every file copied is complete and recorded, no partial file is left.</source>
        <translation>Die Kopie wurde nicht beendet; jede kopierte Datei ist vollständig und verzeichnet, keine halbe Datei bleibt zurück.</translation>
    </message>
    <message>
        <source>The copy was cancelled; every file copied is complete and recorded, no partial file is left.</source>
        <translation>Die Kopie wurde abgebrochen; jede kopierte Datei ist vollständig und verzeichnet, keine halbe Datei bleibt zurück.</translation>
    </message>
    <message>
        <source>The copy is complete: everything is written to %1.</source>
        <translation>Die Kopie ist vollständig: Alles ist nach %1 geschrieben.</translation>
    </message>
</context>
<context>
    <name>Form2</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Ignore case when checking characters</source>
        <translation>Groß/klein beim Prüfen der Zeichen nicht beachten</translation>
    </message>
    <message>
        <source>Include the following characters</source>
        <translation>Die folgenden Zeichen zulassen</translation>
    </message>
    <message>
        <source>Use Ascii value ranges</source>
        <translation>ASCII-Wertebereiche verwenden</translation>
    </message>
    <message>
        <source>Exclude the following characters</source>
        <translation>Die folgenden Zeichen ausschließen</translation>
    </message>
    <message>
        <source>Transliterate letters to ASCII</source>
        <translation>Buchstaben nach ASCII umschreiben</translation>
    </message>
    <message>
        <source>Funny Characters</source>
        <translation>Sonderzeichen</translation>
    </message>
    <message>
        <source>Before the filter: é to e, ß to ss, Мир to Mir</source>
        <translation>Vor dem Filter: é zu e, ß zu ss, Мир zu Mir</translation>
    </message>
</context>
<context>
    <name>FormCopyPreview</name>
    <message>
        <source>copy</source>
        <translation>kopieren</translation>
    </message>
    <message>
        <source>update</source>
        <translation>aktualisieren</translation>
    </message>
    <message>
        <source>keep</source>
        <translation>behalten</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>löschen</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>Kopieren nach</translation>
    </message>
    <message>
        <source>From: %1
To: %2</source>
        <translation>Von: %1
Nach: %2</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>On the device</source>
        <translation>Auf dem Gerät</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>1 file to write, %1; %2 free on the destination.</source>
        <translation>1 Datei zu schreiben, %1; %2 frei im Ziel.</translation>
    </message>
    <message>
        <source>%1 files to write, %2; %3 free on the destination.</source>
        <translation>%1 Dateien zu schreiben, %2; %3 frei im Ziel.</translation>
    </message>
    <message>
        <source>The copy does not fit: nothing would be copied.</source>
        <translation>Die Kopie passt nicht: Nichts würde kopiert.</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
</context>
<context>
    <name>FormMoreOptions</name>
    <message>
        <source>Cut long names at a word boundary</source>
        <translation>Lange Namen an einer Wortgrenze kürzen</translation>
    </message>
    <message>
        <source>Tidy the end of a cut name</source>
        <translation>Das Ende eines gekürzten Namens aufräumen</translation>
    </message>
    <message>
        <source>Number names already taken: (2), (3), …</source>
        <translation>Vergebene Namen nummerieren: (2), (3), …</translation>
    </message>
    <message>
        <source>Real extensions only (folders have none)</source>
        <translation>Nur echte Endungen (Ordner haben keine)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>More Options</source>
        <translation>Weitere Optionen</translation>
    </message>
</context>
<context>
    <name>FormPreview</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Chosen folder: %1</source>
        <translation>Gewählter Ordner: %1</translation>
    </message>
    <message>
        <source>&amp;Filter:</source>
        <translation>&amp;Filter:</translation>
    </message>
    <message>
        <source>Show only the rows that hold this text</source>
        <translation>Nur die Zeilen zeigen, die diesen Text enthalten</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Name now</source>
        <translation>Name jetzt</translation>
    </message>
    <message>
        <source>Name restored</source>
        <translation>Wiederhergestellter Name</translation>
    </message>
    <message>
        <source>Would fail with</source>
        <translation>Würde scheitern mit</translation>
    </message>
    <message>
        <source>Old name</source>
        <translation>Alter Name</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Neuer Name</translation>
    </message>
    <message>
        <source>%1 holds no restore file: nothing would be restored.</source>
        <translation>%1 enthält keine Wiederherstellungsdatei: Nichts würde wiederhergestellt.</translation>
    </message>
    <message>
        <source>The run would stop at a failure: %1: %2</source>
        <translation>Der Lauf würde an einem Fehler enden: %1: %2</translation>
    </message>
    <message>
        <source>Every entry that needs a new name finds a usable one.</source>
        <translation>Jeder Eintrag, der einen neuen Namen braucht, findet einen brauchbaren.</translation>
    </message>
    <message>
        <source>1 entry would keep its name: no usable name was found.</source>
        <translation>1 Eintrag würde seinen Namen behalten: Es fand sich kein brauchbarer Name.</translation>
    </message>
    <message>
        <source>%1 entries would keep their names: no usable name was found.</source>
        <translation>%1 Einträge würden ihre Namen behalten: Es fand sich kein brauchbarer Name.</translation>
    </message>
    <message>
        <source>These entries keep their names: every name the rules gave them was taken or unusable.</source>
        <translation>Diese Einträge behalten ihre Namen: Jeder Name, den die Regeln ergaben, war vergeben oder unbrauchbar.</translation>
    </message>
    <message>
        <source>%1 of 1 entry shown</source>
        <translation>%1 von 1 Eintrag gezeigt</translation>
    </message>
    <message>
        <source>%1 of %2 entries shown</source>
        <translation>%1 von %2 Einträgen gezeigt</translation>
    </message>
    <message>
        <source>1 entry would be restored, %1 would fail.</source>
        <translation>1 Eintrag würde wiederhergestellt, %1 würden scheitern.</translation>
    </message>
    <message>
        <source>%1 entries would be restored, %2 would fail.</source>
        <translation>%1 Einträge würden wiederhergestellt, %2 würden scheitern.</translation>
    </message>
    <message>
        <source>1 entry would be renamed.</source>
        <translation>1 Eintrag würde umbenannt.</translation>
    </message>
    <message>
        <source>%1 entries would be renamed.</source>
        <translation>%1 Einträge würden umbenannt.</translation>
    </message>
    <message>
        <source>1 entry would still be longer than the maximum.</source>
        <translation>1 Eintrag wäre noch länger als erlaubt.</translation>
    </message>
    <message>
        <source>%1 entries would still be longer than the maximum.</source>
        <translation>%1 Einträge wären noch länger als erlaubt.</translation>
    </message>
    <message>
        <source>1 entry would still be invalid for the target.</source>
        <translation>1 Eintrag wäre für das Ziel noch ungültig.</translation>
    </message>
    <message>
        <source>%1 entries would still be invalid for the target.</source>
        <translation>%1 Einträge wären für das Ziel noch ungültig.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Fi&amp;le</source>
        <translation>Da&amp;tei</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Dorvane &amp;Help</source>
        <translation>Dorvane-&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About Dorvane</source>
        <translation>Ü&amp;ber Dorvane</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Dorvane&lt;/h3&gt;&lt;p&gt;Dorvane renames every file and folder below the chosen folder so that each name fits a target file system: a maximum length, the allowed characters, clean-up rules and a choice of capitalisation. The extension and the items at the end of a name (a year in parentheses, a track number) are never cut.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Choosing the folder:&lt;/b&gt; pick the drive, then double-click a folder in the list (or press Enter on it). The chosen folder is shown in bold and below the columns. &lt;code&gt;dorvane FOLDER&lt;/code&gt; and a file manager&apos;s &quot;Open With&quot; choose that folder.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Preview&lt;/b&gt; lists what Start would do, one row per entry, without touching anything. &lt;b&gt;Start&lt;/b&gt; asks before it renames, then renames and records every rename in &lt;i&gt;restore.ini&lt;/i&gt; in the chosen folder.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Restore original filenames&lt;/b&gt; (ticked, then Start) gives every name back from &lt;i&gt;restore.ini&lt;/i&gt;; restores that fail are listed in &lt;i&gt;error.txt&lt;/i&gt;.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Target&lt;/b&gt; sets the options for a target file system at once; &lt;b&gt;More Options…&lt;/b&gt; holds further fitting choices, &lt;b&gt;Funny Chars&lt;/b&gt; the allowed characters, &lt;b&gt;Default Config&lt;/b&gt; puts every option back.&lt;/p&gt;&lt;p&gt;F5 reads the drives and folders again; F1 shows this help; Ctrl+Q quits. &lt;code&gt;dorvane-cli&lt;/code&gt; does the same work from a terminal (&lt;code&gt;man dorvane-cli&lt;/code&gt;).&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Dorvane&lt;/h3&gt;&lt;p&gt;Dorvane benennt jede Datei und jeden Ordner unter dem gewählten Ordner so um, dass jeder Name zu einem Ziel-Dateisystem passt: eine Höchstlänge, die erlaubten Zeichen, Aufräumregeln und eine Schreibweise. Die Endung und die Angaben am Namensende (ein Jahr in Klammern, eine Titelnummer) werden nie gekürzt.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Ordner wählen:&lt;/b&gt; Laufwerk wählen, dann einen Ordner in der Liste doppelt anklicken (oder die Eingabetaste drücken). Der gewählte Ordner ist fett und steht unter den Spalten. &lt;code&gt;dorvane ORDNER&lt;/code&gt; und „Öffnen mit“ eines Dateimanagers wählen diesen Ordner.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Vorschau&lt;/b&gt; zeigt, was Start tun würde, eine Zeile je Eintrag, ohne etwas zu ändern. &lt;b&gt;Start&lt;/b&gt; fragt vor dem Umbenennen nach, benennt dann um und schreibt jede Umbenennung in &lt;i&gt;restore.ini&lt;/i&gt; im gewählten Ordner.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Ursprüngliche Dateinamen wiederherstellen&lt;/b&gt; (ankreuzen, dann Start) gibt jeden Namen aus &lt;i&gt;restore.ini&lt;/i&gt; zurück; was scheitert, steht in &lt;i&gt;error.txt&lt;/i&gt;.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Ziel&lt;/b&gt; setzt die Einstellungen für ein Ziel-Dateisystem auf einmal; &lt;b&gt;Weitere Optionen…&lt;/b&gt; enthält weitere Einstellungen zum Kürzen, &lt;b&gt;Sonderzeichen&lt;/b&gt; die erlaubten Zeichen, &lt;b&gt;Standardwerte&lt;/b&gt; setzt alles zurück.&lt;/p&gt;&lt;p&gt;F5 liest Laufwerke und Ordner neu; F1 zeigt diese Hilfe; Strg+Q beendet. &lt;code&gt;dorvane-cli&lt;/code&gt; tut dasselbe im Terminal (&lt;code&gt;man dorvane-cli&lt;/code&gt;).&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Dorvane %1&lt;/h3&gt;&lt;p&gt;Renames files and folders so that their names fit a target file system, and gives the names back on request.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Dorvane %1&lt;/h3&gt;&lt;p&gt;Benennt Dateien und Ordner so um, dass ihre Namen zu einem Ziel-Dateisystem passen, und gibt die Namen auf Wunsch zurück.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Dorvane Help</source>
        <translation>Dorvane-Hilfe</translation>
    </message>
    <message>
        <source>About Dorvane</source>
        <translation>Über Dorvane</translation>
    </message>
</context>
<context>
    <name>RunProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Record %1 of %2</source>
        <translation>Eintrag %1 von %2</translation>
    </message>
    <message>
        <source>Pass %1 of %2</source>
        <translation>Durchgang %1 von %2</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>Beginnt</translation>
    </message>
    <message>
        <source>Entries done: %1</source>
        <translation>Erledigte Einträge: %1</translation>
    </message>
    <message>
        <source>Entry: </source>
        <translation>Eintrag: </translation>
    </message>
    <message>
        <source>Folder: </source>
        <translation>Ordner: </translation>
    </message>
    <message>
        <source>Elapsed: %1</source>
        <translation>Vergangen: %1</translation>
    </message>
    <message>
        <source>Stopping after the current entry…</source>
        <translation>Hält nach dem aktuellen Eintrag an…</translation>
    </message>
    <message>
        <source>Files copied: %1 of %2</source>
        <translation>Kopierte Dateien: %1 von %2</translation>
    </message>
    <message>
        <source>Looking at what to copy</source>
        <translation>Ermittle, was zu kopieren ist</translation>
    </message>
    <message>
        <source>Bytes copied: %1 of %2</source>
        <translation>Kopierte Bytes: %1 von %2</translation>
    </message>
    <message>
        <source>Rate: %1/s</source>
        <translation>Rate: %1/s</translation>
    </message>
    <message>
        <source>, time left: %1</source>
        <translation>, verbleibend: %1</translation>
    </message>
    <message>
        <source>Stopping after the current file…</source>
        <translation>Hält nach der aktuellen Datei an…</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>1 entry kept its name: no usable name was found.</source>
        <translation>1 Eintrag behielt seinen Namen: Es fand sich kein brauchbarer Name.</translation>
    </message>
    <message>
        <source>%1 entries kept their names: no usable name was found.</source>
        <translation>%1 Einträge behielten ihre Namen: Es fand sich kein brauchbarer Name.</translation>
    </message>
    <message>
        <source>1 entry is still longer than the maximum.</source>
        <translation>1 Eintrag ist noch länger als erlaubt.</translation>
    </message>
    <message>
        <source>%1 entries are still longer than the maximum.</source>
        <translation>%1 Einträge sind noch länger als erlaubt.</translation>
    </message>
    <message>
        <source>1 entry is still invalid for the target.</source>
        <translation>1 Eintrag ist für das Ziel noch ungültig.</translation>
    </message>
    <message>
        <source>%1 entries are still invalid for the target.</source>
        <translation>%1 Einträge sind für das Ziel noch ungültig.</translation>
    </message>
    <message>
        <source>kept: no usable name was found</source>
        <translation>behalten: kein brauchbarer Name</translation>
    </message>
    <message>
        <source>still longer than the maximum</source>
        <translation>noch länger als erlaubt</translation>
    </message>
    <message>
        <source>still invalid for the target</source>
        <translation>für das Ziel noch ungültig</translation>
    </message>
    <message>
        <source>Names that could not be made to fit:</source>
        <translation>Namen, die nicht passend gemacht werden konnten:</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>1 entry</source>
        <translation>1 Eintrag</translation>
    </message>
    <message>
        <source>%1 entries</source>
        <translation>%1 Einträge</translation>
    </message>
    <message>
        <source>The restore was cancelled after %1: %2 restored.</source>
        <translation>Die Wiederherstellung wurde nach %1 abgebrochen: %2 wiederhergestellt.</translation>
    </message>
    <message>
        <source>The restore file held no records: nothing was restored.</source>
        <translation>Die Wiederherstellungsdatei enthielt keine Einträge: Nichts wurde wiederhergestellt.</translation>
    </message>
    <message>
        <source>Restored %1.</source>
        <translation>%1 wiederhergestellt.</translation>
    </message>
    <message>
        <source>The records not yet restored are kept in %1.</source>
        <translation>Die noch nicht wiederhergestellten Einträge bleiben in %1.</translation>
    </message>
    <message>
        <source>The run was cancelled: %1 renamed before it stopped.</source>
        <translation>Der Lauf wurde abgebrochen: %1 vorher umbenannt.</translation>
    </message>
    <message>
        <source>No entry needed a new name: nothing was renamed.</source>
        <translation>Kein Eintrag brauchte einen neuen Namen: Nichts wurde umbenannt.</translation>
    </message>
    <message>
        <source>Renamed %1.</source>
        <translation>%1 umbenannt.</translation>
    </message>
    <message>
        <source>The renames are recorded in %1.</source>
        <translation>Die Umbenennungen stehen in %1.</translation>
    </message>
    <message>
        <source>%1 restored before the failure.</source>
        <translation>%1 vor dem Fehler wiederhergestellt.</translation>
    </message>
    <message>
        <source>%1 renamed before the failure.</source>
        <translation>%1 vor dem Fehler umbenannt.</translation>
    </message>
    <message>
        <source>The renames made before the failure are recorded in %1.</source>
        <translation>Die Umbenennungen vor dem Fehler stehen in %1.</translation>
    </message>
    <message>
        <source>1 entry could not be restored.</source>
        <translation>1 Eintrag konnte nicht wiederhergestellt werden.</translation>
    </message>
    <message>
        <source>%1 entries could not be restored.</source>
        <translation>%1 Einträge konnten nicht wiederhergestellt werden.</translation>
    </message>
    <message>
        <source>1 entry could not be restored; it is listed in %1.</source>
        <translation>1 Eintrag konnte nicht wiederhergestellt werden; er steht in %1.</translation>
    </message>
    <message>
        <source>%1 entries could not be restored; they are listed in %2.</source>
        <translation>%1 Einträge konnten nicht wiederhergestellt werden; sie stehen in %2.</translation>
    </message>
    <message>
        <source>1 entry left alone: a file system or an operating system owns it.</source>
        <translation>1 Eintrag unberührt gelassen: Er gehört einem Dateisystem oder einem Betriebssystem.</translation>
    </message>
    <message>
        <source>%1 entries left alone: a file system or an operating system owns them.</source>
        <translation>%1 Einträge unberührt gelassen: Sie gehören einem Dateisystem oder einem Betriebssystem.</translation>
    </message>
</context>
<context>
    <name>TargetPresets</name>
    <message>
        <source>Custom</source>
        <translation>Eigene</translation>
    </message>
    <message>
        <source>FAT32 / exFAT (USB stick)</source>
        <translation>FAT32 / exFAT (USB-Stick)</translation>
    </message>
    <message>
        <source>NTFS (Windows)</source>
        <translation>NTFS (Windows)</translation>
    </message>
    <message>
        <source>Joliet (CD)</source>
        <translation>Joliet (CD)</translation>
    </message>
    <message>
        <source>ISO 9660 level 2</source>
        <translation>ISO 9660 Stufe 2</translation>
    </message>
    <message>
        <source>Car stereo / old player (ASCII, 32)</source>
        <translation>Autoradio / alter Spieler (ASCII, 32)</translation>
    </message>
</context>
</TS>
