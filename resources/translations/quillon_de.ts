<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Quillon Version </source>
        <translation>Quillon Version </translation>
    </message>
    <message>
        <source>About Quillon</source>
        <translation>Über Quillon</translation>
    </message>
    <message>
        <source>A viewer and converter for fax image files,
made by Brindlecot.</source>
        <translation>Ein Betrachter und Konverter für Faxbilddateien,
entwickelt von Brindlecot.</translation>
    </message>
    <message>
        <source>Home Page</source>
        <translation>Homepage</translation>
    </message>
    <message>
        <source>Support:   </source>
        <translation>Unterstützung:   </translation>
    </message>
</context>
<context>
    <name>AdvancedDialog</name>
    <message>
        <source>Set Advanced Parameters</source>
        <translation>Erweiterte Parameter festlegen</translation>
    </message>
    <message>
        <source>Detection Control</source>
        <translation>Erkennung</translation>
    </message>
    <message>
        <source>Raw Fax File</source>
        <translation>Rohe Faxdatei</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Schwellenwert</translation>
    </message>
    <message>
        <source>Flag Num</source>
        <translation>Anzahl Kennungen</translation>
    </message>
    <message>
        <source>More widths</source>
        <translation>Weitere Breiten</translation>
    </message>
    <message>
        <source>Support none-standard fax width </source>
        <translation>Nicht standardmäßige Faxbreiten unterstützen </translation>
    </message>
    <message>
        <source>Min Width</source>
        <translation>Mindestbreite</translation>
    </message>
</context>
<context>
    <name>BitOrderDialog</name>
    <message>
        <source>Set Bit Order</source>
        <translation>Bitreihenfolge festlegen</translation>
    </message>
    <message>
        <source>Auto bit order</source>
        <translation>Bitreihenfolge automatisch</translation>
    </message>
    <message>
        <source>Highest bit first</source>
        <translation>Höchstes Bit zuerst</translation>
    </message>
    <message>
        <source>Least bit first</source>
        <translation>Niedrigstes Bit zuerst</translation>
    </message>
</context>
<context>
    <name>DialogButtons</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>FileFilters</name>
    <message>
        <source>Known fax files</source>
        <translation>Bekannte Faxdateien</translation>
    </message>
    <message>
        <source>TIF fax files (*.tif;*.tiff)</source>
        <translation>TIF-Faxdateien (*.tif;*.tiff)</translation>
    </message>
    <message>
        <source>Faxwizard fax files (*.fmf)</source>
        <translation>Faxwizard-Faxdateien (*.fmf)</translation>
    </message>
    <message>
        <source>WinFax files (*.fxd;*.fxm;*.fxr;*.fxs)</source>
        <translation>WinFax-Dateien (*.fxd;*.fxm;*.fxr;*.fxs)</translation>
    </message>
    <message>
        <source>APRO apf files (*.apf)</source>
        <translation>APRO-apf-Dateien (*.apf)</translation>
    </message>
    <message>
        <source>MS fax files (*.awd)</source>
        <translation>MS-Faxdateien (*.awd)</translation>
    </message>
    <message>
        <source>Bitware fax files (*.bfx)</source>
        <translation>Bitware-Faxdateien (*.bfx)</translation>
    </message>
    <message>
        <source>Bitmap B&amp;W fax files (*.bmp)</source>
        <translation>Schwarzweiß-Bitmap-Faxdateien (*.bmp)</translation>
    </message>
    <message>
        <source>DCX fax files (*.dcx)</source>
        <translation>DCX-Faxdateien (*.dcx)</translation>
    </message>
    <message>
        <source>CALS Group IV files(*.img;*.cal;*.cg4;*.cals;*.gp4;*.mil;*.oda;*ras)</source>
        <translation>CALS-Gruppe-4-Dateien (*.img;*.cal;*.cg4;*.cals;*.gp4;*.mil;*.oda;*ras)</translation>
    </message>
    <message>
        <source>DIGI-FAX G3F files (*.g3f)</source>
        <translation>DIGI-FAX-G3F-Dateien (*.g3f)</translation>
    </message>
    <message>
        <source>Image Systems G4 files (*.ig4)</source>
        <translation>Image-Systems-G4-Dateien (*.ig4)</translation>
    </message>
    <message>
        <source>QuickLink files (*.qfx)</source>
        <translation>QuickLink-Dateien (*.qfx)</translation>
    </message>
    <message>
        <source>Zetafax fax files (*.g3f;*.g3n)</source>
        <translation>Zetafax-Faxdateien (*.g3f;*.g3n)</translation>
    </message>
    <message>
        <source>Kofax DS files (*.DS)</source>
        <translation>Kofax-DS-Dateien (*.DS)</translation>
    </message>
    <message>
        <source>Xerox edmics-mmr files (*.ED)</source>
        <translation>Xerox-edmics-mmr-Dateien (*.ED)</translation>
    </message>
    <message>
        <source>QLN-FAX files (*.QLN)</source>
        <translation>QLN-FAX-Dateien (*.QLN)</translation>
    </message>
    <message>
        <source>Raw fax files (*.raw;*.fax;*.g3;*.g31d;*.g32d;*.g4;*.mr;*.mmr;*.001)</source>
        <translation>Rohe Faxdateien (*.raw;*.fax;*.g3;*.g31d;*.g32d;*.g4;*.mr;*.mmr;*.001)</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Tiff Files (*.tif)</source>
        <translation>TIFF-Dateien (*.tif)</translation>
    </message>
    <message>
        <source>PDF Files (*.pdf)</source>
        <translation>PDF-Dateien (*.pdf)</translation>
    </message>
