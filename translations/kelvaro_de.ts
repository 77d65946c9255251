<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="de">
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
</context>
<context>
    <name>WindowWords</name>
    <message>
        <source>An empty block of 1 byte</source>
        <translation>Ein leerer Block von 1 Byte</translation>
    </message>
    <message>
        <source>An empty block of %1 bytes</source>
        <translation>Ein leerer Block von %1 Bytes</translation>
    </message>
    <message>
        <source> (1 byte)</source>
        <translation> (1 Byte)</translation>
    </message>
    <message>
        <source> (%1 bytes)</source>
        <translation> (%1 Bytes)</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <source>Remote Host-IP      Port</source>
        <translation>Entfernter Host/IP      Port</translation>
    </message>
    <message>
        <source>Te&amp;xt to send</source>
        <translation>Te&amp;xt senden</translation>
    </message>
    <message>
        <source>&amp;Append CRLF</source>
        <translation>CRLF &amp;anhängen</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Senden</translation>
    </message>
    <message>
        <source>&amp;Result</source>
        <translation>&amp;Ergebnis</translation>
    </message>
    <message>
        <source>Show as &amp;Hex</source>
        <translation>Als &amp;Hex zeigen</translation>
    </message>
    <message>
        <source>Show &amp;Transcript</source>
        <translation>&amp;Protokoll zeigen</translation>
    </message>
    <message>
        <source>Clear Transcr&amp;ipt</source>
        <translation>Protokoll &amp;leeren</translation>
    </message>
    <message>
        <source>&amp;Save Transcript…</source>
        <translation>Protokoll &amp;speichern…</translation>
    </message>
    <message>
        <source>Interpret &amp;Escapes</source>
        <translation>&amp;Escape-Folgen auswerten</translation>
    </message>
    <message>
        <source>Kelvaro Interface</source>
        <translation>Kelvaro-Oberfläche</translation>
    </message>
    <message>
        <source>Remote Host-IP</source>
        <translation>Entfernter Host/IP</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Text to send</source>
        <translation>Zu sendender Text</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation>&amp;Trennen</translation>
    </message>
    <message>
        <source>Read-only while connected to %1</source>
        <translation>Schreibgeschützt, solange mit %1 verbunden</translation>
    </message>
    <message>
        <source>
Trust Certificate File… or Skip Certificate Check, in the host box's menu, lets it connect.</source>
        <translation>
Mit „Zertifikatsdatei vertrauen…“ oder „Zertifikatsprüfung überspringen“ im Menü des Host-Felds kommt die Verbindung zustande.</translation>
    </message>
    <message>
        <source>
Check Without Strict Rules, in the host box's menu, lets it connect with every other check.</source>
        <translation>
Mit „Ohne strenge Regeln prüfen“ im Menü des Host-Felds kommt die Verbindung mit allen übrigen Prüfungen zustande.</translation>
    </message>
    <message>
        <source>
Skip Certificate Check, in the host box's menu, lets it connect.</source>
        <translation>
Mit „Zertifikatsprüfung überspringen“ im Menü des Host-Felds kommt die Verbindung zustande.</translation>
    </message>
    <message>
        <source>%1 is not a port number.
Enter a whole number from 1 to 65535.</source>
        <translation>%1 ist keine Portnummer.
Geben Sie eine ganze Zahl von 1 bis 65535 ein.</translation>
    </message>
    <message>
        <source>No remote host to connect to.
Enter its name or address.</source>
        <translation>Kein entfernter Host zum Verbinden.
Geben Sie seinen Namen oder seine Adresse ein.</translation>
    </message>
    <message>
        <source>No connected to </source>
        <translation>Nicht verbunden mit </translation>
    </message>
    <message>
        <source>%1 at %2: %3
Nothing was sent.</source>
        <translation>%1 bei %2: %3
Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>Showing the bytes in hex</source>
        <translation>Die Bytes werden hexadezimal gezeigt</translation>
    </message>
    <message>
        <source>Showing the text</source>
        <translation>Der Text wird gezeigt</translation>
    </message>
    <message>
        <source>Showing the transcript</source>
        <translation>Das Protokoll wird gezeigt</translation>
    </message>
    <message>
        <source>Showing the latest block</source>
        <translation>Der neueste Block wird gezeigt</translation>
    </message>
    <message>
        <source>Transcript cleared</source>
        <translation>Protokoll geleert</translation>
    </message>
    <message>
        <source>Transcript saved in %1</source>
        <translation>Protokoll in %1 gespeichert</translation>
    </message>
    <message>
        <source>The transcript could not be saved in %1
%2</source>
        <translation>Das Protokoll konnte nicht in %1 gespeichert werden
