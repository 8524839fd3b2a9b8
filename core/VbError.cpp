/*
 * Turns an error number into its standard Italian text and builds the exception that carries it. A
 * caller's own description takes precedence, the standard text fills in for an empty one, and the
 * report joins number, description and line.
 */
#include "core/VbError.h"

namespace vb {

// Takes a plain int, so numbers outside ErrNum are accepted too and get the default text.
std::string standardErrorText(int number) {
    switch (number) {
    case ErrInvalidCall:
        return "Chiamata di routine o argomento non validi";
    case ErrOverflow:
        return "Overflow";
    case ErrOutOfMemory:
        return "Memoria esaurita";
    case ErrSubscript:
        return "Indice non incluso nell'intervallo";
    case ErrTypeMismatch:
        return "Tipo non corrispondente";
    case ErrBadFileName:
        return "Nome o numero di file non valido";
    case ErrFileNotFound:
        return "Impossibile trovare il file";
    case ErrDeviceIO:
        return "Errore di I/O della periferica";
    case ErrFileExists:
        return "File gi\u00e0 esistente";
    case ErrDiskFull:
        return "Disco pieno";
    case ErrPermission:
        return "Autorizzazione negata";
    case ErrPathAccess:
        return "Errore di accesso al percorso/file";
    case ErrPathNotFound:
        return "Impossibile trovare il percorso";
    case ErrObjectNotSet:
        return "Variabile oggetto o variabile del blocco With non impostata";
    case ErrInvalidProperty:
        return "Valore della propriet\u00e0 non valido";
    case ErrSetAtRunTime:
        return "Impossibile impostare la propriet\u00e0 in fase di esecuzione";
    case ErrReadOnly:
        return "Impossibile impostare la propriet\u00e0 di sola lettura";
    case ErrNoMember:
        return "L'oggetto non supporta questa propriet\u00e0 o metodo";
    default:
        return "Errore definito dall'applicazione o dall'oggetto";
    }
}

// The base is initialised before the members, so it copies description while it is still whole;
// only m_description may then move from it. Both apply the same empty test, which keeps what() and
// description() equal.
VbError::VbError(int number, std::string description, int line)
    : std::runtime_error(description.empty() ? standardErrorText(number) : description),
      m_number(number),
      m_description(description.empty() ? standardErrorText(number) : std::move(description)),
      m_line(line) {}

std::string VbError::reportText() const {
    std::string text = std::to_string(m_number) + "- " + m_description;
    if (m_line != 0)
        text += " Linea errore " + std::to_string(m_line);
    return text;
}

} // namespace vb