</context>
<context>
    <name>FolderListing</name>
    <message>
        <source>permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>it no longer exists</source>
        <translation>er existiert nicht mehr</translation>
    </message>
    <message>
        <source>it is not a folder</source>
        <translation>es ist kein Ordner</translation>
    </message>
</context>
<context>
    <name>FolderTree</name>
    <message>
        <source>Link to </source>
        <translation>Verknüpfung auf </translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>Arbeitsfläche</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Persönlicher Ordner</translation>
    </message>
    <message>
        <source>File System</source>
        <translation>Dateisystem</translation>
    </message>
</context>
<context>
    <name>HyperLink</name>
    <message>
        <source>Hyper Link</source>
        <translation>Verknüpfung</translation>
    </message>
    <message>
        <source>Copy Shortcuts</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>Copy Hyperlink Shortcuts</source>
        <translation>Die Adresse der Verknüpfung kopieren</translation>
    </message>
</context>
<context>
    <name>MainFrame</name>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Seitenansicht</translation>
    </message>
    <message>
        <source>Open image file</source>
        <translation>Bilddatei öffnen</translation>
    </message>
    <message>
        <source>index.html</source>
        <extracomment>The name of the help file written in this language, in resources/help.</extracomment>
        <translation>index.de.html</translation>
    </message>
