// The compiler's message table "wucmsg": every key with its built-in German
// text, in ascending byte order of the keys (the order the message table
// loader relies on). X(key, text) once per message; wucmsg.h turns the keys
// into message numbers and wucmsg.cpp the texts into the default table.
// Texts are printf formats of at most 60 characters.
#ifndef COMPILER_WUCMSGTAB_H
#define COMPILER_WUCMSGTAB_H

// Single source of the message numbers, keys and default texts, expanded once into an enum and
// once into a string table, so both stay in step. Inserting a row shifts the numbers after it, and
// code using them must be recompiled. Each row but the last needs its trailing backslash. ERR and
// WRN texts carry no "!" or line feed, as the MSGERROR and MSGWARNING frames add them; MSG texts
// carry their own. Conversions must match the calls: MSGLINECNT takes a string and an int,
// MSGERRSUMN and MSGWRNSUMN an int, others at most one string.
#define WUC_MESSAGES(X) \
    X(ERRBNFINVDIR, "BNF-Kommentarbegrenzer '%s' ist ungueltig") \
    X(ERRBNFINVFTYP, "BNF-Funktion '%s' ist nicht vom Type 'int'") \
    X(ERRBNFINVTER, "BNF-Terminalsymbol '%s' ist ungueltig") \
    X(ERRBNFMULDIR, "BNF-Kommentarbegrenzer '%s' mehrfach definiert") \
    X(ERRBNFMULPROD, "BNF-Produktion '%s' mehrfach definiert") \
    X(ERRBNFNOLIB, "BNF kann nicht in UL-Library gespeichert werden") \
    X(ERRBNFREDEF, "BNF mehrfach definiert") \
    X(ERRBNFRRCONF, "BNF-Reduce/Reduce-Konflikt bei Produktion '%s'") \
    X(ERRBNFUNKSYM, "BNF-Symbol '%s' unbekannt/undefiniert") \
    X(ERRBREAKPLC, "'break' nicht innerhalb Schleife oder 'switch'") \
    X(ERRCHRLEN, "Character '%s' ist zu lang / Kein Character") \
    X(ERRCONTPLC, "'continue' nicht innerhalb Schleife") \
    X(ERRDDBCREAT, "Datenbankdatei \"%s\" kann nicht angelegt werden") \
    X(ERRDDBEOREC, "Record-Ende erreicht") \
    X(ERRDDBEXKEY, "Element '%s' existiert bereits") \
    X(ERRDDBICFMT, "Datei \"%s\" ist zur Programmversion inkompatibel") \
    X(ERRDDBLIMIT, "Datenbank Limit ueberschritten") \
    X(ERRDDBNAFMT, "Funktion fuer altes Format nicht verfuegbar") \
    X(ERRDDBNFILE, "Datei \"%s\" nicht gefunden") \
    X(ERRDDBNOKEY, "Element '%s' nicht gefunden") \
    X(ERRDDBOTHER, "Allgemeiner Datenbankfehler") \
    X(ERRDDBPARAM, "Fehlerhafte Parameter") \
    X(ERRDDBRW, "Schreib-/Lesefehler beim Zugriff auf Datei \"%s\"") \
    X(ERRDDBSTRUC, "Die Datenbankstruktur in Datei \"%s\" ist beschaedigt") \
    X(ERRDDBTMF, "Zu viele offene Dateien im System") \
    X(ERRDDBTYPE, "Datei \"%s\" ist keine Datenbank/DDB-Datei") \
    X(ERRDDBWDATA, "Der Dateiaufbau ist fehlerhaft in Datei \"%s\"") \
    X(ERRDIVZERO, "Division durch Null") \
    X(ERRENAMECHR, "Elementname '%s' enthaelt ungueltige Zeichen") \
    X(ERRENAMELEN, "Elementname '%s' ist zu lang") \
    X(ERRENDLLOOP, "Endlos-Schleife") \
    X(ERREXSTKOVFL, "Stack Ueberlauf") \
    X(ERREXSTKUNFL, "Stack Unterlauf") \
    X(ERRFCTPAROVF, "Funktion '%s' - zuviele Parameter spezifiziert") \
    X(ERRFCTPARRNG, "Funktion '%s' - Parameter nicht im Wertebereich") \
    X(ERRFCTPARTYP, "Funktion '%s' - Parameter nicht kompatibel") \
    X(ERRFCTPARUNF, "Funktion '%s' - zuwenig Parameter spezifiziert") \
    X(ERRFNAMECHR, "Dateiname \"%s\" enthaelt ungueltige Zeichen") \
    X(ERRFNAMELEN, "Dateiname \"%s\" ist zu lang") \
    X(ERRIDISMACRO, "Identifier '%s' ist als Makro definiert") \
    X(ERRIDLEN, "Identifier '%s' ist zu lang") \
    X(ERRINCIFREF, "Inkompatible Index-/Funktions-Referenz(en)") \
    X(ERRINTERN, "INTERNER FEHLER IN %s -- BITTE MELDEN") \
    X(ERRINVALUOP, "Operand nicht typ-kompatibel zum '%s'-Operator") \
    X(ERRINVALUOPS, "Operanden nicht typ-kompatibel zum '%s'-Operator") \
    X(ERRINVARYIDX, "Ungueltige Array-Index-Angabe") \
    X(ERRINVASSIGN, "Zuweisung an Konstante oder Ergebnis nicht erlaubt") \
    X(ERRINVEXPR, "Ungueltiger '%s'-Ausdruck") \
    X(ERRINVFCTASS, "'return'-Ausdruck typ-inkomp. zur Funktion '%s'") \
    X(ERRINVFCTE, "Ungueltige End-Addresse fuer Funktion") \
    X(ERRINVFCTS, "Ungueltige Start-Addresse fuer Funktion") \
    X(ERRINVIDXASS, "Zuweisung an aktiven Schleifen-Index unzulaessig") \
    X(ERRINVOPCADR, "Ungueltiges Address-Argument") \
    X(ERRINVOPCARG, "Ungueltiger Argument-Typ") \
    X(ERRINVOPCODE, "Ungueltiger OPCODE") \
    X(ERRINVPARASS, "Ausdruck nicht typ-kompatibel zum Parameter '%s'") \
    X(ERRINVPPIF, "Ungueltige '#if-#else-#endif'-Konstruktion") \
    X(ERRINVVARASS, "Ausdruck nicht typ-kompatibel zur Variablen '%s'") \
    X(ERRLIBINCVER, "User Language Library '%s' Version inkompatibel") \
    X(ERRLIBNFOUND, "Library '%s' nicht gefunden") \
    X(ERRLISTOVFL, "Listen-Ueberlauf") \
    X(ERRLOGOPEN, "WUC-Log-Datei \"%s\" kann nicht angelegt werden") \
    X(ERRLSTWRITE, "Fehler beim Schreiben auf Listing-Datei \"%s\"") \
    X(ERRMACROACC, "Zugriff auf void Makro '%s'") \
    X(ERRMISRETVAL, "Funktion '%s' muss gueltigen 'return'-Wert liefern") \
    X(ERRNOOPCARG, "Argument fehlt") \
    X(ERRNOOPCODE, "Kein OPCODE") \
    X(ERRNOTANARY, "Kein Array; Index-Zugriff nicht moeglich") \
    X(ERRNOTANIDX, "'%s' ist keine Variable vom Typ index") \
    X(ERRNOTANOIDX, "'forall'-Index nicht in 'of'-Index '%s' enthalten") \
    X(ERRNOTINFCT, "Kommando nicht innerhalb einer Funktion") \
    X(ERRNUMLEN, "Numerische Angabe '%s' ist zu lang") \
    X(ERRNUMSYN, "Ungueltige numerische Angabe '%s'") \
    X(ERROPCTYP, "Unbekannter OPCODE-Typ") \
    X(ERROUTOFMEM, "Zu wenig Speicherplatz") \
    X(ERRPRSITLEN, "Eingabedatei Dateielement zu lang ('%s')") \
    X(ERRPRSNFILE, "Eingabedatei \"%s\" kann nicht geoeffnet werden") \
    X(ERRPRSOTHER, "Allgemeiner Analyser-Fehler") \
    X(ERRPRSSTK, "Eingabedatei Ausdruck zu komplex ('%s')") \
    X(ERRPRSSYNTX, "Syntaxfehler bei '%s' (unerwartetes Symbol)") \
    X(ERRPRSTMF, "Zuviele offene Quell-Code-Dateien") \
    X(ERRPRSUEOF, "Dateiende unerwartet") \
    X(ERRRECCALL, "Funktion '%s' - rekursiver Aufruf") \
    X(ERRREDECPAR, "Funktions-Parameter '%s' mehrfach deklariert") \
    X(ERRREDEFFCT, "Funktion '%s' mehrfach definiert") \
    X(ERRREDEFPAR, "Funktions-Parameter '%s' mehrfach definiert") \
    X(ERRREDEFSFCT, "Funktion '%s' ist als System-Funktion definiert") \
    X(ERRREDEFSTRU, "Struktur '%s' mehrfach definiert") \
    X(ERRREDEFSVAR, "Struktur-Element '%s' mehrfach definiert") \
    X(ERRREDEFTYP, "Typ '%s' mehrfach definiert") \
    X(ERRREDEFVAR, "Variable '%s' mehrfach definiert") \
    X(ERRRNGARYIDX, "Array-Index nicht im gueltigen Bereich") \
    X(ERRSRCNOTFND, "Quellcodedatei \"%s\" nicht gefunden") \
    X(ERRSTRLEN, "String \"%s\" ist zu lang") \
    X(ERRSTRUCTACC, "Zugriff auf Element ('%s') aus unbek. Struktur") \
    X(ERRSYNBLKEND, "Dateiende erreicht; '}' wurde erwartet") \
    X(ERRTOOMANYSRC, "Zu viele Quellcodedateien spezifiziert") \
    X(ERRUNDEFFCT, "Funktion '%s' undefiniert") \
    X(ERRUNDEFIDX, "Index '%s' unbekannt/ungueltig") \
    X(ERRUNDEFIVAR, "Index-Variable '%s' unbekannt/ungueltig") \
    X(ERRUNDEFPAR, "Funktions-Parameter '%s' nicht definiert") \
    X(ERRUNDEFSTRU, "Struktur '%s' unbekannt/ungueltig") \
    X(ERRUNDEFSVAR, "Struktur-Element '%s' unbekannt/ungueltig") \
    X(ERRUNDEFTYP, "Typ '%s' nicht definiert") \
    X(ERRUNDEFVAR, "Variable '%s' nicht definiert") \
    X(ERRUNKNFCT, "Unbekannte/undefinierte Funktion '%s'") \
    X(ERRVOIDRET, "'void'-Funktion '%s' liefert keinen 'return'-Wert") \
    X(MSGDELLIB, "\nLoeschen Libraries aus \"%s\"...\n") \
    X(MSGDELPRG, "\nLoeschen Programme aus \"%s\"...\n") \
    X(MSGDLDONE, "Library '%s' geloescht.\n") \
    X(MSGDPDONE, "Programm '%s' geloescht.\n") \
    X(MSGERROR, "FEHLER  : %s!\n") \
    X(MSGERRSUM0, "\nKeine Fehler, ") \
    X(MSGERRSUM1, "\n1 Fehler, ") \
    X(MSGERRSUMN, "\n%d Fehler, ") \
    X(MSGLIBDONE, "Library '%s' erfolgreich generiert.\n") \
    X(MSGLIBLOAD, "\nLibraries Laden/Linken...\n") \
    X(MSGLINECNT, "(%s/L%05d) ") \
    X(MSGPRGDONE, "Programm '%s' erfolgreich generiert.\n") \
    X(MSGSRCCOMP, "\nQuellcodedatei \"%s\" wird kompiliert...\n") \
    X(MSGSRCDONE, "Quellcodedatei \"%s\" erfolgreich kompiliert.\n") \
    X(MSGSTART0, "===================================\n") \
    X(MSGSTART1, "ZANDROK USER LANGUAGE COMPILER V4.0\n") \
    X(MSGSTART2, "===================================\n\n") \
    X(MSGSTART3, "Leiterplatten-Entwurfssystem, Programmierschnittstelle\n\n") \
    X(MSGUSAGE01, "Aufruf: WUC [-wcon|-wcoff] [[-S[ource]] srcfile...]\n") \
    X(MSGUSAGE02, "            [-lib libname...] [-dll libname...]\n") \
    X(MSGUSAGE03, "            [{-cp|-cl} [dstname...]]\n") \
    X(MSGUSAGE04, "            [-I[nclude] includepath...]\n") \
    X(MSGUSAGE05, "            [-D[efine] macroid...] [-O[0|1]]\n") \
    X(MSGUSAGE06, "            [-e[0|1]] [-w[0|1|2|3|4]]\n") \
    X(MSGUSAGE07, "            [-l[0|1|2|3|4|5]]\n") \
    X(MSGUSAGE08, "            [-dp prgname...] [-dl libname...]\n") \
    X(MSGUSAGE09, "            [-log logfilename]\n") \
    X(MSGWARNING, "WARNUNG : %s!\n") \
    X(MSGWRNSUM0, "keine Warnungen.\n") \
    X(MSGWRNSUM1, "1 Warnung.\n") \
    X(MSGWRNSUMN, "%d Warnungen.\n") \
    X(MSGWUCDONE, "User Language Compiler-Lauf erfolgreich beendet.\n") \
    X(MSGWUCSTOP, "User Language Compiler-Lauf abgebrochen!\n") \
    X(WRNBNFNOPROD, "BNF enthaelt keine gueltigen Produktionen") \
    X(WRNCONSTEXPR, "Konstanter '%s'-Ausdruck") \
    X(WRNDIRNFOUND, "Verzeichnis '%s' nicht gefunden/nicht verfuegbar") \
    X(WRNDLLFILE, "DLL '%s' wird in der Programmdatei gesucht") \
    X(WRNFCTPARCON, "Funktion '%s' - Parameteraenderung wird ignoriert") \
    X(WRNFCTPAROVF, "Funktion '%s' - zuviele Parameter spezifiziert") \
    X(WRNLIBNFOUND, "Library '%s' nicht gefunden") \
    X(WRNLIBNOOPTIM, "User Language Library '%s' nicht optimiert") \
    X(WRNMACROREDEF, "Makro '%s' neu definiert") \
    X(WRNNOINITVAR, "Variable '%s' wurde nicht initialisiert") \
    X(WRNNOSIDEEF, "Ausdruck hat keine Seiten-Effekte") \
    X(WRNPRGNFOUND, "Programm '%s' nicht gefunden") \
    X(WRNUNREFBNF, "BNF ist nicht referenziert") \
    X(WRNUNREFDLL, "Dynamic Link Library '%s' ist nicht referenziert") \
    X(WRNUNREFGVAR, "Globale Variable '%s' ist nicht referenziert") \
    X(WRNUNREFGVARL, "Library-Variable '%s' ist nicht referenziert") \
    X(WRNUNREFLVAR, "Lokale Variable '%s' ist nicht referenziert") \
    X(WRNUNREFPAR, "Parameter '%s' ist nicht referenziert") \
    X(WRNUNREFUFCT, "Funktion '%s' ist nicht referenziert") \
    X(WRNUNREFUFCTL, "Library-Funktion '%s' ist nicht referenziert") \
    X(WRNUNRSTMT, "Statement wird nicht erreicht")

#endif