%2</translation>
    </message>
    <message>
        <source>Nothing sent yet</source>
        <translation>Noch nichts gesendet</translation>
    </message>
    <message>
        <source>No older text sent</source>
        <translation>Kein älterer gesendeter Text</translation>
    </message>
    <message>
        <source>No newer text sent</source>
        <translation>Kein neuerer gesendeter Text</translation>
    </message>
    <message>
        <source>Escapes on</source>
        <translation>Escape-Folgen an</translation>
    </message>
    <message>
        <source>Escapes off</source>
        <translation>Escape-Folgen aus</translation>
    </message>
    <message>
        <source>TLS on</source>
        <translation>TLS an</translation>
    </message>
    <message>
        <source>TLS off</source>
        <translation>TLS aus</translation>
    </message>
    <message>
        <source>Certificate check skipped</source>
        <translation>Zertifikatsprüfung übersprungen</translation>
    </message>
    <message>
        <source>Certificate check on</source>
        <translation>Zertifikatsprüfung an</translation>
    </message>
    <message>
        <source>Checking without the strict rules</source>
        <translation>Prüfung ohne die strengen Regeln</translation>
    </message>
    <message>
        <source>Checking with the strict rules</source>
        <translation>Prüfung mit den strengen Regeln</translation>
    </message>
    <message>
        <source>Trusting the certificates in %1</source>
        <translation>Den Zertifikaten in %1 wird vertraut</translation>
    </message>
    <message>
        <source>Sending the client certificate in %1</source>
        <translation>Das Client-Zertifikat in %1 wird gesendet</translation>
    </message>
    <message>
        <source>The latest block received, as text</source>
        <translation>Der zuletzt empfangene Block, als Text</translation>
    </message>
    <message>
        <source>The latest block received, as bytes in hex, 16 to a line</source>
        <translation>Der zuletzt empfangene Block, als Bytes hexadezimal, 16 je Zeile</translation>
    </message>
    <message>
        <source>Transcript: the conversation since the window opened, as text</source>
        <translation>Protokoll: das Gespräch seit dem Öffnen des Fensters, als Text</translation>
    </message>
    <message>
        <source>Transcript: the conversation since the window opened, as bytes in hex</source>
        <translation>Protokoll: das Gespräch seit dem Öffnen des Fensters, als Bytes hexadezimal</translation>
    </message>
    <message>
        <source>Escapes are on</source>
        <translation>Escape-Folgen sind an</translation>
    </message>
    <message>
        <source>Escapes are on: \\ \r \n \t \0 \xHH</source>
        <translation>Escape-Folgen sind an: \\ \r \n \t \0 \xHH</translation>
    </message>
    <message>
        <source>Use T&amp;LS</source>
        <translation>T&amp;LS verwenden</translation>
    </message>
    <message>
        <source>S&amp;kip Certificate Check</source>
        <translation>Zertifikatsprüfung über&amp;springen</translation>
    </message>
    <message>
        <source>Check &amp;Without Strict Rules</source>
        <translation>&amp;Ohne strenge Regeln prüfen</translation>
    </message>
    <message>
        <source>Trust Certificate &amp;File…</source>
        <translation>Zertifikats&amp;datei vertrauen…</translation>
    </message>
    <message>
        <source>Cl&amp;ient Certificate…</source>
        <translation>&amp;Client-Zertifikat…</translation>
    </message>
    <message>
        <source>Start TLS &amp;Now</source>
        <translation>TLS &amp;jetzt starten</translation>
    </message>
    <message>
        <source>Trust Certificate File</source>
        <translation>Zertifikatsdatei vertrauen</translation>
    </message>
    <message>
        <source>Certificates (*.pem *.crt *.cer);;All files (*)</source>
        <translation>Zertifikate (*.pem *.crt *.cer);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Client Certificate</source>
        <translation>Client-Zertifikat</translation>
    </message>
    <message>
        <source>Certificate and key (*.pem *.p12 *.pfx *.der *.crt);;All files (*)</source>
        <translation>Zertifikat und Schlüssel (*.pem *.p12 *.pfx *.der *.crt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>TLS in this box's menu, Shift+F10</source>
        <translation>TLS im Menü dieses Felds, Umschalt+F10</translation>
    </message>
    <message>
        <source>TLS on, certificate not checked</source>
        <translation>TLS an, Zertifikat nicht geprüft</translation>
    </message>
    <message>
        <source>, without the strict rules</source>
        <translation>, ohne die strengen Regeln</translation>
    </message>
    <message>
        <source>, trusting %1</source>
        <translation>, %1 wird vertraut</translation>
    </message>
    <message>
        <source>, client certificate %1</source>
        <translation>, Client-Zertifikat %1</translation>
    </message>
    <message>
        <source>Passphrase for the key in %1:</source>
        <translation>Passphrase für den Schlüssel in %1:</translation>
    </message>
    <message>
        <source>TLS, unchecked</source>
        <translation>TLS, ungeprüft</translation>
    </message>
    <message>
        <source>TLS</source>
        <translation>TLS</translation>
    </message>
    <message>
        <source>Save Transcript</source>
        <translation>Protokoll speichern</translation>
    </message>
    <message>
        <source>Text (*.txt);;All files (*)</source>
        <translation>Text (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>── Connecting to %1 ──</source>
        <translation>── Verbinden mit %1 ──</translation>
    </message>
    <message>
        <source>→ sent %1</source>
        <translation>→ gesendet %1</translation>
    </message>
    <message>
        <source>→ not sent %1</source>
        <translation>→ nicht gesendet %1</translation>
    </message>
    <message>
        <source>← received %1</source>
        <translation>← empfangen %1</translation>
    </message>
    <message>
        <source> (the first %1 kept)</source>
        <translation> (die ersten %1 behalten)</translation>
    </message>
    <message>
        <source>(%1 earlier entries, %2 bytes, dropped)</source>
        <translation>(%1 frühere Einträge, %2 Bytes, verworfen)</translation>
    </message>
    <message>
        <source>%1, and 1 more line</source>
        <translation>%1 und 1 weitere Zeile</translation>
    </message>
    <message>
        <source>%1, and %2 more lines</source>
        <translation>%1 und %2 weitere Zeilen</translation>
    </message>
    <message>
        <source>An empty line, then %1</source>
        <translation>Eine leere Zeile, dann %1</translation>
    </message>
    <message>
        <source>%1 empty lines, then %2</source>
        <translation>%1 leere Zeilen, dann %2</translation>
    </message>
    <message>
        <source>%1, not checked</source>
        <translation>%1, nicht aktiviert</translation>
    </message>
    <message>
        <source>%1, from the next Connect</source>
        <translation>%1, ab dem nächsten Verbinden</translation>
    </message>
</context>
</TS>