</context>
<context>
    <name>Menus</name>
    <message>
        <source>Reversed image</source>
        <translation>Bild invertiert</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open...	Ctrl+O</source>
        <translation>Ö&amp;ffnen …	Ctrl+O</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter …</translation>
    </message>
    <message>
        <source>&amp;Print...	Ctrl+P</source>
        <translation>&amp;Drucken …	Ctrl+P</translation>
    </message>
    <message>
        <source>Print Pre&amp;view</source>
        <translation>&amp;Seitenansicht</translation>
    </message>
    <message>
        <source>Pa&amp;ge Setup...</source>
        <translation>Seite ein&amp;richten …</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>P&amp;rev Image</source>
        <translation>&amp;Vorheriges Bild</translation>
    </message>
    <message>
        <source>N&amp;ext Image</source>
        <translation>&amp;Nächstes Bild</translation>
    </message>
    <message>
        <source>&amp;Slide Show</source>
        <translation>&amp;Diaschau</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>Zoom ...</source>
        <translation>Zoomstufe …</translation>
    </message>
    <message>
        <source>F&amp;lip</source>
        <translation>Vertikal &amp;spiegeln</translation>
    </message>
    <message>
        <source>&amp;Mirror</source>
        <translation>&amp;Horizontal spiegeln</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>&amp;Page</source>
        <translation>&amp;Seite</translation>
    </message>
    <message>
        <source>P&amp;rev Page</source>
        <translation>&amp;Vorherige Seite</translation>
    </message>
    <message>
        <source>N&amp;ext Page</source>
        <translation>&amp;Nächste Seite</translation>
    </message>
    <message>
        <source>F&amp;irst Page</source>
        <translation>&amp;Erste Seite</translation>
    </message>
    <message>
        <source>L&amp;ast Page</source>
        <translation>&amp;Letzte Seite</translation>
    </message>
    <message>
        <source>Page &amp;Number</source>
        <translation>Gehe zu &amp;Seite</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Resolutions...</source>
        <translation>&amp;Auflösungen …</translation>
    </message>
    <message>
        <source>&amp;Bit order</source>
        <translation>&amp;Bitreihenfolge</translation>
    </message>
    <message>
        <source>&amp;Advanced</source>
        <translation>&amp;Erweitert</translation>
    </message>
    <message>
        <source>Slide Show &amp;Interval</source>
        <translation>&amp;Intervall der Diaschau</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>&amp;Werkzeugleiste</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>&amp;Statusleiste</translation>
    </message>
    <message>
        <source>Fol&amp;der Bar</source>
        <translation>&amp;Ordnerleiste</translation>
    </message>
    <message>
        <source>Small Thumbnail</source>
        <translation>Kleine Vorschaubilder</translation>
    </message>
    <message>
        <source>Normal Thumbnail</source>
        <translation>Normale Vorschaubilder</translation>
    </message>
    <message>
        <source>Large Thumbnail</source>
        <translation>Große Vorschaubilder</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Help &amp;Contents	F1</source>
        <translation>&amp;Inhalt der Hilfe	F1</translation>
    </message>
    <message>
        <source>&amp;About Quillon...</source>
        <translation>Ü&amp;ber Quillon …</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>Erste Seite</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>Letzte Seite</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Vorherige Seite</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <source>Go to page number...</source>
        <translation>Gehe zu Seite …</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Zoom level...</source>
        <translation>Zoomstufe …</translation>
    </message>
    <message>
        <source>Fax properties</source>
        <translation>Eigenschaften des Faxes</translation>
    </message>
    <message>
        <source>Change &amp;bitorder and reload fax</source>
        <translation>&amp;Bitreihenfolge ändern und Fax neu laden</translation>
    </message>
    <message>
        <source>Change advance parameters</source>
        <translation>Erweiterte Parameter ändern</translation>
    </message>
    <message>
        <source>Recent &amp;Files</source>
        <translation>&amp;Zuletzt geöffnete Dateien</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>(leer)</translation>
    </message>
    <message>
        <source>Fit Page</source>
        <translation>Ganze Seite</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100 %</translation>
    </message>
    <message>
        <source>Fit &amp;Page	Ctrl+2</source>
        <translation>&amp;Ganze Seite	Ctrl+2</translation>
    </message>
    <message>
        <source>Fit &amp;Width	Ctrl+3</source>
        <translation>Seiten&amp;breite	Ctrl+3</translation>
    </message>
    <message>
        <source>Ac&amp;tual Size	Ctrl+1</source>
        <translation>O&amp;riginalgröße	Ctrl+1</translation>
    </message>
    <message>
        <source>&amp;Zoom 100 %	Ctrl+0</source>
        <translation>Auf 100 % &amp;zoomen	Ctrl+0</translation>
    </message>
    <message>
        <source>Rotate Le&amp;ft for all pages	Ctrl+L</source>
        <translation>Alle Seiten nach &amp;links drehen	Ctrl+L</translation>
    </message>
    <message>
        <source>Rotate Ri&amp;ght for all pages	Ctrl+R</source>
        <translation>Alle Seiten nach &amp;rechts drehen	Ctrl+R</translation>
    </message>
    <message>
        <source>&amp;Grey-Level Thumbnails</source>
        <translation>Graustufen-&amp;Vorschaubilder</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Unknown file format,cannot convert!</source>
        <translation>Unbekanntes Dateiformat, Umwandlung nicht möglich!</translation>
    </message>
    <message>
        <source>Conversion Failed</source>
        <translation>Umwandlung fehlgeschlagen</translation>
    </message>
    <message>
        <source>The file is already that format,no conversion needed!</source>
        <translation>Die Datei hat bereits dieses Format, keine Umwandlung nötig!</translation>
    </message>
    <message>
        <source>No need to convert</source>
        <translation>Keine Umwandlung nötig</translation>
    </message>
    <message>
        <source>This folder does not exist.</source>
        <translation>Dieser Ordner existiert nicht.</translation>
    </message>
    <message>
        <source>%1 was not written: %2.</source>
        <translation>%1 wurde nicht geschrieben: %2.</translation>
    </message>
</context>
<context>
    <name>PageNumberDialog</name>
    <message>
        <source>Input page number</source>
        <translation>Seitenzahl eingeben</translation>
    </message>
    <message>
        <source>Total pages of FAX: %1</source>
        <translation>Seiten des Faxes insgesamt: %1</translation>
    </message>
    <message>
        <source>Goto page number</source>
        <translation>Gehe zu Seite</translation>
    </message>
</context>
<context>
    <name>PageView</name>
    <message>
        <source>Page %1 cannot be shown.</source>
        <translation>Seite %1 kann nicht angezeigt werden.</translation>
    </message>
    <message>
        <source>Page %1 cannot be shown: it is %2.</source>
        <translation>Seite %1 kann nicht angezeigt werden: Grund: %2.</translation>
    </message>
</context>
<context>
    <name>PrintPreview</name>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
</context>
<context>
    <name>PropertiesSheet</name>
    <message>
        <source>Image File Info </source>
        <translation>Bilddatei </translation>
    </message>
    <message>
        <source>File Location</source>
        <translation>Speicherort</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>Dateigröße</translation>
    </message>
    <message>
        <source>File Atrtribute</source>
        <translation>Dateiattribute</translation>
    </message>
    <message>
        <source>Created Date</source>
        <translation>Erstellt am</translation>
    </message>
    <message>
        <source>Last Modified Date</source>
        <translation>Zuletzt geändert am</translation>
    </message>
    <message>
        <source>Image Page Info</source>
        <translation>Bildseite</translation>
    </message>
    <message>
        <source>Page Width</source>
        <translation>Seitenbreite</translation>
    </message>
    <message>
        <source>Page Height</source>
        <translation>Seitenhöhe</translation>
    </message>
    <message>
        <source>Color depth</source>
        <translation>Farbtiefe</translation>
    </message>
    <message>
        <source>X Resolution</source>
        <translation>Horizontale Auflösung</translation>
    </message>
    <message>
        <source>Y Resolution</source>
        <translation>Vertikale Auflösung</translation>
    </message>
    <message>
        <source>Fax Info</source>
        <translation>Fax</translation>
    </message>
    <message>
        <source>FAX Width</source>
        <translation>Faxbreite</translation>
    </message>
    <message>
        <source>FAX Height</source>
        <translation>Faxhöhe</translation>
    </message>
    <message>
        <source>Ecode Mode</source>
        <translation>Kodierung</translation>
    </message>
    <message>
        <source>Bit Order</source>
        <translation>Bitreihenfolge</translation>
    </message>
    <message>
        <source>Fax Image Properties</source>
        <translation>Eigenschaften des Faxbildes</translation>
    </message>
    <message>
        <source>  pixel</source>
        <translation>  Pixel</translation>
    </message>
    <message>
        <source> inch</source>
        <translation> Zoll</translation>
    </message>
    <message>
        <source> dpi (dots per inch)</source>
        <translation> dpi (Punkte pro Zoll)</translation>
    </message>
    <message>
        <source> cm</source>
        <translation> cm</translation>
    </message>
    <message>
        <source> dpc (dots per cm)</source>
        <translation> dpc (Punkte pro cm)</translation>
    </message>
    <message>
        <source>Archive, </source>
        <translation>Archiv, </translation>
    </message>
    <message>
        <source>Read-only, </source>
        <translation>Schreibgeschützt, </translation>
    </message>
    <message>
        <source>Hidden, </source>
        <translation>Versteckt, </translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>(Clipboard)</source>
        <translation>(Zwischenablage)</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>Highest bit first</source>
        <translation>Höchstes Bit zuerst</translation>
    </message>
    <message>
        <source>Least bit first</source>
        <translation>Niedrigstes Bit zuerst</translation>
    </message>
    <message>
        <source>dddd, MMMM dd&apos;,&apos; yyyy&apos;,&apos; hh&apos;:&apos;mm&apos;:&apos;ss AP</source>
        <translation>dddd, d. MMMM yyyy, HH:mm:ss</translation>
    </message>
</context>
<context>
    <name>Reasons</name>
    <message>
        <source>is not a fax file</source>
        <translation>ist keine Faxdatei</translation>
    </message>
    <message>
        <source>is a folder</source>
        <translation>ist ein Ordner</translation>
    </message>
    <message>
        <source>cannot be opened: there is no such file</source>
        <translation>kann nicht geöffnet werden: Diese Datei gibt es nicht</translation>
    </message>
    <message>
        <source>cannot be opened: the file cannot be read</source>
        <translation>kann nicht geöffnet werden: Die Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>cannot be opened</source>
        <translation>kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>the output would overwrite the file itself</source>
        <translation>die Ausgabe würde die Datei selbst überschreiben</translation>
    </message>
    <message>
        <source>the output cannot be written</source>
        <translation>die Ausgabe kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>no page of it could be written; no output was made</source>
        <translation>keine ihrer Seiten konnte geschrieben werden; es wurde nichts ausgegeben</translation>
    </message>
    <message>
        <source>the converted AWD file holds no page</source>
        <translation>die umgewandelte AWD-Datei enthält keine Seite</translation>
    </message>
    <message>
        <source>holds no page to convert</source>
        <translation>enthält keine Seite zum Umwandeln</translation>
    </message>
    <message>
        <source>a page of the converted AWD file cannot be read</source>
        <translation>eine Seite der umgewandelten AWD-Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>cannot be converted</source>
        <translation>kann nicht umgewandelt werden</translation>
    </message>
</context>
<context>
    <name>ResolutionsDialog</name>
    <message>
        <source>Set resolutions</source>
        <translation>Auflösungen festlegen</translation>
    </message>
    <message>
        <source>Standard (R8)</source>
        <translation>Standard (R8)</translation>
    </message>
    <message>
        <source>Fine (R12)</source>
        <translation>Fein (R12)</translation>
    </message>
    <message>
        <source>High (R16)</source>
        <translation>Hoch (R16)</translation>
    </message>
    <message>
        <source>Standard (3.85lines/mm)</source>
        <translation>Standard (3,85 Zeilen/mm)</translation>
    </message>
    <message>
        <source>Fine (7.7lines/mm)</source>
        <translation>Fein (7,7 Zeilen/mm)</translation>
    </message>
    <message>
        <source>SFine (11.55lines/mm)</source>
        <translation>Superfein (11,55 Zeilen/mm)</translation>
    </message>
    <message>
        <source>High (15.4lines/mm)</source>
        <translation>Hoch (15,4 Zeilen/mm)</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertikal</translation>
    </message>
</context>
<context>
    <name>ScalingDialog</name>
    <message>
        <source>Set Scaling</source>
        <translation>Zoomstufe festlegen</translation>
    </message>
    <message>
        <source>Zoom </source>
        <translation>Zoom </translation>
    </message>
</context>
<context>
    <name>SlideIntervalDialog</name>
    <message>
        <source>Set Slide Show Interval</source>
        <translation>Intervall der Diaschau festlegen</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>Intervall</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>StatusFields</name>
    <message>
        <source> %1 (Total: %2)</source>
        <translation> %1 (von %2)</translation>
    </message>
</context>
<context>
    <name>Strings</name>
    <message>
        <source>Quillon</source>
        <translation>Quillon</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Open this document</source>
        <translation>Dieses Dokument öffnen</translation>
    </message>
    <message>
        <source>Open an existing Fax document
Open your fax file</source>
        <translation>Ein vorhandenes Faxdokument öffnen
Faxdatei öffnen</translation>
    </message>
    <message>
        <source>Convert fax to TIFF
Convert fax</source>
        <translation>Das Fax in TIFF umwandeln
Fax umwandeln</translation>
    </message>
    <message>
        <source>Print the active document
Print</source>
        <translation>Das aktive Dokument drucken
Drucken</translation>
    </message>
    <message>
        <source>Display full pages
Print Preview</source>
        <translation>Ganze Seiten anzeigen
Seitenansicht</translation>
    </message>
    <message>
        <source>Change the printing options
Page Setup</source>
        <translation>Die Druckoptionen ändern
Seite einrichten</translation>
    </message>
    <message>
        <source>Quit the application; prompts to save documents
Exit</source>
        <translation>Die Anwendung beenden; fragt nach dem Speichern der Dokumente
Beenden</translation>
    </message>
    <message>
        <source>Change to previous Image
Previous Image</source>
        <translation>Zum vorherigen Bild wechseln
Vorheriges Bild</translation>
    </message>
    <message>
        <source>Change to next image
Next Image</source>
        <translation>Zum nächsten Bild wechseln
Nächstes Bild</translation>
    </message>
    <message>
        <source>Slide show images
slide show images</source>
        <translation>Bilder als Diaschau zeigen
Diaschau</translation>
    </message>
    <message>
        <source>Zoom in
Zoom in</source>
        <translation>Vergrößern
Vergrößern</translation>
    </message>
    <message>
        <source>Zoom out
Zoom out</source>
        <translation>Verkleinern
Verkleinern</translation>
    </message>
    <message>
        <source>Zoom ... 
zoom ...</source>
        <translation>Zoomstufe … 
Zoomstufe …</translation>
    </message>
    <message>
        <source>Flip fax image
Flip fax image</source>
        <translation>Das Faxbild vertikal spiegeln
Vertikal spiegeln</translation>
    </message>
    <message>
        <source>Mirror fax image
Mirror fax image</source>
        <translation>Das Faxbild horizontal spiegeln
Horizontal spiegeln</translation>
    </message>
    <message>
        <source>Show reversed image 
show reversed image</source>
        <translation>Das Bild invertiert anzeigen 
Invertiert anzeigen</translation>
    </message>
    <message>
        <source>Show Page properties
Page properties</source>
        <translation>Die Eigenschaften der Seite anzeigen
Eigenschaften der Seite</translation>
    </message>
    <message>
        <source>Change to previous page
Previous page</source>
        <translation>Zur vorherigen Seite wechseln
Vorherige Seite</translation>
    </message>
    <message>
        <source>Change to next page
Next page</source>
        <translation>Zur nächsten Seite wechseln
Nächste Seite</translation>
    </message>
    <message>
        <source>Change to first page
First page</source>
        <translation>Zur ersten Seite wechseln
Erste Seite</translation>
    </message>
    <message>
        <source>Change to Last page
Last page</source>
        <translation>Zur letzten Seite wechseln
Letzte Seite</translation>
    </message>
    <message>
        <source>Go to the appointed page
go to the appointed page </source>
        <translation>Zu einer bestimmten Seite gehen
Gehe zu Seite </translation>
    </message>
    <message>
        <source>Modify horizontal resolution and/or vertical resolution
Modify resolutions </source>
        <translation>Die horizontale und/oder vertikale Auflösung ändern
Auflösungen ändern </translation>
    </message>
    <message>
        <source>Modify bit order to try again
Modify bit order to try again</source>
        <translation>Die Bitreihenfolge ändern und erneut versuchen
Bitreihenfolge ändern und erneut versuchen</translation>
    </message>
    <message>
        <source>Set advanced control parameters to try again
Set advanced control parameters to try again</source>
        <translation>Erweiterte Parameter festlegen und erneut versuchen
Erweiterte Parameter festlegen und erneut versuchen</translation>
    </message>
    <message>
        <source>Set Slide Show Interval
Set Slide Show Interval</source>
        <translation>Das Intervall der Diaschau festlegen
Intervall der Diaschau festlegen</translation>
    </message>
    <message>
        <source>Show or hide the toolbar
Toggle ToolBar</source>
        <translation>Die Werkzeugleiste ein- oder ausblenden
Werkzeugleiste ein/aus</translation>
    </message>
    <message>
        <source>Show or hide the status bar
Toggle StatusBar</source>
        <translation>Die Statusleiste ein- oder ausblenden
Statusleiste ein/aus</translation>
    </message>
    <message>
        <source>Show or hide the folder bar
Toggle Folder Bar</source>
        <translation>Die Ordnerleiste ein- oder ausblenden
Ordnerleiste ein/aus</translation>
    </message>
    <message>
        <source>View fax in small thumbnail
View fax in small thumbnail</source>
        <translation>Faxe als kleine Vorschaubilder zeigen
Kleine Vorschaubilder</translation>
    </message>
    <message>
        <source>View fax in normal thumbnail
View fax in normal thumbnail</source>
        <translation>Faxe als normale Vorschaubilder zeigen
Normale Vorschaubilder</translation>
    </message>
    <message>
        <source>View fax in large thumbnail
View fax in large thumbnail</source>
        <translation>Faxe als große Vorschaubilder zeigen
Große Vorschaubilder</translation>
    </message>
    <message>
        <source>Close print preview
Close print preview</source>
        <translation>Die Seitenansicht schließen
Seitenansicht schließen</translation>
    </message>
    <message>
        <source>Print preview prevoius page
Print preview prevoius page</source>
        <translation>Vorherige Seite der Seitenansicht
Vorherige Seite</translation>
    </message>
    <message>
        <source>Print preview next page
Print preview next page</source>
        <translation>Nächste Seite der Seitenansicht
Nächste Seite</translation>
    </message>
    <message>
        <source>Open Help Contents
Help contents</source>
        <translation>Den Inhalt der Hilfe öffnen
Hilfe</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright
About</source>
        <translation>Programminformationen, Versionsnummer und Copyright anzeigen
Über</translation>
    </message>
    <message>
        <source>Show the whole sheet in the window
Fit page</source>
        <translation>Das ganze Blatt im Fenster zeigen
Ganze Seite</translation>
    </message>
    <message>
        <source>Show the sheet at the size it has on paper
Actual size</source>
        <translation>Das Blatt in der Größe zeigen, die es auf Papier hat
Originalgröße</translation>
    </message>
    <message>
        <source>Zoom so that the whole page shows in the window
Fit page</source>
        <translation>So zoomen, dass die ganze Seite im Fenster zu sehen ist
Ganze Seite</translation>
    </message>
    <message>
        <source>Zoom so that the page fills the window&apos;s width
Fit width</source>
        <translation>So zoomen, dass die Seite die Breite des Fensters füllt
Seitenbreite</translation>
    </message>
    <message>
        <source>Show the page at its paper size on this screen
Actual size</source>
        <translation>Die Seite in ihrer Papiergröße auf diesem Bildschirm zeigen
Originalgröße</translation>
    </message>
    <message>
        <source>Zoom to 100 %
Zoom 100 %</source>
        <translation>Auf 100 % zoomen
Zoom 100 %</translation>
    </message>
    <message>
        <source>Turn every page a quarter turn to the left
Rotate left</source>
        <translation>Jede Seite um eine Vierteldrehung nach links drehen
Nach links drehen</translation>
    </message>
    <message>
        <source>Turn every page a quarter turn to the right
Rotate right</source>
        <translation>Jede Seite um eine Vierteldrehung nach rechts drehen
Nach rechts drehen</translation>
    </message>
    <message>
        <source>Draw thumbnails in grey levels, so that small text stays readable
Grey-level thumbnails</source>
        <translation>Vorschaubilder in Graustufen zeichnen, damit kleine Schrift lesbar bleibt
Graustufen-Vorschaubilder</translation>
    </message>
</context>
<context>
    <name>ThumbnailList</name>
    <message>
        <source>This folder cannot be read: </source>
        <translation>Dieser Ordner kann nicht gelesen werden: </translation>
    </message>
    <message>
        <source>Exception Error</source>
        <translation>Ausnahmefehler</translation>
    </message>
    <message>
        <source>Exception error in opening fax: </source>
        <translation>Ausnahmefehler beim Öffnen des Faxes: </translation>
    </message>
    <message>
        <source>Size: </source>
        <translation>Größe: </translation>
    </message>
    <message>
        <source>Fax Pages: </source>
        <translation>Faxseiten: </translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter …</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Drucken …</translation>
    </message>
    <message>
        <source>P&amp;roperties</source>
        <translation>&amp;Eigenschaften</translation>
    </message>
</context>
<context>
    <name>ThumbnailWorker</name>
    <message>
        <source>AWD fax</source>
        <translation>AWD-Fax</translation>
    </message>
    <message>
        <source>double click to open</source>
        <translation>Zum Öffnen doppelklicken</translation>
    </message>
    <message>
        <source>Invaid fax data</source>
        <translation>Ungültige Faxdaten</translation>
    </message>
</context>
</TS>
